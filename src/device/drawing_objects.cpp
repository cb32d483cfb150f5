#include "device/drawing_objects.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>

#include "core/text.h"
#include "device/dc.h"
#include "draw/text_measure_p.h"

namespace tp {

namespace {

// Letter frequencies (per thousand, space included) behind the classic "average character
// width" of a font. Applications size fonts by that figure (a width of 0.44 × the height is a
// normal Arial), so a given width is matched against it rather than against the average over
// every glyph of the face, which wide symbols push far higher in modern font files.
constexpr std::array<int, 27> kLetterWeights = {64, 14, 27, 35, 100, 20, 14, 42, 63,
                                                3,  6,  35, 20, 56,  56, 17, 4,  49,
                                                56, 71, 31, 10, 18,  3,  18, 2,  166};

double AverageCharWidth(const QFont& font) {
    FontSpec spec = FontSpecOf(font);
    spec.stretch = 100;
    double sum = 0;
    for (int i = 0; i < 26; ++i)
        sum += kLetterWeights[i] * TextWidth(spec, std::string(1, 'a' + i));
    sum += kLetterWeights[26] * TextWidth(spec, " ");
    return sum / 1000.0;
}

// The family the face is drawn with. Courier is asked for by many reports in capitals; the
// face that fontconfig would pick for the bare name is not the one metric-compatible with
// the Courier of the report's layout, so it is taken as Courier New.
QFont FaceFont(const std::string& face) {
    const std::string lower = Lower(face);
    QFont font;
    if (lower == "courier") {
        font.setFamilies({QStringLiteral("Courier New"), QString::fromLatin1(face.c_str())});
    } else {
        font.setFamily(QString::fromLatin1(face.c_str()));
    }
    if (lower.rfind("courier", 0) == 0) font.setStyleHint(QFont::TypeWriter);
    return font;
}

// Device font sizes are whole pixels, as a printer font's height and width are.
double ScaleToDevice(double value, double pixelsPerInch) {
    const double scaled = std::abs(value) * pixelsPerInch / 72.0;
    return std::floor(scaled + 1e-9) * (value < 0 ? -1 : 1);
}

}  // namespace

std::shared_ptr<TFont> TFont::New(const std::string& face, double width, double height,
                                  const Options& options, const DeviceContext* device) {
    auto font = std::make_shared<TFont>();
    if (device) {
        width = ScaleToDevice(width, device->GetDeviceCaps(LOGPIXELSX));
        height = ScaleToDevice(height, device->GetDeviceCaps(LOGPIXELSY));
    }
    font->cFaceName = face;
    font->nHeight = std::abs(height);
    font->nWidth = width != 0 ? std::abs(width) : 0.44 * font->nHeight;
    font->lBold = options.bold;
    font->lItalic = options.italic;
    font->lUnderline = options.underline;
    font->lStrikeOut = options.strikeOut;
    font->lFromUser = options.fromUser;
    font->nWeight = options.weight != 0 ? options.weight : (options.bold ? 700 : 400);
    font->nEscapement = options.escapement;
    font->nOrientation = options.orientation;
    font->nCharSet = options.charSet;
    font->nOutPrecision = options.outPrecision;
    font->nClipPrecision = options.clipPrecision;
    font->nQuality = options.quality;

    QFont qfont = FaceFont(face);
    qfont.setWeight(static_cast<QFont::Weight>(std::clamp(font->nWeight, 1, 1000)));
    qfont.setItalic(options.italic);
    qfont.setUnderline(options.underline);
    qfont.setStrikeOut(options.strikeOut);

    // A negative height is the character height (the em); a positive one the whole cell,
    // ascent plus descent, which is larger than the em by the face's own proportion.
    int pixelSize = static_cast<int>(std::lround(std::abs(height)));
    if (height > 0) {
        QFont probe = qfont;
        probe.setPixelSize(100);
        const double cellPerEm = MetricsOf(FontSpecOf(probe)).height() / 100.0;
        if (cellPerEm > 0) pixelSize = static_cast<int>(std::lround(height / cellPerEm));
    }
    if (pixelSize <= 0) pixelSize = height == 0 ? 16 : 1;  // height 0: the face's usual size
    qfont.setPixelSize(pixelSize);

    if (width != 0) {
        const double natural = AverageCharWidth(qfont);
        if (natural > 0) {
            SetStretch(qfont, 100.0 * std::abs(width) / natural);
        }
    }

    font->font_ = qfont;
    font->pixelHeight_ = font->nHeight;
    font->valid_ = true;
    return font;
}

void TFont::Activate(DeviceContext& dc) {
    if (!valid_) return;
    QFont previous = dc.SelectFont(font_);
    const int previousEscapement = dc.SetTextEscapement(nEscapement);
    // Activating twice keeps the font that was there before the first activation.
    if (!saved_) {
        saved_.emplace(std::move(previous));
        savedEscapement_ = previousEscapement;
    }
}

void TFont::DeActivate(DeviceContext& dc) {
    if (!saved_) return;
    dc.SelectFont(*saved_);
    dc.SetTextEscapement(savedEscapement_);
    saved_.reset();
}

void TFont::End() {
    valid_ = false;
    saved_.reset();
}

std::shared_ptr<TPen> TPen::New(int style, int width, Color color) {
    auto pen = std::make_shared<TPen>();
    pen->nStyle = style;
    pen->nWidth = width;
    pen->nColor = color;
    Qt::PenStyle qstyle = Qt::SolidLine;
    switch (style) {
        case 1:
            qstyle = Qt::DashLine;
            break;
        case 2:
            qstyle = Qt::DotLine;
            break;
        case 3:
            qstyle = Qt::DashDotLine;
            break;
        case 4:
            qstyle = Qt::DashDotDotLine;
            break;
        case 5:
            qstyle = Qt::NoPen;
            break;
        default:
            break;
    }
    // A width of 0 or 1 is one device pixel whatever the scale, as printers draw hairlines.
    pen->pen_ = QPen(ToQColor(color), width > 1 ? width : 0, qstyle);
    if (width <= 1) pen->pen_.setCosmetic(true);
    pen->valid_ = true;
    return pen;
}

void TPen::End() {
    valid_ = false;
    pen_ = QPen(Qt::NoPen);
}

std::shared_ptr<TBrush> TBrush::New(const std::string& style, Color color) {
    auto brush = std::make_shared<TBrush>();
    brush->cStyle = style;
    brush->nColor = color;
    const std::string lower = Lower(style);
    Qt::BrushStyle qstyle = Qt::SolidPattern;
    if (lower == "null" || lower == "hollow")
        qstyle = Qt::NoBrush;
    else if (lower == "horizontal")
        qstyle = Qt::HorPattern;
    else if (lower == "vertical")
        qstyle = Qt::VerPattern;
    else if (lower == "fdiagonal")
        qstyle = Qt::FDiagPattern;
    else if (lower == "bdiagonal")
        qstyle = Qt::BDiagPattern;
    else if (lower == "cross")
        qstyle = Qt::CrossPattern;
    else if (lower == "diagcross")
        qstyle = Qt::DiagCrossPattern;
    brush->brush_ = QBrush(ToQColor(color), qstyle);
    brush->valid_ = true;
    return brush;
}

void TBrush::End() {
    valid_ = false;
    brush_ = QBrush();
}

}  // namespace tp
