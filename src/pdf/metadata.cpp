#include <ctime>

#include "core/environment.h"
#include "core/text.h"
#include "pdf/metadata_p.h"
#include "pdf/syntax_p.h"

namespace tp::pdf {

namespace {

struct Fields {
    int year, month, day, hour, minute, second;
};

Fields Utc(std::int64_t seconds) {
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm tm{};
    gmtime_r(&t, &tm);
    return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

void Digits(std::string& out, int value, int width) {
    std::string digits = std::to_string(value < 0 ? 0 : value);
    if (static_cast<int>(digits.size()) < width) out.append(width - digits.size(), '0');
    out += digits;
}

// Text as XML character data.
void AppendXml(std::string& out, std::string_view text) {
    for (const char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            default:
                out += c;
        }
    }
}

void Property(std::string& out, const char* name, std::string_view value) {
    out += "   <";
    out += name;
    out += '>';
    AppendXml(out, value);
    out += "</";
    out += name;
    out += ">\n";
}

// A language alternative (dc:title, dc:description) with its one default entry.
void Alternative(std::string& out, const char* name, std::string_view value) {
    out += "   <";
    out += name;
    out += "><rdf:Alt><rdf:li xml:lang=\"x-default\">";
    AppendXml(out, value);
    out += "</rdf:li></rdf:Alt></";
    out += name;
    out += ">\n";
}

void Description(std::string& out, const char* prefix, const char* uri) {
    out += "  <rdf:Description rdf:about=\"\" xmlns:";
    out += prefix;
    out += "=\"";
    out += uri;
    out += "\">\n";
}

constexpr std::string_view kUaExtension =
    "  <rdf:Description rdf:about=\"\"\n"
    "    xmlns:pdfaExtension=\"http://www.aiim.org/pdfa/ns/extension/\"\n"
    "    xmlns:pdfaSchema=\"http://www.aiim.org/pdfa/ns/schema#\"\n"
    "    xmlns:pdfaProperty=\"http://www.aiim.org/pdfa/ns/property#\">\n"
    "   <pdfaExtension:schemas><rdf:Bag><rdf:li rdf:parseType=\"Resource\">\n"
    "    <pdfaSchema:schema>PDF/UA Universal Accessibility Schema</pdfaSchema:schema>\n"
    "    <pdfaSchema:namespaceURI>http://www.aiim.org/pdfua/ns/id/</pdfaSchema:namespaceURI>\n"
    "    <pdfaSchema:prefix>pdfuaid</pdfaSchema:prefix>\n"
    "    <pdfaSchema:property><rdf:Seq><rdf:li rdf:parseType=\"Resource\">\n"
    "     <pdfaProperty:name>part</pdfaProperty:name>\n"
    "     <pdfaProperty:valueType>Integer</pdfaProperty:valueType>\n"
    "     <pdfaProperty:category>internal</pdfaProperty:category>\n"
    "     <pdfaProperty:description>Indicates, which part of ISO 14289 standard is "
    "followed</pdfaProperty:description>\n"
    "    </rdf:li></rdf:Seq></pdfaSchema:property>\n"
    "   </rdf:li></rdf:Bag></pdfaExtension:schemas>\n"
    "  </rdf:Description>\n";

}  // namespace

std::string CleanText(std::string_view utf8) {
    std::string out;
    for (char32_t c : syntax::DecodeUtf8(utf8)) {
        if (c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0) || c == 0xFFFE || c == 0xFFFF)
            c = U' ';
        AppendUtf8(out, c);
    }
    return Trim(out);
}

std::int64_t DocumentTime(std::optional<std::int64_t> given) {
    if (given) return *given;
    const std::string epoch = GetEnv("SOURCE_DATE_EPOCH");
    if (!epoch.empty() && epoch.size() < 19 && epoch.find_first_not_of("0123456789") == epoch.npos)
        return std::stoll(epoch);
    return static_cast<std::int64_t>(std::time(nullptr));
}

std::string PdfDate(std::int64_t seconds) {
    const Fields f = Utc(seconds);
    std::string out = "D:";
    Digits(out, f.year, 4);
    for (const int v : {f.month, f.day, f.hour, f.minute, f.second}) Digits(out, v, 2);
    out += "+00'00'";
    return out;
}

std::string XmpDate(std::int64_t seconds) {
    const Fields f = Utc(seconds);
    std::string out;
    Digits(out, f.year, 4);
    out += '-';
    Digits(out, f.month, 2);
    out += '-';
    Digits(out, f.day, 2);
    out += 'T';
    Digits(out, f.hour, 2);
    out += ':';
    Digits(out, f.minute, 2);
    out += ':';
    Digits(out, f.second, 2);
    out += "+00:00";
    return out;
}

std::string XmpPacket(const Metadata& m) {
    std::string x = "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n";
    x += "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">\n";
    x += " <rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n";
    Description(x, "dc", "http://purl.org/dc/elements/1.1/");
    Property(x, "dc:format", "application/pdf");
    if (!m.title.empty()) Alternative(x, "dc:title", m.title);
    if (!m.author.empty()) {
        x += "   <dc:creator><rdf:Seq><rdf:li>";
        AppendXml(x, m.author);
        x += "</rdf:li></rdf:Seq></dc:creator>\n";
    }
    if (!m.subject.empty()) Alternative(x, "dc:description", m.subject);
    if (!m.language.empty()) {
        x += "   <dc:language><rdf:Bag><rdf:li>";
        AppendXml(x, m.language);
        x += "</rdf:li></rdf:Bag></dc:language>\n";
    }
    x += "  </rdf:Description>\n";
    Description(x, "xmp", "http://ns.adobe.com/xap/1.0/");
    if (!m.creator.empty()) Property(x, "xmp:CreatorTool", m.creator);
    const std::string date = XmpDate(m.created);
    Property(x, "xmp:CreateDate", date);
    Property(x, "xmp:ModifyDate", date);
    Property(x, "xmp:MetadataDate", date);
    x += "  </rdf:Description>\n";
    Description(x, "pdf", "http://ns.adobe.com/pdf/1.3/");
    if (!m.producer.empty()) Property(x, "pdf:Producer", m.producer);
    if (!m.keywords.empty()) Property(x, "pdf:Keywords", m.keywords);
    x += "  </rdf:Description>\n";
    if (m.archivalPart) {
        Description(x, "pdfaid", "http://www.aiim.org/pdfa/ns/id/");
        Property(x, "pdfaid:part", std::to_string(m.archivalPart));
        Property(x, "pdfaid:conformance", "B");
        x += "  </rdf:Description>\n";
    }
    if (m.accessible) {
        Description(x, "pdfuaid", "http://www.aiim.org/pdfua/ns/id/");
        Property(x, "pdfuaid:part", "1");
        x += "  </rdf:Description>\n";
        // PDF/A readers take only the schemas they know or are told of.
        if (m.archivalPart) x += kUaExtension;
    }
    x += " </rdf:RDF>\n</x:xmpmeta>\n<?xpacket end=\"w\"?>";
    return x;
}

std::string InfoEntries(const Metadata& m, bool dates) {
    std::string d;
    for (auto [key, value] :
         {std::pair{"/Title", &m.title}, std::pair{"/Author", &m.author},
          std::pair{"/Subject", &m.subject}, std::pair{"/Keywords", &m.keywords},
          std::pair{"/Creator", &m.creator}, std::pair{"/Producer", &m.producer}}) {
        if (value->empty()) continue;
        d += key;
        syntax::AppendTextString(d, *value);
    }
    // The versions as readers that do not parse the XMP packet (poppler's pdfinfo) look for them.
    if (m.archivalPart) {
        d += "/GTS_PDFA1Version(PDF/A-";
        d += static_cast<char>('0' + m.archivalPart);
        d += "b)";
    }
    if (m.accessible) d += "/GTS_PDFUAVersion(PDF/UA-1)";
    if (dates) {
        const std::string date = PdfDate(m.created);
        d += "/CreationDate";
        syntax::AppendLiteral(d, date);
        d += "/ModDate";
        syntax::AppendLiteral(d, date);
    }
    return d;
}

}  // namespace tp::pdf
