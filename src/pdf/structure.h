#pragma once

#include <cstdint>
#include <string>

#include "core/export.h"

// The logical structure of a tagged document: what its parts are (headings, paragraphs, tables
// and their rows and cells, figures), which the writer builds as pages are written, and page
// furniture (artifacts), which readers of the structure pass over.
namespace tp::pdf {

// The standard structure types documents of this toolkit are made of.
enum class StructureType : std::uint8_t {
    Document,
    Part,
    Sect,
    Div,
    H1,
    H2,
    P,
    Code,
    Table,
    THead,
    TBody,
    TFoot,
    TR,
    TH,
    TD,
    Figure,
    Caption,
    Link,
    Span,
};
// The type's name as the document writes it ("TD").
TP_EXPORT const char* StructureTypeName(StructureType type);

// What a header cell heads.
enum class HeaderScope : std::uint8_t { None, Row, Column, Both };

// A structure element as its maker describes it.
struct TP_EXPORT ElementProperties {
    StructureType type = StructureType::P;
    HeaderScope scope = HeaderScope::None;  // header cells
    int columnSpan = 1;                     // cells
    std::string alt;                        // the alternative text (figures); empty: none
    std::string title;                      // a title readers may show; empty: none
};

// Page furniture: what is drawn on a page without being part of the document's content.
enum class Artifact : std::uint8_t {
    Layout,  // rules, grids, boxes, shading, decoration
    Header,  // the running head of a page
    Footer,  // the running foot of a page: page numbers, dates
    Page,    // marks of the page as a sheet (cut marks, the printable area)
};

}  // namespace tp::pdf
