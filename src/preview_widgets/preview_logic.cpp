#include <algorithm>
#include <cmath>

#include "core/text.h"
#include "preview_widgets/preview_logic_p.h"

namespace tp::preview {

// ---------------------------------------------------------------------------------------------
// Pages

std::optional<int> MovePage(PageMove move, int current, int count) {
    switch (move) {
        case PageMove::Next:
            if (current >= count) return std::nullopt;
            return current + 1;
        case PageMove::Previous:
            if (current <= 1) return std::nullopt;
            return current - 1;
        case PageMove::First:
            if (current <= 1) return std::nullopt;
            return 1;
        case PageMove::Last:
            if (current >= count) return std::nullopt;
            return count;
    }
    return std::nullopt;
}

std::string PageLabelText(const std::string& prefix, int page, int count) {
    // The number has room for four digits; a larger one shows as asterisks, as fixed-width
    // number text does.
    const std::string number = (page >= 0 && page <= 9999) ? std::to_string(page) : "****";
    return prefix + number + " / " + std::to_string(count);
}

bool CanShowTwoPages(int count, bool landscape) {
    return count > 1 && !landscape;
}

// ---------------------------------------------------------------------------------------------
// Layout

namespace {

ViewRect Rect(double top, double left, double bottom, double right) {
    return {static_cast<int>(top), static_cast<int>(left), static_cast<int>(bottom),
            static_cast<int>(right)};
}

}  // namespace

ViewLayout ComputeLayout(const LayoutInput& in) {
    ViewLayout out;
    double w = in.width;
    double h = in.height;
    if (!in.twoUp) {
        const double k = in.zoomed ? 0.47 : (in.landscape ? 0.8 : 0.40);
        if (in.zoomed) {
            w -= 20;                         // the vertical scroll bar
            if (in.zoomFactor > 1) h -= 20;  // and the horizontal one
        }
        h -= LayoutChromeHeight(in.largeFonts);
        const double half = in.zoomed ? w * k : (h - kViewTop) * k;
        out.view1 = Rect(kViewTop, std::max(w / 2 - half, 10.0), h, std::min(w / 2 + half, w - 20));
        out.showView2 = false;
        return out;
    }
    h -= LayoutChromeHeight(in.largeFonts);
    const double half = std::min((h - kViewTop) * 0.4, (w - 60) / 4);
    out.view1 = Rect(kViewTop, w / 4 - half, h, w / 4 + half);
    out.view2 = Rect(kViewTop, w / 4 - half + w / 2, h, w / 4 + half + w / 2);
    out.showView2 = true;
    return out;
}

// ---------------------------------------------------------------------------------------------
// Scroll bars

void ScrollBar::SetRange(int newMin, int newMax) {
    min = newMin;
    max = newMax;
    pos = std::clamp(pos, min, std::max(min, max));
}

ScrollBar ZoomedVerticalRange(int factor) {
    return {1, 20 * factor, 1};
}

ScrollBar ZoomedHorizontalRange(int factor) {
    if (factor > 1) return {1, 20 * factor, 1};
    return {};
}

namespace {

double OriginOf(int unit, int position, int resolution) {
    if (resolution <= 0) return 0;
    const int target = std::clamp(unit * (position - 1), 0, resolution);
    return static_cast<double>(target) / resolution * 10;
}

}  // namespace

std::optional<double> ScrollStep(ScrollBar& bar, int resolution, ScrollDirection direction,
                                 bool page, int position) {
    const int p = bar.pos;
    if (direction == ScrollDirection::Back && p <= bar.min) return std::nullopt;
    // A step forward at the far end does nothing, as a step back at the near end does: the view
    // stays where the thumb shows it.
    if (direction == ScrollDirection::Forward && p >= bar.max) return std::nullopt;
    // A hidden bar has no unit to step by.
    if (bar.max <= 0 || resolution <= 0) return std::nullopt;
    const int unit = resolution / bar.max;
    const int step = page ? std::max(1, bar.max / 10) : 1;
    int next = p;
    switch (direction) {
        case ScrollDirection::Back:
            next = p - step;
            break;
        case ScrollDirection::Forward:
            next = p + step;
            break;
        case ScrollDirection::Drag:
            next = position;
            break;
    }
    bar.pos = std::clamp(next, bar.min, bar.max);
    return OriginOf(unit, bar.pos, resolution);
}

double OriginForThumb(const ScrollBar& bar, int resolution) {
    if (bar.max <= 0 || resolution <= 0) return 0;
    return OriginOf(resolution / bar.max, bar.pos, resolution);
}

int ThumbForOrigin(const ScrollBar& bar, int resolution, double origin) {
    if (bar.max <= 0 || resolution <= 0) return bar.min;
    const int unit = resolution / bar.max;
    if (unit <= 0) return bar.min;
    const double target = origin / 10 * resolution;
    const int pos = static_cast<int>(std::lround(target / unit)) + 1;
    return std::clamp(pos, bar.min, bar.max);
}

// ---------------------------------------------------------------------------------------------
// Keys and wheel

ViewAction ActionForKey(int key, bool zoomed, int horizontalMax) {
    if (!zoomed) {
        switch (key) {
            case VK_HOME:
                return ViewAction::FirstPage;
            case VK_END:
                return ViewAction::LastPage;
            case VK_PRIOR:
                return ViewAction::PreviousPage;
            case VK_NEXT:
                return ViewAction::NextPage;
            default:
                return ViewAction::None;
        }
    }
    switch (key) {
        case VK_HOME:
            return ViewAction::ScrollHome;
        case VK_END:
            return ViewAction::ScrollEnd;
        case VK_PRIOR:
            return ViewAction::PageUp;
        case VK_NEXT:
            return ViewAction::PageDown;
        case VK_UP:
            return ViewAction::LineUp;
        case VK_DOWN:
            return ViewAction::LineDown;
        case VK_LEFT:
            return ViewAction::LineLeft;
        // With the horizontal bar hidden there is nothing to the right to go to.
        case VK_RIGHT:
            return horizontalMax > 0 ? ViewAction::LineRight : ViewAction::None;
        default:
            return ViewAction::None;
    }
}

ViewAction ActionForWheel(int keys, int delta, bool zoomed, const ScrollBar& vertical) {
    const bool middle = (keys & kMiddleButton) != 0;
    const bool up = delta > 0;
    if (!zoomed) {
        if (middle) return up ? ViewAction::FirstPage : ViewAction::LastPage;
        return up ? ViewAction::PreviousPage : ViewAction::NextPage;
    }
    if (up) {
        if (vertical.pos <= vertical.min) return ViewAction::None;
        return middle ? ViewAction::PageUp : ViewAction::LineUp;
    }
    if (vertical.pos >= vertical.max) return ViewAction::None;
    return middle ? ViewAction::PageDown : ViewAction::LineDown;
}

// ---------------------------------------------------------------------------------------------
// Zoom steps and typed page numbers

std::optional<ZoomState> StepZoom(ZoomState now, bool in) {
    if (in) {
        if (!now.zoomed) return ZoomState{true, 1};
        if (now.factor >= kMaxZoomFactor) return std::nullopt;
        return ZoomState{true, now.factor + 1};
    }
    if (!now.zoomed) return std::nullopt;
    if (now.factor <= 1) return ZoomState{false, 1};
    return ZoomState{true, now.factor - 1};
}

std::optional<int> TypedPage(const std::string& text, int count) {
    const int page = PageFieldValue(text);
    if (page < 1 || page > count) return std::nullopt;
    return page;
}

// ---------------------------------------------------------------------------------------------
// Print dialog

bool FirstPageAccepted(int first, int last) {
    return first >= 1 && first <= last;
}

bool LastPageAccepted(int last, int first, int count) {
    return last >= first && last <= count;
}

int PageFieldValue(const std::string& text) {
    std::string digits;
    for (char c : text) {
        if (c == ' ') continue;
        if (!IsDigit(c)) return 0;
        digits += c;
    }
    if (digits.empty() || digits.size() > 5) return 0;
    return std::stoi(digits);
}

int PagesPrinted(PrintOption option, int first, int last, int count) {
    switch (option) {
        case PrintOption::All:
            return std::max(0, count);
        case PrintOption::Current:
            return count > 0 ? 1 : 0;
        case PrintOption::Range:
            break;
    }
    return std::max(0, std::min(last, count) - std::max(1, first) + 1);
}

namespace {

std::string Counted(int n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

}  // namespace

std::string PrintDestinationText(const std::string& printer, int copies, const std::string& file) {
    std::string text =
        "Printer: " + printer + ", " + Counted(std::max(1, copies), "copy", "copies");
    if (!file.empty()) text += ", to " + file;
    return text;
}

std::string PrintedStatusText(int pages, const std::string& printer, const std::string& output) {
    std::string text = "Printed " + Counted(pages, "page", "pages") + " on " + printer;
    if (!output.empty()) text += ": " + output;
    return text;
}

std::string ExportedStatusText(const std::vector<std::string>& files) {
    if (files.empty()) return "Nothing was exported";
    if (files.size() == 1) return "Exported to " + files.front();
    constexpr std::size_t kNamed = 3;
    std::string text =
        "Exported " + Counted(static_cast<int>(files.size()), "file", "files") + ": ";
    if (files.size() <= kNamed) {
        for (std::size_t i = 0; i < files.size(); ++i) text += (i ? ", " : "") + files[i];
    } else {
        text += files.front() + " ... " + files.back();
    }
    return text;
}

}  // namespace tp::preview
