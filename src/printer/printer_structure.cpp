// The device's part in a document's structure: element numbers, what is drawn, outline entries,
// and figures for bitmaps. A preview job's pages are recorded one context each, so what is said
// between two pages waits for the next one.
#include "printer/printer.h"

namespace tp {

bool TPrinter::KeepsStructure() {
    if (!hDC) return false;
    // Asked for every element drawn: a page's answer holds for the page.
    if (keepsStructure_) return *keepsStructure_;
    hDC->SetDocumentProperties(oProperties);
    return hDC->KeepsStructure();
}

int TPrinter::OpenElement(const ElementProperties& properties, int parent) {
    if (!KeepsStructure()) return 0;
    const StructureElement element{++lastElement_, parent, properties};
    if (properties.type == StructureType::Figure) lastFigure_ = element.id;
    if (hDCOut) {
        hDCOut->DeclareElement(element);
    } else {
        pendingStructure_.push_back(element);
    }
    return element.id;
}

void TPrinter::CloseElement(int element) {
    if (element <= 0) return;
    if (hDCOut) {
        hDCOut->FinishElement(element);
    } else {
        pendingStructure_.push_back({-element, 0, {}});
    }
}

void TPrinter::DrawAs(const DrawnAs& what) {
    drawnAs_ = what;
    if (hDCOut) hDCOut->SetDrawnAs(what);
}

void TPrinter::Outline(int level, const std::string& cTitle, double nRow) {
    if (hDCOut) hDCOut->Outline(level, cTitle, nRow);
}

// A new page's context takes what was said while none was open, and what is drawn.
void TPrinter::StructurePageStarted() {
    keepsStructure_ = hDC->KeepsStructure();
    if (!hDCOut) return;
    for (const StructureElement& e : pendingStructure_) {
        if (e.id > 0) {
            hDCOut->DeclareElement(e);
        } else {
            hDCOut->FinishElement(-e.id);
        }
    }
    pendingStructure_.clear();
    hDCOut->SetDrawnAs(drawnAs_);
}

void TPrinter::AsFigure(const std::string& alt, const std::function<void()>& draw) {
    const DrawnAs before = drawnAs_;
    // Furniture stays furniture, and a figure the program opened itself is not opened again.
    const bool figure = !before.furniture && !alt.empty() &&
                        !(before.element > 0 && before.element == lastFigure_) && KeepsStructure();
    if (!figure) {
        draw();
        return;
    }
    ElementProperties properties;
    properties.type = StructureType::Figure;
    properties.alt = alt;
    const int element = OpenElement(properties, before.element);
    DrawAs(DrawnAs::Content(element));
    draw();
    CloseElement(element);
    DrawAs(before);
}

}  // namespace tp
