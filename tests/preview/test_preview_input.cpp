#include <QApplication>
#include <QLabel>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

#include "core/encoding.h"
#include "preview_fixture.h"
#include "preview_widgets/page_view_p.h"

// Keys, the wheel, the scroll bars and double-clicks of the preview window.
namespace tp::test {
namespace {

using Input = PreviewFixture;

// Reads the label text from the resource library and converts it from ANSI through UTF-8, so the
// expected label uses the same text as the resources instead of a fixed wording.
QString PrevQ(int id) {
    return QString::fromStdString(AnsiToUtf8(LoadString(SetResources("Prev32.dll"), id)));
}

// The buttons argument stands for those held while the wheel turns. With the middle button held, a
// notch jumps to the first or last page, or scrolls by a page step when zoomed.
void Wheel(QWidget* widget, int delta, Qt::MouseButtons buttons = Qt::NoButton) {
    const QPointF at(widget->width() / 2.0, widget->height() / 2.0);
    QWheelEvent event(at, widget->mapToGlobal(at), QPoint(), QPoint(0, delta), buttons,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(widget, &event);
}

TEST_F(Input, KeysPageWhileNotZoomed) {
    PreviewWindow* w = Open(RecordJob(4));
    ASSERT_NE(w, nullptr);
    PageView* view = w->oView1();
    QTest::keyClick(view, Qt::Key_PageDown);
    EXPECT_EQ(w->nCurPage(), 2);
    QTest::keyClick(view, Qt::Key_End);
    EXPECT_EQ(w->nCurPage(), 4);
    QTest::keyClick(view, Qt::Key_PageUp);
    EXPECT_EQ(w->nCurPage(), 3);
    QTest::keyClick(view, Qt::Key_Home);
    EXPECT_EQ(w->nCurPage(), 1);
    const int beeps = BeepCount();
    QTest::keyClick(view, Qt::Key_Down);  // nothing while not zoomed
    EXPECT_EQ(w->nCurPage(), 1);
    EXPECT_EQ(BeepCount(), beeps);
}

TEST_F(Input, KeysScrollWhileZoomed) {
    PreviewWindow* w = Open(RecordJob(2));
    ASSERT_NE(w, nullptr);
    w->ChooseFactorItem(2);
    PageView* view = w->oView1();
    const int vres = w->Cargo()->nVertRes();
    const int hres = w->Cargo()->nHorzRes();

    QTest::keyClick(view, Qt::Key_Down);
    EXPECT_EQ(w->verticalBar().pos, 2);
    EXPECT_EQ(w->verticalScrollBar()->value(), 2);
    // One position is a whole number of pixels, so the integer division must come first. With a
    // height of 3010, a position is 75 pixels and not 75.25, and the origin is 75 / 3010 × 10.
    EXPECT_DOUBLE_EQ(view->orgY(), (vres / 40) * 1.0 / vres * 10);
    // Page Up from position 2: the step of 2 stops at the top.
    QTest::keyClick(view, Qt::Key_PageUp);
    EXPECT_EQ(w->verticalBar().pos, 1);
    EXPECT_EQ(view->orgY(), 0);
    QTest::keyClick(view, Qt::Key_Right);
    EXPECT_EQ(w->horizontalBar().pos, 2);
    EXPECT_DOUBLE_EQ(view->orgX(), (hres / 40) * 1.0 / hres * 10);
    QTest::keyClick(view, Qt::Key_PageDown);
    // A page step at factor 2 is four positions, from 1 to 5.
    EXPECT_EQ(w->verticalBar().pos, 5);

    // End: both thumbs at their maximum, the view where those positions show it.
    QTest::keyClick(view, Qt::Key_End);
    EXPECT_EQ(w->verticalBar().pos, 40);
    EXPECT_EQ(w->horizontalBar().pos, 40);
    // Position 1 is origin 0, so position 40 lies 39 units down, not 40.
    EXPECT_DOUBLE_EQ(view->orgY(), (vres / 40) * 39.0 / vres * 10);
    EXPECT_DOUBLE_EQ(view->orgX(), (hres / 40) * 39.0 / hres * 10);
    const double endY = view->orgY();
    QTest::keyClick(view, Qt::Key_Down);  // already at the end
    EXPECT_EQ(w->verticalBar().pos, 40);
    EXPECT_EQ(view->orgY(), endY);

    QTest::keyClick(view, Qt::Key_Home);
    EXPECT_EQ(w->verticalBar().pos, 1);
    EXPECT_EQ(w->horizontalBar().pos, 1);
    EXPECT_EQ(view->orgX(), 0);
    EXPECT_EQ(view->orgY(), 0);
    // The page did not change.
    EXPECT_EQ(w->nCurPage(), 1);
}

TEST_F(Input, WheelPagesOrScrolls) {
    PreviewWindow* w = Open(RecordJob(4));
    ASSERT_NE(w, nullptr);
    PageView* view = w->oView1();
    Wheel(view, -120);
    EXPECT_EQ(w->nCurPage(), 2);
    Wheel(view, 120);
    EXPECT_EQ(w->nCurPage(), 1);
    Wheel(view, -120, Qt::MiddleButton);
    EXPECT_EQ(w->nCurPage(), 4);
    Wheel(view, 120, Qt::MiddleButton);
    EXPECT_EQ(w->nCurPage(), 1);

    w->Zoom();
    Wheel(view, -120);
    EXPECT_EQ(w->verticalBar().pos, 2);
    Wheel(view, -120, Qt::MiddleButton);
    // At factor 1 a line step is one position and a page step is two, so the thumb goes from 1 to
    // 2 and then to 4.
    EXPECT_EQ(w->verticalBar().pos, 4);
    Wheel(view, 120, Qt::MiddleButton);
    EXPECT_EQ(w->verticalBar().pos, 2);
    // Down at the last position: nothing happens.
    w->CheckKey(preview::VK_END);
    const double end = view->orgY();
    Wheel(view, -120);
    EXPECT_EQ(w->verticalBar().pos, 20);
    EXPECT_EQ(view->orgY(), end);
    // Reaching the end of a zoomed page does not turn to the next one.
    EXPECT_EQ(w->nCurPage(), 1);
}

TEST_F(Input, ScrollBarStepsGoThroughTheSameRules) {
    PreviewWindow* w = Open(RecordJob(2));
    ASSERT_NE(w, nullptr);
    w->Zoom();
    QScrollBar* bar = w->verticalScrollBar();
    bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_EQ(w->verticalBar().pos, 3);
    // The window's own position and the Qt slider must agree after each step, or the next step
    // would start from the wrong place.
    EXPECT_EQ(bar->value(), 3);
    bar->triggerAction(QAbstractSlider::SliderSingleStepSub);
    EXPECT_EQ(w->verticalBar().pos, 2);
    w->VScroll(0, false, 11);  // a drag
    EXPECT_EQ(bar->value(), 11);
    // Position 11 is ten units below the top. With a height of 2000 a unit is 100 pixels, so the
    // origin is 1000 / 2000 × 10 = 5.
    EXPECT_DOUBLE_EQ(w->oView1()->orgY(),
                     (w->Cargo()->nVertRes() / 20) * 10.0 / w->Cargo()->nVertRes() * 10);
}

TEST_F(Input, DoubleClicks) {
    auto device = RecordJob(9);
    const std::vector<std::string> files = *device->aMeta;
    PreviewWindow* w = Open(device);
    ASSERT_NE(w, nullptr);
    QTest::mouseDClick(w->oView1(), Qt::LeftButton);
    EXPECT_TRUE(w->lZoomed());
    QTest::mouseDClick(w->oView1(), Qt::LeftButton);
    EXPECT_FALSE(w->lZoomed());

    // The right-hand page of two, on page 4 of 9: page 5 becomes current, magnified.
    for (int i = 0; i < 3; ++i) w->NextPage();
    // Page 4 is now on the left and page 5 on the right.
    w->TwoPages();
    ASSERT_TRUE(w->lTwoUp());
    QTest::mouseDClick(w->oView2(), Qt::LeftButton);
    EXPECT_EQ(w->nCurPage(), 5);
    // The list counts from 0, so files[4] is page 5.
    EXPECT_EQ(w->oView1()->File(), files[4]);
    EXPECT_EQ(w->oPageLabel()->text(), PrevQ(19) + "5 / 9");
    EXPECT_TRUE(w->lZoomed());
    EXPECT_FALSE(w->lTwoUp());

    // A blank right-hand view does nothing.
    w->Zoom();
    w->BottomPage();
    w->TwoPages();
    // The last page has no page after it, so the right-hand view is blank. The call must leave the
    // page, the zoom and the two-page display as they were.
    w->SetOrg2();
    EXPECT_EQ(w->nCurPage(), 9);
    EXPECT_FALSE(w->lZoomed());
    EXPECT_TRUE(w->lTwoUp());
}

}  // namespace
}  // namespace tp::test
