#include <gtest/gtest.h>

#include <filesystem>

#include "calibration/private_env.h"
#include "calibration/settings_file.h"
#include "platform/profile.h"

namespace tp {
namespace {

using testing::PrivateEnv;

TEST(SettingsFile, CurrentDirectoryUntilTheSystemDirectoryHoldsOne) {
    PrivateEnv env;
    EXPECT_EQ(LocateSettingsFile("MyApp"), env.WorkDir() + "/MyApp.ini");

    CalibrationSettings first("MyApp");
    EXPECT_EQ(first.Get("BoxCor", ".0"), ".0");  // no file yet: the reader's default
    ASSERT_TRUE(first.Set("BoxCor", "0.14"));
    EXPECT_TRUE(std::filesystem::exists(env.WorkDir() + "/MyApp.ini"));
    EXPECT_FALSE(std::filesystem::exists(env.SysDir() + "/MyApp.ini"));

    PrivateEnv::WriteText(env.SysDir() + "/MyApp.ini", "[MyApp]\nBoxCor=0.50\n");
    CalibrationSettings second("MyApp");
    EXPECT_EQ(second.File(), env.SysDir() + "/MyApp.ini");
    EXPECT_EQ(second.Get("BoxCor", ".0"), "0.50");
    ASSERT_TRUE(second.Set("PrnUpd", "T"));
    EXPECT_EQ(GetPvProfString("MyApp", "PrnUpd", "", env.SysDir() + "/MyApp.ini"), "T");
    EXPECT_EQ(GetPvProfString("MyApp", "PrnUpd", "", env.WorkDir() + "/MyApp.ini"), "");
}

// A program that keeps its settings in a directory of its own finds and creates them there
// only, never in the current directory.
TEST(SettingsFile, InTheProgramsOwnDirectory) {
    PrivateEnv env;
    PrivateEnv::WriteText(env.WorkDir() + "/MyApp.ini", "[MyApp]\nBoxCor=0.50\n");
    SetSettingsDirectory(env.SysDir());
    const std::string file = LocateSettingsFile("MyApp");
    CalibrationSettings settings("MyApp");
    const std::string boxCor = settings.Get("BoxCor", ".0");
    const bool written = settings.Set("PrnUpd", "T");
    SetSettingsDirectory({});
    EXPECT_EQ(file, env.SysDir() + "/MyApp.ini");
    EXPECT_EQ(boxCor, ".0");  // the current directory's file is not read ...
    EXPECT_TRUE(written);
    EXPECT_EQ(GetPvProfString("MyApp", "PrnUpd", "", env.SysDir() + "/MyApp.ini"), "T");
    EXPECT_EQ(GetPvProfString("MyApp", "PrnUpd", "", env.WorkDir() + "/MyApp.ini"),
              "");                                                        // nor written
    EXPECT_EQ(LocateSettingsFile("MyApp"), env.SysDir() + "/MyApp.ini");  // the usual rule again
}

TEST(SettingsFile, NumberTexts) {
    struct Case {
        double value;
        int width, decimals;
        bool trimmed;
        std::string text;
        double readBack;
    } cases[] = {
        {0.14, 4, 2, false, "0.14", 0.14},  // BoxCor as automatic calibration writes it
        {0.14, 5, 2, true, "0.14", 0.14},   // ... and as the adjustment dialog writes it
        {2, 5, 2, true, "2.00", 2},         // MultPoint
        {0.5, 4, 2, false, "0.50", 0.5},
        {0.145, 4, 2, false, "0.15", 0.15},  // halves away from zero
        {10.25, 4, 2, false, "****", 0},     // too wide for its field: reads back as 0
        {100, 2, 0, true, "**", 0},          // a line correction of 100 or more
        {7, 2, 0, true, "7", 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::string text = SettingsNumberText(c.value, c.width, c.decimals, c.trimmed);
        EXPECT_EQ(text, c.text);
        EXPECT_DOUBLE_EQ(SettingsNumber(text), c.readBack);
    }
    EXPECT_DOUBLE_EQ(SettingsNumber(" 0.14"), SettingsNumber("0.14"));
}

TEST(SettingsFile, CorrectionSigns) {
    struct Case {
        std::string size, polarity;
        double value;
    } cases[] = {
        {"0.10", "+", -0.1}, {"0.10", "-", 0.1},    {"0.10", "", 0.1}, {"0.10", "+ ", 0.1},
        {".0", "-", 0},      {" 0.25", "+", -0.25}, {"abc", "+", 0},   {"****", "-", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size + " " + c.polarity);
        EXPECT_DOUBLE_EQ(SignedCorrection(c.size, c.polarity), c.value);
    }
}

TEST(SettingsFile, SeveralKeysAreWrittenAsOneChangeAndKeepTheRest) {
    PrivateEnv env;
    const std::string file = env.WorkDir() + "/MyApp.ini";
    PrivateEnv::WriteText(file, "[Other]\nKey=1\n[MyApp]\nPrintFontN=F\nBoxCor=9.99\n");
    CalibrationSettings settings("MyApp");
    ASSERT_TRUE(settings.SetAll({{"BoxCor", "0.14"}, {"BoxCorPol", "+"}, {"PrnUpd", "T"}}));
    EXPECT_EQ(settings.Get("BoxCor", ""), "0.14");
    EXPECT_EQ(settings.Get("BoxCorPol", ""), "+");
    EXPECT_EQ(settings.Get("PrnUpd", ""), "T");
    EXPECT_EQ(settings.Get("PrintFontN", ""), "F");
    EXPECT_EQ(GetPvProfString("Other", "Key", "", file), "1");
    // Nothing is left beside the file.
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(env.WorkDir())) {
        (void)entry;
        ++files;
    }
    EXPECT_EQ(files, 1);
}

TEST(SettingsFile, AFailedChangeLeavesTheFileAsItWas) {
    PrivateEnv env;
    const std::string file = env.WorkDir() + "/MyApp.ini";
    PrivateEnv::WriteText(file, "[MyApp]\nPrnUpd=F\n");
    // The copy the keys go into cannot be made: a directory that cannot be removed holds its name.
    const std::string copy = file + ".batch-" + std::to_string(::getpid());
    std::filesystem::create_directories(copy + "/busy");
    CalibrationSettings settings("MyApp");
    EXPECT_FALSE(settings.SetAll({{"PrnLinCor", "22"}, {"PrnUpd", "T"}}));
    EXPECT_EQ(PrivateEnv::ReadText(file), "[MyApp]\nPrnUpd=F\n");
}

}  // namespace
}  // namespace tp
