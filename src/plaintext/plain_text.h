#pragma once
// The plaintext/ area: plain texts printed as they are (source code, logs, man pages, data
// files): their line rules, pages, headers and footers, line numbers, columns and pages made
// smaller onto one sheet, and source code highlighting. It may use: report_devices. The map of
// all areas is docs/architecture.md.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/export.h"
#include "core/failure.h"

namespace tp {

class TPrinter;

// How plain texts are printed. Every field has a default that prints as people expect a text
// printer to: 10-point Liberation Mono, tabs every 8 columns, long lines wrapped, a header.
struct TP_EXPORT PlainTextSettings {
    // The face; empty: Liberation Mono (the face Courier New is made with). A face that is not
    // monospaced prints, but its columns do not line up.
    std::string face{};
    // Points; 0: 10, or the size `charsPerLine` asks for, or with several columns the size that
    // fits 80 characters in each (10 points at most).
    double fontSize = 0;
    // The size that fits this many characters in a line (line numbers besides); 0: none asked.
    int charsPerLine = 0;
    int tabSize = 8;
    // Lines longer than the page is wide are cut at its edge; otherwise they are wrapped, and
    // the margin marks where.
    bool truncate = false;
    // The header: each page names its text, the text's modification date and time and "Page N
    // of M", M counted in the text's own pages. `headerText` replaces it: "left|centre|right",
    // each part optional, with the placeholders {file}, {page}, {pages}, {date} and {time}.
    bool header = true;
    std::optional<std::string> headerText{};
    // The footer, written as the header is; empty: none.
    std::string footerText{};
    bool lineNumbers = false;
    // Columns of text on a page, 1 to 8, with a frame between them.
    int columns = 1;
    // Pages on one sheet, made smaller: 1, 2 (side by side on a sheet turned against them) or 4.
    int nUp = 1;
    // The pages' orientation; unset: portrait, but landscape for several columns.
    std::optional<bool> landscape{};
    // The encoding of a text without a byte-order mark ("UTF-8", "ISO-8859-7", "CP437" ...);
    // empty: UTF-8 when the text is UTF-8 throughout, else CP1252 (which holds Latin-1).
    std::string encoding{};
    // Source code highlighted: unset, none; "", in the language its file name (else its first
    // line, "#!/bin/sh") tells; else the language named ("c", "python", "sh"). Keywords bold,
    // comments italic, strings and numbers in colour.
    std::optional<std::string> highlight{};
    // Colours for highlighting and the text's own terminal colour codes; without, only bold,
    // italic and underline (a printer without colour).
    bool colour = true;
    // Printed on both sides: each text begins on the front of a sheet.
    bool duplex = false;
};

// One text to print.
struct TP_EXPORT PlainTextInput {
    std::string path{};  // a file, read as it prints and never held whole
    std::string text{};  // the text itself, when there is no path
    // What the header calls it ({file}); empty: the path, or "text".
    std::string name{};
    // The language its highlighting goes by when none is asked for and `name` tells none.
    std::string languageHint{};
};

// The print job of plain texts: each text printed as it is, every character of it, none read
// as a tag. One document; each text begins on a new sheet with its own header and its own page
// numbering. Lines end with LF, CR LF or CR, mixed in one text too; a form feed starts a new
// page; overstrikes print bold and underlined; characters of every script print as the
// printer's text does (shaped, right to left, from fallback faces), wide East Asian characters
// in two columns.
//
// Created with New, activated once, dropped.
class TP_EXPORT TPlainText {
  public:
    // cTitle: the document's name (the PDF's title, the spooler's job; the built-in printer's
    // file is named after it); empty: the first text's name without its extension. lPreview:
    // the pages go to the preview window instead of the printer.
    static std::shared_ptr<TPlainText> New(std::vector<PlainTextInput> aInputs,
                                           PlainTextSettings oSettings = {},
                                           std::string cTitle = {}, bool lPreview = false);
    ~TPlainText();
    TPlainText(const TPlainText&) = delete;
    TPlainText& operator=(const TPlainText&) = delete;

    // What is wrong with settings, in one line naming the setting; empty when they print.
    static std::string SettingsProblem(const PlainTextSettings& settings);

    std::vector<PlainTextInput> aInputs;
    PlainTextSettings oSettings;
    std::string cTitle;
    bool lPreview = false;
    // A printer of the application's own to print the pages on, instead of a document of the
    // job's: the job starts and ends its pages, never the document; the printer's orientation
    // is set as the settings ask. Unset: the job makes its document on the current printer.
    std::shared_ptr<TPrinter> oOutput;

    // Prints every text. False when nothing was printed; cFailure says why. Every text is
    // read through once before the first page, so a text that cannot be read (or that holds NUL
    // bytes and is no text, unless an encoding is given) stops the job before it prints.
    bool Activate();

    // --- what the job did ---
    std::shared_ptr<TPrinter> oDevice;  // the printer the pages went to
    int nSheets = 0;                    // sheets (the device's pages), blank backs included
    std::vector<int> aPages;            // the pages of each text
    long nTruncated = 0;                // lines cut at the page's edge (truncate)
    // What printed otherwise than asked, one line each ("notes.txt: no language known for
    // highlighting; printed without"), in the order met.
    std::vector<std::string> aNotes;
    // Why the job printed less than its texts, naming the text or the printer's output; empty
    // when everything printed. The same as a value in oFailure.
    std::string cFailure;
    std::optional<Failure> oFailure;
    // Where the document went, as its device told when it ended: the printer's name and the
    // output (a PDF file or the spooler's job; empty for a preview or the application's own
    // printer).
    std::string cPrinterUsed;
    std::string cOutput;

  private:
    TPlainText() = default;
    struct Run;
    bool Failed(Failure failure);
};

}  // namespace tp
