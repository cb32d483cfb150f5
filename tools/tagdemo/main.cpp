// tagdemo: the demonstration program of the toolkit. It reads the sample texts and bitmaps from
// the current directory (scripts/demo prepares one), and those it does not find there from the
// installed samples.
#include <cstdio>
#include <cstdlib>

#include "app/tag_demo_p.h"
#include "errortrap/error_trap.h"
#include "errortrap/trap_application.h"

namespace {

// A window program needs a screen: without one, say so rather than let the windowing system
// abort.
bool HasScreen() {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        const char* value = std::getenv(name);
        if (value && *value) return true;
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    if (!HasScreen()) {
        std::fputs(
            "tagdemo: no display to open its window on (DISPLAY is not set); "
            "the command-line tool tagprint works without one\n",
            stderr);
        return 1;
    }
    // The trap is in place before anything else can fail. The application object also makes the
    // preview window show what the samples preview.
    tp::ErrorSys();
    tp::TrapApplication app(argc, argv);
    int code = 0;
    tp::RunTrapped([&code] { code = tp::Main(); });
    return code;
}
