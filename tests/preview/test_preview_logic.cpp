#include <gtest/gtest.h>

#include "preview_widgets/preview_logic_p.h"

namespace tp::preview {
namespace {

TEST(PreviewPaging, MovesAndRefusals) {
    struct Case {
        PageMove move;
        int current;
        int count;
        std::optional<int> expected;
    };
    const Case cases[] = {
        {PageMove::Next, 1, 1, std::nullopt},  // a one-page job: Next refused
        {PageMove::Last, 1, 1, std::nullopt},  // and Last
        {PageMove::Previous, 1, 1, std::nullopt},
        {PageMove::First, 1, 1, std::nullopt},
        {PageMove::Next, 3, 9, 4},
        {PageMove::Next, 9, 9, std::nullopt},
        {PageMove::Previous, 3, 9, 2},
        {PageMove::Previous, 1, 9, std::nullopt},
        {PageMove::First, 5, 9, 1},
        {PageMove::First, 1, 9, std::nullopt},
        {PageMove::Last, 5, 9, 9},
        {PageMove::Last, 9, 9, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MovePage(c.move, c.current, c.count), c.expected)
            << static_cast<int>(c.move) << " from " << c.current << " of " << c.count;
    }
}

TEST(PreviewPaging, PageLabel) {
    EXPECT_EQ(PageLabelText("Page ", 1, 9), "Page 1 / 9");
    EXPECT_EQ(PageLabelText("Page ", 9999, 12000), "Page 9999 / 12000");
    // Above four digits the number shows as asterisks; the count is shown as it is.
    EXPECT_EQ(PageLabelText("Page ", 10000, 12000), "Page **** / 12000");
}

TEST(PreviewPaging, TwoPagesNeedAPortraitPageAndASecondPage) {
    EXPECT_FALSE(CanShowTwoPages(1, false));
    EXPECT_FALSE(CanShowTwoPages(5, true));
    EXPECT_TRUE(CanShowTwoPages(2, false));
    // Landscape is a printable width at least as large as the height.
    EXPECT_TRUE(IsLandscape(200, 200));
    EXPECT_TRUE(IsLandscape(270.9, 207.4));
    EXPECT_FALSE(IsLandscape(207.4, 270.9));
}

TEST(PreviewLayout, ViewRectangles) {
    struct Case {
        const char* name;
        LayoutInput in;
        ViewRect view1;
        bool showView2;
        ViewRect view2;
    };
    const Case cases[] = {
        // H = 800 − 90 = 710, h = (710 − 40) × 0.4 = 268.
        {"portrait", {1000, 800}, {40, 232, 710, 768}, false, {}},
        // Landscape: k = 0.8, h = 536; the left edge stops at 10 and the right at W − 20.
        {"landscape", {1000, 800, false, false, true}, {40, 10, 710, 980}, false, {}},
        // Large fonts leave 110 below.
        {"large fonts", {1000, 800, false, false, false, true}, {40, 240, 690, 760}, false, {}},
        // Zoomed at factor 1: W − 20 = 980, h = 980 × 0.47 = 460.6; H keeps its size.
        {"zoomed 1", {1000, 800, true, false, false, false, 1}, {40, 29, 710, 950}, false, {}},
        // Zoomed at factor 3: the horizontal bar takes 20 from H as well.
        {"zoomed 3", {1000, 800, true, false, false, false, 3}, {40, 29, 690, 950}, false, {}},
        // Two pages: h = min(670 × 0.4, 940 / 4) = 235; the second view lies W / 2 further.
        {"two pages", {1000, 800, false, true}, {40, 15, 710, 485}, true, {40, 515, 710, 985}},
    };
    for (const Case& c : cases) {
        const ViewLayout layout = ComputeLayout(c.in);
        EXPECT_EQ(layout.view1, c.view1) << c.name;
        EXPECT_EQ(layout.showView2, c.showView2) << c.name;
        if (c.showView2) {
            EXPECT_EQ(layout.view2, c.view2) << c.name;
        }
    }
}

TEST(PreviewScroll, ZoomedRanges) {
    EXPECT_EQ(ZoomedVerticalRange(1), (ScrollBar{1, 20, 1}));
    EXPECT_FALSE(ZoomedHorizontalRange(1).visible());
    EXPECT_EQ(ZoomedVerticalRange(3), (ScrollBar{1, 60, 1}));
    EXPECT_EQ(ZoomedHorizontalRange(3), (ScrollBar{1, 60, 1}));
}

TEST(PreviewScroll, Steps) {
    // A 2000-pixel page on a 1 to 20 bar: one position is 100 pixels, 0.5 on the 0 to 10 scale.
    struct Case {
        const char* name;
        ScrollBar bar;
        ScrollDirection direction;
        bool page;
        int position;
        std::optional<double> origin;
        int thumbAfter;
    };
    const Case cases[] = {
        {"line down", {1, 20, 1}, ScrollDirection::Forward, false, 0, 0.5, 2},
        {"line up", {1, 20, 5}, ScrollDirection::Back, false, 0, 1.5, 4},
        {"page down", {1, 20, 1}, ScrollDirection::Forward, true, 0, 1.0, 3},
        // Page Up from position 2: the step of 2 would go above the top; the view shows 0.
        {"page up near the top", {1, 20, 2}, ScrollDirection::Back, true, 0, 0.0, 1},
        {"up at the top", {1, 20, 1}, ScrollDirection::Back, false, 0, std::nullopt, 1},
        // Forward at the far end does nothing: the view stays where the thumb shows it.
        {"down at the end", {1, 20, 20}, ScrollDirection::Forward, false, 0, std::nullopt, 20},
        {"page down near the end", {1, 20, 19}, ScrollDirection::Forward, true, 0, 9.5, 20},
        {"drag", {1, 20, 3}, ScrollDirection::Drag, false, 11, 5.0, 11},
        // Factor 3: a page step is 6 positions of 33 pixels.
        {"page step at factor 3", {1, 60, 1}, ScrollDirection::Forward, true, 0, 0.99, 7},
        // A hidden bar has no unit to step by.
        {"hidden bar", {0, 0, 0}, ScrollDirection::Forward, false, 0, std::nullopt, 0},
        {"hidden bar back", {0, 0, 0}, ScrollDirection::Back, false, 0, std::nullopt, 0},
    };
    for (const Case& c : cases) {
        ScrollBar bar = c.bar;
        const std::optional<double> origin = ScrollStep(bar, 2000, c.direction, c.page, c.position);
        ASSERT_EQ(origin.has_value(), c.origin.has_value()) << c.name;
        if (origin) {
            EXPECT_NEAR(*origin, *c.origin, 1e-9) << c.name;
        }
        EXPECT_EQ(bar.pos, c.thumbAfter) << c.name;
    }
}

TEST(PreviewScroll, ThumbAndOriginAgree) {
    const ScrollBar bar{1, 60, 1};
    for (int pos = 1; pos <= 60; ++pos) {
        ScrollBar at = bar;
        at.pos = pos;
        EXPECT_EQ(ThumbForOrigin(bar, 3000, OriginForThumb(at, 3000)), pos);
    }
    EXPECT_EQ(ThumbForOrigin(ScrollBar{}, 3000, 5), 0);
}

TEST(PreviewInput, Keys) {
    struct Case {
        int key;
        bool zoomed;
        int horizontalMax;
        ViewAction expected;
    };
    const Case cases[] = {
        {VK_HOME, false, 0, ViewAction::FirstPage},
        {VK_END, false, 0, ViewAction::LastPage},
        {VK_PRIOR, false, 0, ViewAction::PreviousPage},
        {VK_NEXT, false, 0, ViewAction::NextPage},
        {VK_UP, false, 0, ViewAction::None},
        {VK_DOWN, false, 0, ViewAction::None},
        {VK_LEFT, false, 0, ViewAction::None},
        {VK_RIGHT, false, 60, ViewAction::None},
        {VK_HOME, true, 0, ViewAction::ScrollHome},
        {VK_END, true, 0, ViewAction::ScrollEnd},
        {VK_PRIOR, true, 0, ViewAction::PageUp},
        {VK_NEXT, true, 0, ViewAction::PageDown},
        {VK_UP, true, 0, ViewAction::LineUp},
        {VK_DOWN, true, 0, ViewAction::LineDown},
        {VK_LEFT, true, 0, ViewAction::LineLeft},
        {VK_RIGHT, true, 0, ViewAction::None},  // factor 1: nothing to the right
        {VK_RIGHT, true, 60, ViewAction::LineRight},
        {65, true, 60, ViewAction::None},
        {65, false, 0, ViewAction::None},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ActionForKey(c.key, c.zoomed, c.horizontalMax), c.expected)
            << "key " << c.key << (c.zoomed ? " zoomed" : "");
    }
}

TEST(PreviewInput, Wheel) {
    const ScrollBar top{1, 20, 1};
    const ScrollBar middle{1, 20, 10};
    const ScrollBar bottom{1, 20, 20};
    struct Case {
        int keys;
        int delta;
        bool zoomed;
        ScrollBar bar;
        ViewAction expected;
    };
    const Case cases[] = {
        {kMiddleButton, 120, false, {}, ViewAction::FirstPage},
        {kMiddleButton, -120, false, {}, ViewAction::LastPage},
        {0, 120, false, {}, ViewAction::PreviousPage},
        {0, -120, false, {}, ViewAction::NextPage},
        {0x08, -120, false, {}, ViewAction::NextPage},  // other keys do not count
        {kMiddleButton, 120, true, middle, ViewAction::PageUp},
        {kMiddleButton, -120, true, middle, ViewAction::PageDown},
        {0, 120, true, middle, ViewAction::LineUp},
        {0, -120, true, middle, ViewAction::LineDown},
        {0, 120, true, top, ViewAction::None},
        {kMiddleButton, 120, true, top, ViewAction::None},
        {0, -120, true, bottom, ViewAction::None},  // down at the last position: nothing
        {kMiddleButton, -120, true, bottom, ViewAction::None},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ActionForWheel(c.keys, c.delta, c.zoomed, c.bar), c.expected)
            << "keys " << c.keys << " delta " << c.delta << (c.zoomed ? " zoomed" : "") << " at "
            << c.bar.pos;
    }
}

TEST(PreviewPrintFields, Rules) {
    // First page: 1 to the current last page.
    EXPECT_TRUE(FirstPageAccepted(1, 9));
    EXPECT_TRUE(FirstPageAccepted(5, 5));
    EXPECT_FALSE(FirstPageAccepted(0, 9));
    EXPECT_FALSE(FirstPageAccepted(6, 5));
    // Last page: the current first page to the page count.
    EXPECT_TRUE(LastPageAccepted(9, 3, 9));
    EXPECT_TRUE(LastPageAccepted(3, 3, 9));
    EXPECT_FALSE(LastPageAccepted(2, 3, 9));
    EXPECT_FALSE(LastPageAccepted(10, 3, 9));

    EXPECT_EQ(PageFieldValue("42"), 42);
    EXPECT_EQ(PageFieldValue(" 7 "), 7);
    EXPECT_EQ(PageFieldValue("99999"), 99999);
    EXPECT_EQ(PageFieldValue("100000"), 0);  // more than five digits
    EXPECT_EQ(PageFieldValue(""), 0);
    EXPECT_EQ(PageFieldValue("3a"), 0);
    EXPECT_EQ(PageFieldValue("-3"), 0);
}

TEST(PreviewPrintReport, PagesPrintedAndWhereTheyWent) {
    struct Pages {
        PrintOption option;
        int first, last, count, expected;
    };
    const Pages pages[] = {
        {PrintOption::All, 1, 9, 9, 9},    {PrintOption::Current, 1, 9, 9, 1},
        {PrintOption::Range, 3, 5, 9, 3},  {PrintOption::Range, 9, 9, 9, 1},
        {PrintOption::Range, 7, 12, 9, 3},  // cut to the job, as the print cuts it
        {PrintOption::Range, 0, 2, 9, 2},  {PrintOption::Range, 6, 5, 9, 0},
    };
    for (const Pages& c : pages) {
        EXPECT_EQ(PagesPrinted(c.option, c.first, c.last, c.count), c.expected)
            << static_cast<int>(c.option) << " " << c.first << "-" << c.last;
    }

    EXPECT_EQ(PrintDestinationText("Laser600", 1), "Printer: Laser600, 1 copy");
    EXPECT_EQ(PrintDestinationText("Laser600", 3), "Printer: Laser600, 3 copies");
    EXPECT_EQ(PrintDestinationText("PDF", 1, "out/a.pdf"), "Printer: PDF, 1 copy, to out/a.pdf");
    EXPECT_EQ(PrintDestinationText("PDF", 0), "Printer: PDF, 1 copy");  // a mode without copies

    EXPECT_EQ(PrintedStatusText(3, "Virt300", "/home/ann/out/Report-1.pdf"),
              "Printed 3 pages on Virt300: /home/ann/out/Report-1.pdf");
    EXPECT_EQ(PrintedStatusText(1, "Office", "job Office-12"),
              "Printed 1 page on Office: job Office-12");
    EXPECT_EQ(PrintedStatusText(2, "Office", ""), "Printed 2 pages on Office");

    using Files = std::vector<std::string>;
    EXPECT_EQ(ExportedStatusText(Files{"Report.pdf"}), "Exported to Report.pdf");
    EXPECT_EQ(ExportedStatusText(Files{"p-2.png", "p-3.png"}),
              "Exported 2 files: p-2.png, p-3.png");
    EXPECT_EQ(ExportedStatusText(Files{"p-1.png", "p-2.png", "p-3.png", "p-4.png"}),
              "Exported 4 files: p-1.png ... p-4.png");
    EXPECT_EQ(ExportedStatusText(Files{}), "Nothing was exported");
}

}  // namespace
}  // namespace tp::preview
