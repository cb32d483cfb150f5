#pragma once

#include "core/export.h"

#include <memory>
#include <string>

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

// Makes TPrinter::Preview open the preview window. Done when the preview library is loaded;
// calling it again is harmless.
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
