#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>

#include "support/scoped_env.h"

// Scratch directories and environment variables for the platform base tests: every test gets a
// private directory and puts back every variable it changed.
namespace tp::basetest {

using EnvGuard = tp::testing::ScopedEnv;

class ScratchDir {
  public:
    ScratchDir() {
        char pattern[] = "/tmp/tp-base-XXXXXX";
        root_ = ::mkdtemp(pattern);
        env_.Set("TAGPRINT_SYSDIR", Path("sys"));
    }
    ~ScratchDir() {
        std::error_code ec;
        std::filesystem::permissions(root_, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ec);
        std::filesystem::remove_all(root_, ec);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::string& Root() const { return root_; }
    std::string Path(const std::string& name) const { return root_ + "/" + name; }
    EnvGuard& env() { return env_; }

    std::string Write(const std::string& name, const std::string& text) const {
        const std::string path = Path(name);
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
        return path;
    }
    std::string Read(const std::string& name) const {
        std::ifstream in(Path(name), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    // Names in the root directory, to see that no temporary file was left behind.
    std::size_t EntryCount(const std::string& dir = {}) const {
        const std::string path = dir.empty() ? root_ : Path(dir);
        return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(path),
                                                      std::filesystem::directory_iterator()));
    }

  private:
    std::string root_;
    EnvGuard env_;
};

}  // namespace tp::basetest
