#include "plaintext/plain_text.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <unordered_map>

#include "core/encoding.h"
#include "core/text.h"
#include "device/drawing_objects.h"
#include "errors/error_record.h"
#include "fonts/font_library.h"
#include "fonts/shaper_p.h"
#include "kit/kit.h"
#include "plaintext/highlight_p.h"
#include "plaintext/page_writer_p.h"
#include "plaintext/text_source_p.h"
#include "printer/printer.h"
#include "printer/printer_selection.h"

namespace tp {

using namespace plaintext;

namespace {

constexpr const char* kDefaultFace = "Liberation Mono";
constexpr int kMaxColumns = 8;
constexpr double kSmallestSize = 2;
constexpr double kLargestSize = 200;
constexpr int kLargestTab = 64;
constexpr int kMostCharsPerLine = 1000;
constexpr double kRulePoints = 0.5;
// Line numbers take at least this many digits, as many as the longest text needs.
constexpr int kNumberDigits = 4;

// The colours of the palette on paper: highlighting's, and a terminal's sixteen made readable on
// white (its white and yellow are dark enough to see).
Color PaletteColour(int colour) {
    static const Color palette[kPaletteSize] = {
        nRGB(0, 0, 0),           // ink
        nRGB(0x1A, 0x23, 0x7E),  // keywords
        nRGB(0x00, 0x5F, 0x2F),  // types
        nRGB(0x5F, 0x5F, 0x5F),  // comments
        nRGB(0xA3, 0x15, 0x15),  // strings
        nRGB(0x7B, 0x1F, 0xA2),  // numbers
        nRGB(0x00, 0x69, 0x5C),  // the preprocessor
        nRGB(0x80, 0x80, 0x80),  // line numbers
        nRGB(0, 0, 0),          nRGB(0xC0, 0, 0),    nRGB(0, 0x80, 0),    nRGB(0x8C, 0x6D, 0),
        nRGB(0, 0, 0xC0),       nRGB(0xA0, 0, 0xA0), nRGB(0, 0x80, 0x80), nRGB(0x60, 0x60, 0x60),
        nRGB(0x50, 0x50, 0x50), nRGB(0xE0, 0, 0),    nRGB(0, 0xA0, 0),    nRGB(0xA0, 0x80, 0),
        nRGB(0x33, 0x33, 0xFF), nRGB(0xD0, 0, 0xD0), nRGB(0, 0xA0, 0xA0), nRGB(0, 0, 0),
    };
    return colour >= 0 && colour < kPaletteSize ? palette[colour] : palette[0];
}

std::string FaceOf(const PlainTextSettings& settings) {
    return settings.face.empty() ? std::string(kDefaultFace) : settings.face;
}

// The face fontconfig gives for `family`, and whether it is that family or one standing in
// for it by the system's own aliases (Courier New for Liberation Mono): a family the machine
// does not know gets the face every unknown name gets.
const pdf::Face* KnownFace(const std::string& family) {
    auto& fonts = pdf::FontLibrary::Instance();
    const pdf::Face& face = fonts.Match({family});
    if (Lower(face.Family()) == Lower(family)) return &face;
    const pdf::Face& unknown = fonts.Match({"tagprint-no-such-family"});
    const bool standIn = face.File() != unknown.File() || face.Index() != unknown.Index();
    return standIn ? &face : nullptr;
}

// A cell's figures from the face: its advance, the widest of the ASCII characters' should it
// not be monospaced (so that no line passes the edge), and a line's height.
FaceFigures FiguresOf(const pdf::Face& face, bool* monospaced) {
    FaceFigures figures;
    double narrowest = 1e9, widest = 0;
    for (char32_t c = 0x21; c < 0x7F; ++c) {
        const auto glyph = face.Glyph(c);
        if (glyph == 0) continue;
        narrowest = std::min(narrowest, face.Advance(glyph));
        widest = std::max(widest, face.Advance(glyph));
    }
    if (widest <= 0) widest = narrowest = 0.6;
    figures.advance = widest;
    figures.lineHeight = face.Ascent() + face.Descent();
    if (monospaced) *monospaced = widest - narrowest < 1e-3;
    return figures;
}

std::string TextName(const PlainTextInput& input) {
    if (!input.name.empty()) return input.name;
    return input.path.empty() ? "text" : input.path;
}

std::string DefaultTitle(const std::vector<PlainTextInput>& inputs) {
    if (inputs.empty()) return "Text";
    std::string name = BaseName(TextName(inputs.front()));
    if (const auto dot = name.find_last_of('.'); dot != std::string::npos && dot > 0)
        name.erase(dot);
    return name.empty() ? "Text" : name;
}

// When the text was last changed: the file's time, now for a text in memory.
void DateTheText(const PlainTextInput& input, TextFacts& facts) {
    std::time_t when = std::time(nullptr);
    struct stat st {};
    if (!input.path.empty() && ::stat(input.path.c_str(), &st) == 0) when = st.st_mtime;
    std::tm local{};
    if (localtime_r(&when, &local) != nullptr) {
        facts.date = Date{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
        facts.hour = local.tm_hour;
        facts.minute = local.tm_min;
    }
}

// The pages drawn on a printer's pages: positions of the logical pages converted to the
// printable area's pixels, one font a look.
class PrinterInk final : public Ink {
  public:
    PrinterInk(TPrinter& printer, const PageLayout& layout, std::string face, int pixelSize,
               bool colour)
        : printer_(printer),
          layout_(layout),
          face_(std::move(face)),
          pixelSize_(pixelSize),
          colour_(colour) {
        const PageGeometry& g = printer_.hDC->geometry();
        dpiX_ = g.dpiX;
        dpiY_ = g.dpiY;
        offsetX_ = g.offsetX();
        offsetY_ = g.offsetY();
        const double scale = layout_.pageSlots.front().scale;
        const int rule =
            std::max(1, static_cast<int>(std::lround(kRulePoints * scale * dpiX_ / 72)));
        pen_ = TPen::New(0, rule, 0);
        gridFace_ = &pdf::FontLibrary::Instance().Match({face_});
        gridAdvance_ = gridFace_->Advance(gridFace_->Glyph('M'));
    }
    ~PrinterInk() override {
        for (auto& font : fonts_)
            if (font) font->End();
        pen_->End();
    }

    std::shared_ptr<TFont> Font(Look look) {
        std::shared_ptr<TFont>& font = fonts_[look & kStyleBits];
        if (!font) {
            TFont::Options options;
            options.bold = (look & kBold) != 0;
            options.italic = (look & kItalic) != 0;
            options.underline = (look & kUnderline) != 0;
            font = TFont::New(face_, 0, -pixelSize_, options);
        }
        return font;
    }

    void StartSheet() override {
        printer_.StartPage();
        SysRefresh();
    }
    void EndSheet() override { printer_.EndPage(); }

    void Text(int slot, double x, double y, std::string_view text, Look look,
              TextAlign align) override {
        const auto [col, row] = Device(slot, x, y);
        const Color colour = colour_ ? PaletteColour(ColourOf(look)) : PaletteColour(kInk);
        printer_.Say(row, col, std::string(text), Font(look), 0, colour, TRANSPARENT, align);
    }

    void Line(int slot, double x1, double y1, double x2, double y2) override {
        const auto [c1, r1] = Device(slot, x1, y1);
        const auto [c2, r2] = Device(slot, x2, y2);
        printer_.Line(r1, c1, r2, c2, pen_);
    }

    bool OnGrid(char32_t c) override {
        auto known = onGrid_.find(c);
        if (known != onGrid_.end()) return known->second;
        const auto glyph = gridFace_->Glyph(c);
        const bool on = glyph != 0 && std::abs(gridFace_->Advance(glyph) - gridAdvance_) < 1e-3;
        onGrid_.emplace(c, on);
        return on;
    }
    bool Shaped(char32_t c) override { return pdf::NeedsShaping(c); }

    // Whether the next text's lines are program text (Code) rather than paragraphs.
    void SetCode(bool code) { code_ = code; }

    void BeginText(int slot, double y, const std::string& name) override {
        const std::string title = BaseName(name);
        printer_.Outline(1, title, Device(slot, 0, y).second);
        structured_ = printer_.KeepsStructure();
        if (!structured_) return;
        ElementProperties part;
        part.type = StructureType::Sect;
        part.title = title;
        section_ = printer_.OpenElement(part, 0);
    }
    void EndText() override {
        EndLine();
        if (section_) printer_.CloseElement(section_);
        section_ = 0;
        structured_ = false;
    }
    void Now(Drawn what) override {
        if (!structured_) return;
        DrawnAs now;
        switch (what) {
            case Drawn::Head:
                now = DrawnAs::Furniture(Artifact::Header);
                break;
            case Drawn::Foot:
                now = DrawnAs::Furniture(Artifact::Footer);
                break;
            case Drawn::Layout:
                now = DrawnAs::Furniture(Artifact::Layout);
                break;
            case Drawn::Line:
                if (!line_) {
                    ElementProperties properties;
                    properties.type = code_ ? StructureType::Code : StructureType::P;
                    line_ = printer_.OpenElement(properties, section_);
                }
                now = DrawnAs::Content(line_);
                break;
        }
        if (now != printer_.DrawnAsNow()) printer_.DrawAs(now);
    }
    void EndLine() override {
        if (!line_) return;
        printer_.DrawAs(DrawnAs{});
        printer_.CloseElement(line_);
        line_ = 0;
    }

  private:
    // Device pixels of the printable area, column and row, of a point of logical page `slot`.
    std::pair<double, double> Device(int slot, double x, double y) const {
        if (slot >= 0) {
            const Slot& s = layout_.pageSlots[static_cast<std::size_t>(slot)];
            x = s.x + x * s.scale;
            y = s.y + y * s.scale;
        }
        return {x * dpiX_ / 72 - offsetX_, y * dpiY_ / 72 - offsetY_};
    }

    TPrinter& printer_;
    const PageLayout& layout_;
    std::string face_;
    int pixelSize_;
    bool colour_;
    double dpiX_ = 600, dpiY_ = 600;
    double offsetX_ = 0, offsetY_ = 0;
    std::shared_ptr<TFont> fonts_[kStyleBits + 1];
    std::shared_ptr<TPen> pen_;
    const pdf::Face* gridFace_ = nullptr;
    double gridAdvance_ = 0.6;
    std::unordered_map<char32_t, bool> onGrid_;
    bool code_ = false;
    bool structured_ = false;
    int section_ = 0;  // the text's part of the document
    int line_ = 0;     // the line being printed
};

}  // namespace

// What the job learns of each text before printing it.
struct TPlainText::Run {
    struct Text {
        TextEncoding encoding;
        std::size_t size = 0;
        TextFacts facts;
        long lines = 0;
        std::string language;  // the definition it is highlighted by; empty: none
        bool code = false;     // program text, by its name or its highlighting
    };
    std::vector<Text> texts;
};

std::shared_ptr<TPlainText> TPlainText::New(std::vector<PlainTextInput> aInputs,
                                            PlainTextSettings oSettings, std::string cTitle,
                                            bool lPreview) {
    std::shared_ptr<TPlainText> job(new TPlainText);
    job->aInputs = std::move(aInputs);
    job->oSettings = std::move(oSettings);
    job->cTitle = cTitle.empty() ? DefaultTitle(job->aInputs) : std::move(cTitle);
    job->lPreview = lPreview;
    return job;
}

TPlainText::~TPlainText() = default;

std::string TPlainText::SettingsProblem(const PlainTextSettings& s) {
    if (s.fontSize != 0 && !(s.fontSize >= kSmallestSize && s.fontSize <= kLargestSize))
        return "the font size is given in points, from 2 to 200";
    if (s.fontSize != 0 && s.charsPerLine != 0)
        return "give either a font size or the characters of a line, not both";
    if (s.charsPerLine != 0 && (s.charsPerLine < 10 || s.charsPerLine > kMostCharsPerLine))
        return "the characters of a line are 10 to 1000";
    if (s.tabSize < 1 || s.tabSize > kLargestTab) return "tabs stop every 1 to 64 columns";
    if (s.columns < 1 || s.columns > kMaxColumns) return "a page has 1 to 8 columns";
    if (s.nUp != 1 && s.nUp != 2 && s.nUp != 4) return "a sheet holds 1, 2 or 4 pages";
    if (!s.encoding.empty() && !IsKnownEncoding(s.encoding))
        return "\"" + s.encoding + "\" is no encoding known here";
    if (s.highlight && !s.highlight->empty() && LanguageNamed(*s.highlight).empty())
        return "no language \"" + *s.highlight + "\" to highlight (there are " + LanguageNames() +
               ")";
    if (!KnownFace(FaceOf(s)))
        return "no font \"" + FaceOf(s) + "\" is installed (fc-list : family lists those that are)";
    return {};
}

bool TPlainText::Failed(Failure failure) {
    if (cFailure.empty()) {
        cFailure = failure.Text();
        oFailure = std::move(failure);
    }
    return false;
}

bool TPlainText::Activate() {
    const PlainTextSettings& s = oSettings;
    if (const std::string problem = SettingsProblem(s); !problem.empty())
        return Failed({.problem = problem});
    if (aInputs.empty()) return Failed({.problem = "there is no text to print"});

    // Every text is read through before the first page: one that cannot be read, or that is
    // no text, stops the job before anything is printed.
    Run run;
    long mostLines = 0;
    for (const PlainTextInput& input : aInputs) {
        Run::Text text;
        Failure failure;
        std::optional<TextBytes> bytes = input.path.empty()
                                             ? TextBytes::OfText(input.text)
                                             : TextBytes::OfFile(input.path, &failure);
        if (!bytes) return Failed(failure);
        text.size = bytes->Size();
        text.encoding = ChooseEncoding(*bytes, s.encoding);
        if (auto read = bytes->ReadFailure()) return Failed(*read);
        if (text.encoding.nulAt) {
            return Failed({.path = TextName(input),
                           .problem = "holds a NUL byte (at byte " +
                                      std::to_string(*text.encoding.nulAt) +
                                      "): it is no text in UTF-8 or CP1252",
                           .hint = "give its encoding (UTF-16LE ...) to print it"});
        }
        if (s.lineNumbers) {
            LineReader lines(*bytes, text.encoding);
            std::string_view line;
            while (lines.Next(line)) {
            }
            text.lines = lines.Count();
            if (auto read = bytes->ReadFailure()) return Failed(*read);
        }
        mostLines = std::max(mostLines, text.lines);
        text.facts.name = TextName(input);
        DateTheText(input, text.facts);
        if (s.highlight) {
            const std::string named = !s.highlight->empty() ? LanguageNamed(*s.highlight)
                                                            : LanguageOfFileName(text.facts.name);
            text.language = named;
            if (text.language.empty() && !input.languageHint.empty())
                text.language = LanguageNamed(input.languageHint);
            if (text.language.empty() && !input.path.empty())
                text.language = LanguageOfContent(input.path);
            text.code = !text.language.empty() && !IsPlainLanguage(text.language);
            if (text.language.empty())
                aNotes.push_back(text.facts.name +
                                 ": no language known to highlight it by (neither its name nor "
                                 "its first line tells one); printed without highlighting");
        }
        run.texts.push_back(std::move(text));
    }

    // The device, its sheets turned as the pages need: landscape for several columns unless
    // portrait is asked for, and two pages side by side on a sheet turned against them.
    const bool landscape = s.landscape.value_or(s.columns > 1);
    const bool sheetLandscape = s.nUp == 2 ? !landscape : landscape;
    if (oOutput) {
        oDevice = oOutput;
    } else {
        oDevice = TPrinter::New(cTitle, false, lPreview);
    }
    TPrinter& printer = *oDevice;
    if (!printer.hDC) return Failed({.problem = "no printer could be opened"});
    if ((printer.GetOrientation() == 2) != sheetLandscape) {
        if (sheetLandscape) {
            printer.SetLandscape();
        } else {
            printer.SetPortrait();
        }
        if (!printer.hDC) return Failed({.problem = "the printer could not be turned"});
    }
    const PageGeometry& g = printer.hDC->geometry();
    const double mmToPt = 72 / kMmPerInch;
    const Sheet sheet{g.paperWidthMm * mmToPt, g.paperHeightMm * mmToPt, g.marginLeftMm * mmToPt,
                      g.marginTopMm * mmToPt,  g.marginRightMm * mmToPt, g.marginBottomMm * mmToPt};

    const std::string face = FaceOf(s);
    bool monospaced = true;
    const FaceFigures figures = FiguresOf(*KnownFace(face), &monospaced);
    if (!monospaced)
        aNotes.push_back("the font \"" + face + "\" is not monospaced: its columns do not line up");

    LayoutRequest request;
    request.columns = s.columns;
    request.nUp = s.nUp;
    const std::string headerText = s.headerText.value_or(std::string(kDefaultHeader));
    request.header = s.header && !headerText.empty();
    request.footer = !s.footerText.empty();
    request.fontSize = s.fontSize;
    request.charsPerLine = s.charsPerLine;
    if (s.lineNumbers)
        request.numberCells =
            std::max(kNumberDigits, static_cast<int>(std::to_string(mostLines).size())) + 1;
    PageLayout layout = Arrange(sheet, request, figures);

    // The font as the device makes it, in whole pixels: its cell and line measured there.
    const double scale = layout.pageSlots.front().scale;
    const double exact = layout.fontSize * scale * g.dpiY / 72;
    const int pixelSize = std::max(
        1, static_cast<int>(layout.fitted ? std::floor(exact + 1e-6) : std::lround(exact)));
    PrinterInk ink(printer, layout, face, pixelSize, s.colour);
    const std::shared_ptr<TFont> body = ink.Font(0);
    const double cellPx = pixelSize * figures.advance;
    const double linePx = printer.hDC->FontHeight(body->hFont());
    Frame(layout, request, cellPx * 72 / g.dpiX / scale, linePx * 72 / g.dpiY / scale);

    WriterSettings writing;
    writing.tabSize = s.tabSize;
    writing.truncate = s.truncate;
    writing.header = request.header;
    writing.headerText = headerText;
    writing.footerText = s.footerText;
    writing.numberCells = request.numberCells;
    writing.nUp = layout.pageSlots.size() > 1 ? static_cast<int>(layout.pageSlots.size()) : 1;
    writing.duplex = s.duplex;

    // Each text's pages are counted first, so that its header can say "of M".
    for (std::size_t i = 0; i < aInputs.size(); ++i) {
        Run::Text& text = run.texts[i];
        std::optional<TextBytes> bytes = aInputs[i].path.empty()
                                             ? TextBytes::OfText(aInputs[i].text)
                                             : TextBytes::OfFile(aInputs[i].path, nullptr);
        if (!bytes) return Failed({.path = aInputs[i].path, .problem = "cannot be read again"});
        bytes->Limit(text.size);
        LineReader lines(*bytes, text.encoding);
        PageWriter counter(layout, writing, nullptr);
        text.facts.pages = counter.Write(lines, text.facts, nullptr);
        if (auto read = bytes->ReadFailure()) return Failed(*read);
    }

    PageWriter writer(layout, writing, &ink);
    HDC context;
    try {
        for (std::size_t i = 0; i < aInputs.size(); ++i) {
            Run::Text& text = run.texts[i];
            std::unique_ptr<Highlighter> highlighter;
            if (!text.language.empty()) {
                std::string problem;
                highlighter = Highlighter::Make(text.language, s.colour, problem);
                if (!highlighter)
                    aNotes.push_back(text.facts.name + ": " + problem + "; printed without");
            }
            std::optional<TextBytes> bytes = aInputs[i].path.empty()
                                                 ? TextBytes::OfText(aInputs[i].text)
                                                 : TextBytes::OfFile(aInputs[i].path, nullptr);
            if (!bytes) {
                Failed({.path = aInputs[i].path, .problem = "cannot be read again"});
                break;
            }
            bytes->Limit(text.size);
            LineReader lines(*bytes, text.encoding);
            // Only a structured document asks what a text is, when it is not highlighted.
            if (!s.highlight && printer.KeepsStructure()) {
                const std::string language = LanguageOfFileName(text.facts.name);
                text.code = !language.empty() && !IsPlainLanguage(language);
            }
            ink.SetCode(text.code);
            aPages.push_back(writer.Write(lines, text.facts, highlighter.get()));
            context = printer.hDC;
            if (auto read = bytes->ReadFailure()) {
                Failed(*read);
                break;
            }
        }
    } catch (const ErrorRecord& e) {
        Failed(e.Cause.value_or(Failure{.problem = e.what()}));
    }
    nSheets = writer.Sheets();
    nTruncated = writer.Truncated();
    cPrinterUsed = ModelPrinterName(printer.cModel.value_or(std::string()));
    if (oOutput) return nSheets > 0;
    if (lPreview) {
        if (nSheets > 0) printer.Preview();
        return nSheets > 0;
    }
    printer.End();
    if (printer.lDocFailed)
        return Failed(printer.oDocFailure.value_or(Failure{.problem = printer.cDocError}));
    if (context) cOutput = context->OutputDescription();
    return nSheets > 0 && cFailure.empty();
}

}  // namespace tp
