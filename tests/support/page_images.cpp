/*
 * Compares a drawn page with a reference image, tolerating small shifts, and renders PDF pages to
 * images through pdftoppm. The comparison turns both images to 8-bit gray and asks two questions
 * in both directions. First, whether each ink pixel has ink near the same place in the other
 * image, then whether each square holds about as much ink. The first finds misplaced ink, the
 * second strokes that are too heavy or too light where ink belongs. Findings gather in one
 * message, and an empty message means the pages match.
 */
#include "support/page_images.h"

#include <unistd.h>

#include <QProcess>
#include <QString>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <sstream>

namespace tp::testing {

namespace {

constexpr int kInk = 128;      // darker than this is ink
// The limit for a match is looser than the one for ink, so a dark pixel may be matched by a pale
// edge, while a pale edge needs no match itself.
constexpr int kSomeInk = 224;  // darker than this is some ink: an anti-aliased edge
constexpr int kReach = 4;      // pixels an ink pixel may lie from its match
constexpr int kTile = 24;
constexpr double kTileFloor = 8;  // dark pixels' worth

// For every pixel, whether some ink lies within kReach pixels: the image's light ink dilated.
std::vector<bool> InkNearby(const QImage& image) {
    const int w = image.width();
    const int h = image.height();
    std::vector<bool> across(static_cast<std::size_t>(w) * h, false);
    for (int y = 0; y < h; ++y) {
        const uchar* row = image.constScanLine(y);
        for (int x = 0; x < w; ++x) {
            if (row[x] >= kSomeInk) continue;
            for (int dx = std::max(0, x - kReach); dx <= std::min(w - 1, x + kReach); ++dx)
                across[static_cast<std::size_t>(y) * w + dx] = true;
        }
    }
    // A second buffer is needed: marks written back into the first would be spread again by the
    // rows below.
    std::vector<bool> nearby(across.size(), false);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            if (!across[static_cast<std::size_t>(y) * w + x]) continue;
            for (int dy = std::max(0, y - kReach); dy <= std::min(h - 1, y + kReach); ++dy)
                nearby[static_cast<std::size_t>(dy) * w + x] = true;
        }
    }
    return nearby;
}

// The first ink pixel of `image` with no ink of the other image near it, counted.
struct Strays {
    int count = 0;
    int x = -1, y = -1;
};
// The mask is indexed with this image's width, so both must come from images of equal size.
Strays StrayInk(const QImage& image, const std::vector<bool>& otherNearby) {
    Strays strays;
    for (int y = 0; y < image.height(); ++y) {
        const uchar* row = image.constScanLine(y);
        for (int x = 0; x < image.width(); ++x) {
            if (row[x] >= kInk || otherNearby[static_cast<std::size_t>(y) * image.width() + x])
                continue;
            // The scan goes row by row, so the position kept is the topmost stray pixel, and the
            // leftmost in its row.
            if (strays.count++ == 0) {
                strays.x = x;
                strays.y = y;
            }
        }
    }
    return strays;
}

// The ink of the square at (left, top) grown by `grow` pixels on every side.
double TileInk(const QImage& image, int left, int top, int grow) {
    double ink = 0;
    for (int y = std::max(0, top - grow); y < std::min(image.height(), top + kTile + grow); ++y) {
        const uchar* row = image.constScanLine(y);
        for (int x = std::max(0, left - grow); x < std::min(image.width(), left + kTile + grow);
             ++x)
            ink += 255 - row[x];
    }
    // Scaled so that a black pixel counts 1 and a white one 0; a gray of 51 counts 0.8.
    return ink / 255;
}

}  // namespace

PageComparison ComparePages(const QImage& pageIn, const QImage& referenceIn, Tolerance tolerance) {
    const QImage page = pageIn.convertToFormat(QImage::Format_Grayscale8);
    const QImage reference = referenceIn.convertToFormat(QImage::Format_Grayscale8);
    std::ostringstream why;
    if (page.size() != reference.size()) {
        why << "page of " << page.width() << "x" << page.height() << " pixels, reference of "
            << reference.width() << "x" << reference.height();
        // Returns at once, since the checks below use the same coordinates in both images.
        return {false, why.str()};
    }
    const Strays extra = StrayInk(page, InkNearby(reference));
    const Strays missing = StrayInk(reference, InkNearby(page));
    if (extra.count > 0) {
        why << extra.count << " ink pixels where the reference has none, the first at (" << extra.x
            << ", " << extra.y << "); ";
    }
    if (missing.count > 0) {
        why << missing.count << " ink pixels of the reference missing, the first at (" << missing.x
            << ", " << missing.y << "); ";
    }
    int tiles = 0;
    for (int top = 0; top < page.height(); top += kTile) {
        for (int left = 0; left < page.width(); left += kTile) {
            // Each side's ink against the other's in the square grown by the reach, so that
            // ink moved over the square's edge by a pixel does not count as missing.
            const double a = TileInk(page, left, top, 0);
            const double b = TileInk(reference, left, top, 0);
            const double aGrown = TileInk(page, left, top, kReach);
            const double bGrown = TileInk(reference, left, top, kReach);
            // The allowance is a share of the ink but at least the floor. With a share of 0.1, 200
            // of ink needs 180 on the other side, while 50 needs 42, because the floor of 8
            // exceeds 5.
            auto within = [&](double ink, double otherGrown) {
                return ink <= otherGrown + std::max(kTileFloor, tolerance.squareShare * ink);
            };
            if (within(a, bGrown) && within(b, aGrown)) continue;
            // Only the first differing square is described; the others are just counted, which
            // keeps the message short.
            if (tiles++ == 0) {
                why << "ink of the square at (" << left << ", " << top << ") " << a
                    << " against the reference's " << b << "; ";
            }
        }
    }
    if (tiles > 1) why << tiles << " squares differ in ink; ";
    return {why.str().empty(), why.str()};
}

bool HavePdfRenderer() {
    // The shell's exit status is 0 only when it finds the program on the search path.
    return std::system("command -v pdftoppm >/dev/null 2>&1") == 0;
}

// Returns at most `count` pages in page order, or none when no temporary directory can be made.
// The limit applies to loading; pdftoppm is not told of it.
std::vector<QImage> RenderPdfPages(const std::string& pdf, double dpi, int count) {
    namespace fs = std::filesystem;
    char pattern[] = "/tmp/tp-pdfpages-XXXXXX";
    // Fills in the X's within `pattern` itself and returns a pointer to it, so the array must be
    // writable and outlive `dir`.
    const char* dir = ::mkdtemp(pattern);
    if (!dir) return {};
    // Waits for the program to end, so the directory is listed only after the writing is over.
    QProcess::execute(QStringLiteral("pdftoppm"),
                      {QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-gray"),
                       QStringLiteral("-png"), QString::fromStdString(pdf),
                       QString::fromStdString(std::string(dir) + "/page")});
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(dir)) files.push_back(entry.path());
    // Directory order is unspecified. pdftoppm pads page numbers to equal length, so sorting by
    // name gives page order.
    std::sort(files.begin(), files.end());
    std::vector<QImage> pages;
    for (const fs::path& file : files) {
        if (static_cast<int>(pages.size()) < count)
            pages.emplace_back(QString::fromStdString(file.string()));
    }
    std::error_code ec;
    // The images are already loaded, so their files can go. With the error code, a failed removal
    // does not throw.
    fs::remove_all(dir, ec);
    return pages;
}

}  // namespace tp::testing
