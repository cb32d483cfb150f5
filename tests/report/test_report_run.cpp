// Construction, layout and the run's preparation of a report, on a device with round figures.
#include <QTemporaryDir>
#include <cstdlib>

#include "report_fixture.h"
#include "system/files.h"

namespace tp::test {
namespace {

using ReportRun = ReportTest;

// Follows a report from construction through layout to the end of its run, including the ways it
// can stop before a page is printed. New scales fonts, pens and margins to the device, Stabilize
// turns columns and line sets into positions, and Activate lays out where needed, runs the report
// and ends the device, except in a preview. lCreated and lStable tell whether construction and
// layout succeeded. Tests change margins, flags and callbacks between Make and Activate, but
// prepare the device before Make, since construction reads it.
TEST_F(ReportRun, NewSetsTheDocumentedDefaults) {
    auto r = Make();
    ASSERT_TRUE(r->lCreated);
    EXPECT_TRUE(r->lPrinter);
    EXPECT_FALSE(r->lScreen);
    EXPECT_EQ(r->cName, "Fake");  // the device's document name
    EXPECT_EQ(r->nWidth, 2400);
    EXPECT_EQ(r->nHeight, 3000);
    EXPECT_EQ(r->nLeftMargin, 60);  // INT(300 × 0.2)
    EXPECT_EQ(r->nDnMargin, 60);
    EXPECT_EQ(r->cCharPattern, "B");
    EXPECT_EQ(r->nTotalLine, 2);
    EXPECT_EQ(r->nGroupLine, 1);
    EXPECT_EQ(r->nClrShadow, 12632256u);
    EXPECT_TRUE(r->lFirstRow);
    EXPECT_TRUE(r->lPageTotal);
    EXPECT_EQ(r->bStdFont(), 1);
    // No fonts given: one 10-point ARIAL scaled to the device; no pens: a 1-point black pen.
    ASSERT_EQ(r->aFont.size(), 1u);
    EXPECT_EQ(r->aFont[0]->cFaceName, "ARIAL");
    EXPECT_EQ(r->aFont[0]->nHeight, 41);  // INT(10 × 300 / 72)
    EXPECT_EQ(r->aClrText, std::vector<Color>{0});
    ASSERT_EQ(r->aPen.size(), 1u);
    EXPECT_EQ(r->aPen[0]->nWidth, 4);                // INT(1 × 300 / 72)
    EXPECT_DOUBLE_EQ(r->nPenHorzWidth, 300.0 / 72);  // unrounded
    // Alignment words: title centred, header and footer left by default.
    EXPECT_EQ(r->oTitle->aPad[0], 3);
    EXPECT_EQ(r->oHeader->aPad[0], 1);
}

TEST_F(ReportRun, FontsArePointsScaledToTheDevice) {
    auto twelve = TFont::New("Courier New", 0, -12);
    // The given font replaces the default one rather than joining it, and its negative height is
    // taken as a size of 12 points.
    auto r = TReport::New({}, {}, {}, {twelve}, {}, false, {}, {}, false, false, {}, device);
    ASSERT_EQ(r->aFont.size(), 1u);
    EXPECT_EQ(r->aFont[0]->nHeight, 50);  // a 12-point font at 300 pixels per inch
    EXPECT_EQ(r->aFont[0]->nWidth, 22);   // 0.44 × 12 points, INT(5.28 × 300 / 72)
    EXPECT_FALSE(r->aFont[0]->lFromUser);
}

TEST_F(ReportRun, UnknownAlignmentWordsTakeEachBlocksDefault) {
    // Words are matched exactly: the lower-case "center" and "centered" count as unknown, so the
    // title falls back to centred and the footer to left, while "RIGHT" is taken for the header.
    auto r = TReport::New({}, {}, {}, {}, {}, false, {}, {}, false, false, {}, device, "Doc",
                          "center", "RIGHT", "centered");
    EXPECT_EQ(r->oTitle->aPad[0], 3);
    EXPECT_EQ(r->oHeader->aPad[0], 2);
    EXPECT_EQ(r->oFooter->aPad[0], 1);
    EXPECT_EQ(r->cName, "Doc");
}

TEST_F(ReportRun, APassedRecordingDeviceMakesAPreviewWhateverTheFlagsSay) {
    // Set before New, which chooses between preview and printer by looking at the device.
    device->recording = true;
    auto r = TReport::New({}, {}, {}, {}, {}, false, {}, {}, true, false, {}, device);
    EXPECT_TRUE(r->lScreen);
    EXPECT_FALSE(r->lPrinter);
}

TEST_F(ReportRun, ADeviceWithoutContextLeavesTheReportUncreated) {
    device->ready = false;
    auto r = Make();
    EXPECT_FALSE(r->lCreated);
    EXPECT_TRUE(r->aFont.empty());
    // A column can still be added and Activate still be called: the run starts no page and logs no
    // message, but it does end the device.
    Column(*r, 5);
    r->Activate();
    EXPECT_EQ(device->page, 0);
    EXPECT_TRUE(device->ended);
    EXPECT_TRUE(MessageLog().empty());
}

TEST_F(ReportRun, TheBodyIsCentredBetweenTheMarginsOrPlacedByCargo) {
    struct Case {
        Value cargo;
        double margin;
    } cases[] = {{Value(), 192}, {Value(0), 192}, {Value(250), 250}, {Value("250"), 192}};
    // An unset Cargo, 0 and the text "250" all leave the body centred: INT((2400 − 45 − 60 − 2000)
    // / 2) + 45 = 147 + 45 = 192. The number 250 is used as the left edge itself.
    for (const Case& c : cases) {
        auto r = Make();
        r->nLeftMargin = 45;
        r->nRightMargin = 60;
        auto column = Column(*r, 200);  // 200 pattern characters of 10 pixels: 2000 wide
        r->Cargo = c.cargo;
        r->Stabilize();
        ASSERT_TRUE(r->lStable);
        EXPECT_EQ(r->nRptWidth, 2000);
        EXPECT_EQ(r->nMargin, c.margin) << ToText(c.cargo);
        EXPECT_EQ(r->aCols, std::vector<double>{c.margin});
        EXPECT_EQ(column->nCalCol, c.margin);
    }
}

TEST_F(ReportRun, LayoutFiguresFollowTheLineSetsAndColumns) {
    auto r = Make(Lines({"Title"}), Lines({"Header", "Second"}), Lines({"Footer"}));
    auto a = Column(*r, 10, Value(5));
    a->lTotal = true;
    auto b =
        TRColumn::New(Lines({"Name", "Line 2"}), 0, std::vector<DataCallback>{Data("x"), Data("y")},
                      0, std::nullopt, {}, false, {}, std::nullopt, false, false, 1, r.get());
    r->AddColumn(b);
    r->nSeparator = 7;  // an application's gap stays
    r->Stabilize();
    ASSERT_TRUE(r->lStable);
    EXPECT_EQ(r->nSeparator, 7);
    EXPECT_EQ(r->nStdLineHeight, 50);
    EXPECT_EQ(r->nMaxTitle, 2);
    EXPECT_EQ(r->nMaxData, 2);
    EXPECT_EQ(b->nWidth, 60);               // "Line 2": six pattern characters
    EXPECT_EQ(r->nRptWidth, 100 + 7 + 60);  // columns and one gap
    EXPECT_TRUE(r->lTotal);
    // Blocks stack down from the top margin of 60: two header lines at 60 and 110, then the title
    // at 160. The footer is placed from the page's end, 3000 − 60 − 50 = 2890.
    EXPECT_EQ(r->oHeader->aRow[0], 60.0);
    EXPECT_EQ(r->oHeader->aRow[1], 110.0);
    EXPECT_EQ(r->oTitle->aRow[0], 160.0);
    EXPECT_EQ(r->oFooter->aRow[0], 3000.0 - 60 - 50);
    EXPECT_EQ(r->nTitleRow, 100 + 50 + 60);
    // Column a is totalled, so 100 pixels stay free above the footer. That puts the bottom row at
    // 2790 and the last data row half a line higher, at 2765.
    EXPECT_EQ(r->nBottomRow, 3000 - 50 - 60 - (50 + 50));
    EXPECT_EQ(r->nTitleHeight, 2 * 50);
    EXPECT_EQ(r->aDataHeight, (std::vector<double>{50, 50}));
    EXPECT_EQ(r->nFirstdrow, 210 + 50 + 100 + 50);
    EXPECT_EQ(r->nLastdrow, r->nBottomRow - 25);
    // The grids of callbacks are filled up where a column has fewer lines.
    ASSERT_EQ(r->aText.size(), 2u);
    EXPECT_EQ(r->aText[0].size(), 2u);
    // Column a has one data line and b has two, so a's second slot holds a callback that yields an
    // empty text and can be called like the others.
    EXPECT_EQ(r->aData[0][1]().AsText(), "");
}

TEST_F(ReportRun, AReportWithoutColumnsIsNotCreated) {
    auto r = Make();
    r->Stabilize();
    EXPECT_FALSE(r->lCreated);
    // The layout has cleared lCreated, so this run starts no page and just ends the device.
    r->Activate();
    EXPECT_EQ(device->page, 0);
    EXPECT_TRUE(device->ended);
}

TEST_F(ReportRun, AWideReportTurnsLandscapeOnceByItself) {
    auto r = Make();
    Column(*r, 250);  // 2500 wide on a 2400 page
    // 2500 pixels exceed the 2400 of the upright page but fit the 3000 of the turned one, so one
    // switch is enough and no question is asked.
    r->lAutoLand = true;
    r->Activate();
    EXPECT_EQ(device->landscapeSwitches, 1);
    EXPECT_TRUE(r->lIsNarrow);
    EXPECT_EQ(r->nWidth, 3000);
    EXPECT_EQ(device->page, 1);
    for (const auto& m : MessageLog()) EXPECT_NE(m.kind, MessageKind::YesNo) << m.text;
}

TEST_F(ReportRun, AWideReportAsksAndStopsCleanlyOnNo) {
    auto r = Make();
    Column(*r, 250);
    r->Activate();  // nobody answers: the question takes its default, "no"
    ASSERT_FALSE(MessageLog().empty());
    const KitMessage& question = MessageLog().back();
    EXPECT_EQ(question.kind, MessageKind::YesNo);
    EXPECT_EQ(question.title, LoadString(SetResources("prev32.dll"), 6));
    EXPECT_FALSE(question.text.empty());
    EXPECT_FALSE(r->lStable);
    EXPECT_EQ(device->page, 0);
    EXPECT_TRUE(device->ended);
}

TEST_F(ReportRun, AWideReportAnsweredYesIsCutAtThePageEdge) {
    struct Case {
        bool autoLand;
        int questions;
    } cases[] = {{false, 1}, {true, 1}};  // still too wide in landscape: then it asks
    for (const Case& c : cases) {
        // Questions are counted per case, so the messages of the previous one must go first.
        ClearMessageLog();
        device = std::make_shared<FakeDevice>();
        auto r = Make();
        Column(*r, 320);  // wider than the page either way
        r->lAutoLand = c.autoLand;
        // Queued before the run, because the question is put and answered inside Activate. The
        // width of 3200 exceeds both 2400 and 3000, so turning the page does not spare the
        // question.
        PushAnswer(Answer::Yes);
        r->Activate();
        int questions = 0;
        for (const auto& m : MessageLog()) questions += m.kind == MessageKind::YesNo;
        EXPECT_EQ(questions, c.questions);
        // After a yes the body is narrowed to the page width and starts at the left margin instead
        // of being centred.
        EXPECT_EQ(r->nRptWidth, r->nWidth);
        EXPECT_EQ(r->nMargin, r->nLeftMargin);
        EXPECT_EQ(device->page, 1);
        EXPECT_EQ(device->landscapeSwitches, c.autoLand ? 1 : 0);
    }
}

TEST_F(ReportRun, WithoutItsResourceLibraryTheReportIsNotRun) {
    // A bundle of that name that cannot be loaded, found first on the resource path.
    QTemporaryDir broken;
    WriteFileAtomic(broken.path().toStdString() + "/prev32.rcc", "not a resource bundle");
    const char* old = std::getenv("TAGPRINT_RESOURCES");
    const std::string saved = old ? old : "";
    FreeResources();
    setenv("TAGPRINT_RESOURCES", broken.path().toUtf8().constData(), 1);
    auto r = Make();
    Column(*r, 5);
    const int before = GetResources();
    r->Activate();
    setenv("TAGPRINT_RESOURCES", saved.c_str(), 1);
    ASSERT_FALSE(MessageLog().empty());
    EXPECT_EQ(MessageLog().back().kind, MessageKind::Stop);
    EXPECT_EQ(MessageLog().back().text, "Prev32.dll not found");
    EXPECT_EQ(MessageLog().back().title, "Error");
    EXPECT_EQ(GetResources(), before);
    EXPECT_EQ(device->page, 0);
    EXPECT_GE(SetResources("prev32.dll"), 32);  // the path put back, the real bundle loads
}

TEST_F(ReportRun, ARunRestoresTheResourceModuleAndEndsOnce) {
    // Starting from 0 makes the restoring visible, because the run selects its own library in
    // between.
    SetResources(0);
    auto r = Make();
    Column(*r, 5);
    r->Activate();
    EXPECT_EQ(GetResources(), 0);
    EXPECT_EQ(device->page, 1);
    EXPECT_EQ(device->pagesEnded, 1);
    EXPECT_TRUE(device->ended);
    r->End();  // a second End prints no second last page
    EXPECT_EQ(device->pagesEnded, 1);
}

TEST_F(ReportRun, AnEmptyRunPrintsOnePageWithItsFrame) {
    auto r = Make(Lines({"Title"}), Lines({"Header"}), Lines({"Footer"}));
    auto column =
        TRColumn::New(Lines({"Name"}), 0, std::vector<DataCallback>{Data("x")}, 0, std::nullopt, {},
                      false, {}, std::nullopt, false, false, 1, r.get());
    r->AddColumn(column);
    int inits = 0, ends = 0;
    // The third and fourth arguments are the init and end callbacks; both are called once although
    // no record is printed.
    r->Activate(
        {}, {}, [&](TReport&) { ++inits; }, [&](TReport&) { ++ends; });
    EXPECT_EQ(inits, 1);
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(device->events, (std::vector<std::string>{"start 1", "end 1", "end-device"}));
    for (const char* text : {"Header", "Title", "Name", "Footer"})
        EXPECT_EQ(device->Find(text).size(), 1u) << text;
    EXPECT_TRUE(device->Find("x").empty());  // no record source: the loop never runs
}

TEST_F(ReportRun, CallbacksSetBeforeActivateWin) {
    auto r = Make();
    Column(*r, 5);
    std::string who;
    // A callback already in place is kept: the argument neither replaces it nor runs after it.
    r->bInit = [&](TReport&) { who += "own"; };
    r->Activate({}, {}, [&](TReport&) { who += "argument"; });
    EXPECT_EQ(who, "own");
}

TEST_F(ReportRun, APreviewRunHandsTheOpenDeviceToThePreview) {
    device->recording = true;
    auto r = Make();
    Column(*r, 5);
    std::shared_ptr<ReportDevice> shown;
    // The callback receives the very device the run recorded on, still open, so ending it is left
    // to the receiver.
    r->bPreview = [&](std::shared_ptr<ReportDevice> d) { shown = d; };
    r->Activate();
    EXPECT_EQ(shown, device);
    EXPECT_FALSE(device->ended);  // the preview window ends it
}

}  // namespace
}  // namespace tp::test
