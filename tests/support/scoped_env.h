/*
 * Set() and Unset() note a variable's old value through Remember() before changing it, and the
 * destructor writes the noted values back. The environment belongs to the whole process, so other
 * code sees the changes too while the object lives.
 */
#pragma once

#include <stdlib.h>

#include <map>
#include <optional>
#include <string>

namespace tp::testing {

// Sets environment variables for one test and puts the old values back afterwards.
class ScopedEnv {
  public:
    ScopedEnv() = default;
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;
    ~ScopedEnv() {
        for (const auto& [name, value] : saved_) {
            if (value) {
                ::setenv(name.c_str(), value->c_str(), 1);
            } else {
                ::unsetenv(name.c_str());
            }
        }
    }
    void Set(const std::string& name, const std::string& value) {
        Remember(name);
        ::setenv(name.c_str(), value.c_str(), 1);
    }
    void Unset(const std::string& name) {
        Remember(name);
        ::unsetenv(name.c_str());
    }

  private:
    void Remember(const std::string& name) {
        // The first value noted wins, so setting a name twice still restores what was there before
        // the object.
        if (saved_.count(name)) return;
        const char* old = ::getenv(name.c_str());
        // Copied at once, since a later setenv may invalidate the pointer; nullopt means unset,
        // which differs from empty.
        saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
    }
    std::map<std::string, std::optional<std::string>> saved_;
};

}  // namespace tp::testing
