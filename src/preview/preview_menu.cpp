// The preview window's menu: the library's two pull-downs with their items, and the commands
// people expect of a document viewer, each with the keys such viewers bind to it.
#include <QAction>
#include <QKeySequence>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>

#include "core/encoding.h"
#include "kit/resources_p.h"
#include "preview/preview_window_p.h"
#include "system/files.h"

namespace tp {

namespace {

// LoadText returns strings in the ANSI code page while QString::fromStdString reads UTF-8, so they
// are converted first; accented letters would come out wrong otherwise. The English literals
// further down skip this step.
QString FromAnsi(const std::string& text) {
    return QString::fromStdString(AnsiToUtf8(text));
}

// setShortcuts replaces whatever keys the action had, so the full list has to be passed in one
// call.
void SetKeys(QAction* action, const QList<QKeySequence>& keys) {
    action->setShortcuts(keys);
    // The menu shows the first key; the window answers to all of them, whichever of its
    // controls has the focus.
    action->setShortcutContext(Qt::WindowShortcut);
}

}  // namespace

// The library's own items come first because BuildViewerMenu gives them their keys and needs those
// pointers set. The constructor calls this before the bar, the page views and the scroll bars
// exist, so handlers may reach those only when triggered, not while the menu is being built.
QMenuBar* PreviewWindow::BuildMenu() {
    const bool themed = options_.look == PreviewBar::Look::Themed;
    auto* menuBar = new QMenuBar(this);
    auto item = [this, themed](QMenu* menu, int prompt, int message, const QString& bitmap,
                               std::function<void()> action) {
        // Themed icons are separate resources whose names end in 2: "Printer" becomes "Printer2"
        // in the themed look and stays as it is otherwise.
        const QString name = themed ? bitmap + "2" : bitmap;
        QAction* a = menu->addAction(PreviewIcon(options_.libraryHandle, name, themed),
                                     FromAnsi(LoadText(prompt)));
        a->setStatusTip(FromAnsi(LoadText(message)));
        // With the window as context object, Qt drops the connection when the window is destroyed.
        connect(a, &QAction::triggered, this, std::move(action));
        return a;
    };

    QMenu* file = menuBar->addMenu(FromAnsi(LoadText(17)));
    items_.print = item(file, 15, 29, "Printer", [this] { PrintPage(); });
    file->addSeparator();
    items_.exit = item(file, 16, 30, "Exit", [this] { close(); });

    QMenu* pages = menuBar->addMenu(FromAnsi(LoadText(18)));
    items_.first = item(pages, 7, 21, "Top", [this] { TopPage(); });
    items_.previous = item(pages, 8, 22, "Previous", [this] { PrevPage(); });
    items_.next = item(pages, 9, 23, "Next", [this] { NextPage(); });
    items_.last = item(pages, 10, 24, "Bottom", [this] { BottomPage(); });
    pages->addSeparator();
    itemZoom_ = item(pages, 11, 25, "Zoom", [this] { Zoom(true); });
    itemUnzoom_ = item(pages, 12, 26, "UnZoom", [this] { Zoom(true); });
    QMenu* factors = pages->addMenu(QStringLiteral("&Factor"));
    factors->menuAction()->setStatusTip(FromAnsi(LoadText(32)));
    for (int k = 1; k <= 9; ++k) {
        QAction* a = factors->addAction(QStringLiteral("&%1").arg(k));
        a->setStatusTip(QStringLiteral("Factor %1").arg(k));
        a->setCheckable(true);
        // Factor k sits at index k - 1, so 1 to 9 fill entries 0 to 8. The triggered signal
        // reports a user's choice and not a setChecked from code, so the check marks can be
        // changed without choosing a factor again.
        connect(a, &QAction::triggered, this, [this, k] { ChooseFactorItem(k); });
        factorItems_[static_cast<std::size_t>(k - 1)] = a;
    }
    pages->addSeparator();
    itemTwo_ = item(pages, 13, 27, "Two_pages", [this] { TwoPages(true); });
    // TwoPages flips the mode it finds, so both items of the pair call it; the enabled one names
    // the mode the user would get.
    itemOne_ = item(pages, 14, 28, "One_page", [this] { TwoPages(true); });
    // The window opens unzoomed with a single page, so the two ways back start disabled. For the
    // page pair this also matters to the D key: Qt treats a key shared by two enabled actions as
    // ambiguous and triggers neither.
    itemUnzoom_->setEnabled(false);
    itemOne_->setEnabled(false);

    BuildViewerMenu(file, pages);

    QMenu* search = menuBar->addMenu(QStringLiteral("&Search"));
    auto add = [this, search](const char* text, const char* message, auto action) {
        QAction* a = search->addAction(QString::fromUtf8(text));
        a->setStatusTip(QString::fromUtf8(message));
        connect(a, &QAction::triggered, this, action);
        return a;
    };
    items_.find = add("&Find...", "Find text on the pages", [this] { Find(); });
    // keyBindings gives the platform's own keys for the command, which may be several.
    SetKeys(items_.find, QKeySequence::keyBindings(QKeySequence::Find));
    items_.findNext = add("Find &Next", "Show the next occurrence", [this] { FindNext(); });
    SetKeys(items_.findNext, QKeySequence::keyBindings(QKeySequence::FindNext));
    items_.findPrevious =
        add("Find &Previous", "Show the occurrence before", [this] { FindPrevious(); });
    SetKeys(items_.findPrevious, QKeySequence::keyBindings(QKeySequence::FindPrevious));
    return menuBar;
}

void PreviewWindow::BuildViewerMenu(QMenu* file, QMenu* view) {
    auto add = [this](QMenu* menu, const char* text, const char* message,
                      std::function<void()> action) {
        QAction* a = menu->addAction(QString::fromUtf8(text));
        a->setStatusTip(QString::fromUtf8(message));
        if (action) connect(a, &QAction::triggered, this, std::move(action));
        return a;
    };

    // Keys of the library's own items. Paging keys go with Ctrl: alone they page or scroll in
    // the page view, as they always have.
    SetKeys(items_.print, {QKeySequence::Print});
    SetKeys(items_.exit, {QKeySequence(Qt::CTRL | Qt::Key_W)});
    SetKeys(items_.first, {QKeySequence(Qt::CTRL | Qt::Key_Home)});
    SetKeys(items_.previous, {QKeySequence(Qt::CTRL | Qt::Key_PageUp)});
    SetKeys(items_.next, {QKeySequence(Qt::CTRL | Qt::Key_PageDown)});
    SetKeys(items_.last, {QKeySequence(Qt::CTRL | Qt::Key_End)});
    // Only one of the two is enabled at a time, so they share their key.
    SetKeys(itemTwo_, {QKeySequence(Qt::Key_D)});
    SetKeys(itemOne_, {QKeySequence(Qt::Key_D)});

    items_.exportPages =
        add(file, "&Export...", "Write pages as a PDF document or as images", [this] { Export(); });
    // After Print, before the separator and Exit.
    file->removeAction(items_.exportPages);
    file->insertAction(file->actions().value(1), items_.exportPages);
    SetKeys(items_.exportPages, {QKeySequence(Qt::CTRL | Qt::Key_S)});
    file->addSeparator();
    items_.quit = add(file, "&Quit", "Close the preview and the program", [this] { Quit(); });
    SetKeys(items_.quit, {QKeySequence(Qt::CTRL | Qt::Key_Q)});

    view->addSeparator();
    items_.zoomIn =
        add(view, "Zoom &In", "Magnify the page one step more", [this] { ZoomStep(true); });
    SetKeys(items_.zoomIn, {QKeySequence(Qt::Key_Plus), QKeySequence(Qt::CTRL | Qt::Key_Plus),
                            QKeySequence(Qt::Key_Equal), QKeySequence(Qt::CTRL | Qt::Key_Equal)});
    items_.zoomOut =
        add(view, "Zoo&m Out", "Magnify the page one step less", [this] { ZoomStep(false); });
    SetKeys(items_.zoomOut, {QKeySequence(Qt::Key_Minus), QKeySequence(Qt::CTRL | Qt::Key_Minus)});
    items_.fitPage = add(view, "Fit P&age", "Show the whole page", [this] { FitPage(); });
    SetKeys(items_.fitPage, {QKeySequence(Qt::Key_F), QKeySequence(Qt::CTRL | Qt::Key_0)});
    items_.fitWidth =
        add(view, "Fit &Width", "Make the page as wide as the window", [this] { FitWidth(); });
    SetKeys(items_.fitWidth, {QKeySequence(Qt::Key_W)});
    view->addSeparator();
    items_.goToPage = add(view, "&Go to Page...", "Type the number of the page to show", [this] {
        bar_->pageBox()->setFocus(Qt::ShortcutFocusReason);
        bar_->pageBox()->selectAll();
    });
    SetKeys(items_.goToPage, {QKeySequence(Qt::CTRL | Qt::Key_L)});
    items_.thumbnails = add(view, "T&humbnails", "Show every page small beside the page", {});
    items_.thumbnails->setCheckable(true);
    connect(items_.thumbnails, &QAction::toggled, this, [this](bool on) { ShowThumbnails(on); });
    SetKeys(items_.thumbnails, {QKeySequence(Qt::Key_F9)});

    // Esc is no menu's: it closes the preview, unless something inside the window takes it
    // first (a find bar, a box being typed into).
    auto* escape = new QAction(this);
    SetKeys(escape, {QKeySequence(Qt::Key_Escape)});
    connect(escape, &QAction::triggered, this, [this] { Escape(); });
    addAction(escape);
}

}  // namespace tp
