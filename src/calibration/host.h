#pragma once

#include <functional>
#include <string>
#include <vector>

#include "core/export.h"

// The host application's side of the tagged-text job and the calibration functions. An
// application registers its own functions once at start-up; any function it leaves unset, and
// every function when nothing is registered, behaves as the demonstration program's.
namespace tp {

struct TP_EXPORT HostFunctions {
    std::function<std::string()> getRefDir;             // reference directory, may be ""
    std::function<std::string()> getIniNam;             // settings name, may be ""
    std::function<std::vector<std::string>()> getASet;  // application settings array
    std::function<void(int)> setPlAdj;                  // stores the line adjustment
};

// Replaces the registered host functions (unset members fall back to the demonstration's).
TP_EXPORT void RegisterHost(HostFunctions host);
// Drops the registration: the demonstration's functions apply again, with a reference directory
// taken afresh from the current directory.
TP_EXPORT void ResetHost();

TP_EXPORT std::string GetRefDir();
TP_EXPORT std::string GetIniNam();
// Element 27 (counted from 1, so index 26) names a directory.
TP_EXPORT std::vector<std::string> GetASet();
TP_EXPORT void SetPlAdj(int nValue);

// --- the demonstration program's values ---

// The settings name of the demonstration program.
inline constexpr const char* kDemoIniName = "MyApp";

// The reference directory the demonstration program derives from a current directory: without
// its leading "/" and, when a "/" remains, the part from that "/" on ("/apps/demo/reports" gives
// "/demo/reports", "/demo" gives "demo").
TP_EXPORT std::string DemoRefDir(const std::string& currentDir);

// The demonstration program's host functions. Its reference directory is taken from the current
// directory now, as the program takes it when it starts.
TP_EXPORT HostFunctions DemoHost();

// The line adjustment last stored by the demonstration's SetPlAdj (0 until then).
TP_EXPORT int DemoLineAdjustment();

}  // namespace tp
