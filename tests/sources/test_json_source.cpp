#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <fstream>

#include "errors/error_record.h"
#include "sources/source_json.h"

namespace tp {
namespace {

class JsonFiles : public ::testing::Test {
  protected:
    std::string Write(const std::string& name, const std::string& text) {
        const std::string path = dir_.path().toStdString() + "/" + name;
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    QTemporaryDir dir_;
};

// An array of objects and the same records as JSON Lines read the same.
TEST_F(JsonFiles, ReadArraysAndLinesAlike) {
    const std::string a =
        R"({"id": 1, "customer": {"name": "Анна", "city": "Москва"}, "amount": 19.90, "paid": true, "note": null})";
    const std::string b =
        R"({"id": 2, "customer": {"name": "王小明"}, "amount": 120.5, "paid": false, "tags": ["x", "y"]})";
    for (const std::string& path : {Write("orders.json", "[\n  " + a + ",\n  " + b + "\n]\n"),
                                    Write("orders.jsonl", a + "\n\n" + b + "\r\n")}) {
        SCOPED_TRACE(path);
        JsonSource s(path);
        EXPECT_EQ(s.IsJsonLines(), path.ends_with(".jsonl"));
        EXPECT_EQ(s.RecCount(), 2);
        ASSERT_EQ(s.FieldCount(), 7);
        EXPECT_EQ(s.FieldName(2), "customer.name");
        EXPECT_EQ(s.FieldName(7), "tags");
        EXPECT_EQ(s.GetFieldType(1), FieldType::Number);
        EXPECT_EQ(s.GetFieldType(2), FieldType::Text);
        EXPECT_EQ(s.GetFieldType(5), FieldType::Flag);
        EXPECT_EQ(s.Field("customer.name").AsText(), "Анна");
        EXPECT_EQ(s.Field("customer.city").AsText(), "Москва");
        EXPECT_EQ(NumberText(s.Field("amount").AsNumber(), s.Field("amount").Decimals()), "19.90");
        EXPECT_TRUE(s.Field("note").IsNone());
        EXPECT_TRUE(s.Field("tags").IsNone());  // not in this record
        s.Skip(1);
        EXPECT_EQ(s.Field("customer.name").AsText(), "王小明");
        EXPECT_TRUE(s.Field("customer.city").IsNone());
        // The field's numbers print with the most decimals any of them was written with.
        EXPECT_EQ(NumberText(s.Field("amount").AsNumber(), s.Field("amount").Decimals()), "120.50");
        EXPECT_EQ(s.Field("tags").AsText(), R"(["x", "y"])");
        EXPECT_FALSE(s.Field("paid").AsFlag());
        s.Skip(1);
        EXPECT_TRUE(s.Eof());
    }
}

TEST_F(JsonFiles, FindRecordsInsideAnObjectAndUnnestTheirArrays) {
    const std::string path = Write("invoices.json", R"({"data": {"invoices": [
        {"number": "A-1", "customer": {"name": "Анна"},
         "lines": [{"sku": "X1", "qty": 2}, {"sku": "Y2", "qty": 1}]},
        {"number": "A-2", "lines": []},
        {"number": "A-3", "lines": [{"sku": "Z3", "qty": 5}]}]}})");
    JsonOptions options;
    options.records = "data.invoices";
    options.unnest = "lines";
    JsonSource s(path, options);
    ASSERT_EQ(s.RecCount(), 4);
    const char* expected[][2] = {{"A-1", "X1"}, {"A-1", "Y2"}, {"A-2", ""}, {"A-3", "Z3"}};
    for (const auto& e : expected) {
        EXPECT_EQ(s.Field("number").AsText(), e[0]);
        EXPECT_EQ(ToText(s.Field("lines.sku")), e[1]);
        s.Skip(1);
    }
    JsonOptions wrong;
    wrong.records = "data.nothing";
    EXPECT_THROW(JsonSource(path, wrong), ErrorRecord);
}

TEST_F(JsonFiles, SortRecordsForGroups) {
    const std::string path =
        Write("o.jsonl",
              "{\"c\": \"b\", \"n\": 1}\n{\"c\": \"a\", \"n\": 2}\n"
              "{\"c\": \"b\", \"n\": 3}\n{\"n\": 4}\n{\"c\": \"a\", \"n\": 5}\n");
    JsonSource s(path);
    s.SortBy({"c"});
    std::string order;
    for (; !s.Eof(); s.Skip(1)) order += ToText(s.Field("n"));
    EXPECT_EQ(order, "42513");  // no customer first; a group keeps the file's order
}

TEST_F(JsonFiles, NameTheLineThatIsNotJson) {
    const std::string path = Write("bad.jsonl", "{\"a\": 1}\n{\"a\": 2}\n{\"a\": }\n");
    try {
        JsonSource s(path);
        FAIL() << "read";
    } catch (const ErrorRecord& e) {
        EXPECT_NE(e.Description.find("line 3"), std::string::npos) << e.Description;
        EXPECT_EQ(e.FileName, path);
    }
    EXPECT_THROW(JsonSource(Write("scalar.json", "[1, 2]")), ErrorRecord);
    EXPECT_THROW(JsonSource(dir_.path().toStdString() + "/missing.json"), ErrorRecord);
}

}  // namespace
}  // namespace tp
