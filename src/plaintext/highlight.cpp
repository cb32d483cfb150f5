// Boost makes its shared pointers' counting visible to every library that uses them; here it is
// the library's own, as everything is that is not its API. Source-highlight's own copy is its.
#include <boost/config.hpp>
#undef BOOST_SYMBOL_VISIBLE
#define BOOST_SYMBOL_VISIBLE
#include <srchilite/formattermanager.h>
#include <srchilite/formatterparams.h>
#include <srchilite/instances.h>
#include <srchilite/langdefmanager.h>
#include <srchilite/langmap.h>
#include <srchilite/languageinfer.h>
#include <srchilite/regexrulefactory.h>
#include <srchilite/settings.h>
#include <srchilite/sourcehighlighter.h>

#include <array>
#include <set>
#include <string_view>

#include "core/text.h"
#include "plaintext/highlight_p.h"

namespace tp::plaintext {

namespace {

// The look of each kind of element the language definitions name; the others are plain.
struct ElementLook {
    std::string_view element;
    Look style;
    Colour colour;
};
constexpr std::array<ElementLook, 13> kElementLooks = {{
    {"keyword", kBold, kKeywordColour},
    {"type", kBold, kTypeColour},
    {"usertype", kBold, kTypeColour},
    {"classname", kBold, kTypeColour},
    {"comment", kItalic, kCommentColour},
    {"todo", kBold | kItalic, kCommentColour},
    {"string", 0, kStringColour},
    {"regexp", 0, kStringColour},
    {"specialchar", 0, kStringColour},
    {"number", 0, kNumberColour},
    {"preproc", 0, kPreprocessorColour},
    {"predef_var", 0, kTypeColour},
    {"predef_func", 0, kTypeColour},
}};

// Source-highlight hands each element's text to the formatter of its kind, in the line's order;
// the text of every element put together is the line.
class LookFormatter : public srchilite::Formatter {
  public:
    LookFormatter(Look look, std::vector<Look>& out) : look_(look), out_(out) {}
    void format(const std::string& text, const srchilite::FormatterParams*) override {
        out_.insert(out_.end(), text.size(), look_);
    }

  private:
    Look look_;
    std::vector<Look>& out_;
};

srchilite::LangMap* Languages() {
    srchilite::LangMap* map = srchilite::Instances::getLangMap();
    map->open();
    return map;
}

}  // namespace

std::string LanguageNamed(const std::string& name) {
    try {
        return Languages()->getMappedFileName(Lower(name));
    } catch (...) {
        return {};
    }
}

std::string LanguageOfFileName(const std::string& fileName) {
    try {
        return Languages()->getMappedFileNameFromFileName(BaseName(fileName));
    } catch (...) {
        return {};
    }
}

bool IsPlainLanguage(const std::string& language) {
    return language == "nohilite.lang";
}

std::string LanguageOfContent(const std::string& path) {
    try {
        srchilite::LanguageInfer infer;
        const std::string name = infer.infer(path);
        return name.empty() ? std::string() : LanguageNamed(name);
    } catch (...) {
        return {};
    }
}

std::string LanguageNames() {
    try {
        std::string names;
        for (const std::string& name : Languages()->getLangNames())
            names += (names.empty() ? "" : ", ") + name;
        return names;
    } catch (...) {
        return {};
    }
}

struct Highlighter::Impl {
    srchilite::RegexRuleFactory rules;
    srchilite::LangDefManager definitions{&rules};
    std::unique_ptr<srchilite::SourceHighlighter> highlighter;
    std::unique_ptr<srchilite::FormatterManager> formatters;
    srchilite::FormatterParams params;
    std::vector<Look> out;
};

Highlighter::Highlighter() : impl_(std::make_unique<Impl>()) {}
Highlighter::~Highlighter() = default;

std::unique_ptr<Highlighter> Highlighter::Make(const std::string& language, bool colour,
                                               std::string& problem) {
    std::unique_ptr<Highlighter> made(new Highlighter);
    Impl& impl = *made->impl_;
    try {
        const std::string dataDir = srchilite::Settings::retrieveDataDir();
        impl.highlighter = std::make_unique<srchilite::SourceHighlighter>(
            impl.definitions.getHighlightState(dataDir, language));
        impl.formatters = std::make_unique<srchilite::FormatterManager>(
            srchilite::FormatterPtr(new LookFormatter(0, impl.out)));
        for (const ElementLook& e : kElementLooks) {
            const Look look = colour ? WithColour(e.style, e.colour) : e.style;
            impl.formatters->addFormatter(
                std::string(e.element), srchilite::FormatterPtr(new LookFormatter(look, impl.out)));
        }
        impl.highlighter->setFormatterManager(impl.formatters.get());
        impl.highlighter->setFormatterParams(&impl.params);
        impl.highlighter->setOptimize(true);
    } catch (const std::exception& e) {
        problem = "the language definition " + language + " cannot be read: " + e.what();
        return nullptr;
    } catch (...) {
        problem = "the language definition " + language + " cannot be read";
        return nullptr;
    }
    return made;
}

void Highlighter::Looks(std::string_view line, std::vector<Look>& looks) {
    Impl& impl = *impl_;
    impl.out.clear();
    try {
        impl.params.start = 0;
        impl.highlighter->highlightParagraph(std::string(line));
    } catch (...) {
        impl.out.clear();
    }
    // Should the elements not add up to the line, the line is printed without looks rather
    // than with looks on the wrong characters.
    if (impl.out.size() != line.size()) impl.out.clear();
    looks.swap(impl.out);
}

}  // namespace tp::plaintext
