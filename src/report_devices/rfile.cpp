#include "report_devices/rfile.h"

#include <algorithm>
#include <cmath>

#include "core/encoding.h"
#include "core/text.h"
#include "report_devices/page_placeholders.h"
#include "system/output_file.h"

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
    self->file_ = std::make_unique<OutputFile>(OutputFile::Open(cFile));
    self->aLines.assign(self->nHeight, std::u32string());
    return self;
}

TRFile::~TRFile() {
    // A document that did not end is no report: it must not take the file's place.
    Abandon();
}

bool TRFile::IsReady() const {
    return file_ && file_->IsOpen();
}

std::optional<Failure> TRFile::WhatFailed() const {
    return file_ ? file_->WhatFailed() : std::nullopt;
}

void TRFile::StartPage() {
    ++nPage;
    aLines.assign(nHeight, std::u32string());
    deferredLines_.clear();
}

void TRFile::EndPage() {
    if (!IsReady()) return;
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
    for (size_t n = 0; n < aLines.size(); ++n) {
        const size_t start = page.size();
        if (utf8) {
            for (const char32_t c : aLines[n]) AppendUtf8(page, c);
        } else {
            page += Encoded(aLines[n], *oem);
        }
        if (std::find(deferredLines_.begin(), deferredLines_.end(), n) != deferredLines_.end()) {
            for (auto at = page.find(kPagesPlaceholder, start); at != std::string::npos;
                 at = page.find(kPagesPlaceholder, at + kPagesPlaceholder.size()))
                pageCountAt_.push_back(written_ + static_cast<long long>(at));
        }
        page += lineEnd;
    }
    if (lPrint) page += kFormFeed;
    Write(page);
}

void TRFile::SayDeferred(double nRow, double nCol, const std::string& cText,
                         const std::shared_ptr<TFont>& oFont, std::optional<Color>,
                         TextAlign align) {
    Say(nRow, nCol, cText, oFont, 0, std::nullopt, TRANSPARENT, align);
    if (std::isfinite(nRow)) deferredLines_.push_back(static_cast<int>(std::floor(nRow)));
}

bool TRFile::FillPageCount() {
    const std::string count = std::to_string(nPage);
    OutputFile filled = OutputFile::Open(cFile);
    std::vector<char> buffer(1 << 16);
    std::uint64_t at = 0;
    std::size_t next = 0;  // the next field to fill
    bool ok = filled.IsOpen();
    while (ok) {
        // Up to the next field, or a block.
        std::uint64_t want = buffer.size();
        if (next < pageCountAt_.size())
            want =
                std::min<std::uint64_t>(want, static_cast<std::uint64_t>(pageCountAt_[next]) - at);
        if (want == 0) {
            ok = filled.Write(count);
            at += kPagesPlaceholder.size();
            ++next;
            continue;
        }
        const std::size_t got = file_->ReadBack(at, buffer.data(), static_cast<std::size_t>(want));
        if (got == 0) break;
        ok = filled.Write(std::string_view(buffer.data(), got));
        at += got;
    }
    ok = ok && at == file_->Size() && next == pageCountAt_.size() && filled.Commit();
    // The copy takes the file's place only when whole; a failure leaves the file as it was.
    file_->Abandon();
    if (!ok && filled.WhatFailed()) *file_ = std::move(filled);
    return ok;
}

std::string TRFile::Encoded(const std::u32string& line, const SingleByteCodePage& oem) const {
    std::string out;
    out.reserve(line.size());
    for (const char32_t c : line) out.push_back(c < 0x80 ? static_cast<char>(c) : oem.Encode(c));
    return out;
}

double TRFile::GetTextWidth(const std::string& cText, const std::shared_ptr<TFont>&) {
    return static_cast<double>(CharCount(cText));
}

void TRFile::End() {
    if (ended_ || !file_) return;
    ended_ = true;
    if (lWriteError || nPage == 0) {
        file_->Abandon();
    } else if (!pageCountAt_.empty()) {
        if (!FillPageCount()) lWriteError = true;
    } else if (!file_->Commit()) {
        lWriteError = true;
    }
    pageCountAt_.clear();
}

void TRFile::Abandon() {
    if (file_ && !file_->IsCommitted()) file_->Abandon();
    ended_ = true;
}

void TRFile::Write(const std::string& bytes) {
    if (!file_->Write(bytes)) lWriteError = true;
    written_ += static_cast<long long>(bytes.size());
}

void TRFile::Say(double nRow, double nCol, const std::string& cText, const std::shared_ptr<TFont>&,
                 double nWidth, std::optional<Color>, int, TextAlign align) {
    DecodeInto(chars_, cText);
    Put(nRow, nCol, chars_, nWidth, align);
}

void TRFile::SayOem(double nRow, double nCol, const std::string& cOemText,
                    const std::shared_ptr<TFont>&, double nWidth) {
    const SingleByteCodePage& box = BoxPage();
    chars_.clear();
    for (const char b : cOemText) chars_.push_back(box.Decode(static_cast<unsigned char>(b)));
    Put(nRow, nCol, chars_, nWidth, TextAlign::Left);
}

void TRFile::Put(double nRow, double nCol, const std::u32string& chars, double nWidth,
                 TextAlign align) {
    if (!std::isfinite(nRow) || !std::isfinite(nCol)) return;
    const long line = static_cast<long>(std::floor(nRow));
    if (line < 0 || line >= static_cast<long>(aLines.size())) return;

    const long len = static_cast<long>(chars.size());
    long col = static_cast<long>(std::floor(nCol));
    long width = static_cast<long>(nWidth);
    // Where the text starts relative to the cell, as the printer aligns it; character columns
    // are whole, so centring takes whole halves.
    const double textWidth = static_cast<double>(len);
    long offset = 0;
    if (width <= 0) {
        if (align != TextAlign::Left) {
            const double left =
                AlignedLeft(align, static_cast<double>(col), textWidth, Halving::Whole);
            col = std::max(0L, static_cast<long>(left));
        }
        width = len;
    } else {
        const CellSpan span{0, static_cast<double>(width)};
        offset = static_cast<long>(AlignedLeft(align, span, textWidth, Halving::Whole));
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
