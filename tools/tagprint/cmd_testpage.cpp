// tagprint testpage: one page that shows what the device draws and where.
#include <QImage>
#include <QPainter>
#include <iostream>

#include "command.h"
#include "job_options.h"
#include "printer/print_functions.h"
#include "printer/printer_selection.h"
#include "printer_absent.h"
#include "printer_for_run.h"
#include "printer_notes.h"
#include "printers/printer_list.h"
#include "shared_options.h"

namespace tp::cli {

namespace {

// A small two-colour bitmap drawn here, so the page needs no file.
QImage TestBitmap() {
    // Sized for a board of 8 by 8 squares, each 8 pixels wide.
    QImage image(64, 64, QImage::Format_RGB32);
    // A new QImage has undefined pixels, and the loop paints only half of the squares.
    image.fill(Qt::white);
    QPainter painter(&image);
    // Squares whose x + y is even turn dark blue: (0, 0) is painted from pixel 0 to 7, (1, 0)
    // stays white, (1, 1) is painted again.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            if ((x + y) % 2 == 0) painter.fillRect(x * 8, y * 8, 8, 8, QColor(0, 0, 128));
    return image;
}

// Draws from the top of the page downwards and labels each shape with the measures it was given,
// so a ruler on the paper shows whether the device places things rightly. It neither opens nor
// ends the page: the caller must have a page open. When a position changes, its label has to
// change with it.
void DrawTestPage(TPrinter& p) {
    // Pixels per inch, used below as the length of one inch; at 600 dpi a quarter-inch line step
    // is 150 pixels.
    const double dpi = p.nLogPixelY();
    // The fonts are made for this page's own context and live until the end of the function.
    auto title = TFont::New("ARIAL", 0, -16, TFont::Options{.bold = true}, p.hDC.get());
    auto label = TFont::New("ARIAL", 0, -9, p.hDC.get());
    auto courier = TFont::New("COURIER NEW", 0, -12, p.hDC.get());
    auto arial = TFont::New("ARIAL", 0, -12, p.hDC.get());
    auto times = TFont::New("TIMES NEW ROMAN", 0, -12, TFont::Options{.italic = true}, p.hDC.get());

    // Positions are given row first: 0.6 inches down, 1 inch across.
    p.InchSay(0.6, 1.0, "tagprint test page", title);
    p.InchSay(0.95, 1.0, "Printer: " + p.cModel.value_or("?"), label);

    // Text in three fonts, left, right and centred on the 4.25-inch line.
    const auto [row1, centre] = p.Inch2Pix(1.4, 4.25);
    const double line = dpi / 4;
    // The last argument places the text against the column: 1 ends it there, 2 centres it, 0
    // starts it there.
    p.Say(row1, centre, "Courier New, left of here", courier, 0, std::nullopt, TRANSPARENT, 1);
    p.Say(row1 + line, centre, "Arial centred here", arial, 0, std::nullopt, TRANSPARENT, 2);
    p.Say(row1 + 2 * line, centre, "Times italic, right of here", times, 0, std::nullopt,
          TRANSPARENT, 0);
    // Drawn through the shared column over all three rows, so a wrongly aligned text shows at
    // once.
    p.Line(row1, centre, row1 + 3 * line, centre);

    // A text clipped to a one-inch cell.
    const auto [row2, col2] = p.Inch2Pix(2.4, 1.0);
    // One font height tall and one inch wide, the same width that is passed to Say as the limit
    // for the text.
    p.Box(row2, col2, row2 + arial->nHeight, col2 + dpi);
    p.Say(row2, col2, "Clipped to one inch: this text goes on beyond its cell", arial, dpi);
    p.InchSay(2.7, 1.0, "clipped text in a 1-inch box", label);

    // A box placed in inches and one in centimetres.
    const auto [t1, l1] = p.Inch2Pix(3.2, 1.0);
    const auto [b1, r1] = p.Inch2Pix(4.2, 3.0);
    p.Box(t1, l1, b1, r1);
    p.InchSay(3.25, 1.05, "box 1 in to 3 in across, 3.2 in to 4.2 in down", label);
    // The order is top, left, bottom, right, as the label below says, and the result keeps it for
    // Box.
    const auto cm = p.CmRect2Pix({8.0, 12.0, 10.5, 18.0});
    p.Box(cm[0], cm[1], cm[2], cm[3]);
    p.CmSay(8.1, 12.1, "box 12-18 cm across, 8-10.5 cm down", label);

    // Lines in inches and centimetres.
    const auto [lt, ll] = p.Inch2Pix(4.6, 1.0);
    const auto [lb, lr] = p.Inch2Pix(4.6, 7.0);
    p.Line(lt, ll, lb, lr);
    p.InchSay(4.65, 1.0, "line at 4.6 in from 1 in to 7 in", label);
    // 2.54 cm and 17.78 cm are 1 and 7 inches, so this line must begin and end exactly under the
    // one placed in inches.
    const auto [ct, cl] = p.Cmtr2Pix(12.5, 2.54);
    const auto [cb, cr] = p.Cmtr2Pix(12.5, 17.78);
    // The pen is a hundredth of an inch wide: 6 pixels at 600 dpi. Below 100 dpi the division
    // gives 0, and max keeps it at 1 pixel.
    p.Line(ct, cl, cb, cr, TPen::New(0, std::max(1, int(dpi / 100)), nRGB(200, 0, 0)));
    p.CmSay(12.65, 2.54, "red line at 12.5 cm from 2.54 cm to 17.78 cm", label);

    // A rounded box, an ellipse, a filled rectangle and a bitmap on one row.
    const auto [sr, sc] = p.Inch2Pix(5.6, 1.0);
    const double inch = dpi;
    // RoundBox takes the column before the row, unlike Box, Ellipse and FillRect on this page.
    p.RoundBox(sc, sr, sc + 1.4 * inch, sr + inch, inch / 4, inch / 4, nullptr,
               nRGB(230, 230, 255));
    p.Say(sr + inch + 10, sc, "rounded box", label);
    // The shapes start 1.8 inches apart and are at most 1.4 wide, which leaves 0.4 between them.
    p.Ellipse(sr, sc + 1.8 * inch, sr + inch, sc + 3.2 * inch);
    p.Say(sr + inch + 10, sc + 1.8 * inch, "ellipse", label);
    auto shade = TBrush::Solid(nRGB(192, 192, 192));
    p.FillRect({sr, sc + 3.6 * inch, sr + inch, sc + 5.0 * inch}, shade);
    p.Say(sr + inch + 10, sc + 3.6 * inch, "filled rectangle", label);
    const QImage bitmap = TestBitmap();
    // The 64 pixels are stretched to one inch each way, so each square of the board prints an
    // eighth of an inch wide.
    p.SayImage(sr, sc + 5.4 * inch, &bitmap, inch, inch);
    p.Say(sr + inch + 10, sc + 5.4 * inch, "bitmap", label);

    // Ended only after the last text that uses them.
    for (auto& font : {title, label, courier, arial, times}) font->End();
    shade->End();
}

int TestPage(const Options& options) {
    JobSetUp setup = ReadJobOptions(options);
    setup.Apply();
    ProgramPrinter printer(setup.printer);
    if (setup.printer.empty()) {
        if (const auto missing = DefaultPrinterMissing()) throw Failure{*missing};
    }
    auto device = PrintBegin("tagprint test page");
    if (!device->hDC) throw Failure{"no printer context could be made"};
    HDC dc = device->hDC;
    PageBegin();
    DrawTestPage(*device);
    PageEnd();
    PrintEnd();
    if (device->lDocFailed)
        throw Failure{device->cDocError.empty() ? "the printer did not take the test page"
                                                : device->cDocError};
    if (setup.PagesPrinted(1) == 0)
        throw Failure{"the test page is page 1, not in --pages " + options.value("pages") +
                      "; nothing was printed"};
    // A printer's context tells where a document went once it has ended well, and only then.
    const std::string where = dc->OutputDescription();
    if (where.empty()) throw Failure{"the test page could not be printed"};
    const std::string name = ModelPrinterName(device->cModel.value_or(""));
    std::cout << "test page printed on " << Shown(name)
              << (where.empty() ? "" : ": " + Shown(where))
              << WhyThisPrinter(setup.printer, {}, {}, name) << "\n";
    SayIfQueueWaits(name, "testpage");
    return 0;
}

TP_COMMAND("testpage",
           {.summary = "print one test page",
            .description = "Prints one page of labelled text, boxes, lines, shapes and a bitmap, "
                           "placed in pixels, inches and centimetres. On the built-in \"PDF\" "
                           "printer the page is written as a PDF in the current directory; the "
                           "command says where.",
            .options = Joined({{PrinterOption("the printer (default: the default printer)"),
                                TitleOption()},
                               JobOptions()}),
            .run = TestPage});

}  // namespace

}  // namespace tp::cli
