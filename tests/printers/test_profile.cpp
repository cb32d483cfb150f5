#include <gtest/gtest.h>
#include <sys/stat.h>

#include "printers/system_profile_p.h"
#include "support/base_env.h"
#include "system/files.h"
#include "system/ini_text_p.h"

namespace tp {
namespace {

using basetest::ScratchDir;
using namespace std::string_literals;

TEST(IniRead, ProfileRules) {
    const std::string text =
        "; settings of MyApp\r\n"
        "top=before any section\r\n"
        "[MyApp]\r\n"
        "PrnUpd=T\r\n"
        "  BoxCor  =  0.14  \r\n"
        "Quoted=\"  spaced  \"\r\n"
        "Single='x'\r\n"
        "HalfQuote=\"x\r\n"
        "Empty=\r\n"
        "NoEquals\r\n"
        ";PrnLinCor=9\r\n"
        "PrnUpd=F\r\n"
        "[ Other ]\r\n"
        "PrnUpd=O\r\n"
        "[myapp]\r\n"
        "Later=second section of the same name\r\n"
        "[\xC9t\xE9]\r\n"
        "K=accented section\r\n";
    struct Case {
        const char* section;
        const char* key;
        std::string expected;
    };
    const Case cases[] = {
        {"MyApp", "PrnUpd", "T"},           // the first key of a name wins
        {"MYAPP", "prnupd", "T"},           // names match in any letter case
        {"MyApp", "BoxCor", "0.14"},        // names and values trimmed
        {"MyApp", "Quoted", "  spaced  "},  // one pair of quotes removed
        {"MyApp", "Single", "x"},
        {"MyApp", "HalfQuote", "\"x"},
        {"MyApp", "Empty", ""},          // present but empty is not missing
        {"MyApp", "NoEquals", "dflt"},   // a key without value gives the default
        {"MyApp", "PrnLinCor", "dflt"},  // comments are not keys
        {"MyApp", "Later", "dflt"},      // only the first section of a name is read
        {"Other", "PrnUpd", "O"},        // section names trimmed
        {"other", "PrnUpd", "O"},
        {"\xE9T\xC9", "k", "accented section"},  // ANSI letters match in any case too
        {"MyApp", "Missing", "dflt"},
        {"Missing", "PrnUpd", "dflt"},
        {"", "top", "dflt"},  // lines before any section belong to none
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ini::GetString(text, c.section, c.key, "dflt"), c.expected)
            << "[" << c.section << "] " << c.key;
    }
}

TEST(IniRead, EmptyKeyListsKeyNamesEachEndedByNul) {
    const std::string text =
        "[A]\nx=1\n; note\n\nY=2\nbare\n=nameless\n[B]\nz=3\n[Empty]\n; none\n";
    EXPECT_EQ(ini::GetString(text, "a", "", "d"), "x\0Y\0bare\0"s);
    EXPECT_EQ(ini::GetString(text, "B", "", "d"), "z\0"s);
    EXPECT_EQ(ini::GetString(text, "Empty", "", "d"), "d");
    EXPECT_EQ(ini::GetString(text, "Missing", "", "d"), "d");
}

TEST(IniRead, ValuesAreCutTo1023Characters) {
    const std::string longValue(1500, 'v');
    const std::string text = "[S]\nK=" + longValue + "\nExact=" + std::string(1023, 'e') + "\n";
    EXPECT_EQ(ini::GetString(text, "S", "K", ""), std::string(kProfileValueMax, 'v'));
    EXPECT_EQ(ini::GetString(text, "S", "Exact", "").size(), 1023u);
    EXPECT_EQ(ini::GetString(text, "S", "Missing", longValue).size(), 1023u);
}

TEST(IniRead, LineEndsBomAndUnterminatedLastLine) {
    EXPECT_EQ(ini::GetString("\xEF\xBB\xBF[S]\nK=bom", "S", "K", ""), "bom");
    EXPECT_EQ(ini::GetString("[S]\r\nK=crlf\r\n", "S", "K", ""), "crlf");
    EXPECT_EQ(ini::GetString("[S]\nK=last", "S", "K", ""), "last");
    EXPECT_EQ(ini::GetString("", "S", "K", "d"), "d");
}

// Writes change one line or add one, and keep every other byte of the file.
TEST(IniWrite, KeepsEveryOtherLine) {
    struct Case {
        const char* what;
        std::string before;
        const char* section;
        const char* key;
        std::string value;
        std::string after;
    };
    const Case cases[] = {
        {"existing key changed in place, spelling and indentation kept",
         "; top\r\n[MyApp]\r\n  prnupd = F ; old\r\nMultPoint=1\r\n", "MYAPP", "PrnUpd", "T",
         "; top\r\n[MyApp]\r\n  prnupd=T\r\nMultPoint=1\r\n"},
        {"missing key added after the section's last key, before the next section's comment",
         "[A]\r\nx=1\r\n\r\n; about B\r\n[B]\r\ny=2\r\n", "a", "New", "v",
         "[A]\r\nx=1\r\nNew=v\r\n\r\n; about B\r\n[B]\r\ny=2\r\n"},
        {"missing key in an empty section goes right under its header", "[A]\n\n[B]\n", "A", "k",
         "1", "[A]\nk=1\n\n[B]\n"},
        {"missing key in the last section", "[A]\nx=1\n[B]\ny=2\n", "B", "z", "3",
         "[A]\nx=1\n[B]\ny=2\nz=3\n"},
        {"LF file keeps LF", "[A]\nx=1\n", "C", "k", "v", "[A]\nx=1\n\n[C]\nk=v\n"},
        {"CR LF file keeps CR LF", "[A]\r\nx=1\r\n", "C", "k", "v",
         "[A]\r\nx=1\r\n\r\n[C]\r\nk=v\r\n"},
        {"new file uses CR LF", "", "MyApp", "PrnUpd", "T", "[MyApp]\r\nPrnUpd=T\r\n"},
        {"unterminated last line gets its line end first", "[A]\nx=1", "A", "y", "2",
         "[A]\nx=1\ny=2\n"},
        {"unterminated file before a new section", "[A]\nx=1", "B", "y", "2",
         "[A]\nx=1\n\n[B]\ny=2\n"},
        {"blank line already before the end is not doubled", "[A]\nx=1\n\n", "B", "y", "2",
         "[A]\nx=1\n\n[B]\ny=2\n"},
        {"first key of a name changed, a later duplicate left", "[A]\nk=1\nk=2\n", "A", "K", "9",
         "[A]\nk=9\nk=2\n"},
        {"only the first section of a name is written", "[A]\nx=1\n[a]\ny=2\n", "A", "y", "3",
         "[A]\nx=1\ny=3\n[a]\ny=2\n"},
        {"a key without value gets one", "[A]\nbare\n", "A", "Bare", "v", "[A]\nbare=v\n"},
        {"a comment that looks like the key is not the key", "[A]\n;k=1\n", "A", "k", "2",
         "[A]\nk=2\n;k=1\n"},
        {"empty value", "[A]\nk=1\n", "A", "k", "", "[A]\nk=\n"},
        {"BOM kept", "\xEF\xBB\xBF[A]\r\nk=1\r\n", "A", "k", "2", "\xEF\xBB\xBF[A]\r\nk=2\r\n"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ini::SetString(c.before, c.section, c.key, c.value), c.after) << c.what;
    }
}

TEST(IniWrite, ValueWithLineBreaksCannotAddKeysOrSections) {
    const std::string before = "[MyApp]\r\nPrnUpd=F\r\n";
    for (const std::string& evil : {"T\r\n[Evil]\r\nKey=1"s, "T\nPrnLinCor=99"s, "T\r[X]"s}) {
        const std::string after = ini::SetString(before, "MyApp", "PrnUpd", evil);
        EXPECT_EQ(after, "[MyApp]\r\nPrnUpd=T\r\n");
        EXPECT_EQ(ini::GetString(after, "Evil", "Key", "none"), "none");
        EXPECT_EQ(ini::GetString(after, "MyApp", "PrnLinCor", "none"), "none");
    }
    EXPECT_EQ(ini::SetString("", "A", "k", "\r\nx=1"), "[A]\r\nk=\r\n");
}

TEST(IniWrite, NamesThatWouldChangeOtherLinesAreRefused) {
    for (const char* section : {"", "  ", "A]B", "A\r\n[B", "A\nB"}) {
        EXPECT_FALSE(ini::WritableSection(section)) << section;
    }
    for (const char* key : {"", " ", "a=b", "k\r\nx", "k\ny", ";c", "[s"}) {
        EXPECT_FALSE(ini::WritableKey(key)) << key;
    }
    EXPECT_TRUE(ini::WritableSection("My App"));
    EXPECT_TRUE(ini::WritableKey("Box Cor"));
}

TEST(PrivateProfile, ReadsAndWritesTheNamedFile) {
    ScratchDir scratch;
    const std::string file = scratch.Path("MyApp.ini");
    EXPECT_EQ(GetPvProfString("MyApp", "PrnUpd", "F", file), "F");  // no file yet

    ASSERT_TRUE(WritePProString("MyApp", "PrnUpd", "T", file));
    ASSERT_TRUE(WritePProString("MyApp", "BoxCor", "0.14", file));
    EXPECT_EQ(scratch.Read("MyApp.ini"), "[MyApp]\r\nPrnUpd=T\r\nBoxCor=0.14\r\n");
    EXPECT_EQ(GetPvProfString("myapp", "boxcor", "0", file), "0.14");
    EXPECT_EQ(GetPvProfString("MyApp", "", "", file), "PrnUpd\0BoxCor\0"s);

    ::chmod(file.c_str(), 0600);
    ASSERT_TRUE(WritePProString("MyApp", "PrnUpd", "F", file));
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(scratch.EntryCount(), 2u) << "the file and its lock, no temporary file";
}

TEST(PrivateProfile, BareNameIsInTheSystemDirectory) {
    ScratchDir scratch;
    ASSERT_TRUE(WritePProString("S", "k", "v", "Bare.ini"));
    EXPECT_EQ(scratch.Read("sys/Bare.ini"), "[S]\r\nk=v\r\n");
    EXPECT_EQ(GetPvProfString("S", "k", "", "Bare.ini"), "v");
}

TEST(PrivateProfile, FailedWritesChangeNothing) {
    ScratchDir scratch;
    const std::string file = scratch.Write("a.ini", "[S]\nk=1\n");
    EXPECT_FALSE(WritePProString("S", "k\nx", "2", file));
    EXPECT_FALSE(WritePProString("S]", "k", "2", file));
    EXPECT_FALSE(WritePProString("S", "k", "2", ""));
    EXPECT_FALSE(WritePProString("S", "k", "2", scratch.Path("missing/dir/a.ini")));
    EXPECT_FALSE(WritePProString("S", "k", "2", scratch.Root()));  // a directory
    EXPECT_EQ(scratch.Read("a.ini"), "[S]\nk=1\n");
}

// --- the system profile ---------------------------------------------------------------------

// A private system directory and printer list, and a spooler socket nobody listens on, so that
// only the printers a test writes exist.
class SystemProfileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        scratch_.env().Set("TAGPRINT_PRINTERS", scratch_.Path("printers.ini"));
        scratch_.env().Set("CUPS_SERVER", scratch_.Path("no-spooler.sock"));
        scratch_.env().Set("HOME", scratch_.Root());
    }
    void WritePrinters(const std::string& text) { scratch_.Write("printers.ini", text); }
    ScratchDir scratch_;
};

TEST_F(SystemProfileTest, DevicesComeFromThePrinterListNotTheFile) {
    WritePrinters("[Laser600]\nResolution=600\n[Draft]\nResolution=300\n");
    scratch_.Write("sys/win.ini", "[Devices]\nStale=old,LPT1:\n");

    EXPECT_EQ(GetProfString("Devices"), "Laser600\0Draft\0PDF\0"s);
    EXPECT_EQ(GetProfString("devices", "laser600"), "PDF,virtual:Laser600");
    EXPECT_EQ(GetProfString("DEVICES", "PDF"), "PDF,PDF:");
    EXPECT_EQ(GetProfString("Devices", "Stale", "none"), "none");
}

TEST_F(SystemProfileTest, DefaultDeviceIsTheFirstPrinterUntilOneIsWritten) {
    WritePrinters("[Laser600]\nResolution=600\n[Draft]\nResolution=300\n");
    // The test spooler has no default printer, so the first of the list stands in.
    EXPECT_EQ(GetProfString("windows", "device"), "Laser600,PDF,virtual:Laser600");

    ASSERT_TRUE(WriteProfString("windows", "device", "Draft,PDF,virtual:Draft"));
    EXPECT_EQ(GetProfString("Windows", "Device"), "Draft,PDF,virtual:Draft");
    EXPECT_EQ(scratch_.Read("sys/win.ini"), "[windows]\r\ndevice=Draft,PDF,virtual:Draft\r\n");

    // An emptied entry is no choice: the spooler's side decides again.
    ASSERT_TRUE(WriteProfString("windows", "device", ""));
    EXPECT_EQ(GetProfString("windows", "device"), "Laser600,PDF,virtual:Laser600");
}

TEST_F(SystemProfileTest, NoPrintersNoDefaultDevice) {
    WritePrinters("[Options]\nBuiltIn=0\n");
    EXPECT_EQ(GetProfString("windows", "device"), "");
    EXPECT_EQ(GetProfString("Devices", "", "none"), "none");
}

TEST_F(SystemProfileTest, OtherEntriesAreTheFile) {
    ASSERT_TRUE(WriteProfString("intl", "sDecimal", ","));
    EXPECT_EQ(GetProfString("Intl", "SDECIMAL", "."), ",");
    EXPECT_EQ(GetProfString("intl", "sList", ";"), ";");
    EXPECT_EQ(SystemProfilePath(), scratch_.Path("sys/win.ini"));
}

}  // namespace
}  // namespace tp
