#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/export.h"

// Texts arrive in many encodings: tagged texts in an OEM code page, CSV files mostly in UTF-8,
// files with a byte-order mark in UTF-16. Inside, text is UTF-8; these decode input into it and
// encode it for the text files written in an OEM code page.
namespace tp {

// The encoding a byte-order mark at the start of `bytes` names ("UTF-8", "UTF-16LE", "UTF-16BE",
// "UTF-32LE", "UTF-32BE") and the mark's length in bytes.
struct TP_EXPORT ByteOrderMark {
    std::string encoding;
    std::size_t length = 0;
};
TP_EXPORT std::optional<ByteOrderMark> FindByteOrderMark(std::string_view bytes);

// An encoding's name as the decoders take it: blanks trimmed, a number alone names a code page
// ("437" is "CP437"), "UTF8" is "UTF-8".
TP_EXPORT std::string NormalEncodingName(std::string_view name);
TP_EXPORT bool IsUtf8Name(std::string_view name);
// The OEM code page of tagged texts and text files: TAGPRINT_OEM_CP when it names an encoding
// texts can be read from, else CP437.
TP_EXPORT std::string OemCodePage();
// Whether texts can be decoded from the encoding `name`.
TP_EXPORT bool IsKnownEncoding(const std::string& name);

// Whether `bytes` are well-formed UTF-8 throughout.
TP_EXPORT bool IsValidUtf8(std::string_view bytes);

// Decodes the bytes of one encoding into UTF-8 block by block: a character cut at the end of a
// block is completed by the next one. A byte sequence the encoding does not define becomes
// U+FFFD; in UTF-8 input a byte that is no part of a well-formed sequence is read as CP1252, as
// application texts are.
class TP_EXPORT TextDecoder {
  public:
    // Empty when the encoding is not known.
    static std::optional<TextDecoder> For(const std::string& encoding);
    TextDecoder(TextDecoder&& other) noexcept;
    TextDecoder& operator=(TextDecoder&& other) noexcept;
    TextDecoder(const TextDecoder&) = delete;
    TextDecoder& operator=(const TextDecoder&) = delete;
    ~TextDecoder();

    // Appends the UTF-8 of `bytes` to `out`.
    void Decode(std::string_view bytes, std::string& out);
    // The input has ended: a character left unfinished becomes U+FFFD.
    void Finish(std::string& out);
    const std::string& Encoding() const { return encoding_; }

  private:
    enum class Kind { Utf8, Table, Iconv };
    TextDecoder() = default;
    void DecodeUtf8(std::string_view bytes, std::string& out, bool last);
    void DecodeIconv(std::string_view bytes, std::string& out, bool last);

    std::string encoding_;
    Kind kind_ = Kind::Utf8;
    const std::array<char32_t, 256>* table_ = nullptr;
    void* iconv_ = nullptr;  // iconv_t, for encodings of several bytes per character
    std::string carry_;      // the bytes of a character not yet complete
};

// Decodes a whole text; an unknown encoding gives std::nullopt.
TP_EXPORT std::optional<std::string> DecodeText(std::string_view bytes,
                                                const std::string& encoding);

// A code page of one byte per character, for writing text files: each character is one byte,
// "?" for a character the code page lacks.
class TP_EXPORT SingleByteCodePage {
  public:
    // The code page of that name, made once per process; null for an encoding that is not known
    // or not one byte per character.
    static const SingleByteCodePage* Named(const std::string& name);

    // The character of a byte; bytes the code page leaves undefined keep their own code.
    char32_t Decode(unsigned char byte) const { return chars_[byte]; }
    char Encode(char32_t c) const;
    // A text (read as application texts are) in the code page.
    std::string Encode(std::string_view text) const;
    // Bytes of the code page as UTF-8.
    std::string DecodeToUtf8(std::string_view bytes) const;
    const std::array<char32_t, 256>& Chars() const { return chars_; }

  private:
    friend struct SingleByteCodePageMaker;
    std::array<char32_t, 256> chars_{};
    std::array<bool, 256> defined_{};
};

// OEM (TAGPRINT_OEM_CP, CP437 by default) to ANSI (CP1252). Characters without an ANSI form
// become "?" rather than being lost from the line, so columns keep their places.
TP_EXPORT std::string OemToAnsi(std::string_view oem);
// Bytes of the OEM code page (box-drawing characters among them) as UTF-8.
TP_EXPORT std::string OemToUtf8(std::string_view oem);
// Text held by the system is UTF-8; older texts may still hold ANSI (CP1252) bytes, which are read
// as such where they are not well-formed UTF-8 (see ApiTextToUtf8). The result is UTF-8 for
// drawing and the terminal.
TP_EXPORT std::string AnsiToUtf8(std::string_view ansi);
// UTF-8 as ANSI (CP1252) bytes, "?" for what the code page lacks.
TP_EXPORT std::string Utf8ToAnsi(std::string_view utf8);

}  // namespace tp
