#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <csignal>
#include <filesystem>

#include "core/encoding.h"
#include "support/base_env.h"
#include "support/other_user.h"
#include "system/files.h"

namespace tp {
namespace {

using basetest::ScratchDir;

TEST(TempDir, FirstSetVariableWithOneTrailingSeparatorDropped) {
    ScratchDir scratch;
    const std::string pages = scratch.Path("pages");
    const std::string other = scratch.Path("other");
    std::filesystem::create_directories(pages);
    std::filesystem::create_directories(other);
    const std::string sys = scratch.Path("sys");

    struct Case {
        const char* what;
        std::optional<std::string> temp, tmp, tmpdir;
        std::string expected;
    };
    const Case cases[] = {
        {"TEMP as it is", pages, other, other, pages},
        {"trailing slash dropped", pages + "/", {}, {}, pages},
        {"trailing backslash dropped", pages + "\\", {}, {}, pages},
        {"TMP when TEMP is unset", {}, pages, other, pages},
        {"TMP when TEMP is empty", "", pages, {}, pages},
        {"TMPDIR last", {}, {}, pages, pages},
        {"missing TEMP is not passed over: system directory", scratch.Path("gone"), pages, {}, sys},
        {"a file is not a directory", scratch.Write("file", "x"), {}, {}, sys},
        {"nothing set: system directory", {}, {}, {}, sys},
    };
    for (const Case& c : cases) {
        basetest::EnvGuard env;
        for (auto [name, value] :
             {std::pair{"TEMP", c.temp}, {"TMP", c.tmp}, {"TMPDIR", c.tmpdir}}) {
            if (value) {
                env.Set(name, *value);
            } else {
                env.Unset(name);
            }
        }
        EXPECT_EQ(TempDir(), c.expected) << c.what;
    }
}

TEST(SystemDir, FromTheEnvironmentAndCreatedOnDemand) {
    ScratchDir scratch;
    scratch.env().Set("TAGPRINT_SYSDIR", scratch.Path("a/b"));
    EXPECT_EQ(GetWinDir(), scratch.Path("a/b"));
    EXPECT_TRUE(IsDir(scratch.Path("a/b")));

    scratch.env().Unset("TAGPRINT_SYSDIR");
    scratch.env().Set("XDG_CONFIG_HOME", scratch.Path("xdg"));
    EXPECT_EQ(GetWinDir(), scratch.Path("xdg/tagprint"));

    scratch.env().Unset("XDG_CONFIG_HOME");
    scratch.env().Set("HOME", scratch.Path("home"));
    EXPECT_EQ(GetWinDir(), scratch.Path("home/.config/tagprint"));
    EXPECT_EQ(TransferDir(), scratch.Path("home/transfer"));
    scratch.env().Set("TAGPRINT_TRANSFER", scratch.Path("t"));
    EXPECT_EQ(TransferDir(), scratch.Path("t"));
}

TEST(Files, ReadExistDeleteAndMakeDir) {
    ScratchDir scratch;
    const std::string file = scratch.Write("f.txt", std::string("a\0b\r\n", 5));
    EXPECT_TRUE(FileExists(file));
    EXPECT_FALSE(IsDir(file));
    EXPECT_TRUE(IsDir(scratch.Root()));
    EXPECT_FALSE(FileExists(scratch.Root()));
    EXPECT_EQ(ReadFile(file), std::string("a\0b\r\n", 5));
    EXPECT_EQ(ReadFile(scratch.Path("missing")), std::nullopt);
    EXPECT_EQ(ReadFile(scratch.Root()), std::nullopt);

    EXPECT_FALSE(DeleteFile(scratch.Root()));
    EXPECT_TRUE(DeleteFile(file));
    EXPECT_FALSE(FileExists(file));
    EXPECT_FALSE(DeleteFile(file));

    EXPECT_TRUE(MakeDir(scratch.Path("x/y/z")));
    EXPECT_TRUE(MakeDir(scratch.Path("x/y/z")));  // already there
    EXPECT_FALSE(MakeDir(scratch.Write("plain", "") + "/sub"));
}

TEST(Files, JoinPath) {
    EXPECT_EQ(JoinPath("/a", "b"), "/a/b");
    EXPECT_EQ(JoinPath("/a/", "b"), "/a/b");
    EXPECT_EQ(JoinPath("/", "b"), "/b");
    EXPECT_EQ(JoinPath("", "b"), "b");
    EXPECT_EQ(JoinPath("/a", ""), "/a");
}

TEST(Files, ResourcePathStartsWithTheEnvironmentThenTheLibrarysInstallation) {
    ScratchDir scratch;
    scratch.env().Set("TAGPRINT_RESOURCES", "/r1:/r2");
    const std::vector<std::string> dirs = ResourcePath();
    ASSERT_GE(dirs.size(), 5u);
    EXPECT_EQ(dirs[0], "/r1");
    EXPECT_EQ(dirs[1], "/r2");
    // The build tree is laid out as an installation: the bundles are found beside the library
    // without a build path compiled in.
    EXPECT_TRUE(FileExists(JoinPath(dirs[2], "prev32.rcc"))) << dirs[2];
}

TEST(WriteFileAtomic, ReplacesContentKeepingPermissions) {
    ScratchDir scratch;
    const std::string path = scratch.Write("settings.ini", "old");
    ::chmod(path.c_str(), 0640);
    ASSERT_TRUE(WriteFileAtomic(path, "new content"));
    EXPECT_EQ(scratch.Read("settings.ini"), "new content");
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(scratch.EntryCount(), 1u) << "no temporary file left beside it";

    EXPECT_TRUE(WriteFileAtomic(scratch.Path("fresh.ini"), ""));
    EXPECT_TRUE(FileExists(scratch.Path("fresh.ini")));
}

TEST(WriteFileAtomic, ThroughALinkReplacesTheTargetAndKeepsTheLink) {
    ScratchDir scratch;
    const std::string target = scratch.Write("real.ini", "old");
    const std::string link = scratch.Path("link.ini");
    std::filesystem::create_symlink(target, link);
    ASSERT_TRUE(WriteFileAtomic(link, "new"));
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(scratch.Read("real.ini"), "new");
}

TEST(WriteFileAtomic, RefusesWhatItCannotReplace) {
    ScratchDir scratch;
    EXPECT_FALSE(WriteFileAtomic("", "x"));
    EXPECT_FALSE(WriteFileAtomic(scratch.Root(), "x"));
    EXPECT_FALSE(WriteFileAtomic(scratch.Path("no/such/dir/f.ini"), "x"));
    EXPECT_FALSE(std::filesystem::exists(scratch.Path("no")));
}

// A write that runs out of room halfway (the file size limit stops it after a few bytes, as a
// full disk would) must leave the old file as it was and no partial file beside it.
TEST(WriteFileAtomic, FailingHalfwayLeavesTheOldFileIntact) {
    ScratchDir scratch;
    const std::string old = "[MyApp]\r\nPrnUpd=T\r\n";
    const std::string path = scratch.Write("MyApp.ini", old);

    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = 8;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool written = WriteFileAtomic(path, std::string(4096, 'x'));
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(written);
    EXPECT_EQ(scratch.Read("MyApp.ini"), old);
    EXPECT_EQ(scratch.EntryCount(), 1u) << "the partial file was removed";
}

// Permissions refuse the write (run as a user, since they do not bind the superuser): the
// failure names the file and the system's reason, and the old file stays as it was.
TEST(WriteFileAtomic, ReadOnlyDirectoryLeavesTheOldFileIntact) {
    ScratchDir scratch;
    const std::string path = scratch.Write("locked/a.ini", "old");
    ::chmod(scratch.Root().c_str(), 0755);
    ::chmod(path.c_str(), 0666);
    ::chmod(scratch.Path("locked").c_str(), 0555);
    const std::string said = testing::AsOtherUser([&] {
        const std::optional<FileFailure> failure = ReplaceFile(path, "new");
        return failure ? failure->Text() : std::string("written");
    });
    ::chmod(scratch.Path("locked").c_str(), 0755);
    EXPECT_EQ(said, "cannot write " + path + ": Permission denied");
    EXPECT_EQ(scratch.Read("locked/a.ini"), "old");
    EXPECT_EQ(scratch.EntryCount("locked"), 1u);
}

TEST(WriteFileAtomic, RewritesKeepModeAndLinks) {
    struct Case {
        const char* what;
        mode_t mode;
        bool link;        // written through a link to the file
        bool dangling;    // the link names a file that is not there yet
        mode_t expected;  // of the file the link names
    };
    const Case cases[] = {
        {"private file", 0600, false, false, 0600},
        {"group-readable file", 0640, false, false, 0640},
        {"link to a private file", 0600, true, false, 0600},
        {"dangling link", 0, true, true, 0644},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDir scratch;
        const std::string target = scratch.Path("real.ini");
        if (!c.dangling) {
            scratch.Write("real.ini", "old");
            ::chmod(target.c_str(), c.mode);
        }
        std::string path = target;
        if (c.link) {
            path = scratch.Path("link.ini");
            std::filesystem::create_symlink("real.ini", path);  // relative, as people make them
        }
        const mode_t mask = ::umask(022);
        const std::optional<FileFailure> failure = ReplaceFile(path, "new");
        ::umask(mask);
        ASSERT_FALSE(failure) << failure->Text();
        EXPECT_EQ(scratch.Read("real.ini"), "new");
        EXPECT_EQ(std::filesystem::is_symlink(path), c.link);
        struct stat st {};
        ASSERT_EQ(::stat(target.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, c.expected);
        EXPECT_EQ(scratch.EntryCount(), c.link ? 2u : 1u) << "no temporary name left";
    }
}

TEST(ReadFile, TellsWhyItCannotRead) {
    ScratchDir scratch;
    const std::string secret = scratch.Write("secret.ini", "x");
    ::chmod(scratch.Root().c_str(), 0755);
    ::chmod(secret.c_str(), 0);
    const std::string said = testing::AsOtherUser([&] {
        FileFailure failure;
        return ReadFile(secret, &failure) ? std::string("read") : failure.Text();
    });
    EXPECT_EQ(said, "cannot read " + secret + ": Permission denied");
    FileFailure missing;
    EXPECT_FALSE(ReadFile(scratch.Path("none.ini"), &missing));
    EXPECT_TRUE(missing.Missing());
    FileFailure directory;
    EXPECT_FALSE(ReadFile(scratch.Root(), &directory));
    EXPECT_FALSE(directory.Missing());
    EXPECT_EQ(directory.Reason(), "Is a directory");
}

TEST(OemToAnsi, Cp437ToCp1252) {
    basetest::EnvGuard env;
    env.Unset("TAGPRINT_OEM_CP");
    struct Case {
        const char* what;
        std::string oem;
        std::string ansi;
    };
    const Case cases[] = {
        {"ASCII and line ends unchanged", "Total:\t12\r\n", "Total:\t12\r\n"},
        {"accented letters", "\x82\x87\xA4\x81\x8E\xE1", "\xE9\xE7\xF1\xFC\xC4\xDF"},
        {"currency and symbols", "\x9C\xF8\xAB", "\xA3\xB0\xBD"},
        {"single box lines keep their look", "\xDA\xC4\xBF\xB3\xC0\xC5\xD9", "+-+|+++"},
        {"no ANSI form: one ? each, columns stay",
         "a\xCD\xBA\xB0\xDB\xFB"
         "b",
         "a?????b"},
    };
    for (const Case& c : cases) EXPECT_EQ(OemToAnsi(c.oem), c.ansi) << c.what;
}

TEST(OemToAnsi, CodePageFromTheEnvironment) {
    basetest::EnvGuard env;
    env.Set("TAGPRINT_OEM_CP", "CP850");
    EXPECT_EQ(OemToAnsi("\x9B\xB0"), "\xF8?");  // o slash; a shade block has no ANSI form
    env.Set("TAGPRINT_OEM_CP", "CP437");
    EXPECT_EQ(OemToAnsi("\x9B"), "\xA2");  // cent sign
    env.Set("TAGPRINT_OEM_CP", "NO-SUCH-PAGE");
    EXPECT_EQ(OemToAnsi("\x82"), "\xE9") << "an unknown code page falls back to CP437";
}

TEST(AnsiUtf8, EveryAnsiByteSurvivesTheRoundTrip) {
    std::string all;
    for (int b = 1; b < 256; ++b) all += static_cast<char>(b);
    EXPECT_EQ(Utf8ToAnsi(AnsiToUtf8(all)), all);
    EXPECT_EQ(AnsiToUtf8("\x80"), "\xE2\x82\xAC");  // euro sign
    EXPECT_EQ(AnsiToUtf8("\xE9t\xE9"), "\xC3\xA9t\xC3\xA9");
    EXPECT_EQ(AnsiToUtf8("\x8D"), "\xC2\x8D");  // soft line break byte kept
}

TEST(AnsiUtf8, TextWithoutAnsiFormBecomesQuestionMarks) {
    EXPECT_EQ(Utf8ToAnsi("\xE6\x97\xA5\xE6\x9C\xAC"), "??");  // two CJK characters
    EXPECT_EQ(Utf8ToAnsi("a\xFF"
                         "b"),
              "a?b");                               // a malformed byte
    EXPECT_EQ(Utf8ToAnsi("a\xC3"), "a?");           // a cut sequence
    EXPECT_EQ(Utf8ToAnsi("\xE2\x80\x94"), "\x97");  // em dash
}

}  // namespace
}  // namespace tp
