// A peer for bench/peers, not part of tagprint: the ledger written by a plain libharu loop, as
// an application that calls a PDF library directly would write it. It reads the same text the
// other peers get (one line a ledger line: heading lines carry the page number after a tab,
// body lines the amount after a tab; a form feed between pages) and puts each page down in
// three of the standard fonts with a box around the heading, compressed as tagprint's pages
// are. The standard fonts are not embedded: libharu does less work for its text than tagprint,
// which embeds subsets of the installed faces.
//
//   libharu_ledger LEDGER OUT.pdf
#include <hpdf.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

void OnError(HPDF_STATUS error, HPDF_STATUS detail, void*) {
    std::fprintf(stderr, "libharu_ledger: libharu error %04X, %u\n", static_cast<unsigned>(error),
                 static_cast<unsigned>(detail));
    std::exit(1);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: libharu_ledger LEDGER OUT.pdf\n");
        return 2;
    }
    std::ifstream in(argv[1]);
    if (!in) {
        std::fprintf(stderr, "libharu_ledger: cannot read %s\n", argv[1]);
        return 1;
    }
    HPDF_Doc pdf = HPDF_New(OnError, nullptr);
    HPDF_SetCompressionMode(pdf, HPDF_COMP_ALL);
    HPDF_Font fonts[] = {HPDF_GetFont(pdf, "Times-Roman", nullptr),
                         HPDF_GetFont(pdf, "Courier", nullptr),
                         HPDF_GetFont(pdf, "Helvetica-Oblique", nullptr)};
    HPDF_Font heading = HPDF_GetFont(pdf, "Times-Bold", nullptr);
    HPDF_Page page = nullptr;
    float y = 0;
    int line = 0;
    for (std::string text; std::getline(in, text);) {
        if (!text.empty() && text.front() == '\f') {
            text.erase(0, 1);
            page = nullptr;
        }
        const std::size_t tab = text.find('\t');
        const std::string left = text.substr(0, tab);
        const std::string right = tab == std::string::npos ? "" : text.substr(tab + 1);
        if (!page) {
            page = HPDF_AddPage(pdf);
            HPDF_Page_SetSize(page, HPDF_PAGE_SIZE_LETTER, HPDF_PAGE_PORTRAIT);
            HPDF_Page_SetLineWidth(page, 1);
            HPDF_Page_Rectangle(page, 36, 792 - 62, 540, 20);
            HPDF_Page_Stroke(page);
            HPDF_Page_BeginText(page);
            HPDF_Page_SetFontAndSize(page, heading, 14);
            HPDF_Page_TextOut(page, 40, 792 - 56, left.c_str());
            HPDF_Page_SetFontAndSize(page, fonts[0], 11);
            HPDF_Page_TextOut(page, 470, 792 - 56, right.c_str());
            HPDF_Page_EndText(page);
            y = 792 - 80;
            line = 0;
            continue;
        }
        ++line;
        HPDF_Page_BeginText(page);
        HPDF_Page_SetFontAndSize(page, fonts[(line / 5) % 3], 10);
        HPDF_Page_TextOut(page, 54, y, left.c_str());
        HPDF_Page_TextOut(page, 430, y, right.c_str());
        HPDF_Page_EndText(page);
        y -= 12;
    }
    if (HPDF_SaveToFile(pdf, argv[2]) != HPDF_OK) {
        std::fprintf(stderr, "libharu_ledger: cannot write %s\n", argv[2]);
        return 1;
    }
    HPDF_Free(pdf);
    return 0;
}
