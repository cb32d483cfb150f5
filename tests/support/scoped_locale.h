#pragma once

#include <clocale>
#include <string>

namespace tp::testing {

// The process's C library locale set to `name` for one test, when the system has that locale;
// the locale before comes back afterwards. Case mapping, character classes and the decimal
// point of the C library follow it, which is what code with its own rules must not depend on.
class ScopedLocale {
  public:
    explicit ScopedLocale(const char* name) {
        if (const char* current = std::setlocale(LC_ALL, nullptr)) saved_ = current;
        active_ = std::setlocale(LC_ALL, name) != nullptr;
    }
    ScopedLocale(const ScopedLocale&) = delete;
    ScopedLocale& operator=(const ScopedLocale&) = delete;
    ~ScopedLocale() { std::setlocale(LC_ALL, saved_.c_str()); }
    // Whether the locale was set: false where the system does not have it.
    bool active() const { return active_; }

  private:
    std::string saved_ = "C";
    bool active_ = false;
};

// A locale whose upper case of "i" is not "I" ("İ", which is no single byte, so the C library
// leaves "i" as it is) and whose lower case of "I" is not "i" ("ı"); it writes numbers with a
// decimal comma.
inline constexpr const char* kTurkishLocale = "tr_TR.UTF-8";

}  // namespace tp::testing
