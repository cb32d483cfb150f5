#pragma once
// Internal to the toolkit: not part of its API.

#include <optional>
#include <string>
#include <vector>

// The preview window's rules as plain functions: paging, two-page mode, the layout of the page
// views, the scroll bars while zoomed, the key and wheel tables and the print dialog's page
// fields. The window only shows what these decide.
namespace tp::preview {

// ---------------------------------------------------------------------------------------------
// Pages

enum class PageMove { Next, Previous, First, Last };

// The page a move leads to, or none when the move is refused (the user hears a beep).
std::optional<int> MovePage(PageMove move, int current, int count);

// The page label: `prefix` + the page number (at most four digits, "****" above) + " / " +
// the page count.
std::string PageLabelText(const std::string& prefix, int page, int count);

// Two pages side by side need a portrait page and a second page to show.
bool CanShowTwoPages(int count, bool landscape);

// A page is landscape when its printable width in millimetres is at least its height.
inline bool IsLandscape(double widthMm, double heightMm) {
    return widthMm >= heightMm;
}

// ---------------------------------------------------------------------------------------------
// Layout of the page views

struct ViewRect {
    int top = 0;
    int left = 0;
    int bottom = 0;
    int right = 0;
    bool operator==(const ViewRect&) const = default;
};

// The views start this far below the top of the window, and the window's caption, menu and
// status bar take this much of its height.
inline constexpr int kViewTop = 40;
inline int LayoutChromeHeight(bool largeFonts) {
    return 10 + (largeFonts ? 100 : 80);
}

struct LayoutInput {
    int width = 0;   // W, the window's width in pixels
    int height = 0;  // H, the window's height in pixels
    bool zoomed = false;
    bool twoUp = false;
    bool landscape = false;
    bool largeFonts = false;
    int zoomFactor = 1;
};

struct ViewLayout {
    ViewRect view1;
    ViewRect view2;  // meaningful in two-page mode only
    bool showView2 = false;
};

ViewLayout ComputeLayout(const LayoutInput& in);

// ---------------------------------------------------------------------------------------------
// Scroll bars while zoomed

// A window scroll bar: a range (0 to 0 hides it) and the thumb position.
struct ScrollBar {
    int min = 0;
    int max = 0;
    int pos = 0;
    bool visible() const { return !(min == 0 && max == 0); }
    void SetRange(int newMin, int newMax);  // keeps the thumb inside the new range
    bool operator==(const ScrollBar&) const = default;
};

// The ranges while zoomed at `factor`: vertical 1 to 20 × factor, horizontal the same when the
// factor is above 1 (the page is then wider than the view), else hidden.
ScrollBar ZoomedVerticalRange(int factor);
ScrollBar ZoomedHorizontalRange(int factor);

enum class ScrollDirection { Drag = 0, Back = 1, Forward = 2 };  // back: up or left

// One scroll step on `bar` for a page `resolution` pixels long: moves the thumb and returns the
// view origin on the page view's 0 to 10 scale, or none when the step does nothing. A line step
// moves by 1, a page step by a tenth of the range's maximum, a drag to `position`.
//
// The origin follows the thumb: position q shows origin unit × (q − 1), unit being the page
// length divided by the range's maximum, so position 1 is the top or left edge. A step that
// would pass either end stops there, so the view never leaves the place its thumb shows.
std::optional<double> ScrollStep(ScrollBar& bar, int resolution, ScrollDirection direction,
                                 bool page = false, int position = 0);

// The origin (0 to 10 scale) that thumb position `pos` of `bar` shows.
double OriginForThumb(const ScrollBar& bar, int resolution);
// The thumb position of `bar` nearest to `origin`; the bar's minimum when it is hidden.
int ThumbForOrigin(const ScrollBar& bar, int resolution, double origin);

// ---------------------------------------------------------------------------------------------
// Keys and wheel

// Key codes as the page view reports them.
enum VirtualKey : int {
    VK_PRIOR = 33,
    VK_NEXT = 34,
    VK_END = 35,
    VK_HOME = 36,
    VK_LEFT = 37,
    VK_UP = 38,
    VK_RIGHT = 39,
    VK_DOWN = 40,
};

// Wheel key-state flags of the control key and the middle button.
inline constexpr int kControlKey = 0x08;
inline constexpr int kMiddleButton = 0x10;

enum class ViewAction {
    None,
    FirstPage,
    PreviousPage,
    NextPage,
    LastPage,
    ScrollHome,  // both thumbs to their minimum
    ScrollEnd,   // both thumbs to their maximum
    PageUp,      // vertical page step up
    PageDown,    // vertical page step down
    LineUp,      // vertical line step up
    LineDown,    // vertical line step down
    LineLeft,    // horizontal line step left
    LineRight,   // horizontal line step right
};

// What a key does. `horizontalMax` is the horizontal range's maximum (Right needs one above 0).
ViewAction ActionForKey(int key, bool zoomed, int horizontalMax);

// What a wheel turn does; `vertical` is the vertical scroll bar (its thumb decides whether a
// zoomed step is possible). The window zooms instead while the control key is held (see
// StepZoom), as document viewers do; this table is the wheel without it.
ViewAction ActionForWheel(int keys, int delta, bool zoomed, const ScrollBar& vertical);

// ---------------------------------------------------------------------------------------------
// Zoom steps and typed page numbers

// The zoom keys (+, -) and Ctrl+wheel go through these steps: the whole page (not zoomed), the
// page as wide as the view (zoomed at factor 1), then factors 2 to 9.
struct ZoomState {
    bool zoomed = false;
    int factor = 1;
    bool operator==(const ZoomState&) const = default;
};
inline constexpr int kMaxZoomFactor = 9;

// One step in (`in` true) or out; none when the view is already at that end.
std::optional<ZoomState> StepZoom(ZoomState now, bool in);

// The page a typed page number asks for: digits only, 1 to `count`; none otherwise.
std::optional<int> TypedPage(const std::string& text, int count);

// ---------------------------------------------------------------------------------------------
// Print dialog

enum class PrintOption { All = 1, Current = 2, Range = 3 };

// The first page of a range: 1 to the current last page.
bool FirstPageAccepted(int first, int last);
// The last page of a range: the current first page to the page count.
bool LastPageAccepted(int last, int first, int count);
// A page field's text: digits only, at most five; anything else reads as 0.
int PageFieldValue(const std::string& text);

// How many pages an option prints of a job of `count` pages (a range is cut to the job).
int PagesPrinted(PrintOption option, int first, int last, int count);

// What the print dialog says of where the pages go: "Printer: Laser600, 2 copies", with the
// file when the printer writes one named in advance ("Printer: PDF, 1 copy, to out/a.pdf").
std::string PrintDestinationText(const std::string& printer, int copies,
                                 const std::string& file = {});

// The status bar after printing: "Printed 3 pages on Laser600: out/Report-1.pdf" (the
// output as the printer told it: a PDF's path, or the spooler's job); without an output,
// the printer alone.
std::string PrintedStatusText(int pages, const std::string& printer, const std::string& output);

// The status bar after exporting: "Exported to Report.pdf", "Exported 3 files: page-1.png,
// page-2.png, page-3.png"; many files are named by their first and last.
std::string ExportedStatusText(const std::vector<std::string>& files);

}  // namespace tp::preview
