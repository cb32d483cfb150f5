#pragma once

#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

#include "fonts/font_library.h"

// Reading written PDFs back with the command-line tools of poppler and qpdf, in a scratch
// directory of the test's own.
namespace tp::pdf::tools {

inline FontLibrary& Fonts() {
    return FontLibrary::Instance();
}
// The report face most tests draw with (Liberation Sans, its metric twin, here).
inline const Face& Arial() {
    return Fonts().Match({"Arial", 400, false});
}

struct Command {
    // Stays -1 when the pipe cannot be opened, and is -1 too when the shell is ended by a signal.
    int status = -1;
    std::string output;  // standard output and standard error
};

inline Command RunTool(const std::string& command) {
    Command result;
    FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (!pipe) return result;
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) result.output.append(buffer, n);
    // Read to the end first, so that the tool is not cut off by a closed pipe. What comes back is
    // a wait status, not the exit code: on Linux exit code 3 arrives as 768.
    const int status = ::pclose(pipe);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

// The path must not hold a single quote itself, which would end the quoting in the shell.
inline std::string Quote(const std::string& path) {
    return "'" + path + "'";
}

class ScratchDir {
  public:
    ScratchDir() {
        std::string name = (std::filesystem::temp_directory_path() / "tp-pdf-XXXXXX").string();
        // mkdtemp writes the final name over the X's in place, hence the writable buffer.
        if (::mkdtemp(name.data())) path_ = name;
    }
    ~ScratchDir() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    std::string File(const std::string& name) const { return (path_ / name).string(); }
    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

// `text` as UTF-8, as the tools print it.
inline std::string Utf8(std::u32string_view text) {
    std::string out;
    for (char32_t c : text) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            // The euro sign, 0x20AC, takes this branch and becomes E2 82 AC.
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// A file that cannot be opened reads as an empty string.
inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void WriteFile(const std::string& path, const std::string& bytes) {
    // The temporary stream is closed at the end of the statement, so a tool started next sees all
    // the bytes.
    std::ofstream(path, std::ios::binary) << bytes;
}

// The checker of the PDF standards' clauses the writer could break (tests/pdf/check_pdf.py), run
// with the system's Python, which has pikepdf. `options`: "--archival", "--accessible",
// "--summary"; without the first two it checks what the file claims.
inline Command CheckPdf(const std::string& path, const std::string& options = "") {
    return RunTool("/usr/bin/python3 " TAGPRINT_SOURCE_DIR "/tests/pdf/check_pdf.py " + options +
                   " " + Quote(path));
}

}  // namespace tp::pdf::tools
