#include "tagtext/font_table.h"

#include <algorithm>
#include <cctype>

#include "core/text.h"

namespace tp {

namespace {

constexpr const char* kDefaultFace = "COURIER NEW";
constexpr double kStandardHeight = -12;

}  // namespace

FontTable DefaultFontTable() {
    return FontTable(kFontTableEntries);
}

FontTable DemoFontTable() {
    return {
        {"TIMES NEW ROMAN", 0, -11, ""},
        {"TIMES NEW ROMAN", 0, -11, "BOLD"},
        {"TIMES NEW ROMAN", 0, -11, "ITALIC"},
        {"", 0, 0, ""},
        {"ARIAL", 0, -14, "BOLD"},
        {"ARIAL", 0, -20, "BOLD"},
    };
}

void CompleteFontTable(FontTable& table) {
    if (table.size() < kFontTableEntries) table.resize(table.size() + 2);
    if (table.size() < kFontTableEntries) table.resize(kFontTableEntries);
}

FontChoice ResolveFontEntry(const FontEntry& entry) {
    FontChoice font;
    if (entry.face.empty()) {
        font.face = kDefaultFace;
        font.height = kStandardHeight;
        return font;
    }
    font.face = entry.face;
    font.width = entry.width;
    font.height = entry.height;
    if (entry.style.starts_with("BOLD"))
        font.bold = true;
    else if (entry.style.starts_with("ITALIC"))
        font.italic = true;
    else if (entry.style.starts_with("UNDERLINE"))
        font.underline = true;
    return font;
}

FontChoice BaseFont(const std::string& printerName, bool printFontN) {
    FontChoice font;
    const bool deskJet = Upper(printerName).find("DESKJET") != std::string::npos;
    font.face = deskJet || printFontN ? kDefaultFace : "COURIER";
    font.height = kStandardHeight;
    return font;
}

}  // namespace tp
