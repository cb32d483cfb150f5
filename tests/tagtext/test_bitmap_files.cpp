#include <gtest/gtest.h>

#include <QImage>
#include <filesystem>

#include "calibration/private_env.h"
#include "tagtext/graphic_specs.h"
#include "tagtext/tag_print_fixture.h"

namespace tp::tagtext {
namespace {

using testing::PrivateEnv;
using testing::TagPrintTest;

// A text's bitmaps come from its own directory, then from the current one, in any letter case;
// a name never reaches outside them unless the application allows any path.
TEST(BitmapFiles, BesideTheTextThenInTheCurrentDirectoryOnly) {
    PrivateEnv env;
    namespace fs = std::filesystem;
    const std::string texts = env.WorkDir() + "/texts";
    fs::create_directories(texts);
    fs::create_directories(env.WorkDir() + "/img");
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::black);
    for (const std::string& path :
         {texts + "/Logo.bmp", texts + "/both.bmp", env.WorkDir() + "/both.bmp",
          env.WorkDir() + "/edit.bmp", env.WorkDir() + "/img/Pic.BMP", env.Root() + "/secret.bmp"})
        ASSERT_TRUE(image.save(QString::fromStdString(path), "BMP")) << path;
    PrivateEnv::WriteText(texts + "/bad.bmp", "not an image");
    // Files that begin as images and do not decode were once dropped without a word.
    PrivateEnv::WriteText(texts + "/garbage.bmp", "BM" + std::string(200, '\x7f'));
    std::string huge = "BM" + std::string(52, '\0');  // a header claiming 30000 x 30000 pixels
    huge[10] = 54;
    huge[14] = 40;
    for (const int at : {18, 22}) {
        huge[at] = static_cast<char>(30000 & 0xFF);
        huge[at + 1] = static_cast<char>(30000 >> 8);
    }
    huge[26] = 1;
    huge[28] = 24;
    PrivateEnv::WriteText(texts + "/huge.bmp", huge);
    PrivateEnv::WriteText(texts + "/junk.gif", "GIF89a" + std::string(40, 'j'));

    struct Case {
        std::string name;
        std::string textDir;
        bool anyPath;
        std::string path;     // found; empty: none
        std::string problem;  // the start of the reason when none
    };
    const std::string secret = env.Root() + "/secret.bmp";
    const std::vector<Case> cases = {
        {"LOGO.BMP", texts, false, texts + "/Logo.bmp", ""},
        {"BOTH.BMP", texts, false, texts + "/both.bmp", ""},  // the text's directory first
        {"EDIT.BMP", texts, false, "./edit.bmp", ""},
        {"IMG/PIC.BMP", texts, false, "./img/Pic.BMP", ""},
        {"IMG\\PIC.BMP", "", false, "./img/Pic.BMP", ""},
        {" edit.bmp ", "", false, "./edit.bmp", ""},
        {"LOGO.BMP", "", false, "", "not found in the current directory"},
        {"NONE.BMP", texts, false, "", "not found beside the text (" + texts + ")"},
        {"BAD.BMP", texts, false, "", "cannot be read as an image"},
        {"GARBAGE.BMP", texts, false, "", "cannot be read as an image"},
        {"HUGE.BMP", texts, false, "", "cannot be read as an image"},
        {"JUNK.GIF", texts, false, "", "cannot be read as an image"},
        {"../SECRET.BMP", texts, false, "", "not looked for"},
        {"IMG/../../SECRET.BMP", "", false, "", "not looked for"},
        {secret, texts, false, "", "not looked for"},
        {"C:\\LOGOS\\LOGO.BMP", texts, false, "", "not looked for"},
        {secret, texts, true, secret, ""},
        {"../secret.bmp", "", true, "./../secret.bmp", ""},
        {"", texts, false, "", "no file named"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name + " in " + c.textDir);
        const BitmapFile found = FindBitmapFile(c.name, c.textDir, c.anyPath);
        EXPECT_EQ(found.path, c.path);
        if (c.path.empty()) {
            EXPECT_EQ(found.problem.rfind(c.problem, 0), 0u) << found.problem;
        }
    }
}

// A job tells each bitmap it could not draw once, with the reason; a name that climbs out of the
// text's directory never reaches the device, even when the file is there.
TEST_F(TagPrintTest, MissingBitmapsAreToldOnce) {
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::black);
    ASSERT_TRUE(image.save(QString::fromStdString(env.Root() + "/secret.bmp"), "BMP"));
    ASSERT_TRUE(image.save(QString::fromStdString(env.WorkDir() + "/here.bmp"), "BMP"));
    auto device = Print(
        "<t>Page No. 1\r\n<g 0,0.5,0.3,1.5,1,,logo.bmp>\r\n<g 0,2,0.3,1.5,1,,../secret.bmp>\r\n"
        "<g 0,4,0.3,1.5,1,,HERE.BMP>\r\nPage No. 2\r\n<g 0,0.5,0.3,1.5,1,,logo.bmp>\r\n");
    std::vector<std::string> drawn;
    for (const auto& b : device->bitmaps) drawn.push_back(b.name);
    EXPECT_EQ(drawn, (std::vector<std::string>{"LOGO.BMP", "./here.bmp", "LOGO.BMP"}));
    ASSERT_EQ(job->aBitmapsMissing.size(), 2u);
    EXPECT_EQ(job->aBitmapsMissing[0], "LOGO.BMP: not found in the current directory");
    EXPECT_EQ(job->aBitmapsMissing[1].rfind("../SECRET.BMP: not looked for", 0), 0u);
}

}  // namespace
}  // namespace tp::tagtext
