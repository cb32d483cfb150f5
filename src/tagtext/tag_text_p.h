#pragma once
// Internal to the toolkit: not part of its API.

#include <cstddef>
#include <string>
#include <string_view>

// The line-level rules of a tagged text: where it comes from, how wide it is cut, which lines
// start pages, and what is taken out of a line before it is printed.
namespace tp::tagtext {

// Text lines are cut at 250 characters when the text holds a font tag anywhere, else at 76.
inline constexpr int kTaggedWidth = 250;
inline constexpr int kPlainWidth = 76;
int LineWidthFor(std::string_view text);

// "Page No." starting at one of the first 89 positions of a line marks the start of a page;
// positions count characters.
inline constexpr std::size_t kLastPageNoPosition = 89;
// Position of the first "Page No." in `line`, counted from 1; 0 when there is none.
std::size_t PageNoPosition(std::string_view line);
bool IsPageHeader(std::string_view line);

// The first "<Printer>" becomes the configured printer's name (nothing when there is none).
std::string ReplacePrinterTag(std::string_view line, std::string_view printerName);

// Graphic tags ("<b", "<c", "<s", "<l", "<g", "<t" ... ">", "<e>", "<h>") are taken out of the
// printed text, leftmost first, at most 8 per line; further tags, and a tag without a closing
// ">", stay in the text. Font tags, "<end>" and "<Printer>" are not touched.
inline constexpr int kMaxTagsPerLine = 8;
std::string RemoveGraphicTags(std::string_view line);
// The leftmost start of a graphic tag as RemoveGraphicTags takes them ("<b", "<e>" ...) at or
// after `from`; npos when there is none.
std::size_t NextRemovedTag(std::string_view line, std::size_t from);

// A tagged text file as printed, read whole: decoded into UTF-8 from its byte-order mark's
// encoding, else `encoding`, else the OEM code page; a trailing end-of-file character (26)
// dropped; lone LFs of an LF-only text read as CR LF. A file that cannot be read gives "".
std::string ReadTaggedFile(const std::string& path, const std::string& encoding = {});

// The printed part of a spool file's text: everything before its first "<endsp>".
std::string SpoolText(std::string_view text);

// A text that marks no pages with "Page No." lines may mark them with form feeds: takes the
// form feeds out of a printed line; true when it held one (a new page begins with it).
bool TakeFormFeeds(std::string& line);

// Blank or empty: a line of blanks only (the 60-line rule skips them).
bool IsBlankLine(std::string_view line);

}  // namespace tp::tagtext
