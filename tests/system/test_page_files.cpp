#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>

#include "support/base_env.h"
#include "support/other_user.h"
#include "system/page_files_p.h"

namespace tp {
namespace {

namespace fs = std::filesystem;
using basetest::ScratchDir;

std::size_t PageDirectories(const std::string& temp) {
    std::size_t n = 0;
    for (const auto& entry : fs::directory_iterator(temp))
        n += entry.path().filename().string().rfind("tagprint-pages-", 0) == 0;
    return n;
}

// A job in a child process that makes its directory and a page file, tells the parent, then
// either waits to be killed or ends at once without cleaning up (as a kill -9 would leave it).
pid_t JobInChild(const std::string& temp, bool wait) {
    int ready[2];
    if (::pipe(ready) != 0) return -1;
    const pid_t child = ::fork();
    if (child == 0) {
        auto dir = PageDirectory::Create(temp, nullptr);
        if (dir) std::ofstream(dir->Path() + "/fwp0542.emf") << "page";
        ::write(ready[1], "x", 1);
        while (wait) ::pause();
        ::_exit(0);  // no destructor runs
    }
    char c;
    ::read(ready[0], &c, 1);
    ::close(ready[0]);
    ::close(ready[1]);
    return child;
}

TEST(PageFiles, DirectoriesOfJobsThatAreGoneAreRemovedByTheNext) {
    ScratchDir scratch;
    const std::string temp = scratch.Root();
    const pid_t killed = JobInChild(temp, false);
    ::waitpid(killed, nullptr, 0);
    ASSERT_EQ(PageDirectories(temp), 1u);
    const pid_t running = JobInChild(temp, true);
    struct Reaper {
        pid_t pid;
        ~Reaper() {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    } reaper{running};
    EXPECT_EQ(PageDirectories(temp), 1u) << "the next job removed the gone one's";

    auto next = PageDirectory::Create(temp, nullptr);
    ASSERT_TRUE(next);
    EXPECT_EQ(PageDirectories(temp), 2u) << "the running job's stays";
    EXPECT_EQ(fs::status(next->Path()).permissions(), fs::perms::owner_all);

    ::kill(running, SIGKILL);
    ::waitpid(running, nullptr, 0);
    RemoveStalePageDirectories(temp);
    EXPECT_EQ(PageDirectories(temp), 1u);
    next.reset();
    EXPECT_TRUE(fs::is_empty(temp));
}

// What is not a job's page directory of this user is never removed: a link to one, a directory
// with files a job does not make.
TEST(PageFiles, OnlyPageDirectoriesAreSwept) {
    ScratchDir scratch;
    const std::string temp = scratch.Root();
    const pid_t gone = JobInChild(temp, false);
    ::waitpid(gone, nullptr, 0);
    const std::string stale = (*fs::directory_iterator(temp)).path().string();
    scratch.Write("keep/fwp0000.emf", "not a job's");
    fs::create_directory_symlink(scratch.Path("keep"),
                                 temp + "/tagprint-pages-" + std::to_string(gone) + "-link");
    std::ofstream(stale + "/notes.txt") << "someone's";
    RemoveStalePageDirectories(temp);
    EXPECT_TRUE(fs::exists(scratch.Path("keep/fwp0000.emf")));
    EXPECT_TRUE(fs::exists(stale + "/notes.txt"));
    EXPECT_FALSE(fs::exists(stale + "/fwp0542.emf"));
}

// A program that ends at once (the error trap quitting it) removes its open directories; a
// failing one lets go of its locks so that the fresh process writing its report can.
TEST(PageFiles, OpenDirectoriesOfAProgramThatEndsAtOnce) {
    ScratchDir scratch;
    const std::string temp = scratch.Root();
    auto job = PageDirectory::Create(temp, nullptr);
    ASSERT_TRUE(job);
    std::ofstream(job->Path() + "/fwp0001.emf") << "page";
    RemoveOpenPageDirectories();
    EXPECT_TRUE(fs::is_empty(temp));
    job.reset();

    job = PageDirectory::Create(temp, nullptr);
    RemoveStalePageDirectories(temp, ::getpid());
    EXPECT_EQ(PageDirectories(temp), 1u) << "locked: the job is still there";
    ReleasePageDirectoryLocks();
    RemoveStalePageDirectories(temp, ::getpid());
    EXPECT_EQ(PageDirectories(temp), 0u);
}

TEST(PageFiles, AnUnwritableTemporaryDirectoryIsAFailureNamingIt) {
    ScratchDir scratch;
    ::chmod(scratch.Root().c_str(), 0755);
    const std::string said = testing::AsOtherUser([&] {
        FileFailure failure;
        return PageDirectory::Create(scratch.Root(), &failure) ? std::string("made")
                                                               : failure.Text();
    });
    EXPECT_EQ(said, "cannot write " + scratch.Root() + ": Permission denied");
}

}  // namespace
}  // namespace tp
