#pragma once

#include "core/export.h"

#include <exception>
#include <string>
#include <vector>

namespace tp {

// One runtime error, as the error trap receives it. Every area raises its runtime errors as this
// record so that the trap can write its report and offer retry or default where the raiser allows.
class TP_EXPORT ErrorRecord : public std::exception {
  public:
    // Generic codes the trap treats specially.
    static constexpr int kDivisionByZero = 5;
    static constexpr int kOpenError = 21;
    static constexpr int kAppendLock = 40;

    int GenCode = 0;
    int OsCode = 0;
    std::string SubSystem = "BASE";
    int SubCode = 0;
    int Severity = 2;
    std::string Description;
    std::string FileName;
    std::string Operation;
    std::vector<std::string> Args;  // the failed operation's arguments in their text form
    // The kind letter of each argument ("C" text, "N" number, "D" date, "L" flag, "A" list, ...);
    // an argument without one counts as text.
    std::vector<char> ArgTypes;
    // Return addresses of the calls that led to the record, innermost first, taken when it was
    // made: the trap names these levels, since by the time it runs the raiser has unwound.
    std::vector<void*> Trace;
    bool CanRetry = false;
    bool CanDefault = false;

    ErrorRecord();
    ErrorRecord(std::string subSystem, int subCode, std::string description,
                std::string operation = {}, std::string fileName = {});

    const char* what() const noexcept override;

  private:
    mutable std::string what_;
};

}  // namespace tp
