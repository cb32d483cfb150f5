#pragma once

#include <string>
#include <vector>

#include "core/export.h"
#include "errors/error_record.h"

// The error report: the diagnostic text the error trap writes to "Error.log" for one error.
// Everything the text shows is passed in, so the text is a pure function of its inputs; the trap
// gathers the facts of the running program (see errortrap/system_facts.h).
namespace tp {

// The one-line description of an error: "Error BASE/1003  Variable does not exist: NAME".
TP_EXPORT std::string ErrorMessage(const ErrorRecord& error);

// Percentage of free system resources of a kind (0 system, 1 drawing, 2 user). There is no such
// limit here, so every kind reports the same comfortable figure.
TP_EXPORT int GetFreeSystemResources(int kind);

struct TP_EXPORT ReportClock {
    int nYear = 0, nMonth = 0, nDay = 0;
    int nHour = 0, nMinute = 0, nSecond = 0;
};

struct TP_EXPORT StackFrame {
    std::string cName;  // empty: a level without a procedure name, not listed
    int nLine = 0;
};

struct TP_EXPORT ReportVariable {
    char cType = 'U';
    std::string cInfo;  // the value's description
};

struct TP_EXPORT ReportProcedure {
    std::string cName;
    std::vector<ReportVariable> aParams;
    std::vector<ReportVariable> aLocals;
};

struct TP_EXPORT ReportIndex {
    std::string cKey;
    std::string cName;
    bool lCurrent = false;
};

struct TP_EXPORT ReportRelation {
    std::string cExpr;
    std::string cTargetAlias;
};

struct TP_EXPORT ReportTable {
    int nArea = 0;
    std::string cAlias;
    std::string cDriver;
    long nRecNo = 0;
    long nRecCount = 0;
    bool lBof = false;
    bool lEof = false;
    bool lCurrent = false;
    std::vector<ReportIndex> aIndexes;
    std::vector<ReportRelation> aRelations;
};

struct TP_EXPORT ReportMemory {
    long long nInitialData = 0;
    long long nSymbols = 0;
    long long nStack = 0;
    long long nHeap = 0;
    long long nStatics = 0;
    long long nInUse = 0;
    long long nHighest = 0;
};

// Everything an error report shows besides the error itself.
struct TP_EXPORT ErrorReportFacts {
    std::string cProgramPath;
    long long nProgramSize = 0;
    int nHandleCount = 0;
    ReportClock tClock;
    std::vector<StackFrame> aStack;  // innermost level first
    std::string cCpu;
    long long nMemoryKb = 0;
    int nOsMajor = 0, nOsMinor = 0, nOsBuild = 0, nOsPlatform = 0;
    std::vector<std::string> aWindowTitles;  // duplicates are listed once
    std::vector<ReportProcedure> aProcedures;
    std::vector<std::string> aDrivers;
    std::vector<ReportTable> aTables;
    std::vector<std::string> aClasses;
    ReportMemory tMemory;
};

// "   Called from NAME(LINE)" for each named level, innermost first, at most 72; the error dialog
// lists the same lines.
TP_EXPORT std::vector<std::string> StackCallLines(const std::vector<StackFrame>& stack);

// The Application section: program, time and the error description, with the arguments.
TP_EXPORT std::string ReportApplicationSection(const ErrorRecord& error,
                                               const ErrorReportFacts& facts);
// The whole report, every line ended by CR LF.
TP_EXPORT std::string ErrorReportText(const ErrorRecord& error, const ErrorReportFacts& facts);

// Helpers of the report's number notations, shared with its tests. A report is read when
// something has gone wrong, so no figure in it is ever hidden behind asterisks: a count too
// wide for its field widens the field, and a size too wide is written in K, M, G ... (1024 each,
// rounded), the first unit that fits.
TP_EXPORT std::string NumberIn(long long n,
                               int width);  // right-aligned in `width`, wider when it must
TP_EXPORT std::string SizeIn(long long bytes, int width, bool grouped = false);  // "97656250K"
TP_EXPORT std::string SizeWithCommas(long long bytes);  // a field of nine: "9,999,999", " 976,563K"

}  // namespace tp
