#include "errors/error_record.h"

#include <execinfo.h>

#include <utility>

namespace tp {

namespace {

constexpr int kMaxTraceLevels = 80;

// Only addresses are taken here; names and lines are looked up by the trap when it reports.
std::vector<void*> TraceHere() {
    std::vector<void*> trace(kMaxTraceLevels);
    const int n = backtrace(trace.data(), kMaxTraceLevels);
    trace.resize(n > 0 ? n : 0);
    return trace;
}

}  // namespace

ErrorRecord::ErrorRecord() : Trace(TraceHere()) {}

ErrorRecord::ErrorRecord(std::string subSystem, int subCode, std::string description,
                         std::string operation, std::string fileName)
    : SubSystem(std::move(subSystem)),
      SubCode(subCode),
      Description(std::move(description)),
      FileName(std::move(fileName)),
      Operation(std::move(operation)),
      Trace(TraceHere()) {}

const char* ErrorRecord::what() const noexcept {
    // "Error BASE/1003  Variable does not exist: NAME" is how people quote these errors.
    what_ = "Error " + SubSystem + "/" + std::to_string(SubCode) + "  " + Description;
    if (!Operation.empty()) what_ += ": " + Operation;
    if (!FileName.empty()) what_ += " (" + FileName + ")";
    return what_.c_str();
}

ErrorRecord RecordOf(const Failure& failure, std::string subSystem, int subCode,
                     std::string description, std::string operation, FailureShown shown) {
    std::string fileName;
    switch (shown) {
        case FailureShown::ReasonAndPath: {
            const std::string reason = failure.Reason();
            if (description.empty()) {
                description = reason;
            } else if (!reason.empty()) {
                description += ": " + reason;
            }
            fileName = failure.path;
            break;
        }
        case FailureShown::Message:
            fileName = failure.Text();
            break;
    }
    ErrorRecord record(std::move(subSystem), subCode, std::move(description), std::move(operation),
                       std::move(fileName));
    if (failure != Failure{}) record.Cause = failure;
    return record;
}

}  // namespace tp
