#pragma once
// The builder/ area: reports built by calls: RptBegin … RptEnd, and the command line's generic
// table. It may use: report. The map of all areas is docs/architecture.md.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/export.h"
#include "report/rcolumn.h"
#include "report/report.h"
#include "report/rgroup.h"

// Declaring a report: RptBegin opens it, RptAddColumn and RptAddGroup declare its columns and
// groups, RptEnd adds them to the report in the order declared. Reports under declaration are
// kept on a process-wide stack, so a report can be declared while another one is.
namespace tp {

// The arguments of TReport::New.
TP_EXPORT std::shared_ptr<TReport> RptBegin(
    TextLines aTitle = {}, TextLines aHeader = {}, TextLines aFooter = {},
    std::vector<std::shared_ptr<TFont>> aFonts = {}, std::vector<std::shared_ptr<TPen>> aPens = {},
    bool lSummary = false, std::string cRptFile = {}, std::string cResName = {},
    bool lPrinter = false, bool lScreen = false, std::string cFile = {},
    std::shared_ptr<ReportDevice> oDevice = nullptr,
    std::optional<std::string> cName = std::nullopt, const std::string& cTitleAlign = "CENTER",
    const std::string& cHeaderAlign = "LEFT", const std::string& cFooterAlign = "LEFT");

// The first twelve arguments of TRColumn::New; the column belongs to the report on top of the
// stack but joins its column list only at RptEnd. Raises ErrorRecord when no report is open.
TP_EXPORT std::shared_ptr<TRColumn> RptAddColumn(
    std::optional<TextLines> aTitle = std::nullopt, double nCol = 0,
    std::optional<std::vector<DataCallback>> aData = std::nullopt, double nSize = 0,
    std::optional<std::vector<std::string>> aPicture = std::nullopt, FontCallback bDataFont = {},
    bool lTotal = false, std::function<bool()> bTotalExpr = {},
    std::optional<std::string> cAlign = std::nullopt, bool lShadow = false, bool lGrid = false,
    int nPen = 1);

// The five arguments of TRGroup::New. Raises ErrorRecord when no report is open.
TP_EXPORT std::shared_ptr<TRGroup> RptAddGroup(DataCallback bGroup = {}, TextCallback bHeader = {},
                                               TextCallback bFooter = {}, FontCallback bFont = {},
                                               bool lEject = false);

// Adds the pending columns, then the pending groups, closes the declaration and returns the
// report. Raises ErrorRecord when no report is open.
TP_EXPORT std::shared_ptr<TReport> RptEnd();

// Reports under declaration (for diagnostics and tests).
TP_EXPORT std::size_t RptDepth();

}  // namespace tp
