// printers.ini: whatever the text, every virtual printer it gives has a page a device can use,
// in both orientations.
#include <cstdint>
#include <string>

#include "core/geometry.h"
#include "fuzz_check.h"
#include "printers/printer_list.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    tp::fuzz::QuietMessages();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tp;
    // Built with an explicit length, so zero bytes in the input stay part of the text instead of
    // ending it.
    const std::string text(reinterpret_cast<const char*>(data), size);
    bool builtIn = true;
    // An empty list passes, since the checks apply to each printer returned and do not ask that
    // there be one.
    for (const PrinterEntry& printer : VirtualPrintersOf(text, &builtIn)) {
        FUZZ_CHECK(printer.kind == PrinterKind::Virtual);
        FUZZ_CHECK(printer.port.find(',') == std::string::npos);
        FUZZ_CHECK(!printer.page.output.empty());
        const PageGeometry& g = printer.page.geometry;
        FUZZ_CHECK(g.dpiX >= 50 && g.dpiX <= 9600 && g.dpiY == g.dpiX);
        FUZZ_CHECK(g.paperWidthMm >= 1 && g.paperHeightMm >= 1);
        FUZZ_CHECK(g.marginLeftMm >= 0 && g.marginTopMm >= 0 && g.marginRightMm >= 0 &&
                   g.marginBottomMm >= 0);
        // Strictly less, so some paper is left between the margins: 105 and 105 on a width of 210
        // fails, 105 and 104 passes.
        FUZZ_CHECK(g.marginLeftMm + g.marginRightMm < g.paperWidthMm);
        FUZZ_CHECK(g.marginTopMm + g.marginBottomMm < g.paperHeightMm);
        for (const PageGeometry& page : {g, g.turned()}) {
            FUZZ_CHECK(page.horzRes() >= 0 && page.vertRes() >= 0);
            FUZZ_CHECK(page.offsetX() + page.horzRes() <= page.physicalWidth());
            FUZZ_CHECK(page.offsetY() + page.vertRes() <= page.physicalHeight());
            // The value is dropped; each index from 0 to 119 only has to be answered without a
            // crash.
            for (int index = 0; index < 120; ++index) page.capability(index);
        }
    }
    return 0;
}
