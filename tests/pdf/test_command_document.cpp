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

}  // namespace
}  // namespace tp::pdf
