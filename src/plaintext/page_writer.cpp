#include "core/text.h"
#include "plaintext/highlight_p.h"
#include "plaintext/page_writer_p.h"
#include "plaintext/text_source_p.h"

namespace tp::plaintext {

namespace {

constexpr double kPitchStretch = 2e-5;

bool IsBlank(const Glyph& g) {
    return g.c == U' ' && (g.look & kUnderline) == 0;
}

// Whether the face draws the glyph in its cells: ASCII always, a wide character never, any
// other as the ink says; in a shaped row everything goes together.
bool OnGrid(const Glyph& g, const std::function<bool(char32_t)>& onGrid, bool shaped) {
    if (shaped || g.c < 0x80) return true;
    return g.cells == 1 && onGrid(g.c);
}

}  // namespace

void CutPieces(std::span<const Glyph> glyphs, const std::function<bool(char32_t)>& onGrid,
               bool shaped, std::vector<Piece>& pieces) {
    pieces.clear();
    const auto count = static_cast<std::uint32_t>(glyphs.size());
    int cell = 0;
    std::uint32_t i = 0;
    while (i < count) {
        // Blanks before a piece are only its distance from the row's start.
        while (i < count && IsBlank(glyphs[i])) cell += glyphs[i++].cells;
        if (i == count) break;
        Piece piece{i, i, cell};
        const Look look = glyphs[i].look;
        const bool offGrid = !OnGrid(glyphs[i], onGrid, shaped);
        while (i < count && glyphs[i].look == look) {
            const Glyph& g = glyphs[i];
            // Characters off the grid go together, apart from those on it; the marks on a
            // character go with it.
            if (g.cells > 0 && OnGrid(g, onGrid, shaped) == offGrid) break;
            // Two blanks and more (a tab's) end the piece: what follows stands at its own cell.
            if (IsBlank(g) && i + 1 < count && IsBlank(glyphs[i + 1]) && !shaped) break;
            cell += g.cells;
            ++i;
        }
        piece.end = i;
        while (piece.end > piece.begin && IsBlank(glyphs[piece.end - 1])) --piece.end;
        pieces.push_back(piece);
    }
}

std::string FurnitureText(std::string_view part, const PageFacts& facts, int pages) {
    const std::string count = std::to_string(pages);
    std::string filled;
    filled.reserve(part.size());
    while (!part.empty()) {
        if (part.starts_with("%%")) {
            filled += "%%";
            part.remove_prefix(2);
        } else if (part.starts_with("{pages}")) {
            filled += count;
            part.remove_prefix(7);
        } else if (part.starts_with("%P")) {
            filled += count;
            part.remove_prefix(2);
        } else {
            filled += part.front();
            part.remove_prefix(1);
        }
    }
    return ExpandPlaceholders(filled, facts);
}

PageWriter::PageWriter(const PageLayout& layout, const WriterSettings& settings, Ink* ink)
    : layout_(layout), settings_(settings), ink_(ink) {
    if (ink_) onGrid_ = [this](char32_t c) { return ink_->OnGrid(c); };
}

int PageWriter::Write(LineReader& lines, const TextFacts& facts, Highlighter* highlighter) {
    const int textCells = std::max(1, layout_.cells - settings_.numberCells);
    const int columns = static_cast<int>(layout_.columnLeft.size());
    RowFlow flow(layout_.rows, columns);
    LineState state;
    // Printing both sides, a text begins on the front of a sheet.
    if (ink_ && settings_.duplex && sheets_ % 2 == 1) {
        ink_->StartSheet();
        ink_->EndSheet();
        ++sheets_;
    }
    std::string_view line;
    bool continuing = false;  // the line is a part of a long one, after its first
    while (lines.Next(line)) {
        const long number = lines.Count();
        // Truncated, a long line's first part holds all that prints of it.
        if (continuing && settings_.truncate) {
            continuing = lines.Continues();
            if (!continuing && ink_) ink_->EndLine();
            continue;
        }
        if (highlighter && ink_) {
            highlighter->Looks(line, looks_);
        } else {
            looks_.clear();
        }
        ExpandLine(line, settings_.tabSize, looks_, state, glyphs_);
        if (CutRows(glyphs_, textCells, settings_.truncate, rows_)) ++truncated_;
        // A part of a long line goes on where the part before it ended, as a wrapped row does.
        if (lines.Continues() && !rows_.back().formFeed) rows_.back().continued = true;
        bool numbered = continuing;
        continuing = lines.Continues();
        for (const Row& row : rows_) {
            if (row.formFeed && row.begin == row.end) {
                flow.FormFeed();
                continue;
            }
            const RowFlow::Place place = flow.Next();
            if (place.newPage) BeginPage(place.page, facts);
            if (ink_) {
                const int slot = (place.page - 1) % settings_.nUp;
                DrawRow(slot, place, std::span(glyphs_).subspan(row.begin, row.end - row.begin),
                        numbered ? 0 : number, row.continued);
            }
            numbered = true;
            if (row.formFeed) flow.FormFeed();
        }
        if (!continuing && ink_) ink_->EndLine();
    }
    // An empty text still has its page, with its header.
    if (flow.Pages() == 0) BeginPage(1, facts);
    if (ink_) ink_->EndText();
    EndSheet();
    return std::max(1, flow.Pages());
}

void PageWriter::BeginPage(int page, const TextFacts& facts) {
    if (!ink_) return;
    const int slot = (page - 1) % settings_.nUp;
    if (slot == 0) {
        EndSheet();
        ink_->StartSheet();
        sheetOpen_ = true;
        ++sheets_;
        ink_->Now(Ink::Drawn::Layout);
        for (const auto& l : layout_.sheetLines) ink_->Line(-1, l[0], l[1], l[2], l[3]);
    }
    if (page == 1) ink_->BeginText(slot, layout_.textTop, facts.name);
    DrawFurniture(slot, page, facts);
}

void PageWriter::EndSheet() {
    if (!ink_ || !sheetOpen_) return;
    ink_->EndSheet();
    sheetOpen_ = false;
}

void PageWriter::DrawFurniture(int slot, int page, const TextFacts& facts) {
    PageFacts pageFacts;
    pageFacts.page = page;
    pageFacts.date = facts.date;
    pageFacts.hour = facts.hour;
    pageFacts.minute = facts.minute;
    pageFacts.file = facts.name;
    const double left = layout_.textLeft, right = layout_.textRight;
    auto furniture = [&](const std::string& text, double top, double rule, Ink::Drawn kind) {
        ink_->Now(kind);
        const auto parts = FurnitureParts(text);
        const TextAlign aligns[] = {TextAlign::Left, TextAlign::Centre, TextAlign::Right};
        const double anchors[] = {left, (left + right) / 2, right};
        for (int i = 0; i < 3; ++i) {
            if (parts[i].empty()) continue;
            const std::string filled = FurnitureText(parts[i], pageFacts, facts.pages);
            ink_->Text(slot, anchors[i], top, filled, kBold, aligns[i]);
        }
        ink_->Line(slot, left, rule, right, rule);
    };
    if (settings_.header)
        furniture(settings_.headerText, layout_.headerTop, layout_.headerRule, Ink::Drawn::Head);
    if (!settings_.footerText.empty())
        furniture(settings_.footerText, layout_.footerTop, layout_.footerRule, Ink::Drawn::Foot);
    ink_->Now(Ink::Drawn::Layout);
    const double bottom = layout_.textTop + layout_.rows * layout_.lineHeight;
    for (const double x : layout_.frameLines) ink_->Line(slot, x, layout_.textTop, x, bottom);
}

void PageWriter::DrawRow(int slot, const RowFlow::Place& place, std::span<const Glyph> row,
                         long number, bool continued) {
    // The pieces of a row stand a hair further apart than the font's advance, never closer:
    // a reader that measures a gap in advances of the font (whose widths a PDF rounds) and
    // truncates, as pdftotext -layout does, then counts every blank of it.
    const double cell = layout_.cellWidth * (1 + kPitchStretch);
    const double x0 = layout_.columnLeft[static_cast<std::size_t>(place.column)];
    const double y = layout_.textTop + place.row * layout_.lineHeight;
    if (number > 0 && settings_.numberCells > 0) {
        const std::string digits = std::to_string(number);
        const double x = x0 + (settings_.numberCells - 1 - static_cast<int>(digits.size())) * cell;
        ink_->Now(Ink::Drawn::Layout);
        ink_->Text(slot, x, y, digits, WithColour(0, kLineNumberColour), TextAlign::Left);
    }
    bool shaped = false;
    for (const Glyph& g : row) {
        if (g.c >= 0x300 && ink_->Shaped(g.c)) {
            shaped = true;
            break;
        }
    }
    CutPieces(row, onGrid_, shaped, pieces_);
    const double textLeft = x0 + settings_.numberCells * cell;
    if (!pieces_.empty()) ink_->Now(Ink::Drawn::Line);
    for (const Piece& piece : pieces_) {
        text_.clear();
        for (std::uint32_t i = piece.begin; i < piece.end; ++i) AppendUtf8(text_, row[i].c);
        ink_->Text(slot, textLeft + piece.cell * cell, y, text_, row[piece.begin].look,
                   TextAlign::Left);
    }
    if (continued) {
        // A hooked arrow in the margin after the row: the line goes on below.
        const double h = layout_.lineHeight;
        const double x = x0 + layout_.cells * cell;
        const double top = y + 0.25 * h, turn = y + 0.7 * h;
        const double right = x + 0.75 * cell, left = x + 0.2 * cell;
        ink_->Now(Ink::Drawn::Layout);
        ink_->Line(slot, right, top, right, turn);
        ink_->Line(slot, right, turn, left, turn);
        ink_->Line(slot, left, turn, left + 0.25 * cell, turn - 0.15 * h);
        ink_->Line(slot, left, turn, left + 0.25 * cell, turn + 0.15 * h);
    }
}

}  // namespace tp::plaintext
