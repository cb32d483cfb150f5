#pragma once
// Internal to the toolkit: not part of its API.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "plaintext/line_rules_p.h"

// Source code highlighted through GNU Source-highlight and its language definitions: keywords
// and types bold, comments italic, strings, numbers and the preprocessor's lines in colour (or
// only the styles, for a printer without colour).
namespace tp::plaintext {

// The language definition ("c.lang") of a language named as Source-highlight names them ("c",
// "python", "sh"), or its file name's ("main.c", "Makefile"), or the one a text's first lines
// tell ("#!/bin/sh"): empty when none is known.
std::string LanguageNamed(const std::string& name);
std::string LanguageOfFileName(const std::string& fileName);
std::string LanguageOfContent(const std::string& path);
// The names languages are given by, for a message.
std::string LanguageNames();
// Whether the definition is that of text with no language ("txt"): prose, not program text.
bool IsPlainLanguage(const std::string& language);

class Highlighter {
  public:
    // A highlighter of the definition `language` (as the functions above give it); null, with
    // why in `problem`, when the definition cannot be read.
    static std::unique_ptr<Highlighter> Make(const std::string& language, bool colour,
                                             std::string& problem);
    ~Highlighter();
    Highlighter(const Highlighter&) = delete;
    Highlighter& operator=(const Highlighter&) = delete;

    // The look of each byte of `line`; lines are given in order, so that what spans lines (a
    // comment) keeps its look. `looks` is replaced; left empty when the line could not be read.
    void Looks(std::string_view line, std::vector<Look>& looks);

  private:
    Highlighter();
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace tp::plaintext
