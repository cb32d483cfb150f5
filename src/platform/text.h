#pragma once

#include <string>
#include <string_view>

// Small text rules every area shares. Texts are bytes (ANSI); only the letters A to Z change
// case, whatever the locale, so that a name compares the same on every machine.
namespace tp {

std::string Upper(std::string text);
std::string Lower(std::string text);
// `text` without the characters of `blanks` at either end.
std::string Trim(std::string_view text, std::string_view blanks = " ");

}  // namespace tp
