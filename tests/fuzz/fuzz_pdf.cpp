// The PDF writer: any program of drawing commands gives a whole document, or a refusal with
// the writer's reason; never a document that stops short.
#include <cstdint>
#include <string>

#include "fuzz_check.h"
#include "pdf/command_document.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string pdf;
    std::string error;
    const std::string_view commands(reinterpret_cast<const char*>(data), size);
    if (tp::pdf::WriteCommandDocument(commands, pdf, &error)) {
        FUZZ_CHECK(pdf.starts_with("%PDF-"));
        FUZZ_CHECK(pdf.ends_with("%%EOF\n"));
    } else {
        FUZZ_CHECK(!error.empty());
    }
    return 0;
}
