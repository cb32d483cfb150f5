#pragma once
// Internal to the toolkit: not part of its API.

#include <QImage>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The bytes of a page recording. A file is a fixed header and a list of records, each an
// operation byte, its length and its fields, ended by an End record:
//
//   header   "\x89TPPAGE\n", u16 version, u16 0, f32 width, height (device pixels), dpi x, y
//   record   u8 op, varint length, fields ...
//
// Numbers are little-endian: f32 for coordinates, f64 for transforms, u32 for colours, varints
// (7 bits a byte, low first) for counts, indexes and lengths; texts are a varint length and
// UTF-8. Fonts are numbered for the whole job; a page defines (op Font) each one it uses before
// its first text in it. Images are numbered for the whole job and their pixels are stored once:
// in the page that draws an image first (op ImageData), pointed at from later pages (op
// ImageRef: that page's file name, in the same directory, and the record's offset and length).
namespace tp::recording {

inline constexpr std::string_view kMagic{"\x89TPPAGE\n", 8};
// Version 2 writes a font's stretch as an f32 (a u16 before); version 3 adds the structure
// record. Page files live only as long as the preview that wrote them.
inline constexpr std::uint16_t kVersion = 3;
inline constexpr std::size_t kHeaderSize = 28;

enum class Op : std::uint8_t {
    Font = 1,       // varint index, text family, f32 pixel size, u16 weight, u8 style, f32 stretch
    Transform = 2,  // 6 f64: m11 m12 m21 m22 dx dy
    Pen = 3,        // u32 colour, f32 width, u8 style
    Brush = 4,      // u8 style, u32 colour
    Save = 5,
    Restore = 6,
    Clip = 7,        // rect
    Text = 8,        // varint font, f32 x y, u8 flags, u32 colour, [i32 escapement], [u32 back
                     // colour], [rect clip], text
    Line = 9,        // f32 x1 y1 x2 y2
    Polyline = 10,   // varint n, n × f32 x y
    Rectangle = 11,  // rect
    RoundRect = 12,  // rect, f32 rx ry
    Ellipse = 13,    // rect
    Arc = 14,        // u8 kind, rect, f32 start sweep (degrees)
    FillRect = 15,   // rect, u8 brush style, u32 colour
    Pixel = 16,      // f32 x y, u32 colour
    ImageData = 17,  // varint id, u32 width, height, u8 alpha, compressed ARGB32 rows
    Image = 18,      // varint id, rect, u8 raster operation
    ImageRef = 19,   // varint id, text file name, u64 offset, u32 length
    End = 20,        // varint number of records before it
    Structure = 21,  // u8 StructureRecord, then its fields (below)
};

// What a structure record says (draw/structure.h), with its fields:
enum class StructureRecord : std::uint8_t {
    Declare = 1,  // varint id, varint parent, u8 type, u8 scope, varint column span, text alt,
                  // text title
    Finish = 2,   // varint id
    DrawnAs = 3,  // varint element, u8 furniture: 0 none, else Artifact + 1
    Outline = 4,  // varint level, f32 row, text title
};

// Bits of a text record's flags.
enum TextFlags : std::uint8_t {
    kAlignMask = 0x03,  // TextAlign
    kHasEscapement = 0x04,
    kHasBackground = 0x08,
    kHasClip = 0x10,
    kDeferred = 0x20,  // holds the page count field
};
// Bits of a font record's style.
enum FontStyle : std::uint8_t { kItalic = 1, kUnderline = 2, kStrikeOut = 4 };

// Images larger than this (pixels) are not recorded: their pixels would not fit in memory.
inline constexpr std::uint64_t kMaxImagePixels = 64ull * 1024 * 1024;

// Appends fields to a record being written.
class Writer {
  public:
    explicit Writer(std::string& out) : out_(out) {}
    void U8(std::uint8_t v) { out_.push_back(static_cast<char>(v)); }
    void U16(std::uint16_t v);
    void U32(std::uint32_t v);
    void U64(std::uint64_t v);
    void I32(std::int32_t v) { U32(static_cast<std::uint32_t>(v)); }
    void F32(double v);
    void F64(double v);
    void Varint(std::uint64_t v);
    void Text(std::string_view text);
    void Bytes(std::string_view bytes) { out_.append(bytes); }

  private:
    std::string& out_;
};

// Reads fields, never past its end: a read that would go past gives 0 (or nothing) and marks
// the reader failed, so a cut or forged length can only end in a refusal.
class Reader {
  public:
    explicit Reader(std::string_view bytes) : bytes_(bytes) {}
    bool ok() const { return ok_; }
    bool AtEnd() const { return pos_ == bytes_.size(); }
    std::size_t Position() const { return pos_; }
    std::size_t Remaining() const { return bytes_.size() - pos_; }

    std::uint8_t U8();
    std::uint16_t U16();
    std::uint32_t U32();
    std::uint64_t U64();
    std::int32_t I32() { return static_cast<std::int32_t>(U32()); }
    double F32();  // finite values only; anything else fails
    double F64();
    std::uint64_t Varint();
    std::string_view Text();
    std::string_view Bytes(std::size_t n);
    void Fail() { ok_ = false; }

  private:
    const char* Take(std::size_t n);
    std::string_view bytes_;
    std::size_t pos_ = 0;
    bool ok_ = true;
};

// An image's record fields after its id: size, alpha and compressed pixels.
void WriteImagePixels(Writer& out, const QImage& image);
// The image those fields describe; a null image when they are damaged.
QImage ReadImagePixels(Reader& in);

}  // namespace tp::recording
