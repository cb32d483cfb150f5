#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <thread>

#include "support/base_env.h"
#include "support/other_user.h"
#include "system/files.h"
#include "system/output_file.h"

namespace tp {
namespace {

namespace fs = std::filesystem;
using basetest::ScratchDir;

// Writes `content` to `path` by the output writer; the failure's text, or "written".
std::string Written(const std::string& path, const std::string& content) {
    OutputFile file = OutputFile::Open(path);
    if (file.Write(content)) file.Commit();
    return file.WhatFailed() ? file.WhatFailed()->Text() : "written";
}

mode_t ModeOf(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

std::vector<std::string> Names(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

pid_t GoneProcess() {
    const pid_t gone = ::fork();
    if (gone == 0) ::_exit(0);
    ::waitpid(gone, nullptr, 0);
    return gone;
}

// What the user meant to keep stays: the file's mode, a second hard link, a link to a file in
// another directory, a dangling link (the file it names is made). The fault this guards: "-o"
// replaced the file by a new one, losing all of them.
TEST(OutputFile, KeepsTheModeHardLinksAndSymlinksOfTheTarget) {
    struct Case {
        const char* what;
        enum { Plain, HardLink, Link, Dangling } shape;
        mode_t mode;      // of the file there before
        mode_t expected;  // of the file written
    };
    const Case cases[] = {
        {"a 0600 file keeps 0600", Case::Plain, 0600, 0600},
        {"a group-readable file", Case::Plain, 0640, 0640},
        {"a second hard link sees the new content", Case::HardLink, 0640, 0640},
        {"a link into another directory stays a link", Case::Link, 0600, 0600},
        {"a dangling link makes the file it names", Case::Dangling, 0, 0644},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDir scratch;
        const std::string real = scratch.Path("shared/report.pdf");
        const std::string path = scratch.Path("here/report.pdf");
        fs::create_directories(scratch.Path("shared"));
        fs::create_directories(scratch.Path("here"));
        if (c.shape != Case::Dangling) {
            scratch.Write("shared/report.pdf", "old");
            ::chmod(real.c_str(), c.mode);
        }
        if (c.shape == Case::HardLink) fs::create_hard_link(real, path);
        if (c.shape == Case::Link || c.shape == Case::Dangling)
            fs::create_symlink("../shared/report.pdf", path);
        const std::string written = c.shape == Case::Plain ? real : path;
        const mode_t mask = ::umask(022);
        EXPECT_EQ(Written(written, "new"), "written");
        ::umask(mask);
        EXPECT_EQ(scratch.Read("shared/report.pdf"), "new");
        EXPECT_EQ(ModeOf(real), c.expected);
        if (c.shape == Case::Link || c.shape == Case::Dangling) {
            EXPECT_TRUE(fs::is_symlink(path));
        }
        if (c.shape == Case::HardLink) {
            EXPECT_EQ(fs::hard_link_count(real), 2u);
        }
        EXPECT_EQ(Names(scratch.Path("shared")), std::vector<std::string>{"report.pdf"});
    }
}

// What must never be written is refused before anything is, and stays as it was: an input of
// the run (by any name), a file the user may not write, a directory, a pipe nobody reads.
TEST(OutputFile, RefusesAnInputAReadOnlyFileADirectoryAndAPipeWithoutReader) {
    ScratchDir scratch;
    ::chmod(scratch.Root().c_str(), 0777);
    const std::string db = scratch.Write("shop.db", "the database");
    fs::create_hard_link(db, scratch.Path("other-name.db"));
    fs::create_symlink("shop.db", scratch.Path("link.db"));
    const std::string locked = scratch.Write("locked.pdf", "theirs");
    ::chmod(locked.c_str(), 0444);
    const std::string fifo = scratch.Path("out.fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0666), 0);
    KeepAsInput(db, "the SQLite database shop.db");

    struct Case {
        const char* what;
        std::string path;
        std::string said;
    };
    const Case cases[] = {
        {"the input itself", db,
         "cannot write " + db + ": it is the SQLite database shop.db, which this run reads"},
        {"the input by another name", scratch.Path("other-name.db"),
         "cannot write " + scratch.Path("other-name.db") +
             ": it is the SQLite database shop.db, which this run reads"},
        {"the input through a link", scratch.Path("link.db"),
         "cannot write " + scratch.Path("link.db") +
             ": it is the SQLite database shop.db, which this run reads"},
        {"a directory", scratch.Root(), "cannot open " + scratch.Root() + ": Is a directory"},
        {"a pipe nobody reads", fifo, "cannot open " + fifo + ": it is a pipe no program reads"},
    };
    for (const Case& c : cases) EXPECT_EQ(Written(c.path, "new"), c.said) << c.what;
    ForgetInputs();
    EXPECT_EQ(scratch.Read("shop.db"), "the database");

    // Permissions bind a user, not the superuser: run as one.
    const std::string said = testing::AsOtherUser([&] { return Written(locked, "mine"); });
    EXPECT_EQ(said, "cannot write " + locked + ": Permission denied");
    EXPECT_EQ(scratch.Read("locked.pdf"), "theirs");
    EXPECT_EQ(Names(scratch.Root()),
              (std::vector<std::string>{"link.db", "locked.pdf", "other-name.db", "out.fifo",
                                        "shop.db"}));
}

// The temporary name is short, so any name a file may have can be written: a valid name of 250
// characters once failed "File name too long".
TEST(OutputFile, ANameOfTwoHundredFiftyCharactersIsWritten) {
    ScratchDir scratch;
    const std::string path = scratch.Path(std::string(246, 'n') + ".pdf");
    EXPECT_EQ(Written(path, "content"), "written");
    EXPECT_EQ(ReadFile(path), "content");
    EXPECT_EQ(scratch.EntryCount(), 1u);
}

// Until Commit the target is untouched; given up, nothing of the content is left anywhere.
TEST(OutputFile, NothingReachesTheTargetBeforeCommit) {
    ScratchDir scratch;
    const std::string path = scratch.Write("report.txt", "old");
    {
        OutputFile file = OutputFile::Open(path);
        ASSERT_TRUE(file.Write("half a report"));
        EXPECT_EQ(scratch.Read("report.txt"), "old");
        EXPECT_EQ(scratch.EntryCount(), 1u) << "the content has no name while written";
        char back[4] = {};
        EXPECT_EQ(file.ReadBack(5, back, 3), 3u);
        EXPECT_EQ(std::string(back), "a r");
    }
    EXPECT_EQ(scratch.Read("report.txt"), "old");
    EXPECT_EQ(scratch.EntryCount(), 1u);
}

// A pipe gets the document only once it is whole; a device that is full says so, a full disk
// in the words a user knows.
TEST(OutputFile, APipeGetsTheWholeDocumentAtCommitAndAFullDeviceSaysSo) {
    ScratchDir scratch;
    const std::string fifo = scratch.Path("reader.fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0666), 0);
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    OutputFile file = OutputFile::Open(fifo);
    ASSERT_TRUE(file.Write("%PDF-1.7 whole"));
    char got[32] = {};
    EXPECT_EQ(::read(reader, got, sizeof got), -1) << "nothing before the document is whole";
    EXPECT_EQ(errno, EAGAIN);
    ASSERT_TRUE(file.Commit()) << file.WhatFailed()->Text();
    EXPECT_EQ(::read(reader, got, sizeof got), 14);
    EXPECT_EQ(std::string(got), "%PDF-1.7 whole");
    ::close(reader);

    EXPECT_EQ(Written("/dev/full", "x"),
              "cannot write /dev/full: No space left on device (the disk is full)");
}

// Jobs at once on a numbered name each claim a number of their own, past the names already
// taken (a file, a link); the fault: eight jobs all wrote invoice-1.pdf and seven were lost.
TEST(OutputFile, NumberedNamesAreClaimedOncePerDocument) {
    ScratchDir scratch;
    scratch.Write("out/invoice-2.pdf", "an older job");
    fs::create_symlink("/nowhere", scratch.Path("out/invoice-4.pdf"));
    const auto nameOf = [&](int n) {
        return scratch.Path("out/invoice-" + std::to_string(n) + ".pdf");
    };
    std::vector<OutputFile> jobs;
    for (int job = 0; job < 8; ++job) {
        jobs.push_back(OutputFile::OpenNumbered(nameOf));
        ASSERT_TRUE(jobs.back().Write("job " + std::to_string(job)));
    }
    std::vector<std::string> claimed;
    for (OutputFile& job : jobs) {
        ASSERT_TRUE(job.Commit()) << job.WhatFailed()->Text();
        claimed.push_back(BaseName(job.Path()));
    }
    EXPECT_EQ(claimed, (std::vector<std::string>{"invoice-1.pdf", "invoice-3.pdf", "invoice-5.pdf",
                                                 "invoice-6.pdf", "invoice-7.pdf", "invoice-8.pdf",
                                                 "invoice-9.pdf", "invoice-10.pdf"}));
    for (int job = 0; job < 8; ++job)
        EXPECT_EQ(ReadFile(scratch.Path("out/" + claimed[job])), "job " + std::to_string(job));
    EXPECT_EQ(scratch.Read("out/invoice-2.pdf"), "an older job");
}

// What runs that are gone left: a half-written file is removed, a whole document is kept under a
// name the user can find and named on stderr, never deleted; the files of a running process and
// what is not ours stay.
TEST(OutputFile, LeftoversOfGoneRunsAreRemovedOrKeptAndNamed) {
    ScratchDir scratch;
    const pid_t gone = GoneProcess();
    const std::string g = std::to_string(gone);
    const std::string half = ".report.pdf.tp" + g + "-0.tmp";
    const std::string whole = ".report.pdf.tp" + g + "-1.part";
    const std::string running = ".report.pdf.tp1-0.tmp";  // process 1 is always there
    for (const std::string& name : {half, whole, running}) scratch.Write(name, "content");
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(Written(scratch.Path("other.pdf"), "x"), "written");
    const std::string said = ::testing::internal::GetCapturedStderr();
    const std::string kept = "report.recovered-" + g + ".pdf";
    EXPECT_EQ(Names(scratch.Root()), (std::vector<std::string>{running, "other.pdf", kept}));
    EXPECT_EQ(scratch.Read(kept), "content");
    EXPECT_EQ(said, "tagprint: a run killed as it put its document in place left it whole beside " +
                        scratch.Path("report.pdf") + ": it is kept as " + scratch.Path(kept) +
                        "\n");
}

// Concurrent read-modify-writes under the settings lock all count: eight processes each add one.
TEST(SettingsLock, ConcurrentChangesAreAppliedOneAfterAnother) {
    ScratchDir scratch;
    const std::string counter = scratch.Write("MyApp.ini", "0");
    std::vector<pid_t> children;
    for (int n = 0; n < 8; ++n) {
        const pid_t child = ::fork();
        if (child == 0) {
            const SettingsLock lock(counter);
            const int value = std::stoi(ReadFile(counter).value_or("0"));
            ::usleep(20000);  // long enough for every other process to read the same value
            const bool written = WriteFileAtomic(counter, std::to_string(value + 1));
            ::_exit(lock.Held() && written ? 0 : 1);
        }
        children.push_back(child);
    }
    for (const pid_t child : children) {
        int status = 0;
        ::waitpid(child, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    EXPECT_EQ(scratch.Read("MyApp.ini"), "8");
    // Taken again while held, it is held once more rather than waited for.
    const SettingsLock outer(counter);
    const SettingsLock inner(counter);
    EXPECT_TRUE(outer.Held() && inner.Held());
}

}  // namespace
}  // namespace tp
