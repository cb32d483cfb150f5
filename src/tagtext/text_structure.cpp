#include "core/text.h"
#include "report_devices/report_device.h"
#include "tagtext/tag_text_p.h"
#include "tagtext/text_structure_p.h"

namespace tp {

TextStructure::TextStructure(ReportDevice& device)
    : device_(device), on_(device.KeepsStructure()) {}

void TextStructure::BeginFile(const std::string& name, double row) {
    device_.Outline(1, BaseName(name), row);
    if (!on_) return;
    ElementProperties section;
    section.type = StructureType::Sect;
    section.title = BaseName(name);
    section_ = device_.OpenElement(section, 0);
}

void TextStructure::EndFile() {
    if (section_) device_.CloseElement(section_);
    section_ = 0;
}

TextStructure::Line::Line(TextStructure& owner, const std::vector<std::string_view>& pieces,
                          bool pageHeader)
    : owner_(owner) {
    if (!owner_.on_) return;
    bool pageNumber = false;
    std::string rest;  // what a running head says besides its page number
    bool blank = true;
    for (std::string_view piece : pieces) {
        if (pageHeader && tagtext::IsPageHeader(piece)) {
            pageNumber = true;
        } else if (!tagtext::IsBlankLine(piece)) {
            blank = false;
            if (pageHeader) {
                rest += Trim(piece, " \t");
                rest += ' ';
            }
        }
    }
    if (pageNumber) {
        const bool repeated = rest == owner_.lastHead_;
        owner_.lastHead_ = rest;
        if (rest.empty() || repeated) {
            owner_.device_.DrawAs(DrawnAs::Furniture(Artifact::Header));
            return;
        }
        mixed_ = true;
    } else if (blank) {
        owner_.device_.DrawAs(DrawnAs::Furniture(Artifact::Layout));
        return;
    }
    ElementProperties paragraph;
    paragraph.type = owner_.lineType_;
    element_ = owner_.device_.OpenElement(paragraph, owner_.section_);
    now_ = DrawnAs::Content(element_);
    owner_.device_.DrawAs(now_);
}

void TextStructure::Line::Piece(std::string_view text) {
    if (!mixed_) return;
    const DrawnAs what = tagtext::IsPageHeader(text) ? DrawnAs::Furniture(Artifact::Header)
                                                     : DrawnAs::Content(element_);
    if (what == now_) return;
    now_ = what;
    owner_.device_.DrawAs(what);
}

TextStructure::Line::~Line() {
    if (!owner_.on_) return;
    owner_.device_.DrawAs(DrawnAs{});
    if (element_) owner_.device_.CloseElement(element_);
}

}  // namespace tp
