// Texts in other scripts print their characters where texts in the OEM code page print theirs:
// widths, "Page No." positions and cuts count characters, not bytes.
#include <gtest/gtest.h>

#include <tuple>

#include "support/scoped_env.h"
#include "tagtext/tag_print_fixture.h"

namespace tp::testing {
namespace {

std::string Repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

// The worked example's layout with the texts of one script. Each text has the same number of
// characters in every script; the long line wraps at 250 characters and "Page No." stands at
// character 62, which in two-byte letters is past byte 89.
std::string Example(const std::vector<std::string>& words, const std::string& letter) {
    std::string text;
    for (const std::string& line : std::vector<std::string>{
             "<t>Page No. 1",
             std::string(),
             "<f5>" + words[0],
             std::string(),
             "<b 0,0.9,0.2,7.4,1,,>" + words[1] + "<f1,p900>" + words[2],
             words[3] + "<f1,p900>120.00",
             words[4] + "<f2,p600>95.50",
             Repeat(letter, 61) + "Page No. 2",
             Repeat(letter, 260),
             "<end>",
         })
        text += line + "\r\n";
    return text;
}

struct Placed {
    int page;
    double row, col;
    std::string face;
    friend bool operator==(const Placed&, const Placed&) = default;
};

std::vector<Placed> Placement(const SurfaceDevice& device) {
    std::vector<Placed> out;
    for (const auto& s : device.says)
        if (!s.text.empty()) out.push_back({s.page, s.row, s.col, s.face});
    return out;
}

class UnicodeTagPrint : public TagPrintTest {
  protected:
    std::shared_ptr<SurfaceDevice> PrintFile(const std::string& bytes,
                                             const std::string& encoding = {}) {
        const std::string path = env.WorkDir() + "/text.txt";
        PrivateEnv::WriteText(path, bytes);
        auto device = std::make_shared<SurfaceDevice>(Legal300());
        job = TTagPrint::New(path, "", DemoFontTable());
        job->cEncoding = encoding;
        job->oOutput = device;
        job->Activate();
        return device;
    }
};

TEST_F(UnicodeTagPrint, GreekAndCyrillicPrintWhereTheirCp437TwinPrintsLatin) {
    // CP437: 0x81 is u-umlaut.
    const std::string latin =
        Example({"QUARTERLY SALES", "Region", "Amount", "North", "M\x81ller Zoe"}, "x");
    const std::vector<std::string> latinWords = {"QUARTERLY SALES", "Region", "Amount", "North",
                                                 "M\xC3\xBCller Zoe"};
    const std::vector<std::string> greek = {"ΠΩΛΗΣΕΙΣ ΤΡΙΜΗΝ", "Регион", "Σύνολο", "Север",
                                            "Ζωή Μύλλερ"};
    const std::string utf8 = Example(greek, "ж");

    auto twin = PrintFile(latin);
    ASSERT_EQ(twin->pages, 2);
    const std::vector<Placed> expected = Placement(*twin);
    EXPECT_EQ(twin->Texts(1)[1], latinWords[0]);
    EXPECT_EQ(twin->Texts(1)[4], "North");

    ScopedEnv environment;
    struct Case {
        const char* how;
        std::string bytes;
        std::string encoding;
        const char* oemCodePage;
    } cases[] = {
        {"byte-order mark", "\xEF\xBB\xBF" + utf8, "", nullptr},
        {"encoding of the job", utf8, "UTF-8", nullptr},
        {"OEM code page UTF-8", utf8, "", "UTF-8"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        if (c.oemCodePage) environment.Set("TAGPRINT_OEM_CP", c.oemCodePage);
        auto device = PrintFile(c.bytes, c.encoding);
        EXPECT_EQ(Placement(*device), expected);
        const auto texts = device->Texts(1);
        ASSERT_GE(texts.size(), 7u);
        EXPECT_EQ(texts[1], greek[0]);
        EXPECT_EQ(texts[2], greek[1]);
        EXPECT_EQ(texts[3], greek[2]);
        EXPECT_EQ(texts[4], greek[3]);
        EXPECT_EQ(texts[6], greek[4]);
        // The long line: 250 letters, then the 10 that did not fit.
        EXPECT_EQ(device->Texts(2).at(1), Repeat("ж", 250));
        EXPECT_EQ(device->Texts(2).at(2), Repeat("ж", 10));
    }
}

// An LF-only text reads line by line as its CR LF twin does.
TEST_F(UnicodeTagPrint, LfOnlyTextsReadLikeCrLf) {
    auto crlf = PrintFile("first\r\nsecond\r\n<f1>third\r\n");
    auto lf = PrintFile("first\nsecond\n<f1>third\n");
    EXPECT_EQ(lf->Texts(1), (std::vector<std::string>{"first", "second", "third"}));
    EXPECT_EQ(Placement(*lf), Placement(*crlf));
}

// A form feed in a text that marks no pages with "Page No." starts a new page; one at the start
// or at the end of the text makes no empty page. In a text that has "Page No." lines it is a
// character as before.
TEST_F(UnicodeTagPrint, FormFeedsStartPagesOfTextsWithoutPageNumbers) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::vector<std::string>> pages;
    } cases[] = {
        {"CR LF", "\fone\r\ntwo\r\n\fthree\r\n\f", {{"one", "two"}, {"three"}}},
        {"LF only", "one\n\ftwo\n\f\fthree\n", {{"one"}, {"two"}, {"three"}}},
        {"on a line of text", "one\r\n\ftwo", {{"one"}, {"two"}}},
        {"with Page No. lines", "Page No. 1\r\n\fone\r\n", {{"Page No. 1", "\fone"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto device = PrintFile(c.text);
        ASSERT_EQ(device->pages, static_cast<int>(c.pages.size()));
        for (size_t p = 0; p < c.pages.size(); ++p)
            EXPECT_EQ(device->Texts(static_cast<int>(p) + 1), c.pages[p]) << "page " << p + 1;
    }
}

}  // namespace
}  // namespace tp::testing
