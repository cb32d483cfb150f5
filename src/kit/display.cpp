#include <cstdlib>
#include <cstring>

#include "kit/display_p.h"
#include "system/files.h"

namespace tp {

bool DisplayNamed() {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        if (!GetEnv(name).empty()) return true;
    }
    return false;
}

void OffscreenWithoutDisplay(int argc, char** argv) {
    if (DisplayNamed()) return;
    for (int i = 1; argv && i < argc && argv[i]; ++i) {
        if (std::strcmp(argv[i], "-platform") == 0 || std::strcmp(argv[i], "--platform") == 0)
            return;
    }
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
}

}  // namespace tp
