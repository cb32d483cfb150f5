#include "device/dc.h"
#include "pages/page_text_p.h"
#include "preview_fixture.h"

namespace tp::test {
namespace {

using PageTextTest = PreviewFixture;

// The text of a recorded page is read back with the place it was drawn at.
TEST_F(PageTextTest, RunsOfARecordedPage) {
    auto device = RecordJob(2);
    const std::vector<std::string> files = *device->aMeta;
    const auto page = GetEnhMetaFile(files[1]);
    ASSERT_TRUE(page);
    const preview::PageText runs = preview::ReadPageText(*page);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].text, "Page 2");
    ASSERT_EQ(runs[0].boxes.size(), 6u);
    // Said at row 40, column 40, in characters 24 points (50 pixels at 150 per inch) high: the
    // first character's box starts there and is about as high.
    const QRectF first = runs[0].boxes[0];
    EXPECT_NEAR(first.left(), 40, 1);
    EXPECT_NEAR(first.top(), 40, 2);
    EXPECT_NEAR(first.height(), 50, 8);
    // Each character follows the one before on the same line.
    for (std::size_t i = 1; i < runs[0].boxes.size(); ++i) {
        EXPECT_NEAR(runs[0].boxes[i].left(), runs[0].boxes[i - 1].right(), 0.01);
        EXPECT_EQ(runs[0].boxes[i].top(), first.top());
    }
    EXPECT_GT(runs[0].boxes.back().right(), 40 + 50);  // six characters are wider than one em
    device->End();
}

}  // namespace
}  // namespace tp::test
