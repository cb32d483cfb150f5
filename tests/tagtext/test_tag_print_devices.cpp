#include <gtest/gtest.h>

#include <filesystem>

#include "printer/printer.h"
#include "system/files.h"
#include "tagtext/tag_print_fixture.h"

namespace tp::testing {
namespace {

const std::filesystem::path kSamples =
    std::filesystem::path(TAGPRINT_SOURCE_DIR) / "resources/samples";

// Preview jobs record their pages in page files, handed to the preview at the end.
class PreviewTest : public TagPrintTest {
  protected:
    void SetUp() override {
        TagPrintTest::SetUp();
        SetPreviewHandler([this](std::shared_ptr<TPrinter> device) {
            pageFiles = device->aMeta.value_or(std::vector<std::string>{});
            for (const auto& file : pageFiles) allExisted = allExisted && FileExists(file);
            device->End();
        });
    }

    std::vector<std::string> pageFiles;
    bool allExisted = true;
};

TEST_F(PreviewTest, SamplesPreviewTheirPages) {
    for (const char* file : {"SamplPA1.txt", "SamplPA2.txt", "PRINTEST.TXT", "edit.bmp"})
        std::filesystem::copy_file(kSamples / file, env.WorkDir() + "/" + file);
    struct Case {
        const char* file;
        std::size_t pages;
    } cases[] = {{"SamplPA1.txt", 2}, {"SamplPA2.txt", 3}, {"PRINTEST.TXT", 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        pageFiles.clear();
        job = TTagPrint::New(c.file, "", DemoFontTable(), {}, true);
        EXPECT_TRUE(job->Activate());
        EXPECT_EQ(pageFiles.size(), c.pages);
        EXPECT_TRUE(allExisted);
        // Ending the preview deletes the page files.
        for (const auto& file : pageFiles) EXPECT_FALSE(FileExists(file)) << file;
        EXPECT_TRUE(MessageLog().empty()) << MessageLog().front().text;
    }
}

TEST_F(TagPrintTest, CancelledPrintDialogLeavesTheDefaultPrinter) {
    env.AddPrinter("Jet300", 300, 210, 297, 6.35);
    env.AddPrinter("Laser600", 600, 215.9, 279.4, 4.2333);
    SetPrintDefault("Laser600");
    PrinterInit();
    Settings("MultPoint=1\r\nLpt1=F\r\nPrinterSpecs=Jet300\r\n");
    PushAnswer(Answer::Cancel);
    job = TTagPrint::New("", "nothing\r\n");
    EXPECT_TRUE(job->Activate());  // no report could be made: still true
    EXPECT_EQ(job->nPage, 0);
    EXPECT_EQ(PrnGetName(), "Laser600");
    EXPECT_FALSE(std::filesystem::exists(env.WorkDir() + "/out"));
}

}  // namespace
}  // namespace tp::testing
