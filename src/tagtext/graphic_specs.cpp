#include "tagtext/graphic_specs.h"

#include <QFile>
#include <QImageReader>
#include <algorithm>
#include <array>
#include <filesystem>
#include <optional>

#include "core/numtext.h"
#include "core/text.h"
#include "device/dc.h"
#include "tagtext/tag_text_p.h"

namespace tp::tagtext {

namespace {

constexpr std::string_view kLineEnd = "\r\n";
constexpr std::size_t kShortestRemainder = 5;
constexpr double kLinesPerInch = 6;
// A graphic whose top is 0 sits 0.3 inch below the paper's top, plus 1/6 inch per line.
constexpr double kTopOffsetInches = 0.5 - 0.2;
constexpr double kShadeInsetInches = 0.01;
constexpr double kBitmapHeightScale = 1.6;
// Positions and sizes in a tag are inches; one beyond this lies far off any paper, and is held
// there rather than carried into pixel figures it would overflow.
constexpr double kFarthestInches = 1000;

double TagFigure(std::string_view field) {
    return std::clamp(ReadNumber(field), -kFarthestInches, kFarthestInches);
}

// The tags read for graphics, in the order they are preferred within a line.
constexpr std::array<std::string_view, 7> kPreference = {"<b", "<c", "<e>", "<h>",
                                                         "<s", "<g", "<l"};

// The first tag of the most preferred kind in `line`; npos when there is none.
std::size_t PreferredTag(std::string_view line) {
    for (auto tag : kPreference) {
        if (auto at = line.find(tag); at != std::string_view::npos) return at;
    }
    return std::string_view::npos;
}

}  // namespace

GraphicSpec ParseGraphicTag(std::string_view tag) {
    GraphicSpec spec;
    std::string_view body = tag.substr(std::min<std::size_t>(1, tag.size()));
    if (!body.empty()) spec.kind = std::string(1, body.front());
    const auto close = body.find('>');
    body = close == std::string_view::npos ? std::string_view() : body.substr(0, close);

    std::string_view rest = body.size() > 2 ? body.substr(2) : std::string_view();
    std::array<std::string_view, 6> fields{};
    for (auto& field : fields) {
        const auto comma = rest.find(',');
        if (comma == std::string_view::npos) break;  // the unterminated rest is field 7
        field = rest.substr(0, comma);
        rest = rest.substr(comma + 1);
    }
    spec.top = TagFigure(fields[0]);
    spec.left = TagFigure(fields[1]);
    spec.bottom = TagFigure(fields[2]);
    spec.right = TagFigure(fields[3]);
    spec.pen = ReadNumber(fields[4]);
    spec.text = std::string(fields[5]);
    spec.bitmap = std::string(rest);
    return spec;
}

bool HasGraphicTag(std::string_view text) {
    return std::any_of(kPreference.begin(), kPreference.end(), [&](std::string_view tag) {
        return text.find(tag) != std::string_view::npos;
    });
}

GraphicPages::GraphicPages(TextPieces text, std::function<void()> step)
    : text_(std::move(text)), step_(std::move(step)) {
    const TextSurvey survey = SurveyTags(text_);
    remaining_ = survey.size;
    finished_ = !survey.graphics;
}

// Reads the next line's graphics; false once the text has no more lines to read.
bool GraphicPages::ReadLine() {
    if (finished_) return false;
    if (piecePos_ >= piece_.size()) {
        piece_ = text_.Next();
        piecePos_ = 0;
    }
    // A last line without CR LF, and a remainder of a few characters, is not read.
    auto end =
        remaining_ > kShortestRemainder ? piece_.find(kLineEnd, piecePos_) : std::string_view::npos;
    std::string_view lineText;
    std::string longLine;
    bool continued = false;
    if (end == std::string_view::npos && remaining_ > kShortestRemainder &&
        remaining_ > piece_.size() - piecePos_) {
        // A line longer than a piece goes on in the next pieces: its graphics are read from its
        // first piece, the rest of it is passed over.
        longLine = std::string(piece_.substr(piecePos_));
        remaining_ -= piece_.size() - piecePos_;
        for (piece_ = text_.Next(); !piece_.empty(); piece_ = text_.Next()) {
            end = piece_.find(kLineEnd);
            if (end != std::string_view::npos) break;
            remaining_ -= piece_.size();
        }
        piecePos_ = 0;
        lineText = longLine;
        continued = true;
    }
    if (end == std::string_view::npos) {
        finished_ = true;
        return false;
    }
    if (!continued) lineText = piece_.substr(piecePos_, end - piecePos_);
    remaining_ -= end + kLineEnd.size() - piecePos_;
    piecePos_ = end + kLineEnd.size();

    // The first line always begins page 1, whatever it holds.
    if (IsPageHeader(lineText) || lineNo_ == 0) {
        ++page_;
        lineNo_ = 0;
    }
    ++lineNo_;
    ReadTags(lineText);
    if (step_) step_();
    return true;
}

void GraphicPages::ReadTags(std::string_view lineText) {
    int tagsRead = 0;
    for (auto at = PreferredTag(lineText); at != std::string_view::npos;
         at = PreferredTag(lineText)) {
        std::string_view tag = lineText.substr(at);
        if (tag.starts_with("<e>")) {
            Extend(box_, true);
        } else if (tag.starts_with("<h>")) {
            Extend(line_, false);
        } else {
            GraphicSpec& spec = specs_.emplace_back(ParseGraphicTag(tag));
            spec.page = page_;
            spec.line = lineNo_;
            const std::size_t number = firstNumber_ + specs_.size() - 1;
            if (spec.kind == "b" || spec.kind == "c") box_.open = number;
            if (spec.kind == "l") line_.open = number;
        }
        // A tag without ">" leaves the line as it is, so the same tag is read again.
        const auto close = tag.find('>');
        lineText = close == std::string_view::npos ? tag : tag.substr(close + 1);
        if (step_) step_();
        if (++tagsRead >= kMaxTagsPerLine) break;
    }
}

// Moves the open graphic's bottom to as many lines below its own line as the current line is;
// with `floor` it never moves above its initial bottom.
void GraphicPages::Extend(OpenGraphic& graphic, bool floor) {
    if (!graphic.open || *graphic.open < firstNumber_) return;
    GraphicSpec& spec = specs_[*graphic.open - firstNumber_];
    if (lineNo_ == spec.line) return;
    if (graphic.remembered != graphic.open) {
        graphic.remembered = graphic.open;
        graphic.initialBottom = spec.bottom;
    }
    const double moved = graphic.initialBottom + (lineNo_ - spec.line) / kLinesPerInch;
    spec.bottom = floor ? std::max(moved, graphic.initialBottom) : moved;
}

bool GraphicPages::OpenOnOrBefore(const OpenGraphic& graphic, int page) const {
    return graphic.open && *graphic.open >= firstNumber_ &&
           specs_[*graphic.open - firstNumber_].page <= page;
}

// Nothing read later can add to or change the graphics of `page`.
bool GraphicPages::Settled(int page) const {
    return finished_ ||
           (page_ > page && !OpenOnOrBefore(box_, page) && !OpenOnOrBefore(line_, page));
}

std::vector<GraphicSpec> GraphicPages::Page(int page) {
    while (!Settled(page)) ReadLine();
    std::vector<GraphicSpec> specs;
    while (!specs_.empty() && specs_.front().page <= page) {
        if (specs_.front().page == page) specs.push_back(std::move(specs_.front()));
        specs_.pop_front();
        ++firstNumber_;
    }
    return specs;
}

std::vector<GraphicSpec> GraphicPages::Rest() {
    while (ReadLine()) {
    }
    std::vector<GraphicSpec> specs(std::make_move_iterator(specs_.begin()),
                                   std::make_move_iterator(specs_.end()));
    firstNumber_ += specs_.size();
    specs_.clear();
    return specs;
}

std::vector<GraphicSpec> ReadGraphicSpecs(std::string_view text,
                                          const std::function<void()>& step) {
    return ReadGraphicSpecs(TextPieces::OfText(text), step);
}

std::vector<GraphicSpec> ReadGraphicSpecs(TextPieces text, const std::function<void()>& step) {
    auto specs = GraphicPages(std::move(text), step).Rest();
    // The list is never empty: an empty spec stands for no graphics.
    if (specs.empty()) specs.emplace_back();
    return specs;
}

std::vector<DrawStep> PageGraphics(const std::vector<GraphicSpec>& specs, int page, double boxCor,
                                   double boxCorH, int penCount) {
    std::vector<DrawStep> steps;
    if (page <= 0) return steps;
    // Specs are read page after page, so a page's specs stand together in page order.
    auto first = std::lower_bound(specs.begin(), specs.end(), page,
                                  [](const GraphicSpec& s, int p) { return s.page < p; });
    for (auto it = first; it != specs.end() && it->page == page; ++it) {
        const GraphicSpec& s = *it;
        const double down = kTopOffsetInches + s.line / kLinesPerInch - boxCor;
        const double top = s.top + down;
        const double left = s.left + boxCorH;
        const double bottom = s.bottom + down;
        const double right = s.right + boxCorH;
        const std::string kind = Upper(s.kind);

        // A pen the report lacks, as an empty pen field's 0, is the report's first pen: an outline
        // the text asks for is drawn, never dropped without a word.
        int pen = SaturatingInt<int>(s.pen);
        if (pen < 1 || pen > penCount) pen = 1;

        if (kind == "B" || kind == "C")
            steps.push_back({DrawStep::Op::Box, top, left, bottom, right, 0, 0, pen, {}});
        if (kind == "L")
            steps.push_back({DrawStep::Op::Line, top, left, bottom, right, 0, 0, pen, {}});
        if (kind == "S")
            steps.push_back({DrawStep::Op::Fill, top, left, bottom, right, 0, 0, 0, {}});
        if (kind == "C") {
            steps.push_back({DrawStep::Op::Fill,
                             top + kShadeInsetInches,
                             left + kShadeInsetInches,
                             bottom - kShadeInsetInches,
                             right - kShadeInsetInches,
                             0,
                             0,
                             0,
                             {}});
        }
        if (kind == "G") {
            const std::string name = Upper(s.bitmap);
            steps.push_back({DrawStep::Op::Bitmap, top, left, 0, 0, right,
                             (bottom + boxCor) * kBitmapHeightScale, 0, name});
        }
    }
    return steps;
}

namespace {

namespace fs = std::filesystem;

// `relative` inside `dir`, each part matched exactly or else in any letter case.
std::optional<fs::path> FindInside(const fs::path& dir, const fs::path& relative) {
    fs::path found = dir;
    std::error_code ec;
    for (const fs::path& part : relative) {
        if (part.empty() || part == ".") continue;
        if (fs::exists(found / part, ec)) {
            found /= part;
            continue;
        }
        const std::string wanted = Upper(part.string());
        std::optional<fs::path> match;
        for (const auto& entry : fs::directory_iterator(found, ec)) {
            if (Upper(entry.path().filename().string()) == wanted) {
                match = entry.path();
                break;
            }
        }
        if (!match) return std::nullopt;
        found = *match;
    }
    if (!fs::is_regular_file(found, ec)) return std::nullopt;
    return found;
}

// A file is a bitmap when it decodes: one that only begins like an image (cut short, damaged,
// or claiming a size no page could hold) is told as unreadable, not drawn as nothing. The
// device keeps what it decoded, so the page draws it without decoding it again.
BitmapFile Readable(const fs::path& path) {
    if (!LoadBitmapFile(path.string()).isNull()) return {path.string(), {}};
    QImageReader reader(QFile::decodeName(QByteArray::fromStdString(path.string())));
    const std::string why = reader.canRead() && reader.read().isNull()
                                ? ": " + reader.errorString().toStdString()
                                : std::string();
    return {{}, "cannot be read as an image (" + path.string() + why + ")", true};
}

}  // namespace

BitmapFile FindBitmapFile(const std::string& name, const std::string& textDir, bool anyPath) {
    std::string text = Trim(name);
    std::replace(text.begin(), text.end(), '\\', '/');
    if (text.empty()) return {{}, "no file named"};
    const fs::path relative(text);
    const bool climbs =
        std::any_of(relative.begin(), relative.end(), [](const fs::path& p) { return p == ".."; });
    const bool absolute =
        relative.is_absolute() || relative.has_root_name() || (text.size() > 1 && text[1] == ':');
    if (absolute || climbs) {
        if (!anyPath)
            return {{},
                    "not looked for: a bitmap is taken from the text's directory or the "
                    "current one, and this name " +
                        std::string(absolute ? "is absolute" : "climbs out with \"..\""),
                    true};
        if (auto found = FindInside(relative.is_absolute() ? fs::path("/") : fs::path("."),
                                    relative.relative_path()))
            return Readable(*found);
        return {{}, "not found"};
    }
    std::vector<fs::path> dirs;
    if (!textDir.empty()) dirs.emplace_back(textDir);
    dirs.emplace_back(".");
    for (const fs::path& dir : dirs) {
        if (auto found = FindInside(dir, relative)) return Readable(*found);
    }
    return {{},
            textDir.empty()
                ? "not found in the current directory"
                : "not found beside the text (" + textDir + ") or in the current directory"};
}

}  // namespace tp::tagtext
