#include <gtest/gtest.h>

#include <QProcess>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <filesystem>
#include <regex>
#include <sstream>

#include "tagtext/tag_print_fixture.h"

// What a PDF printed from a tagged text is worth to the tools that read PDFs: it passes a
// structural check, its fonts are embedded as subsets, its text comes back line by line, and
// its words stand where the tags put them.
namespace tp::testing {
namespace {

namespace fs = std::filesystem;

// The standard output of a program; `status` gets its exit status (-1 when it did not run).
std::string Output(const QString& program, const QStringList& arguments, int* status = nullptr) {
    QProcess process;
    process.start(program, arguments);
    const bool ran = process.waitForFinished(60000);
    if (status)
        *status = ran && process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return process.readAllStandardOutput().toStdString();
}

bool Have(const char* tool) {
    return !Output(QStringLiteral("sh"), {"-c", QString("command -v ") + tool}).empty();
}

// Blanks run together, so that a line compares whatever spacing the reader puts between words.
std::string Squeezed(const std::string& text) {
    std::string out;
    for (char c : text) {
        const bool blank = c == ' ' || c == '\t' || c == '\n' || c == '\f';
        if (blank && (out.empty() || out.back() == ' ')) continue;
        out += blank ? ' ' : c;
    }
    return out;
}

struct Word {
    std::string text;
    int page;
    double xMin, yMin, xMax, yMax;
};

// Every word of the PDF with its box, in points from its page's top-left corner.
std::vector<Word> Words(const std::string& pdf) {
    const std::string xml =
        Output(QStringLiteral("pdftotext"), {"-bbox", QString::fromStdString(pdf), "-"});
    std::vector<Word> words;
    int page = 0;
    std::regex item(
        R"re(<page |<word xMin="([0-9.]+)" yMin="([0-9.]+)" xMax="([0-9.]+)" yMax="([0-9.]+)">([^<]*)</word>)re");
    for (std::sregex_iterator it(xml.begin(), xml.end(), item), end; it != end; ++it) {
        if ((*it)[0].str() == "<page ") {
            ++page;
            continue;
        }
        words.push_back({(*it)[5], page, std::stod((*it)[1]), std::stod((*it)[2]),
                         std::stod((*it)[3]), std::stod((*it)[4])});
    }
    return words;
}

// A ledger as applications print them: a boxed heading, then entries in two fonts that switch
// every fifth line, an amount at a fixed place on every line. A page holds 59 lines, so that its
// "Page No." heading and not the 60-line count breaks the pages.
std::string Ledger(int pages, std::vector<std::string>& entries) {
    std::string text;
    for (int page = 1; page <= pages; ++page) {
        text += "<t><b 0,0.5,0.17,8.0,1,,><f5>Ledger of accounts<f1,p2000>Page No. " +
                std::to_string(page) + "\r\n";
        for (int i = 1; i < 59; ++i) {
            const std::string entry =
                std::to_string(page * 100 + i) + " Seed trays, lot " + std::to_string(i);
            const std::string amount = std::to_string(i * 7) + ".50";
            const char* font = (i / 5) % 2 ? "4" : "1";
            text +=
                std::string("<f") + font + ">" + entry + "<f" + font + ",p1700>" + amount + "\r\n";
            entries.push_back(entry + " " + amount);
        }
    }
    return text;
}

class PdfOutputTest : public TagPrintTest {
  protected:
    void SetUp() override {
        TagPrintTest::SetUp();
        if (!Have("pdftotext") || !Have("pdffonts")) GTEST_SKIP() << "poppler-utils missing";
        // 300 pixels an inch and 75-pixel margins: a dot of the tags is a pixel.
        env.AddPrinter("Virt300", 300, 215.9, 279.4, 6.35, true, "out/%n.pdf");
        SetPrintDefault("Virt300");
        PrinterInit();
    }
    std::string Print(const std::string& text) {
        job = TTagPrint::New("", text, DemoFontTable());
        EXPECT_TRUE(job->Activate());
        return env.WorkDir() + "/out/Report.pdf";
    }
};

TEST_F(PdfOutputTest, ReadersFindEveryLineInEmbeddedSubsetFonts) {
    std::vector<std::string> entries;
    const std::string pdf = Print(Ledger(3, entries));
    ASSERT_TRUE(fs::exists(pdf));

    if (Have("qpdf")) {
        int status = 0;
        const std::string said =
            Output(QStringLiteral("qpdf"), {"--check", QString::fromStdString(pdf)}, &status);
        EXPECT_EQ(status, 0) << said;
    }
    const std::string info = Output(QStringLiteral("pdfinfo"), {QString::fromStdString(pdf)});
    EXPECT_TRUE(std::regex_search(info, std::regex(R"(\nPages:\s+3\n)"))) << info;

    // Every font is embedded, as a subset (a tag before its name) with a Unicode map.
    std::istringstream fonts(Output(QStringLiteral("pdffonts"), {QString::fromStdString(pdf)}));
    std::string line;
    int rows = 0;
    while (std::getline(fonts, line)) {
        if (line.rfind("name", 0) == 0 || line.rfind("----", 0) == 0 || line.empty()) continue;
        ++rows;
        std::regex row(R"re(^[A-Z]{6}\+\S+\s.*\s(yes|no)\s+(yes|no)\s+(yes|no)\s+\d+\s+\d+\s*$)re");
        std::smatch m;
        ASSERT_TRUE(std::regex_match(line, m, row)) << line;
        EXPECT_EQ(m[1], "yes") << "not embedded: " << line;
        EXPECT_EQ(m[2], "yes") << "not a subset: " << line;
        EXPECT_EQ(m[3], "yes") << "no Unicode map: " << line;
    }
    EXPECT_GE(rows, 3);  // the heading's, the entries' two, the page numbers' (may share one)

    const std::string text = Squeezed(
        Output(QStringLiteral("pdftotext"), {"-layout", QString::fromStdString(pdf), "-"}));
    for (const std::string& entry : entries) {
        EXPECT_NE(text.find(Squeezed(entry)), std::string::npos) << entry;
    }
    for (int page = 1; page <= 3; ++page) {
        EXPECT_NE(text.find("Ledger of accounts Page No. " + std::to_string(page)),
                  std::string::npos);
    }
}

// Words stand within a point of where their tags and the measured widths put them: a position
// tag at its dot, and a piece that follows another right where the one before ends.
TEST_F(PdfOutputTest, WordsStandWhereTheTagsPutThem) {
    const std::string pdf = Print(
        "<t>Page No. 1\r\n\r\n"
        "<f1>AVAYA<f2>Wolf<f3>Type<f1,p1200>Tally\r\n"
        "<f5>Heading<f1>after<f4,p900>Courier\r\n"
        "<f6>BIG<f1,p1500>small\r\n");
    const std::vector<Word> words = Words(pdf);
    auto find = [&](const std::string& text) {
        const auto it =
            std::find_if(words.begin(), words.end(), [&](const Word& w) { return w.text == text; });
        return it == words.end() ? std::optional<Word>() : std::optional<Word>(*it);
    };
    // A reader takes pieces that touch for one word: a piece placed by its tag is found at the
    // start of the word it begins.
    auto starting = [&](const std::string& text) {
        const auto it = std::find_if(words.begin(), words.end(),
                                     [&](const Word& w) { return w.text.rfind(text, 0) == 0; });
        return it == words.end() ? std::optional<Word>() : std::optional<Word>(*it);
    };
    constexpr double kPt = 72.0 / 300;
    constexpr double kLeft = 75 * kPt;  // the printable area's left edge
    struct Placed {
        const char* word;
        double xMin;  // points from the paper's edge
    } placed[] = {{"AVAYA", kLeft + 250 * kPt},   {"Tally", kLeft + 1200 * kPt},
                  {"Heading", kLeft + 250 * kPt}, {"Courier", kLeft + 900 * kPt},
                  {"BIG", kLeft + 250 * kPt},     {"small", kLeft + 1500 * kPt}};
    for (const Placed& p : placed) {
        SCOPED_TRACE(p.word);
        const auto w = starting(p.word);
        ASSERT_TRUE(w);
        EXPECT_NEAR(w->xMin, p.xMin, 1.0);
    }
    // Pieces that follow each other touch: each starts where the one before ended, in its own
    // font, kerning or none ("AVAYA" is set with none: what was measured is what is drawn).
    const std::pair<const char*, const char*> touching[] = {
        {"AVAYA", "Wolf"}, {"Wolf", "Type"}, {"Heading", "after"}};
    for (const auto& [first, next] : touching) {
        SCOPED_TRACE(std::string(first) + " " + next);
        const auto a = find(first);
        const auto b = find(next);
        if (!a || !b) {
            // A reader takes pieces with no gap between them for one word.
            const std::string joined = std::string(first) + next;
            EXPECT_TRUE(std::any_of(words.begin(), words.end(), [&](const Word& w) {
                return w.text.find(joined) != std::string::npos;
            })) << "neither piece found";
            continue;
        }
        EXPECT_NEAR(b->xMin, a->xMax, 1.0);
    }
}

}  // namespace
}  // namespace tp::testing
