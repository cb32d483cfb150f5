#include <unicode/uchar.h>

#include <array>
#include <limits>

#include "core/text.h"
#include "plaintext/line_rules_p.h"

namespace tp::plaintext {

namespace {

constexpr char32_t kBackspace = 0x08;
constexpr char32_t kTab = 0x09;
constexpr char32_t kEscape = 0x1B;
constexpr char32_t kDelete = 0x7F;

// A terminal's sixteen colours as it shows them, to find the nearest one for the codes that
// name a colour of 256 or by its red, green and blue.
constexpr std::array<std::array<int, 3>, 16> kTerminalRgb = {{
    {0, 0, 0},
    {205, 0, 0},
    {0, 205, 0},
    {205, 205, 0},
    {0, 0, 238},
    {205, 0, 205},
    {0, 205, 205},
    {229, 229, 229},
    {127, 127, 127},
    {255, 0, 0},
    {0, 255, 0},
    {255, 255, 0},
    {92, 92, 255},
    {255, 0, 255},
    {0, 255, 255},
    {255, 255, 255},
}};

int NearestTerminalColour(int r, int g, int b) {
    int best = 0;
    long bestDistance = std::numeric_limits<long>::max();
    for (int i = 0; i < 16; ++i) {
        const long dr = r - kTerminalRgb[i][0], dg = g - kTerminalRgb[i][1],
                   db = b - kTerminalRgb[i][2];
        const long distance = dr * dr + dg * dg + db * db;
        if (distance < bestDistance) {
            bestDistance = distance;
            best = i;
        }
    }
    return best;
}

// Colour n of a terminal's 256 as one of its sixteen.
int TerminalColourOf256(int n) {
    if (n < 16) return n;
    if (n < 232) {
        const int cube = n - 16;
        auto level = [](int v) { return v == 0 ? 0 : 55 + 40 * v; };
        return NearestTerminalColour(level(cube / 36), level(cube / 6 % 6), level(cube % 6));
    }
    const int grey = 8 + 10 * (n - 232);
    return NearestTerminalColour(grey, grey, grey);
}

// The look a terminal's "select graphic rendition" parameters give `look`: bold, italic,
// underline, the colour of the text and their resets; the background and what a page cannot
// show (blinking, reverse video) change nothing.
Look ApplyRendition(std::string_view parameters, Look look) {
    std::vector<int> codes;
    int value = 0;
    bool any = false;
    for (char ch : parameters) {
        if (ch == ';' || ch == ':') {
            codes.push_back(any ? value : 0);
            value = 0;
            any = false;
        } else {
            value = std::min(value * 10 + (ch - '0'), 100000);
            any = true;
        }
    }
    codes.push_back(any ? value : 0);
    for (std::size_t i = 0; i < codes.size(); ++i) {
        const int code = codes[i];
        if (code == 0) {
            look = 0;
        } else if (code == 1) {
            look |= kBold;
        } else if (code == 3) {
            look |= kItalic;
        } else if (code == 4) {
            look |= kUnderline;
        } else if (code == 22) {
            look &= static_cast<Look>(~kBold);
        } else if (code == 23) {
            look &= static_cast<Look>(~kItalic);
        } else if (code == 24) {
            look &= static_cast<Look>(~kUnderline);
        } else if (code >= 30 && code <= 37) {
            look = WithColour(look, kTerminalColours + code - 30);
        } else if (code >= 90 && code <= 97) {
            look = WithColour(look, kTerminalColours + 8 + code - 90);
        } else if (code == 39) {
            look = WithColour(look, kInk);
        } else if (code == 38 || code == 48) {
            // A colour by number (5;n) or by red, green and blue (2;r;g;b).
            int colour = -1;
            if (i + 2 < codes.size() && codes[i + 1] == 5) {
                colour = TerminalColourOf256(std::min(codes[i + 2], 255));
                i += 2;
            } else if (i + 4 < codes.size() && codes[i + 1] == 2) {
                colour = NearestTerminalColour(codes[i + 2], codes[i + 3], codes[i + 4]);
                i += 4;
            }
            if (code == 38 && colour >= 0) look = WithColour(look, kTerminalColours + colour);
        }
    }
    return look;
}

// A terminal's control sequence at `at` (ESC "[" parameters, a final letter): its length and
// whether the rules take it (a rendition, which changes the look, or an erasure, which a line
// written from left to right has nothing to erase for). 0 for anything else.
std::size_t ControlSequence(std::string_view line, std::size_t at, bool& rendition) {
    if (at + 1 >= line.size() || line[at + 1] != '[') return 0;
    std::size_t p = at + 2;
    while (p < line.size() &&
           ((line[p] >= '0' && line[p] <= '9') || line[p] == ';' || line[p] == ':'))
        ++p;
    if (p >= line.size()) return 0;
    if (line[p] == 'm') {
        rendition = true;
        return p + 1 - at;
    }
    if (line[p] == 'K') {
        rendition = false;
        return p + 1 - at;
    }
    return 0;
}

class Expander {
  public:
    Expander(int tabSize, std::span<const Look> looks, LineState& state, std::vector<Glyph>& out)
        : tabSize_(tabSize > 0 ? tabSize : 1), looks_(looks), state_(state), out_(out) {}

    void Run(std::string_view line) {
        std::size_t at = 0;
        while (at < line.size()) {
            char32_t c = 0;
            const auto byte = static_cast<unsigned char>(line[at]);
            std::size_t length = 1;
            if (byte < 0x80) {
                c = byte;
            } else {
                length = CharLength(line, at, &c);
            }
            const Look look = LookAt(at);
            if (c >= 0x20 && c < kDelete) {
                Put(c, 1, look);
            } else if (c == kTab) {
                const int stop = (column_ / tabSize_ + 1) * tabSize_;
                while (column_ < stop) Put(U' ', 1, look);
            } else if (c == kFormFeed) {
                out_.push_back({kFormFeed, 0, look});
                column_ = 0;
            } else if (c == kBackspace) {
                length += Overstrike(line, at + 1, look);
            } else if (c == kEscape) {
                bool rendition = false;
                if (const std::size_t sequence = ControlSequence(line, at, rendition)) {
                    if (rendition)
                        state_.terminalLook =
                            ApplyRendition(line.substr(at + 2, sequence - 3), state_.terminalLook);
                    length = sequence;
                } else {
                    Caret(c, look);
                }
            } else if (c < 0x20 || c == kDelete) {
                Caret(c, look);
            } else if (c >= 0x80 && c < 0xA0) {
                // A C1 control, written as cat -v writes it: M-^E for U+0085.
                Put(U'M', 1, look);
                Put(U'-', 1, look);
                Caret(c - 0x80, look);
            } else {
                Put(c, static_cast<std::uint8_t>(CellWidth(c)), look);
            }
            at += length;
        }
    }

  private:
    Look LookAt(std::size_t at) const {
        const Look highlight = at < looks_.size() ? looks_[at] : Look{0};
        const Look terminal = state_.terminalLook;
        // A colour the text asks for wins over highlighting's; styles add up.
        const int colour = ColourOf(terminal) != kInk ? ColourOf(terminal) : ColourOf(highlight);
        return WithColour(static_cast<Look>((highlight | terminal) & kStyleBits), colour);
    }

    void Put(char32_t c, std::uint8_t cells, Look look) {
        out_.push_back({c, cells, look});
        column_ += cells;
    }

    // A control character as ^X (^? for DEL).
    void Caret(char32_t c, Look look) {
        Put(U'^', 1, look);
        Put(c == kDelete ? U'?' : c + 0x40, 1, look);
    }

    // "\b" after a character, at `next` the character struck over it: the same character
    // makes it bold, "_" under it (or it over "_") underlines it, any other takes its place.
    // The bytes of the second character are taken; a backspace with nothing to strike shows.
    std::size_t Overstrike(std::string_view line, std::size_t next, Look look) {
        char32_t c2 = 0;
        const std::size_t length = next < line.size() ? CharLength(line, next, &c2) : 0;
        const bool printable =
            length > 0 && c2 >= 0x20 && c2 != kDelete && !(c2 >= 0x80 && c2 < 0xA0);
        if (out_.empty() || out_.back().c == kFormFeed || !printable) {
            Caret(kBackspace, look);
            return 0;
        }
        Glyph& struck = out_.back();
        if (struck.c == c2) {
            struck.look |= kBold;
        } else if (struck.c == U'_') {
            column_ += CellWidth(c2) - struck.cells;
            struck.c = c2;
            struck.cells = static_cast<std::uint8_t>(CellWidth(c2));
            struck.look |= kUnderline;
        } else if (c2 == U'_') {
            struck.look |= kUnderline;
        } else {
            column_ += CellWidth(c2) - struck.cells;
            struck.c = c2;
            struck.cells = static_cast<std::uint8_t>(CellWidth(c2));
        }
        return length;
    }

    int tabSize_;
    std::span<const Look> looks_;
    LineState& state_;
    std::vector<Glyph>& out_;
    int column_ = 0;
};

}  // namespace

int CellWidth(char32_t c) {
    if (c < 0x300) return 1;
    if (c == 0xAD) return 1;
    if (c >= 0x1160 && c <= 0x11FF) return 0;  // the vowels and finals of a Hangul syllable
    const auto type = static_cast<UCharCategory>(u_charType(static_cast<UChar32>(c)));
    if (type == U_NON_SPACING_MARK || type == U_ENCLOSING_MARK || type == U_FORMAT_CHAR) return 0;
    const auto width = static_cast<UEastAsianWidth>(
        u_getIntPropertyValue(static_cast<UChar32>(c), UCHAR_EAST_ASIAN_WIDTH));
    return width == U_EA_WIDE || width == U_EA_FULLWIDTH ? 2 : 1;
}

void ExpandLine(std::string_view line, int tabSize, std::span<const Look> looks, LineState& state,
                std::vector<Glyph>& out) {
    out.clear();
    Expander(tabSize, looks, state, out).Run(line);
}

bool CutRows(std::span<const Glyph> glyphs, int width, bool truncate, std::vector<Row>& rows) {
    rows.clear();
    bool cut = false;
    Row row;
    int cells = 0;
    bool skipping = false;  // truncating: past the width until the next form feed
    const auto count = static_cast<std::uint32_t>(glyphs.size());
    for (std::uint32_t i = 0; i < count; ++i) {
        const Glyph& g = glyphs[i];
        if (g.c == kFormFeed) {
            if (!skipping) row.end = i;
            row.formFeed = true;
            rows.push_back(row);
            row = Row{i + 1, i + 1};
            cells = 0;
            skipping = false;
            continue;
        }
        if (skipping) continue;
        // A glyph wider than the whole row still gets a row of its own.
        if (g.cells > 0 && cells + g.cells > width && cells > 0) {
            if (truncate) {
                row.end = i;
                skipping = true;
                cut = true;
                continue;
            }
            row.end = i;
            row.continued = true;
            rows.push_back(row);
            row = Row{i, i};
            cells = 0;
        }
        cells += g.cells;
    }
    if (!skipping) row.end = count;
    // What follows a form feed that ends the line is no row of its own.
    const bool endsWithFormFeed = !rows.empty() && rows.back().formFeed && row.begin == count;
    if (!endsWithFormFeed) rows.push_back(row);
    return cut;
}

int CellsOf(std::span<const Glyph> glyphs) {
    int cells = 0;
    for (const Glyph& g : glyphs) cells += g.cells;
    return cells;
}

}  // namespace tp::plaintext
