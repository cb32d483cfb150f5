// A definition read and checked: what is wrong is refused with its file, line and column; what
// is right reads back the same after it is written.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <filesystem>
#include <fstream>

#include "definition/definition.h"

namespace tp::test {
namespace {

using report::Definition;
using report::DefinitionError;

const std::string kData = "[data]\nkind = \"csv\"\npath = \"sales.csv\"\n";
const std::string kColumn = "\n[[columns]]\nfield = \"Region\"\n";

// The failure a definition text gives, as "line:column: problem".
std::string Refusal(const std::string& text) {
    try {
        report::Parse(text, "d.toml");
    } catch (const DefinitionError& e) {
        EXPECT_TRUE(e.Cause.has_value());
        EXPECT_EQ(e.Cause->path, "d.toml");
        return std::to_string(e.Cause->line) + ":" + std::to_string(e.Cause->column) + ": " +
               e.Cause->problem;
    }
    return "accepted";
}

TEST(DefinitionReader, WhatIsWrongIsRefusedAtItsPlace) {
    struct Case {
        std::string text;
        std::string place;  // "line:column"
        std::string says;
    };
    const Case cases[] = {
        {"[data\nkind = 1", "1:6", ""},  // TOML itself
        {kData + kColumn + "colour = \"red\"\n", "7:1", "unknown key \"colour\" in [[columns]]"},
        {kData + kColumn + "[extra]\n", "7:2", "unknown key \"extra\" in the definition"},
        {kData, "1:1", "no [[columns]]"},
        {kColumn, "1:1", "no [data]"},
        {"[data]\nkind = \"xml\"\npath = \"a\"\n" + kColumn, "2:8", "csv, sqlite, db, json"},
        {kData + "\n[[columns]]\nfield = \"A\"\nexpression = \"1\"\n", "5:1", "one of field"},
        {kData + kColumn + "width = \"4 furlongs\"\n", "7:9", "is a length"},
        {kData + kColumn + "width = 900\n", "7:9", "from 1 to 500"},
        {kData + kColumn + "align = \"middle\"\n", "7:9", "left, right, center"},
        {kData + kColumn + "font = \"bold\"\n", "7:8", "no font is named \"bold\""},
        {kData + kColumn + "total = \"median\"\n", "7:9", "sum, count, average"},
        {kData + kColumn + "[[columns.styles]]\ncolor = \"red\"\n", "7:1", "needs its condition"},
        {kData + kColumn + "[[columns.styles]]\nwhen = \"x >\"\ncolor = \"red\"\n", "8:9",
         "unexpected symbol"},
        {kData + kColumn + "[[columns.styles]]\nwhen = \"x\"\ncolor = \"reddish\"\n", "9:9",
         "is a colour"},
        {kData + kColumn + "title = \"Total {amount\"\n", "7:16", "is not closed"},
        {kData + kColumn + "title = \"{}\"\n", "7:10", "holds no placeholder"},
        {kData + kColumn + "[[groups]]\nby = \"A\"\nexpression = \"B\"\n", "7:1",
         "a field (by) or an expression"},
        {kData + kColumn + "[[groups]]\nby = \"\"\n", "8:6", "names no field"},
        {kData + kColumn +
             "[[groups]]\nby = \"A\"\nrestart_pages = true\n[[groups]]\nby = \"B\"\n"
             "restart_pages = true\n",
         "12:17", "only one group"},
        {kData + kColumn + "[report]\ncarry_group = \"customer\"\n", "8:15", "no [[groups]]"},
        {kData + kColumn + "[[items]]\nkind = \"text\"\n", "7:1", "needs its text"},
        {kData + kColumn + "[[items]]\nkind = \"text\"\ntext = \"x\"\nimage = \"a.png\"\n", "10:1",
         "unknown key \"image\" in an item of kind text"},
        {kData + kColumn + "[[items]]\nkind = \"barcode\"\nsymbology = \"qr-code\"\ndata = \"x\"\n",
         "9:13", "code128, ean13"},
        {kData + kColumn + "[[items]]\nkind = \"barcode\"\nsymbology = \"epc\"\ndata = \"x\"\n",
         "10:8", "made of its payment"},
        {kData + kColumn +
             "[[items]]\nkind = \"barcode\"\nsymbology = \"epc\"\n"
             "payment = { iban = \"DE\" }\n",
         "10:11", "needs its name"},
        {kData + kColumn + "[[items]]\nkind = \"text\"\ntext = \"x\"\non = \"group-header\"\n",
         "7:1", "needs [[groups]]"},
        {kData + kColumn + "[[items]]\nkind = \"image\"\nimage = \"../logo.png\"\n", "9:9",
         "\"..\" leaves it"},
        {kData + kColumn + "[[items]]\nkind = \"image\"\nimage = \"/etc/logo.png\"\n", "9:9",
         "relative to its own directory"},
        {"[data]\nkind = \"sqlite\"\npath = \"a.db\"\nquery = \"select * from t where r = ?\"\n" +
             kColumn,
         "4:9", "need bind"},
        {"[data]\nkind = \"sqlite\"\npath = \"a.db\"\nquery = \"select * from t where r = :r\"\n" +
             kColumn,
         "4:9", "does not declare"},
        {"[parameters]\nend = \"x\"\n" + kData + kColumn, "2:1", "own words"},
        {kData + kColumn + "[labels]\nwidth = \"70mm\"\nheight = 37\n[[groups]]\nby = \"A\"\n",
         "7:1", "has no groups"},
        {kData + kColumn + "[[totals]]\nname = \"Region\"\nexpression = \"1\"\n", "8:8",
         "a column is named"},
        {kData + kColumn + "[page]\npaper = \"B12\"\n", "8:9", "the paper is"},
    };
    for (const Case& c : cases) {
        const std::string refusal = Refusal(c.text);
        EXPECT_TRUE(refusal.starts_with(c.place + ":")) << c.text << "\n-> " << refusal;
        EXPECT_NE(refusal.find(c.says), std::string::npos) << c.text << "\n-> " << refusal;
    }
}

TEST(DefinitionReader, ShortFormsAndUnitsReadAsTheirLongOnes) {
    const Definition d = report::Parse(kData + R"(
[parameters]
region = "North"
limit = 10
from = 2026-01-01
strict = true
[page]
paper = "letter"
orientation = "landscape"
margins = { left = 20, right = "1in", top = "2cm", bottom = "36pt" }
[[columns]]
field = "Amount"
width = "3.5cm"
total = "average"
)",
                                       "dir/d.toml");
    EXPECT_EQ(d.directory, "dir");
    EXPECT_EQ(d.data.file, "dir/sales.csv");
    ASSERT_EQ(d.parameters.size(), 4u);
    auto parameter = [&d](const std::string& name) {
        for (const auto& p : d.parameters)
            if (p.name == name) return p;
        ADD_FAILURE() << name;
        return report::ParameterSpec();
    };
    EXPECT_EQ(parameter("region").type, report::ParameterSpec::Type::Text);
    EXPECT_EQ(parameter("limit").type, report::ParameterSpec::Type::Number);
    EXPECT_EQ(parameter("from").type, report::ParameterSpec::Type::Date);
    EXPECT_EQ(*parameter("from").defaultValue, "2026-01-01");
    EXPECT_EQ(parameter("strict").type, report::ParameterSpec::Type::Flag);
    EXPECT_EQ(d.page.landscape, true);
    EXPECT_DOUBLE_EQ(*d.page.left, 2.0);
    EXPECT_DOUBLE_EQ(*d.page.right, 2.54);
    EXPECT_DOUBLE_EQ(*d.page.top, 2.0);
    EXPECT_DOUBLE_EQ(*d.page.bottom, 36 * 2.54 / 72);
    EXPECT_DOUBLE_EQ(*d.columns[0].widthCm, 3.5);
    EXPECT_EQ(d.columns[0].total, TotalKind::Average);
    EXPECT_EQ(report::PaperMillimetres("letter"), (std::pair<double, double>{215.9, 279.4}));
    EXPECT_EQ(report::PaperMillimetres("100x150mm"), (std::pair<double, double>{100, 150}));
    EXPECT_FALSE(report::PaperMillimetres("100x150"));
}

// Every shipped example reads, and written out reads back as the same definition.
TEST(DefinitionReader, TheExamplesReadAndWriteBackTheSame) {
    for (const char* name : {"invoice", "statements", "ledger", "labels"}) {
        const std::string path = std::string(TAGPRINT_SOURCE_DIR) + "/examples/definitions/" +
                                 name + "/" + name + ".toml";
        const Definition d = report::Load(path);
        EXPECT_FALSE(d.columns.empty()) << name;
        const std::string written = report::Write(d);
        const Definition again = report::Parse(written, path);
        EXPECT_EQ(report::Write(again), written) << name;
        EXPECT_EQ(again.items.size(), d.items.size()) << name;
        EXPECT_EQ(again.groups.size(), d.groups.size()) << name;
    }
}

TEST(DefinitionReader, AFileThatCannotBeReadIsNamed) {
    try {
        report::Load("/nonexistent/d.toml");
        FAIL();
    } catch (const DefinitionError& e) {
        EXPECT_NE(std::string(e.what()).find("/nonexistent/d.toml"), std::string::npos);
    }
}

// A file inside the definition's directory may be named through a subdirectory, never through a
// link that leads out of it.
TEST(DefinitionReader, FilesStayInTheDefinitionsDirectory) {
    QTemporaryDir dir;
    const std::string root = dir.path().toStdString();
    std::filesystem::create_directories(root + "/def/img");
    std::ofstream(root + "/def/img/logo.svg") << "<svg xmlns='http://www.w3.org/2000/svg' "
                                                 "width='10' height='10'/>";
    std::ofstream(root + "/outside.svg") << "<svg xmlns='http://www.w3.org/2000/svg' width='1' "
                                            "height='1'/>";
    std::filesystem::create_symlink(root + "/outside.svg", root + "/def/img/link.svg");
    auto item = [&](const std::string& image) {
        return kData + kColumn + "[[items]]\nkind = \"image\"\nimage = \"" + image + "\"\n";
    };
    EXPECT_NO_THROW(report::Parse(item("img/logo.svg"), root + "/def/d.toml"));
    EXPECT_THROW(report::Parse(item("img/link.svg"), root + "/def/d.toml"), DefinitionError);
    EXPECT_THROW(report::Parse(item("img/none.svg"), root + "/def/d.toml"), DefinitionError);
    report::LoadOptions any;
    any.allowAnyPath = true;
    EXPECT_NO_THROW(report::Parse(item(root + "/outside.svg"), root + "/def/d.toml", any));
}

}  // namespace
}  // namespace tp::test
