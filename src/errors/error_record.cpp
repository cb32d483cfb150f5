#include "errors/error_record.h"

#include <utility>

namespace tp {

ErrorRecord::ErrorRecord(std::string subSystem, int subCode, std::string description,
                         std::string operation, std::string fileName)
    : SubSystem(std::move(subSystem)),
      SubCode(subCode),
      Description(std::move(description)),
      FileName(std::move(fileName)),
      Operation(std::move(operation)) {}

const char* ErrorRecord::what() const noexcept {
    // "Error BASE/1003  Variable does not exist: NAME" is how people quote these errors.
    what_ = "Error " + SubSystem + "/" + std::to_string(SubCode) + "  " + Description;
    if (!Operation.empty()) what_ += ": " + Operation;
    if (!FileName.empty()) what_ += " (" + FileName + ")";
    return what_.c_str();
}

}  // namespace tp
