#pragma once
// Internal to the toolkit: not part of its API.

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "pdf/output_p.h"
#include "pdf/structure.h"

namespace tp::pdf {

// The structure tree of a tagged document, built while its pages are written: elements are
// declared by their maker's numbers (keys), marked content on a page becomes a kid of its element
// by its MCID, and an element is written as soon as nothing more can go into it, so that only the
// elements still open are held. The root (a Document element), the parent tree and the tree's
// root dictionary are written at the end, as the page tree is.
class StructureTree {
  public:
    explicit StructureTree(Output& out);

    // Element `key` (> 0) inside element `parent` (0: the root), after what is already in it. A
    // key declared before is not declared again; a parent that is not open is the root.
    void Declare(int key, int parent, const ElementProperties& properties);
    // Element `key` and what is still open inside it take nothing more: they are written.
    void Finish(int key);
    bool IsOpen(int key) const {
        for (auto it = open_.rbegin(); it != open_.rend(); ++it)
            if (it->key == key) return true;
        return false;
    }

    // An element of the writer's own inside `parent` (0: the root, or one that is not open): its
    // key, below 0.
    int Anonymous(int parent, const ElementProperties& properties);

    // A page begins; marked content on it is numbered from 0.
    void BeginPage(int pageObject);
    // A marked-content sequence of element `key` on the page: its MCID, and the element's type
    // in `type`. An element that is not open gets none (-1).
    int Mark(int key, StructureType* type = nullptr);
    // The structure type element `key` has (P for one that is not open).
    StructureType TypeOf(int key) const;
    // An annotation of the page belonging to element `key`: the annotation's StructParent.
    int Annotation(int key, int annotationObject);
    // The bounding box of what element `key` shows on the page, in the page's points (x0 y0 x1
    // y1, y upwards); the first one given is kept.
    void SetBox(int key, const std::array<double, 4>& box);
    // The page ends: its entry of the parent tree is written. Its StructParents, or -1 when it
    // has no marked content.
    int EndPage();

    // Writes what is still open, the root element, the parent tree and the tree's root; returns
    // the root dictionary's object.
    int Write();
    std::size_t HeldBytes() const;

  private:
    // Kids in order. Elements declared one after another in the same element are kept as one
    // run: `count` objects from `object`, `page` apart (a table body's rows, a text's lines), so
    // that a run of them costs no more than one.
    struct Kid {
        int object;  // an element or an annotation; the page for marked content
        int mcid;    // >= 0: marked content on page `object`; kElement, kAnnotation
        int page;    // annotations: their page; runs of elements: the step
        int count = 1;
    };
    static void AddElementKid(std::vector<Kid>& kids, int object);
    static std::size_t KidCount(const std::vector<Kid>& kids);
    static constexpr int kElement = -1, kAnnotation = -2;
    struct Element {
        int key = 0;
        int object = 0;
        int parentObject = 0;
        int page = 0;  // the page of its first marked content: its /Pg
        ElementProperties properties;
        std::vector<Kid> kids;
        std::vector<int> openKids;  // keys
        int parentKey = 0;
        bool hasBox = false;
        std::array<double, 4> box{};
    };
    void Add(int key, int parent, const ElementProperties& properties);
    void WriteElement(const Element& element);
    Element* Find(int key);

    Output& out_;
    int rootObject_, treeObject_;
    // The open elements, in the order declared: few at a time (a row's cells and what holds them)
    // and looked for from the last.
    std::vector<Element> open_;
    std::vector<Kid> rootKids_;   // the root's elements
    std::vector<bool> declared_;  // by key: declared once, never again
    int nextAnonymous_ = -1;
    int nextKey_ = 0;                              // of the parent tree
    std::vector<std::pair<int, int>> parentTree_;  // key, object
    int page_ = 0;
    std::vector<int> pageMarks_;  // the element object of each MCID of the page
};

}  // namespace tp::pdf
