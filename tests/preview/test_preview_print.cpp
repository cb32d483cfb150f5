#include <QAbstractButton>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QRadioButton>
#include <QTest>
#include <filesystem>

#include "errors/error_record.h"
#include "errors/trap_runner_p.h"
#include "preview/preview_print_p.h"
#include "preview_fixture.h"
#include "preview_widgets/page_view_p.h"

namespace tp::test {
namespace {

namespace fs = std::filesystem;
using preview::PrintOption;

class PrintFromPreview : public PreviewFixture {
  protected:
    // The PDFs the virtual printer wrote, oldest first.
    std::vector<std::string> Pdfs() const {
        std::vector<std::string> out;
        // The directory is missing until a document has been written, and directory_iterator would
        // throw on it; the empty list lets a test check that nothing was printed.
        if (!fs::exists(root + "/out")) return out;
        for (const auto& e : fs::directory_iterator(root + "/out")) out.push_back(e.path());
        // The iterator gives the files in no set order, so the write times are what make Pdfs()[1]
        // the second document of the test.
        std::sort(out.begin(), out.end(), [](const std::string& a, const std::string& b) {
            return fs::last_write_time(a) < fs::last_write_time(b);
        });
        return out;
    }

    // Waits up to 60 seconds and returns standard output alone. A program that fails to start
    // gives an empty string, which PageCount turns into -1.
    static std::string Run(const QString& program, const QStringList& args) {
        QProcess process;
        process.start(program, args);
        process.waitForFinished(60000);
        return process.readAllStandardOutput().toStdString();
    }

    static int PageCount(const std::string& pdf) {
        const std::string info = Run("pdfinfo", {QString::fromStdString(pdf)});
        const auto at = info.find("Pages:");
        if (at == std::string::npos) return -1;
        return std::stoi(info.substr(at + 6));
    }

    // The "Page n" label printed on each page of the PDF, in order.
    static std::vector<std::string> PageLabels(const std::string& pdf) {
        std::vector<std::string> labels;
        const int pages = PageCount(pdf);
        // Pages are extracted one at a time, so a page without a label still gets an entry, an
        // empty string, and later labels keep their places. A page count of -1 gives an empty
        // list.
        for (int p = 1; p <= pages; ++p) {
            const std::string text =
                Run("pdftotext", {"-f", QString::number(p), "-l", QString::number(p), "-layout",
                                  QString::fromStdString(pdf), "-"});
            const auto at = text.find("Page ");
            std::string label;
            if (at != std::string::npos) {
                // The search for the end starts after the five characters of "Page ", so "Page 12"
                // followed by a line end yields the whole "Page 12".
                label = text.substr(at, text.find_first_of(" \n", at + 5) - at);
            }
            labels.push_back(label);
        }
        return labels;
    }

    // Selecting first makes the typing replace the old value. Key clicks pass through the field's
    // input checks, where setText would bypass a validator.
    static void Type(QLineEdit* field, const QString& text) {
        field->selectAll();
        QTest::keyClicks(field, text);
    }
};

using Labels = std::vector<std::string>;

TEST_F(PrintFromPreview, AllCurrentAndRangeOfNinePages) {
    PreviewWindow* w = Open(RecordJob(9, kPortrait, "Nine"));
    ASSERT_NE(w, nullptr);
    const std::vector<std::string> files = *w->Cargo()->aMeta;

    w->PrintPrv(nullptr, PrintOption::All, 1, 9);
    ASSERT_EQ(Pdfs().size(), 1u);
    EXPECT_EQ(PageCount(Pdfs()[0]), 9);
    EXPECT_EQ(PageLabels(Pdfs()[0]), (Labels{"Page 1", "Page 2", "Page 3", "Page 4", "Page 5",
                                             "Page 6", "Page 7", "Page 8", "Page 9"}));

    for (int i = 0; i < 3; ++i) w->NextPage();
    w->TwoPages();  // the current page is the left-hand one
    // The bounds 1 and 9 have no effect with Current: page 4 alone is printed.
    w->PrintPrv(nullptr, PrintOption::Current, 1, 9);
    ASSERT_EQ(Pdfs().size(), 2u);
    EXPECT_EQ(PageLabels(Pdfs()[1]), (Labels{"Page 4"}));

    w->PrintPrv(nullptr, PrintOption::Range, 3, 5);
    ASSERT_EQ(Pdfs().size(), 3u);
    EXPECT_EQ(PageLabels(Pdfs()[2]), (Labels{"Page 3", "Page 4", "Page 5"}));

    // Printing changes nothing in the preview and keeps the page files.
    EXPECT_EQ(w->nCurPage(), 4);
    EXPECT_TRUE(w->lTwoUp());
    for (const auto& f : files) EXPECT_TRUE(Exists(f)) << f;
    EXPECT_TRUE(MessageLog().empty());
}

TEST_F(PrintFromPreview, PagesFillThePrintableArea) {
    PreviewWindow* w = Open(RecordJob(2, kPortrait, "Size"));
    ASSERT_NE(w, nullptr);
    w->PrintPrv(nullptr, PrintOption::All, 1, 2);
    ASSERT_EQ(Pdfs().size(), 1u);
    // The label is where it was recorded: 40 pixels of 150 per inch below and right of the
    // printable area's corner, which lies 4.2333 mm (25 pixels) inside the letter page.
    const std::string bbox =
        Run("pdftotext", {"-f", "1", "-l", "1", "-bbox", QString::fromStdString(Pdfs()[0]), "-"});
    const auto word = bbox.find(">Page<");
    ASSERT_NE(word, std::string::npos) << bbox;
    // The attributes stand in the opening tag before the word, so the search goes back from the
    // text and xMin is read from this word's tag, not an earlier one.
    const auto tag = bbox.rfind("<word", word);
    const std::string attrs = bbox.substr(tag, word - tag);
    // Six is the length of the text up to the opening quote, and stod stops at the closing one. A
    // label placed without the 25 pixel margin would be at 40 pixels, or 19.2 points, well outside
    // the tolerance of 2.
    const double xMin = std::stod(attrs.substr(attrs.find("xMin=\"") + 6));
    // 65 pixels at 150 per inch = 31.2 points.
    EXPECT_NEAR(xMin, 31.2, 2.0) << attrs;
}

TEST_F(PrintFromPreview, TheDialogPrintsTheChosenRange) {
    PreviewWindow* w = Open(RecordJob(9, kPortrait, "Dialog"));
    ASSERT_NE(w, nullptr);
    auto dialog = w->MakePrintDialog();
    ASSERT_TRUE(dialog->valid());
    dialog->dialog()->show();
    // The fields are disabled until Range is chosen, so this click has to come before the typing.
    QTest::mouseClick(dialog->optionButton(PrintOption::Range), Qt::LeftButton);
    Type(dialog->firstField(), "3");
    Type(dialog->lastField(), "5");
    QTest::mouseClick(dialog->printButton(), Qt::LeftButton);
    ASSERT_EQ(Pdfs().size(), 1u);
    EXPECT_EQ(PageLabels(Pdfs()[0]), (Labels{"Page 3", "Page 4", "Page 5"}));
    EXPECT_FALSE(dialog->dialog()->isVisible());
    EXPECT_EQ(dialog->dialog()->result(), QDialog::Accepted);
}

TEST_F(PrintFromPreview, FieldRules) {
    PreviewWindow* w = Open(RecordJob(9, kPortrait, "Fields"));
    ASSERT_NE(w, nullptr);
    int printed = 0;
    // The callback takes the place of printing and just counts, so the cases run without making
    // PDFs.
    PreviewPrintDialog dialog(SetResources("Prev32.dll"), w, 9,
                              [&](QDialog*, PrintOption, int, int) { ++printed; });
    ASSERT_TRUE(dialog.valid());
    dialog.dialog()->show();

    // Initially: all pages, 1 to the page count, both fields disabled.
    EXPECT_EQ(dialog.option(), PrintOption::All);
    EXPECT_TRUE(dialog.optionButton(PrintOption::All)->isChecked());
    EXPECT_EQ(dialog.first(), 1);
    EXPECT_EQ(dialog.last(), 9);
    EXPECT_FALSE(dialog.firstField()->isEnabled());
    EXPECT_FALSE(dialog.lastField()->isEnabled());

    dialog.optionButton(PrintOption::Range)->click();
    EXPECT_EQ(dialog.option(), PrintOption::Range);
    EXPECT_TRUE(dialog.firstField()->isEnabled());
    EXPECT_TRUE(dialog.lastField()->isEnabled());

    // Digits only, five at most.
    Type(dialog.firstField(), "a-1234567");
    // The letter and the minus sign are dropped, then 1 to 5 fill the field and 6 and 7 are
    // dropped.
    EXPECT_EQ(dialog.firstField()->text(), "12345");

    struct Case {
        const char* first;
        const char* last;
        bool accepted;
        const char* why;
    };
    const Case cases[] = {
        {"0", "9", false, "first below 1"},
        {"6", "5", false, "first above last"},
        {"3", "10", false, "last above the page count"},
        {"", "9", false, "empty first"},
        {"3", "5", true, "a range"},
        {"9", "9", true, "the last page alone"},
    };
    for (const Case& c : cases) {
        dialog.firstField()->setText(c.first);
        dialog.lastField()->setText(c.last);
        // Both counters run on through the loop, so each case compares with its own starting
        // values.
        const int beeps = BeepCount();
        const int before = printed;
        // A refused range beeps once and prints nothing; an accepted one prints without a beep.
        // click() works on a hidden dialog as well, so an accepted case does not stop the later
        // ones.
        dialog.printButton()->click();
        EXPECT_EQ(printed - before, c.accepted ? 1 : 0) << c.why;
        EXPECT_EQ(BeepCount() - beeps, c.accepted ? 0 : 1) << c.why;
    }

    // Back to all pages: the fields are disabled again and keep their values; no check.
    dialog.firstField()->setText("0");
    dialog.optionButton(PrintOption::All)->click();
    EXPECT_FALSE(dialog.firstField()->isEnabled());
    EXPECT_EQ(dialog.firstField()->text(), "0");
    const int before = printed;
    dialog.printButton()->click();
    EXPECT_EQ(printed, before + 1);

    // Close prints nothing.
    dialog.closeButton()->click();
    EXPECT_EQ(printed, before + 1);
    EXPECT_EQ(dialog.dialog()->result(), QDialog::Rejected);
}

TEST_F(PrintFromPreview, ARefusedFieldKeepsTheFocus) {
    PreviewWindow* w = Open(RecordJob(5, kPortrait, "Focus"));
    ASSERT_NE(w, nullptr);
    PreviewPrintDialog dialog(SetResources("Prev32.dll"), w, 5, nullptr);
    dialog.dialog()->show();
    QApplication::setActiveWindow(dialog.dialog());
    dialog.optionButton(PrintOption::Range)->click();
    dialog.firstField()->setText("7");
    const int beeps = BeepCount();
    EXPECT_FALSE(dialog.CheckField(dialog.firstField()));
    EXPECT_EQ(BeepCount(), beeps + 1);
    // The second condition covers platforms on which the window does not become active and no
    // widget has the focus.
    EXPECT_TRUE(dialog.firstField()->hasFocus() || !QApplication::focusWidget());
    dialog.firstField()->setText("2");
    EXPECT_TRUE(dialog.CheckField(dialog.firstField()));
    // 1 is a page of the job, but it lies below the 2 in the first field, so the last field is
    // refused.
    dialog.lastField()->setText("1");
    EXPECT_FALSE(dialog.CheckField(dialog.lastField()));
}

// Tab from a refused first page: the focus comes back to it, and the last page's field, which
// had it for a moment, is left as it was, without a selection or a caret of its own.
TEST_F(PrintFromPreview, ARefusedPageNumberLeavesOneCaret) {
    PreviewWindow* w = Open(RecordJob(5, kPortrait, "Caret"));
    ASSERT_NE(w, nullptr);
    PreviewPrintDialog dialog(SetResources("Prev32.dll"), w, 5, nullptr);
    dialog.dialog()->show();
    dialog.dialog()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.dialog()));
    dialog.optionButton(PrintOption::Range)->click();
    dialog.firstField()->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    Type(dialog.firstField(), "0");
    const int beeps = BeepCount();
    QTest::keyClick(dialog.firstField(), Qt::Key_Tab);
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
    EXPECT_EQ(BeepCount(), beeps + 1);
    EXPECT_TRUE(dialog.firstField()->hasFocus());
    EXPECT_FALSE(dialog.lastField()->hasFocus());
    EXPECT_FALSE(dialog.lastField()->hasSelectedText());
}

// The dialog names the printer the pages go to and the copies it makes.
TEST_F(PrintFromPreview, TheDialogSaysWhereThePagesGo) {
    SelectionDefaults defaults = GetSelectionDefaults();
    defaults.devMode.copies = 2;
    SetSelectionDefaults(defaults);
    PreviewWindow* w = Open(RecordJob(3, kPortrait, "Where"));
    ASSERT_NE(w, nullptr);
    auto dialog = w->MakePrintDialog();
    ASSERT_NE(dialog->destination(), nullptr);
    EXPECT_EQ(dialog->destination()->text(), "Printer: Letter150, 2 copies");
}

// A document the printer refuses reaches the error trap inside the print, while the dialog is
// still open: Retry (the cause mended) prints, and the status bar says where the pages went;
// Default leaves the dialog open and nothing printed.
TEST_F(PrintFromPreview, ARefusedDocumentGoesToTheTrapWithTheDialogOpen) {
    PreviewWindow* w = Open(RecordJob(2, kPortrait, "Refused"));
    ASSERT_NE(w, nullptr);
    auto dialog = w->MakePrintDialog();
    const QString before = w->statusText();
    struct Trapped {
        std::string subSystem;
        bool canRetry = false;
        bool canDefault = false;
        bool dialogOpen = false;
    };
    std::vector<Trapped> trapped;
    bool retry = false;
    SetTrapRunner([&](const std::function<void()>& operation) {
        for (;;) {
            try {
                operation();
                return true;
            } catch (const ErrorRecord& e) {
                trapped.push_back({e.SubSystem, e.CanRetry, e.CanDefault,
                                   dialog->dialog()->result() != QDialog::Accepted});
                if (!retry) return false;
                std::filesystem::remove(root + "/out");  // the person mends the cause
                retry = false;
            }
        }
    });
    WriteFileAtomic(root + "/out", "not a directory");

    w->PrintPrv(dialog->dialog(), PrintOption::All, 1, 2);  // Default
    ASSERT_EQ(trapped.size(), 1u);
    EXPECT_EQ(trapped[0].subSystem, "PREVIEW");
    EXPECT_TRUE(trapped[0].canRetry);
    EXPECT_TRUE(trapped[0].canDefault);
    EXPECT_TRUE(trapped[0].dialogOpen);
    EXPECT_NE(dialog->dialog()->result(), QDialog::Accepted);
    EXPECT_EQ(w->statusText(), before);

    retry = true;
    w->PrintPrv(dialog->dialog(), PrintOption::All, 1, 2);  // Retry
    EXPECT_EQ(trapped.size(), 2u);
    ASSERT_EQ(Pdfs().size(), 1u);
    EXPECT_EQ(dialog->dialog()->result(), QDialog::Accepted);
    const std::string status = w->statusText().toStdString();
    const std::string said = "  Printed 2 pages on Letter150: ";
    ASSERT_TRUE(status.starts_with(said)) << status;
    EXPECT_TRUE(std::filesystem::equivalent(status.substr(said.size()), Pdfs()[0])) << status;
    SetTrapRunner({});
}

TEST_F(PrintFromPreview, OnePageJobPrintsAtOnce) {
    PreviewWindow* w = Open(RecordJob(1, kPortrait, "Single"));
    ASSERT_NE(w, nullptr);
    PushAnswer(Answer::Cancel);  // no dialog asks for it
    w->PrintPage();
    ASSERT_EQ(Pdfs().size(), 1u);
    EXPECT_EQ(PageLabels(Pdfs()[0]), (Labels{"Page 1"}));
    EXPECT_TRUE(PopAnswer().has_value());
}

TEST_F(PrintFromPreview, ScriptedAnswersForTheDialog) {
    PreviewWindow* w = Open(RecordJob(3, kPortrait, "Scripted"));
    ASSERT_NE(w, nullptr);
    PushAnswer(Answer::Cancel);
    w->PrintPage();
    EXPECT_TRUE(Pdfs().empty());
    w->PrintPage();  // no answer: prints what the dialog shows, all pages
    ASSERT_EQ(Pdfs().size(), 1u);
    EXPECT_EQ(PageCount(Pdfs()[0]), 3);
}

TEST_F(PrintFromPreview, UnreadablePagePrintsBlankAndIsReported) {
    auto device = RecordJob(3, kPortrait, "Lost");
    const std::string lost = (*device->aMeta)[1];
    PreviewWindow* w = Open(device);
    ASSERT_NE(w, nullptr);
    // The file goes after the window is open, so the loss is met while printing. Page files are
    // listed in page order, so index 1 is page 2.
    fs::remove(lost);
    w->PrintPrv(nullptr, PrintOption::All, 1, 3);
    ASSERT_EQ(Pdfs().size(), 1u);
    EXPECT_EQ(PageLabels(Pdfs()[0]), (Labels{"Page 1", "", "Page 3"}));
    ASSERT_EQ(MessageLog().size(), 1u);
    EXPECT_EQ(MessageLog()[0].kind, MessageKind::Alert);
    EXPECT_NE(MessageLog()[0].text.find(lost), std::string::npos);
}

TEST_F(PrintFromPreview, ADocumentThatCannotStartIsARuntimeError) {
    PreviewWindow* w = Open(RecordJob(2, kPortrait, "Blocked"));
    ASSERT_NE(w, nullptr);
    // The output directory is taken by a file.
    WriteFileAtomic(root + "/out", "not a directory");
    // The printer's Output path starts with out/, so no PDF can be created there. Pdfs is not
    // called, since directory_iterator throws on a plain file.
    try {
        w->PrintPrv(nullptr, PrintOption::All, 1, 2);
        ADD_FAILURE() << "printing went on without a document";
    } catch (const ErrorRecord& e) {
        EXPECT_EQ(e.SubSystem, "PREVIEW");
    }
}

}  // namespace
}  // namespace tp::test
