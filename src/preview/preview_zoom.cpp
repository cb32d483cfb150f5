// The preview window's zoom, zoom factor, scrolling, keys, wheel and double-clicks.
#include <QAbstractSlider>
#include <QAction>
#include <QComboBox>
#include <QScrollBar>
#include <QSignalBlocker>

#include "kit/kit.h"
#include "kit/resource_scope_p.h"
#include "preview/preview_window_p.h"
#include "preview_widgets/page_view_p.h"
#include "printer/printer.h"

namespace tp {

using preview::ScrollDirection;
using preview::ViewAction;

// Toggles between the whole page and the magnified one, keeping bar, menu items, scroll ranges and
// view in step. Going in uses the zoomFactor_ already set; going out puts it back to 1, so a
// factor does not outlast the zoomed state.
void PreviewWindow::Zoom(bool fromMenu) {
    ResourceScope scope(options_.libraryHandle);
    // Flipped before anything else, so that whatever is called from here on finds the new state in
    // zoomed_.
    zoomed_ = !zoomed_;
    if (zoomed_) {
        // Only view1_ is magnified below, so the two-page layout is dealt with first.
        if (twoUp_) TwoPages(true);
        bar_->ShowZoom(false);
        itemZoom_->setEnabled(false);
        itemUnzoom_->setEnabled(true);
        SetRanges(preview::ZoomedVerticalRange(zoomFactor_),
                  preview::ZoomedHorizontalRange(zoomFactor_));
        view1_->ZoomIn();
    } else {
        bar_->ShowZoom(true);
        itemZoom_->setEnabled(true);
        itemUnzoom_->setEnabled(false);
        view1_->ZoomOut();
        SetRanges({}, {});
        // Zooming out always returns to factor 1.
        zoomFactor_ = 1;
        for (std::size_t i = 0; i < factorItems_.size(); ++i) factorItems_[i]->setChecked(i == 0);
        // Resetting the box from code must not be signalled as though the user had picked factor
        // 1.
        const QSignalBlocker block(bar_->factorBox());
        bar_->factorBox()->setCurrentIndex(0);
    }
    if (fromMenu && bar_->look() == PreviewBar::Look::Plain) bar_->RepaintButton(PreviewBar::Zoom);
    PaintMeta();
}

// Brings ticks, view and scroll ranges into line with the zoom factor. The argument only decides
// which menu item is ticked; the view and the ranges read zoomFactor_, so a caller stores the
// factor there first. Called without an argument it is the setup call: it numbers the menu items
// and leaves the zoom state alone.
void PreviewWindow::SetFactor(std::optional<int> factor) {
    const bool initial = !factor.has_value();
    if (initial) {
        for (int k = 1; k <= 9; ++k) factorItems_[static_cast<std::size_t>(k - 1)]->setData(k);
        factor = zoomFactor_;
    }
    // Compares with the numbers stored by the setup call; an item without data reads as 0 and
    // stays unticked.
    for (QAction* item : factorItems_) item->setChecked(item->data().toInt() == *factor);
    // The view gets the factor and its double: factor 3 passes 3 and 6.
    view1_->SetZoomFactor(zoomFactor_, 2 * zoomFactor_);
    // Choosing a factor while not zoomed zooms in.
    if (!zoomed_ && !initial) Zoom(true);
    // Tested afresh because the Zoom call above may just have set it. When the page was zoomed
    // already, this is what moves the ranges to the new factor.
    if (zoomed_) {
        SetRanges(preview::ZoomedVerticalRange(zoomFactor_),
                  preview::ZoomedHorizontalRange(zoomFactor_));
    }
    view1_->setFocus();
}

// Takes the factor from 1 to 9 and ignores anything else, which also keeps k - 1 a valid index for
// the box.
void PreviewWindow::ChooseFactorItem(int k) {
    if (k < 1 || k > 9) return;
    {
        // Blocked so that moving the box along does not count as a second choice of factor.
        const QSignalBlocker block(bar_->factorBox());
        bar_->factorBox()->setCurrentIndex(k - 1);
    }
    // Has to precede SetFactor, which reads the member for the view and the ranges.
    zoomFactor_ = k;
    SetFactor(zoomFactor_);
}

// ---------------------------------------------------------------------------------------------
// Scroll bars

void PreviewWindow::SetRanges(const preview::ScrollBar& vertical,
                              const preview::ScrollBar& horizontal) {
    // Both ranges go in before the thumbs are worked out, since ThumbForOrigin converts on the
    // scale of the bar it is given.
    vbar_.SetRange(vertical.min, vertical.max);
    hbar_.SetRange(horizontal.min, horizontal.max);
    // New ranges keep the part of the page in view: the thumbs move to where the view's origin
    // lies on the new scale.
    vbar_.pos = preview::ThumbForOrigin(vbar_, cargo_->nVertRes(), view1_->orgY());
    hbar_.pos = preview::ThumbForOrigin(hbar_, cargo_->nHorzRes(), view1_->orgX());
    SyncScrollBars();
}

// Copies the two models to the Qt scroll bars. The models are what counts: the widgets are
// overwritten here and their signals held back, so an update from code does not come back as a
// scroll request.
void PreviewWindow::SyncScrollBars() {
    auto sync = [](QScrollBar* bar, const preview::ScrollBar& model) {
        const QSignalBlocker block(bar);
        bar->setRange(model.min, model.max);
        bar->setSingleStep(1);
        // A tenth of the range, but at least 1: a maximum of 120 gives 12, a maximum of 5 would
        // give 0 and is raised to 1.
        bar->setPageStep(std::max(1, model.max / 10));
        bar->setValue(model.pos);
        bar->setSliderPosition(model.pos);
        bar->setVisible(model.visible());
    };
    sync(vscroll_, vbar_);
    sync(hscroll_, hbar_);
}

// The direction is the number of a ScrollDirection value and is cast unchecked, so callers must
// pass one that exists.
void PreviewWindow::VScroll(int direction, bool page, int position) {
    Scroll(true, static_cast<ScrollDirection>(direction), page, position);
}

void PreviewWindow::HScroll(int direction, bool page, int position) {
    Scroll(false, static_cast<ScrollDirection>(direction), page, position);
}

// The one path for single steps, page steps and drags on either axis. ScrollStep works on the
// model and answers with the new origin, or with nothing when the view need not move; then the
// redraw is skipped.
void PreviewWindow::Scroll(bool vertical, ScrollDirection direction, bool page, int position) {
    preview::ScrollBar& bar = vertical ? vbar_ : hbar_;
    const int resolution = vertical ? cargo_->nVertRes() : cargo_->nHorzRes();
    const std::optional<double> origin =
        preview::ScrollStep(bar, resolution, direction, page, position);
    if (origin) {
        if (vertical) {
            // The axis that is not scrolled is passed as nullopt, so only the other one gets a new
            // origin.
            view1_->SetOrg(std::nullopt, *origin);
        } else {
            view1_->SetOrg(*origin, std::nullopt);
        }
        view1_->Refresh();
    }
    // Done even without a new origin, so a widget that moved by itself returns to the model's
    // position.
    SyncScrollBars();
}

// Turns a Qt slider action into a step by the window's own rules. Dragging and jumping to either
// end all become Drag with a target position; the step actions pass 0 as position.
void PreviewWindow::ScrollAction(bool vertical, int action) {
    QScrollBar* bar = vertical ? vscroll_ : hscroll_;
    switch (action) {
        case QAbstractSlider::SliderSingleStepSub:
            Scroll(vertical, ScrollDirection::Back, false, 0);
            break;
        case QAbstractSlider::SliderSingleStepAdd:
            Scroll(vertical, ScrollDirection::Forward, false, 0);
            break;
        case QAbstractSlider::SliderPageStepSub:
            Scroll(vertical, ScrollDirection::Back, true, 0);
            break;
        case QAbstractSlider::SliderPageStepAdd:
            Scroll(vertical, ScrollDirection::Forward, true, 0);
            break;
        case QAbstractSlider::SliderMove:
            Scroll(vertical, ScrollDirection::Drag, false, bar->sliderPosition());
            break;
        case QAbstractSlider::SliderToMinimum:
            Scroll(vertical, ScrollDirection::Drag, false, bar->minimum());
            break;
        case QAbstractSlider::SliderToMaximum:
            Scroll(vertical, ScrollDirection::Drag, false, bar->maximum());
            break;
        default:
            break;
    }
    // The bar shows where the step left the thumb, which the rules may have stopped short.
    const preview::ScrollBar& model = vertical ? vbar_ : hbar_;
    // Qt takes the slider position over as the value once an action has been handled, so this must
    // come after the scroll for the model to win.
    bar->setSliderPosition(model.pos);
}

// Moves both axes at once and sets the origin directly, without ScrollStep. A bar that is not
// visible keeps its position.
void PreviewWindow::ScrollToEnds(bool toEnd) {
    for (preview::ScrollBar* bar : {&vbar_, &hbar_}) {
        if (bar->visible()) bar->pos = toEnd ? bar->max : bar->min;
    }
    if (toEnd) {
        // The far end is where the thumbs at their maximum show it.
        view1_->SetOrg(preview::OriginForThumb(hbar_, cargo_->nHorzRes()),
                       preview::OriginForThumb(vbar_, cargo_->nVertRes()));
    } else {
        view1_->SetOrg(0, 0);
    }
    view1_->Refresh();
    SyncScrollBars();
}

// ---------------------------------------------------------------------------------------------
// Double-clicks, keys and wheel

void PreviewWindow::SetOrg1() {
    Zoom(true);
}

// Does nothing while the right-hand view has no file. When already zoomed it only zooms out,
// leaving the current page as it is.
void PreviewWindow::SetOrg2() {
    if (view2_->File().empty()) return;
    if (zoomed_) {
        Zoom(true);
        return;
    }
    // The right-hand page becomes the current page, magnified.
    view1_->SetFile(view2_->File());
    curPage_ = std::min(curPage_ + 1, pageCount());
    UpdatePageLabel();
    Zoom(true);
}

// The same key can turn pages or scroll: ActionForKey decides from the zoom state and the
// horizontal range, and Do carries it out. The flags are ignored.
void PreviewWindow::CheckKey(int key, int) {
    Do(preview::ActionForKey(key, zoomed_, hbar_.max));
}

void PreviewWindow::CheckMouseWheel(int keys, int delta, int, int) {
    // With Ctrl the wheel zooms, as in document viewers.
    if ((keys & preview::kControlKey) != 0) {
        // A zero delta has no direction and would otherwise count as zooming out.
        if (delta != 0) ZoomStep(delta > 0);
        return;
    }
    Do(preview::ActionForWheel(keys, delta, zoomed_, vbar_));
}

// Carries out what the key and wheel rules decided, through the same commands and Scroll calls
// that serve the rest of the window.
void PreviewWindow::Do(ViewAction action) {
    switch (action) {
        case ViewAction::None:
            break;
        case ViewAction::FirstPage:
            TopPage();
            break;
        case ViewAction::PreviousPage:
            PrevPage();
            break;
        case ViewAction::NextPage:
            NextPage();
            break;
        case ViewAction::LastPage:
            BottomPage();
            break;
        case ViewAction::ScrollHome:
            ScrollToEnds(false);
            break;
        case ViewAction::ScrollEnd:
            ScrollToEnds(true);
            break;
        // PageUp and PageDown scroll within the page by a page step; turning pages is PreviousPage
        // and NextPage.
        case ViewAction::PageUp:
            Scroll(true, ScrollDirection::Back, true, 0);
            break;
        case ViewAction::PageDown:
            Scroll(true, ScrollDirection::Forward, true, 0);
            break;
        case ViewAction::LineUp:
            Scroll(true, ScrollDirection::Back, false, 0);
            break;
        case ViewAction::LineDown:
            Scroll(true, ScrollDirection::Forward, false, 0);
            break;
        case ViewAction::LineLeft:
            Scroll(false, ScrollDirection::Back, false, 0);
            break;
        case ViewAction::LineRight:
            Scroll(false, ScrollDirection::Forward, false, 0);
            break;
    }
}

}  // namespace tp
