#pragma once
// Internal to the toolkit: not part of its API.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// A document's information as both of its forms say it: the document information dictionary
// and the XMP metadata stream, which archival documents must keep in step.
namespace tp::pdf {

struct Metadata {
    std::string title, author, subject, keywords, language, creator, producer;
    std::int64_t created = 0;  // seconds since 1970, UTC
    int archivalPart = 0;      // PDF/A part (2, or 3 with attached files); 0: none
    bool accessible = false;   // PDF/UA-1
};

// `utf8` as both forms can hold it alike: well-formed UTF-8 (U+FFFD for each bad byte) with
// control characters as blanks and no blanks at either end.
std::string CleanText(std::string_view utf8);
// When the document was made: `given`, else SOURCE_DATE_EPOCH (so that builds that fix the time
// give equal bytes), else now.
std::int64_t DocumentTime(std::optional<std::int64_t> given);
// "D:20261205133000+00'00'" and "2026-12-05T13:30:00+00:00": the same instant in each form.
std::string PdfDate(std::int64_t seconds);
std::string XmpDate(std::int64_t seconds);
// The XMP packet: Dublin Core title, creator, description and language, the basic schema's
// tool and dates, the PDF schema's producer and keywords, the PDF/A and PDF/UA identification
// (with the extension schema that describes the latter to PDF/A readers).
std::string XmpPacket(const Metadata& metadata);
// The information dictionary's entries for the same metadata, "/Title(...)..." without the
// brackets, with the standards' versions as GTS_PDFA1Version and GTS_PDFUAVersion; `dates` adds
// CreationDate and ModDate.
std::string InfoEntries(const Metadata& metadata, bool dates);

}  // namespace tp::pdf
