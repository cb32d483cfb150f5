#pragma once

#include <cstdint>
#include <optional>

#include "core/export.h"
#include "pdf/structure.h"

// What a program tells the canvas about what it draws, for documents that keep their structure
// (tagged, accessible PDF): the parts of the document (a heading, a paragraph, a table's rows and
// cells, a figure) and the page furniture (running heads and feet, rules and boxes). The report
// engine, the tagged-text job and the preview's export say it; the PDF canvas writes it into the
// document's structure tree, the recording canvas keeps it with the page for when the page is
// printed or exported, and canvases that only draw pixels ignore it.
//
// A program declares each element once, before anything is drawn in it, by a number of its own
// (unique in the document, from 1), as a part of an element declared before (or of the document
// itself), and finishes it when nothing more goes into it. Before drawing it says what the
// drawing is (DrawnAs), which holds until it says otherwise, as a pen does.
namespace tp {

using pdf::Artifact;
using pdf::ElementProperties;
using pdf::HeaderScope;
using pdf::StructureType;

struct TP_EXPORT StructureElement {
    int id = 0;
    int parent = 0;  // 0: the document
    ElementProperties properties;
};

// What is drawn next: content of an element, page furniture, or, when neither is said, what the
// canvas makes of it: each text a paragraph of its own, images and shapes layout furniture.
// Shapes drawn as content of an element other than a figure are layout furniture too: rules and
// boxes are never the text of a cell.
struct TP_EXPORT DrawnAs {
    int element = 0;                    // > 0: content of this element
    std::optional<Artifact> furniture;  // else, when set: furniture of this kind

    static DrawnAs Content(int element) { return {element, std::nullopt}; }
    static DrawnAs Furniture(Artifact kind) { return {0, kind}; }
    bool operator==(const DrawnAs&) const = default;
};

}  // namespace tp
