/*
 * Checks the text an ErrorRecord builds from its fields, the values those fields start with, and
 * that a thrown record keeps them when caught as std::exception.
 */
#include <gtest/gtest.h>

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

}  // namespace
}  // namespace tp
