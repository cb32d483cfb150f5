#pragma once

#include <string>
#include <string_view>

#include "core/export.h"

namespace tp::pdf {

// Writes a document into `pdf` from `commands`, a byte string read as a program of drawing
// commands: each byte chooses a writer call, the bytes after it give its numbers, texts and
// images. Every byte string is some program, so a fuzzer's inputs all reach the writer. The first
// byte gives the options: bit 0 leaves the streams uncompressed, bit 1 lets texts hold CJK
// characters, bit 2 tags the document (PDF/UA), bit 3 makes it archival (PDF/A), bit 4 makes
// web addresses links. Returns Close's result; `error` gets the writer's message.
TP_EXPORT bool WriteCommandDocument(std::string_view commands, std::string& pdf,
                                    std::string* error = nullptr);

}  // namespace tp::pdf
