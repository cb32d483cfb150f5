// What a tagged text's lines are in its document's structure: paragraphs, running heads whose
// page numbers are furniture, blank lines that are nothing, spool files as sections.
#include <gtest/gtest.h>

#include "report_devices/report_device.h"
#include "tagtext/tag_text_p.h"
#include "tagtext/text_structure_p.h"

namespace tp {
namespace {

// A device that keeps the structure it is told, and nothing else.
class StructureLog final : public ReportDevice {
  public:
    std::vector<std::string> said;
    bool IsReady() const override { return true; }
    void StartPage() override {}
    void EndPage() override {}
    void End() override {}
    void Say(double, double, const std::string& text, const std::shared_ptr<TFont>&, double,
             std::optional<Color>, int, TextAlign) override {
        said.push_back("say " + text);
    }
    double GetTextWidth(const std::string&, const std::shared_ptr<TFont>&) override { return 0; }
    double GetTextHeight(const std::string&, const std::shared_ptr<TFont>&) override { return 0; }
    int nHorzRes() const override { return 0; }
    int nVertRes() const override { return 0; }
    int nLogPixelX() const override { return 0; }
    int nLogPixelY() const override { return 0; }
    QSize PhysicalSize() const override { return {}; }
    int GetOrientation() const override { return 1; }
    bool KeepsStructure() override { return true; }
    int OpenElement(const ElementProperties& p, int parent) override {
        said.push_back(std::string("open ") + pdf::StructureTypeName(p.type) + " in " +
                       std::to_string(parent) + (p.title.empty() ? "" : " " + p.title));
        return ++last_;
    }
    void CloseElement(int element) override { said.push_back("close " + std::to_string(element)); }
    void DrawAs(const DrawnAs& what) override {
        said.push_back(what.element     ? "content " + std::to_string(what.element)
                       : what.furniture ? (*what.furniture == Artifact::Header ? "head" : "layout")
                                        : "nothing");
    }
    void Outline(int level, const std::string& title, double) override {
        said.push_back("outline " + std::to_string(level) + " " + title);
    }

  private:
    int last_ = 0;
};

void Print(TextStructure& structure, StructureLog& device, std::vector<std::string_view> pieces) {
    bool pageHeader = false;
    for (std::string_view piece : pieces) pageHeader = pageHeader || tagtext::IsPageHeader(piece);
    TextStructure::Line line(structure, pieces, pageHeader);
    for (std::string_view piece : pieces) {
        line.Piece(piece);
        device.Say(0, 0, std::string(piece), nullptr, 0, std::nullopt, 1, TextAlign::Left);
    }
}

TEST(TextStructure, LinesAreParagraphsAndRunningHeadsFurnitureOnceTheyRepeat) {
    StructureLog device;
    TextStructure structure(device);
    structure.BeginFile("/spool/one.spl", 0);
    Print(structure, device, {"Quarterly Sales", "Page No. 1"});
    Print(structure, device, {"   ", ""});
    Print(structure, device, {"North", "  120.00"});
    Print(structure, device, {"Quarterly Sales", "Page No. 2"});
    Print(structure, device, {"Page No. 3"});
    structure.EndFile();
    // Program text, a line a Code element.
    structure.SetLineType(StructureType::Code);
    Print(structure, device, {"int main() {"});
    const std::vector<std::string> expected = {
        "outline 1 one.spl", "open Sect in 0 one.spl",
        // The first running head reads as a paragraph; its page number does not.
        "open P in 1", "content 2", "say Quarterly Sales", "head", "say Page No. 1", "nothing",
        "close 2",
        // A blank line.
        "layout", "say    ", "say ", "nothing", "open P in 1", "content 3", "say North",
        "say   120.00", "nothing", "close 3",
        // The same head again, and a page number alone.
        "head", "say Quarterly Sales", "say Page No. 2", "nothing", "head", "say Page No. 3",
        "nothing", "close 1",
        // Program text: a line a Code element.
        "open Code in 0", "content 4", "say int main() {", "nothing", "close 4"};
    EXPECT_EQ(device.said, expected);
}

}  // namespace
}  // namespace tp
