#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <functional>
#include <iterator>

#include "calibration/private_env.h"
#include "calibration/settings_file.h"
#include "errors/error_record.h"
#include "support/other_user.h"
#include "system/ini_file_p.h"

namespace tp {
namespace {

using testing::PrivateEnv;

TEST(SettingsFile, CurrentDirectoryUntilTheSystemDirectoryHoldsOne) {
    PrivateEnv env;
    EXPECT_EQ(LocateSettingsFile("MyApp"), env.WorkDir() + "/MyApp.ini");

    CalibrationSettings first("MyApp");
    EXPECT_EQ(first.Get("BoxCor", ".0"), ".0");  // no file yet: the reader's default
    first.Set("BoxCor", "0.14");
    EXPECT_TRUE(std::filesystem::exists(env.WorkDir() + "/MyApp.ini"));
    EXPECT_FALSE(std::filesystem::exists(env.SysDir() + "/MyApp.ini"));

    PrivateEnv::WriteText(env.SysDir() + "/MyApp.ini", "[MyApp]\nBoxCor=0.50\n");
    CalibrationSettings second("MyApp");
    EXPECT_EQ(second.File(), env.SysDir() + "/MyApp.ini");
    EXPECT_EQ(second.Get("BoxCor", ".0"), "0.50");
    second.Set("PrnUpd", "T");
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
    settings.Set("PrnUpd", "T");
    EXPECT_EQ(file, env.SysDir() + "/MyApp.ini");
    EXPECT_EQ(boxCor, ".0");  // the current directory's file is neither read ...
    EXPECT_EQ(GetPvProfString("MyApp", "PrnUpd", "", env.SysDir() + "/MyApp.ini"), "T");
    // ... nor written
    EXPECT_EQ(GetPvProfString("MyApp", "PrnUpd", "", env.WorkDir() + "/MyApp.ini"), "");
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
    settings.SetAll({{"BoxCor", "0.14"}, {"BoxCorPol", "+"}, {"PrnUpd", "T"}});
    EXPECT_EQ(settings.Get("BoxCor", ""), "0.14");
    EXPECT_EQ(settings.Get("BoxCorPol", ""), "+");
    EXPECT_EQ(settings.Get("PrnUpd", ""), "T");
    EXPECT_EQ(settings.Get("PrintFontN", ""), "F");
    EXPECT_EQ(GetPvProfString("Other", "Key", "", file), "1");
    // Nothing is left beside the file but its lock, which the next change takes.
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(env.WorkDir()))
        names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{".MyApp.ini.lock", "MyApp.ini"}));
}

// The names in `dir` but the settings locks, which stay for the next change to take.
std::vector<std::string> NamesBeside(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        const std::string name = entry.path().filename();
        if (!name.ends_with(".lock")) names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// What a failed change raises: the message the trap and the command line show, with the file.
std::string Raised(const std::function<void()>& change) {
    try {
        change();
    } catch (const ErrorRecord& e) {
        return std::string(e.what()) + (e.CanRetry && e.CanDefault ? " [retry, default]" : "");
    }
    return "no error";
}

// A write that runs out of room (the file size limit stops it, as a full disk would, and binds
// the superuser too) leaves the file as it was and nothing beside it.
TEST(SettingsFile, AFailedChangeLeavesTheFileAsItWas) {
    PrivateEnv env;
    const std::string file = env.WorkDir() + "/MyApp.ini";
    PrivateEnv::WriteText(file, "[MyApp]\nPrnUpd=F\n");
    CalibrationSettings settings("MyApp");
    rlimit saved{};
    ::getrlimit(RLIMIT_FSIZE, &saved);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = 8;
    ::setrlimit(RLIMIT_FSIZE, &small);
    const std::string raised = Raised([&] {
        settings.SetAll({{"PrnLinCor", "22"}, {"PrnUpd", "T"}});
    });
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(raised, "Error SETTINGS/2  Settings file not written: File too large (" + file +
                          ") [retry, default]");
    EXPECT_EQ(PrivateEnv::ReadText(file), "[MyApp]\nPrnUpd=F\n");
    EXPECT_EQ(NamesBeside(env.WorkDir()), std::vector<std::string>{"MyApp.ini"});
}

// Reads and writes the file refuses (as a user: permissions do not bind the superuser) raise
// with the file and the system's reason, instead of passing for defaults or for done.
TEST(SettingsFile, RefusedReadsAndWritesRaiseWithTheReason) {
    struct Case {
        const char* what;
        mode_t dirMode, fileMode;
        bool write;
        const char* raised;
    };
    const Case cases[] = {
        {"read-only directory", 0555, 0644, true,
         "Error SETTINGS/2  Settings file not written: Permission denied ("},
        {"unreadable file, written", 0777, 0200, true,
         "Error SETTINGS/1  Settings file not read: Permission denied ("},
        {"unreadable file, read", 0777, 0200, false,
         "Error SETTINGS/1  Settings file not read: Permission denied ("},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PrivateEnv env;
        const std::string file = env.WorkDir() + "/MyApp.ini";
        PrivateEnv::WriteText(file, "[MyApp]\nPrnUpd=F\n");
        ::chmod(env.Root().c_str(), 0755);
        ::chmod(file.c_str(), c.fileMode);
        ::chmod(env.WorkDir().c_str(), c.dirMode);
        const CalibrationSettings settings(file, "MyApp");
        const std::string said = testing::AsOtherUser([&] {
            return Raised([&] {
                if (c.write) {
                    settings.Set("PrnUpd", "T");
                } else {
                    settings.Get("PrnUpd", "F");
                }
            });
        });
        ::chmod(env.WorkDir().c_str(), 0755);
        ::chmod(file.c_str(), 0644);
        EXPECT_EQ(said, c.raised + file + ") [retry, default]");
        EXPECT_EQ(PrivateEnv::ReadText(file), "[MyApp]\nPrnUpd=F\n");
        EXPECT_EQ(NamesBeside(env.WorkDir()), std::vector<std::string>{"MyApp.ini"});
    }
    PrivateEnv env;
    EXPECT_EQ(CalibrationSettings("MyApp").Get("PrnUpd", "F"), "F") << "a missing file is none";
}

// Several keys at once used to go through a copy renamed over the file, which turned a private
// file into one anybody may read and a link into a plain file.
TEST(SettingsFile, ChangesKeepTheFilesModeAndLink) {
    PrivateEnv env;
    const std::string real = env.SysDir() + "/MyApp.ini";
    PrivateEnv::WriteText(real, "[MyApp]\nPrnUpd=F\n");
    ::chmod(real.c_str(), 0600);
    const std::string link = env.WorkDir() + "/MyApp.ini";
    std::filesystem::create_symlink(real, link);
    const CalibrationSettings settings(link, "MyApp");
    settings.SetAll({{"PrnUpd", "T"}, {"MultPoint", "2.00"}});
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(PrivateEnv::ReadText(real), "[MyApp]\nPrnUpd=T\nMultPoint=2.00\n");
    struct stat st {};
    ASSERT_EQ(::stat(real.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
}

}  // namespace
}  // namespace tp
