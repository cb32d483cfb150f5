#include <QCloseEvent>
#include <QComboBox>
#include <QCursor>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QScrollBar>
#include <QStatusBar>
#include <QTimer>
#include <filesystem>

#include "core/encoding.h"
#include "errors/trap_runner_p.h"
#include "kit/kit.h"
#include "kit/person_at_window_p.h"
#include "kit/resource_scope_p.h"
#include "kit/resources_p.h"
#include "pages/page_cache_p.h"
#include "preview/preview_print_p.h"
#include "preview/preview_window_p.h"
#include "preview_widgets/export_dialog_p.h"
#include "preview_widgets/page_view_p.h"
#include "preview_widgets/thumbnail_panel_p.h"
#include "printer/printer.h"
#include "printer/printer_selection.h"
#include "system/files.h"

// Warnings and above are logged by default, so the page messages from UpdatePageLabel appear only
// when logging rules turn this category's info level on.
Q_LOGGING_CATEGORY(lcPreview, "tagprint.preview", QtWarningMsg)

namespace tp {

using preview::PageMove;

namespace {

const QColor kLightGrey(192, 192, 192);

// The central grid: the bar across the top; below it the thumbnails (when shown), the page views
// and the vertical scroll bar; the horizontal scroll bar under the page views.
constexpr int kAreaColumn = 1;
constexpr int kGridColumns = 3;

QString FromAnsi(const std::string& text) {
    return QString::fromStdString(AnsiToUtf8(text));
}

// Turns edges into the width and height QRect expects: left 10 and right 110 give a width of 100.
// In a window too small for the layout the edges can cross, and the size is then held at 0 instead
// of going negative.
QRect ToQRect(const preview::ViewRect& r) {
    return QRect(r.left, r.top, std::max(0, r.right - r.left), std::max(0, r.bottom - r.top));
}

bool LargeFonts(const QWidget& w) {
    return w.logicalDpiY() >= 120;
}

}  // namespace

PreviewWindow::PreviewWindow(std::shared_ptr<TPrinter> device, const Options& options)
    : cargo_(std::move(device)), options_(options), cache_(std::make_shared<PageCache>()) {
    // The window works from its own list of page files. Without a device or a recorded list it
    // stays empty, so code that indexes pages_ must first know there is a page.
    if (cargo_ && cargo_->aMeta) pages_ = *cargo_->aMeta;
    ResourceScope scope(options_.libraryHandle);

    setWindowTitle(QStringLiteral("Report Preview"));
    setWindowIcon(options_.icon);
    setFont(options_.font);
    setMenuBar(BuildMenu());
    // The order of these steps matters: BuildViews puts bar_ into the grid it creates,
    // BuildScrollBars adds to that grid, and UpdatePageLabel writes into the bar.
    BuildBar();
    status_ = new QLabel(FromAnsi("  " + LoadText(3)), this);
    // As an ordinary status bar widget the label is covered while a menu item's status tip is
    // shown and comes back afterwards.
    statusBar()->addWidget(status_, 1);
    BuildViews();
    BuildScrollBars();
    BuildFind();

    // Pages count from 1, so page n is pages_[n - 1]. BuildViews has already given the first page
    // to view1_, so no page move is needed here.
    curPage_ = 1;
    zoomFactor_ = 1;
    twoUp_ = false;
    zoomed_ = false;
    UpdatePageLabel();
    SetFactor();
}

PreviewWindow::~PreviewWindow() {
    // A window destroyed without being closed (the program ending) still ends its device, so no
    // page file outlives it.
    Closing();
}

std::string PreviewWindow::LoadText(int id) const {
    return LoadString(options_.libraryHandle, id);
}

QString PreviewWindow::statusText() const {
    return status_ ? status_->text() : QString();
}

bool PreviewWindow::landscape() const {
    // Without a device the page counts as portrait.
    return cargo_ && preview::IsLandscape(cargo_->nHorzSize(), cargo_->nVertSize());
}

// ---------------------------------------------------------------------------------------------
// Building

void PreviewWindow::BuildBar() {
    PreviewBar::Actions actions;
    actions.first = [this] { TopPage(); };
    actions.previous = [this] { PrevPage(); };
    actions.next = [this] { NextPage(); };
    actions.last = [this] { BottomPage(); };
    actions.exit = [this] { close(); };
    actions.print = [this] { PrintPage(); };
    actions.twoPages = [this] { TwoPages(); };
    actions.zoom = [this] { Zoom(); };
    actions.fitPage = [this] { FitPage(); };
    actions.fitWidth = [this] { FitWidth(); };
    bar_ = new PreviewBar(this, options_.look, options_.libraryHandle, options_.flatButtons,
                          LargeFonts(*this), options_.font, actions);
    connect(bar_->pageBox(), &QLineEdit::returnPressed, this, [this] { GoToTypedPage(); });
    bar_->pageBox()->installEventFilter(this);
    connect(bar_->factorBox(), &QComboBox::activated, this, [this](int index) {
        zoomFactor_ = index + 1;
        SetFactor(zoomFactor_);
    });
}

void PreviewWindow::BuildViews() {
    auto* central = new QWidget(this);
    auto* grid = new QGridLayout(central);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    area_ = new QWidget(central);
    area_->setAutoFillBackground(true);
    QPalette palette = area_->palette();
    palette.setColor(QPalette::Window, kLightGrey);
    palette.setColor(QPalette::WindowText, Qt::black);
    area_->setPalette(palette);
    // The area can change size while the window does not, so the window's own resize event is not
    // enough to keep the layout right.
    area_->installEventFilter(this);
    // The bar across the top, the page views below it with the window's scroll bars beside
    // and under them.
    grid->addWidget(bar_, 0, 0, 1, kGridColumns);
    grid->addWidget(area_, 1, kAreaColumn);
    grid->setColumnStretch(kAreaColumn, 1);
    grid->setRowStretch(1, 1);
    setCentralWidget(central);

    // Without a device there is no resolution to ask for; one pixel each way keeps the page size
    // from being empty.
    const QSize pageSize = cargo_ ? QSize(cargo_->nHorzRes(), cargo_->nVertRes()) : QSize(1, 1);
    const std::string first = pages_.empty() ? std::string() : pages_.front();
    cache_->SetPageCount(static_cast<int>(pages_.size()));
    view1_ = new PageView(area_, first, pageSize, cache_);
    // The second view starts without a file and gets one from ShowSecondPage when two pages are
    // shown. Both views share one cache.
    view2_ = new PageView(area_, std::string(), pageSize, cache_);
    view2_->setFocusPolicy(Qt::NoFocus);  // keys belong to the current page's view
    view2_->hide();

    // If the library has no such picture, the views keep the normal cursor. The hot spot follows
    // the picture's size: at 32 by 32 pixels it is 32 * 3 / 8 = 12 from the left and from the top.
    const QImage lupa = LoadResourceImage(options_.libraryHandle, "Lupa");
    if (!lupa.isNull()) {
        // The hot spot is the centre of the lens.
        const QCursor cursor(QPixmap::fromImage(lupa), lupa.width() * 3 / 8, lupa.height() * 3 / 8);
        view1_->setCursor(cursor);
        view2_->setCursor(cursor);
    }
    view1_->onDoubleClick = [this] { SetOrg1(); };
    view1_->onKeyDown = [this](int key, int flags) { CheckKey(key, flags); };
    view1_->onWheel = [this](int keys, int delta, int x, int y) {
        CheckMouseWheel(keys, delta, x, y);
    };
    // The second view handles only the double click; keys and wheel callbacks are set on the first
    // view alone.
    view2_->onDoubleClick = [this] { SetOrg2(); };
}

void PreviewWindow::BuildScrollBars() {
    // Relies on BuildViews having set the central widget and its grid.
    auto* grid = qobject_cast<QGridLayout*>(centralWidget()->layout());
    vscroll_ = new QScrollBar(Qt::Vertical, centralWidget());
    hscroll_ = new QScrollBar(Qt::Horizontal, centralWidget());
    grid->addWidget(vscroll_, 1, kAreaColumn + 1);
    grid->addWidget(hscroll_, 2, kAreaColumn);
    for (QScrollBar* bar : {vscroll_, hscroll_}) {
        bar->setFocusPolicy(Qt::NoFocus);
        const bool vertical = bar == vscroll_;
        // actionTriggered reports what the user does to the bar and not a value set by code, so
        // moving the thumb from the window does not come back as another scroll step.
        connect(bar, &QScrollBar::actionTriggered, this,
                [this, vertical](int action) { ScrollAction(vertical, action); });
    }
    SetRanges({}, {});
}

// ---------------------------------------------------------------------------------------------
// Layout

void PreviewWindow::PaintMeta() {
    // A minimized window has no useful size to lay out, and area_ is null until BuildViews has
    // run, so events that come earlier are ignored.
    if (isMinimized() || !area_) return;
    // The layout measures from the top of a window whose bar, menu and status bar it leaves
    // room for. The view area has them outside it already, so it is given as the window such an
    // area would belong to, and the result is moved up to leave a margin above and below.
    const bool large = LargeFonts(*this);
    constexpr int kMargin = 10;
    preview::LayoutInput in;
    in.width = area_->width();
    // With normal fonts the layout's own allowance is 90, so an area 600 high is passed as 600 +
    // 90 + 40 - 20 = 710; with large fonts it is 730.
    in.height =
        area_->height() + preview::LayoutChromeHeight(large) + preview::kViewTop - 2 * kMargin;
    in.zoomed = zoomed_;
    in.twoUp = twoUp_;
    in.landscape = landscape();
    in.largeFonts = large;
    in.zoomFactor = zoomFactor_;
    const preview::ViewLayout layout = preview::ComputeLayout(in);
    // This is 10 - 40 = -30, so a view the layout starts at 40 begins 10 pixels below the top of
    // the area.
    const int shift = kMargin - preview::kViewTop;

    view1_->SetCoors(ToQRect(layout.view1).translated(0, shift));
    if (!layout.showView2) {
        view2_->hide();
        view1_->Refresh();
    } else {
        // The second view gets its page and its place before it is shown, so it does not appear
        // with an earlier page or in an earlier position.
        ShowSecondPage();
        view2_->SetCoors(ToQRect(layout.view2).translated(0, shift));
        view1_->Refresh();
        view2_->show();
    }
    // Each layout pass gives the keyboard back to the first view, which is where CheckKey gets its
    // keys from.
    view1_->setFocus();
}

void PreviewWindow::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    PaintMeta();
}

void PreviewWindow::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    // Restoring a minimized window lays the views out again; minimizing does not.
    if (event->type() == QEvent::WindowStateChange && !isMinimized()) PaintMeta();
}

bool PreviewWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == area_ && event->type() == QEvent::Resize) PaintMeta();
    // Only the page box is a line edit watched here; its bar is its parent, so alive with it.
    auto* box = qobject_cast<QLineEdit*>(watched);
    if (box && box == bar_->pageBox() &&
        (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress)) {
        // Esc in the page box leaves the box, as in viewers: what was typed goes, the box shows
        // the page shown again, and the keys are the page's once more. The window's own Esc
        // (closing it) is for a second press.
        if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            event->accept();
            if (event->type() == QEvent::KeyPress) LeavePageBox();
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void PreviewWindow::LeavePageBox() {
    UpdatePageLabel();
    bar_->pageBox()->deselect();
    view1_->setFocus(Qt::OtherFocusReason);
}

// ---------------------------------------------------------------------------------------------
// Paging

void PreviewWindow::NextPage() {
    // The four moves share one path: MovePage decides on the target page from the current one and
    // the page count, and AfterPageMove carries it out or beeps when there is none.
    AfterPageMove(MovePage(PageMove::Next, curPage_, pageCount()));
}
void PreviewWindow::PrevPage() {
    AfterPageMove(MovePage(PageMove::Previous, curPage_, pageCount()));
}
void PreviewWindow::TopPage() {
    AfterPageMove(MovePage(PageMove::First, curPage_, pageCount()));
}
void PreviewWindow::BottomPage() {
    AfterPageMove(MovePage(PageMove::Last, curPage_, pageCount()));
}

void PreviewWindow::AfterPageMove(std::optional<int> page) {
    ResourceScope scope(options_.libraryHandle);
    if (!page) {
        MsgBeep();
        return;
    }
    // Set before the label and the second view are updated, because both read curPage_.
    curPage_ = *page;
    view1_->SetFile(pages_[static_cast<std::size_t>(curPage_ - 1)]);
    UpdatePageLabel();
    bar_->update();
    view1_->Refresh();
    if (twoUp_) {
        ShowSecondPage();
        view2_->Refresh();
    }
    // A move may start from the bar or the page box, so the keyboard is handed back to the page.
    view1_->setFocus();
    // The page after the one shown is the likeliest next one: have it ready.
    const int ahead = curPage_ + (twoUp_ ? 2 : 1);
    // The first page not yet on screen is fetched: from page 3 that is page 4, or page 5 when 3
    // and 4 stand side by side. Past the last page nothing is fetched.
    if (ahead <= pageCount()) view1_->Prefetch(pages_[static_cast<std::size_t>(ahead - 1)]);
}

void PreviewWindow::UpdatePageLabel() {
    bar_->pageLabel()->setText(
        FromAnsi(preview::PageLabelText(LoadText(19), curPage_, pageCount())));
    // Replaces anything typed in the box with the page really shown.
    bar_->pageBox()->setText(QString::number(curPage_));
    if (thumbnails_) thumbnails_->SetCurrent(curPage_);
    qCInfo(lcPreview, "page %d of %d", curPage_, pageCount());
}

void PreviewWindow::ShowSecondPage() {
    const bool hasNext = curPage_ < pageCount();
    // curPage_ counts from 1, so used as an index it already means the following page: on page 3
    // it picks pages_[3], which is page 4. On the last page the second view gets an empty name in
    // place of a file.
    view2_->SetFile(hasNext ? pages_[static_cast<std::size_t>(curPage_)] : std::string());
}

void PreviewWindow::TwoPages(bool fromMenu) {
    ResourceScope scope(options_.libraryHandle);
    // The mode is flipped first and put back if two pages cannot be shown; in that case the bar,
    // the menu and the layout are left as they were.
    twoUp_ = !twoUp_;
    if (twoUp_) {
        if (!preview::CanShowTwoPages(pageCount(), landscape())) {
            twoUp_ = false;
            MsgBeep();
            return;
        }
        // Two pages are shown whole, so a zoomed view leaves the zoom first. twoUp_ is already
        // true during this call.
        if (zoomed_) Zoom(true);
        bar_->ShowTwoPages(false);
        // Exactly one of the two items must stay enabled, as they share a shortcut key.
        itemTwo_->setEnabled(false);
        itemOne_->setEnabled(true);
    } else {
        bar_->ShowTwoPages(true);
        itemTwo_->setEnabled(true);
        itemOne_->setEnabled(false);
    }
    // Only needed when the change came from the menu, since the button itself was not clicked.
    if (fromMenu && bar_->look() == PreviewBar::Look::Plain) {
        bar_->RepaintButton(PreviewBar::TwoPages);
    }
    update();
    // The layout pass makes the change visible: it loads and shows the second page or hides its
    // view.
    PaintMeta();
}

// ---------------------------------------------------------------------------------------------
// Printing

std::unique_ptr<PreviewPrintDialog> PreviewWindow::MakePrintDialog() {
    ResourceScope scope(options_.libraryHandle);
    auto dialog = std::make_unique<PreviewPrintDialog>(
        options_.libraryHandle, this, pageCount(),
        [this](QDialog* dialog, preview::PrintOption option, int first, int last) {
            PrintPrv(dialog, option, first, last);
        });
    dialog->SetDestination(PrintDestination());
    return dialog;
}

std::string PreviewWindow::PrinterName() const {
    if (!cargo_) return {};
    if (cargo_->hDC) {
        if (const PrinterSelection* selection = cargo_->hDC->Selection()) return selection->name;
    }
    return ModelPrinterName(cargo_->cModel.value_or(std::string()));
}

std::string PreviewWindow::PrintDestination() const {
    const PrinterSelection* selection = cargo_ && cargo_->hDC ? cargo_->hDC->Selection() : nullptr;
    return preview::PrintDestinationText(PrinterName(), selection ? selection->devMode.copies : 1,
                                         selection ? selection->outputFile : std::string());
}

void PreviewWindow::ShowStatus(const std::string& text) {
    status_->setText(FromAnsi("  " + text));
    qCInfo(lcPreview, "status: %s", text.c_str());
}

void PreviewWindow::PrintPage() {
    const PersonAtWindow person(*this);
    // A single page leaves nothing to choose, so it prints at once, with no dialog to close
    // afterwards.
    if (pageCount() == 1) {
        PrintPrv(nullptr, preview::PrintOption::All, 1, 1);
        return;
    }
    std::unique_ptr<PreviewPrintDialog> dialog = MakePrintDialog();
    if (!dialog->valid()) {
        MsgStop("The print dialog could not be loaded from " + options_.library,
                "Print preview error");
        return;
    }
    dialog->Exec();
}

std::unique_ptr<ExportDialog> PreviewWindow::MakeExportDialog() {
    return std::make_unique<ExportDialog>(this, pages_, cargo_ ? FrameOf(*cargo_) : PaperFrame{},
                                          curPage_, cargo_ ? cargo_->cDocument : std::string(),
                                          cargo_ ? DocumentOf(*cargo_) : pdf::DocumentProperties{});
}

void PreviewWindow::Export() {
    const PersonAtWindow person(*this);
    const std::unique_ptr<ExportDialog> dialog = MakeExportDialog();
    dialog->Exec();
    if (dialog->written().empty()) return;
    // Named in full: a name the dialog took as typed says nothing of the folder it is in.
    std::vector<std::string> files;
    for (const std::string& file : dialog->written()) {
        std::error_code ec;
        const std::filesystem::path full = std::filesystem::absolute(file, ec);
        files.push_back(ec ? file : full.lexically_normal().string());
    }
    ShowStatus(preview::ExportedStatusText(files));
}

void PreviewWindow::PrintPrv(QDialog* dialog, preview::PrintOption option, int first, int last) {
    if (!cargo_) return;
    // A document the printer refuses goes to the error trap here, with the dialog still open:
    // Retry prints again, Default leaves the pages unprinted and the preview as it was.
    const bool printed = RunUnderTrap([&] {
        PrintPreviewPages(*cargo_, pages_, view1_->Picture(), option, first, last, dialog);
    });
    if (!printed) return;
    const std::string output = cargo_->hDC ? cargo_->hDC->OutputDescription() : std::string();
    ShowStatus(preview::PrintedStatusText(preview::PagesPrinted(option, first, last, pageCount()),
                                          PrinterName(), output));
}

// ---------------------------------------------------------------------------------------------
// Closing

void PreviewWindow::closeEvent(QCloseEvent* event) {
    // The close is not refused; clean-up is done before the event is accepted.
    Closing();
    event->accept();
}

void PreviewWindow::Closing() {
    if (closed_) return;
    // Set before anything else, so the destructor after a normal close, or a call coming back from
    // onClosed, finds the work done and returns.
    closed_ = true;
    // The search is stopped before the pages it might read are released.
    if (searchTimer_) searchTimer_->stop();
    search_.reset();
    // The icon may be the main window's: this window lets go of it without releasing it.
    setWindowIcon(QIcon());
    // The views and then the cache let go of their pages before the device deletes the files.
    if (view1_) view1_->End();
    if (view2_) view2_->End();
    if (cache_) cache_->Clear();
    if (cargo_) cargo_->End();  // deletes the page files
    if (onClosed) {
        // The callback is moved into a local so that it stays alive while it runs, even if it
        // replaces or clears onClosed. The member is emptied explicitly because a moved-from
        // function is not sure to be empty. The call comes last, once everything else has been
        // released.
        auto closed = std::move(onClosed);
        onClosed = nullptr;
        closed();
    }
}

}  // namespace tp
