#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <filesystem>
#include <string>
#include <vector>

#include "report_devices/rfile.h"
#include "system/files.h"
#include "system/output_file.h"

namespace tp {
namespace {

class TextFileDevice : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        path = dir_.path().toStdString() + "/out.txt";
    }
    std::string Content() { return ReadFile(path).value_or("<missing>"); }
    // Line n (from 1) of page p (from 1) of the written file, without its CR LF.
    std::string LineOf(const std::string& content, int page, int n) {
        size_t pos = 0;
        for (int p = 1; p < page; ++p) pos = content.find('\f', pos) + 1;
        if (!content.empty() && content[pos] == TRFile::kCompress) ++pos;
        for (int i = 1; i < n; ++i) pos = content.find("\r\n", pos) + 2;
        return content.substr(pos, content.find("\r\n", pos) - pos);
    }

    QTemporaryDir dir_;
    std::string path;
};

TEST_F(TextFileDevice, APageIsSixtyFourLinesEndedByCrLfAndAFormFeed) {
    auto file = TRFile::New(path);
    ASSERT_TRUE(file->IsReady());
    EXPECT_EQ(file->nHorzRes(), 80);
    EXPECT_EQ(file->nVertRes(), 64);
    EXPECT_EQ(file->nLogPixelX(), 1);
    EXPECT_EQ(file->GetOrientation(), 2);
    EXPECT_EQ(file->GetTextWidth("Total", nullptr), 5);
    EXPECT_EQ(file->GetTextHeight("anything", nullptr), 1);

    file->StartPage();
    file->Say(0, 0, "first", nullptr);
    file->Say(63, 2, "last", nullptr);
    file->Say(64, 0, "beyond the page", nullptr);  // line 65 does not exist
    file->Say(-1, 0, "above the page", nullptr);
    file->EndPage();
    file->StartPage();  // a new page starts empty
    file->EndPage();
    file->End();
    file->End();  // ending twice is harmless

    std::string page = "first\r\n";
    for (int i = 2; i < 64; ++i) page += "\r\n";
    page += "  last\r\n\f";
    std::string empty;
    for (int i = 0; i < 64; ++i) empty += "\r\n";
    empty += "\f";
    EXPECT_EQ(Content(), page + empty);
}

TEST_F(TextFileDevice, TextIsPlacedInItsCellKeepingWhatStandsBeside) {
    auto file = TRFile::New(path);
    file->StartPage();
    struct Step {
        double col;
        std::string text;
        double width;
        TextAlign align;
    } steps[] = {
        {0, "abcdefghij", 0, TextAlign::Left},  // "abcdefghij"
        {3, "XY", 0, TextAlign::Left},          // "abcXYfghij": what stands right is kept
        {12, "far", 0, TextAlign::Left},     // "abcXYfghij  far": padded with blanks to the column
        {0, "12345", 3, TextAlign::Left},    // cut to the cell: "123XYfghij  far"
        {16, "7", 4, TextAlign::Right},      // right in the cell 16..19: "...far    7"
        {21, "ab", 6, TextAlign::Centre},    // centred in 21..26
        {36, "Total", 0, TextAlign::Right},  // no width, right: the text ends at 36
        {2, "wide", 0, TextAlign::Right},    // ends at 2: starts at 0, never left of the page
    };
    for (const Step& s : steps)
        file->Say(0, s.col, s.text, nullptr, s.width, std::nullopt, 1, s.align);
    file->EndPage();
    file->End();
    EXPECT_EQ(LineOf(Content(), 1, 1), "wideYfghij  far    7   ab      Total");
}

TEST_F(TextFileDevice, TextIsWrittenInTheOemCodePageAndRulesAsTheyAre) {
    auto file = TRFile::New(path);
    file->StartPage();
    file->Say(0, 0, "Caf\xE9", nullptr);              // é in CP1252 is 0x82 in CP437
    file->SayOem(1, 0, "\xDA\xC4\xC4\xBF", nullptr);  // ┌──┐ stays as given
    file->EndPage();
    file->End();
    const std::string content = Content();
    EXPECT_EQ(LineOf(content, 1, 1), "Caf\x82");
    EXPECT_EQ(LineOf(content, 1, 2), "\xDA\xC4\xC4\xBF");
}

// Cells count characters: a Greek word of five letters takes five places, in the OEM code page
// (letters it lacks written as "?") and in UTF-8.
TEST_F(TextFileDevice, CellsCountCharactersInEitherEncoding) {
    struct Case {
        TextFileEncoding encoding;
        std::string line1, line2, end;
    } cases[] = {
        {TextFileEncoding::Oem, "\xEA\xE0??\xEB|  x", "\xDA\xC4\xBF", "\r\n"},
        {TextFileEncoding::Utf8, "\xCE\xA9\xCE\xB1\xCE\xB2\xCE\xB3\xCE\xB4|  x",
         "\xE2\x94\x8C\xE2\x94\x80\xE2\x94\x90", "\n"},
    };
    for (const Case& c : cases) {
        auto file = TRFile::New(path, c.encoding);
        EXPECT_EQ(file->GetTextWidth("\xCE\xA9\xCE\xB1\xCE\xB2\xCE\xB3\xCE\xB4", nullptr), 5);
        file->StartPage();
        file->Say(0, 0, "\xCE\xA9\xCE\xB1\xCE\xB2\xCE\xB3\xCE\xB4|", nullptr);
        file->Say(0, 6, "x", nullptr, 3, std::nullopt, 1, TextAlign::Right);
        file->SayOem(1, 0, "\xDA\xC4\xBF", nullptr);
        file->EndPage();
        file->End();
        const std::string content = Content();
        EXPECT_EQ(content.substr(0, content.find(c.end)), c.line1);
        const std::size_t second = content.find(c.end) + c.end.size();
        EXPECT_EQ(content.substr(second, content.find(c.end, second) - second), c.line2);
        EXPECT_EQ(content.size(), c.line1.size() + c.line2.size() + 64 * c.end.size() + 1);
    }
}

TEST_F(TextFileDevice, AWideLineMakesThePageStartWithTheCompressionByte) {
    auto file = TRFile::New(path);
    file->SetWidth(10);
    EXPECT_EQ(file->nHorzRes(), 10);
    file->StartPage();
    file->Say(0, 0, "0123456789", nullptr);  // exactly the width: no compression
    file->EndPage();
    file->StartPage();
    file->Say(5, 0, "0123456789A", nullptr);
    file->Say(6, 0, "0123456789AB", nullptr);
    file->EndPage();
    file->End();
    const std::string content = Content();
    const size_t second = content.find('\f') + 1;
    EXPECT_NE(content[0], TRFile::kCompress);
    EXPECT_EQ(content[second], TRFile::kCompress);
    EXPECT_EQ(content.find(TRFile::kCompress, second + 1), std::string::npos);  // once per page
}

TEST_F(TextFileDevice, WithoutItsPrintFlagNoControlBytesAreWritten) {
    auto file = TRFile::New(path);
    file->lPrint = false;
    file->SetWidth(3);
    file->StartPage();
    file->Say(0, 0, "too wide", nullptr);
    file->EndPage();
    file->End();
    const std::string content = Content();
    EXPECT_EQ(content.find('\f'), std::string::npos);
    EXPECT_EQ(content.find(TRFile::kCompress), std::string::npos);
    EXPECT_EQ(content.rfind("too wide\r\n", 0), 0u);
}

TEST_F(TextFileDevice, AFileThatCannotBeCreatedLeavesTheDeviceUnready) {
    auto file = TRFile::New(dir_.path().toStdString() + "/no/such/dir/out.txt");
    EXPECT_FALSE(file->IsReady());
    file->StartPage();
    file->Say(0, 0, "nothing", nullptr);
    file->EndPage();  // nothing to write to, nothing happens
    file->End();
}

// The file is written in place no more: until the report ends it is the old file, a report that
// does not end (its device given up or dropped) leaves it so, and nothing is left beside it.
// The faults this guards: killed halfway, the old file was torn; a file named FILE.pages-PID
// stayed for good; a report failing on its own database as --text left it empty.
TEST_F(TextFileDevice, TheOldFileStaysUntilTheReportHasEnded) {
    const std::string old = "the old report\r\n";
    WriteFileAtomic(path, old);
    const auto page = [](TRFile& file, const std::string& text) {
        file.StartPage();
        file.Say(0, 0, text, nullptr);
        file.SayDeferred(1, 0, "of {pages}", nullptr);
        file.EndPage();
    };
    auto beside = [this] {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(dir_.path().toStdString()))
            names.push_back(entry.path().filename());
        return names;
    };
    {
        auto dropped = TRFile::New(path);
        page(*dropped, "never ended");
        EXPECT_EQ(Content(), old);
    }
    EXPECT_EQ(Content(), old);
    auto abandoned = TRFile::New(path);
    page(*abandoned, "given up");
    abandoned->Abandon();
    abandoned->End();
    EXPECT_EQ(Content(), old);

    auto ended = TRFile::New(path);
    page(*ended, "whole");
    page(*ended, "whole");
    EXPECT_EQ(Content(), old);
    ended->End();
    EXPECT_EQ(LineOf(Content(), 2, 2), "of 2");
    EXPECT_EQ(beside(), std::vector<std::string>{"out.txt"});

    // An input of the run is never written: the device is not ready and says why.
    KeepAsInput(path, "the SQLite database out.txt");
    auto input = TRFile::New(path);
    EXPECT_FALSE(input->IsReady());
    ASSERT_TRUE(input->WhatFailed());
    EXPECT_EQ(input->WhatFailed()->Text(),
              "cannot write " + path + ": it is the SQLite database out.txt, which this run reads");
    ForgetInputs();
}

}  // namespace
}  // namespace tp
