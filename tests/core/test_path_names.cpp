#include <gtest/gtest.h>

#include "core/text.h"

namespace tp {
namespace {

TEST(Paths, DirectoryAndBaseNameAreTheTwoSidesOfTheLastSlash) {
    const struct {
        const char* path;
        const char* dir;
        const char* base;
    } cases[] = {
        {"/var/spool/job.pdf", "/var/spool", "job.pdf"},
        {"reports/sales.csv", "reports", "sales.csv"},
        {"sales.csv", ".", "sales.csv"},
        {"/sales.csv", "/", "sales.csv"},
        {"reports/", "reports", ""},
        {"/", "/", ""},
        {"", ".", ""},
        {"C:\\DATA\\SALES.CSV", ".", "C:\\DATA\\SALES.CSV"},  // "\" is no separator by default
        {"a/b\\c.dll", "a", "b\\c.dll"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(DirName(c.path), c.dir);
        EXPECT_EQ(BaseName(c.path), c.base);
    }
}

TEST(Paths, NamesApplicationsGiveMayUseEitherSeparator) {
    const std::pair<const char*, const char*> cases[] = {
        {"C:\\APP\\PREV32.DLL", "PREV32.DLL"},
        {"lib/prev32.dll", "prev32.dll"},
        {"a/b\\c.dll", "c.dll"},
        {"a\\b/c.dll", "c.dll"},
        {"prev32", "prev32"},
        {"dir\\", ""},
    };
    for (const auto& [path, base] : cases) EXPECT_EQ(BaseName(path, "/\\"), base) << path;
}

}  // namespace
}  // namespace tp
