#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "errors/error_report.h"
#include "errortrap/error_dialog_p.h"
#include "errortrap/error_trap.h"
#include "errortrap/system_facts_p.h"
#include "session/session_p.h"
#include "sources/source_memory.h"
#include "trap_fixture.h"

namespace tp {
namespace {

using testing::TrapFixture;

ErrorRecord Error(bool canRetry = false, bool canDefault = false) {
    ErrorRecord e("DBFNTX", 1001, "Open error", "USE", "sales.dbf");
    e.CanRetry = canRetry;
    e.CanDefault = canDefault;
    return e;
}

TEST(ErrorDialogButtons, PlacesQuitRetryAndDefaultByTheErrorsOptions) {
    struct Case {
        bool canRetry, canDefault;
        std::vector<std::pair<std::string, int>> expected;  // text and column, left to right
        std::string defaultButton;
    };
    // Quit moves: column 60 when alone or between Retry and Default, 37 when just one other button
    // is there. Only the layouts with Quit at 60 mark a default button; the empty string stands
    // for none marked.
    const Case cases[] = {
        {false, false, {{"&Quit", 60}}, "&Quit"},
        {true, true, {{"&Retry", 13}, {"&Quit", 60}, {"&Default", 108}}, "&Quit"},
        {true, false, {{"&Quit", 37}, {"&Retry", 82}}, ""},
        {false, true, {{"&Quit", 37}, {"&Default", 108}}, ""},
    };
    for (const Case& c : cases) {
        const std::vector<DialogButton> buttons = ErrorDialogButtons(c.canRetry, c.canDefault);
        std::vector<std::pair<std::string, int>> got;
        std::string defaultButton;
        for (const DialogButton& b : buttons) {
            got.emplace_back(b.cText, b.nColumn);
            if (b.lDefault) defaultButton = b.cText;
        }
        EXPECT_EQ(got, c.expected) << c.canRetry << c.canDefault;
        EXPECT_EQ(defaultButton, c.defaultButton) << c.canRetry << c.canDefault;
    }
}

using ErrorTrap = TrapFixture;

TEST_F(ErrorTrap, QuietCasesReturnWithoutReportDialogOrEnd) {
    struct Case {
        const char* name;
        int genCode, osCode;
        bool canDefault;
        std::string description;
        int severity;
        ErrorAction expected;
        bool netErr;
    };
    // Each case carries BASE/5300, so the general code, system code, severity or description has
    // to tell them apart. The open errors with system codes 32 and 5 and the append lock raise
    // NetErr and yield Default; division by zero and low memory pass even without CanDefault.
    const Case cases[] = {
        {"division by zero", ErrorRecord::kDivisionByZero, 0, false, "Zero divisor", 2,
         ErrorAction::Zero, false},
        {"low memory", 0, 0, false, "Memory Low", 1, ErrorAction::Default, false},
        {"sharing violation on open", ErrorRecord::kOpenError, 32, true, "Open error", 2,
         ErrorAction::Default, true},
        {"access denied on open", ErrorRecord::kOpenError, 5, true, "Open error", 2,
         ErrorAction::Default, true},
        {"append lock", ErrorRecord::kAppendLock, 0, true, "Append lock failure", 2,
         ErrorAction::Default, true},
    };
    for (const Case& c : cases) {
        SetNetErr(false);
        ErrorRecord e("BASE", 5300, c.description);
        e.GenCode = c.genCode;
        e.OsCode = c.osCode;
        e.CanDefault = c.canDefault;
        e.Severity = c.severity;
        PushAnswer(Answer::Ok);  // would be taken by a dialog
        EXPECT_EQ(ErrorDialog(e), c.expected) << c.name;
        EXPECT_EQ(NetErr(), c.netErr) << c.name;
        EXPECT_TRUE(PopAnswer().has_value()) << c.name << ": no dialog was to be shown";
        EXPECT_FALSE(FileExists(LocalReport())) << c.name;
        EXPECT_FALSE(IsDir(transfer_)) << c.name;
        EXPECT_TRUE(exitCodes_.empty()) << c.name;
    }
}

TEST_F(ErrorTrap, NetworkFailureWithoutDefaultIsReportedLikeAnyOther) {
    // The same open error with system code 32 passes quietly when CanDefault is set; without it
    // the report is written, and the unanswered dialog counts as Quit.
    ErrorRecord e = Error();
    e.GenCode = ErrorRecord::kOpenError;
    e.OsCode = 32;
    EXPECT_EQ(ErrorDialog(e), ErrorAction::Ended);
    EXPECT_FALSE(NetErr());
    EXPECT_TRUE(FileExists(LocalReport()));
}

TEST_F(ErrorTrap, WritesBothReportsEndedByEofMarkAndOverwritesThemNextTime) {
    ErrorReportFacts seen;
    SetReportFactsSource([&seen](const std::vector<StackFrame>& stack) {
        seen.cProgramPath = "/opt/app/tagdemo";
        // Keeps the stack the trap passed in, so that the expected text can be rebuilt from the
        // same facts after the call.
        seen.aStack = stack;
        return seen;
    });
    ErrorRecord first = Error(false, true);
    first.Args = {"sales.dbf", "3"};
    first.ArgTypes = {'C', 'N'};
    PushAnswer(Answer::No);
    ASSERT_EQ(ErrorDialog(first), ErrorAction::Default);
    const std::string expected = ErrorReportText(first, seen) + '\x1A';
    EXPECT_EQ(Read(LocalReport()), expected);
    EXPECT_EQ(Read(TransferReport()), expected) << "the transfer directory is created";
    EXPECT_NE(expected.find("Error description: Error DBFNTX/1001  Open error: sales.dbf\r\n"),
              std::string::npos);

    // The second error has no arguments and other wording, so comparing the whole file shows that
    // nothing of the first report stays in front or behind.
    ErrorRecord second("BASE", 1003, "Variable does not exist", "NAME");
    second.CanDefault = true;
    PushAnswer(Answer::No);
    ASSERT_EQ(ErrorDialog(second), ErrorAction::Default);
    const std::string replaced = ErrorReportText(second, seen) + '\x1A';
    EXPECT_EQ(Read(LocalReport()), replaced);
    EXPECT_EQ(Read(TransferReport()), replaced);
    EXPECT_TRUE(exitCodes_.empty());
}

TEST_F(ErrorTrap, UnwritableTransferDirectoryStillWritesLocalReportAndShowsDialog) {
    // A transfer "directory" below a plain file can never be created.
    ASSERT_TRUE(WriteFileAtomic(dir_.filePath("plain").toStdString(), "x"));
    const std::string blocked = dir_.filePath("plain/transfer").toStdString();
    setenv("TAGPRINT_TRANSFER", blocked.c_str(), 1);
    PushAnswer(Answer::No);
    EXPECT_EQ(ErrorDialog(Error(false, true)), ErrorAction::Default);
    EXPECT_TRUE(FileExists(LocalReport()));
    EXPECT_FALSE(PopAnswer().has_value()) << "the dialog took its answer";
}

TEST_F(ErrorTrap, ScriptedAnswersGiveRetryDefaultOrEndTheProgram) {
    struct Case {
        const char* name;
        bool canRetry, canDefault;
        std::optional<Answer> answer;
        bool loopRunning;
        ErrorAction expected;
    };
    // Yes asks for Retry and No for Default, each honoured only if the error offers that button;
    // Ok, Cancel and a missing answer quit. Retry also needs the event loop running: with
    // loopRunning false, Yes ends the program although canRetry is set.
    const Case cases[] = {
        {"retry", true, true, Answer::Yes, true, ErrorAction::Retry},
        {"default", true, true, Answer::No, true, ErrorAction::Default},
        {"quit by cancel", true, true, Answer::Cancel, true, ErrorAction::Ended},
        {"quit by ok", true, true, Answer::Ok, true, ErrorAction::Ended},
        {"closed without answer", true, true, std::nullopt, true, ErrorAction::Ended},
        {"retry before the event loop runs", true, false, Answer::Yes, false, ErrorAction::Ended},
        {"retry without a retry button", false, true, Answer::Yes, true, ErrorAction::Ended},
        {"default without a default button", true, false, Answer::No, true, ErrorAction::Ended},
        {"only quit", false, false, Answer::Yes, true, ErrorAction::Ended},
    };
    for (const Case& c : cases) {
        exitCodes_.clear();
        ClearAnswers();
        SetLWRunning(c.loopRunning);
        if (c.answer) PushAnswer(*c.answer);
        EXPECT_EQ(ErrorDialog(Error(c.canRetry, c.canDefault)), c.expected) << c.name;
        // Ending must record exit code 1 exactly once, and Retry or Default must record nothing.
        const std::vector<int> ended =
            c.expected == ErrorAction::Ended ? std::vector<int>{1} : std::vector<int>{};
        EXPECT_EQ(exitCodes_, ended) << c.name;
        EXPECT_TRUE(FileExists(LocalReport())) << c.name << ": written before the dialog";
    }
}

TEST_F(ErrorTrap, EndingTheProgramClosesEveryOpenSource) {
    MemorySource sales({"NAME"}, {{Value("a")}}, "SALES");
    ASSERT_TRUE(sales.IsOpen());
    EXPECT_EQ(ErrorDialog(Error()), ErrorAction::Ended);
    EXPECT_FALSE(sales.IsOpen());
    EXPECT_EQ(exitCodes_, std::vector<int>{1});
}

TEST_F(ErrorTrap, ErrorWhileReportIsMadeEndsTheProgramInsteadOfASecondDialog) {
    std::optional<ErrorAction> nested;
    // Runs in the middle of the outer ErrorDialog, while the report is being put together. Were
    // the inner error reported in the normal way, it would call this source again and never
    // finish.
    SetReportFactsSource([&nested](const std::vector<StackFrame>&) {
        EXPECT_TRUE(ErrorTrapBusy());
        nested = ErrorDialog(ErrorRecord("BASE", 1003, "Variable does not exist", "X"));
        return ErrorReportFacts{};
    });
    // One answer for two errors: had the inner one opened a dialog, it would have used up the No,
    // and the outer call would have come back Ended.
    PushAnswer(Answer::No);
    EXPECT_EQ(ErrorDialog(Error(false, true)), ErrorAction::Default);
    EXPECT_EQ(nested, ErrorAction::Ended);
    EXPECT_EQ(exitCodes_, std::vector<int>{1});
    EXPECT_FALSE(ErrorTrapBusy()) << "the guard is released after the first error";

    // Quiet errors pass even while the trap is at work.
    SetReportFactsSource([&nested](const std::vector<StackFrame>&) {
        ErrorRecord zero("BASE", 1340, "Zero divisor");
        zero.GenCode = ErrorRecord::kDivisionByZero;
        nested = ErrorDialog(zero);
        return ErrorReportFacts{};
    });
    exitCodes_.clear();
    PushAnswer(Answer::No);
    EXPECT_EQ(ErrorDialog(Error(false, true)), ErrorAction::Default);
    EXPECT_EQ(nested, ErrorAction::Zero);
    EXPECT_TRUE(exitCodes_.empty());
}

TEST_F(ErrorTrap, ExceptionWhileReportIsMadeEndsTheProgram) {
    SetReportFactsSource([](const std::vector<StackFrame>&) -> ErrorReportFacts {
        throw ErrorRecord("BASE", 1003, "Variable does not exist", "X");
    });
    // Would give Default if the dialog came up; Ended therefore shows that the failed report stops
    // the trap first.
    PushAnswer(Answer::No);
    EXPECT_EQ(ErrorDialog(Error(false, true)), ErrorAction::Ended);
    EXPECT_EQ(exitCodes_, std::vector<int>{1});
    // The guard must come off on the exception path too, or each later reportable error would
    // count as nested.
    EXPECT_FALSE(ErrorTrapBusy());
}

TEST_F(ErrorTrap, RunTrappedRetriesTheOperationOrGoesOnWithItsDefault) {
    int calls = 0;
    // Throws on the first call after calls is zero and succeeds from the second on, so calls tells
    // whether the operation was run again.
    auto failOnce = [&calls] {
        if (++calls == 1) {
            ErrorRecord e("BASE", 2, "Argument error", "SUBSTR");
            e.CanRetry = true;
            e.CanDefault = true;
            throw e;
        }
    };
    PushAnswer(Answer::Yes);
    // True means that the operation was completed in the end, here by the retry; false means that
    // it was given up for its default.
    EXPECT_TRUE(RunTrapped(failOnce));
    EXPECT_EQ(calls, 2);

    calls = 0;
    PushAnswer(Answer::No);
    EXPECT_FALSE(RunTrapped(failOnce));
    EXPECT_EQ(calls, 1);

    // The record made from a foreign exception does not allow Default, so No cannot be honoured
    // and RunTrapped returns false with the end recorded.
    PushAnswer(Answer::No);
    EXPECT_FALSE(RunTrapped([] { throw std::runtime_error("disk gone"); }));
    EXPECT_EQ(exitCodes_, std::vector<int>{1}) << "a foreign exception offers only Quit";
}

TEST(ErrorTrapRecords, ForeignExceptionsBecomeRecords) {
    struct Case {
        std::exception_ptr e;
        std::string description;
    };
    // A thrown ErrorRecord keeps its own description, bad_alloc gets a fixed one, the
    // runtime_error has its what() appended, and a thrown int, which has no text, falls to the
    // last wording.
    const Case cases[] = {
        {std::make_exception_ptr(ErrorRecord("BASE", 2, "Argument error")), "Argument error"},
        {std::make_exception_ptr(std::bad_alloc()), "Out of memory"},
        {std::make_exception_ptr(std::runtime_error("disk gone")),
         "Unexpected exception: disk gone"},
        {std::make_exception_ptr(42), "Unexpected exception of unknown kind"},
    };
    for (const Case& c : cases) EXPECT_EQ(RecordOfException(c.e).Description, c.description);
}

}  // namespace
}  // namespace tp

namespace tp {
namespace {

TEST(ErrorTrapStack, ProcedureNamesWithoutArgumentsQualifiersOrClones) {
    struct Case {
        std::string demangled, expected;
    };
    // Cutting at the first '(' would not do: it would leave just "tp::" of the name in the
    // anonymous namespace. In the RunTrapped case the parentheses of "void ()" lie inside the
    // argument list and must go with it.
    const Case cases[] = {
        {"tp::TReport::Play(int) const", "tp::TReport::Play"},
        {"tp::RunTrapped(std::function<void ()> const&) [clone .cold]", "tp::RunTrapped"},
        {"main", "main"},
        {"tp::(anonymous namespace)::Draw(std::pair<int, int>)", "tp::(anonymous namespace)::Draw"},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(ProcedureName(c.demangled), c.expected);
}

// Kept out of line so that it appears as its own call level.
[[gnu::noinline]] void RaiseFromHere(std::vector<StackFrame>& seen) {
    SetReportFactsSource([&seen](const std::vector<StackFrame>& stack) {
        seen = stack;
        return ErrorReportFacts{};
    });
    PushAnswer(Answer::No);
    ErrorRecord e("BASE", 2, "Argument error");
    // Lets the queued No return from the trap as Default, so control comes back here.
    e.CanDefault = true;
    ErrorDialog(e);
    // Takes the lambda out again, since it holds a reference to the caller's vector.
    SetReportFactsSource({});
}

// The stack tests write their reports into the fixture's private directories, never into the
// working directory or the user's transfer directory.
using ErrorTrapStackReport = testing::TrapFixture;

TEST_F(ErrorTrapStackReport, StartsAtTheProcedureThatRaisedTheError) {
    std::vector<StackFrame> seen;
    RaiseFromHere(seen);
    ASSERT_FALSE(seen.empty());
    // The first level must be the function that called the trap, so the trap's own levels have to
    // be left off.
    EXPECT_NE(seen.front().cName.find("RaiseFromHere"), std::string::npos) << seen.front().cName;
    EXPECT_GT(seen.front().nLine, 0);
}

// The trap's settings are process-wide: one test's must not reach the next.
TEST(ErrorTrapSession, ResetForTestsPutsBackTheTrapsSettings) {
    struct Piece {
        const char* name;
        std::function<void()> change;
        std::function<bool()> fresh;
    };
    const Piece pieces[] = {
        {"network failure", [] { SetNetErr(true); }, [] { return !NetErr(); }},
        {"support address", [] { SetSupportEmail("help@example.org"); },
         [] { return SupportEmail() == "support@tagprint.example"; }},
    };
    for (const Piece& p : pieces) {
        SCOPED_TRACE(p.name);
        p.change();
        EXPECT_FALSE(p.fresh()) << "the change did not take";
        ResetForTests();
        EXPECT_TRUE(p.fresh()) << "ResetForTests left it as it was";
    }
}

TEST(ErrorTrapFacts, ListOpenSourcesAndTheProgramFile) {
    MemorySource sales({"NAME"}, {{Value("a")}, {Value("b")}}, "SALES");
    const ErrorReportFacts facts = GatherReportFacts({});
    // The sources are found through shared state, not passed in, so another one still open in the
    // process would break this count.
    ASSERT_EQ(facts.aTables.size(), 1u);
    EXPECT_EQ(facts.aTables[0].cAlias, "SALES");
    EXPECT_EQ(facts.aTables[0].cDriver, "MEMORY");
    EXPECT_EQ(facts.aTables[0].nRecCount, 2);
    EXPECT_TRUE(facts.aTables[0].lCurrent);
    EXPECT_NE(facts.cProgramPath.find("tests_errortrap"), std::string::npos);
    EXPECT_GT(facts.nProgramSize, 0);
    EXPECT_GT(facts.nMemoryKb, 0);
}

}  // namespace
}  // namespace tp

namespace tp {
namespace {

[[gnu::noinline]] void FailDeepInside() {
    ErrorRecord e("BASE", 2, "Argument error", "SUBSTR");
    e.CanDefault = true;
    throw e;
}

using ErrorTrapStackRaised = testing::TrapFixture;

TEST_F(ErrorTrapStackRaised, NamesTheProcedureThatRaisedNotTheOneThatCaught) {
    std::vector<StackFrame> seen;
    SetReportFactsSource([&seen](const std::vector<StackFrame>& stack) {
        seen = stack;
        return ErrorReportFacts{};
    });
    PushAnswer(Answer::No);
    // By the time RunTrapped catches, the level of FailDeepInside is unwound. Its name can be in
    // the stack only if the levels were noted at the throw, not at the catch.
    EXPECT_FALSE(RunTrapped(FailDeepInside));
    SetReportFactsSource({});
    ASSERT_FALSE(seen.empty());
    EXPECT_NE(seen.front().cName.find("FailDeepInside"), std::string::npos) << seen.front().cName;
    EXPECT_GT(seen.front().nLine, 0);
}

}  // namespace
}  // namespace tp
