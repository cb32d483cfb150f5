#include <gtest/gtest.h>

#include "calibration/host.h"
#include "calibration/private_env.h"

namespace tp {
namespace {

// The result starts at the second slash: "/apps/demo" gives "/demo". With a single slash only the
// text after it is left, so "/demo" gives "demo" and "/" gives nothing.
TEST(Host, DemonstrationReferenceDirectory) {
    struct Case {
        std::string current, refDir;
    } cases[] = {
        {"/apps/demo", "/demo"},
        {"/demo", "demo"},
        {"/apps/demo/reports", "/demo/reports"},
        {"/", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(DemoRefDir(c.current), c.refDir) << c.current;
}

TEST(Host, WithoutRegistrationTheDemonstrationValuesApply) {
    testing::PrivateEnv env;
    ResetHost();
    EXPECT_EQ(GetIniNam(), "MyApp");
    EXPECT_TRUE(GetASet().empty());
    EXPECT_EQ(GetRefDir(), DemoRefDir(env.WorkDir()));
    SetPlAdj(-22);
    EXPECT_EQ(DemoLineAdjustment(), -22);
}

TEST(Host, RegisteredFunctionsReplaceTheDemonstrationOnes) {
    int stored = 99;
    HostFunctions host;
    host.getIniNam = [] { return std::string("Payroll"); };
    host.setPlAdj = [&stored](int n) { stored = n; };
    RegisterHost(host);
    EXPECT_EQ(GetIniNam(), "Payroll");
    SetPlAdj(48);
    EXPECT_EQ(stored, 48);
    // A registered setter replaces the demonstration's and does not run beside it.
    EXPECT_EQ(DemoLineAdjustment(), 0);
    // What the application left unset behaves as the demonstration's.
    EXPECT_TRUE(GetASet().empty());
    // Also drops the lambda that refers to the local variable.
    ResetHost();
    EXPECT_EQ(GetIniNam(), "MyApp");
}

}  // namespace
}  // namespace tp
