#pragma once

#include <optional>
#include <string>

#include "core/export.h"

// The composer: turns row-and-column output commands ("@ row, column SAY value") into the plain
// text, CR LF lines, that a tagged-text job prints, and cuts long texts into lines for such
// commands. One composer serves the whole program; its state lives until ResetComposer.
namespace tp {

// Places one output command. The value is the quoted literal that ends cCommand
// ('@ 3, 5 SAY "Total"'), or else cValue, the command's value already turned into text.
// Rows count from 1 and row 0 shares the line of row 1; a row lower than the current one starts
// the next page right after the last line, without a page separator. A row that is not a whole
// number of 0 or more, or a command without a comma after its row, places nothing and is shown
// in an alert. A command without "SAY" ("Say", "say") still moves to its row, then places
// nothing and is shown in an alert.
TP_EXPORT void ToText(const std::string& cCommand, const std::string& cValue);

// The composed document with its current line, every line ended by CR LF. The composer then
// starts a new document: no text and row 0, so the next document counts rows from its own top.
TP_EXPORT std::string GetText();

// The completed lines composed so far, without taking them; unset until the first ToText or
// GetText.
TP_EXPORT std::optional<std::string> GetText2();

// The next line of a text wrapped to the span nLeft..nRight. A non-empty cText starts a new
// text (soft line breaks dropped, trailing blanks and CR LF pairs removed); an empty one takes
// the next line of the text given before. A line breaks at the first CR, else at the last blank
// of a window of nRight - nLeft + 2 characters (a longer word is cut at the window's width).
// *nRest, when given, receives the number of characters still to be cut: call again with "" until
// it is 0.
TP_EXPORT std::string MemWrap(const std::string& cText, int nLeft = 1, int nRight = 70,
                              long* nRest = nullptr);

// Forgets everything composed and the rest of the wrapped text, as at program start.
TP_EXPORT void ResetComposer();

}  // namespace tp
