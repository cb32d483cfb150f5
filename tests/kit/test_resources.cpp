#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QWidget>

#include "kit/kit.h"
#include "kit/resources_p.h"
#include "support/base_env.h"
#include "support/scoped_locale.h"
#include "system/files.h"

namespace tp {
namespace {

// The bundles are process-wide: every test starts with none loaded, as every test starts from a
// fresh session. The prev32 bundle is the one the build makes, found beside the library as an
// installed copy finds its own.
class ResourcesTest : public ::testing::Test {
  protected:
    void SetUp() override { EnsureApplication(); }
};

TEST_F(ResourcesTest, LibraryNamesMeanOneBundle) {
    const int handle = SetResources("Prev32.dll");
    ASSERT_GE(handle, 32);
    EXPECT_EQ(GetResources(), handle);
    EXPECT_EQ(ResourceRoot(handle), ":/tp/prev32");
    for (const char* name : {"prev32", "PREV32.DLL", "Prev64.dll", "prev64", "lib/prev32.dll"}) {
        EXPECT_EQ(SetResources(name), handle) << name << " is loaded once";
    }
}

// A library name is the bundle's name in any letter case, with the "I" of "PRINTP32" too: under
// a Turkish locale the C library would lower it to itself and find no bundle.
TEST_F(ResourcesTest, LibraryNamesInAnyLetterCaseWhateverTheLocale) {
    const testing::ScopedLocale turkish(testing::kTurkishLocale);
    const int handle = SetResources("printp32");
    ASSERT_GE(handle, 32);
    EXPECT_EQ(ResourceRoot(handle), ":/tp/printp32");
    for (const char* name : {"PRINTP32", "PRINTP32.DLL", "PrintP32.dll", "/opt/app/PRINTP32.DLL",
                             "C:\\APP\\PRINTP32.DLL"}) {
        EXPECT_EQ(SetResources(name), handle) << name;
    }
}

TEST_F(ResourcesTest, PreviewStrings) {
    const int handle = SetResources("Prev32.dll");
    ASSERT_GE(handle, 32);
    for (int id : {3,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17,
                   18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 32}) {
        EXPECT_FALSE(LoadString(handle, id).empty()) << "string " << id;
    }
    EXPECT_EQ(LoadString(handle, 7), "Fi&rst");
    EXPECT_EQ(LoadString(handle, 19), "Page ") << "the blank before the page number is kept";
    EXPECT_NE(LoadString(handle, 5).find("\r\n"), std::string::npos) << "\\n is a line break";
    EXPECT_EQ(LoadString(handle, 31), "");
    EXPECT_EQ(LoadString(handle, 9999), "");
    EXPECT_EQ(LoadString(0, 7), "");
    EXPECT_EQ(LoadString(handle + 100, 7), "");
}

TEST_F(ResourcesTest, FailedLoadKeepsTheCurrentBundle) {
    basetest::ScratchDir scratch;
    // A file of the right name that is not a bundle, searched before the real ones.
    scratch.Write("res/broken.rcc", "not a resource file");
    scratch.env().Set("TAGPRINT_RESOURCES",
                      scratch.Path("res") + ":" + GetEnv("TAGPRINT_RESOURCES"));

    EXPECT_LT(SetResources("absent32.dll"), 32) << "no such bundle anywhere";
    EXPECT_EQ(GetResources(), 0);

    const int handle = SetResources("Prev32.dll");
    ASSERT_GE(handle, 32);
    for (const char* name : {"missing.dll", "broken.dll", "a b.dll", "", ".dll"}) {
        EXPECT_LT(SetResources(name), 32) << name;
        EXPECT_EQ(GetResources(), handle) << name;
    }
}

TEST_F(ResourcesTest, HandlesRestoreAndAreNeverReused) {
    const int handle = SetResources("prev32");
    ASSERT_GE(handle, 32);
    SetResources(0);
    EXPECT_EQ(GetResources(), 0);
    SetResources(handle);
    EXPECT_EQ(GetResources(), handle);
    SetResources(7);  // not a handle: nothing changes
    EXPECT_EQ(GetResources(), handle);

    FreeResources();
    EXPECT_EQ(GetResources(), 0);
    EXPECT_EQ(LoadString(handle, 7), "");
    EXPECT_EQ(ResourceRoot(handle), "");
    const int again = SetResources("prev32");
    ASSERT_GE(again, 32);
    EXPECT_NE(again, handle) << "a handle kept across FreeResources names nothing";
    EXPECT_EQ(LoadString(again, 7), "Fi&rst");
}

TEST_F(ResourcesTest, ImagesByNameInAnyLetterCase) {
    const int handle = SetResources("Prev32.dll");
    ASSERT_GE(handle, 32);
    for (const char* name :
         {"Top", "top", "Two_pages", "UnZoom", "Top.png", "TOP.BMP", "printer2", "Lupa"}) {
        EXPECT_FALSE(LoadResourceImage(handle, name).isNull()) << name;
    }
    EXPECT_EQ(LoadResourceImage(handle, "top2").size(), QSize(16, 16));
    EXPECT_EQ(LoadResourceImage(handle, "printer2").pixelColor(0, 0), QColor(255, 0, 255))
        << "the printer's mask colour is magenta";
    EXPECT_EQ(LoadResourceImage(handle, "zoom2").pixelColor(0, 0), QColor(192, 192, 192));
    EXPECT_TRUE(LoadResourceImage(handle, "NoSuchImage").isNull());
    EXPECT_TRUE(LoadResourceImage(handle, "").isNull());
    EXPECT_TRUE(LoadResourceImage(0, "Top").isNull());
}

TEST_F(ResourcesTest, DialogTemplatesWithControlsById) {
    const int handle = SetResources("Prev32.dll");
    ASSERT_GE(handle, 32);
    for (const char* name : {"PRINT_PROC", "preview_proc"}) {
        std::unique_ptr<QWidget> dialog = LoadDialogTemplate(handle, name);
        ASSERT_NE(dialog, nullptr) << name;
        EXPECT_NE(dialog->findChild<QPushButton*>("id2"), nullptr) << "cancel button";
        EXPECT_NE(dialog->findChild<QLabel*>("id101"), nullptr) << "page number";
    }
    std::unique_ptr<QWidget> print = LoadDialogTemplate(handle, "PRINT");
    ASSERT_NE(print, nullptr);
    EXPECT_NE(print->findChild<QPushButton*>("id101"), nullptr);
    EXPECT_NE(print->findChild<QPushButton*>("id102"), nullptr);
    for (const char* id : {"id103", "id104", "id105"}) {
        EXPECT_NE(print->findChild<QRadioButton*>(id), nullptr) << id;
    }
    for (const char* id : {"id106", "id107"}) {
        EXPECT_NE(print->findChild<QLineEdit*>(id), nullptr) << id;
    }
    EXPECT_EQ(LoadDialogTemplate(handle, "NO_SUCH_DIALOG"), nullptr);
    EXPECT_EQ(LoadDialogTemplate(0, "PRINT"), nullptr);
}

// A template places its controls at fixed positions: its dialog keeps the template's size and
// offers no maximizing into empty space.
TEST_F(ResourcesTest, TemplateDialogsHaveTheirFixedSize) {
    const struct {
        const char* library;
        const char* dialog;
    } cases[] = {{"Prev32.dll", "PRINT"}, {"printp32.dll", "PRINTLEN"}};
    for (const auto& c : cases) {
        const std::unique_ptr<QWidget> dialog =
            LoadDialogTemplate(SetResources(c.library), c.dialog);
        ASSERT_NE(dialog, nullptr) << c.dialog;
        EXPECT_EQ(dialog->minimumSize(), dialog->maximumSize()) << c.dialog;
        EXPECT_EQ(dialog->minimumSize(), dialog->size()) << c.dialog;
        EXPECT_FALSE(dialog->windowFlags() & Qt::WindowMaximizeButtonHint) << c.dialog;
    }
}

}  // namespace
}  // namespace tp
