#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "errors/error_record.h"

namespace tp {
namespace {

TEST(ErrorRecord, WhatQuotesSubsystemCodeDescriptionOperationAndFile) {
    struct Case {
        ErrorRecord record;
        std::string expected;
    };
    // The operation follows a colon and the file stands in parentheses; the PRINTER record has an
    // empty operation, so its colon goes too.
    const Case cases[] = {
        {ErrorRecord("BASE", 1003, "Variable does not exist", "NAME"),
         "Error BASE/1003  Variable does not exist: NAME"},
        {ErrorRecord("DBFNTX", 1001, "Open error", "USE", "sales.dbf"),
         "Error DBFNTX/1001  Open error: USE (sales.dbf)"},
        {ErrorRecord("PRINTER", 7, "No device context", {}, "out.pdf"),
         "Error PRINTER/7  No device context (out.pdf)"},
    };
    for (const Case& c : cases) EXPECT_EQ(std::string(c.record.what()), c.expected);
}

TEST(ErrorRecord, DefaultsAndCarriedOptions) {
    ErrorRecord e("BASE", 2, "Argument error", "SUBSTR");
    EXPECT_EQ(e.GenCode, 0);
    EXPECT_EQ(e.OsCode, 0);
    EXPECT_EQ(e.Severity, 2);
    EXPECT_FALSE(e.CanRetry);
    EXPECT_FALSE(e.CanDefault);
    e.GenCode = ErrorRecord::kOpenError;
    e.OsCode = 32;
    e.CanDefault = true;
    e.Args = {"\"abc\"", "5"};
    try {
        // Throwing copies the record, and the catch by reference keeps the copy's real type;
        // caught by value as std::exception it would lose its fields.
        throw e;
    } catch (const std::exception& caught) {
        // Raised as a standard exception, the record arrives whole at the trap.
        const auto* record = dynamic_cast<const ErrorRecord*>(&caught);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->GenCode, 21);
        EXPECT_EQ(record->OsCode, 32);
        EXPECT_TRUE(record->CanDefault);
        EXPECT_EQ(record->Args.size(), 2u);
        EXPECT_EQ(std::string(caught.what()), "Error BASE/2  Argument error: SUBSTR");
    }
}

// Calls what() before and after the fields change: a text cached by the first call would still say
// BASE/1 and fail.
TEST(ErrorRecord, WhatFollowsChangedFields) {
    ErrorRecord e("BASE", 1, "first");
    EXPECT_EQ(std::string(e.what()), "Error BASE/1  first");
    e.Description = "second";
    e.SubCode = 9;
    EXPECT_EQ(std::string(e.what()), "Error BASE/9  second");
}

// A runtime error raised from a failure names its file and reason as the raisers' records always
// did, and keeps the failure itself; errno never becomes the record's OS code, which the trap
// reads as the code of another system (5 access denied, 32 sharing violation).
TEST(RecordOf, NamesTheFailureAndKeepsIt) {
    const Failure denied{"/home/ann/MyApp.ini", EACCES, Failure::Step::Write};
    const Failure spooler{"", 0, Failure::Step::Open, "The spooler has no queue Jet."};
    const Failure quote = Failure::Parse("sales.csv", 3, 7, "the quote is never closed");
    struct Case {
        const char* what;
        ErrorRecord record;
        std::string description, fileName, text;
    };
    const Case cases[] = {
        {"description and reason", RecordOf(denied, "SETTINGS", 2, "Settings file not written"),
         "Settings file not written: Permission denied", "/home/ann/MyApp.ini",
         "Error SETTINGS/2  Settings file not written: Permission denied (/home/ann/MyApp.ini)"},
        {"the reason alone", RecordOf(quote, "CSV", 2, {}, "CsvSource"),
         "the quote is never closed", "sales.csv",
         "Error CSV/2  the quote is never closed: CsvSource (sales.csv)"},
        {"the message as the file",
         RecordOf(Failure{"out/a.pdf", EACCES, Failure::Step::Create}, "PRINTER", 1,
                  "The print document could not be started", "StartDoc", FailureShown::Message),
         "The print document could not be started", "cannot create out/a.pdf: Permission denied",
         "Error PRINTER/1  The print document could not be started: StartDoc (cannot create "
         "out/a.pdf: Permission denied)"},
        {"a failure without a file",
         RecordOf(spooler, "PRINTER", 1, "The print document could not be started", "StartDoc",
                  FailureShown::Message),
         "The print document could not be started", "The spooler has no queue Jet.",
         "Error PRINTER/1  The print document could not be started: StartDoc (The spooler has no "
         "queue Jet.)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.record.Description, c.description);
        EXPECT_EQ(c.record.FileName, c.fileName);
        EXPECT_EQ(std::string(c.record.what()), c.text);
        EXPECT_EQ(c.record.OsCode, 0);
        EXPECT_EQ(c.record.GenCode, 0);
        EXPECT_TRUE(c.record.Cause.has_value());
    }
    EXPECT_EQ(RecordOf(quote, "CSV", 2).Cause, quote);
    EXPECT_EQ(RecordOf(denied, "SETTINGS", 2).Cause->error, EACCES);

    // A step that failed without a known cause raises a record without one.
    const ErrorRecord unknown =
        RecordOf(Failure{}, "PREVIEW", 2, "The print document could not be finished", "EndDoc",
                 FailureShown::Message);
    EXPECT_FALSE(unknown.Cause.has_value());
    EXPECT_EQ(std::string(unknown.what()),
              "Error PREVIEW/2  The print document could not be finished: EndDoc");
}

}  // namespace
}  // namespace tp
