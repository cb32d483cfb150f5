#include "text_file_check.h"

#include <algorithm>
#include <cstdio>
#include <iostream>

#include "core/encoding.h"
#include "core/text.h"

namespace tp::cli {

namespace {

// "U+0420".
std::string CodePoint(char32_t c) {
    char text[16];
    std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(c));
    return text;
}

}  // namespace

TextFileCheck::TextFileCheck(const Options& options, TableReportOptions& table)
    : asked_(options.has("text-encoding")), file_(options.value("text")) {
    if (!options.has("text") || IsUtf8Name(options.value("text-encoding", "oem"))) return;
    state_->pageName = OemCodePage();
    state_->page = SingleByteCodePage::Named(state_->pageName);
    if (!state_->page) return;  // an OEM code page of several bytes a character: UTF-8 anyway
    state_->See(table.title, "the --title");
    state_->See(table.header, "the --header");
    state_->See(table.footer.value_or(""), "the --footer");
    state_->See(table.file, "the file name that {file} prints");
    auto previous = std::move(table.seeText);
    table.seeText = [state = state_, previous](const std::string& text, const std::string& field,
                                               long record) {
        if (previous) previous(text, field, record);
        if (!state->lost.empty() || state->Lacking(text) == 0) return;
        state->See(text, record == 0
                             ? "the field name \"" + field + "\""
                             : "field \"" + field + "\" of record " + std::to_string(record));
    };
}

char32_t TextFileCheck::State::Lacking(const std::string& text) const {
    if (!page) return 0;
    if (std::all_of(text.begin(), text.end(), [](char c) { return (c & 0x80) == 0; })) return 0;
    for (const char32_t c : DecodeApiText(text))
        if (c >= 0x80 && page->Encode(c) == '?') return c;
    return 0;
}

void TextFileCheck::State::See(const std::string& text, const std::string& where) {
    if (!lost.empty()) return;
    const char32_t c = Lacking(text);
    if (c == 0) return;
    std::string shown;
    AppendUtf8(shown, c);
    lost = "\"" + EscapeControls(shown) + "\" (" + CodePoint(c) + ") in " + where;
}

void TextFileCheck::Decide(TRFile& file) const {
    const State& s = *state_;
    if (s.lost.empty()) return;
    if (asked_)
        throw Failure{"the text file " + file_ + " cannot be written in " + s.pageName +
                      ": it lacks " + s.lost +
                      "; nothing was written (--text-encoding utf-8 writes every character)"};
    file.encoding = TextFileEncoding::Utf8;
    std::cerr << "tagprint report: " << file_
              << " is written in UTF-8 (lines ended by LF): " << s.pageName
              << ", the OEM code page, lacks " << s.lost << "\n";
}

}  // namespace tp::cli
