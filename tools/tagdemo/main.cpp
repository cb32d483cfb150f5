// tagdemo: the demonstration program of the toolkit. Run it in a directory that holds the sample
// texts and bitmaps (scripts/demo prepares one).
#include "app/tag_demo.h"
#include "errortrap/error_trap.h"
#include "errortrap/trap_application.h"

int main(int argc, char** argv) {
    // The trap is in place before anything else can fail.
    tp::ErrorSys();
    tp::TrapApplication app(argc, argv);
    int code = 0;
    tp::RunTrapped([&code] { code = tp::Main(); });
    return code;
}
