#include "pdf/document.h"

#include "core/environment.h"
#include "core/text.h"

namespace tp::pdf {

std::optional<PdfStandards> ParsePdfStandards(std::string_view text, std::string* wrong) {
    PdfStandards standards;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end = text.find_first_of(", \t", at);
        const std::string_view word =
            text.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at);
        at = end == std::string_view::npos ? text.size() : end + 1;
        if (word.empty()) continue;
        std::string w = Upper(std::string(word));
        if (w.rfind("PDF/", 0) == 0) w.erase(0, 4);
        if (w == "A" || w == "A-2B" || w == "A-3B" || w == "A2B" || w == "A3B") {
            standards.archival = true;
        } else if (w == "UA" || w == "UA-1" || w == "UA1") {
            standards.accessible = true;
        } else if (w != "NONE") {
            if (wrong) *wrong = std::string(word);
            return std::nullopt;
        }
    }
    return standards;
}

std::string PdfStandardsText(PdfStandards standards) {
    if (standards.archival && standards.accessible) return "A-2b,UA-1";
    if (standards.archival) return "A-2b";
    if (standards.accessible) return "UA-1";
    return "none";
}

std::string MimeTypeOf(std::string_view fileName) {
    static constexpr std::pair<const char*, const char*> kTypes[] = {
        {"csv", "text/csv"},
        {"tsv", "text/tab-separated-values"},
        {"txt", "text/plain"},
        {"xml", "application/xml"},
        {"json", "application/json"},
        {"jsonl", "application/jsonl"},
        {"pdf", "application/pdf"},
        {"sqlite", "application/vnd.sqlite3"},
        {"db", "application/vnd.sqlite3"},
        {"toml", "application/toml"},
        {"html", "text/html"},
        {"png", "image/png"},
        {"bmp", "image/bmp"},
    };
    const std::size_t dot = fileName.find_last_of('.');
    const std::size_t slash = fileName.find_last_of('/');
    if (dot != std::string_view::npos && (slash == std::string_view::npos || dot > slash + 1)) {
        const std::string extension = Lower(std::string(fileName.substr(dot + 1)));
        for (const auto& [known, type] : kTypes)
            if (extension == known) return type;
    }
    return "application/octet-stream";
}

DocumentProperties Overlaid(DocumentProperties base, const DocumentProperties& over) {
    for (auto [to, from] :
         {std::pair{&base.title, &over.title}, std::pair{&base.author, &over.author},
          std::pair{&base.subject, &over.subject}, std::pair{&base.keywords, &over.keywords},
          std::pair{&base.language, &over.language}}) {
        if (!from->empty()) *to = *from;
    }
    base.standards.archival = base.standards.archival || over.standards.archival;
    base.standards.accessible = base.standards.accessible || over.standards.accessible;
    base.links = base.links || over.links;
    base.attachments.insert(base.attachments.end(), over.attachments.begin(),
                            over.attachments.end());
    return base;
}

std::string LanguageOfLocale(std::string_view locale) {
    // language[_territory][.codeset][@modifier]
    const std::size_t end = locale.find_first_of(".@");
    const std::string_view name = locale.substr(0, end);
    const std::size_t bar = name.find('_');
    const std::string_view language = name.substr(0, bar);
    if (language.size() < 2 || language.size() > 3) return {};
    for (char c : language)
        if (!IsLetter(c)) return {};
    std::string tag = Lower(std::string(language));
    if (bar != std::string_view::npos) {
        const std::string_view territory = name.substr(bar + 1);
        if (territory.empty() || territory.size() > 3) return tag;
        for (char c : territory)
            if (!IsLetter(c) && !IsDigit(c)) return tag;
        tag += '-';
        tag += Upper(std::string(territory));
    }
    return tag;
}

std::string DefaultLanguage() {
    // The first of these that is set names the language of messages, as the C library reads them.
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const std::string value = GetEnv(variable);
        if (value.empty()) continue;
        const std::string tag = LanguageOfLocale(value);
        return tag.empty() ? "en" : tag;
    }
    return "en";
}

bool IsLanguageTag(std::string_view tag) {
    std::size_t letters = 0;
    while (letters < tag.size() && IsLetter(tag[letters])) ++letters;
    if (letters < 2 || letters > 3) return false;
    for (std::size_t i = letters; i < tag.size(); ++i) {
        const char c = tag[i];
        if (!IsLetter(c) && !IsDigit(c) && c != '-') return false;
        if (c == '-' && (i + 1 == tag.size() || tag[i + 1] == '-')) return false;
    }
    return true;
}

}  // namespace tp::pdf
