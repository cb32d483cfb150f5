// tagprint adjust: the print position adjustments of an application, shown and corrected as its
// adjustment dialog does it.
#include <iostream>
#include <regex>

#include "calibration/host.h"
#include "calibration/settings_file.h"
#include "calibration_ui/position_dialog_p.h"
#include "calibration_ui/prn_len.h"
#include "command.h"
#include "core/encoding.h"
#include "core/numtext.h"
#include "printer/printer_selection.h"
#include "printer_for_run.h"
#include "run_settings.h"
#include "shared_options.h"
#include "system/files.h"
#include "system/output_file.h"

namespace tp::cli {

namespace {

// The dialog's fields: a line count of two digits, and decimals of one digit and two places.
int LineCount(const Options& options, const std::string& name) {
    const std::string text = options.value(name);
    // regex_match has to cover the whole text, so an empty value, a sign or a third digit is
    // refused. What reaches stoi is one or two digits, "07" giving 7, which can neither throw nor
    // overflow.
    if (!std::regex_match(text, std::regex("[0-9]{1,2}")))
        throw Failure{"--" + name + " " + text + ": give a number of lines from 0 to 99", 2};
    return std::stoi(text);
}

double Fraction(const Options& options, const std::string& name) {
    const std::string text = options.value(name);
    // Every part of the pattern is optional, which lets "5", ".25" and "3." through but also the
    // empty text and a lone point; those two hold no number and are turned away separately. "12"
    // and "1.234" do not match.
    if (!std::regex_match(text, std::regex("[0-9]?(\\.[0-9]{0,2})?")) || text.empty() ||
        text == ".")
        throw Failure{"--" + name + " " + text + ": give a number from 0 to 9.99", 2};
    return ReadNumber(text);
}

// The page length correction in words: "as measured", "2 lines fewer", "1 line more".
std::string PageLength(const PositionValues& v) {
    // The count and its direction are kept apart: nCorrection gives the number of lines, cPolarity
    // the side. Any polarity other than "+" reads as fewer, so 1 with "+" becomes "1 line more".
    const int lines = static_cast<int>(v.nCorrection);
    if (lines == 0) return "as measured";
    return std::to_string(lines) + (lines == 1 ? " line " : " lines ") +
           (v.cPolarity == "+" ? "more" : "fewer");
}

// What the page length correction changes on the page. The toolkit hands it to the application
// (SetPlAdj), which lays out its tagged texts with that many lines a page; a text prints with
// the pages it has, so `tagprint print` shows the correction only in texts made with it.
std::string PageLengthEffect(const PositionValues& v) {
    constexpr int kLinesPerPage = 60;  // the page automatic calibration measures against
    const int lines = static_cast<int>(v.nCorrection);
    const int onPage = kLinesPerPage + (v.cPolarity == "+" ? lines : -lines);
    return "    a page of " + std::to_string(std::max(onPage, 0)) + " lines instead of " +
           std::to_string(kLinesPerPage) +
           " in the texts an application lays out with it (the line adjustment, handed to it "
           "by SetPlAdj); tagprint print prints a text's pages as the text has them\n";
}

void Show(const std::string& name, int lineAdjustment) {
    const CalibrationSettings settings(name);
    const PositionValues v = LoadPositionValues(settings);
    std::cout << Shown(settings.File()) << " [" << Shown(name) << "]\n"
              << "  printer: "
              << Shown(AnsiToUtf8(v.cPrinter.empty() ? "(the default printer)" : v.cPrinter))
              << "\n  page length: " << PageLength(v) << " (line adjustment " << lineAdjustment
              << ")\n"
              << (static_cast<int>(v.nCorrection) != 0 ? PageLengthEffect(v) : "")
              << "  point multiplier: " << SettingsNumberText(v.nMultPoint, 5, 2, true)
              << "\n  graphics: " << SettingsNumberText(v.nBoxCor, 5, 2, true) << " inch "
              << (v.nBoxButton == 1 ? "up" : "down") << "\n";
}

int Adjust(const Options& options) {
    if (options.has("remove") && options.has("add"))
        throw Failure{"give either --remove or --add, not both", 2};
    if (options.has("graphics-up") && options.has("graphics-down"))
        throw Failure{"give either --graphics-up or --graphics-down, not both", 2};
    const std::string name = UseSettingsName(options);

    // Every value is checked before anything is written.
    int direction = 0;
    int count = 0;
    if (options.has("remove")) {
        direction = 1;
        count = LineCount(options, "remove");
    } else if (options.has("add")) {
        direction = 2;
        count = LineCount(options, "add");
    }
    std::optional<double> multPoint;
    if (options.has("multpoint")) multPoint = Fraction(options, "multpoint");
    std::optional<double> boxCor;
    int boxButton = 0;
    if (options.has("graphics-up")) {
        boxCor = Fraction(options, "graphics-up");
        boxButton = 1;
    } else if (options.has("graphics-down")) {
        boxCor = Fraction(options, "graphics-down");
        boxButton = 2;
    }
    const std::string printer = CheckedPrinter(options.value("printer"));

    // Read, corrected and written under the settings file's lock: runs at the same time apply
    // their corrections one after another, none lost.
    const SettingsLock lock(CalibrationSettings(name).File());
    PositionValues v = LoadPositionValues(CalibrationSettings(name));
    int lineAdjustment = LineAdjustment(v.nCorrection, v.cPolarity);
    if (!printer.empty()) {
        // A new printer is calibrated afresh: its automatic values replace every correction.
        ProgramPrinter run(printer);
        PrinterSpecs(lineAdjustment, v.cPolarity, v.nCorrection, v.cCorrection, v.nMultPoint,
                     v.cPrinter, v.nBoxCor, v.nBoxButton);
    }
    if (direction != 0 || multPoint || boxCor) {
        PrnAdjust(lineAdjustment, "Q", direction, count, v.cPolarity, v.nCorrection, v.cCorrection,
                  multPoint.value_or(v.nMultPoint), boxCor.value_or(v.nBoxCor),
                  boxButton != 0 ? boxButton : v.nBoxButton);
    }
    Show(name, lineAdjustment);
    return 0;
}

TP_COMMAND(
    "adjust",
    {.summary = "show and correct an application's print position adjustments",
     .description = "Shows the print position adjustments of SETTINGS.ini and corrects them as "
                    "the adjustment dialog does; every correction is written at once.",
     .options =
         {
             SettingsNameOption("its values are shown and corrected"),
             {{"--remove"},
              "N",
              "N lines fewer on a page (0 to 99): the application that writes the tagged texts "
              "is told (SetPlAdj) and lays its pages out shorter; a text already written prints "
              "its pages as they are"},
             {{"--add"}, "N", "N lines more on a page, as --remove tells it"},
             {{"--multpoint"}, "X", "the point multiplier of text positions (0 to 9.99)"},
             {{"--graphics-up"}, "X", "move boxes, shading, lines and bitmaps up by X inch"},
             {{"--graphics-down"}, "X", "move them down by X inch"},
             PrinterOption("print on NAME from now on: NAME is calibrated afresh first, its "
                           "automatic values replacing every correction"),
         },
     .run = Adjust});

}  // namespace

}  // namespace tp::cli
