#pragma once

#include <string>

#include "core/export.h"
#include "data/value.h"

namespace tp {

// Formats a value with a picture, as report columns and totals print their values.
//
// An empty picture gives the value's text form (ToText), except for flags (below). A picture may
// begin with functions:
// "@" followed by letters, ended by a blank or the end of the picture:
//   @!  upper case the whole text            @Z  a zero number prints as blanks
//   @B  numbers left-justified               @(  negative numbers in parentheses
// The rest is the template:
//   numbers: 9 or # a digit, one "." the decimal point, "," a thousands separator that prints
//            only when a digit stands before it (else a blank), "*" and "$" fill the leading
//            blanks, any other character is copied; a number that does not fit prints as
//            asterisks over the template's width; "-" stands before the first digit of a
//            negative number; rounding is half away from zero.
//   texts:   X any character, 9 and # the character kept, ! the character upper-cased, A and N
//            the character kept, any other template character is copied; the text is cut to
//            the template's length.
// Flags print "T" / "F" ("Y" / "N" for a template beginning with Y), also with the empty
// picture, as columns show them. Dates print in the current date format whatever the template;
// lists, objects and blocks as their text form.
TP_EXPORT std::string Transform(const Value& v, const std::string& picture);

}  // namespace tp
