#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/msg_get.h"
#include "kit/kit.h"
#include "kit/resources_p.h"
#include "support/layout_check.h"

namespace tp {
namespace {

class MsgGetTest : public ::testing::Test {
  protected:
    void SetUp() override { EnsureApplication(); }
};

// Shows the real dialog, as MsgGet does with a person at the screen, and lets `act` work on it
// once it is up. A dialog that `act` leaves open is cancelled after a while, as a failure.
bool Drive(Value& value, const std::function<void(QDialog&)>& act, const std::string& bmpFile = {},
           const std::string& resName = {}) {
    bool acted = false;
    // Queued before the blocking call below, this runs once the dialog's own event loop is
    // turning, when the dialog is the active modal widget.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog) return;  // the test fails below; exec then waits for the safety close
        acted = true;
        // The dialog is the timer's context object, so the timer goes away with it and a dialog
        // closed in time reports nothing.
        QTimer::singleShot(5000, dialog, [dialog] {
            ADD_FAILURE() << "the dialog was still open";
            dialog->reject();
        });
        act(*dialog);
    });
    // Should the dialog not be found at once, it must still not wait for ever; the guard ends
    // this timer with the call, so it never closes another test's dialog.
    QObject guard;
    // Twice the delay of the timer above, so a dialog that was found but left open is reported
    // there first. This one only closes the dialog; the check on `acted` below records the
    // failure.
    QTimer::singleShot(10000, &guard, [] {
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            dialog->reject();
        }
    });
    const bool ok = ExecMsgGet("Entry", "Value:", value, bmpFile, resName);
    EXPECT_TRUE(acted) << "the dialog was shown modal";
    return ok;
}

// A missing button is recorded and returned as null. EXPECT is used because ASSERT can only return
// from functions that return void.
QPushButton* Button(QDialog& dialog, const char* name) {
    auto* button = dialog.findChild<QPushButton*>(name);
    EXPECT_NE(button, nullptr) << name;
    return button;
}

enum class Close { Ok, Cancel, Enter, Escape };

// Types `keys` into the edit field (after clearing it when `replace`) and closes the dialog.
std::function<void(QDialog&)> Type(const QString& keys, Close close, bool replace = true) {
    // Everything is captured by value, since the action runs after Type has returned. A failed
    // ASSERT leaves only this lambda, so the dialog then stays up until Drive's timer rejects it.
    return [keys, close, replace](QDialog& dialog) {
        auto* edit = dialog.findChild<QLineEdit*>("value");
        ASSERT_NE(edit, nullptr);
        // Without `replace` and with no keys the field is not touched at all, which is how the "Ok
        // untouched" cases work. Otherwise the cursor returns to the start so that the keys fill
        // the field from its first position.
        if (replace) {
            edit->selectAll();
            QTest::keyClick(edit, Qt::Key_Delete);
            edit->home(false);
        }
        // Key events carry ASCII only: other characters are put in as a keyboard input method
        // would.
        for (const QChar ch : keys) {
            if (ch.unicode() < 0x80) {
                QTest::keyClick(edit, ch.toLatin1());
            } else {
                edit->insert(QString(ch));
            }
        }
        // Enter and Escape are sent to the edit field, not to a button, so they also check that
        // the dialog reacts to these keys while the user is typing.
        switch (close) {
            case Close::Ok:
                Button(dialog, "ok")->click();
                break;
            case Close::Cancel:
                Button(dialog, "cancel")->click();
                break;
            case Close::Enter:
                QTest::keyClick(edit, Qt::Key_Return);
                break;
            case Close::Escape:
                QTest::keyClick(edit, Qt::Key_Escape);
                break;
        }
    };
}

TEST_F(MsgGetTest, WithoutAPersonTheScriptedAnswerDecides) {
    struct Case {
        const char* name;
        std::optional<Answer> answer;
        bool result;
    } cases[] = {
        {"Ok confirms", Answer::Ok, true},
        {"Cancel cancels", Answer::Cancel, false},
        {"an answer the dialog does not offer cancels", Answer::Yes, false},
        {"no answer cancels", std::nullopt, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClearAnswers();
        if (c.answer) PushAnswer(*c.answer);
        // Set up anew for each case and expected back unchanged even when Ok confirms, as nobody
        // edits it.
        Value value("Smith");
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(MsgGet("Customer", "Name:", value), c.result);
        const std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(value, Value("Smith"));
        // The output must hold the title, the prompt and the value in brackets, joined in this
        // form.
        EXPECT_NE(err.find("Customer: Name: [Smith]"), std::string::npos) << err;
        EXPECT_FALSE(PopAnswer().has_value()) << "the answer is taken";
    }
}

TEST_F(MsgGetTest, DialogLayout) {
    Value value("abc");
    const std::unique_ptr<QDialog> dialog =
        MakeMsgGetDialog("Caf\xE9 order", "Quantit\xE9 wanted:", value);
    EXPECT_EQ(dialog->windowTitle(), QString::fromUtf8("Café order"));
    EXPECT_TRUE(dialog->isModal());
    dialog->show();
    // As wide as the kit's text cells from column 20 to 59.5, at 8 pixels a column.
    EXPECT_EQ(dialog->width(), 316);
    // The system's font size, as every other window has it, not a fixed pixel size.
    EXPECT_EQ(dialog->font().pointSizeF(), QApplication::font().pointSizeF());

    auto* prompt = dialog->findChild<QLabel*>("prompt");
    ASSERT_NE(prompt, nullptr);
    EXPECT_EQ(prompt->text(), QString::fromUtf8("Quantité wanted:"));

    auto* field = dialog->findChild<QLineEdit*>("value");
    ASSERT_NE(field, nullptr);
    EXPECT_GE(field->width(), 120);

    QPushButton* ok = Button(*dialog, "ok");
    QPushButton* cancel = Button(*dialog, "cancel");
    ASSERT_TRUE(ok && cancel);
    EXPECT_EQ(ok->text(), "&Ok");
    EXPECT_TRUE(ok->isDefault());
    EXPECT_EQ(cancel->text(), "&Cancel");
    EXPECT_FALSE(cancel->isDefault());
    EXPECT_TRUE(dialog->findChildren<QLabel*>(QRegularExpression("^bitmap")).isEmpty());

    // The prompt above the field, the buttons below it, Ok before Cancel; none on another,
    // none cut off (the buttons once overlapped the field, which was too low for its text).
    EXPECT_LE(prompt->geometry().bottom(), field->geometry().top());
    EXPECT_LE(field->geometry().bottom(), ok->geometry().top());
    EXPECT_LT(ok->x(), cancel->x());
    EXPECT_EQ(testing::LayoutFaults(*dialog), std::vector<std::string>{});
    testing::SaveShot(*dialog, "msgget");
}

// Each case strains the layout differently: a prompt too long for one line, sixty wide letters in
// the field, a date, and a check box in place of the edit field.
TEST_F(MsgGetTest, LongPromptsAndValuesAreNotCutOff) {
    const std::string longPrompt =
        "Please type the customer's full name as it should appear on the printed invoices:";
    struct Case {
        const char* name;
        std::string prompt;
        Value value;
    } cases[] = {
        {"a long prompt wraps", longPrompt, Value("Smith")},
        {"a wide text value", "Name:", Value(std::string(60, 'W'))},
        {"a date", "Due:", Value(Date{2024, 3, 5})},
        {"a flag", "Paid:", Value(true)},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::unique_ptr<QDialog> dialog = MakeMsgGetDialog("Entry", c.prompt, c.value);
        dialog->show();
        EXPECT_EQ(testing::LayoutFaults(*dialog), std::vector<std::string>{});
    }
}

// One modal run: the value before it, what the user does, and the expected return value and final
// value. For a cancelled run `result` equals `start`.
struct EntryCase {
    const char* name;
    Value start;
    std::function<void(QDialog&)> act;
    bool ok;
    Value result;
};

void RunEntries(const std::vector<EntryCase>& cases) {
    for (const EntryCase& c : cases) {
        SCOPED_TRACE(c.name);
        Value value = c.start;
        EXPECT_EQ(Drive(value, c.act), c.ok);
        EXPECT_EQ(value, c.result);
        // Checked separately, so a number that comes back equal but with another count of decimals
        // is still noticed.
        EXPECT_EQ(value.Decimals(), c.result.Decimals());
    }
}

TEST_F(MsgGetTest, OkWritesBackTheEditedValueAndCancelLeavesItAlone) {
    // Ten characters, five of them blanks. The length of the old text is the width of the entry:
    // "Jones" comes back padded to ten, and "abcdef" typed over "abc" stops after three
    // characters.
    const Value padded("Smith     ");
    RunEntries({
        {"Ok", padded, Type("Jones", Close::Ok), true, Value("Jones     ")},
        {"Enter presses Ok", padded, Type("Jones", Close::Enter), true, Value("Jones     ")},
        {"Cancel", padded, Type("Jones", Close::Cancel), false, padded},
        {"Escape", padded, Type("Jones", Close::Escape), false, padded},
        {"the text's width limits the entry", Value("abc"), Type("abcdef", Close::Ok), true,
         Value("abc")},
        {"an empty text has no limit", Value(""), Type("any length", Close::Ok), true,
         Value("any length")},
        {"typed text comes back as ANSI", Value(""), Type(QString::fromUtf8("Müller"), Close::Ok),
         true, Value("M\xFCller")},
        {"Ok untouched", padded, Type("", Close::Ok, false), true, padded},
    });
}

// A refused letter is dropped alone, so "1a2" leaves 12. The value 2.675 with two decimals cannot
// be shown in full, so Ok on an untouched field must keep the old number instead of reading back
// the rounded text.
TEST_F(MsgGetTest, NumbersTakeOnlyNumberCharacters) {
    RunEntries({
        {"typed number", Value(12.5), Type("-3.25", Close::Ok), true, Value(-3.25)},
        {"letters are refused", Value(0), Type("1a2", Close::Ok), true, Value(12)},
        {"decimals are kept", Value::Number(1, 2), Type("7.5", Close::Ok), true,
         Value::Number(7.5, 2)},
        {"an emptied field is zero", Value(8), Type("", Close::Ok), true, Value(0)},
        {"Ok untouched keeps digits not shown", Value::Number(2.675, 2), Type("", Close::Ok, false),
         true, Value::Number(2.675, 2)},
        {"Cancel", Value(5), Type("6", Close::Cancel), false, Value(5)},
    });
}

// Only digits are typed; the separators come from the format. A two-digit year takes the century
// nearer the old year, 2024: 99 becomes 1999 (25 years away, not 75), and 70 becomes 2070 (46
// away, not 54).
TEST_F(MsgGetTest, DatesAreTypedInTheCurrentFormat) {
    const Value leapDay(Date{2024, 2, 29});
    RunEntries({
        {"typed date", leapDay, Type("123199", Close::Ok), true, Value(Date{1999, 12, 31})},
        {"two-digit years stay near the old year", leapDay, Type("010170", Close::Ok), true,
         Value(Date{2070, 1, 1})},
        {"all blank is the empty date", leapDay, Type("", Close::Ok), true, Value(Date{})},
        {"Ok untouched", leapDay, Type("", Close::Ok, false), true, leapDay},
        {"Cancel", leapDay, Type("010101", Close::Cancel), false, leapDay},
    });

    // With the day first, 01022025 is 1 February 2025, not 2 January. TearDown restores the usual
    // format.
    SetDateFormat("DD.MM.YYYY");
    RunEntries({
        {"four-digit years", leapDay, Type("01022025", Close::Ok), true, Value(Date{2025, 2, 1})},
    });
}

TEST_F(MsgGetTest, ADateThatIsNoDayKeepsTheDialogOpen) {
    for (const char* typed : {"023024", "1301", "133124"}) {  // 30 February, half a date, month 13
        SCOPED_TRACE(typed);
        Value value(Date{2024, 2, 29});
        // The counter runs on across cases, so only its increase by one is checked.
        const int beeps = BeepCount();
        bool stayedOpen = false;
        const bool ok = Drive(value, [&](QDialog& dialog) {
            Type(typed, Close::Ok)(dialog);
            // A click runs its handlers before it returns, so visibility already shows whether Ok
            // was refused. Cancel must follow, or Drive would wait for its timer and report a
            // failure; it is also why the run returns false.
            stayedOpen = dialog.isVisible();
            Button(dialog, "cancel")->click();
        });
        EXPECT_TRUE(stayedOpen);
        EXPECT_EQ(BeepCount(), beeps + 1);
        EXPECT_FALSE(ok);
        EXPECT_EQ(value, Value(Date{2024, 2, 29}));
    }
}

TEST_F(MsgGetTest, DateFieldShowsTheValueInTheCurrentFormat) {
    SetDateFormat("DD.MM.YYYY");
    Value value(Date{2024, 3, 5});
    const std::unique_ptr<QDialog> dialog = MakeMsgGetDialog("Due", "Date:", value);
    auto* field = dialog->findChild<QLineEdit*>("value");
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->displayText(), "05.03.2024");
}

// The check box has the same object name, "value", as the edit field of other types, but Type
// looks for a line edit, so these cases need an action of their own. Cancel is pressed after the
// box was flipped, which shows that the change stays in the dialog until Ok.
TEST_F(MsgGetTest, FlagsAreACheckBox) {
    auto toggle = [](bool andOk) {
        return [andOk](QDialog& dialog) {
            auto* box = dialog.findChild<QCheckBox*>("value");
            ASSERT_NE(box, nullptr);
            EXPECT_EQ(testing::LayoutFaults(dialog), std::vector<std::string>{});
            box->click();
            Button(dialog, andOk ? "ok" : "cancel")->click();
        };
    };
    RunEntries({
        {"Ok", Value(false), toggle(true), true, Value(true)},
        {"Cancel", Value(true), toggle(false), false, Value(true)},
    });
}

// Typing into the read-only field has no effect, yet Ok still returns true and the list comes back
// as it was. The field shows a fixed placeholder instead of the elements.
TEST_F(MsgGetTest, ValuesWithoutATypedFormAreShownUnchanged) {
    const Value list(ValueList{Value(1), Value("a")});
    RunEntries({
        {"list", list, Type("typed", Close::Ok), true, list},
    });
    Value value = list;
    const std::unique_ptr<QDialog> dialog = MakeMsgGetDialog("List", "", value);
    auto* field = dialog->findChild<QLineEdit*>("value");
    ASSERT_NE(field, nullptr);
    EXPECT_TRUE(field->isReadOnly());
    EXPECT_EQ(field->text(), "{ ... }");
}

TEST_F(MsgGetTest, BitmapsFromAFileAndTheCurrentBundleShareOnePlace) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Smaller than the 20 by 20 place it is shown in, so the label has to scale it up.
    QImage picture(4, 4, QImage::Format_RGB32);
    picture.fill(Qt::red);
    const QString file = dir.filePath("pic.bmp");
    ASSERT_TRUE(picture.save(file, "BMP"));
    // The bundle has to be current before the dialogs are built, since "Printer" is looked up by
    // name in it. Without it the test stops here.
    ASSERT_GE(SetResources("Prev32.dll"), 32);

    struct Case {
        const char* name;
        std::string bmpFile, resName;
        bool fromFile, fromBundle;
    } cases[] = {
        {"both", file.toStdString(), "Printer", true, true},
        {"file only", file.toStdString(), "", true, false},
        {"bundle only", "", "Printer", false, true},
        {"none", "", "", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Value value("x");
        const bool ok = Drive(
            value,
            [&c](QDialog& dialog) {
                // Pairs each label's object name with whether this case asked for it. An unwanted
                // label must be absent, not merely hidden.
                const std::pair<const char*, bool> bitmaps[] = {{"bitmapFile", c.fromFile},
                                                                {"bitmapResource", c.fromBundle}};
                for (const auto& [name, expected] : bitmaps) {
                    SCOPED_TRACE(name);
                    auto* bitmap = dialog.findChild<QLabel*>(name);
                    EXPECT_EQ(bitmap != nullptr, expected);
                    if (!bitmap) continue;
                    EXPECT_TRUE(bitmap->isVisible());
                    // At the left of the field, 20 by 20, on the one place both share.
                    EXPECT_EQ(bitmap->geometry(), QRect(0, 0, 20, 20));
                    // geometry() is relative to the label's parent, so the corner is mapped into
                    // the dialog before its right edge is compared with the field's left one.
                    const QRect place(bitmap->mapTo(&dialog, QPoint(0, 0)), bitmap->size());
                    EXPECT_LT(place.right(), dialog.findChild<QWidget*>("value")->x());
                    EXPECT_EQ(bitmap->frameShape(), QFrame::NoFrame);
                    // If this fails, the lambda ends before the Cancel below, and Drive's timer
                    // closes the dialog.
                    ASSERT_FALSE(bitmap->pixmap().isNull()) << "the picture was found";
                    EXPECT_TRUE(bitmap->hasScaledContents());
                }
                Button(dialog, "cancel")->click();
            },
            c.bmpFile, c.resName);
        EXPECT_FALSE(ok);
    }
}

}  // namespace
}  // namespace tp
