#include "calibration/host.h"

#include <optional>
#include <utility>

#include "session/session_p.h"
#include "system/files.h"

namespace tp {

// The host functions' part of the session.
struct HostRegistry {
    HostFunctions registered;
    std::optional<HostFunctions> demo;  // made on first use, as the program makes it at start
    int demoLineAdjustment = 0;         // what the demonstration's SetPlAdj stored last

    const HostFunctions& Demo() {
        if (!demo) demo = DemoHost();
        return *demo;
    }
};

namespace {

HostRegistry& Host() {
    return FirstUse(TheSession().host);
}

}  // namespace

void RegisterHost(HostFunctions host) {
    Host().registered = std::move(host);
}

void ResetHost() {
    Host().registered = {};
    Host().demo.reset();
}

std::string GetRefDir() {
    auto& host = Host();
    return host.registered.getRefDir ? host.registered.getRefDir() : host.Demo().getRefDir();
}

std::string GetIniNam() {
    auto& host = Host();
    return host.registered.getIniNam ? host.registered.getIniNam() : host.Demo().getIniNam();
}

std::vector<std::string> GetASet() {
    auto& host = Host();
    return host.registered.getASet ? host.registered.getASet() : host.Demo().getASet();
}

void SetPlAdj(int nValue) {
    auto& host = Host();
    if (host.registered.setPlAdj)
        host.registered.setPlAdj(nValue);
    else
        host.Demo().setPlAdj(nValue);
}

std::string DemoRefDir(const std::string& currentDir) {
    std::string dir = currentDir;
    // The leading "/" goes first so that the search below finds the next one. "/" alone gives an
    // empty string.
    if (!dir.empty() && dir.front() == '/') dir.erase(0, 1);
    if (auto slash = dir.find('/'); slash != std::string::npos) dir.erase(0, slash);
    return dir;
}

HostFunctions DemoHost() {
    HostFunctions host;
    host.getRefDir = [refDir = DemoRefDir(CurDir())] { return refDir; };
    host.getIniNam = [] { return std::string(kDemoIniName); };
    host.getASet = [] { return std::vector<std::string>{}; };
    host.setPlAdj = [](int nValue) { Host().demoLineAdjustment = nValue; };
    return host;
}

int DemoLineAdjustment() {
    return Host().demoLineAdjustment;
}

}  // namespace tp
