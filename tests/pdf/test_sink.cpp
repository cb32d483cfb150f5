#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <optional>

#include "pdf/pdf_tools.h"
#include "pdf/sink.h"
#include "pdf/writer.h"

namespace tp::pdf {
namespace {

namespace fs = std::filesystem;
using tools::ReadFile;
using tools::ScratchDir;
using tools::WriteFile;

using tools::Arial;

// A document of `pages` pages with some text on each.
bool WriteDocument(std::unique_ptr<Sink> sink, int pages, std::string* error = nullptr) {
    Writer writer(std::move(sink), "Sink", "tests");
    for (int page = 0; page < pages; ++page) {
        writer.BeginPage(595, 842);
        for (int line = 0; line < 40; ++line) {
            writer.Text(40, 40 + line * 18, Arial(), 10, 1,
                        U"Line " + std::u32string(1, U'A' + line % 26) + U" of a long page", {});
        }
        writer.EndPage();
    }
    const bool ok = writer.Close();
    if (error) *error = writer.Error();
    return ok;
}

std::vector<std::string> Entries(const ScratchDir& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir.path())) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

TEST(PdfSink, AFullDeviceIsAFailureWithItsReason) {
    std::string error;
    EXPECT_FALSE(WriteDocument(FileSink("/dev/full"), 3, &error));
    EXPECT_EQ(error, "cannot write /dev/full: No space left on device (the disk is full)");
}

TEST(PdfSink, AFileIsReplacedOnlyWhenTheDocumentIsWhole) {
    ScratchDir dir;
    const std::string path = dir.File("report.pdf");
    WriteFile(path, "the old report");
    ::chmod(path.c_str(), 0640);

    {  // abandoned: a writer destroyed without Close
        // The destructor runs at the end of this block and has to drop the new content, leaving
        // the old file and no extra entry.
        Writer writer(FileSink(path), "Abandoned", "tests");
        writer.BeginPage(100, 100);
        writer.Text(10, 10, Arial(), 10, 1, U"never finished", {});
        writer.EndPage();
    }
    EXPECT_EQ(ReadFile(path), "the old report");
    EXPECT_EQ(Entries(dir), std::vector<std::string>{"report.pdf"});

    // A write that fails half-way: the file may not grow past a few kilobytes.
    {
        struct sigaction ignore {
        }, old{};
        // Going over RLIMIT_FSIZE raises SIGXFSZ, which ends the process by default; with the
        // signal ignored, the write fails with EFBIG, the "File too large" below.
        ignore.sa_handler = SIG_IGN;
        ::sigaction(SIGXFSZ, &ignore, &old);
        rlimit limit{}, saved{};
        ::getrlimit(RLIMIT_FSIZE, &saved);
        limit = saved;
        // Just the soft limit is lowered, since an unprivileged process could not raise the hard
        // one again. Limit and handler go back before the checks, so that they do not affect what
        // the test framework writes.
        limit.rlim_cur = 4096;
        ::setrlimit(RLIMIT_FSIZE, &limit);
        std::string error;
        const bool ok = WriteDocument(FileSink(path), 20, &error);
        ::setrlimit(RLIMIT_FSIZE, &saved);
        ::sigaction(SIGXFSZ, &old, nullptr);
        EXPECT_FALSE(ok);
        EXPECT_EQ(error, "cannot write " + path + ": File too large");
    }
    EXPECT_EQ(ReadFile(path), "the old report");
    EXPECT_EQ(Entries(dir), std::vector<std::string>{"report.pdf"});

    std::string error;
    ASSERT_TRUE(WriteDocument(FileSink(path), 2, &error)) << error;
    EXPECT_EQ(ReadFile(path).substr(0, 5), "%PDF-");
    // These three bits are 0640, the mode given to the old file, so the replacement has to carry
    // the mode over.
    EXPECT_EQ(fs::status(path).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(Entries(dir), std::vector<std::string>{"report.pdf"});
}

// A job killed while writing leaves nothing behind: until the document is whole it has no name.
TEST(PdfSink, ADocumentBeingWrittenHasNoNameYet) {
    ScratchDir dir;
    const std::string path = dir.File("report.pdf");
    Writer writer(FileSink(path), "Unfinished", "tests");
    for (int page = 0; page < 3; ++page) {
        writer.BeginPage(595, 842);
        writer.Text(40, 40, Arial(), 10, 1, U"a page written to the disk", {});
        writer.EndPage();
    }
    EXPECT_EQ(Entries(dir), std::vector<std::string>{});
    ASSERT_TRUE(writer.Close()) << writer.Error();
    EXPECT_EQ(Entries(dir), std::vector<std::string>{"report.pdf"});
}

TEST(PdfSink, ALinkIsWrittenThroughToItsTarget) {
    ScratchDir dir;
    fs::create_directory(dir.path() / "shared");
    const std::string target = dir.File("shared/report.pdf"), link = dir.File("report.pdf");
    WriteFile(target, "old");
    // A relative link target is resolved from the link's own directory, so this reaches the file
    // written above.
    fs::create_symlink("shared/report.pdf", link);
    std::string error;
    ASSERT_TRUE(WriteDocument(FileSink(link), 1, &error)) << error;
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(ReadFile(target).substr(0, 5), "%PDF-");
    EXPECT_EQ(Entries(dir), (std::vector<std::string>{"report.pdf", "shared"}));
}

TEST(PdfSink, AFileThatCannotBeCreatedIsAFailureWithItsReason) {
    ScratchDir dir;
    struct Case {
        std::string path, error;
    } cases[] = {
        {dir.File("missing/report.pdf"),
         "cannot create " + dir.File("missing/report.pdf") + ": No such file or directory"},
        {dir.path().string() + "/", "cannot open " + dir.path().string() + "/: Is a directory"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(WriteDocument(FileSink(c.path), 1, &error)) << c.path;
        EXPECT_EQ(error, c.error);
    }
    EXPECT_TRUE(Entries(dir).empty());
}

// The sink keeps its first failure as a value naming the output, the step and errno; what fails
// after it (every later write, the finish) leaves it as it was.
TEST(PdfSink, TheFirstFailureIsKeptWithItsPathStepAndErrno) {
    ScratchDir dir;
    const std::string missing = dir.File("missing/report.pdf");
    std::string memory;
    // A device is written once the document is whole: its failure shows when it finishes.
    struct Case {
        const char* what;
        std::unique_ptr<Sink> sink;
        std::optional<Failure> before, after;  // before any write, after writing and finishing
        bool writesFail = true;                // when it fails, it fails from the first write
    } cases[] = {
        {"a full device", FileSink("/dev/full"), std::nullopt,
         Failure{"/dev/full", ENOSPC, Failure::Step::Write}, false},
        {"a file that cannot be created", FileSink(missing),
         Failure{missing, ENOENT, Failure::Step::Create},
         Failure{missing, ENOENT, Failure::Step::Create}},
        {"a closed descriptor", FdSink(-1, "the spooler"),
         Failure{"the spooler", 0, Failure::Step::Write, "closed"},
         Failure{"the spooler", 0, Failure::Step::Write, "closed"}},
        {"memory", MemorySink(memory), std::nullopt, std::nullopt},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.sink->WhatFailed(), c.before);
        const bool writes = !c.after || !c.writesFail;
        EXPECT_EQ(c.sink->Write("%PDF-1.7\n"), writes);
        EXPECT_EQ(c.sink->Write("more"), writes);
        EXPECT_EQ(c.sink->Finish(), !c.after);
        EXPECT_EQ(c.sink->WhatFailed(), c.after);
        EXPECT_EQ(c.sink->Error(), c.after ? c.after->Text() : "");
    }
}

TEST(PdfSink, AReaderThatWentAwayEndsTheDocumentNotTheProgram) {
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    ::close(ends[0]);
    std::string error;
    // With the read end closed, a write raises SIGPIPE and fails with EPIPE. The test process must
    // outlive that and get the reason as text.
    EXPECT_FALSE(WriteDocument(FdSink(ends[1], "the spooler"), 2, &error));
    EXPECT_EQ(error, "cannot write the spooler: Broken pipe");
    sigset_t pending;
    sigpending(&pending);
    // A SIGPIPE that was blocked and left pending would strike later, once unblocked.
    EXPECT_FALSE(sigismember(&pending, SIGPIPE));
}

TEST(PdfSink, APipeGetsTheWholeDocument) {
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    ScratchDir dir;
    const std::string path = dir.File("from-pipe.pdf");
    // The reader copies the pipe to a file while the document is written.
    const pid_t reader = ::fork();
    // A pipe holds a limited amount, so a second process drains it while the parent writes. The
    // child closes its copy of the write end; otherwise its read would not see the end of the
    // data.
    if (reader == 0) {
        ::close(ends[1]);
        FILE* out = std::fopen(path.c_str(), "wb");
        char buffer[4096];
        ssize_t n;
        while ((n = ::read(ends[0], buffer, sizeof buffer)) > 0) std::fwrite(buffer, 1, n, out);
        // fclose flushes the stream, which _exit does not do; _exit also skips the exit handlers
        // inherited from the test program.
        std::fclose(out);
        ::_exit(0);
    }
    ::close(ends[0]);
    std::string error;
    // The test does not close ends[1] itself: waitpid below returns after the reader sees end of
    // file, so the sink has to close the descriptor it was given.
    EXPECT_TRUE(WriteDocument(FdSink(ends[1]), 30, &error)) << error;
    int status = 0;
    ::waitpid(reader, &status, 0);
    const auto check = tools::RunTool("qpdf --check " + tools::Quote(path));
    EXPECT_EQ(check.status, 0) << check.output;
}

}  // namespace
}  // namespace tp::pdf
