#include <QAbstractButton>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QPointer>
#include <QScrollBar>
#include <QTest>

#include "core/encoding.h"
#include "preview_fixture.h"
#include "preview_widgets/page_view_p.h"

namespace tp::test {
namespace {

using Window = PreviewFixture;

// Returns the library text as stored, in ANSI, which is the form the message log is compared with.
// It goes through SetResources and so may change the current library; do not call it between
// setting and checking GetResources.
std::string Prev(int id) {
    return LoadString(SetResources("Prev32.dll"), id);
}
// The same text converted by way of UTF-8 to a QString, for comparison with what widgets show.
QString PrevQ(int id) {
    return QString::fromStdString(AnsiToUtf8(Prev(id)));
}
// Menu prompts mark their shortcut letter with an ampersand and tool tips do not, so "&7" becomes
// "7". The argument is a copy because remove() edits in place.
QString NoAmpersand(QString s) {
    return s.remove('&');
}

TEST_F(Window, OpensMaximizedOnPageOne) {
    auto device = RecordJob(3);
    const std::vector<std::string> files = *device->aMeta;
    PreviewWindow* w = Open(device);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), "Report Preview");
    EXPECT_TRUE(w->isMaximized());
    EXPECT_EQ(w->nCurPage(), 1);
    EXPECT_EQ(w->oView1()->File(), files[0]);
    EXPECT_TRUE(w->oView1()->Picture());
    EXPECT_FALSE(w->oView2()->isVisible());
    EXPECT_EQ(w->oPageLabel()->text(), PrevQ(19) + "1 / 3");
    EXPECT_EQ(w->statusText(), "  " + PrevQ(3));
    EXPECT_FALSE(w->verticalScrollBar()->isVisible());
    EXPECT_FALSE(w->horizontalScrollBar()->isVisible());
    // Unzoom and One page are disabled because the window opens in just those states; each is
    // enabled once its opposite mode is on.
    EXPECT_FALSE(w->oItemUnzoom()->isEnabled());
    EXPECT_FALSE(w->oItemOne()->isEnabled());
    EXPECT_TRUE(w->aFactorItem(1)->isChecked());
    EXPECT_FALSE(w->windowIcon().isNull());  // the library's "Print" icon: no main window
    // The window owns the device; the page files stay while it is open.
    EXPECT_EQ(w->Cargo(), device);
    for (const auto& f : files) EXPECT_TRUE(Exists(f)) << f;
}

TEST_F(Window, ClosingDeletesThePageFilesAndAnotherPreviewCanOpen) {
    auto device = RecordJob(3);
    const std::vector<std::string> files = *device->aMeta;
    // A QPointer becomes null when its window is destroyed, so the deletion can be checked without
    // touching a dead object.
    QPointer<PreviewWindow> w = Open(device);
    ASSERT_NE(w, nullptr);
    // Gives up the test's own reference, so that it cannot keep the device alive after the window
    // closes.
    device.reset();
    w->close();
    for (const auto& f : files) EXPECT_FALSE(Exists(f)) << f;
    EXPECT_EQ(CurrentPreview(), nullptr);
    // The page files and CurrentPreview are already gone after close(), but the window object is
    // deleted later. No event loop runs here, so the pending deletion is carried out by hand.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(w.isNull());

    auto second = RecordJob(2);
    PreviewWindow* w2 = Open(second);
    ASSERT_NE(w2, nullptr);
    EXPECT_EQ(w2->pageCount(), 2);
    EXPECT_TRUE(MessageLog().empty());
}

TEST_F(Window, ASecondPreviewIsRefusedAndLeavesBothAlone) {
    auto first = RecordJob(3);
    PreviewWindow* w = Open(first);
    ASSERT_NE(w, nullptr);
    // Moving to page 2 makes an untouched window distinguishable from one that was opened again on
    // page 1.
    w->NextPage();

    auto second = RecordJob(2);
    const std::vector<std::string> secondFiles = *second->aMeta;
    RPreview(second);
    ASSERT_EQ(MessageLog().size(), 1u);
    EXPECT_EQ(MessageLog()[0].kind, MessageKind::Stop);
    EXPECT_EQ(MessageLog()[0].text, Prev(20));
    EXPECT_EQ(CurrentPreview(), w);
    EXPECT_EQ(w->nCurPage(), 2);
    EXPECT_EQ(w->Cargo(), first);
    // The refused job's device is untouched: still open, its pages still there.
    EXPECT_TRUE(second->hDC);
    for (const auto& f : secondFiles) EXPECT_TRUE(Exists(f)) << f;
}

TEST_F(Window, OnePageJobRefusesPagingAndTwoPages) {
    PreviewWindow* w = Open(RecordJob(1));
    ASSERT_NE(w, nullptr);
    const int beeps = BeepCount();
    w->NextPage();
    w->BottomPage();
    w->PrevPage();
    w->TopPage();
    // Each of the four paging commands beeps once, even TopPage and BottomPage, since a single
    // page leaves nowhere to go.
    EXPECT_EQ(BeepCount(), beeps + 4);
    EXPECT_EQ(w->nCurPage(), 1);
    w->TwoPages();
    EXPECT_EQ(BeepCount(), beeps + 5);
    EXPECT_FALSE(w->lTwoUp());
    EXPECT_FALSE(w->oView2()->isVisible());
    // The menu item stays enabled on a one-page job; the refusal comes from the command, with a
    // beep.
    EXPECT_TRUE(w->oItemTwo()->isEnabled());
}

TEST_F(Window, LandscapeJobRefusesTwoPages) {
    PreviewWindow* w = Open(RecordJob(3, kLandscape));
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(w->landscape());
    const int beeps = BeepCount();
    // The job has three pages, so the refusal is due to the landscape format and not to the page
    // count.
    w->TwoPages(true);
    EXPECT_EQ(BeepCount(), beeps + 1);
    EXPECT_FALSE(w->lTwoUp());
}

TEST_F(Window, PagingMovesBothViewsAndTheLabel) {
    auto device = RecordJob(4);
    const std::vector<std::string> files = *device->aMeta;
    PreviewWindow* w = Open(device);
    ASSERT_NE(w, nullptr);
    const int beeps = BeepCount();
    w->NextPage();
    w->NextPage();
    EXPECT_EQ(w->nCurPage(), 3);
    EXPECT_EQ(w->oView1()->File(), files[2]);
    EXPECT_EQ(w->oPageLabel()->text(), PrevQ(19) + "3 / 4");
    w->BottomPage();
    w->NextPage();  // refused
    EXPECT_EQ(w->nCurPage(), 4);
    w->TopPage();
    w->PrevPage();  // refused
    EXPECT_EQ(w->nCurPage(), 1);
    EXPECT_EQ(BeepCount(), beeps + 2);

    // Two pages: the right-hand view follows; on the last page it is blank.
    w->TwoPages(true);
    ASSERT_TRUE(w->lTwoUp());
    EXPECT_TRUE(w->oView2()->isVisible());
    EXPECT_EQ(w->oView2()->File(), files[1]);
    EXPECT_FALSE(w->oItemTwo()->isEnabled());
    EXPECT_TRUE(w->oItemOne()->isEnabled());
    // Paging in two-page display still moves by one page: pages 1 and 2 become pages 2 and 3, and
    // page 3 is files[2].
    w->NextPage();
    EXPECT_EQ(w->oView2()->File(), files[2]);
    w->BottomPage();
    EXPECT_EQ(w->oView1()->File(), files[3]);
    EXPECT_TRUE(w->oView2()->isVisible());
    EXPECT_TRUE(w->oView2()->File().empty());
    EXPECT_FALSE(w->oView2()->Picture());
    // The two views lie side by side.
    EXPECT_LT(w->oView1()->geometry().right(), w->oView2()->geometry().left());

    // The same call made while two pages are shown goes back to one.
    w->TwoPages(true);
    EXPECT_FALSE(w->lTwoUp());
    EXPECT_FALSE(w->oView2()->isVisible());
    EXPECT_TRUE(w->oItemTwo()->isEnabled());
    EXPECT_FALSE(w->oItemOne()->isEnabled());
}

TEST_F(Window, FactorChosenWhileNotZoomedZooms) {
    PreviewWindow* w = Open(RecordJob(2));
    ASSERT_NE(w, nullptr);
    w->ChooseFactorItem(3);
    EXPECT_TRUE(w->lZoomed());
    EXPECT_EQ(w->nZoomFactor(), 3);
    // The maximum grows by 20 for each step of the factor: 60 at factor 3 and 100 at factor 5.
    EXPECT_EQ(w->verticalBar(), (preview::ScrollBar{1, 60, 1}));
    EXPECT_EQ(w->horizontalBar(), (preview::ScrollBar{1, 60, 1}));
    EXPECT_TRUE(w->verticalScrollBar()->isVisible());
    EXPECT_TRUE(w->horizontalScrollBar()->isVisible());
    EXPECT_EQ(w->verticalScrollBar()->maximum(), 60);
    for (int k = 1; k <= 9; ++k) EXPECT_EQ(w->aFactorItem(k)->isChecked(), k == 3) << k;
    EXPECT_EQ(w->oFactorBox()->currentText(), "3");
    EXPECT_TRUE(w->oView1()->zoomed());
    EXPECT_EQ(w->oView1()->zoomX(), 3);
    // The vertical zoom is twice the horizontal one, here 6 against 3.
    EXPECT_EQ(w->oView1()->zoomY(), 6);
    EXPECT_FALSE(w->oItemZoom()->isEnabled());
    EXPECT_TRUE(w->oItemUnzoom()->isEnabled());

    // The factor box does the same as the menu.
    w->oFactorBox()->setCurrentIndex(4);
    // setCurrentIndex does not emit activated, which Qt keeps for a choice by the user, so the
    // test emits it. Index 4 is factor 5, as the box counts from 0.
    emit w->oFactorBox()->activated(4);
    EXPECT_EQ(w->nZoomFactor(), 5);
    EXPECT_TRUE(w->aFactorItem(5)->isChecked());
    EXPECT_EQ(w->verticalBar().max, 100);

    // Zooming out returns to factor 1, its check mark and box value, and hides the bars.
    w->Zoom(true);
    EXPECT_FALSE(w->lZoomed());
    EXPECT_EQ(w->nZoomFactor(), 1);
    EXPECT_EQ(w->oFactorBox()->currentText(), "1");
    for (int k = 1; k <= 9; ++k) EXPECT_EQ(w->aFactorItem(k)->isChecked(), k == 1) << k;
    EXPECT_FALSE(w->verticalScrollBar()->isVisible());
    EXPECT_FALSE(w->horizontalScrollBar()->isVisible());
    EXPECT_FALSE(w->oView1()->zoomed());
    EXPECT_EQ(w->oView1()->orgX(), 0);
    EXPECT_EQ(w->oView1()->orgY(), 0);
}

TEST_F(Window, ZoomAtFactorOneScrollsDownOnly) {
    PreviewWindow* w = Open(RecordJob(2));
    ASSERT_NE(w, nullptr);
    w->Zoom();
    EXPECT_EQ(w->verticalBar(), (preview::ScrollBar{1, 20, 1}));
    // At factor 1 there is no horizontal bar, so its position stays 0 and the right arrow key must
    // not move the page sideways.
    EXPECT_FALSE(w->horizontalBar().visible());
    EXPECT_FALSE(w->horizontalScrollBar()->isVisible());
    w->CheckKey(preview::VK_RIGHT);
    EXPECT_EQ(w->oView1()->orgX(), 0);
    EXPECT_EQ(w->horizontalBar().pos, 0);
}

TEST_F(Window, ZoomingInLeavesTwoPagesAndTwoPagesUnzooms) {
    PreviewWindow* w = Open(RecordJob(3));
    ASSERT_NE(w, nullptr);
    w->TwoPages();
    ASSERT_TRUE(w->lTwoUp());
    w->Zoom();
    EXPECT_TRUE(w->lZoomed());
    EXPECT_FALSE(w->lTwoUp());
    EXPECT_FALSE(w->oView2()->isVisible());
    w->TwoPages();
    EXPECT_TRUE(w->lTwoUp());
    EXPECT_FALSE(w->lZoomed());
}

TEST_F(Window, ThemedBarButtonsChangeFaces) {
    PreviewWindow* w = Open(RecordJob(3));
    ASSERT_NE(w, nullptr);
    PreviewBar* bar = w->oBtnBar();
    ASSERT_EQ(bar->look(), PreviewBar::Look::Themed);
    EXPECT_EQ(bar->imageName(PreviewBar::First), "top2");
    EXPECT_EQ(bar->toolTip(PreviewBar::First), NoAmpersand(PrevQ(7)));
    EXPECT_EQ(bar->message(PreviewBar::Print), PrevQ(29));
    // The button shows what the next click will do, so with two pages on display it offers one
    // page. Image, tool tip and message have to change together.
    w->TwoPages();
    EXPECT_EQ(bar->imageName(PreviewBar::TwoPages), "one_page2");
    EXPECT_EQ(bar->toolTip(PreviewBar::TwoPages), NoAmpersand(PrevQ(14)));
    EXPECT_EQ(bar->message(PreviewBar::TwoPages), PrevQ(28));
    w->TwoPages();
    EXPECT_EQ(bar->imageName(PreviewBar::TwoPages), "two_pages2");
    EXPECT_EQ(bar->toolTip(PreviewBar::TwoPages), NoAmpersand(PrevQ(13)));
    w->Zoom();
    EXPECT_EQ(bar->imageName(PreviewBar::Zoom), "unzoom2");
    EXPECT_EQ(bar->toolTip(PreviewBar::Zoom), NoAmpersand(PrevQ(12)));
    EXPECT_EQ(bar->message(PreviewBar::Zoom), PrevQ(26));
}

TEST_F(Window, PlainBarButtonsChangeFacesAndAct) {
    // Chosen before Open, so that the window comes up with the plain bar.
    SetPreviewLook(PreviewLook::Plain);
    PreviewWindow* w = Open(RecordJob(3));
    ASSERT_NE(w, nullptr);
    PreviewBar* bar = w->oBtnBar();
    ASSERT_EQ(bar->look(), PreviewBar::Look::Plain);
    EXPECT_EQ(bar->imageName(PreviewBar::Zoom), "Zoom");
    EXPECT_EQ(bar->button(PreviewBar::Next)->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_FALSE(bar->button(PreviewBar::Next)->icon().isNull());
    QTest::mouseClick(bar->button(PreviewBar::Next), Qt::LeftButton);
    EXPECT_EQ(w->nCurPage(), 2);
    QTest::mouseClick(bar->button(PreviewBar::TwoPages), Qt::LeftButton);
    EXPECT_TRUE(w->lTwoUp());
    EXPECT_EQ(bar->imageName(PreviewBar::TwoPages), "One_Page");
    EXPECT_EQ(bar->toolTip(PreviewBar::TwoPages), NoAmpersand(PrevQ(14)));
    EXPECT_EQ(bar->message(PreviewBar::TwoPages), PrevQ(28));
    QTest::mouseClick(bar->button(PreviewBar::Zoom), Qt::LeftButton);
    EXPECT_TRUE(w->lZoomed());
    EXPECT_EQ(bar->imageName(PreviewBar::Zoom), "Unzoom");
    EXPECT_EQ(bar->message(PreviewBar::Zoom), PrevQ(26));
    // Zooming left the two-page display, so this button changes back although it was not clicked
    // itself.
    EXPECT_EQ(bar->imageName(PreviewBar::TwoPages), "Two_Pages");
    // Exit closes the window, so w and bar must not be used after this click.
    QTest::mouseClick(bar->button(PreviewBar::Exit), Qt::LeftButton);
    EXPECT_EQ(CurrentPreview(), nullptr);
}

TEST_F(Window, MenuCarriesTheLibraryPrompts) {
    PreviewWindow* w = Open(RecordJob(2));
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->oItemZoom()->text(), PrevQ(11));
    EXPECT_EQ(w->oItemZoom()->statusTip(), PrevQ(25));
    EXPECT_EQ(w->oItemTwo()->text(), PrevQ(13));
    EXPECT_EQ(w->aFactorItem(7)->text(), "&7");
    EXPECT_EQ(w->aFactorItem(7)->statusTip(), "Factor 7");
    EXPECT_EQ(w->aFactorItem(7)->data().toInt(), 7);
    w->oItemTwo()->trigger();
    EXPECT_TRUE(w->lTwoUp());
    w->oItemOne()->trigger();
    EXPECT_FALSE(w->lTwoUp());
}

TEST_F(Window, LayoutFollowsTheModes) {
    PreviewWindow* w = Open(RecordJob(3));
    ASSERT_NE(w, nullptr);
    // Lets the pending resize and layout events run, so the geometry read next is the settled one.
    QApplication::processEvents();
    const QRect onePage = w->oView1()->geometry();
    const int areaWidth = w->viewArea()->width();
    // One portrait page: centred, narrower than half the area.
    EXPECT_NEAR(onePage.center().x(), areaWidth / 2, 2);
    w->Zoom();
    QApplication::processEvents();  // the scroll bars take their room
    const QRect zoomed = w->oView1()->geometry();
    EXPECT_GT(zoomed.width(), onePage.width());
    // Multiplying before dividing matters in whole numbers: 1000 * 8 / 10 is 800, while 8 / 10
    // alone would be 0. The area is measured again because the scroll bars have narrowed it.
    EXPECT_GT(zoomed.width(), w->viewArea()->width() * 8 / 10);
    w->Zoom();
    QApplication::processEvents();
    EXPECT_EQ(w->oView1()->geometry(), onePage);
}

TEST_F(Window, MinimizingKeepsTheLayoutAndRestoringRedoesIt) {
    PreviewWindow* w = Open(RecordJob(2));
    ASSERT_NE(w, nullptr);
    // The window opens maximized, so it is made normal before it is given a size.
    w->showNormal();
    w->resize(900, 700);
    QApplication::processEvents();
    const QRect before = w->oView1()->geometry();
    w->showMinimized();
    QApplication::processEvents();
    w->resize(500, 400);
    QApplication::processEvents();
    // Some platforms do not really minimize a window, and there the resize may change the layout
    // at once, so the check depends on the state.
    if (w->isMinimized()) {
        EXPECT_EQ(w->oView1()->geometry(), before);
    }
    w->showNormal();
    QApplication::processEvents();
    EXPECT_NE(w->oView1()->geometry(), before);
}

TEST_F(Window, ModalRequestDoesNotBlockOrHideWithoutAnyoneToAnswer) {
    QWidget main;
    main.show();
    SetWndMain(&main);
    auto device = RecordJob(2);
    device->lPrvModal = true;
    PreviewWindow* w = Open(device);
    // The main window is a local object, so the pointer must be cleared before it dies. Doing it
    // ahead of the ASSERT matters, because a failed ASSERT leaves the test at once.
    SetWndMain(nullptr);
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(main.isVisible());
    // The icon and font come from the main window when there is one.
    EXPECT_EQ(w->font(), main.font());
}

// A preview asked for from a modal dialog (the adjustment dialog's test grid) is the dialog's
// own window: keys typed into it reach it while the dialog stays open, where any other window is
// shut out by the dialog. The dialog, still open, takes its own keys too.
TEST_F(Window, APreviewFromAModalDialogTakesKeysWhileTheDialogIsOpen) {
    QDialog dialog;
    dialog.setModal(true);
    dialog.show();
    QApplication::processEvents();
    ASSERT_EQ(QApplication::activeModalWidget(), &dialog);
    PreviewWindow* w = Open(RecordJob(3));
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->isWindow());
    EXPECT_EQ(w->parentWidget(), &dialog);
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    // As the window system delivers a key: to the window, which must not be blocked.
    QTest::keyClick(w->windowHandle(), Qt::Key_PageDown);
    QApplication::processEvents();
    EXPECT_EQ(w->nCurPage(), 2);
    w->close();
    QApplication::processEvents();
    EXPECT_EQ(CurrentPreview(), nullptr);
    EXPECT_TRUE(dialog.isVisible());
}

TEST_F(Window, DevicePreviewOpensTheWindowOnceInstalled) {
    InstallPreview();
    auto device = RecordJob(2);
    device->Preview();
    ASSERT_NE(CurrentPreview(), nullptr);
    EXPECT_EQ(CurrentPreview()->Cargo(), device);
    // A device without pages is ended instead, whichever way it comes.
    CloseAnyPreview();
    auto empty = TPrinter::New("Empty", false, true, std::string(kPortrait));
    empty->Preview();
    EXPECT_EQ(CurrentPreview(), nullptr);
    EXPECT_FALSE(empty->hDC);
    auto other = TPrinter::New("Empty", false, true, std::string(kPortrait));
    RPreview(other);
    EXPECT_EQ(CurrentPreview(), nullptr);
    EXPECT_FALSE(other->hDC);
}

TEST_F(Window, MissingLibraryStopsAndLeavesTheDevice) {
    QWidget main;
    main.show();
    SetWndMain(&main);
    SetPreviewLibrary("Absent.dll");
    auto device = RecordJob(2);
    const std::vector<std::string> files = *device->aMeta;
    RPreview(device);
    // Both settings are put back before the first ASSERT, whose failure would skip the rest of the
    // test.
    SetPreviewLibrary("");
    SetWndMain(nullptr);
    EXPECT_TRUE(main.isVisible());
    EXPECT_EQ(CurrentPreview(), nullptr);
    ASSERT_EQ(MessageLog().size(), 1u);
    EXPECT_EQ(MessageLog()[0].kind, MessageKind::Stop);
    EXPECT_EQ(MessageLog()[0].title, "ZozaDev Printing Error");
    // Title and text are compared letter for letter, so a change to either in the program has to
    // be made here too.
    EXPECT_EQ(MessageLog()[0].text, "Absent.dll not found, imposible to continue");
    EXPECT_TRUE(device->hDC);
    for (const auto& f : files) EXPECT_TRUE(Exists(f)) << f;
}

TEST_F(Window, CommandsRestoreTheCurrentLibrary) {
    PreviewWindow* w = Open(RecordJob(3));
    ASSERT_NE(w, nullptr);
    // Starts with no current library, so a command that selects one for its texts or images and
    // does not restore it shows up as a value other than 0.
    SetResources(0);
    w->NextPage();
    w->TwoPages();
    w->Zoom();
    EXPECT_EQ(GetResources(), 0);
}

}  // namespace
}  // namespace tp::test
