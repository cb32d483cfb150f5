#include <gtest/gtest.h>

#include <random>

#include "pdf/command_document.h"
#include "pdf/pdf_tools.h"

namespace tp::pdf {
namespace {

// Whatever the commands, the document is complete and valid: the writer forgives calls out of
// order and numbers that are not numbers, and never writes a broken file.
TEST(PdfCommandDocument, AnyCommandsGiveAValidDocument) {
    tools::ScratchDir dir;
    std::mt19937 random(20240314);
    for (int round = 0; round < 40; ++round) {
        std::string commands(64 + round * 40, '\0');
        for (char& c : commands) c = static_cast<char>(random());
        // Every other document is tagged, archival and linked.
        if (round % 2) commands[0] = static_cast<char>(commands[0] | 0x1C);
        // Every fourth command begins a page, so that most programs draw on one.
        for (std::size_t i = 1; i + 1 < commands.size(); i += 37) commands[i + 1] = 0;
        std::string pdf, error;
        ASSERT_TRUE(WriteCommandDocument(commands, pdf, &error)) << round << ": " << error;
        const std::string path = dir.File("round.pdf");
        tools::WriteFile(path, pdf);
        const auto check = tools::RunTool("qpdf --check " + tools::Quote(path));
        EXPECT_EQ(check.status, 0) << "round " << round << ": " << check.output;
    }
}

// The seed of the fuzzer's tagged documents: what it declares and draws passes the checker of the
// standards' clauses.
TEST(PdfCommandDocument, TheTaggedSeedPassesTheChecker) {
    tools::ScratchDir dir;
    const std::string commands =
        tools::ReadFile(TAGPRINT_SOURCE_DIR "/tests/fuzz/corpus/pdf/tagged-structure");
    ASSERT_FALSE(commands.empty());
    std::string pdf, error;
    ASSERT_TRUE(WriteCommandDocument(commands, pdf, &error)) << error;
    const std::string path = dir.File("tagged.pdf");
    tools::WriteFile(path, pdf);
    const auto check = tools::CheckPdf(path);
    EXPECT_EQ(check.status, 0) << check.output;
    const std::string tree = tools::RunTool("pdfinfo -struct-text " + tools::Quote(path)).output;
    EXPECT_NE(tree.find("\"https://a.example\""), std::string::npos) << tree;
    EXPECT_NE(tree.find("\"Head\""), std::string::npos) << tree;
}

}  // namespace
}  // namespace tp::pdf
