#include "report/rfile.h"

#include <iconv.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <map>

namespace tp {

namespace {

std::string OemCodePage() {
    const char* env = std::getenv("TAGPRINT_OEM_CP");
    std::string cp = env && *env ? env : "CP437";
    if (std::all_of(cp.begin(), cp.end(), [](unsigned char c) { return std::isdigit(c); }))
        cp = "CP" + cp;
    return cp;
}

// One conversion descriptor per OEM code page, opened on first use and kept for the process:
// rules and cells are converted for every line of a report.
iconv_t Converter() {
    static std::map<std::string, iconv_t> converters;
    const std::string cp = OemCodePage();
    auto it = converters.find(cp);
    if (it == converters.end()) it = converters.emplace(cp, iconv_open(cp.c_str(), "CP1252")).first;
    return it->second;
}

}  // namespace

std::string AnsiToOem(const std::string& ansi) {
    if (std::all_of(ansi.begin(), ansi.end(), [](unsigned char c) { return c < 0x80; }))
        return ansi;
    iconv_t cd = Converter();
    if (cd == reinterpret_cast<iconv_t>(-1)) return ansi;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    std::string out;
    out.reserve(ansi.size());
    // Byte by byte, so that a character without an OEM form costs exactly one "?".
    for (char c : ansi) {
        char in[1] = {c};
        char buf[8];
        char* inp = in;
        size_t inLeft = 1;
        char* outp = buf;
        size_t outLeft = sizeof buf;
        if (iconv(cd, &inp, &inLeft, &outp, &outLeft) == static_cast<size_t>(-1) ||
            outp - buf != 1) {
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
            out.push_back('?');
        } else {
            out.push_back(buf[0]);
        }
    }
    return out;
}

std::shared_ptr<TRFile> TRFile::New(const std::string& cFile) {
    std::shared_ptr<TRFile> self(new TRFile());
    self->cFile = cFile;
    self->file_ = std::fopen(cFile.c_str(), "wb");
    self->aLines.assign(self->nHeight, std::string());
    return self;
}

TRFile::~TRFile() {
    End();
}

void TRFile::StartPage() {
    ++nPage;
    aLines.assign(nHeight, std::string());
}

void TRFile::EndPage() {
    if (!file_) return;
    std::string page;
    const bool wide = std::any_of(aLines.begin(), aLines.end(), [&](const std::string& line) {
        return static_cast<int>(line.size()) > nWidth;
    });
    if (lPrint && wide) page += cCompress;
    for (const std::string& line : aLines) {
        page += line;
        page += "\r\n";
    }
    if (lPrint) page += kFormFeed;
    Write(page);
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
    Put(nRow, nCol, AnsiToOem(cText), nWidth, nPad);
}

void TRFile::SayOem(double nRow, double nCol, const std::string& cOemText,
                    const std::shared_ptr<TFont>&, double nWidth) {
    Put(nRow, nCol, cOemText, nWidth, 0);
}

void TRFile::Put(double nRow, double nCol, const std::string& bytes, double nWidth, int nPad) {
    if (!std::isfinite(nRow) || !std::isfinite(nCol)) return;
    const long line = static_cast<long>(std::floor(nRow));
    if (line < 0 || line >= static_cast<long>(aLines.size())) return;

    const long len = static_cast<long>(bytes.size());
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
    std::string cell(static_cast<size_t>(width), ' ');
    for (long i = 0; i < len; ++i) {
        const long at = offset + i;
        if (at >= 0 && at < width) cell[static_cast<size_t>(at)] = bytes[static_cast<size_t>(i)];
    }
    // Characters that would stand left of the page's first column are dropped.
    if (col < 0) {
        if (-col >= width) return;
        cell.erase(0, static_cast<size_t>(-col));
        col = 0;
    }
    std::string& text = aLines[static_cast<size_t>(line)];
    const size_t end = static_cast<size_t>(col) + cell.size();
    if (text.size() < end) text.resize(end, ' ');
    text.replace(static_cast<size_t>(col), cell.size(), cell);
}

}  // namespace tp
