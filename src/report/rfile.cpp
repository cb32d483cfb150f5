#include "report/rfile.h"

#include <algorithm>
#include <cmath>

#include "platform/encoding.h"
#include "platform/text.h"

namespace tp {

namespace {

// The OEM code page the file is written in; null when it is not one byte per character (an OEM
// code page of UTF-8): the file is then UTF-8.
const SingleByteCodePage* OemPage() {
    return SingleByteCodePage::Named(OemCodePage());
}

// The code page box-drawing bytes are given in.
const SingleByteCodePage& BoxPage() {
    const SingleByteCodePage* oem = OemPage();
    return oem != nullptr ? *oem : *SingleByteCodePage::Named("CP437");
}

void DecodeInto(std::u32string& out, std::string_view text) {
    out.clear();
    for (std::size_t at = 0; at < text.size();) {
        const auto byte = static_cast<unsigned char>(text[at]);
        if (byte < 0x80) {
            out.push_back(byte);
            ++at;
            continue;
        }
        char32_t c = 0;
        // CharLength gives the number of bytes to move on as well as the character.
        at += CharLength(text, at, &c);
        out.push_back(c);
    }
}

}  // namespace

std::string AnsiToOem(const std::string& ansi) {
    if (std::all_of(ansi.begin(), ansi.end(), [](unsigned char c) { return c < 0x80; }))
        return ansi;
    const SingleByteCodePage* page = OemPage();
    return page != nullptr ? page->Encode(ansi) : ApiTextToUtf8(ansi);
}

std::shared_ptr<TRFile> TRFile::New(const std::string& cFile, TextFileEncoding encoding) {
    std::shared_ptr<TRFile> self(new TRFile());
    self->cFile = cFile;
    self->encoding = encoding;
    // Binary mode keeps the bytes exactly as built, which the offsets in pageCountAt_ rely on.
    // When the file cannot be opened file_ is null, and EndPage and End return at once.
    self->file_ = std::fopen(cFile.c_str(), "wb");
    self->aLines.assign(self->nHeight, std::u32string());
    return self;
}

TRFile::~TRFile() {
    End();
}

void TRFile::StartPage() {
    ++nPage;
    aLines.assign(nHeight, std::u32string());
}

void TRFile::EndPage() {
    if (!file_) return;
    const SingleByteCodePage* oem = OemPage();
    const bool utf8 = encoding == TextFileEncoding::Utf8 || oem == nullptr;
    const std::string_view lineEnd = encoding == TextFileEncoding::Utf8 ? "\n" : "\r\n";
    std::string page;
    const bool wide = std::any_of(aLines.begin(), aLines.end(), [&](const std::u32string& line) {
        return static_cast<int>(line.size()) > nWidth;
    });
    // The compression byte asks a code-page printer for narrower characters; a UTF-8 file is
    // read by people and programs, not sent to such a printer.
    if (lPrint && wide && encoding == TextFileEncoding::Oem) page += cCompress;
    for (const std::u32string& line : aLines) {
        if (utf8) {
            for (const char32_t c : line) AppendUtf8(page, c);
        } else {
            page += Encoded(line, *oem);
        }
        page += lineEnd;
    }
    if (lPrint) page += kFormFeed;
    Write(page);
}

std::string TRFile::Encoded(const std::u32string& line, const SingleByteCodePage& oem) const {
    std::string out;
    out.reserve(line.size());
    for (const char32_t c : line) out.push_back(c < 0x80 ? static_cast<char>(c) : oem.Encode(c));
    return out;
}

double TRFile::GetTextWidth(const std::string& cText, const std::shared_ptr<TFont>&) {
    // One character is one unit of width, whatever the font, so the layout's horizontal figures
    // are character columns here.
    return static_cast<double>(CharCount(cText));
}

void TRFile::End() {
    if (!file_) return;
    if (std::fclose(file_) != 0) lWriteError = true;
    file_ = nullptr;
}

void TRFile::Write(const std::string& bytes) {
    if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) lWriteError = true;
}

void TRFile::Say(double nRow, double nCol, const std::string& cText, const std::shared_ptr<TFont>&,
                 double nWidth, std::optional<Color>, int, int nPad) {
    DecodeInto(chars_, cText);
    Put(nRow, nCol, chars_, nWidth, nPad);
}

void TRFile::SayOem(double nRow, double nCol, const std::string& cOemText,
                    const std::shared_ptr<TFont>&, double nWidth) {
    const SingleByteCodePage& box = BoxPage();
    chars_.clear();
    for (const char b : cOemText) chars_.push_back(box.Decode(static_cast<unsigned char>(b)));
    Put(nRow, nCol, chars_, nWidth, 0);
}

void TRFile::Put(double nRow, double nCol, const std::u32string& chars, double nWidth, int nPad) {
    if (!std::isfinite(nRow) || !std::isfinite(nCol)) return;
    const long line = static_cast<long>(std::floor(nRow));
    if (line < 0 || line >= static_cast<long>(aLines.size())) return;

    const long len = static_cast<long>(chars.size());
    long col = static_cast<long>(std::floor(nCol));
    long width = static_cast<long>(nWidth);
    // Where the text starts relative to the cell, as the printer aligns it.
    long offset = 0;
    if (width <= 0) {
        if (nPad == 1) col = std::max(0L, col - len);
        if (nPad == 2) col = std::max(0L, col - len / 2);
        width = len;
    } else if (nPad == 1) {
        offset = width - len;
    } else if (nPad == 2) {
        offset = width / 2 - len / 2;
    }
    std::u32string cell(static_cast<size_t>(width), U' ');
    for (long i = 0; i < len; ++i) {
        const long at = offset + i;
        if (at >= 0 && at < width) cell[static_cast<size_t>(at)] = chars[static_cast<size_t>(i)];
    }
    // Characters that would stand left of the page's first column are dropped.
    if (col < 0) {
        if (-col >= width) return;
        cell.erase(0, static_cast<size_t>(-col));
        col = 0;
    }
    std::u32string& text = aLines[static_cast<size_t>(line)];
    const size_t end = static_cast<size_t>(col) + cell.size();
    if (text.size() < end) text.resize(end, U' ');
    text.replace(static_cast<size_t>(col), cell.size(), cell);
}

}  // namespace tp
