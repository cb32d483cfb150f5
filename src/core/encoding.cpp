#include "core/encoding.h"

#include <iconv.h>
#include <locale.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <map>
#include <mutex>
#include <unordered_map>
#include <utility>

#include "core/environment.h"
#include "core/text.h"

namespace tp {

namespace {

constexpr char32_t kReplacement = 0xFFFD;
const iconv_t kNoIconv = reinterpret_cast<iconv_t>(-1);

// How a single-byte code page's bytes read, learned from iconv byte by byte.
struct ByteSurvey {
    bool known = false;       // iconv converts from the encoding at all
    bool singleByte = false;  // every byte is a character, or undefined, on its own
    std::array<char32_t, 256> chars{};
    std::array<bool, 256> defined{};
};

ByteSurvey SurveyBytes(const std::string& encoding) {
    ByteSurvey survey;
    iconv_t cd = iconv_open("UTF-32LE", encoding.c_str());
    if (cd == kNoIconv) return survey;
    survey.known = true;
    survey.singleByte = true;
    for (int b = 0; b < 256; ++b) {
        char in = static_cast<char>(b);
        unsigned char out[16];
        char* inPtr = &in;
        char* outPtr = reinterpret_cast<char*>(out);
        std::size_t inLeft = 1;
        std::size_t outLeft = sizeof out;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        const std::size_t rc = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
        const std::size_t produced = sizeof out - outLeft;
        survey.chars[b] = static_cast<char32_t>(b);
        if (rc == static_cast<std::size_t>(-1) && errno == EINVAL) {
            survey.singleByte = false;  // a byte that begins a longer character
            break;
        }
        if (rc != static_cast<std::size_t>(-1) && inLeft == 0 && produced == 4) {
            survey.chars[b] =
                out[0] | (out[1] << 8) | (out[2] << 16) | (static_cast<char32_t>(out[3]) << 24);
            survey.defined[b] = true;
        }
    }
    iconv_close(cd);
    return survey;
}

// Surveys are made once per encoding and kept for the process.
const ByteSurvey& SurveyOf(const std::string& encoding) {
    static std::mutex mutex;
    static std::map<std::string, std::unique_ptr<ByteSurvey>> surveys;
    std::lock_guard lock(mutex);
    auto& slot = surveys[encoding];
    if (!slot) slot = std::make_unique<ByteSurvey>(SurveyBytes(encoding));
    return *slot;
}

// The length a UTF-8 sequence beginning with `lead` must have; 0 for a byte that begins none.
std::size_t SequenceLength(unsigned char lead) {
    if (lead < 0x80) return 1;
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    return 0;
}

// Whether `tail` (shorter than its lead asks for) can still become a well-formed sequence.
bool IsUnfinishedSequence(std::string_view tail) {
    const auto lead = static_cast<unsigned char>(tail[0]);
    const std::size_t need = SequenceLength(lead);
    if (need <= tail.size()) return false;
    for (std::size_t i = 1; i < tail.size(); ++i) {
        const auto b = static_cast<unsigned char>(tail[i]);
        if ((b & 0xC0) != 0x80) return false;
        // The second byte rules out overlong forms, surrogates and code points past U+10FFFF.
        if (i == 1 && ((lead == 0xE0 && b < 0xA0) || (lead == 0xED && b > 0x9F) ||
                       (lead == 0xF0 && b < 0x90) || (lead == 0xF4 && b > 0x8F)))
            return false;
    }
    return true;
}

}  // namespace

std::optional<ByteOrderMark> FindByteOrderMark(std::string_view bytes) {
    // UTF-32LE before UTF-16LE: its mark begins with the other's.
    static const std::pair<std::string_view, const char*> kMarks[] = {
        {std::string_view("\xEF\xBB\xBF", 3), "UTF-8"},
        {std::string_view("\xFF\xFE\x00\x00", 4), "UTF-32LE"},
        {std::string_view("\x00\x00\xFE\xFF", 4), "UTF-32BE"},
        {std::string_view("\xFF\xFE", 2), "UTF-16LE"},
        {std::string_view("\xFE\xFF", 2), "UTF-16BE"},
    };
    for (const auto& [mark, name] : kMarks)
        if (bytes.starts_with(mark)) return ByteOrderMark{name, mark.size()};
    return std::nullopt;
}

bool IsUtf8Name(std::string_view name) {
    std::string n = Upper(Trim(name, " \t"));
    n.erase(std::remove_if(n.begin(), n.end(), [](char c) { return c == '-' || c == '_'; }),
            n.end());
    return n == "UTF8";
}

std::string NormalEncodingName(std::string_view name) {
    std::string n = Trim(name, " \t");
    if (IsUtf8Name(n)) return "UTF-8";
    if (!n.empty() && std::all_of(n.begin(), n.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return "CP" + n;
    return Upper(n);
}

bool IsKnownEncoding(const std::string& name) {
    const std::string n = NormalEncodingName(name);
    return !n.empty() && (n == "UTF-8" || SurveyOf(n).known);
}

std::string OemCodePage() {
    const std::string configured = GetEnv("TAGPRINT_OEM_CP");
    if (!configured.empty() && IsKnownEncoding(configured)) return NormalEncodingName(configured);
    return "CP437";
}

bool IsValidUtf8(std::string_view bytes) {
    for (std::size_t at = 0; at < bytes.size();) {
        const auto byte = static_cast<unsigned char>(bytes[at]);
        if (byte < 0x80) {
            ++at;
            continue;
        }
        char32_t c = 0;
        const std::size_t length = CharLength(bytes, at, &c);
        if (length == 1) return false;  // a byte read on its own is no UTF-8 sequence
        at += length;
    }
    return true;
}

// --- decoder ----------------------------------------------------------------------------------

std::optional<TextDecoder> TextDecoder::For(const std::string& encoding) {
    TextDecoder decoder;
    decoder.encoding_ = NormalEncodingName(encoding);
    if (decoder.encoding_ == "UTF-8") {
        decoder.kind_ = Kind::Utf8;
        return decoder;
    }
    if (decoder.encoding_.empty()) return std::nullopt;
    const ByteSurvey& survey = SurveyOf(decoder.encoding_);
    if (!survey.known) return std::nullopt;
    if (survey.singleByte) {
        decoder.kind_ = Kind::Table;
        decoder.table_ = &survey.chars;
        return decoder;
    }
    iconv_t cd = iconv_open("UTF-8", decoder.encoding_.c_str());
    if (cd == kNoIconv) return std::nullopt;
    decoder.kind_ = Kind::Iconv;
    decoder.iconv_ = cd;
    return decoder;
}

TextDecoder::TextDecoder(TextDecoder&& other) noexcept
    : encoding_(std::move(other.encoding_)),
      kind_(other.kind_),
      table_(other.table_),
      iconv_(std::exchange(other.iconv_, nullptr)),
      carry_(std::move(other.carry_)) {}

TextDecoder& TextDecoder::operator=(TextDecoder&& other) noexcept {
    if (this != &other) {
        if (iconv_ != nullptr) iconv_close(static_cast<iconv_t>(iconv_));
        encoding_ = std::move(other.encoding_);
        kind_ = other.kind_;
        table_ = other.table_;
        iconv_ = std::exchange(other.iconv_, nullptr);
        carry_ = std::move(other.carry_);
    }
    return *this;
}

TextDecoder::~TextDecoder() {
    if (iconv_ != nullptr) iconv_close(static_cast<iconv_t>(iconv_));
}

void TextDecoder::Decode(std::string_view bytes, std::string& out) {
    switch (kind_) {
        case Kind::Table: {
            out.reserve(out.size() + bytes.size());
            // Code pages that keep ASCII as it is (all the OEM ones) copy its runs whole.
            bool asciiKept = true;
            for (char32_t b = 0; b < 0x80 && asciiKept; ++b) asciiKept = (*table_)[b] == b;
            std::size_t at = 0;
            while (at < bytes.size()) {
                if (asciiKept) {
                    std::size_t run = at;
                    while (run < bytes.size() && static_cast<unsigned char>(bytes[run]) < 0x80)
                        ++run;
                    out.append(bytes.substr(at, run - at));
                    at = run;
                    if (at == bytes.size()) break;
                }
                const char32_t c = (*table_)[static_cast<unsigned char>(bytes[at++])];
                if (c < 0x80) {
                    out.push_back(static_cast<char>(c));
                } else {
                    AppendUtf8(out, c);
                }
            }
            break;
        }
        case Kind::Utf8:
            DecodeUtf8(bytes, out, false);
            break;
        case Kind::Iconv:
            DecodeIconv(bytes, out, false);
            break;
    }
}

void TextDecoder::Finish(std::string& out) {
    if (kind_ == Kind::Utf8) DecodeUtf8({}, out, true);
    if (kind_ == Kind::Iconv) DecodeIconv({}, out, true);
    carry_.clear();
}

void TextDecoder::DecodeUtf8(std::string_view bytes, std::string& out, bool last) {
    std::string joined;
    if (!carry_.empty()) {
        joined = carry_ + std::string(bytes);
        bytes = joined;
        carry_.clear();
    }
    out.reserve(out.size() + bytes.size());
    std::size_t at = 0;
    while (at < bytes.size()) {
        // Runs of well-formed text are copied as they are.
        std::size_t run = at;
        while (run < bytes.size() && static_cast<unsigned char>(bytes[run]) < 0x80) ++run;
        out.append(bytes.substr(at, run - at));
        at = run;
        if (at >= bytes.size()) break;
        char32_t c = 0;
        const std::size_t length = CharLength(bytes, at, &c);
        if (length > 1) {
            out.append(bytes.substr(at, length));
        } else if (!last && IsUnfinishedSequence(bytes.substr(at))) {
            carry_ = std::string(bytes.substr(at));
            return;
        } else {
            AppendUtf8(out, c);
        }
        at += length;
    }
}

void TextDecoder::DecodeIconv(std::string_view bytes, std::string& out, bool last) {
    std::string input = carry_ + std::string(bytes);
    carry_.clear();
    auto cd = static_cast<iconv_t>(iconv_);
    char* in = input.data();
    std::size_t inLeft = input.size();
    char buffer[4096];
    while (inLeft > 0) {
        char* outPtr = buffer;
        std::size_t outLeft = sizeof buffer;
        const std::size_t rc = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
        out.append(buffer, sizeof buffer - outLeft);
        if (rc != static_cast<std::size_t>(-1)) continue;
        if (errno == E2BIG) continue;
        if (errno == EINVAL && !last) {
            carry_.assign(in, inLeft);  // the rest of a character comes with the next block
            return;
        }
        // A sequence the encoding does not define, or one cut off by the end of the input.
        AppendUtf8(out, kReplacement);
        ++in;
        --inLeft;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    if (last) {
        char* outPtr = buffer;
        std::size_t outLeft = sizeof buffer;
        iconv(cd, nullptr, nullptr, &outPtr, &outLeft);
        out.append(buffer, sizeof buffer - outLeft);
    }
}

std::optional<std::string> DecodeText(std::string_view bytes, const std::string& encoding) {
    auto decoder = TextDecoder::For(encoding);
    if (!decoder) return std::nullopt;
    std::string out;
    decoder->Decode(bytes, out);
    decoder->Finish(out);
    return out;
}

// --- single-byte code pages -------------------------------------------------------------------

struct SingleByteCodePageMaker {
    static std::unique_ptr<SingleByteCodePage> Make(const ByteSurvey& survey) {
        auto page = std::make_unique<SingleByteCodePage>();
        page->chars_ = survey.chars;
        page->defined_ = survey.defined;
        return page;
    }
};

const SingleByteCodePage* SingleByteCodePage::Named(const std::string& name) {
    static std::mutex mutex;
    static std::map<std::string, std::unique_ptr<SingleByteCodePage>> pages;
    const std::string n = NormalEncodingName(name);
    if (n.empty() || n == "UTF-8") return nullptr;
    const ByteSurvey& survey = SurveyOf(n);
    if (!survey.known || !survey.singleByte) return nullptr;
    std::lock_guard lock(mutex);
    auto& slot = pages[n];
    if (!slot) slot = SingleByteCodePageMaker::Make(survey);
    return slot.get();
}

char SingleByteCodePage::Encode(char32_t c) const {
    if (c < 0x80 && chars_[c] == c) return static_cast<char>(c);
    // The reverse of the table, made on first use; a character several bytes give keeps the first.
    static thread_local std::unordered_map<const SingleByteCodePage*,
                                           std::unordered_map<char32_t, char>>
        reverse;
    auto& map = reverse[this];
    if (map.empty()) {
        for (int b = 255; b >= 0; --b)
            if (defined_[b]) map[chars_[b]] = static_cast<char>(b);
    }
    const auto it = map.find(c);
    return it == map.end() ? '?' : it->second;
}

std::string SingleByteCodePage::Encode(std::string_view text) const {
    std::string out;
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        const auto byte = static_cast<unsigned char>(text[at]);
        if (byte < 0x80 && chars_[byte] == byte) {
            out.push_back(static_cast<char>(byte));
            ++at;
            continue;
        }
        char32_t c = 0;
        at += CharLength(text, at, &c);
        out.push_back(Encode(c));
    }
    return out;
}

std::string SingleByteCodePage::DecodeToUtf8(std::string_view bytes) const {
    std::string out;
    out.reserve(bytes.size());
    for (const char b : bytes) AppendUtf8(out, chars_[static_cast<unsigned char>(b)]);
    return out;
}

namespace {

// --- code pages -------------------------------------------------------------------------------

using ByteTable = std::array<char, 256>;

// The C locale for the calling thread while it lives. iconv transliterates by the tables of the
// thread's locale, and some locales (Turkish) have none for the box-drawing lines.
class CLocaleScope {
  public:
    CLocaleScope() : c_(newlocale(LC_ALL_MASK, "C", nullptr)), old_(c_ ? uselocale(c_) : nullptr) {}
    ~CLocaleScope() {
        if (!c_) return;
        uselocale(old_);
        freelocale(c_);
    }
    CLocaleScope(const CLocaleScope&) = delete;
    CLocaleScope& operator=(const CLocaleScope&) = delete;

  private:
    locale_t c_;
    locale_t old_;
};

// One character of `from` to one byte of `to`, through iconv; '?' when it has no single-byte
// form there. Transliteration gives box-drawing lines their nearest ANSI look ("-", "|", "+"),
// the same under every locale.
ByteTable BuildByteTable(const std::string& from, const char* to) {
    const CLocaleScope cLocale;
    ByteTable table;
    iconv_t cd = iconv_open(to, from.c_str());
    for (int b = 0; b < 256; ++b) {
        table[b] = b < 0x80 ? static_cast<char>(b) : '?';
        if (cd == reinterpret_cast<iconv_t>(-1)) continue;
        char in = static_cast<char>(b);
        char out[8];
        char* inPtr = &in;
        char* outPtr = out;
        std::size_t inLeft = 1;
        std::size_t outLeft = sizeof out;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        const std::size_t rc = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
        const std::size_t produced = sizeof out - outLeft;
        if (rc != static_cast<std::size_t>(-1) && inLeft == 0 && produced == 1) table[b] = out[0];
    }
    if (cd != reinterpret_cast<iconv_t>(-1)) iconv_close(cd);
    return table;
}

const ByteTable& OemTable() {
    static std::mutex mutex;
    static std::unordered_map<std::string, ByteTable> tables;
    std::string cp = GetEnv("TAGPRINT_OEM_CP");
    if (cp.empty()) cp = "CP437";
    std::lock_guard lock(mutex);
    auto it = tables.find(cp);
    if (it == tables.end()) {
        iconv_t probe = iconv_open("CP1252", cp.c_str());
        const bool known = probe != reinterpret_cast<iconv_t>(-1);
        if (known) iconv_close(probe);
        it = tables.emplace(cp, BuildByteTable(known ? cp : "CP437", "CP1252//TRANSLIT")).first;
    }
    return it->second;
}

// CP1252 byte to Unicode code point. The five bytes CP1252 leaves undefined map to the C1
// controls of the same number, as Windows does, so that every byte survives a round trip (the
// soft line break 141 among them).
const std::array<char32_t, 256>& AnsiCodePoints() {
    return SingleByteCodePage::Named("CP1252")->Chars();
}

const std::unordered_map<char32_t, char>& AnsiBytes() {
    static const std::unordered_map<char32_t, char> map = [] {
        std::unordered_map<char32_t, char> m;
        const auto& points = AnsiCodePoints();
        for (int b = 0; b < 256; ++b) m.emplace(points[b], static_cast<char>(b));
        return m;
    }();
    return map;
}

// Decodes one UTF-8 sequence at `i`; a malformed byte reads as one U+FFFD and is skipped alone.
char32_t NextCodePoint(std::string_view s, std::size_t& i) {
    const auto lead = static_cast<unsigned char>(s[i]);
    int length = 0;
    char32_t cp = 0;
    if (lead < 0x80) {
        ++i;
        return lead;
    } else if ((lead & 0xE0) == 0xC0) {
        length = 2;
        cp = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        cp = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        cp = lead & 0x07;
    } else {
        ++i;
        return 0xFFFD;
    }
    if (i + length > s.size()) {
        ++i;
        return 0xFFFD;
    }
    for (int k = 1; k < length; ++k) {
        const auto c = static_cast<unsigned char>(s[i + k]);
        if ((c & 0xC0) != 0x80) {
            ++i;
            return 0xFFFD;
        }
        cp = (cp << 6) | (c & 0x3F);
    }
    static constexpr char32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < kMin[length] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++i;
        return 0xFFFD;
    }
    i += length;
    return cp;
}

}  // namespace

std::string OemToAnsi(std::string_view oem) {
    const ByteTable& table = OemTable();
    std::string ansi(oem.size(), '\0');
    for (std::size_t i = 0; i < oem.size(); ++i)
        ansi[i] = table[static_cast<unsigned char>(oem[i])];
    return ansi;
}

std::string AnsiToUtf8(std::string_view ansi) {
    return ApiTextToUtf8(ansi);
}

std::string OemToUtf8(std::string_view oem) {
    const SingleByteCodePage* page = SingleByteCodePage::Named(OemCodePage());
    if (page == nullptr) return ApiTextToUtf8(oem);  // an OEM code page of UTF-8
    return page->DecodeToUtf8(oem);
}

std::string Utf8ToAnsi(std::string_view utf8) {
    const auto& bytes = AnsiBytes();
    std::string ansi;
    ansi.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        const char32_t cp = NextCodePoint(utf8, i);
        if (cp < 0x80) {
            ansi += static_cast<char>(cp);
            continue;
        }
        const auto it = bytes.find(cp);
        ansi += it == bytes.end() ? '?' : it->second;
    }
    return ansi;
}

}  // namespace tp
