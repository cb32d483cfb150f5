#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kit/kit.h"
#include "kit/launch_p.h"
#include "support/scoped_env.h"

namespace tp {
namespace {

// The editor gets the file as one argument whatever it holds, and never through a shell.
TEST(Launch, TheEditorGetsTheFileAsOneArgument) {
    struct Case {
        const char* visual;
        std::string command;
        std::string started;
    };
    const Case cases[] = {
        {"", "EDIT.COM SamplPA1.txt", "xdg-open SamplPA1.txt"},
        {"", "EDIT.COM My Report.txt", "xdg-open \"My Report.txt\""},
        {"vi", "edit \"My Report.txt\"", "vi \"My Report.txt\""},
        {"code --wait", "EDIT.COM  /home/ann/Q1 sales; rm -rf ~.txt ",
         "code --wait \"/home/ann/Q1 sales; rm -rf ~.txt\""},
        {"vi", "EDIT.COM -c:q!.txt", "vi ./-c:q!.txt"},
        {"vi", "EDIT.COM", "vi"},
        {"", "notepad a b", "notepad a b"},
    };
    ASSERT_FALSE(IsInteractive());
    for (const Case& c : cases) {
        testing::ScopedEnv env;
        env.Set("VISUAL", c.visual);
        env.Unset("EDITOR");
        ClearLaunchLog();
        EXPECT_TRUE(WinExec(c.command));
        EXPECT_EQ(LaunchLog(), std::vector<std::string>{c.started}) << c.command;
    }
}

}  // namespace
}  // namespace tp
