#include <gtest/gtest.h>

#include <vector>

#include "calibration/host.h"
#include "calibration/print_adj.h"
#include "calibration/private_env.h"
#include "calibration/settings_file.h"
#include "printer/print_functions.h"
#include "printer/printer_selection.h"

namespace tp {
namespace {

using testing::PrivateEnv;

// A printer of `dpi` pixels per inch whose printable area is `width` × `height` pixels, its
// offsets `offset` pixels on every side.
PrinterMeasures Printer(double dpi, double width, double height, double offset) {
    // Millimetres follow from the pixels, so the two sizes cannot disagree: 6000 pixels at 600 per
    // inch are 10 inches, or 254 mm.
    PrinterMeasures m;
    m.pixelsPerInchX = dpi;
    m.printableWidthPx = width;
    m.printableHeightPx = height;
    m.printableWidthMm = width / dpi * 25.4;
    m.printableHeightMm = height / dpi * 25.4;
    m.offsetX = offset;
    m.offsetY = offset;
    return m;
}

TEST(Calibration, Arithmetic) {
    struct Case {
        const char* name;
        PrinterMeasures printer;
        std::string multPoint, boxCor, boxCorPol, boxCorH, boxCorPolH;
        int lines;
        std::optional<std::string> prnLinCor;
    } cases[] = {
        // a = b = (600 - 100) / 2 = 250 points: (270 - 250) / 250 = 0.08.
        {"600 ppi, 254 mm, offset 100", Printer(600, 6000, 6000, 100), "2.00", "0.14", "+", "0.04",
         "-", 0, "0"},
        // 1980 / 52.61 = 37.6 -> 38 lines, 22 short of 60.
        {"1980 pixels high", Printer(300, 2400, 1980, 50), "1.00", "0.14", "+", "0.04", "-", -22,
         "22"},
        // Exactly 60 lines: the stored text stays.
        {"3131 pixels high", Printer(300, 2400, 3131, 50), "1.00", "0.14", "+", "0.04", "-", 0,
         std::nullopt},
        {"3182 pixels high", Printer(300, 2400, 3182, 50), "1.00", "0.14", "+", "0.04", "-", 0,
         std::nullopt},
        {"3183 pixels high", Printer(300, 2400, 3183, 50), "1.00", "0.14", "+", "0.04", "-", 0,
         "0"},
        // Offset 0: a = 300, (270 - 300) / 300 = -0.1: vertically -0.04 is "-" 0.04,
        // horizontally -0.14 is "+" 0.14.
        {"no offset", Printer(300, 2400, 3300, 0), "1.00", "0.04", "-", "0.14", "+", 0, "0"},
        // An offset of an inch leaves nothing to measure: no graphics corrections.
        {"offset of an inch", Printer(300, 2400, 3300, 300), "1.00", "0.00", "-", "0.00", "-", 0,
         "0"},
        // The pixels per inch come from a division: 1252 pixels across 106.0027 mm are 300 and
        // 5.7e-14 more, a residue that is no room either (it read as a correction of 4.7e15).
        {"offset of an inch across 1252 pixels", Printer(300, 1252, 3300, 300), "1.00", "0.00", "-",
         "0.00", "-", 0, "0"},
        {"offset of an inch at 360 ppi", Printer(360, 1000, 1000, 360), "1.20", "0.00", "-", "0.00",
         "-", -41, "41"},
        {"360 ppi", Printer(360, 2880, 3600, 0), "1.20", "0.04", "-", "0.14", "+", 0, "0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CalibrationValues v = ComputeCalibration(c.printer);
        EXPECT_EQ(v.multPointText, c.multPoint);
        EXPECT_EQ(v.boxCorText, c.boxCor);
        EXPECT_EQ(v.boxCorPol, c.boxCorPol);
        EXPECT_EQ(v.boxCorHText, c.boxCorH);
        EXPECT_EQ(v.boxCorPolH, c.boxCorPolH);
        EXPECT_EQ(v.lineCorrection, c.lines);
        EXPECT_EQ(v.prnLinCor, c.prnLinCor);
        EXPECT_EQ(v.prnLinPol, "-");
    }
}

// With a resolution of 0 the texts must still be plain zeros, not the result of a division by
// zero. A height of 0 holds 0 lines, which is 60 short of 60.
TEST(Calibration, NothingToMeasureGivesNoCorrection) {
    PrinterMeasures none;  // a context that reports nothing
    CalibrationValues v = ComputeCalibration(none);
    EXPECT_EQ(v.multPointText, "0.00");
    EXPECT_EQ(v.boxCorText, "0.00");
    EXPECT_EQ(v.boxCorHText, "0.00");
    EXPECT_EQ(v.lineCorrection, -60);
}

// 1.005 has no exact binary form and is held slightly below that value, so multiplying by 100 and
// rounding would give 1.00. The expected 1.01 demands that decimal halves are recognised despite
// this.
TEST(Calibration, RoundingHalvesAwayFromZero) {
    struct Case {
        double value;
        int decimals;
        double rounded;
    } cases[] = {{0.145, 2, 0.15}, {-0.145, 2, -0.15}, {2.5, 0, 3},      {-2.5, 0, -3},
                 {37.636, 0, 38},  {0.0849, 2, 0.08},  {1.005, 2, 1.01}, {2, 2, 2}};
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(RoundHalfAway(c.value, c.decimals), c.rounded);
}

// Automatic calibration against a virtual printer of the private printer list.
class PrintAdjTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // 600 ppi, printable 6000 × 6000 pixels (254 mm) with 100-pixel (4.2333 mm) margins.
        env.AddPrinter("Cal600", 600, 254 + 2 * 4.2333333333, 254 + 2 * 4.2333333333, 4.2333333333);
        // 300 ppi, printable 1980 pixels high.
        env.AddPrinter("Short300", 300, 215.9, 167.64 + 2 * 4.2333333333, 4.2333333333);
        SetPrintDefault("Cal600");
        PrinterInit();
        HostFunctions host;
        host.setPlAdj = [this](int n) { adjustments.push_back(n); };
        RegisterHost(host);
    }

    std::string File() const { return env.WorkDir() + "/MyApp.ini"; }
    std::string Key(const std::string& key) const {
        return CalibrationSettings(File(), "MyApp").Get(key, "<none>");
    }

    PrivateEnv env;
    // One entry for each callback, so its size also tells how often a calibration reached the
    // host.
    std::vector<int> adjustments;
};

TEST_F(PrintAdjTest, FirstRunWritesTheValuesAndLaterRunsNothing) {
    PrintAdj("MyApp");
    EXPECT_EQ(Key("MultPoint"), "2.00");
    EXPECT_EQ(Key("BoxCor"), "0.14");
    EXPECT_EQ(Key("BoxCorPol"), "+");
    EXPECT_EQ(Key("BoxCorH"), "0.04");
    EXPECT_EQ(Key("BoxCorPolH"), "-");
    EXPECT_EQ(Key("PrnLinCor"), "0");
    EXPECT_EQ(Key("PrnLinPol"), "-");
    EXPECT_EQ(Key("PrnUpd"), "T");
    EXPECT_EQ(Key("PrinterSpecs"), "Cal600");
    EXPECT_EQ(Key("PrintFontN"), "<none>");
    EXPECT_EQ(Key("Lpt1"), "<none>");
    // 6000 pixels hold more than 60 lines, so the host is told 0, and told it once.
    EXPECT_EQ(adjustments, std::vector<int>{0});

    // Comparing the whole text catches a rewrite of keys that are not checked one by one.
    const std::string before = PrivateEnv::ReadText(File());
    PrintAdj("MyApp");
    EXPECT_EQ(PrivateEnv::ReadText(File()), before);
    EXPECT_EQ(adjustments.size(), 1u);
}

// The first run has stored Cal600, but a forced run measures the present default printer and
// overwrites the stored name.
TEST_F(PrintAdjTest, ForcedRunMeasuresTheCurrentDefaultPrinter) {
    PrintAdj("MyApp");
    SetPrintDefault("Short300");
    PrinterInit();
    PrintAdj("MyApp", true);
    EXPECT_EQ(Key("PrinterSpecs"), "Short300");
    EXPECT_EQ(Key("MultPoint"), "1.00");
    EXPECT_EQ(Key("PrnLinCor"), "22");
    EXPECT_EQ(Key("PrnLinPol"), "-");
    // The host receives the signed number, while the file keeps "22" and its sign "-" under
    // separate keys.
    EXPECT_EQ(adjustments, (std::vector<int>{0, -22}));
}

// The reverse of a forced run: Cal600 is the default, yet the stored name wins. The multiplier
// shows which printer was measured, 300 / 300 = "1.00" rather than the "2.00" of Cal600.
TEST_F(PrintAdjTest, StoredPrinterBecomesTheDefaultAndStaysSo) {
    CalibrationSettings(File(), "MyApp").Set("PrinterSpecs", "Short300");
    PrintAdj("MyApp");
    EXPECT_EQ(PrnGetName(), "Short300");
    EXPECT_EQ(Key("MultPoint"), "1.00");
    EXPECT_EQ(Key("PrinterSpecs"), "Short300");
}

TEST_F(PrintAdjTest, ExactlySixtyLinesKeepsTheStoredLineCorrection) {
    // 3150 pixels at 300 ppi: 59.87 lines, rounded to 60.
    env.AddPrinter("Even300", 300, 215.9, 266.7 + 2 * 4.2333333333, 4.2333333333);
    SetPrintDefault("Even300");
    PrinterInit();
    // A calibration of these printers would not produce 7, so finding it afterwards shows that the
    // stored text was carried through.
    CalibrationSettings(File(), "MyApp").Set("PrnLinCor", "7");
    PrintAdj("MyApp");
    EXPECT_EQ(Key("PrnLinCor"), "7");
    PrintAdj("MyApp", true);  // forced: nothing was read, so the text is empty
    EXPECT_EQ(Key("PrnLinCor"), "");
}

// The name serves both as the file name and as the section in it.
TEST_F(PrintAdjTest, TheDefaultSettingsNameIsVlma) {
    PrintAdj();
    EXPECT_EQ(CalibrationSettings(env.WorkDir() + "/VLMA.ini", "VLMA").Get("PrnUpd", ""), "T");
}

}  // namespace
}  // namespace tp
