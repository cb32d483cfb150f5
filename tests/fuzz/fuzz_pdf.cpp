// The PDF writer: any program of drawing commands gives a whole document, or a refusal with
// the writer's reason; never a document that stops short.
#include <fontconfig/fontconfig.h>
#include <hb-subset.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "fonts/hb_handles_p.h"
#include "fuzz_check.h"
#include "pdf/command_document.h"

namespace {

// The system's font files that the documents' texts come to: the faces the commands ask for and
// the fallbacks of every range of characters they draw.
struct FontFile {
    std::string path;
    int index = 0;
    bool operator==(const FontFile&) const = default;
};

std::vector<FontFile> FontFiles() {
    std::vector<FontFile> files;
    auto add = [&files](FcPattern* pattern) {
        FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult result;
        if (FcPattern* match = FcFontMatch(nullptr, pattern, &result)) {
            FcChar8* file = nullptr;
            int index = 0;
            FcPatternGetInteger(match, FC_INDEX, 0, &index);
            if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) {
                const FontFile font{reinterpret_cast<const char*>(file), index};
                if (std::find(files.begin(), files.end(), font) == files.end())
                    files.push_back(font);
            }
            FcPatternDestroy(match);
        }
        FcPatternDestroy(pattern);
    };
    for (const char* family :
         {"Arial", "Arial:bold:italic", "Times New Roman", "Courier New:bold", "sans-serif"})
        add(FcNameParse(reinterpret_cast<const FcChar8*>(family)));
    for (FcChar32 c : {0x100u, 0x3B1u, 0x5D0u, 0x627u, 0x4E00u, 0x1F600u}) {
        FcPattern* pattern = FcPatternCreate();
        FcCharSet* chars = FcCharSetCreate();
        FcCharSetAddChar(chars, c);
        FcPatternAddCharSet(pattern, FC_CHARSET, chars);
        FcCharSetDestroy(chars);
        add(pattern);
    }
    return files;
}

// `file` cut down to the characters the commands can draw, its layout tables kept for shaping.
bool WriteSmallFont(const FontFile& file, const std::string& to) {
    using tp::pdf::Blob, tp::pdf::HbFace;
    const Blob blob(hb_blob_create_from_file_or_fail(file.path.c_str()));
    if (!blob) return false;
    const HbFace face(hb_face_create(blob.get(), file.index));
    const std::unique_ptr<hb_subset_input_t, tp::pdf::HbDeleter<hb_subset_input_destroy>> input(
        hb_subset_input_create_or_fail());
    hb_set_t* unicodes = hb_subset_input_unicode_set(input.get());
    hb_set_add_range(unicodes, 0x20, 0x7FF);
    hb_set_add_range(unicodes, 0x4E00, 0x51FF);
    hb_set_add_range(unicodes, 0x1F600, 0x1F9FF);
    const HbFace small(hb_subset_or_fail(face.get(), input.get()));
    if (!small) return false;
    const Blob bytes(hb_face_reference_blob(small.get()));
    unsigned length = 0;
    const char* data = hb_blob_get_data(bytes.get(), &length);
    FILE* out = std::fopen(to.c_str(), "wb");
    if (!out) return false;
    const bool written = std::fwrite(data, 1, length, out) == length;
    return std::fclose(out) == 0 && written;
}

}  // namespace

// The documents draw with small copies of the system's fonts, made here once: subsetting a face
// of thousands of glyphs (megabytes for CJK) for every document would leave the fuzzer little
// time for the writer itself. The copies keep what the writer meets in the real ones: TrueType
// and CID-keyed CFF outlines, fallbacks, layout tables for shaping.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    tp::fuzz::QuietMessages();
    FcInit();
    static std::string fonts = (std::filesystem::temp_directory_path() / "fuzz-fonts-XXXXXX");
    FUZZ_CHECK(::mkdtemp(fonts.data()) != nullptr);
    std::atexit([] { std::filesystem::remove_all(fonts); });
    int n = 0;
    for (const FontFile& file : FontFiles()) {
        const bool cff = file.path.ends_with(".otf") || file.path.ends_with(".ttc");
        WriteSmallFont(file, fonts + "/" + std::to_string(n++) + (cff ? ".otf" : ".ttf"));
    }
    const std::string conf = fonts + "/fonts.conf";
    FILE* out = std::fopen(conf.c_str(), "w");
    FUZZ_CHECK(out != nullptr);
    std::fprintf(out,
                 "<?xml version=\"1.0\"?>\n<fontconfig>\n"
                 "<include ignore_missing=\"yes\">/etc/fonts/conf.d</include>\n"
                 "<dir>%s</dir>\n<cachedir>%s/cache</cachedir>\n</fontconfig>\n",
                 fonts.c_str(), fonts.c_str());
    FUZZ_CHECK(std::fclose(out) == 0);
    setenv("FONTCONFIG_FILE", conf.c_str(), 1);
    FUZZ_CHECK(FcInitReinitialize());
    return 0;
}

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
