/* vexo-soak-pages: tells which sheet and side of the emulated feeder each
 * page of an emulator run shows, and accounts for the run: the scanner emulator's
 * generated document (--document), cropped and deskewed by the backend, is
 * compared with that document's ink as the emulator drew it on each sheet
 * (every sheet has bars of its own). README.md beside this file has the
 * rules. */
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "PageSource.h"
#include "ScanGenerator.h"
#include "SheetOptions.h"

namespace {

constexpr const char* kUsage =
    "usage: vexo-soak-pages --document SPEC --dpi N [--duplex] --fed COUNT [--help] PAGE...\n"
    "Identifies each PAGE (PGM or PPM, in the order the front ends wrote them) as a side of one\n"
    "of the sheets the emulator fed with --document SPEC, and accounts for the run: the\n"
    "emulator fed COUNT sheets. Keys are sheets, or 2 x sheet + side in duplex.\n"
    "Prints one line a page and the run's line:\n"
    "  batch pages=P first=K last=K gaps=G lost=L repeats=R disorder=D corrupt=C\n";

/* The crop box lies this far inside the document on every side (inches). */
constexpr double kCropInset = 0.02;
/* Ink is judged on a grid this fine (inches), away from the bars' edges. */
constexpr double kStep = 0.02, kEdge = 0.02;
/* A page shows a sheet when the grid's points that disagree with it number
 * this share of the sheet's ink points or less, and in no band of the page
 * more than kBandMismatch. */
constexpr double kMismatch = 0.04, kBandMismatch = 0.10;
constexpr int kBands = 8;

struct Image {
    int width = 0, height = 0, channels = 1;
    std::vector<uint8_t> data;
    int Luma(int x, int y) const {
        const uint8_t* p = &data[(size_t(y) * width + x) * channels];
        return channels == 1 ? p[0] : (p[0] * 299 + p[1] * 587 + p[2] * 114) / 1000;
    }
    bool Dark(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height && Luma(x, y) < 128; }
};

Image ReadPnm(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    in >> magic;
    Image img;
    img.channels = magic == "P6" ? 3 : 1;
    if (magic != "P5" && magic != "P6") throw std::runtime_error(path + ": not a PGM or PPM page");
    auto number = [&] {
        in >> std::ws;
        while (in.peek() == '#') {
            std::string comment;
            std::getline(in, comment);
            in >> std::ws;
        }
        int v = 0;
        in >> v;
        return v;
    };
    img.width = number();
    img.height = number();
    const int maxval = number();
    in.get();
    if (!in || maxval != 255 || img.width <= 0 || img.height <= 0) throw std::runtime_error(path + ": bad header");
    img.data.assign(std::istreambuf_iterator<char>(in), {});
    if (img.data.size() != size_t(img.width) * img.height * img.channels)
        throw std::runtime_error(path + ": " + std::to_string(img.data.size()) + " bytes of pixels for " +
                                 std::to_string(img.width) + "x" + std::to_string(img.height));
    return img;
}

struct Verdict {
    bool match = false;
    double mismatch = 1;
    std::string why;
};

/* The centroid of the dark pixels within r of (x, y); false without any. */
bool DarkCentroid(const Image& page, double x, double y, int r, double* cx, double* cy) {
    double sx = 0, sy = 0, n = 0;
    for (int yy = int(y) - r; yy <= int(y) + r; ++yy)
        for (int xx = int(x) - r; xx <= int(x) + r; ++xx)
            if (page.Dark(xx, yy)) sx += xx + 0.5, sy += yy + 0.5, n += 1;
    if (n < 1) return false;
    *cx = sx / n, *cy = sy / n;
    return true;
}

class Checker {
public:
    Checker(const scangen::PageSpec& document, int dpi) : document_(document), dpi_(dpi) {}

    /* Whether the page shows that side of that sheet. */
    Verdict Compare(const Image& page, unsigned sheet, vexo_emu::Side side) const {
        const scangen::PageSpec spec = Spec(sheet, side);
        Verdict v;
        const double w = spec.docWidth - 2 * kCropInset, h = spec.docHeight - 2 * kCropInset;
        if (std::fabs(page.width - w * dpi_) > 0.1 * dpi_ || std::fabs(page.height - h * dpi_) > 0.1 * dpi_) {
            v.why = "a page of " + std::to_string(page.width) + "x" + std::to_string(page.height) + " for " +
                    std::to_string(int(w * dpi_)) + "x" + std::to_string(int(h * dpi_));
            return v;
        }
        /* The corner squares place the document on the page. */
        double dx = 0, dy = 0;
        const std::vector<scangen::Point> marks = scangen::FiducialsOnDocument(spec);
        for (size_t i = 0; i < 4; ++i) {
            const scangen::Point& f = marks[i];
            const double ex = (f.x - kCropInset) * dpi_, ey = (f.y - kCropInset) * dpi_;
            double cx, cy;
            if (!DarkCentroid(page, ex, ey, int(0.15 * dpi_), &cx, &cy)) {
                v.why = "no corner mark near " + std::to_string(int(ex)) + "," + std::to_string(int(ey));
                return v;
            }
            dx += (cx - ex) / 4, dy += (cy - ey) / 4;
        }
        size_t count[kBands] = {}, differ[kBands] = {};  // ink points, and points that differ
        const double top = 1.0, bottom = spec.docHeight - 1.0;
        for (double y = top; y < bottom; y += kStep) {
            const int band = std::min(kBands - 1, int((y - top) / (bottom - top) * kBands));
            for (double x = 0.6; x < spec.docWidth - 0.6; x += kStep) {
                const bool ink = scangen::InkOf(spec, x, y) > 0;
                if ((scangen::InkOf(spec, x - kEdge, y) > 0) != ink || (scangen::InkOf(spec, x + kEdge, y) > 0) != ink ||
                    (scangen::InkOf(spec, x, y - kEdge) > 0) != ink || (scangen::InkOf(spec, x, y + kEdge) > 0) != ink)
                    continue;
                const int px = int(std::lround((x - kCropInset) * dpi_ + dx - 0.5));
                const int py = int(std::lround((y - kCropInset) * dpi_ + dy - 0.5));
                count[band] += ink;
                differ[band] += page.Dark(px, py) != ink;
            }
        }
        size_t all = 0, wrong = 0;
        double worst = 0;
        for (int b = 0; b < kBands; ++b) {
            all += count[b], wrong += differ[b];
            if (count[b]) worst = std::max(worst, double(differ[b]) / count[b]);
        }
        v.mismatch = all ? double(wrong) / all : 1;
        v.match = v.mismatch <= kMismatch && worst <= kBandMismatch;
        if (!v.match) v.why = "ink differs on " + Percent(v.mismatch) + " (worst band " + Percent(worst) + ")";
        return v;
    }

    static std::string Percent(double share) {
        char text[32];
        std::snprintf(text, sizeof text, "%.1f%%", share * 100);
        return text;
    }

private:
    /* The document as the emulator draws it on that side of that sheet. */
    scangen::PageSpec Spec(unsigned sheet, vexo_emu::Side side) const {
        vexo_emu::PageGeometry g;
        g.xres = g.yres = uint16_t(dpi_);
        g.bytesPerLine = uint32_t(8.5 * dpi_);
        g.lines = uint32_t(11 * dpi_);
        return vexo_emu::DocumentOnSide(document_, g, sheet, side);
    }

    scangen::PageSpec document_;
    int dpi_;
};

struct Args {
    std::string document;
    int dpi = 0;
    bool duplex = false;
    long fed = -1;
    std::vector<std::string> pages;
};

Args Parse(int argc, char** argv) {
    Args a;
    for (int i = 1; i < argc; ++i) {
        const std::string o = argv[i];
        const bool valued = o == "--document" || o == "--dpi" || o == "--fed";
        if (valued && i + 1 >= argc) throw std::invalid_argument(o + " needs a value");
        if (o == "--document") a.document = argv[++i];
        else if (o == "--dpi") a.dpi = std::stoi(argv[++i]);
        else if (o == "--fed") a.fed = std::stol(argv[++i]);
        else if (o == "--duplex") a.duplex = true;
        else if (o.rfind("--", 0) == 0) throw std::invalid_argument("unknown option " + o);
        else a.pages.push_back(o);
    }
    if (a.document.empty() || a.dpi < 50 || a.fed < 0)
        throw std::invalid_argument("--document, --dpi and --fed are needed");
    return a;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    try {
        const Args a = Parse(argc, argv);
        const Checker checker(vexo_emu::ParseDocument(a.document, nullptr), a.dpi);
        const long sides = a.duplex ? 2 : 1;
        const long end = a.fed * sides;  // the keys of the sheets fed
        long expected = 0, last = -1;
        long gaps = 0, repeats = 0, disorder = 0, corrupt = 0, firstKey = -1;
        std::set<long> delivered;
        const auto side = [&](long key) { return a.duplex && key % 2 ? vexo_emu::Side::Rear : vexo_emu::Side::Front; };
        const auto name = [&](long key) {
            return "sheet " + std::to_string(key / sides) + (a.duplex ? key % 2 ? " rear" : " front" : "");
        };
        for (const std::string& path : a.pages) {
            Image page;
            Verdict v;
            long key = expected;
            try {
                page = ReadPnm(path);
                v = checker.Compare(page, unsigned(key / sides), side(key));
            } catch (const std::exception& e) {
                v.why = e.what();
            }
            /* Not the page due: any sheet fed, and two beyond. */
            for (long k = 0; !v.match && !page.data.empty() && k < end + 2 * sides; ++k) {
                if (k == expected) continue;
                const Verdict other = checker.Compare(page, unsigned(k / sides), side(k));
                if (other.match) v = other, key = k;
            }
            if (!v.match) {
                ++corrupt;
                std::printf("%s corrupt: %s\n", path.c_str(), v.why.c_str());
                continue;
            }
            std::printf("%s %s, ink differs on %s\n", path.c_str(), name(key).c_str(), Checker::Percent(v.mismatch).c_str());
            if (firstKey < 0) firstKey = key;
            /* A page delivered before is a repeat; one that comes after a
             * later page is out of order. */
            if (!delivered.insert(key).second) {
                ++repeats;
                continue;
            }
            if (key < last) {
                ++disorder;
                continue;
            }
            gaps += key - (last + 1);
            last = key;
            expected = key + 1;
        }
        const long lost = std::max(0L, end - (last + 1));
        std::printf("batch pages=%zu first=%ld last=%ld gaps=%ld lost=%ld repeats=%ld disorder=%ld corrupt=%ld\n",
                    a.pages.size(), firstKey, last, gaps, lost, repeats, disorder, corrupt);
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "vexo-soak-pages: %s\n%s", e.what(), kUsage);
        return 2;
    }
}
