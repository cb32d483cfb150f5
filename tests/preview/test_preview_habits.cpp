// What people expect of a document viewer: keys bound as viewers bind them, fit page and fit
// width, zoom steps, a page number to type, thumbnails.
#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QWheelEvent>
#include <filesystem>
#include <map>

#include "kit/person_at_window_p.h"
#include "preview_fixture.h"
#include "preview_widgets/page_view_p.h"
#include "preview_widgets/thumbnail_panel_p.h"

namespace tp::test {
namespace {

using preview::StepZoom;
using preview::ZoomState;

// The steps form one ladder: fit page, written {false, 1}, then factors 1 to 9 with zoomed set.
// Factor 1 appears on two rungs, so both fields have to be compared: stepping out from {true, 1}
// gives {false, 1}, not a factor of 0. An empty result means there is no further step in that
// direction.
TEST(PreviewZoomSteps, InAndOutThroughFitPageFitWidthAndTheFactors) {
    struct Case {
        ZoomState now;
        bool in;
        std::optional<ZoomState> expected;
    };
    const Case cases[] = {
        {{false, 1}, true, ZoomState{true, 1}},  // the whole page, then as wide as the view
        {{true, 1}, true, ZoomState{true, 2}},
        {{true, 8}, true, ZoomState{true, 9}},
        {{true, 9}, true, std::nullopt},  // the last factor
        {{true, 9}, false, ZoomState{true, 8}},
        {{true, 2}, false, ZoomState{true, 1}},
        {{true, 1}, false, ZoomState{false, 1}},
        {{false, 1}, false, std::nullopt},  // already the whole page
    };
    for (const Case& c : cases) {
        // The message spells out the starting state and the direction, since a failing row has no
        // name of its own.
        EXPECT_EQ(StepZoom(c.now, c.in), c.expected)
            << (c.now.zoomed ? "zoomed " : "") << c.now.factor << (c.in ? " in" : " out");
    }
}

// A typed number counts only when the whole text is a number from 1 to the page count. With 9
// pages, 9 is accepted and 10 is not, and "2a" is refused outright instead of being read as 2. The
// last row shows that five digits are accepted when the job is long enough.
TEST(PreviewTypedPage, OnlyPagesOfTheJob) {
    struct Case {
        const char* text;
        int count;
        std::optional<int> expected;
    };
    const Case cases[] = {
        {"3", 9, 3},
        {"9", 9, 9},
        {"10", 9, std::nullopt},
        {"0", 9, std::nullopt},
        {"", 9, std::nullopt},
        {"2a", 9, std::nullopt},
        {"10000", 12000, 10000},
    };
    for (const Case& c : cases)
        EXPECT_EQ(preview::TypedPage(c.text, c.count), c.expected) << c.text;
}

// Opens windows that are active as well as shown, because these tests send keys to the focused
// widget and rely on shortcuts, and Qt delivers shortcuts only in an active window.
class Habits : public PreviewFixture {
  protected:
    // Returns null when no window opened, so callers assert on the result before using it. A
    // window that opens but fails to become active is reported as a failure here, and the test
    // still goes on with it.
    PreviewWindow* OpenActive(int pages) {
        PreviewWindow* w = Open(RecordJob(pages));
        if (!w) return nullptr;
        w->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(w));
        return w;
    }

    // A key as a person types it: to whatever has the focus, shortcuts first.
    static void Key(PreviewWindow* w, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        // The focus moves during a test, for example into the page box, so the target is looked up
        // again for each key. The window itself receives the key when nothing has the focus.
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : w;
        QTest::keyClick(target, static_cast<Qt::Key>(key), modifiers);
        QApplication::processEvents();
    }

    // The delta goes in as the angle, where 120 is one notch away from the person and a negative
    // value is towards them. The event can live on the stack because sendEvent delivers it before
    // returning.
    static void CtrlWheel(QWidget* widget, int delta) {
        const QPointF at(widget->width() / 2.0, widget->height() / 2.0);
        QWheelEvent event(at, widget->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                          Qt::ControlModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(widget, &event);
    }

    // Looks only at whether the output exists, so once something has been printed this stays true.
    // A check that nothing was printed has to come before the first real print.
    bool PrintedSomething() const { return std::filesystem::exists(root + "/out"); }
};

// All steps run on one window, and each row starts from the state the row above left behind.
// Moving or removing a row therefore changes what the later rows should expect.
TEST_F(Habits, FitKeysAndZoomKeys) {
    PreviewWindow* w = OpenActive(3);
    ASSERT_NE(w, nullptr);
    struct Step {
        int key;
        Qt::KeyboardModifiers modifiers;
        bool zoomed;
        int factor;
    };
    const Step steps[] = {
        {Qt::Key_W, Qt::NoModifier, true, 1},  // fit width
        {Qt::Key_Plus, Qt::NoModifier, true, 2},
        {Qt::Key_Plus, Qt::ControlModifier, true, 3},
        {Qt::Key_Minus, Qt::NoModifier, true, 2},
        {Qt::Key_W, Qt::NoModifier, true, 1},   // back to the page as wide as the view
        {Qt::Key_F, Qt::NoModifier, false, 1},  // fit page
        {Qt::Key_Plus, Qt::NoModifier, true, 1},
        {Qt::Key_Minus, Qt::ControlModifier, false, 1},
        {Qt::Key_0, Qt::ControlModifier, false, 1},
    };
    for (const Step& s : steps) {
        Key(w, s.key, s.modifiers);
        EXPECT_EQ(w->lZoomed(), s.zoomed)
            << QKeySequence(s.key | s.modifiers).toString().toStdString();
        EXPECT_EQ(w->nZoomFactor(), s.factor)
            << QKeySequence(s.key | s.modifiers).toString().toStdString();
    }
    // The zoom keys go through the factor: the box, the menu's check mark and the scroll bars.
    Key(w, Qt::Key_W);
    // Fit width is factor 1, so this single step reaches factor 2, which the checks below see in
    // three places.
    Key(w, Qt::Key_Plus);
    // The box counts its entries from 0, so index 1 is factor 2, while aFactorItem takes the
    // factor itself.
    EXPECT_EQ(w->oFactorBox()->currentIndex(), 1);
    EXPECT_TRUE(w->aFactorItem(2)->isChecked());
    // The vertical bar has 20 positions for each factor, which makes 2 × 20 = 40.
    EXPECT_EQ(w->verticalBar().max, 40);

    // Beyond either end: a beep and nothing else.
    Key(w, Qt::Key_F);
    // Beeps are compared with a count taken here, so those from earlier steps do not matter.
    const int beeps = BeepCount();
    Key(w, Qt::Key_Minus);
    EXPECT_EQ(BeepCount(), beeps + 1);
    EXPECT_FALSE(w->lZoomed());
    // Starting from fit page, the first press gives factor 1 and the ninth gives factor 9. The
    // tenth is refused and adds the second beep.
    for (int i = 0; i < 10; ++i) Key(w, Qt::Key_Plus);
    EXPECT_EQ(w->nZoomFactor(), 9);
    EXPECT_EQ(BeepCount(), beeps + 2);
}

TEST_F(Habits, FitWidthLeavesTwoPagesAndTheFitButtonsAct) {
    PreviewWindow* w = OpenActive(4);
    ASSERT_NE(w, nullptr);
    w->TwoPages();
    ASSERT_TRUE(w->lTwoUp());
    // One click has to do two things here: leave the two-page display and zoom to factor 1.
    w->oBtnBar()->button(PreviewBar::FitWidth)->click();
    EXPECT_TRUE(w->lZoomed());
    EXPECT_FALSE(w->lTwoUp());
    EXPECT_EQ(w->nZoomFactor(), 1);
    w->oBtnBar()->button(PreviewBar::FitPage)->click();
    EXPECT_FALSE(w->lZoomed());
}

TEST_F(Habits, CtrlWheelZoomsAndThePlainWheelStillPages) {
    PreviewWindow* w = OpenActive(4);
    ASSERT_NE(w, nullptr);
    // The first notch goes from fit page to factor 1 and the second to factor 2. Two notches back
    // undo both, and the page number must still be 1 at the end, since with Ctrl the wheel does
    // not page.
    CtrlWheel(w->oView1(), 120);
    EXPECT_TRUE(w->lZoomed());
    CtrlWheel(w->oView1(), 120);
    EXPECT_EQ(w->nZoomFactor(), 2);
    CtrlWheel(w->oView1(), -120);
    CtrlWheel(w->oView1(), -120);
    EXPECT_FALSE(w->lZoomed());
    EXPECT_EQ(w->nCurPage(), 1);
}

TEST_F(Habits, PagingKeysWithCtrlPageEvenWhileZoomed) {
    PreviewWindow* w = OpenActive(5);
    ASSERT_NE(w, nullptr);
    Key(w, Qt::Key_W);
    // The window is zoomed at this point, where End alone would scroll. Ctrl makes the same key
    // change the page and leaves the zoom on.
    Key(w, Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(w->nCurPage(), 5);
    Key(w, Qt::Key_PageUp, Qt::ControlModifier);
    EXPECT_EQ(w->nCurPage(), 4);
    Key(w, Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(w->nCurPage(), 1);
    Key(w, Qt::Key_PageDown, Qt::ControlModifier);
    EXPECT_EQ(w->nCurPage(), 2);
    EXPECT_TRUE(w->lZoomed());
    // Alone, Page Down still scrolls the zoomed page.
    Key(w, Qt::Key_PageDown);
    EXPECT_EQ(w->nCurPage(), 2);
    // A page step at factor 1 is two positions, so the thumb goes from 1 to 3.
    EXPECT_EQ(w->verticalBar().pos, 3);
    // D turns two pages on and off (after leaving the zoom, as the button does).
    Key(w, Qt::Key_F);
    Key(w, Qt::Key_D);
    EXPECT_TRUE(w->lTwoUp());
    Key(w, Qt::Key_D);
    EXPECT_FALSE(w->lTwoUp());
}

TEST_F(Habits, MenusShowTheirKeys) {
    PreviewWindow* w = OpenActive(2);
    ASSERT_NE(w, nullptr);
    const PreviewWindow::ViewerItems& items = w->viewerItems();
    struct Case {
        QAction* item;
        QKeySequence key;
    };
    // Some keys differ only by the modifier: W fits the width while Ctrl+W closes the window, so
    // the whole sequence is compared.
    const Case cases[] = {
        {items.print, QKeySequence(Qt::CTRL | Qt::Key_P)},
        {items.exit, QKeySequence(Qt::CTRL | Qt::Key_W)},
        {items.quit, QKeySequence(Qt::CTRL | Qt::Key_Q)},
        {items.first, QKeySequence(Qt::CTRL | Qt::Key_Home)},
        {items.last, QKeySequence(Qt::CTRL | Qt::Key_End)},
        {items.zoomIn, QKeySequence(Qt::Key_Plus)},
        {items.zoomOut, QKeySequence(Qt::Key_Minus)},
        {items.fitPage, QKeySequence(Qt::Key_F)},
        {items.fitWidth, QKeySequence(Qt::Key_W)},
        {items.goToPage, QKeySequence(Qt::CTRL | Qt::Key_L)},
        {items.thumbnails, QKeySequence(Qt::Key_F9)},
        {w->oItemTwo(), QKeySequence(Qt::Key_D)},
    };
    for (const Case& c : cases) {
        // Stops the test at a missing item, before the lines below use the pointer.
        ASSERT_NE(c.item, nullptr) << c.key.toString().toStdString();
        // The menu shows an item's first key.
        EXPECT_EQ(c.item->shortcut(), c.key) << c.item->text().toStdString();
        EXPECT_FALSE(c.item->text().isEmpty());
    }
}

TEST_F(Habits, CtrlPPrints) {
    PreviewWindow* w = OpenActive(3);
    ASSERT_NE(w, nullptr);
    PushAnswer(Answer::Cancel);  // the print dialog is asked, and cancelled
    Key(w, Qt::Key_P, Qt::ControlModifier);
    // The queue being empty shows that the dialog took the Cancel. Without this check, a key that
    // did nothing at all would also pass the next line.
    EXPECT_FALSE(PopAnswer().has_value());
    EXPECT_FALSE(PrintedSomething());
    Key(w, Qt::Key_P, Qt::ControlModifier);  // no answer: the dialog prints all pages
    EXPECT_TRUE(PrintedSomething());
    // Printing must leave the preview open.
    EXPECT_EQ(CurrentPreview(), w);
}

TEST_F(Habits, KeysThatClose) {
    struct Case {
        const char* name;
        int key;
        Qt::KeyboardModifiers modifiers;
    };
    const Case cases[] = {
        {"Ctrl+W", Qt::Key_W, Qt::ControlModifier},
        {"Esc", Qt::Key_Escape, Qt::NoModifier},
        {"Ctrl+Q", Qt::Key_Q, Qt::ControlModifier},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto device = RecordJob(2);
        // The file names are copied now because the device is released before the window closes,
        // and the names are needed after that.
        const std::vector<std::string> files = *device->aMeta;
        PreviewWindow* w = Open(device);
        ASSERT_NE(w, nullptr);
        // Gives up the test's own hold on the job, so that it cannot be what keeps the files in
        // place when the window closes.
        device.reset();
        w->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(w));
        Key(w, c.key, c.modifiers);
        // The window may be gone from here on, so w is not used again in this round.
        EXPECT_EQ(CurrentPreview(), nullptr);
        for (const auto& f : files) EXPECT_FALSE(Exists(f)) << f;
        // If a key failed to close its window, this clears it away so that the next row starts
        // without one.
        CloseAnyPreview();
    }
}

TEST_F(Habits, TypedPageNumber) {
    PreviewWindow* w = OpenActive(9);
    ASSERT_NE(w, nullptr);
    QLineEdit* box = w->oBtnBar()->pageBox();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), "1");
    Key(w, Qt::Key_L, Qt::ControlModifier);
    EXPECT_TRUE(box->hasFocus());
    EXPECT_EQ(box->selectedText(), "1");  // typing replaces the number shown
    QTest::keyClicks(box, "7");
    QTest::keyClick(box, Qt::Key_Return);
    EXPECT_EQ(w->nCurPage(), 7);
    // Only the last five characters, "7 / 9", are compared, which keeps the check independent of
    // the word in front of them.
    EXPECT_EQ(w->oPageLabel()->text().right(5), "7 / 9");
    // The focus goes back to the page, so that the next keys act on the page and not on the box.
    EXPECT_TRUE(w->oView1()->hasFocus());

    const int beeps = BeepCount();
    for (const char* refused : {"12", "0", ""}) {
        box->setFocus();
        // What is typed must replace the number shown. Otherwise the digits would be added to it
        // and a different number would be tested.
        box->selectAll();
        QTest::keyClicks(box, refused);
        QTest::keyClick(box, Qt::Key_Return);
        EXPECT_EQ(w->nCurPage(), 7) << refused;
    }
    EXPECT_EQ(BeepCount(), beeps + 3);
    QTest::keyClicks(box, "x");  // letters never get in
    EXPECT_FALSE(box->text().contains('x'));

    // Paging elsewhere shows in the box.
    w->NextPage();
    EXPECT_EQ(box->text(), "8");
}

TEST_F(Habits, ThumbnailsFollowAndChooseThePage) {
    PreviewWindow* w = OpenActive(40);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->thumbnails(), nullptr);  // made when first asked for
    // Measured before the panel exists, to compare with the width while it is shown and again
    // after it is hidden.
    const int areaWidth = w->viewArea()->width();
    Key(w, Qt::Key_F9);
    ThumbnailPanel* panel = w->thumbnails();
    ASSERT_NE(panel, nullptr);
    QApplication::processEvents();
    EXPECT_TRUE(panel->isVisible());
    EXPECT_TRUE(w->viewerItems().thumbnails->isChecked());
    EXPECT_LT(w->viewArea()->width(), areaWidth);  // the page views make room
    EXPECT_EQ(panel->current(), 1);
    // Only the pages in sight are drawn.
    panel->list()->viewport()->repaint();
    // Forty pages are more than the list shows at once, so a count of 40 would mean that pages out
    // of sight were drawn too.
    EXPECT_GT(panel->renderCount(), 0);
    EXPECT_LT(panel->renderCount(), 40);

    w->BottomPage();
    EXPECT_EQ(panel->current(), 40);
    // Rows count from 0, so row 2 is page 3.
    const QModelIndex third = panel->list()->model()->index(2, 0);
    // The click goes to the viewport because visualRect gives its rectangle in viewport
    // coordinates.
    QTest::mouseClick(panel->list()->viewport(), Qt::LeftButton, {},
                      panel->list()->visualRect(third).center());
    EXPECT_EQ(w->nCurPage(), 3);

    Key(w, Qt::Key_F9);
    EXPECT_FALSE(panel->isVisible());
    EXPECT_FALSE(w->viewerItems().thumbnails->isChecked());
    QApplication::processEvents();
    EXPECT_EQ(w->viewArea()->width(), areaWidth);
}

// Esc in the page box leaves the box: what was typed goes and the page view has the keys again;
// only a second Esc closes the preview.
TEST_F(Habits, EscInThePageBoxOnlyLeavesTheBox) {
    PreviewWindow* w = OpenActive(9);
    ASSERT_NE(w, nullptr);
    QLineEdit* box = w->oBtnBar()->pageBox();
    Key(w, Qt::Key_L, Qt::ControlModifier);
    ASSERT_TRUE(box->hasFocus());
    QTest::keyClicks(box, "5");
    Key(w, Qt::Key_Escape);
    ASSERT_EQ(CurrentPreview(), w) << "Esc in the page box closed the preview";
    EXPECT_EQ(box->text(), "1");
    EXPECT_EQ(w->nCurPage(), 1);
    EXPECT_TRUE(w->oView1()->hasFocus());
    Key(w, Qt::Key_Escape);
    EXPECT_EQ(CurrentPreview(), nullptr);
}

// Within one menu no two items share an access key, so Alt and a letter always choose one item.
TEST_F(Habits, AccessKeysAreUniqueInEachMenu) {
    PreviewWindow* w = OpenActive(2);
    ASSERT_NE(w, nullptr);
    auto accessKey = [](const QString& text) -> QChar {
        for (int i = 0; i + 1 < text.size(); ++i) {
            if (text[i] != '&') continue;
            if (text[i + 1] != '&') return text[i + 1].toUpper();
            ++i;
        }
        return {};
    };
    std::vector<QMenu*> menus;
    for (QAction* title : w->menuBar()->actions()) {
        if (title->menu()) menus.push_back(title->menu());
    }
    ASSERT_EQ(menus.size(), 3u);
    for (QMenu* menu : menus) {
        std::map<QChar, QString> taken;
        for (QAction* item : menu->actions()) {
            if (item->isSeparator()) continue;
            const QChar key = accessKey(item->text());
            EXPECT_FALSE(key.isNull()) << item->text().toStdString() << " has no access key";
            if (key.isNull()) continue;
            const auto [at, fresh] = taken.emplace(key, item->text());
            EXPECT_TRUE(fresh) << menu->title().toStdString() << ": " << at->second.toStdString()
                               << " and " << item->text().toStdString() << " share "
                               << QString(key).toStdString();
        }
    }
}

// The thumbnails are sheets with an edge on a grey panel, not white on white.
TEST_F(Habits, ThumbnailsAreSheetsWithAnEdge) {
    PreviewWindow* w = OpenActive(3);
    ASSERT_NE(w, nullptr);
    w->ShowThumbnails(true);
    ThumbnailPanel* panel = w->thumbnails();
    ASSERT_NE(panel, nullptr);
    const QColor panelColour = panel->list()->palette().color(QPalette::Base);
    EXPECT_NE(panelColour, QColor(Qt::white));
    const QImage sheet = panel->list()
                             ->model()
                             ->data(panel->list()->model()->index(1, 0), Qt::DecorationRole)
                             .value<QPixmap>()
                             .toImage();
    ASSERT_FALSE(sheet.isNull());
    const QColor edge = sheet.pixelColor(0, sheet.height() / 2);
    EXPECT_LT(edge.lightness(), panelColour.lightness()) << "no edge darker than the panel";
    EXPECT_EQ(sheet.pixelColor(sheet.width() / 2, sheet.height() - 1), edge);
    EXPECT_EQ(sheet.pixelColor(sheet.width() - 1, sheet.height() / 3), edge);
    EXPECT_EQ(sheet.pixelColor(sheet.width() / 2, sheet.height() - 3), QColor(Qt::white));
}

TEST_F(Habits, NobodyToAskWhereNobodyCanSeeTheWindow) {
    PreviewWindow* w = OpenActive(2);
    ASSERT_NE(w, nullptr);
    SetInteractive(false);  // as the command line runs
    {
        const PersonAtWindow person(*w);
        EXPECT_FALSE(person.raised());
        EXPECT_FALSE(IsInteractive());
    }
    EXPECT_FALSE(IsInteractive());
}

}  // namespace
}  // namespace tp::test
