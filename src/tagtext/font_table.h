#pragma once

#include <string>
#include <vector>

#include "core/export.h"

// The font table of a tagged-text job: up to six entries that become report fonts 2 to 7 and
// are chosen in the text by the font tag selectors "1" to "6".
namespace tp {

struct TP_EXPORT FontEntry {
    std::string face;   // "" stands for the default font
    double width = 0;   // points; 0 lets the font derive its width
    double height = 0;  // points; negative is a character height
    std::string style;  // "BOLD", "ITALIC", "UNDERLINE" (or a text beginning with one) or ""
};
using FontTable = std::vector<FontEntry>;

inline constexpr int kFontTableEntries = 6;

// Six entries whose values are all empty.
TP_EXPORT FontTable DefaultFontTable();
// The table the demonstration program hands to its jobs.
TP_EXPORT FontTable DemoFontTable();

// A table of fewer than six entries gets two empty entries appended (four become six); a table
// that is shorter still is filled up to six, so that every selector names an entry.
TP_EXPORT void CompleteFontTable(FontTable& table);

// A font as the job creates it.
struct TP_EXPORT FontChoice {
    std::string face;
    double width = 0;
    double height = 0;
    bool bold = false;
    bool italic = false;
    bool underline = false;

    bool operator==(const FontChoice&) const = default;
};

// An entry with an empty face is "COURIER NEW", width 0, height -12 (12 points), its other
// values not looked at. The style chooses one attribute: the first of BOLD, ITALIC, UNDERLINE
// the style text begins with (compared exactly).
TP_EXPORT FontChoice ResolveFontEntry(const FontEntry& entry);

// The base font (report font 1): "COURIER NEW" when the printer's name holds "DESKJET" in any
// letter case or the settings ask for it, else "COURIER"; 12 points either way.
TP_EXPORT FontChoice BaseFont(const std::string& printerName, bool printFontN);

}  // namespace tp
