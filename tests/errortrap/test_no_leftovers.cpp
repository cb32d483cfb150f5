#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "system/files.h"

namespace tp {
namespace {

// The error trap's tests write their reports into private directories only: when the program
// ends, no report has appeared in the working directory or been rewritten in the user's
// transfer directory.
class NoReportsLeft : public ::testing::Environment {
  public:
    void SetUp() override {
        local_ = Stamp(JoinPath(CurDir(), "Error.log"));
        transfer_ = Stamp(JoinPath(TransferDir(), "Error.log"));
    }
    void TearDown() override {
        EXPECT_EQ(Stamp(JoinPath(CurDir(), "Error.log")), local_)
            << "a test wrote Error.log into the working directory";
        EXPECT_EQ(Stamp(JoinPath(TransferDir(), "Error.log")), transfer_)
            << "a test wrote Error.log into " << TransferDir();
    }

  private:
    // When the file was last changed, in nanoseconds; 0 when it is not there.
    static long long Stamp(const std::string& path) {
        struct stat st {};
        if (::stat(path.c_str(), &st) != 0) return 0;
        return st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec;
    }
    long long local_ = 0;
    long long transfer_ = 0;
};

const auto* const kNoReportsLeft = ::testing::AddGlobalTestEnvironment(new NoReportsLeft);

}  // namespace
}  // namespace tp
