// printers.ini: whatever the text, every virtual printer it gives has a page a device can use,
// in both orientations.
#include <cstdint>
#include <string>

#include "fuzz_check.h"
#include "platform/geometry.h"
#include "platform/printers.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    tp::fuzz::QuietMessages();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tp;
    const std::string text(reinterpret_cast<const char*>(data), size);
    bool builtIn = true;
    for (const PrinterEntry& printer : VirtualPrintersOf(text, &builtIn)) {
        FUZZ_CHECK(printer.kind == PrinterKind::Virtual);
        FUZZ_CHECK(printer.port.find(',') == std::string::npos);
        FUZZ_CHECK(!printer.page.output.empty());
        const VirtualPrinter& p = printer.page;
        FUZZ_CHECK(p.resolution >= 50 && p.resolution <= 9600);
        FUZZ_CHECK(p.paperWidthMm >= 1 && p.paperHeightMm >= 1);
        FUZZ_CHECK(p.marginLeftMm >= 0 && p.marginTopMm >= 0 && p.marginRightMm >= 0 &&
                   p.marginBottomMm >= 0);
        FUZZ_CHECK(p.marginLeftMm + p.marginRightMm < p.paperWidthMm);
        FUZZ_CHECK(p.marginTopMm + p.marginBottomMm < p.paperHeightMm);
        PageGeometry g;
        g.dpiX = g.dpiY = p.resolution;
        g.paperWidthMm = p.paperWidthMm;
        g.paperHeightMm = p.paperHeightMm;
        g.marginLeftMm = p.marginLeftMm;
        g.marginTopMm = p.marginTopMm;
        g.marginRightMm = p.marginRightMm;
        g.marginBottomMm = p.marginBottomMm;
        for (const PageGeometry& page : {g, g.turned()}) {
            FUZZ_CHECK(page.horzRes() >= 0 && page.vertRes() >= 0);
            FUZZ_CHECK(page.offsetX() + page.horzRes() <= page.physicalWidth());
            FUZZ_CHECK(page.offsetY() + page.vertRes() <= page.physicalHeight());
            for (int index = 0; index < 120; ++index) page.capability(index);
        }
    }
    return 0;
}
