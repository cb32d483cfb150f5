#include "builder/report_builder.h"

#include "errors/error_record.h"
#include "session/session_p.h"

namespace tp {

namespace {

struct Declaration {
    std::shared_ptr<TReport> report;
    std::vector<std::shared_ptr<TRColumn>> columns;
    std::vector<std::shared_ptr<TRGroup>> groups;
};

}  // namespace

// The builder's part of the session: the reports being declared, innermost last.
struct BuilderStack {
    std::vector<Declaration> declarations;
};

namespace {

std::vector<Declaration>& Stack() {
    return FirstUse(TheSession().builder).declarations;
}

Declaration& Top(const char* operation) {
    if (Stack().empty()) {
        ErrorRecord error("REPORT", 1, "No report is being declared: call RptBegin first",
                          operation);
        throw error;
    }
    return Stack().back();
}

}  // namespace

std::shared_ptr<TReport> RptBegin(TextLines aTitle, TextLines aHeader, TextLines aFooter,
                                  std::vector<std::shared_ptr<TFont>> aFonts,
                                  std::vector<std::shared_ptr<TPen>> aPens, bool lSummary,
                                  std::string cRptFile, std::string cResName, bool lPrinter,
                                  bool lScreen, std::string cFile,
                                  std::shared_ptr<ReportDevice> oDevice,
                                  std::optional<std::string> cName, const std::string& cTitleAlign,
                                  const std::string& cHeaderAlign,
                                  const std::string& cFooterAlign) {
    auto report =
        TReport::New(std::move(aTitle), std::move(aHeader), std::move(aFooter), std::move(aFonts),
                     std::move(aPens), lSummary, std::move(cRptFile), std::move(cResName), lPrinter,
                     lScreen, std::move(cFile), std::move(oDevice), std::move(cName), cTitleAlign,
                     cHeaderAlign, cFooterAlign);
    Stack().push_back({report, {}, {}});
    return report;
}

std::shared_ptr<TRColumn> RptAddColumn(std::optional<TextLines> aTitle, double nCol,
                                       std::optional<std::vector<DataCallback>> aData, double nSize,
                                       std::optional<std::vector<std::string>> aPicture,
                                       FontCallback bDataFont, bool lTotal,
                                       std::function<bool()> bTotalExpr,
                                       std::optional<std::string> cAlign, bool lShadow, bool lGrid,
                                       int nPen) {
    Declaration& top = Top("RptAddColumn");
    auto column = TRColumn::New(
        std::move(aTitle), nCol, std::move(aData), nSize, std::move(aPicture), std::move(bDataFont),
        lTotal, std::move(bTotalExpr), std::move(cAlign), lShadow, lGrid, nPen, top.report.get());
    top.columns.push_back(column);
    return column;
}

std::shared_ptr<TRGroup> RptAddGroup(DataCallback bGroup, TextCallback bHeader,
                                     TextCallback bFooter, FontCallback bFont, bool lEject) {
    Declaration& top = Top("RptAddGroup");
    auto group = TRGroup::New(std::move(bGroup), std::move(bHeader), std::move(bFooter),
                              std::move(bFont), lEject, top.report.get());
    top.groups.push_back(group);
    return group;
}

std::shared_ptr<TReport> RptEnd() {
    Declaration top = std::move(Top("RptEnd"));
    Stack().pop_back();
    for (auto& column : top.columns) top.report->AddColumn(column);
    for (auto& group : top.groups) top.report->AddGroup(group);
    return top.report;
}

std::size_t RptDepth() {
    return Stack().size();
}

}  // namespace tp
