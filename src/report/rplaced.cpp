#include "report/rplaced.h"

#include <QFile>
#include <QImageReader>
#include <algorithm>
#include <cmath>

#include "data/memo.h"
#include "errors/error_record.h"
#include "report/report_layout_p.h"
#include "report_devices/page_placeholders.h"

namespace tp {

namespace {

constexpr double kCmPerInch = 2.54;
// A barcode drawn without a size: a linear one 4 × 1.5 cm, a two-dimensional one 2 cm square.
constexpr double kLinearWidthCm = 4;
constexpr double kLinearHeightCm = 1.5;
constexpr double kSquareCm = 2;

std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    size_t from = 0;
    while (true) {
        const size_t at = text.find('\n', from);
        std::string line = text.substr(from, at == std::string::npos ? at : at - from);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(std::move(line));
        if (at == std::string::npos) break;
        from = at + 1;
    }
    return lines;
}

}  // namespace

std::shared_ptr<TRPlaced> TRPlaced::New(Kind kind, When when) {
    std::shared_ptr<TRPlaced> self(new TRPlaced());
    self->nKind = kind;
    self->nWhen = when;
    return self;
}

TRPlaced::Frame TRPlaced::FrameOn(TReport& report, std::optional<double> bandRow,
                                  std::optional<double> bandCol) const {
    ReportDevice& device = *report.oDevice;
    const double perCmX = report.nLogPixX / kCmPerInch;
    const double perCmY = report.nLogPixY / kCmPerInch;
    Frame f{};
    f.top = bandRow ? *bandRow + nTop * perCmY : device.Cmtr2Pix(nTop, 0)[0];
    f.left = bandCol ? *bandCol + nLeft * perCmX : device.Cmtr2Pix(0, nLeft)[1];
    f.width = nWidth * perCmX;
    f.height = nHeight * perCmY;
    return f;
}

std::shared_ptr<TBrush> TRPlaced::BrushOf(Color color) {
    if (!brush_ || brush_->nColor != color) brush_ = TBrush::Solid(color);
    return brush_;
}

void TRPlaced::Draw(TReport& report, std::optional<double> bandRow, std::optional<double> bandCol) {
    if (!report.oDevice) return;
    ReportDevice& device = *report.oDevice;
    const Frame f = FrameOn(report, bandRow, bandCol);
    switch (nKind) {
        case Kind::Text:
            DrawText(report, f, bText ? bText() : std::string());
            break;
        case Kind::Image:
            DrawImage(report, f);
            break;
        case Kind::Box:
            if (nFill) {
                device.SetTransparent();
                device.FillRect({f.top, f.left, f.top + f.height, f.left + f.width},
                                BrushOf(*nFill));
            }
            device.Box(f.top, f.left, f.top + f.height, f.left + f.width, report.PenAt(nPen));
            break;
        case Kind::Line:
            device.Line(f.top, f.left, f.top + f.height, f.left + f.width, report.PenAt(nPen));
            break;
        case Kind::Shade:
            device.SetTransparent();
            device.FillRect({f.top, f.left, f.top + f.height, f.left + f.width},
                            BrushOf(nFill.value_or(report.nClrShadow)));
            break;
        case Kind::Barcode:
            DrawBarcode(report, f);
            break;
    }
}

void TRPlaced::DrawText(TReport& report, const Frame& f, const std::string& text) {
    if (text.empty()) return;
    ReportDevice& device = *report.oDevice;
    const auto font = report.FontAt(nFont);
    const Color color = nColor.value_or(report.TextColorOf(nFont));
    const double lineHeight = device.GetTextHeight(report.cCharPattern, font);
    std::vector<std::string> lines;
    for (const std::string& line : SplitLines(text)) {
        if (f.width <= 0 || line.empty()) {
            lines.push_back(line);
            continue;
        }
        for (auto& wrapped : WrapByWidth(line, f.width + 0.5, [&](std::string_view t) {
                 return device.GetTextWidth(std::string(t), font);
             }))
            lines.push_back(std::move(wrapped));
    }
    const TextAlign align = layout::AlignOfCode(nPad).value_or(TextAlign::Left);
    const double anchor = f.width <= 0 || align == TextAlign::Left
                              ? f.left
                              : AnchorIn(align, CellSpan{f.left, f.width}, Halving::Exact);
    double row = f.top;
    for (const std::string& line : lines) {
        if (f.height > 0 && row + lineHeight > f.top + f.height + 0.5) break;
        if (line.find(kPagesPlaceholder) != std::string::npos)
            device.SayDeferred(row, anchor, line, font, color, align);  // the count comes last
        else if (!line.empty())
            device.Say(row, anchor, line, font, 0, color, TRANSPARENT, align);
        row += lineHeight;
    }
}

void TRPlaced::DrawImage(TReport& report, const Frame& f) {
    // Read once a run at the size it is drawn at: a vector image is drawn sharp, and a page
    // recording stores the one image of every page once.
    const QSize wanted(static_cast<int>(std::lround(f.width)),
                       static_cast<int>(std::lround(f.height)));
    if (!imageRead_ || wanted != imageSize_) {
        imageRead_ = true;
        imageSize_ = wanted;
        QImageReader reader(QFile::decodeName(QByteArray::fromStdString(cImage)));
        const QSize natural = reader.size();
        QSize size = wanted;
        if (natural.isValid() && natural.width() > 0 && natural.height() > 0) {
            // One size given: the other keeps the image's proportions.
            if (size.width() <= 0 && size.height() > 0)
                size.setWidth(size.height() * natural.width() / natural.height());
            else if (size.height() <= 0 && size.width() > 0)
                size.setHeight(size.width() * natural.height() / natural.width());
            if (size.width() > 0 && size.height() > 0 &&
                reader.format().toLower() == QByteArrayLiteral("svg"))
                reader.setScaledSize(size);
        }
        image_ = reader.read();
        drawSize_ = size.isValid() && size.width() > 0 ? size : image_.size();
    }
    if (image_.isNull()) return;
    report.oDevice->SayImage(f.top, f.left, image_, drawSize_.width(), drawSize_.height());
}

void TRPlaced::DrawBarcode(TReport& report, const Frame& frame) {
    const std::string data = bData ? bData() : std::string();
    std::string error;
    const std::optional<BarcodeShape> shape = EncodeBarcode(nSymbology, data, error);
    if (!shape)
        throw ErrorRecord("REPORT", 4, "The barcode cannot be drawn: " + error,
                          std::string(NameOf(nSymbology)));
    ReportDevice& device = *report.oDevice;
    const bool square = IsTwoDimensional(nSymbology);
    const double perCmX = report.nLogPixX / kCmPerInch;
    const double perCmY = report.nLogPixY / kCmPerInch;
    Frame f = frame;
    if (f.width <= 0) f.width = (square ? kSquareCm : kLinearWidthCm) * perCmX;
    if (f.height <= 0) f.height = (square ? kSquareCm : kLinearHeightCm) * perCmY;
    if (shape->width <= 0 || shape->height <= 0) return;

    const auto font = report.FontAt(nFont);
    const bool caption = !square && lShowText && !shape->text.empty();
    const double captionHeight = caption ? device.GetTextHeight(shape->text, font) : 0;
    double left = f.left;
    double top = f.top;
    double sx = f.width / shape->width;
    double sy = (f.height - captionHeight) / shape->height;
    if (square) {
        // Square modules, the symbol centred in its box.
        sx = sy = std::min(sx, sy);
        left += (f.width - sx * shape->width) / 2;
        top += (f.height - sy * shape->height) / 2;
    }
    if (sy <= 0) return;
    device.SetTransparent();
    for (const BarcodeShape::Bar& bar : shape->bars) {
        const std::array<double, 4> rect{top + bar.y * sy, left + bar.x * sx,
                                         top + (bar.y + bar.height) * sy,
                                         left + (bar.x + bar.width) * sx};
        device.FillRect(rect, BrushOf(bar.light ? nRGB(255, 255, 255) : nColor.value_or(0)));
    }
    if (caption)
        device.Say(top + shape->height * sy, f.left + f.width / 2, shape->text, font, 0,
                   nColor.value_or(report.TextColorOf(nFont)), TRANSPARENT, TextAlign::Centre);
}

}  // namespace tp
