#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>

// The test programs' entry point: one application object for the whole run, without a display
// and without anyone to answer dialogs. A test program with its own main() keeps it; this one
// is only linked where none is given.
int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    if (!std::getenv("TAGPRINT_NONINTERACTIVE")) setenv("TAGPRINT_NONINTERACTIVE", "1", 1);
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
