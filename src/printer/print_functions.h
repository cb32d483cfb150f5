#pragma once

#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "core/export.h"
#include "printer/printer.h"

namespace tp {

// A printer given by its position in the printer list (from 1) or by part of its name.
using PrinterChoice = std::variant<int, std::string>;

TP_EXPORT std::shared_ptr<TPrinter> PrintBegin(
    const std::string& cDocument = TPrinter::kDefaultDocument, bool lUser = false,
    bool lMeta = false, const std::optional<PrinterChoice>& xModel = std::nullopt,
    bool lModal = false, bool lSelection = false);
TP_EXPORT void PageBegin();
TP_EXPORT void PageEnd();
TP_EXPORT void PrintEnd();
TP_EXPORT std::shared_ptr<TPrinter> CurrentPrintDevice();
// Called by TPrinter::End: whichever device ends, there is no current device afterwards.
TP_EXPORT void ClearCurrentPrintDevice();

TP_EXPORT std::vector<std::string> aGetPrinters();
TP_EXPORT void SetPrintDefault(const std::string& cName);

}  // namespace tp
