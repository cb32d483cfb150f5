#pragma once
// The preview/ area: the preview window (RPreview) and its registration as the handler of preview
// jobs. It may use: preview_widgets. The map of all areas is docs/architecture.md.

#include <functional>
#include <memory>
#include <string>

#include "core/export.h"

namespace tp {

class TPrinter;
class PreviewWindow;

// Shows a recorded job in the preview window (RPreview). The window owns the device from then on
// and ends it when it closes, which removes the page files. At most one preview is open at a
// time: a second request says so (string 20 of the preview library) and leaves its device alone.
//
// A modal preview (the device's lPrvModal) hides the main window and returns when the preview
// has closed. Without a main window, or where nobody can answer (non-interactive use: tests,
// the command line), the preview is not modal: the window is built and shown and RPreview
// returns at once, leaving it open; WaitForPreview waits for it.
TP_EXPORT void RPreview(std::shared_ptr<TPrinter> device);

// Makes TPrinter::Preview open the preview window: for as long as it lives, a registration
// makes the preview window the preview handler (SetPreviewHandler); when it ends, the handler
// registered before it is back. The application object tp::TrapApplication holds one, so a
// program that starts as documented (tp::ErrorSys(); tp::TrapApplication app(argc, argv);) has
// its preview without a line of its own; a program with another application object holds one
// where it previews. Registrations nest: the innermost one's handler applies.
//
// The registration is an object of the program, not a side effect of linking the library:
// a program linked with --as-needed, or statically, keeps its preview all the same.
class TP_EXPORT PreviewRegistration {
  public:
    PreviewRegistration();
    ~PreviewRegistration();
    PreviewRegistration(const PreviewRegistration&) = delete;
    PreviewRegistration& operator=(const PreviewRegistration&) = delete;

  private:
    std::function<void(std::shared_ptr<TPrinter>)> previous_;  // the handler before
};

// Makes the preview window the preview handler until another handler is set, with no end of
// its own; PreviewRegistration is the scoped way. Calling it again is harmless.
TP_EXPORT void InstallPreview();

// The open preview window, or null.
TP_EXPORT PreviewWindow* CurrentPreview();

// Waits until the open preview window has been closed. Where no one can see it (no display:
// the offscreen platform) it is closed at once instead, which ends its device. Returns at once
// when no preview is open.
TP_EXPORT void WaitForPreview();

// The preview resource library (strings, bitmaps, cursor, icon and print dialog): "Prev64.dll"
// on 64-bit builds, else "Prev32.dll", both meaning the bundle prev32. A program that ships the
// preview's resources under another name sets it; an empty name restores the default.
TP_EXPORT void SetPreviewLibrary(const std::string& name);

// The look of the preview's bar: the themed tool bar (the default) or the plain button bar.
// The environment variable TAGPRINT_PREVIEW_LOOK=plain chooses the plain one as well.
enum class PreviewLook { Themed, Plain };
TP_EXPORT void SetPreviewLook(PreviewLook look);
TP_EXPORT PreviewLook GetPreviewLook();

}  // namespace tp
