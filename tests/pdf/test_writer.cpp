#include <gtest/gtest.h>
#include <malloc.h>

#include <cmath>
#include <regex>
#include <set>

#include "pdf/pdf_tools.h"
#include "pdf/writer.h"

namespace tp::pdf {
namespace {

using tools::Quote;
using tools::ReadFile;
using tools::RunTool;
using tools::ScratchDir;
using tools::Utf8;

using tools::Arial;
using tools::Fonts;

// qpdf exits with 0 when it finds neither errors nor warnings, so a warning fails the test as
// well.
void ExpectValid(const std::string& path) {
    const auto check = RunTool("qpdf --check " + Quote(path));
    EXPECT_EQ(check.status, 0) << check.output;
}

// The words pdftotext finds with their boxes, in points from the page's top-left corner.
struct Word {
    double xMin, yMin, xMax, yMax;
    std::string text;
};
// Reads the XHTML of pdftotext -bbox with a pattern, one match a word, the pages following each
// other in one flat list. The text is taken as printed, so a word with & or < would keep its
// entity, and a box with a negative coordinate would not match.
std::vector<Word> Words(const std::string& path) {
    const auto out = RunTool("pdftotext -bbox " + Quote(path) + " -").output;
    static const std::regex word(
        R"re(<word xMin="([0-9.]+)" yMin="([0-9.]+)" xMax="([0-9.]+)" yMax="([0-9.]+)">([^<]*)</word>)re");
    std::vector<Word> words;
    for (std::sregex_iterator it(out.begin(), out.end(), word), end; it != end; ++it) {
        const auto& m = *it;
        words.push_back({std::stod(m[1]), std::stod(m[2]), std::stod(m[3]), std::stod(m[4]), m[5]});
    }
    return words;
}

// pdftotext's lines, one string each.
std::vector<std::string> TextLines(const std::string& path, const std::string& options = "") {
    const auto out = RunTool("pdftotext " + options + " " + Quote(path) + " -").output;
    std::vector<std::string> lines;
    std::size_t start = 0;
    // Text after the last newline is dropped, which takes care of the form feed that ends the
    // output: "a\n\fb\n\f" gives a and b.
    for (std::size_t end; (end = out.find('\n', start)) != std::string::npos; start = end + 1) {
        std::string line = out.substr(start, end - start);
        if (!line.empty() && line[0] == '\f') line.erase(0, 1);  // a new page
        if (!line.empty()) lines.push_back(line);
    }
    return lines;
}

// Compares line by line and names the first difference, instead of printing whole documents.
void ExpectLines(const std::vector<std::string>& got, const std::vector<std::string>& expected,
                 const std::string& what) {
    EXPECT_EQ(got.size(), expected.size()) << what;
    for (std::size_t i = 0; i < std::min(got.size(), expected.size()); ++i) {
        if (got[i] != expected[i]) {
            // The four-iterator mismatch stops at the end of the shorter line, so the substr calls
            // below stay in range. The position counts bytes of UTF-8, not characters: for "Жa"
            // against "Жb" it is 2.
            const auto at =
                std::mismatch(got[i].begin(), got[i].end(), expected[i].begin(), expected[i].end());
            const auto from = at.first - got[i].begin();
            ADD_FAILURE() << what << ": line " << i + 1 << " differs from byte " << from << ": "
                          << got[i].substr(from, 12) << " instead of "
                          << expected[i].substr(from, 12);
            return;
        }
    }
}

// The text contains parentheses and a backslash, which have a meaning of their own in a PDF
// literal string, and must come out as it went in. Both rectangles are painted before the text
// starts, as PDF allows no text object between building a path and painting it.
TEST(PdfWriter, PageOfTextAndBoxesIsValidAndGivesItsTextBack) {
    ScratchDir dir;
    const std::string path = dir.File("page.pdf");
    Writer writer(FileSink(path), "Ledger", "tests");
    writer.BeginPage(595, 842);
    writer.SetStrokeColor({0, 0, 0});
    writer.Rectangle(50, 50, 200, 30);
    writer.Stroke();
    writer.SetFillColor({200, 200, 200});
    writer.Rectangle(50, 100, 200, 30);
    writer.Fill(FillRule::NonZero);
    writer.Text(60, 70, Arial(), 12, 1, U"Opening balance (carried)", {0, 0, 0});
    writer.Text(60, 120, Arial(), 12, 1, U"Closing balance \\ 12", {0, 0, 128});
    writer.EndPage();
    ASSERT_TRUE(writer.Close()) << writer.Error();
    EXPECT_EQ(writer.PageCount(), 1);

    ExpectValid(path);
    const auto text = RunTool("pdftotext -layout " + Quote(path) + " -");
    EXPECT_NE(text.output.find("Opening balance (carried)"), std::string::npos) << text.output;
    EXPECT_NE(text.output.find("Closing balance \\ 12"), std::string::npos) << text.output;
}

// Every line comes back exactly, whatever script it is in, and every font is embedded as a
// subset with a map back to Unicode.
TEST(PdfWriter, TextOfEveryScriptComesBackFromEmbeddedSubsets) {
    const std::u32string lines[] = {
        U"Plain ASCII: (parens) \\backslash\\ 100% {braces} ~tilde",
        U"Cyrillic: Съешь же ещё этих мягких французских булок",
        U"Greek: Ξεσκεπάζω την ψυχοφθόρα βδελυγμία",
        U"Turkish: Pijamalı hasta yağız şoföre çabucak güvendi İĞŞ",
        U"Polish: Zażółć gęślą jaźń ŁÓDŹ",
        U"Japanese: いろはにほへと 日本語の文章",
        U"Chinese: 我能吞下玻璃而不伤身体",
        U"Western: Ærøskøbing façade naïve £12 €30 ©",
    };
    const FaceRequest faces[] = {
        {"Arial", 400, false}, {"Times New Roman", 700, false}, {"Courier New", 400, true}};
    ScratchDir dir;
    const std::string path = dir.File("scripts.pdf");
    Writer writer(FileSink(path), "Scripts", "tests");
    writer.BeginPage(842, 595);
    double y = 40;
    for (const FaceRequest& request : faces) {
        for (const auto& line : lines) {
            writer.Text(20, y, Fonts().Match(request), 10, 1, line, {});
            y += 18;
        }
    }
    writer.EndPage();
    ASSERT_TRUE(writer.Close()) << writer.Error();
    ExpectValid(path);

    const auto got = TextLines(path, "-raw");
    std::vector<std::string> expected;
    for (int i = 0; i < 3; ++i) {
        for (const auto& line : lines) expected.push_back(Utf8(line));
    }
    ExpectLines(got, expected, "scripts");

    const auto fonts = RunTool("pdffonts " + Quote(path)).output;
    // A pdffonts row of a CID font: the name, then the columns for embedded, subset and Unicode
    // map, then the object number and generation 0. Fonts of another type do not match and so do
    // not count towards rows.
    static const std::regex row(R"((\S+)\s+CID .*?(yes|no)\s+(yes|no)\s+(yes|no)\s+\d+\s+0)");
    int rows = 0;
    for (std::sregex_iterator it(fonts.begin(), fonts.end(), row), end; it != end; ++it, ++rows) {
        const auto& m = *it;
        EXPECT_EQ(m[2], "yes") << "not embedded: " << m[1];
        EXPECT_EQ(m[3], "yes") << "not a subset: " << m[1];
        EXPECT_EQ(m[4], "yes") << "no map to Unicode: " << m[1];
    }
    EXPECT_GE(rows, 4) << fonts;  // three faces and at least one fallback face
}

// Words land within a point of where they were asked for, and are as wide as they were measured.
TEST(PdfWriter, TextStandsWhereItWasPlacedAndIsAsWideAsMeasured) {
    struct Case {
        FaceRequest face;
        // The scale stretches text sideways: Delta, at 0.6 em a letter, is 5 * 0.6 * 20 * 0.75 =
        // 45 points wide.
        double x, baseline, size, scale;
        std::u32string word;
    } cases[] = {
        {{"Arial", 400, false}, 72, 100, 12, 1, U"Alpha"},
        {{"Arial", 400, false}, 300, 100, 12, 1, U"Beta"},              // same line, to the right
        {{"Times New Roman", 400, false}, 36.4, 60.7, 9, 1, U"Gamma"},  // above the last
        {{"Courier New", 700, false}, 410.25, 300.5, 20, 0.75, U"Delta"},
        {{"Arial", 700, true}, 10, 830, 7, 1.4, U"Epsilon"},
        {{"Arial", 400, false}, 500, 160, 30, 1, U"日"},  // pdftotext takes each as a word
        {{"Times New Roman", 400, true}, 0, 400, 11, 1, U"Привет"},
    };
    ScratchDir dir;
    const std::string path = dir.File("positions.pdf");
    Writer writer(FileSink(path), "Positions", "tests");
    writer.BeginPage(595, 842);
    for (const Case& c : cases) {
        writer.Text(c.x, c.baseline, Fonts().Match(c.face), c.size, c.scale, c.word, {});
    }
    writer.EndPage();
    ASSERT_TRUE(writer.Close()) << writer.Error();

    const auto words = Words(path);
    for (const Case& c : cases) {
        const std::string text = Utf8(c.word);
        // Looked up by text, since pdftotext puts words in its own reading order; this needs each
        // word to occur once.
        auto w =
            std::find_if(words.begin(), words.end(), [&](const Word& w) { return w.text == text; });
        ASSERT_NE(w, words.end()) << text << " not among " << words.size() << " words: "
                                  << RunTool("pdftotext -raw " + Quote(path) + " -").output;
        const Face& face = Fonts().Match(c.face);
        std::vector<PlacedGlyph> placed;
        // The first placed glyph tells which face really draws the word. For 日 that can be a
        // fallback face rather than Arial, and the bottom of the box follows the descent of the
        // face that draws.
        Fonts().Layout(face, c.word, placed);
        EXPECT_NEAR(w->xMin, c.x, 1) << text;
        // Width is measured for size 1, hence the two factors.
        EXPECT_NEAR(w->xMax - w->xMin, Fonts().Width(face, c.word) * c.size * c.scale, 1) << text;
        // pdftotext puts a word's bottom at the baseline plus its face's descent.
        EXPECT_NEAR(w->yMax - placed[0].face->Descent() * c.size, c.baseline, 1) << text;
    }
}

// A TrueType collection made of two single-face font files: their table directories first, then
// every table, with offsets counted from the collection's start.
std::string Collection(const std::vector<std::string>& fonts) {
    auto u16 = [](const std::string& b, std::size_t at) {
        return static_cast<unsigned>(static_cast<unsigned char>(b[at]) << 8 |
                                     static_cast<unsigned char>(b[at + 1]));
    };
    auto u32 = [&](const std::string& b, std::size_t at) {
        return u16(b, at) << 16 | u16(b, at + 2);
    };
    auto put32 = [](std::string& b, std::size_t at, unsigned v) {
        for (int i = 0; i < 4; ++i) b[at + i] = static_cast<char>(v >> (24 - 8 * i));
    };
    std::string out = "ttcf";
    out.append("\0\1\0\0", 4);
    // Zeros for the font count and one directory offset per font, filled in once known. With two
    // fonts the header is 8 + 4 + 8 = 20 bytes, so the first directory starts at 20.
    out.append(4 + 4 * fonts.size(), '\0');
    put32(out, 8, static_cast<unsigned>(fonts.size()));
    std::vector<std::size_t> directories;
    for (std::size_t f = 0; f < fonts.size(); ++f) {
        put32(out, 12 + 4 * f, static_cast<unsigned>(out.size()));
        directories.push_back(out.size());
        // A font file starts with 12 bytes, the table count at byte 4, then a 16-byte record per
        // table: 18 tables make 12 + 16 * 18 = 300 bytes. The copied records hold offsets into the
        // single file until the second pass rewrites them.
        out += fonts[f].substr(0, 12 + 16 * u16(fonts[f], 4));
    }
    // Table data starts after the last directory, so no table's new offset is known until the
    // first pass is over.
    for (std::size_t f = 0; f < fonts.size(); ++f) {
        const std::string& font = fonts[f];
        for (unsigned t = 0; t < u16(font, 4); ++t) {
            const std::size_t record = directories[f] + 12 + 16 * t;
            // Tables start on four-byte boundaries: a size of 21 gets 3 bytes of padding, a size
            // of 24 none.
            out.append((4 - out.size() % 4) % 4, '\0');
            // Bytes 8 to 11 of a record hold the offset, bytes 12 to 15 the length. The new offset
            // goes into the copy, while the data is found through the untouched record in the
            // source font.
            put32(out, record + 8, static_cast<unsigned>(out.size()));
            out += font.substr(u32(font, 12 + 16 * t + 8), u32(font, 12 + 16 * t + 12));
        }
    }
    return out;
}

// Declared ahead of its definition because the next test already calls it.
std::string Raster(const std::string& path);

TEST(PdfWriter, AFaceOfATrueTypeCollectionIsEmbeddedAsItself) {
    ScratchDir dir;
    const std::string file = dir.File("pair.ttc");
    const Face& alone = Fonts().Match({"Courier New", 700, false});
    // The wanted face is second, at index 1, so taking the first face by mistake would draw Arial
    // and be noticed.
    tools::WriteFile(file, Collection({ReadFile(Arial().File()), ReadFile(alone.File())}));
    const Face* inside = Fonts().Load(file, 1);
    ASSERT_NE(inside, nullptr);
    EXPECT_EQ(inside->PostScriptName(), "LiberationMono-Bold");
    // The face drawn from the collection looks exactly like the same face from its own file.
    std::string rasters[2];
    for (const Face* face : {inside, &alone}) {
        const std::string path = dir.File(face == inside ? "inside.pdf" : "alone.pdf");
        Writer writer(FileSink(path), "Collection", "tests");
        writer.BeginPage(300, 60);
        writer.Text(10, 40, *face, 20, 1, U"Mono 1234 ΩЖ", {});
        writer.EndPage();
        ASSERT_TRUE(writer.Close()) << writer.Error();
        ExpectValid(path);
        EXPECT_EQ(TextLines(path, "-raw"), std::vector<std::string>{"Mono 1234 ΩЖ"});
        // The comparison serves as index: 1 for the collection, 0 for the single file.
        rasters[face == inside] = Raster(path);
    }
    // Without this, two failed rasterisations would compare equal. The comparison sits inside
    // EXPECT_TRUE, which keeps binary data out of a failure message.
    ASSERT_FALSE(rasters[0].empty());
    EXPECT_TRUE(rasters[0] == rasters[1]);
}

// Rasterises a PDF's first page at 50 dpi into a PPM held in memory.
std::string Raster(const std::string& path) {
    const auto ppm = path + ".ppm";
    // With -singlefile, pdftoppm writes to the given root plus .ppm, with no page number in the
    // name.
    RunTool("pdftoppm -r 50 -singlefile " + Quote(path) + " " + Quote(path));
    return ReadFile(ppm);
}

// The subsetter renumbers glyphs (and CFF fonts address glyphs by CID): a page drawn with subsets
// must look exactly like the same page drawn with the whole faces.
TEST(PdfWriter, SubsetsDrawTheSameGlyphsAsTheWholeFaces) {
    struct Case {
        const char* kind;
        FaceRequest face;
        std::u32string text;
    } cases[] = {
        {"TrueType", {"Arial", 400, false}, U"Zebra quiz 1987 Ωψ Жж"},
        {"CID-keyed CFF in a collection", {"Noto Sans CJK JP", 400, false}, U"鬱龍 漢字かなカナ"},
        {"CFF not CID-keyed", {"Nimbus Sans", 400, false}, U"Zebra quiz 1987"},
    };
    for (const Case& c : cases) {
        const Face& face = Fonts().Match(c.face);
        ScratchDir dir;
        std::string rasters[2];
        for (const bool subset : {true, false}) {
            const std::string path = dir.File(subset ? "subset.pdf" : "whole.pdf");
            WriterOptions options;
            options.subsetFonts = subset;
            Writer writer(FileSink(path), "Glyphs", "tests", options);
            writer.BeginPage(300, 60);
            writer.Text(10, 40, face, 24, 1, c.text, {});
            writer.EndPage();
            ASSERT_TRUE(writer.Close()) << writer.Error();
            ExpectValid(path);
            rasters[subset] = Raster(path);
        }
        ASSERT_FALSE(rasters[0].empty()) << c.kind;
        EXPECT_TRUE(rasters[0] == rasters[1]) << c.kind << " from " << face.File();
        // and the page is not blank
        EXPECT_NE(rasters[1].find('\0'), std::string::npos) << c.kind;
    }
}

TEST(PdfWriter, PageCountIsFilledInWhenTheDocumentEnds) {
    ScratchDir dir;
    const std::string path = dir.File("count.pdf");
    Writer writer(FileSink(path), "Count", "tests");
    for (int page = 1; page <= 3; ++page) {
        writer.BeginPage(400, 300);
        // narrowed: the footers must not inherit the page's text scale
        writer.Text(20, 40, Arial(), 12, 0.5, U"Body", {});
        const std::u32string footer = U"Page " + std::u32string(1, U'0' + page) + U" of {pages}";
        // The third argument places the text on x: 0.5 centres it, 1 makes it end there. The total
        // is not known yet, so the position has to be worked out from the width of the final text,
        // as checked below.
        writer.DeferredText(200, 280, 0.5, Arial(), 10, 1, footer, {0, 0, 0});
        writer.DeferredText(390, 280, 1, Arial(), 10, 1, U"{pages}/{pages}", {0, 0, 0});
        writer.EndPage();
    }
    ASSERT_TRUE(writer.Close()) << writer.Error();
    ExpectValid(path);

    const auto lines = TextLines(path, "-layout");
    for (int page = 1; page <= 3; ++page) {
        const std::string expected = "Page " + std::to_string(page) + " of 3";
        EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                                [&](const std::string& l) { return l.find(expected) != l.npos; }),
                  1)
            << expected;
    }
    // Centred on x = 200 and right-aligned on x = 390, with the count's own width.
    const auto words = Words(path);
    auto find = [&](const std::string& text) {
        return std::find_if(words.begin(), words.end(),
                            [&](const Word& w) { return w.text == text; });
    };
    // Words is flat across pages, so find gives the match on the earliest page; its box still
    // counts from that page's corner.
    const auto page = find("Page"), of3 = find("3/3");
    ASSERT_NE(page, words.end());
    ASSERT_NE(of3, words.end());
    const double width = Fonts().Width(Arial(), U"Page 1 of 3") * 10;
    EXPECT_NEAR(page->xMin, 200 - width / 2, 1);
    EXPECT_NEAR(of3->xMax, 390, 1);
    EXPECT_NEAR(of3->yMax - Arial().Descent() * 10, 280, 1);
}

TEST(PdfWriter, AnImageIsWrittenOnceHoweverOftenItIsDrawn) {
    Image red{2, 2, false, std::vector<std::uint8_t>(12, 0), {}};
    for (int i = 0; i < 4; ++i) red.pixels[i * 3] = 255;
    Image masked{2, 1, true, {10, 200}, {255, 0}};
    ScratchDir dir;
    const std::string path = dir.File("images.pdf");
    Writer writer(FileSink(path), "Images", "tests");
    writer.BeginPage(200, 200);
    const int a = writer.AddImage(red);
    writer.DrawImage(a, 10, 10, 50, 50);
    const int b = writer.AddImage(masked);
    writer.DrawImage(b, 100, 10, 50, 25);
    writer.EndPage();
    writer.BeginPage(200, 200);
    // A separate copy with equal content, added on another page, must give the first index back,
    // so images are matched by content and not by address.
    EXPECT_EQ(writer.AddImage(Image(red)), a);
    EXPECT_EQ(writer.AddImage(masked), b);
    writer.DrawImage(a, 10, 10, 20, 20);
    writer.DrawImage(a, 40, 10, 20, 20);
    writer.DrawImage(99, 40, 10, 20, 20);  // unknown: nothing drawn
    writer.EndPage();

    struct Bad {
        const char* what;
        Image image;
    } bad[] = {
        {"no width", {0, 2, false, {}, {}}},
        {"too few pixels", {2, 2, false, std::vector<std::uint8_t>(11), {}}},
        {"gray counted as RGB", {2, 2, true, std::vector<std::uint8_t>(12), {}}},
        {"alpha of another size", {1, 1, true, {1}, {1, 2}}},
    };
    // The sizes have to agree exactly: 2 x 2 RGB needs 12 bytes and has 11, 2 x 2 gray needs 4 and
    // has 12, and one pixel comes with two alpha bytes. A refusal returns -1 and leaves the
    // document usable, so Close below still succeeds.
    for (const Bad& c : bad) EXPECT_EQ(writer.AddImage(c.image), -1) << c.what;
    ASSERT_TRUE(writer.Close()) << writer.Error();
    ExpectValid(path);

    // pdfimages lists each drawing with the image object it shows.
    const auto list = RunTool("pdfimages -list " + Quote(path)).output;
    static const std::regex row(
        R"(^\s*(\d+)\s+\d+\s+(image|smask)\s+(\d+)\s+(\d+)\s+(\w+).*?\s(\d+)\s+0\s)");
    std::multiset<std::string> objects;
    int draws = 0, masks = 0;
    std::istringstream lines(list);
    for (std::string line; std::getline(lines, line);) {
        std::smatch m;
        if (!std::regex_search(line, m, row)) continue;
        if (m[2] == "smask") {
            ++masks;
        } else {
            ++draws;
            objects.insert(m[6]);
        }
    }
    // Image a and image b on the first page and a twice on the second make 4 drawings; index 99
    // adds none. Just b has alpha, hence one mask.
    EXPECT_EQ(draws, 4) << list;
    EXPECT_EQ(masks, 1) << list;
    EXPECT_EQ(std::set<std::string>(objects.begin(), objects.end()).size(), 2u) << list;
}

std::string Document(bool compress) {
    std::string bytes;
    WriterOptions options;
    options.compress = compress;
    Writer writer(MemorySink(bytes), "Same", "tests", options);
    for (int page = 0; page < 3; ++page) {
        writer.BeginPage(300, 300);
        writer.Text(10, 20, Arial(), 10, 1, U"Same text, same bytes: Ωμέγα 日本", {});
        writer.DeferredText(10, 280, 0, Arial(), 10, 1, U"of {pages}", {});
        writer.DrawImage(writer.AddImage({1, 1, true, {7}, {}}), 0, 0, 5, 5);
        writer.EndPage();
    }
    EXPECT_TRUE(writer.Close());
    return bytes;
}

TEST(PdfWriter, EqualInputGivesEqualBytes) {
    // Memory addresses or the order of a hash table could make two runs differ, so nothing that
    // depends on them may reach the file, compressed or not.
    EXPECT_EQ(Document(true), Document(true));
    EXPECT_EQ(Document(false), Document(false));
}

// Two-byte codes run through every byte value, ( ) \ and CR among them, which must be escaped in
// a literal string; a face with more than 32,768 glyphs in use goes on in a second font.
TEST(PdfWriter, EveryCodeReachesTheReaderIntact) {
    struct Case {
        const char* what;
        // 0x4E00 + 33000 is 0xCEE8, still below the surrogates at 0xD800, so each value in the
        // range can be written as UTF-8.
        char32_t first, last;
    } cases[] = {
        {"Cyrillic and Greek", 0x370, 0x4FF},
        {"more glyphs of one face than one font holds", 0x4E00, 0x4E00 + 33000},
    };
    for (const Case& c : cases) {
        ScratchDir dir;
        const std::string path = dir.File("codes.pdf");
        std::vector<std::u32string> lines;
        Writer writer(FileSink(path), "Codes", "tests");
        std::vector<PlacedGlyph> placed;
        // With 160 lines to a page the last baseline is at 10 + 159 * 6 = 964, inside the height
        // of 1000.
        const double lineHeight = 6;
        int onPage = 0;
        for (char32_t first = c.first; first <= c.last; first += 100) {
            std::u32string line;
            for (char32_t ch = first; ch < first + 100 && ch <= c.last; ++ch) {
                // Signs of shaped scripts in a row of their own are no text a reader orders
                // one by one; shaped text reads back by its clusters.
                const bool shaped = Fonts().Layout(Arial(), std::u32string(1, ch), placed);
                // Glyph 0 is the missing glyph, so characters without a glyph are left out of the
                // line, and with it out of the expected text.
                if (!shaped && placed[0].glyph != 0) line += ch;
            }
            // A run of 100 with nothing to draw adds no line and opens no page, so drawn and
            // expected lines stay in step.
            if (line.empty()) continue;
            if (onPage == 0) writer.BeginPage(700, 1000);
            writer.Text(5, 10 + onPage * lineHeight, Arial(), 5, 1, line, {});
            lines.push_back(line);
            if (++onPage == 160) {
                writer.EndPage();
                onPage = 0;
            }
        }
        writer.EndPage();
        ASSERT_TRUE(writer.Close()) << writer.Error();
        ExpectValid(path);
        std::vector<std::string> expected;
        for (const auto& line : lines) expected.push_back(Utf8(line));
        ExpectLines(TextLines(path, "-raw"), expected, c.what);
    }
}

// Callers make mistakes; the file stays valid and the calls that make sense still draw.
TEST(PdfWriter, CallsOutOfOrderStillGiveAValidFile) {
    ScratchDir dir;
    const std::string path = dir.File("order.pdf");
    Writer writer(FileSink(path), "Order", "tests");
    const double nan = std::nan("");
    // No page is open yet, so this text must be missing from the result below.
    writer.Text(10, 10, Arial(), 10, 1, U"before any page", {});
    writer.Rectangle(0, 0, 10, 10);
    writer.Fill(FillRule::EvenOdd);
    writer.Restore();
    writer.BeginPage(nan, 5e9);
    // Nothing has been saved on this page; a Restore written out here would leave the content
    // stream unbalanced.
    writer.Restore();
    writer.Save();
    writer.Save();
    writer.SetLineWidth(-1);
    writer.SetDash({0, 0}, 3);
    writer.SetDash({3, nan}, 1);
    writer.MoveTo(nan, 1e300);
    writer.LineTo(-1e300, 5);
    writer.Stroke();
    writer.Text(10, 10, Arial(), -3, 1, U"no size", {});
    writer.Text(10, 10, Arial(), 10, 0, U"no width", {});
    writer.Text(10, 30, Arial(), 10, 1, U"kept", {});
    // A quarter turn with a shift, still in force when the page ends; the next page must not
    // inherit it.
    writer.Concat(0, 1, -1, 0, 100, 0);
    writer.BeginPage(200, 200);  // ends the page with two states still saved
    writer.Text(10, 30, Arial(), 10, 1, U"second", {});
    // Close has to end the open second page itself. Calling it again still reports success, and a
    // BeginPage after it does not add to the count.
    EXPECT_TRUE(writer.Close()) << writer.Error();
    EXPECT_TRUE(writer.Close());
    writer.BeginPage(100, 100);
    EXPECT_EQ(writer.PageCount(), 2);

    ExpectValid(path);
    EXPECT_EQ(TextLines(path, "-raw"), (std::vector<std::string>{"kept", "second"}));
    const auto info = RunTool("pdfinfo " + Quote(path)).output;
    EXPECT_NE(info.find("Pages:           2"), std::string::npos) << info;
}

TEST(PdfWriter, DocumentInformationKeepsItsCharacters) {
    ScratchDir dir;
    const std::string path = dir.File("info.pdf");
    Writer writer(FileSink(path), "Bericht (März) \\ Ωμέγα", "tagdemo");
    writer.BeginPage(100, 100);
    ASSERT_TRUE(writer.Close());
    const auto info = RunTool("pdfinfo " + Quote(path)).output;
    // The title mixes parentheses, a backslash and letters outside ASCII, and pdfinfo must show
    // them unchanged. The spaces belong to the match because pdfinfo pads its labels to a fixed
    // column.
    EXPECT_NE(info.find("Title:           Bericht (März) \\ Ωμέγα"), std::string::npos) << info;
    EXPECT_NE(info.find("Creator:         tagdemo"), std::string::npos) << info;
}

}  // namespace
}  // namespace tp::pdf

namespace tp::pdf {
namespace {

// Counts what it is given and keeps none of it.
class CountingSink : public Sink {
  public:
    explicit CountingSink(std::size_t& bytes) : bytes_(bytes) {}
    bool Write(std::string_view bytes) override {
        bytes_ += bytes.size();
        return true;
    }
    bool Finish() override { return true; }
    void Abandon() override {}

  private:
    std::size_t& bytes_;
};

// Pages are written as they end: what the writer holds grows only by the offsets of a page's
// objects, whether it is measured by the writer's own account or by the heap.
TEST(PdfWriter, MemoryStaysFlatOverTenThousandPages) {
    std::size_t written = 0;
    Writer writer(std::make_unique<CountingSink>(written), "Long", "tests");
    const Face& bold = Fonts().Match({"Arial", 700, false});
    // Page 1000 is the baseline: one-time costs such as loading the faces and the first buffers
    // lie before it, so what is measured after it is growth per page.
    std::size_t heldAt1000 = 0, heapAt1000 = 0;
    for (int page = 1; page <= 10000; ++page) {
        writer.BeginPage(595, 842);
        writer.Rectangle(40, 36, 515, 28);
        writer.Stroke();
        for (int line = 0; line < 20; ++line) {
            writer.Text(48, 84 + line * 12.5, line % 5 == 4 ? bold : Arial(), 9, 1,
                        U"14.03.2024  INV-004711  Northwind Garden Supplies   1234.56", {});
        }
        writer.DeferredText(300, 820, 0.5, Arial(), 9, 1, U"of {pages}", {});
        writer.EndPage();
        if (page == 1000) {
            heldAt1000 = writer.HeldBytes();
            // uordblks counts heap bytes in use, whoever allocated them, so it can show growth
            // that HeldBytes leaves out.
            heapAt1000 = mallinfo2().uordblks;
        }
    }
    // The 9,000 pages after the baseline may together add 9000 * 64 = 576,000 bytes.
    const std::size_t perPage = 64;  // three objects' offsets and a page number, with slack
    EXPECT_LT(writer.HeldBytes(), heldAt1000 + 9000 * perPage);
    EXPECT_LT(mallinfo2().uordblks, heapAt1000 + 9000 * perPage);
    // Checked ahead of Close: more than 200 bytes a page, 2,000,000 in all, must have reached the
    // sink by now.
    EXPECT_GT(written, 10000u * 200);  // the pages went out as they ended
    EXPECT_TRUE(writer.Close());
}

}  // namespace
}  // namespace tp::pdf

namespace tp::pdf {
namespace {

// A font that goes away before the document ends (uninstalled during a long job) fails the
// document with the font's name, and leaves no file behind.
TEST(PdfWriter, AFontThatCannotBeReadAgainFailsTheDocument) {
    ScratchDir dir;
    const std::string font = dir.File("copy.ttf"), path = dir.File("out.pdf");
    // A private copy, so that removing it below touches no installed font.
    tools::WriteFile(font, ReadFile(Arial().File()));
    const Face* face = Fonts().Load(font, 0);
    ASSERT_NE(face, nullptr);
    Writer writer(FileSink(path), "Gone", "tests");
    writer.BeginPage(200, 100);
    writer.Text(10, 40, *face, 12, 1, U"Gone", {});
    writer.EndPage();
    // The text is drawn and the page has ended by now, so what fails is the reading of the font
    // file that Close still needs.
    std::filesystem::remove(font);
    EXPECT_FALSE(writer.Close());
    EXPECT_TRUE(writer.Failed());
    EXPECT_EQ(writer.Error(), "cannot read the font file " + font + ": No such file or directory");
    // The font copy was removed above, so an empty directory means that neither the output nor a
    // temporary file is left.
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

}  // namespace
}  // namespace tp::pdf
