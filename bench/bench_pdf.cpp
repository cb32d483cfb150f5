// The PDF writer alone on ledger pages: 60 lines a page, a font switch every fifth line, a box
// around every page heading. Each document is written in a child process of its own, so that its
// peak memory is its own. Reports pages per second, bytes a page and peak memory; then, on the
// same pages' content streams, how the compression libraries and levels and the text encodings
// compare.
//
//   bench_pdf [--writer-only] [pages...]   (default: 1000 10000)
#include <libdeflate.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "pdf/writer.h"

namespace {

using Clock = std::chrono::steady_clock;
using tp::pdf::FontLibrary;
using tp::pdf::Writer;

constexpr int kLinesPerPage = 60;

// Each char becomes one code point by itself, so this holds for 7-bit text only; a UTF-8 sequence
// would turn into several wrong characters.
std::u32string Ascii(const std::string& s) {
    return {s.begin(), s.end()};
}

// One ledger line: date, reference, payee, amount and balance, in columns.
std::string LedgerLine(int page, int line) {
    const int n = page * kLinesPerPage + line;
    char text[160];
    std::snprintf(text, sizeof text, "%02d.%02d.2024  INV-%06d  %-28s %10d.%02d %12d.%02d",
                  n % 28 + 1, n % 12 + 1, n,
                  n % 3 ? "Northwind Garden Supplies" : "Acme Tools & Co", n % 9973, n % 100,
                  n * 7 % 999983, n % 97);
    return text;
}

// The ledger's lines, made once so that the figures are the writer's own: 997 of them, so that
// no two pages are alike.
const std::vector<std::u32string>& LedgerLines() {
    // Built on the first call and kept for the life of the process, so the returned reference
    // stays valid.
    static const std::vector<std::u32string> lines = [] {
        std::vector<std::u32string> all;
        for (int n = 0; n < 997; ++n)
            all.push_back(Ascii(LedgerLine(n / kLinesPerPage, n % kLinesPerPage)));
        return all;
    }();
    return lines;
}

// The array reference makes callers pass exactly two faces: index 0 is the body face, index 1 the
// one for the heading and every fifth line.
void WriteLedger(Writer& w, int pages, tp::pdf::Face const* const (&faces)[2]) {
    const auto& lines = LedgerLines();
    for (int page = 1; page <= pages; ++page) {
        w.BeginPage(595.28, 841.89);
        w.SetLineWidth(0.5);
        w.Rectangle(40, 36, 515, 28);
        w.Stroke();
        w.Text(48, 56, *faces[1], 14, 1, Ascii("Ledger, page " + std::to_string(page)), {});
        for (int line = 0; line < kLinesPerPage; ++line) {
            w.Text(48, 84 + line * 12.5, *faces[line % 5 == 4 ? 1 : 0], 9, 1,
                   lines[(page * kLinesPerPage + line) % lines.size()], {});
        }
        w.EndPage();
    }
}

// Crosses the pipe from child to parent as raw bytes, so it must stay trivially copyable: no
// strings or pointers. A negative byte count means that the writer failed.
struct Result {
    int pages = 0;
    double seconds = 0;
    long long bytes = 0;
};

Result WriteToFile(const std::string& path, int pages) {
    auto& fonts = FontLibrary::Instance();
    const tp::pdf::Face* faces[2] = {&fonts.Match({"Arial", 400, false}),
                                     &fonts.Match({"Arial", 700, false})};
    // This call and LedgerLines() run before the clock starts, so that first-use work on the fonts
    // and the making of the lines stay out of the figures.
    fonts.Width(*faces[0], U"warm up");
    LedgerLines();
    const auto start = Clock::now();
    Writer w(tp::pdf::FileSink(path), "Ledger", "bench_pdf");
    WriteLedger(w, pages, faces);
    // Close belongs to the timed part, and the file size is read only after it has succeeded.
    const bool ok = w.Close();
    Result r{pages, std::chrono::duration<double>(Clock::now() - start).count(), 0};
    if (!ok) std::fprintf(stderr, "%s\n", w.Error().c_str());
    r.bytes = ok ? static_cast<long long>(std::filesystem::file_size(path)) : -1;
    return r;
}

// The page content streams of a ledger, uncompressed.
std::vector<std::string> ContentStreams(int pages) {
    auto& fonts = FontLibrary::Instance();
    const tp::pdf::Face* faces[2] = {&fonts.Match({"Arial", 400, false}),
                                     &fonts.Match({"Arial", 700, false})};
    std::string pdf;
    {
        tp::pdf::WriterOptions options;
        options.compress = false;
        Writer w(tp::pdf::MemorySink(pdf), "Ledger", "bench_pdf", options);
        WriteLedger(w, pages, faces);
        w.Close();
    }
    std::vector<std::string> streams;
    for (std::size_t at = pdf.find("stream\n1 0 0 -1"); at != std::string::npos;
         at = pdf.find("stream\n1 0 0 -1", at)) {
        at += 7;
        const std::size_t end = pdf.find("\nendstream", at);
        streams.push_back(pdf.substr(at, end - at));
    }
    return streams;
}

// The same streams with every one-byte code written as two bytes, as a composite font with
// two-byte codes for every glyph (Identity-H) would write the same text.
std::vector<std::string> TwoByte(const std::vector<std::string>& streams) {
    std::vector<std::string> out;
    for (const std::string& s : streams) {
        std::string t;
        for (std::size_t i = 0; i < s.size(); ++i) {
            t += s[i];
            // Bytes outside a parenthesised string are operators and numbers and are copied as
            // they are. Inside one, "(AB)" grows from 4 bytes to 6, with a zero byte before A and
            // before B.
            if (s[i] != '(') continue;
            std::size_t j = i + 1;
            for (; j < s.size() && s[j] != ')'; ++j) {
                if (static_cast<unsigned char>(s[j]) >= 0x80) {  // already two bytes
                    t += s[j++];
                    // The second byte of a code may itself be escaped; the backslash and the byte
                    // after it then count as one.
                    if (s[j] == '\\') t += s[j++];
                    t += s[j];
                    continue;
                }
                t += '\0';
                // An escaped character stays one code, with the zero byte before its backslash.
                // Stepping over the backslash here also keeps an escaped closing parenthesis from
                // ending the loop.
                if (s[j] == '\\') t += s[j++];
                t += s[j];
            }
            t += ')';
            i = j;
        }
        out.push_back(std::move(t));
    }
    return out;
}

void CompareCompression(const std::vector<std::string>& streams, const char* encoding) {
    std::size_t raw = 0;
    for (const auto& s : streams) raw += s.size();
    struct Codec {
        const char* name;
        int level;
        // Packs the first string into the second, a buffer reused between calls, and returns the
        // packed size; the buffer itself may be left longer than that.
        std::function<std::size_t(const std::string&, std::string&)> compress;
    };
    std::vector<Codec> codecs;
    for (int level : {1, 2, 3, 6, 9}) {
        codecs.push_back({"zlib", level, [level](const std::string& in, std::string& out) {
                              // Goes in as the room available and comes back as the size used.
                              uLongf n = compressBound(in.size());
                              out.resize(n);
                              compress2(reinterpret_cast<Bytef*>(out.data()), &n,
                                        reinterpret_cast<const Bytef*>(in.data()), in.size(),
                                        level);
                              return static_cast<std::size_t>(n);
                          }});
    }
    for (int level : {1, 2, 3, 6, 9}) {
        // One compressor per level is made here, outside the timed rounds, while compress2 sets up
        // its state anew for each stream inside them.
        auto* c = libdeflate_alloc_compressor(level);
        codecs.push_back({"libdeflate", level, [c](const std::string& in, std::string& out) {
                              out.resize(libdeflate_zlib_compress_bound(c, in.size()));
                              return libdeflate_zlib_compress(c, in.data(), in.size(), out.data(),
                                                              out.size());
                          }});
    }
    std::string out;
    for (const Codec& codec : codecs) {
        // The fastest of five rounds: the machine is shared, and the others only measure that.
        std::size_t packed = 0;
        double seconds = 1e9;
        for (int round = 0; round < 5; ++round) {
            // Reset each round, so that the total is that of one pass and not of five.
            packed = 0;
            const auto start = Clock::now();
            for (const auto& s : streams) packed += codec.compress(s, out);
            seconds =
                std::min(seconds, std::chrono::duration<double>(Clock::now() - start).count());
        }
        std::printf("%-12s %-10s %5d %10.0f %12.0f %10.1f\n", encoding, codec.name, codec.level,
                    raw / 1e6 / seconds, static_cast<double>(packed) / streams.size(),
                    streams.size() / seconds);
    }
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<int> sizes;
    bool compare = true;
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--writer-only") {
            compare = false;
        } else {
            sizes.push_back(std::atoi(argv[i]));
        }
    }
    if (sizes.empty()) sizes = {1000, 10000};
    std::string dir = (std::filesystem::temp_directory_path() / "bench_pdf-XXXXXX").string();
    // mkdtemp replaces the X's in place, so dir holds the real name from here on.
    if (!mkdtemp(dir.data())) return 1;

    std::printf("%8s %10s %10s %12s %10s\n", "pages", "seconds", "pages/s", "bytes/page",
                "peak MiB");
    for (int pages : sizes) {
        int channel[2];
        if (pipe(channel) != 0) return 1;
        const pid_t child = fork();
        if (child == 0) {
            close(channel[0]);
            const Result r = WriteToFile(dir + "/ledger.pdf", pages);
            if (write(channel[1], &r, sizeof r) != sizeof r) _exit(2);
            // _exit skips the flushing of stdio, so a table heading still buffered at the fork is
            // not printed a second time by the child.
            _exit(0);
        }
        // With the parent's write end closed, a child that dies early makes the read below return
        // 0 instead of blocking for ever.
        close(channel[1]);
        Result r;
        const bool got = read(channel[0], &r, sizeof r) == sizeof r;
        close(channel[0]);
        int status = 0;
        rusage usage{};
        // wait4 gives the usage of this one child; RUSAGE_CHILDREN would give the largest peak of
        // all the children so far.
        wait4(child, &status, 0, &usage);
        if (!got || r.bytes < 0) {
            std::printf("%8d   failed\n", pages);
            continue;
        }
        std::printf("%8d %10.3f %10.0f %12.0f %10.1f\n", r.pages, r.seconds, r.pages / r.seconds,
                    static_cast<double>(r.bytes) / r.pages, usage.ru_maxrss / 1024.0);
        std::fflush(stdout);
    }
    std::filesystem::remove_all(dir);
    if (!compare) return 0;

    std::printf("\ncontent streams of 300 ledger pages\n%-12s %-10s %5s %10s %12s %10s\n", "codes",
                "library", "level", "MB/s in", "bytes/page", "pages/s");
    // Runs in the parent, after the last fork, so that the fonts and streams loaded here add
    // nothing to the children's peaks.
    const auto streams = ContentStreams(300);
    CompareCompression(streams, "ascii+two");
    CompareCompression(TwoByte(streams), "two-byte");
    return 0;
}
