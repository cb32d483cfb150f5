#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>

#include "session/session_p.h"

namespace {

// Every test starts from the process-wide state of a program that has just started, whatever
// the tests before it left: no scripted answers or logged messages, no printer selection, no
// loaded bundles, no registered handlers, fresh printer lists. A test that needs a piece of
// state sets it itself. What a test leaves goes when it ends, with its fixture: a handler that
// refers to the fixture is never called after it.
class FreshSession : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override { tp::ResetForTests(); }
    void OnTestEnd(const ::testing::TestInfo&) override { tp::ResetForTests(); }
};

}  // namespace

// The test programs' entry point: one application object for the whole run, without a display
// and without anyone to answer dialogs. A test program with its own main() keeps it; this one
// is only linked where none is given.
int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    if (!std::getenv("TAGPRINT_NONINTERACTIVE")) setenv("TAGPRINT_NONINTERACTIVE", "1", 1);
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new FreshSession);
    return RUN_ALL_TESTS();
}
