// Finding text in the preview window: the find bar, the occurrences found from the recorded
// pages, F3 and Shift+F3 through them, the highlight on the page.
#include <QAbstractButton>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>

#include "device/drawing_objects.h"
#include "preview_fixture.h"
#include "preview_widgets/find_bar_p.h"
#include "preview_widgets/page_view_p.h"

namespace tp::test {
namespace {

class Find : public PreviewFixture {
  protected:
    // A job whose page n says "Page n" at the top and, on the pages listed in `seeds`, "Seeds"
    // once for each time the page is listed, lower down.
    PreviewWindow* OpenJob(int pages, const std::vector<int>& seeds) {
        auto device = TPrinter::New("Find test", false, true, std::string(kPortrait));
        auto font = TFont::New("Arial", 0, -12, device->hDC.get());
        for (int page = 1; page <= pages; ++page) {
            device->StartPage();
            device->Say(40, 40, "Page " + std::to_string(page), font);
            int row = 200;
            for (int p : seeds) {
                if (p != page) continue;
                device->Say(row, 100, "Seeds", font);
                row += 900;  // far apart, so that a magnified page must scroll between them
            }
            device->EndPage();
        }
        PreviewWindow* w = Open(device);
        if (!w) return nullptr;
        w->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(w));
        return w;
    }

    static void Key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(QApplication::focusWidget(), static_cast<Qt::Key>(key), modifiers);
        QApplication::processEvents();
    }

    // The pages of the occurrences, as F3 goes through them.
    static std::vector<int> PagesVisited(PreviewWindow* w, int presses, bool back = false) {
        std::vector<int> pages;
        for (int i = 0; i < presses; ++i) {
            Key(Qt::Key_F3, back ? Qt::ShiftModifier : Qt::NoModifier);
            pages.push_back(w->nCurPage());
        }
        return pages;
    }

    // Whether the view shows the highlight of the current occurrence over `box` (page pixels):
    // some of its pixels are orange.
    static bool HighlightedAt(PreviewWindow* w, const QRectF& box) {
        PageView* view = w->oView1();
        const QImage shown = view->grab().toImage();
        const QRectF page = view->PageRect();
        const double sx = page.width() / w->Cargo()->nHorzRes();
        const double sy = page.height() / w->Cargo()->nVertRes();
        const QRect onView(QPoint(static_cast<int>(page.left() + box.left() * sx),
                                  static_cast<int>(page.top() + box.top() * sy)),
                           QPoint(static_cast<int>(page.left() + box.right() * sx),
                                  static_cast<int>(page.top() + box.bottom() * sy)));
        const double ratio = shown.devicePixelRatio();
        for (int y = onView.top(); y <= onView.bottom(); ++y) {
            for (int x = onView.left(); x <= onView.right(); ++x) {
                const QColor c =
                    shown.pixelColor(static_cast<int>(x * ratio), static_cast<int>(y * ratio));
                // Orange, not the yellow of the other occurrences: green well below red.
                if (c.red() > 150 && c.green() < c.red() * 0.8 && c.blue() < c.green()) return true;
            }
        }
        return false;
    }
};

TEST_F(Find, CtrlFThenTypingFindsEveryOccurrence) {
    PreviewWindow* w = OpenJob(5, {2, 4, 4});
    ASSERT_NE(w, nullptr);
    EXPECT_FALSE(w->findBar()->isVisible());
    Key(Qt::Key_F, Qt::ControlModifier);
    ASSERT_TRUE(w->findBar()->isVisible());
    EXPECT_TRUE(w->findBar()->field()->hasFocus());
    QTest::keyClicks(w->findBar()->field(), "seeds");
    // The search starts once typing pauses.
    ASSERT_TRUE(QTest::qWaitFor([w] { return w->search() != nullptr; }, 2000));
    w->FinishSearch();
    ASSERT_EQ(w->search()->matches().size(), 3u);
    // The first occurrence from the page shown on is shown, and counted.
    EXPECT_EQ(w->nCurPage(), 2);
    EXPECT_EQ(w->currentMatch(), 0u);
    EXPECT_EQ(w->findStatus(), "match 1 of 3");
    EXPECT_TRUE(HighlightedAt(w, w->search()->matches()[0].boxes[0]));
    // The bar did not take Esc from the window for good: it still closes the preview later.
    EXPECT_EQ(CurrentPreview(), w);
}

TEST_F(Find, F3AndShiftF3GoThroughTheOccurrencesAndRoundTheEnds) {
    PreviewWindow* w = OpenJob(6, {2, 4, 4, 6});
    ASSERT_NE(w, nullptr);
    w->StartSearch("Seeds");
    w->FinishSearch();
    ASSERT_EQ(w->search()->matches().size(), 4u);
    EXPECT_EQ(w->nCurPage(), 2);
    EXPECT_EQ(PagesVisited(w, 4), (std::vector<int>{4, 4, 6, 2}));
    EXPECT_EQ(w->findStatus(), "match 1 of 4");
    EXPECT_EQ(PagesVisited(w, 2, true), (std::vector<int>{6, 4}));
    EXPECT_EQ(w->findStatus(), "match 3 of 4");
    EXPECT_EQ(w->oPageLabel()->text().right(5), "4 / 6");
    // The page label and the highlight follow: the second occurrence on page 4 is the one lit.
    EXPECT_TRUE(HighlightedAt(w, w->search()->matches()[2].boxes[0]));
    EXPECT_FALSE(HighlightedAt(w, w->search()->matches()[1].boxes[0]));
}

TEST_F(Find, FromThePageShownOnAndAfterPagingElsewhere) {
    PreviewWindow* w = OpenJob(6, {2, 5});
    ASSERT_NE(w, nullptr);
    w->GoToPage(3);
    w->StartSearch("seeds");
    w->FinishSearch();
    EXPECT_EQ(w->nCurPage(), 5);  // the first from page 3 on
    EXPECT_EQ(w->findStatus(), "match 2 of 2");
    w->TopPage();
    Key(Qt::Key_F3);  // from the page shown now
    EXPECT_EQ(w->nCurPage(), 2);
    w->BottomPage();
    Key(Qt::Key_F3, Qt::ShiftModifier);  // the last one up to the page shown
    EXPECT_EQ(w->nCurPage(), 5);
}

TEST_F(Find, NothingFoundBeepsAndSaysSo) {
    PreviewWindow* w = OpenJob(3, {2});
    ASSERT_NE(w, nullptr);
    const int beeps = BeepCount();
    w->StartSearch("Tomatoes");
    w->FinishSearch();
    EXPECT_EQ(w->findStatus(), "no match");
    EXPECT_EQ(BeepCount(), beeps + 1);
    EXPECT_EQ(w->nCurPage(), 1);
    Key(Qt::Key_F3);
    EXPECT_EQ(BeepCount(), beeps + 2);
    // Letter case counts when asked to.
    w->StartSearch("seeds", true);
    w->FinishSearch();
    EXPECT_EQ(w->findStatus(), "no match");
    w->StartSearch("Seeds", true);
    w->FinishSearch();
    EXPECT_EQ(w->findStatus(), "match 1 of 1");
}

TEST_F(Find, AMagnifiedPageScrollsTheOccurrenceIntoView) {
    PreviewWindow* w = OpenJob(2, {1, 1});
    ASSERT_NE(w, nullptr);
    w->ChooseFactorItem(3);
    w->StartSearch("Seeds");
    w->FinishSearch();
    auto inView = [w](const preview::TextMatch& m) {
        const QRectF page = w->oView1()->PageRect();
        const double s = page.width() / w->Cargo()->nHorzRes();
        const QRectF box(page.left() + m.boxes[0].left() * s, page.top() + m.boxes[0].top() * s,
                         m.boxes[0].width() * s, m.boxes[0].height() * s);
        return QRectF(w->oView1()->rect()).contains(box);
    };
    const auto& matches = w->search()->matches();
    ASSERT_EQ(matches.size(), 2u);
    EXPECT_TRUE(inView(matches[0]));
    EXPECT_FALSE(inView(matches[1]));
    Key(Qt::Key_F3);
    EXPECT_TRUE(inView(matches[1]));
    EXPECT_FALSE(inView(matches[0]));
    // The scroll bars show where the view went: a step down from there moves on from there.
    EXPECT_GT(w->verticalBar().pos, 1);
    EXPECT_EQ(w->verticalScrollBar()->value(), w->verticalBar().pos);
    EXPECT_TRUE(w->lZoomed());
}

TEST_F(Find, EscClosesTheBarFirstThenThePreview) {
    PreviewWindow* w = OpenJob(3, {2});
    ASSERT_NE(w, nullptr);
    Key(Qt::Key_F, Qt::ControlModifier);
    QTest::keyClicks(w->findBar()->field(), "Seeds");
    Key(Qt::Key_Return);  // at once, without waiting for the pause
    ASSERT_NE(w->search(), nullptr);
    w->FinishSearch();
    EXPECT_EQ(w->nCurPage(), 2);
    w->TopPage();
    Key(Qt::Key_Escape);
    EXPECT_FALSE(w->findBar()->isVisible());
    EXPECT_EQ(w->search(), nullptr);
    EXPECT_TRUE(w->findStatus().isEmpty());
    EXPECT_EQ(CurrentPreview(), w);
    // F3 looks for the same text again, from the page shown.
    w->TopPage();
    Key(Qt::Key_F3);
    ASSERT_NE(w->search(), nullptr);
    w->FinishSearch();
    EXPECT_EQ(w->nCurPage(), 2);
    Key(Qt::Key_Escape);  // the bar
    Key(Qt::Key_Escape);  // the preview
    EXPECT_EQ(CurrentPreview(), nullptr);
}

}  // namespace
}  // namespace tp::test
