/* The second camera page finder: its page box, threshold and band-width
 * rules on hand-made counts and histograms, then whole runs on synthetic
 * document-camera photographs. */
#include <gtest/gtest.h>
#include <omp.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "CDFC/CDFCFindArea2.h"
#include "CameraPhoto.h"
#include "CDFC/CropDeskewForCamera.h"
#include "Imva/ImvaBuffers.h"
#include "core/ImvaLifecycle.h"
#include "core/ImvaMemory.h"

using namespace imva;

namespace {

/* Counts of 50 on the lines first..last, 0 elsewhere. */
std::vector<int32_t> Band(int32_t n, int32_t first, int32_t last) {
    std::vector<int32_t> c(static_cast<size_t>(n), 0);
    for (int32_t i = first; i <= last; ++i) c[size_t(i)] = 50;
    return c;
}

struct Box {
    int32_t left, top, right, bottom;
};

Box PageBox(const std::vector<int32_t>& rows, const std::vector<int32_t>& cols) {
    int32_t b[4];
    CDFCPageBox(rows.data(), int32_t(rows.size()), cols.data(), int32_t(cols.size()), b);
    return Box{b[0], b[1], b[2], b[3]};
}

}  // namespace

TEST(CameraFindArea2, Ratio) {
    const struct {
        int32_t w, h, ratio;
    } cases[] = {{800, 599, 1}, {1600, 1200, 2}, {1199, 4000, 1}, {13000, 12599, 20}, {13000, 12600, 10}};
    for (const auto& c : cases) EXPECT_EQ(CDFCFindArea2Ratio(c.w, c.h), c.ratio) << c.w << "x" << c.h;
}

/* The box sits six lines beyond the first five quiet lines on each side;
 * near the far end a qualifying line gives the last line (rows need 8
 * lines of room, columns 7); near the start, 7 lines. */
TEST(CameraFindArea2, PageBoxRules) {
    const int32_t H = 400, W = 500;
    const struct {
        const char* what;
        int32_t rowFirst, rowLast, colFirst, colLast;
        Box box;
    } cases[] = {
        {"inside", 100, 300, 50, 400, {43, 93, 407, 307}},
        {"bottom y = H - 9", 100, H - 10, 50, 400, {43, 93, 407, H - 3}},
        {"bottom y = H - 8", 100, H - 9, 50, 400, {43, 93, 407, H - 1}},
        {"right x = W - 8", 100, 300, 50, W - 9, {43, 93, W - 2, 307}},
        {"right x = W - 7", 100, 300, 50, W - 8, {43, 93, W - 1, 307}},
        {"left x = 6", 100, 300, 7, 400, {0, 93, 407, 307}},
        {"left x = 7", 100, 300, 8, 400, {1, 93, 407, 307}},
        {"height 99: whole", 150, 235, 50, 400, {43, 0, 407, H - 1}},
        {"height 100: kept", 150, 236, 50, 400, {43, 143, 407, 243}},
    };
    for (const auto& c : cases) {
        const Box b = PageBox(Band(H, c.rowFirst, c.rowLast), Band(W, c.colFirst, c.colLast));
        EXPECT_EQ(b.left, c.box.left) << c.what;
        EXPECT_EQ(b.top, c.box.top) << c.what;
        EXPECT_EQ(b.right, c.box.right) << c.what;
        EXPECT_EQ(b.bottom, c.box.bottom) << c.what;
    }
}

/* A quiet line holds fewer than 10 bright pixels: lines of 9 end the page
 * where lines of 10 do not, both for the walks to the box's ends and for
 * the neighbours of the densest line, which a densest line with quiet
 * neighbours leaves for the middle. */
TEST(CameraFindArea2, AQuietLineHoldsFewerThanTenBrightPixels) {
    const int32_t H = 400, W = 500;
    const struct {
        int32_t fringe;
        Box box;
    } edges[] = {{9, {43, 93, 407, 307}}, {10, {43, 83, 407, 317}}};
    for (const auto& c : edges) {
        /* the page on rows 100..300, fringes of ten rows on either side */
        std::vector<int32_t> rows = Band(H, 100, 300);
        for (int32_t i = 0; i < 10; ++i) rows[size_t(90 + i)] = rows[size_t(301 + i)] = c.fringe;
        const Box b = PageBox(rows, Band(W, 50, 400));
        EXPECT_EQ(b.top, c.box.top) << c.fringe;
        EXPECT_EQ(b.bottom, c.box.bottom) << c.fringe;
        EXPECT_EQ(b.left, c.box.left) << c.fringe;
        EXPECT_EQ(b.right, c.box.right) << c.fringe;
    }
    const struct {
        int32_t level;
        int32_t top, bottom;
    } lonely[] = {{9, 153, 297}, {10, 0, H - 1}};
    for (const auto& c : lonely) {
        /* one bright row at 120 between rows of 9 or 10, the page on rows
         * 160..290: with quiet neighbours the bright row is dropped for the
         * middle row 200, inside the page; else the box found around it is
         * too small, and the box is the whole image */
        std::vector<int32_t> rows = Band(H, 160, 290);
        rows[120] = 500, rows[119] = rows[121] = c.level;
        const Box b = PageBox(rows, Band(W, 50, 400));
        EXPECT_EQ(b.top, c.top) << c.level;
        EXPECT_EQ(b.bottom, c.bottom) << c.level;
    }
}

/* No bright line between the quarter marks: the densest line is line 0,
 * whose lonely place sends the search to the middle; the box found there
 * is too small, so the box is the whole image. A densest line with quiet
 * neighbours is moved to the middle too. */
TEST(CameraFindArea2, PageBoxWithoutADenseMiddle) {
    const Box empty = PageBox(std::vector<int32_t>(300, 0), std::vector<int32_t>(400, 0));
    EXPECT_EQ(empty.left, 0);
    EXPECT_EQ(empty.top, 0);
    EXPECT_EQ(empty.right, 399);
    EXPECT_EQ(empty.bottom, 299);

    /* a single bright row at 100 and a page on rows 160..290: the lonely
     * row is dropped for the middle row 150, from where the walk meets
     * five quiet rows at once: the box is 144..156, too small */
    std::vector<int32_t> rows = Band(300, 160, 290);
    rows[100] = 500;
    const Box b = PageBox(rows, Band(400, 50, 350));
    EXPECT_EQ(b.top, 0);
    EXPECT_EQ(b.bottom, 299);
    EXPECT_EQ(b.left, 43);
    EXPECT_EQ(b.right, 357);
}

TEST(CameraFindArea2, Peaks) {
    int32_t h[256] = {};
    int32_t peak = 0, count = 0;
    CDFCImagePeak(h, &peak, &count);
    EXPECT_EQ(peak, -20);
    EXPECT_EQ(count, 0);
    h[150] = 300, h[149] = h[151] = 250;
    CDFCImagePeak(h, &peak, &count);
    EXPECT_EQ(peak, 130);
    EXPECT_EQ(count, 300);
    h[150] = 200; /* not above 200 */
    CDFCImagePeak(h, &peak, &count);
    EXPECT_EQ(peak, -20);
    /* a peak of 201 over lower neighbours is high enough, one of 200 is not */
    for (const int32_t top : {200, 201}) {
        int32_t g[256] = {};
        g[150] = top, g[149] = g[151] = 150;
        CDFCImagePeak(g, &peak, &count);
        EXPECT_EQ(peak, top > 200 ? 130 : -20) << top;
        EXPECT_EQ(count, top > 200 ? top : 0) << top;
    }
    h[150] = 251, h[148] = 251; /* not strictly above a neighbour three away */
    CDFCImagePeak(h, &peak, &count);
    EXPECT_EQ(peak, -20);

    /* the box peak takes ties, and above 250 looks down only */
    int32_t b[256] = {};
    for (int i = 240; i < 256; ++i) b[i] = 100;
    CDFCBoxPeak(b, 50, 7, 8, &peak, &count);
    EXPECT_EQ(peak, 255);
    EXPECT_EQ(count, 100);
    CDFCBoxPeak(b, 100, 7, 8, &peak, &count); /* not above q: the fallback pair */
    EXPECT_EQ(peak, 7);
    EXPECT_EQ(count, 8);
}

TEST(CameraFindArea2, Threshold) {
    int32_t valley[256] = {}, flat[256] = {};
    for (int i = 71; i < 256; ++i) valley[i] = 1000;
    for (int i = 0; i < 256; ++i) flat[i] = 1000;
    const struct {
        const int32_t* h;
        int32_t peak, threshold;
    } cases[] = {{flat, -20, 60}, {flat, 4, 60},     {flat, 50, 60},     {flat, 60, 60},   {valley, 61, 31},
                 {valley, 100, 40}, {flat, 100, -30}, {valley, 128, 40}, {flat, 129, 69}, {flat, 200, 140}};
    for (const auto& c : cases) EXPECT_EQ(CDFCBoxThreshold(c.h, c.peak, 1000), c.threshold) << c.peak;
}

/* 0, +0.2, -0.2, ..., +4.8, -4.8, the magnitudes summed 0.2 at a time. */
TEST(CameraFindArea2, OffsetOrder) {
    double o[49];
    CDFCSkewOffsets(o);
    EXPECT_EQ(o[0], 0.0);
    double m = 0;
    for (int k = 1; k <= 24; ++k) {
        m += 0.2;
        EXPECT_NEAR(o[2 * k - 1], m, 1e-9);
        EXPECT_EQ(o[2 * k], -o[2 * k - 1]);
    }
    EXPECT_NEAR(o[48], -4.8, 1e-9);
}

/* A band of ten dark rows on shoulders of four rows: band widths 10 and
 * 14, half 100 passed by 14 rows, 10 of them 40 and 80 above it: limit
 * 8. A flat profile afterwards leaves the widths as they were; a single
 * dark row is the zero case. */
TEST(CameraFindArea2, BandLimit) {
    const int32_t dh = 80;
    std::vector<int32_t> dark(dh, 10);
    for (int y = 35; y <= 44; ++y) dark[size_t(y)] = 200;
    dark[33] = dark[34] = dark[45] = dark[46] = 120;
    CDFCSkewState s;
    EXPECT_EQ(CDFCBandLimit(dark.data(), dh, &s), 8);
    EXPECT_EQ(s.densest, 35);
    EXPECT_EQ(s.maxDark, 200);
    const int32_t widths[6] = {10, 10, 10, 14, 14, 14};
    for (int m = 0; m < 6; ++m) EXPECT_EQ(s.bandWidth[m], widths[m]) << m;
    EXPECT_EQ(s.n5, 14);
    EXPECT_EQ(s.n6, 10);
    EXPECT_EQ(s.n7, 10);
    EXPECT_EQ(s.tempMax, 1000000);

    std::vector<int32_t> flat(dh, 10);
    CDFCBandLimit(flat.data(), dh, &s);
    for (int m = 0; m < 6; ++m) EXPECT_EQ(s.bandWidth[m], widths[m]) << m;

    CDFCSkewState z;
    std::vector<int32_t> single(dh, 0);
    single[40] = 100;
    EXPECT_EQ(CDFCBandLimit(single.data(), dh, &z), 0);
    EXPECT_EQ(z.tempMax, 0);
    for (int m = 0; m < 4; ++m) EXPECT_EQ(z.bandWidth[m], 1);

    /* an empty band on a shorter profile keeps the densest row inside it */
    std::vector<int32_t> shortEmpty(20, 0);
    CDFCBandLimit(shortEmpty.data(), 20, &s);
    EXPECT_LT(s.densest, 20);
}

/* The rows around the densest one count while they are at least half its
 * darkness (200: 100), and count again from 40 and from 80 above that:
 * shoulders of four rows at 99, 100, 139, 140, 179 and 180. */
TEST(CameraFindArea2, BandCountsOnEachSideOfTheirLevels) {
    const struct {
        int32_t shoulder, n5, n6, n7;
    } cases[] = {{99, 10, 10, 10},  {100, 14, 10, 10}, {139, 14, 10, 10},
                 {140, 14, 14, 10}, {179, 14, 14, 10}, {180, 14, 14, 14}};
    for (const auto& c : cases) {
        const int32_t dh = 80;
        std::vector<int32_t> dark(dh, 10);
        for (int y = 35; y <= 44; ++y) dark[size_t(y)] = 200;
        dark[33] = dark[34] = dark[45] = dark[46] = c.shoulder;
        CDFCSkewState s;
        CDFCBandLimit(dark.data(), dh, &s);
        EXPECT_EQ(s.n5, c.n5) << c.shoulder;
        EXPECT_EQ(s.n6, c.n6) << c.shoulder;
        EXPECT_EQ(s.n7, c.n7) << c.shoulder;
    }
}

namespace {

NIDATA Data(bool colour, uint32_t w, uint32_t h) {
    NIDATA d;
    std::memset(&d, 0, sizeof(d));
    d.InImage.ScanMode = colour ? 4 : 2;
    d.InImage.BitsPerPixel = colour ? 24 : 8;
    d.InImage.Pixel = w;
    d.InImage.Line = h;
    d.OutImage.AutoCrop = 1;
    return d;
}

struct LogFolder {
    std::string dir;
    LogFolder() {
        char name[] = "/tmp/cdfc2-log-XXXXXX";
        dir = mkdtemp(name);
        SetDebugMode(1, dir.c_str());
    }
    ~LogFolder() {
        SetDebugMode(0, dir.c_str());
        std::remove((dir + "/DebugLog.Log").c_str());
        rmdir(dir.c_str());
    }
    std::string Text() const {
        std::ifstream in(dir + "/DebugLog.Log");
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    double Value(const std::string& key) const {
        const std::string t = Text();
        const std::string k = key.back() == ' ' ? key : key + "=";
        const size_t at = t.rfind(k);
        return at == std::string::npos ? -9999 : std::atof(t.c_str() + at + k.size());
    }
};

struct Found {
    int32_t status = -1, width = 0, height = 0;
    double degree = 0, d = 0, finalW = 0, desk = 1;
};

Found Find(const cameraphotos::Photo& p, uint8_t autoCrop = 1, uint8_t rotate = 0) {
    LogFolder log;
    NIDATA n = Data(p.channels == 3, uint32_t(p.width), uint32_t(p.height));
    n.OutImage.AutoCrop = autoCrop;
    n.OutImage.Rotate = rotate;
    uint8_t* out = nullptr;
    Found f;
    const uint16_t dpi = uint16_t(std::max(p.pageWidth, p.pageHeight) / 11.69 + 0.5);
    f.status = CropDeskewForCameraFindArea2(p.pixels.data(), p.width, p.height, dpi, &out, &f.width, &f.height, &n, 0);
    f.degree = log.Value("AODegree = ");
    f.d = log.Value(" temp_d");
    f.finalW = log.Value(" i50dpi_deskew_W_final");
    if (f.status == 0 && out) {
        const uint32_t iw = n.OutImage.ImageWidth, ih = n.OutImage.ImageHeight; /* packed record */
        const int outMode = n.OutImage.OutMode, scanMode = n.InImage.ScanMode;
        EXPECT_EQ(iw, uint32_t(f.width));
        EXPECT_EQ(ih, uint32_t(f.height));
        EXPECT_EQ(outMode, scanMode);
        /* desk seen in the cut-out's outer frame (2% of each side), where
         * the page itself has a blank margin */
        const int32_t fx = std::max(1, f.width / 50), fy = std::max(1, f.height / 50);
        int64_t desk = 0, frame = 0;
        for (int32_t y = 0; y < f.height; ++y)
            for (int32_t x = 0; x < f.width; ++x) {
                if (x >= fx && x < f.width - fx && y >= fy && y < f.height - fy) continue;
                ++frame;
                desk += out[(int64_t(y) * f.width + x) * p.channels] < 100;
            }
        f.desk = double(desk) / double(frame);
        FreeMemoryBlock(out);
    }
    return f;
}

}  // namespace

/* Pages turned by a few degrees on a dark desk: the chosen angle lies
 * within 0.5 degree of the truth, the cut-out has the page's size within
 * 6% and little desk along its edges. */
TEST(CameraFindArea2, FindsTheTurnedPage) {
    struct Case {
        double angle;
        bool colour;
        double perspective;
    };
    for (const Case c : {Case{2.4, true, 0}, Case{-3.6, true, 0}, Case{0, false, 0}, Case{1.0, false, 0.04}}) {
        cameraphotos::PhotoSpec spec;
        spec.angle = c.angle;
        spec.colour = c.colour;
        spec.perspective = c.perspective;
        spec.width = 1600, spec.height = 1200;
        spec.pageHeight = 0.8;
        spec.surround = cameraphotos::Surround::Slate;
        const cameraphotos::Photo p = cameraphotos::MakePhoto(spec);
        const Found f = Find(p);
        ASSERT_EQ(f.status, 0);
        double turn = std::fmod(f.degree + f.d + 360.0, 360.0);
        if (turn > 180) turn -= 360;
        printf("[ find2 ] angle %.1f colour %d persp %.2f: AODegree %.0f d %.1f, %dx%d against %dx%d, desk %.3f\n",
               c.angle, c.colour, c.perspective, f.degree, f.d, f.width, f.height, p.pageWidth, p.pageHeight, f.desk);
        EXPECT_NEAR(turn, c.angle, 0.5);
        EXPECT_NEAR(f.width, p.pageWidth, 0.06 * p.pageWidth);
        EXPECT_NEAR(f.height, p.pageHeight, 0.06 * p.pageHeight);
        EXPECT_LT(f.desk, 0.25); /* a cut-out off the page shows half its frame as desk */
    }
}

/* Straightening without cutting keeps the whole turned box; refusals
 * come before the orientation analysis; an earlier output is released;
 * every allocation failure returns -4001 with nothing left allocated. */
TEST(CameraFindArea2, WholeBoxRefusalsAndAllocationFailures) {
    cameraphotos::PhotoSpec spec;
    spec.width = 640, spec.height = 480;
    const cameraphotos::Photo p = cameraphotos::MakePhoto(spec);
    const Found cut = Find(p), whole = Find(p, 0, 1);
    ASSERT_EQ(cut.status, 0);
    ASSERT_EQ(whole.status, 0);
    EXPECT_GE(whole.width, cut.width);
    EXPECT_GE(whole.height, cut.height);

    NIDATA d = Data(true, 640, 480);
    uint8_t* out = nullptr;
    int32_t w = -1, h = -1;
    EXPECT_EQ(CropDeskewForCameraFindArea2(p.pixels.data(), 640, 0, 100, &out, &w, &h, &d, 0), kCDFCNullResult);
    d.InImage.BitsPerPixel = 32;
    EXPECT_EQ(CropDeskewForCameraFindArea2(p.pixels.data(), 640, 480, 100, &out, &w, &h, &d, 0), kCDFCUnsupported);
    d.InImage.BitsPerPixel = 8; /* ScanMode 4 with 8 bits */
    EXPECT_EQ(CropDeskewForCameraFindArea2(p.pixels.data(), 640, 480, 100, &out, &w, &h, &d, 0), kCDFCUnsupported);
    d.InImage.BitsPerPixel = 24, d.InImage.ScanMode = 2; /* and gray with 24 */
    EXPECT_EQ(CropDeskewForCameraFindArea2(p.pixels.data(), 640, 480, 100, &out, &w, &h, &d, 0), kCDFCUnsupported);
    EXPECT_EQ(w, -1);
    EXPECT_EQ(out, nullptr);

    SetDebugMode(0x20000000u, "/tmp");
    int failures = 0;
    for (uint64_t nth = 1; nth < 300; ++nth) {
        NIDATA n = Data(true, 640, 480);
        uint8_t* held = nullptr;
        ImvaAllocBytes(16, &held);
        MemoryUsage_Reset();
        SetAllocationFailure(nth);
        const int32_t status = CropDeskewForCameraFindArea2(p.pixels.data(), 640, 480, 100, &held, &w, &h, &n, 0);
        const uint64_t counted = AllocationsCounted();
        SetAllocationFailure(0);
        if (status != 0) {
            ++failures;
            EXPECT_EQ(status, kCDFCNoMemory) << nth;
        }
        if (held) FreeMemoryBlock(held);
        EXPECT_EQ(MemoryUsage_Current(), 0u) << "allocation " << nth;
        if (counted < nth) break;
    }
    SetDebugMode(0, "/tmp");
    EXPECT_GT(failures, 5);
}

/* With the log off and a team, the reduced copy is prepared beside the
 * orientation analysis: an input the analysis refuses is still refused
 * before any pixel is read (a gray buffer claimed as 24-bit pixels of a gray
 * scan would be read three times over), and a failed allocation on either
 * side still ends the call with the low-memory code and nothing held. */
TEST(CameraFindArea2, PreparedBesideTheAnalysisRefusesAndFailsAsInOrder) {
    cameraphotos::PhotoSpec spec;
    spec.width = 640, spec.height = 480, spec.colour = false;
    const cameraphotos::Photo p = cameraphotos::MakePhoto(spec);
    const int before = omp_get_max_threads();
    omp_set_num_threads(8);
    SetDebugMode(0, "/tmp");
    NIDATA d = Data(false, 640, 480);
    d.InImage.BitsPerPixel = 24;
    uint8_t* out = nullptr;
    int32_t w = -1, h = -1;
    EXPECT_EQ(CropDeskewForCameraFindArea2(p.pixels.data(), 640, 480, 100, &out, &w, &h, &d, 0), kCDFCUnsupported);
    EXPECT_EQ(w, -1);
    EXPECT_EQ(out, nullptr);

    int failures = 0;
    for (uint64_t nth = 1; nth < 300; ++nth) {
        NIDATA n = Data(false, 640, 480);
        uint8_t* held = nullptr;
        ImvaAllocBytes(16, &held);
        MemoryUsage_Reset();
        SetAllocationFailure(nth);
        const int32_t status = CropDeskewForCameraFindArea2(p.pixels.data(), 640, 480, 100, &held, &w, &h, &n, 0);
        const uint64_t counted = AllocationsCounted();
        SetAllocationFailure(0);
        if (status != 0) {
            ++failures;
            EXPECT_EQ(status, kCDFCNoMemory) << nth;
        }
        if (held) FreeMemoryBlock(held);
        EXPECT_EQ(MemoryUsage_Current(), 0u) << "allocation " << nth;
        if (counted < nth) break;
    }
    omp_set_num_threads(before);
    EXPECT_GT(failures, 5);
}

