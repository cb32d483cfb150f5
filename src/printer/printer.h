#pragma once
// The printer/ area: TPrinter, the print functions, the process-wide printer selection and the
// print and setup dialogs. It may use: device, errors. The map of all areas is
// docs/architecture.md.

#include <QImage>
#include <QRectF>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/export.h"
#include "device/dc.h"
#include "device/drawing_objects.h"
#include "kit/kit.h"

namespace tp {

class PageDirectory;

// The output device: a printer context that measures, and the surface drawing goes to — the
// printer itself, or for a preview job one recorded page file per page.
//
// Positions are device pixels from the printable area's top-left corner, row before column.
// A device whose hDC is null is inert: its output operations do nothing.
class TP_EXPORT TPrinter : public std::enable_shared_from_this<TPrinter> {
  public:
    static constexpr const char* kDefaultDocument = "ZozaDev Report";

    // cModel names a printer as "name,driver,port". lUser asks the user in the print dialog
    // (not for a modal preview), lMeta records a preview job, lModal makes its preview modal,
    // lSelection offers the dialog's "selection" range.
    static std::shared_ptr<TPrinter> New(const std::string& cDocument = kDefaultDocument,
                                         bool lUser = false, bool lMeta = false,
                                         const std::optional<std::string>& cModel = {},
                                         bool lModal = false, bool lSelection = false);
    ~TPrinter();
    TPrinter(const TPrinter&) = delete;
    TPrinter& operator=(const TPrinter&) = delete;

    // --- members, as applications know them ---
    std::shared_ptr<TFont> oFont;
    std::unique_ptr<StatusWindow> oDlgPS;
    HDC hDC;
    HDC hDCOut;
    std::optional<std::vector<std::string>> aMeta;  // recording jobs: page files in page order
    std::function<void()> bOnClose;
    std::optional<std::string> cDir;  // recording jobs: the page directory
    std::string cDocument;
    std::optional<std::string> cModel;
    int nPage = 0;
    int nXOffset = 0;
    int nYOffset = 0;
    int nPad = 0;                // default alignment of Say: 0 left, 1 right, 2 centred
    std::optional<int> nOrient;  // orientation when made (1 portrait, 2 landscape)
    bool lMeta = false;
    bool lStarted = false;
    bool lModified = false;
    bool lPrvModal = false;
    // A printing job whose document did not end well (the spooler or the output file did not
    // take it): what the job prints was not printed.
    bool lDocFailed = false;
    std::string cDocError;  // why, as the device said: the output and the system's reason
    std::optional<Failure> oDocFailure;  // the same as a value; none when the device said nothing

    // --- page lifecycle ---
    void StartPage();
    void EndPage();
    void End();      // ends the job, deletes page files, restores the orientation; idempotent
    void Preview();  // hands a recording job to the preview window, or ends the device
    void ProcStat();

    // --- text ---
    // nPad 0 left, 1 right, 2 centred (the device's nPad when not given).
    void Say(double nRow, double nCol, const std::string& cText,
             std::shared_ptr<TFont> oFont = nullptr, double nWidth = 0,
             std::optional<Color> nClrText = std::nullopt, int nBkMode = TRANSPARENT,
             std::optional<int> nPad = std::nullopt);
    void Say(double nRow, double nCol, const std::string& cText, std::shared_ptr<TFont> oFont,
             double nWidth, std::optional<Color> nClrText, int nBkMode, TextAlign align);
    // Text holding "{pages}", the document's page count, placed as Say places a text without a
    // width: filled in when the document ends (printing) or when its page is shown or printed
    // (a preview job).
    void SayDeferred(double nRow, double nCol, const std::string& cText,
                     std::shared_ptr<TFont> oFont = nullptr,
                     std::optional<Color> nClrText = std::nullopt,
                     TextAlign align = TextAlign::Left);
    void CmSay(double nRow, double nCol, const std::string& cText,
               std::shared_ptr<TFont> oFont = nullptr, double nWidth = 0,
               std::optional<Color> nClrText = std::nullopt, int nBkMode = TRANSPARENT,
               std::optional<int> nPad = std::nullopt);
    void InchSay(double nRow, double nCol, const std::string& cText,
                 std::shared_ptr<TFont> oFont = nullptr, double nWidth = 0,
                 std::optional<Color> nClrText = std::nullopt, int nBkMode = TRANSPARENT,
                 std::optional<int> nPad = std::nullopt);
    std::shared_ptr<TFont> SetFont(std::shared_ptr<TFont> font = nullptr);
    double GetTextWidth(const std::string& cText, std::shared_ptr<TFont> font = nullptr);
    double GetTextHeight(const std::string& cText = {}, std::shared_ptr<TFont> font = nullptr);
    void CharSay(double nRow, double nCol, const std::string& cText);
    int CharWidth();
    int CharHeight();

    // --- capabilities of hDC, read each time ---
    int nHorzRes() const;
    int nVertRes() const;
    double nHorzSize() const;
    double nVertSize() const;
    int nLogPixelX() const;
    int nLogPixelY() const;

    // --- conversions; inch and centimetre positions are from the paper's top-left corner ---
    std::array<double, 2> Cmtr2Pix(double nRow, double nCol);
    std::array<double, 4> CmRect2Pix(const std::array<double, 4>& aRect);
    std::array<double, 2> Inch2Pix(double nRow, double nCol);
    std::array<double, 2> SizeInch2Pix(double nHeight, double nWidth) const;  // {width, height}
    std::array<double, 2> Pix2Mmtr(double nX, double nY) const;
    std::array<double, 2> Pix2Inch(double nX, double nY) const;
    std::array<double, 2> GetPhySize() const;  // paper {width, height} in millimetres

    // --- shapes; a given pen draws this one call, else the surface's current pen ---
    void SetPos(double nRow, double nCol);
    void Line(double nTop, double nLeft, double nBottom, double nRight,
              std::shared_ptr<TPen> oPen = nullptr);
    void Box(double nTop, double nLeft, double nBottom, double nRight,
             std::shared_ptr<TPen> oPen = nullptr);
    // Corners column first: (nX1, nY1) left-top, (nX2, nY2) right-bottom.
    void RoundBox(double nX1, double nY1, double nX2, double nY2, double nCornerWidth,
                  double nCornerHeight, std::shared_ptr<TPen> oPen = nullptr,
                  std::optional<Color> nBgColor = std::nullopt);
    void Arc(double nTop, double nLeft, double nBottom, double nRight, double nXStart,
             double nYStart, double nXEnd, double nYEnd, std::shared_ptr<TPen> oPen = nullptr);
    void Chord(double nTop, double nLeft, double nBottom, double nRight, double nXStart,
               double nYStart, double nXEnd, double nYEnd, std::shared_ptr<TPen> oPen = nullptr);
    void Ellipse(double nTop, double nLeft, double nBottom, double nRight,
                 std::shared_ptr<TPen> oPen = nullptr);
    // The two points row first, unlike Arc and Chord.
    void Pie(double nTop, double nLeft, double nBottom, double nRight, double nYStart,
             double nXStart, double nYEnd, double nXEnd, std::shared_ptr<TPen> oPen = nullptr);
    void GetPixel(double nRow, double nCol, Color nColor);  // paints the pixel (reads nothing)
    void SetPixel(double nRow, double nCol);                // paints the pixel black
    void FillRect(const std::array<double, 4>& aRect, std::shared_ptr<TBrush> oBrush);

    // --- bitmaps and pictures ---
    // A file name that exists is read as a file; otherwise the name (or a numeric id given as
    // text) is looked up in the resources. In a document that keeps its structure the bitmap
    // is a figure whose alternative text is `cAlt`, else the bitmap's file name, unless what is
    // drawn is furniture or already a figure.
    void SayBitmap(double nRow, double nCol, const std::string& xBitmap, double nWidth = 0,
                   double nHeight = 0, std::optional<std::uint32_t> nRaster = std::nullopt,
                   const std::string& cAlt = {});
    // An application's image: a figure only with `cAlt`, else as DrawAs says (furniture when
    // nothing is said).
    void SayImage(double nRow, double nCol, const QImage* oImage, double nWidth = 0,
                  double nHeight = 0, std::optional<std::uint32_t> nRaster = std::nullopt,
                  const std::string& cAlt = {});
    void ImportWMF(const std::string& cFile, bool lPlaceable = true);
    void ImportRAW(const std::string& cFile);

    // --- mapping of the printer context; each returns the previous mode or extents ---
    int SetPixelMode();
    int SetLoMetricMode();
    int SetHiMetricMode();
    int SetLoInchMode();
    int SetHiInchMode();
    int SetTwipsMode();
    int SetIsotropicMode();
    int SetAnisotropicMode();
    QSize SetWindowExt(int nX, int nY);
    QSize SetViewPortExt(int nX, int nY);

    // --- printer settings; each rebuilds the context ---
    int GetOrientation() const;
    void SetPortrait();
    void SetLandscape();
    void SetCopies(int nCopies);
    void SetSize(int nWidth, int nHeight);
    void SetPage(int nPaperSize);
    void SetBin(int nPaperSource);
    void DraftMode(bool lDraft);
    void Setup();
    void Rebuild();
    void ResetDC();
    std::string GetModel() const;
    std::string GetDriver() const;
    std::string GetPort() const;

    // --- the document: what it says about itself, its structure (draw/structure.h) ---
    // Title, author, subject, keywords, language, PDF standards, links and attached files of the
    // PDF this device writes, over the selection's (the command line's options, the printer's
    // PdfStandard=); set before the first page. An empty title takes cDocument.
    pdf::DocumentProperties oProperties;
    // Whether the document keeps its structure: an accessible PDF, or a preview of one. Programs
    // need say what they draw only then.
    bool KeepsStructure();
    // Declares a new element of the document as a part of `parent` (0: the document); its
    // number, or 0 when the document keeps no structure.
    int OpenElement(const ElementProperties& properties, int parent = 0);
    // Nothing more is drawn in the element.
    void CloseElement(int element);
    // What the drawing from here on is (content of an element, furniture, or nothing said).
    void DrawAs(const DrawnAs& what);
    const DrawnAs& DrawnAsNow() const { return drawnAs_; }
    // An outline entry (a bookmark) at `level` (1 outermost) leading to the current page at
    // nRow; the PDF's outline nests it under the last entry of the level above.
    void Outline(int level, const std::string& cTitle, double nRow);

  private:
    TPrinter() = default;
    void DocFailed();  // the document did not end well: lDocFailed and the device's reason
    void ComposeModel();
    std::string NextPageFile();
    std::unique_ptr<PageDirectory> pageDir_;  // recording jobs: where cDir is, until End
    std::string lastPageBase_;                // the page file name last given, without suffix
    int lastPageSuffix_ = 0;                  // and its suffix
    // The document's structure: the last element number given, what is drawn, and what was
    // said while no page was open (a preview job between two pages).
    int lastElement_ = 0;
    int lastFigure_ = 0;  // the figure opened last
    // Whether the document keeps its structure, as the context said when the page began.
    std::optional<bool> keepsStructure_;
    DrawnAs drawnAs_;
    std::vector<StructureElement> pendingStructure_;  // id < 0: a finish
    void StructurePageStarted();
    // Draws a bitmap or image as a figure with `alt` when the document keeps its structure.
    void AsFigure(const std::string& alt, const std::function<void()>& draw);
};

// What Preview() of a recording job with pages hands the job to. The preview window registers
// itself here for as long as a tp::PreviewRegistration lives (the application object
// tp::TrapApplication holds one); with nothing registered, Preview() raises an error instead of
// showing the pages. An empty handler unregisters; GetPreviewHandler gives the one registered.
using PreviewHandler = std::function<void(std::shared_ptr<TPrinter>)>;
TP_EXPORT void SetPreviewHandler(PreviewHandler handler);
TP_EXPORT PreviewHandler GetPreviewHandler();

}  // namespace tp
