#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/export.h"
#include "core/failure.h"
#include "report_devices/report_device.h"

namespace tp {

class SingleByteCodePage;
class OutputFile;

// How the text-file device writes its characters.
enum class TextFileEncoding {
    Oem,   // the OEM code page (TAGPRINT_OEM_CP, CP437), lines ended by CR LF
    Utf8,  // UTF-8, lines ended by LF, no compression control byte
};

// The text-file device: a page of character cells written to a file as text. Its "pixels" are
// characters and lines: resolution is the page size in characters, one pixel per inch, a text
// is as wide as its number of characters and one line high. Each page ends as 64 lines ended by
// CR LF and a form feed; a page holding a line wider than the page starts with the printer's
// compression control byte. The file is written by the output writer (system/output_file.h): it
// takes its place only when the document has ended whole, so a run that fails or is killed leaves
// the file as it was, a link or a file's mode is kept, and an input of the run is never written
// over.
class TP_EXPORT TRFile final : public ReportDevice {
  public:
    static constexpr int kPageWidth = 80;
    static constexpr int kPageLines = 64;
    static constexpr char kCompress = 15;
    static constexpr char kFormFeed = 12;

    // The device for the file; when the file cannot be written (see above) the device is not
    // ready and WhatFailed says why. Nothing is written to it before End.
    static std::shared_ptr<TRFile> New(const std::string& cFile,
                                       TextFileEncoding encoding = TextFileEncoding::Oem);
    ~TRFile() override;
    TRFile(const TRFile&) = delete;
    TRFile& operator=(const TRFile&) = delete;

    std::string cFile;
    int nWidth = kPageWidth;   // page width, characters
    int nHeight = kPageLines;  // page length, lines
    std::string cCompress = std::string(1, kCompress);
    bool lPrint = true;                  // write the control bytes (compression, form feed)
    int nPage = 0;                       // pages started
    std::vector<std::u32string> aLines;  // the page being built, one text per line
    bool lWriteError = false;            // a write to the file failed (WhatFailed tells why)
    TextFileEncoding encoding = TextFileEncoding::Oem;

    bool IsReady() const override;
    bool IsTextFile() const override { return true; }
    std::string DocumentName() const override { return {}; }

    void StartPage() override;
    void EndPage() override;
    // Ends the document: the pages written take the file's place (a document without a page
    // leaves the file as it was). Can be called twice.
    void End() override;
    // Gives the document up: the file stays as it was. A device destroyed before End does so.
    void Abandon();
    // Why the file could not be written; none while everything has worked.
    std::optional<Failure> WhatFailed() const;

    // Writes into line nRow + 1 from character nCol (both counted from 0), the text cut or
    // padded to nWidth characters (default: its length) and placed in that cell by `align` as
    // the printer places it. Text is UTF-8 (bytes that are not are read as ANSI, CP1252) and is
    // written in the file's encoding; a character the OEM code page lacks is written as "?".
    void Say(double nRow, double nCol, const std::string& cText,
             const std::shared_ptr<TFont>& oFont, double nWidth = 0,
             std::optional<Color> nClrText = std::nullopt, int nBkMode = TRANSPARENT,
             TextAlign align = TextAlign::Left) override;
    // The page count is written as the document ends: the file is then copied once with each
    // "{pages}" of these texts replaced by the number of pages.
    void SayDeferred(double nRow, double nCol, const std::string& cText,
                     const std::shared_ptr<TFont>& oFont,
                     std::optional<Color> nClrText = std::nullopt,
                     TextAlign align = TextAlign::Left) override;
    bool CanDeferPageCount() const override { return true; }
    // Box-drawing bytes are already OEM: written as they are.
    void SayOem(double nRow, double nCol, const std::string& cOemText,
                const std::shared_ptr<TFont>& oFont, double nWidth = 0) override;
    double GetTextWidth(const std::string& cText, const std::shared_ptr<TFont>&) override;
    double GetTextHeight(const std::string&, const std::shared_ptr<TFont>&) override { return 1; }

    int nHorzRes() const override { return nWidth; }
    int nVertRes() const override { return nHeight; }
    int nLogPixelX() const override { return 1; }
    int nLogPixelY() const override { return 1; }
    QSize PhysicalSize() const override { return QSize(nWidth, nHeight); }
    int GetOrientation() const override { return 2; }
    void SetWidth(int nChars) override { nWidth = nChars; }

  private:
    TRFile() = default;
    void Put(double nRow, double nCol, const std::u32string& chars, double nWidth, TextAlign align);
    void Write(const std::string& bytes);
    std::string Encoded(const std::u32string& line, const SingleByteCodePage& oem) const;
    // Copies the document with every page count field filled in and puts the copy in its place.
    bool FillPageCount();

    std::unique_ptr<OutputFile> file_;  // the document, until it is ended
    bool ended_ = false;
    std::u32string chars_;                // the text being placed
    long long written_ = 0;               // bytes written to the file
    std::vector<int> deferredLines_;      // lines of the page being built that hold a page count
    std::vector<long long> pageCountAt_;  // where in the file each page count field stands
};

// Text (UTF-8, or ANSI bytes) in the OEM code page (TAGPRINT_OEM_CP, CP437 by default);
// characters without an OEM form become "?" so that columns keep their places.
TP_EXPORT std::string AnsiToOem(const std::string& ansi);

}  // namespace tp
