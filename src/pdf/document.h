#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/export.h"

// What a PDF document says about itself, and the standards it is written to: what the library's
// devices, printers.ini and the command line's options hand the writer.
namespace tp::pdf {

// The standards a document conforms to besides PDF itself:
// - archival: PDF/A-2b (ISO 19005-2, level B), or PDF/A-3b when files are attached: metadata in
//   step with the document information, an sRGB output intent, a document ID, every font
//   embedded, nothing the level forbids;
// - accessible: PDF/UA-1 (ISO 14289-1): the document's structure tagged as its pages are
//   written, its language and title, every text in marked content or an artifact.
struct TP_EXPORT PdfStandards {
    bool archival = false;
    bool accessible = false;
    bool operator==(const PdfStandards&) const = default;
};

// "A-2b", "UA-1", "A-2b,UA-1" as printers.ini and the command line write them: words separated
// by commas or blanks, in any letter case; "A-3b" is "A-2b" (files attached make it A-3b), "A"
// and "PDF/A-2b" are read too, "none" and an empty text are no standard. None for a word it does
// not know, which `wrong` then holds.
TP_EXPORT std::optional<PdfStandards> ParsePdfStandards(std::string_view text,
                                                        std::string* wrong = nullptr);
// The standards as ParsePdfStandards reads them: "A-2b,UA-1", "A-2b", "UA-1" or "none".
TP_EXPORT std::string PdfStandardsText(PdfStandards standards);

// A file carried inside the document (PDF/A-3 associated files): the data a report was printed
// from, an invoice's structured data.
struct TP_EXPORT Attachment {
    std::string path;         // read when the document begins
    std::string description;  // empty: the file's name
};

// What a document says about itself. Empty texts are not said; a document without a title takes
// its name.
struct TP_EXPORT DocumentProperties {
    std::string title;
    std::string author;
    std::string subject;
    std::string keywords;
    // The natural language of the text, a language tag ("en", "de-CH"); empty: the locale's
    // (LC_ALL, LC_MESSAGES, LANG), else "en".
    std::string language;
    PdfStandards standards;
    bool links = false;  // web addresses in the text become links
    std::vector<Attachment> attachments;
};

// The MIME type of an attached file by its name's extension: text/csv, application/xml,
// application/json, text/plain, application/pdf ...; application/octet-stream for any other.
TP_EXPORT std::string MimeTypeOf(std::string_view fileName);

// `over`'s texts where it has them, else `base`'s; the standards and links either asks for;
// the attachments of both.
TP_EXPORT DocumentProperties Overlaid(DocumentProperties base, const DocumentProperties& over);

// The language tag of a locale name ("de_CH.UTF-8@euro" gives "de-CH"); empty for "C", "POSIX"
// and what is not a locale name.
TP_EXPORT std::string LanguageOfLocale(std::string_view locale);
// The language of a document that names none: the locale's, else "en".
TP_EXPORT std::string DefaultLanguage();
// Whether `tag` reads as a language tag: letters, digits and hyphens, beginning with two or
// three letters ("en", "de-CH", "zh-Hant-TW").
TP_EXPORT bool IsLanguageTag(std::string_view tag);

}  // namespace tp::pdf
