#include "preview/preview.h"

#include <QApplication>
#include <QPixmap>
#include <QPointer>
#include <QScreen>
#include <QToolBar>
#include <QToolButton>
#include <optional>

#include "kit/kit.h"
#include "kit/person_at_window_p.h"
#include "kit/resources_p.h"
#include "preview/preview_window_p.h"
#include "printer/printer.h"
#include "session/session_p.h"
#include "system/files.h"

namespace tp {

// The preview's part of the session: one preview at a time, for the whole program.
struct PreviewState {
    QPointer<PreviewWindow> window;
    bool finished = true;             // the window has closed (a modal preview waits for it)
    std::optional<PreviewLook> look;  // unset: as TAGPRINT_PREVIEW_LOOK says
    std::string library;              // empty: the library the word size names
};

namespace {

PreviewState& State() {
    return FirstUse(TheSession().preview);
}

// The library's file name, unless the program names another, as the program's word size names
// it; both mean the same bundle.
std::string PreviewLibraryName() {
    if (!State().library.empty()) return State().library;
    return sizeof(void*) == 8 ? "Prev64.dll" : "Prev32.dll";
}

// The plain bar's buttons are flat when the main window's own bar starts with a flat button.
bool MainBarIsFlat(QWidget* main) {
    if (!main) return false;
    const auto bars = main->findChildren<QToolBar*>();
    if (bars.isEmpty()) return false;
    const auto buttons = bars.front()->findChildren<QToolButton*>();
    return !buttons.isEmpty() && buttons.front()->autoRaise();
}

QFont PreviewFont(QWidget* main) {
    if (main) return main->font();
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPixelSize(12);
    return font;
}

}  // namespace

void SetPreviewLook(PreviewLook look) {
    State().look = look;
}

void SetPreviewLibrary(const std::string& name) {
    State().library = name;
}

PreviewLook GetPreviewLook() {
    if (State().look) return *State().look;
    return GetEnv("TAGPRINT_PREVIEW_LOOK") == "plain" ? PreviewLook::Plain : PreviewLook::Themed;
}

PreviewWindow* CurrentPreview() {
    return State().window.data();
}

void RPreview(std::shared_ptr<TPrinter> device) {
    if (!device) return;
    // Only a recorded job with pages has anything to show; anything else is ended, as the
    // device's own Preview does.
    if (!device->lMeta || !device->hDC || !device->aMeta || device->aMeta->empty()) {
        device->End();
        return;
    }
    EnsureApplication();
    PreviewState& state = State();
    const int previous = GetResources();
    QWidget* main = WndMain();
    // A modal preview stands in for the main window until it closes. Nobody could close it in
    // non-interactive use, so there it is left open like a non-modal one.
    const bool modal = device->lPrvModal && main && IsInteractive();
    if (modal) main->hide();
    auto giveBackMain = [&] {
        if (modal) main->show();
    };

    const std::string library = PreviewLibraryName();
    const int handle = SetResources(library);
    if (handle < 32) {
        MsgStop(library + " not found, imposible to continue", "ZozaDev Printing Error");
        giveBackMain();
        return;
    }
    if (state.window) {
        MsgStop(LoadString(handle, 20));
        SetResources(previous);
        giveBackMain();
        return;
    }

    PreviewWindow::Options options;
    options.look =
        GetPreviewLook() == PreviewLook::Plain ? PreviewBar::Look::Plain : PreviewBar::Look::Themed;
    options.flatButtons = MainBarIsFlat(main);
    options.font = PreviewFont(main);
    options.icon = main ? main->windowIcon() : QIcon();
    if (options.icon.isNull()) {
        options.icon = QIcon(QPixmap::fromImage(LoadResourceImage(handle, "Print")));
    }
    options.library = library;
    options.libraryHandle = handle;

    auto* window = new PreviewWindow(std::move(device), options);
    window->setAttribute(Qt::WA_DeleteOnClose);
    // A preview asked for from a modal dialog (the adjustment dialog's test grid) belongs to it:
    // a window of its own above the dialog, taking keys and clicks while the dialog stays open,
    // where any other window would be shut out by the dialog until it closed.
    if (QWidget* dialog = QApplication::activeModalWidget()) {
        window->setParent(dialog, window->windowFlags() | Qt::Window);
    }
    state.window = window;
    state.finished = false;
    window->onClosed = [] {
        State().window = nullptr;
        State().finished = true;
    };
    // Centred on the screen and as large as it: where no window manager maximizes the window,
    // it fills the screen all the same.
    if (QScreen* screen = window->screen()) window->setGeometry(screen->availableGeometry());
    SysRefresh();
    SetResources(previous);
    window->showMaximized();

    if (modal) {
        while (!state.finished) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        giveBackMain();
    }
}

void InstallPreview() {
    SetPreviewHandler([](std::shared_ptr<TPrinter> device) { RPreview(std::move(device)); });
}

PreviewRegistration::PreviewRegistration() : previous_(GetPreviewHandler()) {
    InstallPreview();
}

PreviewRegistration::~PreviewRegistration() {
    SetPreviewHandler(std::move(previous_));
}

void WaitForPreview() {
    PreviewWindow* window = CurrentPreview();
    if (!window) return;
    // Where nobody can see a window, nobody can close one.
    if (!HasScreen()) {
        window->close();
        return;
    }
    // For as long as it waits this is the program's event loop: an error in what the person
    // does at the window may be retried.
    const bool wasRunning = LWRunning();
    SetLWRunning(true);
    while (!State().finished) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    SetLWRunning(wasRunning);
}

}  // namespace tp
