#include <algorithm>

#include "pdf/structure_tree_p.h"
#include "pdf/syntax_p.h"

namespace tp::pdf {

namespace {

// Parent-tree entries a node of the number tree holds: readers find a page's entry by halving.
constexpr std::size_t kTreeLeaf = 256;
// Kids beyond which an element is no object of an object stream.
constexpr std::size_t kLargeElement = 1000;

const char* ScopeName(HeaderScope scope) {
    switch (scope) {
        case HeaderScope::Row:
            return "Row";
        case HeaderScope::Column:
            return "Column";
        case HeaderScope::Both:
            return "Both";
        case HeaderScope::None:
            break;
    }
    return nullptr;
}

void AppendReference(std::string& to, int object) {
    syntax::AppendInteger(to, object);
    to += " 0 R";
}

}  // namespace

const char* StructureTypeName(StructureType type) {
    static constexpr const char* kNames[] = {
        "Document", "Part",  "Sect", "Div", "H1", "H2",     "P",       "Code", "Table", "THead",
        "TBody",    "TFoot", "TR",   "TH",  "TD", "Figure", "Caption", "Link", "Span"};
    const auto index = static_cast<std::size_t>(type);
    return index < std::size(kNames) ? kNames[index] : "P";
}

StructureTree::StructureTree(Output& out)
    : out_(out), rootObject_(out.NewObject()), treeObject_(out.NewObject()) {}

StructureTree::Element* StructureTree::Find(int key) {
    if (key == 0) return nullptr;
    for (auto it = open_.rbegin(); it != open_.rend(); ++it)
        if (it->key == key) return &*it;
    return nullptr;
}

void StructureTree::Declare(int key, int parent, const ElementProperties& properties) {
    if (key <= 0) return;
    if (static_cast<std::size_t>(key) < declared_.size() && declared_[key]) return;
    if (static_cast<std::size_t>(key) >= declared_.size()) declared_.resize(key + 1024);
    declared_[key] = true;
    Add(key, parent, properties);
}

int StructureTree::Anonymous(int parent, const ElementProperties& properties) {
    const int key = nextAnonymous_--;
    Add(key, parent, properties);
    return key;
}

void StructureTree::Add(int key, int parent, const ElementProperties& properties) {
    Element element;
    element.key = key;
    element.object = out_.NewObject();
    element.properties = properties;
    element.properties.columnSpan = std::max(1, properties.columnSpan);
    if (Element* up = Find(parent)) {
        element.parentObject = up->object;
        element.parentKey = parent;
        AddElementKid(up->kids, element.object);
        up->openKids.push_back(key);
    } else {
        element.parentObject = rootObject_;
        AddElementKid(rootKids_, element.object);
    }
    open_.push_back(std::move(element));
}

void StructureTree::AddElementKid(std::vector<Kid>& kids, int object) {
    if (!kids.empty() && kids.back().mcid == kElement) {
        Kid& last = kids.back();
        if (last.count == 1 && object > last.object) {
            last.page = object - last.object;
            last.count = 2;
            return;
        }
        if (last.count > 1 && object == last.object + last.page * last.count) {
            ++last.count;
            return;
        }
    }
    kids.push_back({object, kElement, 0, 1});
}

std::size_t StructureTree::KidCount(const std::vector<Kid>& kids) {
    std::size_t count = 0;
    for (const Kid& k : kids) count += static_cast<std::size_t>(k.count);
    return count;
}

void StructureTree::Finish(int key) {
    Element* element = Find(key);
    if (!element) return;
    // What is still open inside it goes first: nothing more can reach it through its parent.
    while (!element->openKids.empty()) {
        Finish(element->openKids.back());
        element = Find(key);
    }
    WriteElement(*element);
    const int parentKey = element->parentKey;
    open_.erase(open_.begin() + (element - open_.data()));
    if (Element* up = Find(parentKey)) {
        auto& kids = up->openKids;
        const auto it = std::find(kids.rbegin(), kids.rend(), key);
        if (it != kids.rend()) kids.erase(std::next(it).base());
    }
}

void StructureTree::BeginPage(int pageObject) {
    page_ = pageObject;
    pageMarks_.clear();
}

int StructureTree::Mark(int key, StructureType* type) {
    Element* element = Find(key);
    if (!element) return -1;
    if (type) *type = element->properties.type;
    const int mcid = static_cast<int>(pageMarks_.size());
    pageMarks_.push_back(element->object);
    if (element->page == 0) element->page = page_;
    element->kids.push_back({page_, mcid, 0});
    return mcid;
}

StructureType StructureTree::TypeOf(int key) const {
    for (auto it = open_.rbegin(); it != open_.rend(); ++it)
        if (it->key == key) return it->properties.type;
    return StructureType::P;
}

int StructureTree::Annotation(int key, int annotationObject) {
    Element* element = Find(key);
    if (!element) return -1;
    if (element->page == 0) element->page = page_;
    element->kids.push_back({annotationObject, kAnnotation, page_});
    const int treeKey = nextKey_++;
    parentTree_.emplace_back(treeKey, element->object);
    return treeKey;
}

void StructureTree::SetBox(int key, const std::array<double, 4>& box) {
    Element* element = Find(key);
    if (!element || element->hasBox) return;
    element->hasBox = true;
    element->box = box;
}

int StructureTree::EndPage() {
    if (pageMarks_.empty()) return -1;
    const int key = nextKey_++;
    const int array = out_.NewObject();
    std::string& a = out_.BeginPacked(array);
    a += '[';
    for (std::size_t i = 0; i < pageMarks_.size(); ++i) {
        if (i) a += i % 16 ? " " : "\n";
        AppendReference(a, pageMarks_[i]);
    }
    a += ']';
    out_.EndPacked();
    parentTree_.emplace_back(key, array);
    pageMarks_.clear();
    return key;
}

void StructureTree::WriteElement(const Element& e) {
    // An element of many kids (a table body of a record a row) is an object of its own, written
    // out as it is made rather than held whole in an object stream.
    const std::size_t kidCount = KidCount(e.kids);
    const bool large = kidCount > kLargeElement;
    std::string& d = large ? out_.BeginObject(e.object) : out_.BeginPacked(e.object);
    d += "<</S/";
    d += StructureTypeName(e.properties.type);
    d += "/P ";
    AppendReference(d, e.parentObject);
    if (e.page) {
        d += "/Pg ";
        AppendReference(d, e.page);
    }
    if (!e.kids.empty()) {
        d += "/K";
        if (kidCount > 1) d += '[';
        for (std::size_t i = 0; i < e.kids.size(); ++i) {
            const Kid& k = e.kids[i];
            if (i) d += ' ';
            if (k.mcid >= 0 && k.object == e.page) {
                if (kidCount == 1) d += ' ';
                syntax::AppendInteger(d, k.mcid);
            } else if (k.mcid >= 0) {
                d += "<</Type/MCR/Pg ";
                AppendReference(d, k.object);
                d += "/MCID ";
                syntax::AppendInteger(d, k.mcid);
                d += ">>";
            } else if (k.mcid == kAnnotation) {
                d += "<</Type/OBJR/Obj ";
                AppendReference(d, k.object);
                d += "/Pg ";
                AppendReference(d, k.page);
                d += ">>";
            } else {
                if (kidCount == 1) d += ' ';
                for (int n = 0; n < k.count; ++n) {
                    if (n) d += n % 16 ? " " : "\n";
                    AppendReference(d, k.object + n * k.page);
                    if (large && n % 16 == 15) out_.MaybeFlush();
                }
            }
            if (large && i % 16 == 15) out_.MaybeFlush();
        }
        if (kidCount > 1) d += ']';
    }
    const ElementProperties& p = e.properties;
    const char* scope = p.type == StructureType::TH ? ScopeName(p.scope) : nullptr;
    const bool cell = p.type == StructureType::TH || p.type == StructureType::TD;
    if (scope || (cell && p.columnSpan > 1)) {
        d += "/A<</O/Table";
        if (scope) {
            d += "/Scope/";
            d += scope;
        }
        if (cell && p.columnSpan > 1) {
            d += "/ColSpan ";
            syntax::AppendInteger(d, p.columnSpan);
        }
        d += ">>";
    } else if (e.hasBox) {
        d += "/A<</O/Layout/Placement/Block/BBox[";
        for (int i = 0; i < 4; ++i) {
            if (i) d += ' ';
            syntax::AppendNumber(d, e.box[i]);
        }
        d += "]>>";
    }
    if (!p.alt.empty()) {
        d += "/Alt";
        syntax::AppendTextString(d, p.alt);
    }
    if (!p.title.empty()) {
        d += "/T";
        syntax::AppendTextString(d, p.title);
    }
    d += ">>";
    if (large) {
        out_.EndObject();
    } else {
        out_.EndPacked();
    }
}

int StructureTree::Write() {
    // Open elements are written children first (the first one declared holds the others), so
    // that each is written once.
    while (!open_.empty()) Finish(open_.front().key);
    const bool large = KidCount(rootKids_) > kLargeElement;
    std::string& root = large ? out_.BeginObject(rootObject_) : out_.BeginPacked(rootObject_);
    root += "<</S/Document/P ";
    AppendReference(root, treeObject_);
    if (!rootKids_.empty()) {
        root += "/K[";
        std::size_t written = 0;
        for (const Kid& k : rootKids_) {
            for (int n = 0; n < k.count; ++n, ++written) {
                if (written) root += written % 16 ? " " : "\n";
                AppendReference(root, k.object + n * k.page);
                if (large && written % 16 == 15) out_.MaybeFlush();
            }
        }
        root += ']';
    }
    root += ">>";
    if (large) {
        out_.EndObject();
    } else {
        out_.EndPacked();
    }

    // The parent tree: a number tree whose leaves hold kTreeLeaf entries each.
    std::vector<std::pair<int, std::pair<int, int>>> leaves;  // object, first and last key
    for (std::size_t i = 0; i < parentTree_.size(); i += kTreeLeaf) {
        const std::size_t n = std::min(kTreeLeaf, parentTree_.size() - i);
        const int leaf = out_.NewObject();
        std::string& l = out_.BeginPacked(leaf);
        l += "<</Limits[";
        syntax::AppendInteger(l, parentTree_[i].first);
        l += ' ';
        syntax::AppendInteger(l, parentTree_[i + n - 1].first);
        l += "]/Nums[";
        for (std::size_t k = i; k < i + n; ++k) {
            if (k > i) l += k % 8 ? " " : "\n";
            syntax::AppendInteger(l, parentTree_[k].first);
            l += ' ';
            AppendReference(l, parentTree_[k].second);
        }
        l += "]>>";
        out_.EndPacked();
        leaves.push_back({leaf, {parentTree_[i].first, parentTree_[i + n - 1].first}});
    }
    const int parentTree = out_.NewObject();
    std::string& t = out_.BeginPacked(parentTree);
    if (leaves.empty()) {
        t += "<</Nums[]>>";
    } else {
        t += "<</Kids[";
        for (std::size_t i = 0; i < leaves.size(); ++i) {
            if (i) t += i % 16 ? " " : "\n";
            AppendReference(t, leaves[i].first);
            out_.MaybeFlush();
        }
        t += "]>>";
    }
    out_.EndPacked();

    std::string& tree = out_.BeginPacked(treeObject_);
    tree += "<</Type/StructTreeRoot/K ";
    AppendReference(tree, rootObject_);
    tree += "/ParentTree ";
    AppendReference(tree, parentTree);
    tree += "/ParentTreeNextKey ";
    syntax::AppendInteger(tree, nextKey_);
    tree += ">>";
    out_.EndPacked();
    return treeObject_;
}

std::size_t StructureTree::HeldBytes() const {
    std::size_t bytes = declared_.capacity() / 8 + rootKids_.capacity() * sizeof(Kid) +
                        parentTree_.capacity() * sizeof(std::pair<int, int>) +
                        pageMarks_.capacity() * sizeof(int);
    for (const Element& e : open_)
        bytes += sizeof e + e.kids.capacity() * sizeof(Kid) + e.openKids.capacity() * sizeof(int) +
                 e.properties.alt.capacity() + e.properties.title.capacity();
    return bytes;
}

}  // namespace tp::pdf
