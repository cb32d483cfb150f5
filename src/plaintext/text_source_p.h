#pragma once
// Internal to the toolkit: not part of its API.

#include <algorithm>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/encoding.h"
#include "core/failure.h"
#include "system/files.h"

// A plain text read line by line, from a file (never held whole) or from memory. LF, CR LF and
// CR each end a line, mixed in one text too; a line end is no part of its line.
namespace tp::plaintext {

// The encoding a plain text is read in: its byte-order mark's; else the one asked for; else
// UTF-8 when the text is UTF-8 throughout; else CP1252, which holds Latin-1. Never the OEM code
// page: that is the rule of tagged texts.
struct TextEncoding {
    std::string name;                  // "UTF-8", "CP1252", "UTF-16LE" ...
    std::size_t markLength = 0;        // the byte-order mark's bytes, not read as text
    bool validUtf8 = false;            // UTF-8 found well-formed throughout: read without decoding
    std::optional<std::size_t> nulAt;  // where a NUL byte stands, unless an encoding was asked
};

// The text of an input: its bytes from a file, up to `limit` bytes (what the file held when it
// was first looked at), or from memory.
class TextBytes {
  public:
    static std::optional<TextBytes> OfFile(const std::string& path, Failure* failure);
    static TextBytes OfText(std::string_view text);  // the caller keeps the text alive
    TextBytes(TextBytes&&) noexcept;
    TextBytes& operator=(TextBytes&&) noexcept;
    ~TextBytes();

    std::size_t Size() const { return size_; }
    // Reads no further than `size` bytes: a file that grew since it was first read is read as
    // it was then, so that every reading of it gives the same lines.
    void Limit(std::size_t size) { size_ = std::min(size_, size); }
    // Up to `count` more bytes into `into`; 0 at the end or on a read error (see ReadFailure).
    std::size_t Read(char* into, std::size_t count);
    void Rewind();
    // Why the last reading stopped before the end: a read error, or a file that shrank.
    std::optional<Failure> ReadFailure() const;

  private:
    TextBytes() = default;
    std::optional<InputFile> file_;
    std::string path_;
    std::string_view text_;
    std::size_t size_ = 0;
    std::size_t at_ = 0;
    bool shrunk_ = false;  // the file ended before the size it had when first looked at
};

// Decides the encoding: reads the text through when nothing but its bytes can tell. Rewinds it.
TextEncoding ChooseEncoding(TextBytes& bytes, const std::string& asked);

// Whether `bytes` are UTF-8 throughout, fed in blocks cut anywhere.
class Utf8Check {
  public:
    void Feed(std::string_view block);
    bool Valid() const;  // once the last block was fed

  private:
    std::string pending_;  // a character cut by the end of the block before
    bool valid_ = true;
};

// The lines of a text, decoded into UTF-8.
class LineReader {
  public:
    LineReader(TextBytes& bytes, const TextEncoding& encoding);
    LineReader(const LineReader&) = delete;
    LineReader& operator=(const LineReader&) = delete;

    // The next line, valid until the next call; false at the end of the text. A text's last
    // line needs no line end; a text ending with a line end has no empty line after it. A line
    // longer than a quarter of a megabyte comes in parts: Continues tells that the line given
    // goes on in the next.
    bool Next(std::string_view& line);
    bool Continues() const { return partGiven_; }
    // Lines given so far (a line in parts counts once), the number of the last one given.
    long Count() const { return count_; }

  private:
    bool Fill();

    TextBytes& bytes_;
    std::optional<TextDecoder> decoder_;
    std::string buffer_;
    std::size_t at_ = 0;
    bool ended_ = false;
    long count_ = 0;
    bool partGiven_ = false;  // the last line given was a part of a longer one
    std::unique_ptr<char[]> block_;
};

}  // namespace tp::plaintext
