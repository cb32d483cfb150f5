#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <regex>

#include "pdf/document.h"
#include "pdf/pdf_tools.h"
#include "pdf/web_address_p.h"
#include "pdf/writer.h"
#include "support/scoped_env.h"

// Documents written to PDF/A-2b and PDF/UA-1: the checker of the clauses the writer could break
// passes them, and poppler and qpdf read them as such.
namespace tp::pdf {
namespace {

using tools::Arial;
using tools::CheckPdf;
using tools::Quote;
using tools::ReadFile;
using tools::RunTool;
using tools::ScratchDir;

constexpr std::int64_t kMade = 1796000000;  // 2026-11-29, so that documents are equal bytes

WriterOptions Standards(bool archival, bool accessible) {
    WriterOptions options;
    options.standards = {archival, accessible};
    options.created = kMade;
    return options;
}

ElementProperties Element(StructureType type, HeaderScope scope = HeaderScope::None) {
    ElementProperties e;
    e.type = type;
    e.scope = scope;
    return e;
}

QJsonObject Summary(const std::string& path) {
    const auto run = CheckPdf(path, "--summary");
    return QJsonDocument::fromJson(QByteArray::fromStdString(run.output)).object();
}

void ExpectPasses(const std::string& path, const std::string& options = "") {
    const auto check = CheckPdf(path, options);
    EXPECT_EQ(check.status, 0) << check.output;
    const auto qpdf = RunTool("qpdf --check " + Quote(path));
    EXPECT_EQ(qpdf.status, 0) << qpdf.output;
}

// A page of a ledger: a heading, a table of two rows under a header row, a footer, rules.
void LedgerPage(Writer& w, int page, int firstId) {
    w.BeginPage(595, 842);
    w.BeginArtifact(Artifact::Header);
    w.Text(40, 30, Arial(), 9, 1, U"ACME Ltd", {});
    if (page == 1) {
        w.DeclareElement(1, 0, Element(StructureType::H1));
        w.BeginContent(1);
        w.Text(40, 60, Arial(), 16, 1, U"Ledger", {});
        w.DeclareElement(2, 0, Element(StructureType::Table));
        w.DeclareElement(3, 2, Element(StructureType::THead));
        w.DeclareElement(4, 3, Element(StructureType::TR));
        w.DeclareElement(5, 4, Element(StructureType::TH, HeaderScope::Column));
        w.DeclareElement(6, 4, Element(StructureType::TH, HeaderScope::Column));
        w.BeginContent(5);
        w.Text(40, 90, Arial(), 10, 1, U"Item", {});
        w.BeginContent(6);
        w.Text(200, 90, Arial(), 10, 1, U"Amount", {});
        w.FinishElement(3);
        w.DeclareElement(7, 2, Element(StructureType::TBody));
    } else {
        w.BeginArtifact(Artifact::Header);
        w.Text(40, 90, Arial(), 10, 1, U"Item", {});
        w.Text(200, 90, Arial(), 10, 1, U"Amount", {});
    }
    w.BeginArtifact(Artifact::Layout);
    w.SetStrokeColor({0, 0, 0});
    w.MoveTo(40, 95);
    w.LineTo(300, 95);
    w.Stroke();
    double y = 110;
    for (int row = 0; row < 2; ++row, y += 14) {
        const int tr = firstId + 3 * row;
        w.DeclareElement(tr, 7, Element(StructureType::TR));
        w.DeclareElement(tr + 1, tr, Element(StructureType::TD));
        w.DeclareElement(tr + 2, tr, Element(StructureType::TD));
        w.BeginContent(tr + 1);
        w.Text(40, y, Arial(), 10, 1, U"Seeds " + std::u32string(1, U'0' + tr % 10), {});
        w.BeginContent(tr + 2);
        w.Text(200, y, Arial(), 10, 1, U"12.50", {});
        w.FinishElement(tr);
    }
    w.BeginArtifact(Artifact::Footer);
    w.DeferredText(40, 820, 0, Arial(), 9, 1, U"Page of {pages}", {});
    w.EndMarked();
    w.EndPage();
}

TEST(PdfStandards, ArchivalAndAccessibleLedgerPassesTheCheckerAndReadsAsTagged) {
    ScratchDir dir;
    const std::string path = dir.File("ledger.pdf");
    WriterOptions options = Standards(true, true);
    options.author = "Ann Lee";
    options.subject = "Seeds sold";
    options.keywords = "ledger, seeds";
    options.language = "en-GB";
    Writer w(FileSink(path), "Ledger of Ærø", "tests", options);
    LedgerPage(w, 1, 10);
    LedgerPage(w, 2, 20);
    ASSERT_TRUE(w.Close()) << w.Error();
    ExpectPasses(path);

    const std::string info = RunTool("pdfinfo " + Quote(path)).output;
    EXPECT_NE(info.find("Tagged:          yes"), std::string::npos) << info;
    EXPECT_TRUE(std::regex_search(info, std::regex("PDF subtype: +PDF/A-2b"))) << info;
    EXPECT_NE(info.find("Title:           Ledger of Ærø"), std::string::npos) << info;
    EXPECT_NE(info.find("Author:          Ann Lee"), std::string::npos) << info;

    // The structure reads in its order, without the furniture of the pages.
    const std::string tree = RunTool("pdfinfo -struct-text " + Quote(path)).output;
    std::vector<std::string> texts;
    static const std::regex quoted("\"([^\"]*)\"");
    for (std::sregex_iterator it(tree.begin(), tree.end(), quoted), end; it != end; ++it)
        texts.push_back((*it)[1]);
    const std::vector<std::string> expected = {"Ledger", "Item",    "Amount", "Seeds 0",
                                               "12.50",  "Seeds 3", "12.50",  "Seeds 0",
                                               "12.50",  "Seeds 3", "12.50"};
    EXPECT_EQ(texts, expected) << tree;
    EXPECT_EQ(tree.find("ACME"), std::string::npos) << tree;

    const QJsonObject summary = Summary(path);
    const QJsonObject table =
        summary["structure"].toObject()["tables"].toArray().first().toObject();
    EXPECT_EQ(table["THead"].toInt(), 1);
    EXPECT_EQ(table["TBody"].toInt(), 1);
    EXPECT_EQ(table["TD"].toInt(), 8);
    EXPECT_EQ(table["TH"].toInt(), 2);
    EXPECT_EQ(summary["lang"].toString(), "en-GB");
}

// What a maker draws without saying what it is still ends up tagged or as furniture.
TEST(PdfStandards, DrawingNobodyDescribedIsParagraphsAndFurniture) {
    ScratchDir dir;
    const std::string path = dir.File("plain.pdf");
    Writer w(FileSink(path), "Plain", "tests", Standards(false, true));
    w.BeginPage(595, 842);
    w.Rectangle(20, 20, 100, 40);
    w.Stroke();
    w.Text(30, 40, Arial(), 10, 1, U"First", {});
    w.Text(30, 60, Arial(), 10, 1, U"Second", {});
    w.Save();
    w.BeginContent(0);  // a paragraph of its own, begun inside a saved state
    w.Text(30, 80, Arial(), 10, 1, U"Third", {});
    w.Restore();  // ends it
    w.Text(30, 100, Arial(), 10, 1, U"Fourth", {});
    Image image;
    image.width = image.height = 2;
    image.pixels.assign(12, 90);
    w.DrawImage(w.AddImage(image), 200, 200, 20, 20);
    w.EndPage();
    ASSERT_TRUE(w.Close()) << w.Error();
    ExpectPasses(path, "--accessible");
    const QJsonObject types = Summary(path)["structure"].toObject()["types"].toObject();
    EXPECT_EQ(types["P"].toInt(), 2) << QJsonDocument(types).toJson().toStdString();
    EXPECT_FALSE(types.contains("Figure"));
}

TEST(PdfStandards, FiguresHaveTheirTextAndTheirBox) {
    ScratchDir dir;
    const std::string path = dir.File("figure.pdf");
    Writer w(FileSink(path), "Figure", "tests", Standards(true, true));
    w.BeginPage(595, 842);
    ElementProperties figure = Element(StructureType::Figure);
    figure.alt = "LOGO.BMP";
    w.DeclareElement(1, 0, figure);
    w.BeginContent(1);
    Image image;
    image.width = image.height = 2;
    image.pixels.assign(12, 200);
    image.alpha.assign(4, 128);
    w.DrawImage(w.AddImage(image), 100, 100, 50, 40);
    w.EndPage();
    ASSERT_TRUE(w.Close()) << w.Error();
    ExpectPasses(path);
    const std::string tree = RunTool("pdfinfo -struct " + Quote(path)).output;
    EXPECT_NE(tree.find("Figure"), std::string::npos) << tree;
    EXPECT_NE(tree.find("/BBox [100 702 150 742]"), std::string::npos) << tree;
}

TEST(PdfStandards, WebAddressesBecomeLinksInsideTheirText) {
    ScratchDir dir;
    for (const bool accessible : {false, true}) {
        SCOPED_TRACE(accessible ? "accessible" : "plain");
        const std::string path = dir.File(accessible ? "tagged.pdf" : "plain.pdf");
        WriterOptions options = Standards(true, accessible);
        options.links = true;
        Writer w(FileSink(path), "Links", "tests", options);
        w.BeginPage(595, 842);
        w.DeclareElement(1, 0, Element(StructureType::P));
        w.BeginContent(1);
        w.Text(40, 100, Arial(), 10, 1, U"See https://example.org/a_(b) or www.example.com.", {});
        w.EndPage();
        ASSERT_TRUE(w.Close()) << w.Error();
        ExpectPasses(path);
        const std::string bytes =
            RunTool("qpdf --qdf --object-streams=disable " + Quote(path) + " -").output;
        EXPECT_NE(bytes.find("/URI (https://example.org/a_\\(b\\))"), std::string::npos);
        EXPECT_NE(bytes.find("/URI (https://www.example.com)"), std::string::npos);
        const std::string text = RunTool("pdftotext " + Quote(path) + " -").output;
        EXPECT_NE(text.find("See https://example.org/a_(b) or www.example.com."), std::string::npos)
            << text;
        if (accessible) {
            const std::string tree = RunTool("pdfinfo -struct-text " + Quote(path)).output;
            EXPECT_NE(tree.find("Link"), std::string::npos) << tree;
            EXPECT_NE(tree.find("\"https://example.org/a_(b)\""), std::string::npos) << tree;
        }
    }
}

TEST(WebAddresses, AreTheWordsThatBeginAsAddressesWithoutTheSentencesPunctuation) {
    struct Case {
        std::u32string text;
        std::vector<std::string> uris;
    };
    const Case cases[] = {
        {U"no address here", {}},
        {U"http://a.example/x", {"http://a.example/x"}},
        {U"(see https://a.example/p?q=1.)", {"https://a.example/p?q=1"}},
        {U"wiki https://en.wikipedia.org/wiki/Tree_(graph), then",
         {"https://en.wikipedia.org/wiki/Tree_(graph)"}},
        {U"WWW.Example.com/Ärger!", {"https://WWW.Example.com/%C3%84rger"}},
        {U"https:// alone", {}},
        {U"xhttp://not.one nohttps", {}},
        {U"two: www.a.example www.b.example", {"https://www.a.example", "https://www.b.example"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> uris;
        for (const WebAddress& a : FindWebAddresses(c.text)) uris.push_back(a.uri);
        EXPECT_EQ(uris, c.uris) << tools::Utf8(c.text);
    }
}

TEST(PdfStandards, OutlineNestsEntriesUnderTheLevelAboveAndLeadsToTheirPages) {
    ScratchDir dir;
    const std::string path = dir.File("outline.pdf");
    Writer w(FileSink(path), "Outline", "tests");
    const std::pair<int, const char*> entries[][2] = {
        {{1, "North"}, {2, "Seeds"}}, {{2, "Tools"}, {1, "South"}}, {{3, "Deep"}, {2, "Soil"}}};
    for (const auto& page : entries) {
        w.BeginPage(595, 842);
        for (const auto& [level, title] : page) w.AddOutline(level, title, 100);
        w.Text(40, 100, Arial(), 10, 1, U"x", {});
        w.EndPage();
    }
    ASSERT_TRUE(w.Close()) << w.Error();
    ExpectPasses(path);
    const QJsonArray outline = Summary(path)["outline"].toArray();
    const std::vector<std::tuple<std::string, int, int>> expected = {
        {"North", 1, 1}, {"Seeds", 2, 1}, {"Tools", 2, 2},
        {"South", 1, 2}, {"Deep", 2, 3},  {"Soil", 2, 3}};
    ASSERT_EQ(outline.size(), static_cast<int>(expected.size()));
    for (int i = 0; i < outline.size(); ++i) {
        const QJsonObject e = outline[i].toObject();
        EXPECT_EQ(e["title"].toString().toStdString(), std::get<0>(expected[i]));
        EXPECT_EQ(e["level"].toInt(), std::get<1>(expected[i])) << std::get<0>(expected[i]);
        EXPECT_EQ(e["page"].toInt(), std::get<2>(expected[i])) << std::get<0>(expected[i]);
    }
}

TEST(PdfStandards, PageLabelsAreThePagesNumbersInTheirDocument) {
    ScratchDir dir;
    const std::string path = dir.File("labels.pdf");
    Writer w(FileSink(path), "Labels", "tests");
    for (const int number : {5, 6, 7, 12}) {
        w.BeginPage(595, 842);
        w.SetPageNumber(number);
        w.EndPage();
    }
    ASSERT_TRUE(w.Close()) << w.Error();
    const QJsonArray labels = Summary(path)["pageLabels"].toArray();
    EXPECT_EQ(QJsonDocument(labels).toJson(QJsonDocument::Compact).toStdString(),
              R"([[0,"D",5,""],[3,"D",12,""]])");
}

TEST(PdfStandards, AnAttachedFileMakesTheDocumentPdfA3b) {
    ScratchDir dir;
    const std::string path = dir.File("attached.pdf");
    Writer w(FileSink(path), "Sales", "tests", Standards(true, true));
    ASSERT_TRUE(w.Attach("sales.csv", "Region,Amount\nNorth,12\n", "text/csv", "the data"));
    ASSERT_TRUE(w.Attach("sales.csv", "Region,Amount\n", "text/csv", ""));
    w.BeginPage(595, 842);
    w.Text(40, 100, Arial(), 10, 1, U"Sales", {});
    w.EndPage();
    ASSERT_TRUE(w.Close()) << w.Error();
    ExpectPasses(path);
    const std::string info = RunTool("pdfinfo " + Quote(path)).output;
    EXPECT_TRUE(std::regex_search(info, std::regex("PDF subtype: +PDF/A-3b"))) << info;
    const std::string list = RunTool("pdfdetach -list " + Quote(path)).output;
    EXPECT_NE(list.find("1: sales.csv"), std::string::npos) << list;
    EXPECT_NE(list.find("2: sales.csv (2)"), std::string::npos) << list;
}

TEST(PdfStandards, AnArchivalDocumentWithoutItsColourProfileFailsNamingIt) {
    std::string bytes;
    WriterOptions options = Standards(true, false);
    options.colorProfile = "/nonexistent/sRGB.icc";
    Writer w(MemorySink(bytes), "No profile", "tests", options);
    EXPECT_TRUE(w.Failed());
    w.BeginPage(595, 842);
    w.EndPage();
    EXPECT_FALSE(w.Close());
    EXPECT_NE(w.Error().find("/nonexistent/sRGB.icc"), std::string::npos) << w.Error();
    EXPECT_TRUE(bytes.empty() || bytes.find("%%EOF") == std::string::npos);
}

// Documents written to a standard carry their date: given, it makes equal input equal bytes.
TEST(PdfStandards, EqualInputAndDateGiveEqualBytes) {
    auto write = [] {
        std::string bytes;
        Writer w(MemorySink(bytes), "Same", "tests", Standards(true, true));
        LedgerPage(w, 1, 10);
        w.Close();
        return bytes;
    };
    const std::string first = write();
    EXPECT_EQ(first, write());
    EXPECT_NE(first.find("/CreationDate(D:20261130"), std::string::npos);
}

// A character no installed face has would show the .notdef glyph, which neither standard allows:
// its place is kept empty.
TEST(PdfStandards, ACharacterNoFontHasIsLeftOutOfDocumentsOfAStandard) {
    ScratchDir dir;
    for (const bool standard : {false, true}) {
        const std::string path = dir.File(standard ? "standard.pdf" : "plain.pdf");
        Writer w(FileSink(path), "Missing", "tests", Standards(standard, false));
        w.BeginPage(595, 842);
        w.Text(40, 100, Arial(), 10, 1, U"A\U0010FFFDB", {});
        w.EndPage();
        ASSERT_TRUE(w.Close()) << w.Error();
        const std::string text = RunTool("pdftotext -raw " + Quote(path) + " -").output;
        EXPECT_EQ(text.find("\xF4\x8F\xBF\xBD") == std::string::npos, standard) << text;
        // The checker finds the .notdef glyph where it is shown.
        const std::string check = CheckPdf(path, "--archival").output;
        EXPECT_EQ(check.find("6.2.11.8") == std::string::npos, standard) << check;
        EXPECT_NE(text.find('A'), std::string::npos);
        EXPECT_NE(text.find('B'), std::string::npos);
    }
}

TEST(DocumentProperties, StandardsLanguagesAndOverlays) {
    struct Case {
        const char* text;
        std::optional<PdfStandards> standards;
    };
    const Case cases[] = {
        {"A-2b,UA-1", PdfStandards{true, true}},
        {" a-2b ", PdfStandards{true, false}},
        {"PDF/UA-1", PdfStandards{false, true}},
        {"A-3b UA", PdfStandards{true, true}},
        {"none", PdfStandards{}},
        {"", PdfStandards{}},
        {"A-1b", std::nullopt},
    };
    for (const Case& c : cases) {
        std::string wrong;
        EXPECT_EQ(ParsePdfStandards(c.text, &wrong), c.standards) << c.text;
        if (!c.standards) {
            EXPECT_EQ(wrong, "A-1b");
        }
    }
    EXPECT_EQ(PdfStandardsText({true, true}), "A-2b,UA-1");
    EXPECT_EQ(PdfStandardsText({}), "none");

    EXPECT_EQ(LanguageOfLocale("de_CH.UTF-8@euro"), "de-CH");
    EXPECT_EQ(LanguageOfLocale("tr_TR.UTF-8"), "tr-TR");
    EXPECT_EQ(LanguageOfLocale("fr"), "fr");
    EXPECT_EQ(LanguageOfLocale("C.UTF-8"), "");
    EXPECT_EQ(LanguageOfLocale("POSIX"), "");
    for (const char* good : {"en", "de-CH", "zh-Hant-TW", "sgn"}) EXPECT_TRUE(IsLanguageTag(good));
    for (const char* bad : {"", "e", "english", "en_GB", "en-", "de--CH", "1en"})
        EXPECT_FALSE(IsLanguageTag(bad)) << bad;
    {
        testing::ScopedEnv env;
        env.Unset("LC_ALL");
        env.Unset("LC_MESSAGES");
        env.Set("LANG", "nb_NO.UTF-8");
        EXPECT_EQ(DefaultLanguage(), "nb-NO");
        env.Set("LC_ALL", "C");
        EXPECT_EQ(DefaultLanguage(), "en");
    }

    DocumentProperties base;
    base.title = "Base";
    base.author = "Ann";
    base.standards.archival = true;
    DocumentProperties over;
    over.title = "Over";
    over.standards.accessible = true;
    over.attachments.push_back({"a.csv", ""});
    const DocumentProperties both = Overlaid(base, over);
    EXPECT_EQ(both.title, "Over");
    EXPECT_EQ(both.author, "Ann");
    EXPECT_EQ(both.standards, (PdfStandards{true, true}));
    EXPECT_EQ(both.attachments.size(), 1u);
}

}  // namespace
}  // namespace tp::pdf

namespace tp::pdf {
namespace {

// Shaped text stands in visual order and in glyphs for clusters: its element reads the
// characters as written.
TEST(PdfStandards, ShapedTextReadsInItsOwnOrder) {
    ScratchDir dir;
    const std::string path = dir.File("shaped.pdf");
    Writer w(FileSink(path), "Shaped", "tests", Standards(true, true));
    w.BeginPage(595, 842);
    w.DeclareElement(1, 0, Element(StructureType::P));
    w.BeginContent(1);
    const std::u32string hebrew = U"שלום עולם";
    w.Text(40, 100, Arial(), 12, 1, hebrew, {});
    w.EndPage();
    ASSERT_TRUE(w.Close()) << w.Error();
    ExpectPasses(path);
    // The span's ActualText holds the words in their own order (poppler's structure text does
    // not read ActualText: the content is looked at).
    std::string actual = "/ActualText<FEFF";
    for (const char32_t c : hebrew) {
        char unit[8];
        std::snprintf(unit, sizeof unit, "%04X", static_cast<unsigned>(c));
        actual += unit;
    }
    const std::string content =
        RunTool("qpdf --qdf --normalize-content=n " + Quote(path) + " -").output;
    EXPECT_NE(content.find(actual + ">>>BDC"), std::string::npos) << actual;
}

}  // namespace
}  // namespace tp::pdf
