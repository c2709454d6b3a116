/* The merged image of rendered duplex sheets is the same, byte for byte, as
 * the one the earlier merge made (kept as digests of its output): colour,
 * gray, four-byte and reversed-order pixels, odd widths and padded lines,
 * side by side and one above the other with a turned rear, two sheets of
 * one job each (the second sheet reads what the first left), on one and on
 * eight threads. */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <omp.h>

#include "CDCS/CDCSMergeTwoSides.h"
#include "core/ImvaDebug.h"
#include "core/ImvaLifecycle.h"
#include "core/ImvaMemory.h"
#include "ScanGenerator.h"
#include "TempDir.h"

/* The byte every heap block of this program starts as (HeapFill.cpp). */
constexpr uint8_t kHeapFill = 0xBE;

namespace {

struct Case {
    const char* name;
    int channels, srcSeq, dstSeq;
    double angle;
    scangen::Backing backing;
    bool vertical;
    int rearTurn;
    uint64_t digest[2]; /* first and second sheet */
};

/* 64-bit FNV-1a over the size and the bytes. */
uint64_t Digest(const uint8_t* p, size_t n, long w, long h) {
    uint64_t d = 1469598103934665603ull;
    auto add = [&](uint8_t b) { d = (d ^ b) * 1099511628211ull; };
    for (long v : {w, h})
        for (int k = 0; k < 8; ++k) add(uint8_t(uint64_t(v) >> (8 * k)));
    for (size_t i = 0; i < n; ++i) add(p[i]);
    return d;
}

/* A sheet's side with its lines 5 bytes longer than its pixels. */
struct Side {
    int w = 0, h = 0;
    long pitch = 0;
    std::vector<uint8_t> px;
};

Side Padded(const scangen::Page& page, int channels, bool reversed) {
    Side s;
    s.w = page.width, s.h = page.height, s.pitch = long(page.width) * channels + 5;
    s.px.assign(size_t(s.pitch) * s.h, 77);
    for (int y = 0; y < s.h; ++y) {
        const uint8_t* from = page.pixels.data() + size_t(y) * page.stride;
        uint8_t* to = s.px.data() + size_t(y) * s.pitch;
        std::memcpy(to, from, size_t(page.width) * channels);
        if (reversed)
            for (int x = 0; x < s.w; ++x) std::swap(to[3 * x], to[3 * x + 2]);
    }
    return s;
}

std::pair<Side, Side> Sheet(const Case& c, uint32_t seed) {
    scangen::PageSpec s;
    s.dpi = 100;
    s.channels = c.channels;
    s.angle = c.angle;
    s.backing = c.backing;
    s.scanWidth = 9.21; /* 921 pixels */
    s.scanHeight = 12.8;
    s.centreX = 4.6, s.centreY = 6.4;
    s.seed = seed;
    const bool reversed = c.srcSeq == 3;
    return {Padded(scangen::Render(s), c.channels, reversed),
            Padded(scangen::Render(scangen::RearOf(s)), c.channels, reversed)};
}

uint64_t Merge(const Case& c, const Side& front, const Side& rear, bool first) {
    imva::M2sMergeParams m{};
    m.nAdaptiveMode = 1, m.nIsFirstScan = first, m.nIsPageMode = 1;
    m.nDoCrop = m.nDoDeskew = 1;
    m.nDoCropReferFront = m.nDoDeskewReferFront = 1;
    m.nDoSetPaddedColor = 1;
    m.nDoVerticalMerge = c.vertical;
    m.nRearRotateAngle = c.rearTurn;
    m.lBitsPerPixel = 8 * c.channels, m.lSrcChannelSeq = c.srcSeq, m.lDstChannelSeq = c.dstSeq;
    m.lWidth = front.w, m.lHeight = front.h, m.lBytesPerLine = front.pitch;
    m.lXResolution = m.lYResolution = 100;
    m.lResolutionUnit = 300;
    m.byFillR = 250, m.byFillG = 240, m.byFillB = 230;
    long w = 0, h = 0, pitch = 0, status = 0;
    imva::M2sMergeOutputs o{nullptr, nullptr, &w, &h, &pitch, nullptr, &status};
    uint8_t* out = nullptr;
    const long r = imva::m2sMergeTwoSides(m, front.px.data(), rear.px.data(), &out, nullptr, nullptr, nullptr, &o);
    EXPECT_EQ(r, 0) << c.name;
    const uint64_t d = out ? Digest(out, size_t(pitch) * size_t(h), w, h) : 0;
    imva::FreeMemoryBlock(out);
    return d;
}

const Case kCases[] = {
    {"colour", 3, 1, 1, 2.3, scangen::Backing::Dark, false, 180, {0xc469ab378a4eb68dull, 0x334c0b1a3c0b26e4ull}},
    {"gray", 1, 0, 0, -1.7, scangen::Backing::Dark, false, 180, {0xd06fed239fccb01aull, 0xa7631c45ded0327aull}},
    {"four bytes", 4, 2, 2, 1.1, scangen::Backing::Dark, false, 0, {0x372370e382ac4e82ull, 0x9363d9c15268ab8dull}},
    {"reversed order", 3, 3, 1, -2.6, scangen::Backing::Dark, false, 180, {0xc4c2df92db7c4074ull, 0x3983877a41d6377ull}},
    {"above each other", 3, 1, 1, 3.0, scangen::Backing::Dark, true, 90, {0xcd2951c398602836ull, 0x66756626e6fe2bfdull}},
    {"light backing", 3, 1, 1, 1.9, scangen::Backing::Light, false, 270, {0xc9fa92bb2afdda2full, 0x3f200c38506a9d6aull}},
};

TEST(MergeEquality, TheMergedSheetsAreTheEarlierMergesBytes) {
    /* The library's settings as a start and a stop leave them, and no
     * carrier-sheet type, whatever other cases left. */
    imva::InitializeLibEx2("test", nullptr, 0, nullptr, nullptr);
    imva::TerminateLib();
    imva::m2sSetCarrierSheetType(1, 0);
    for (const Case& c : kCases) {
        const auto one = Sheet(c, 3), two = Sheet(c, 4);
        for (int threads : {1, 8}) {
            omp_set_num_threads(threads);
            imva::m2sResetM2S();
            const uint64_t got[2] = {Merge(c, one.first, one.second, true), Merge(c, two.first, two.second, false)};
            for (int k = 0; k < 2; ++k)
                EXPECT_EQ(got[k], c.digest[k]) << c.name << ", sheet " << k + 1 << ", " << threads << " threads: 0x"
                                               << std::hex << got[k];
        }
        omp_set_num_threads(omp_get_num_procs());
    }
}

/* A captured side is drawn only where the merge reads it (the side, the
 * margin it may grow into and the paper-colour detection's grid) unless
 * something reads the whole capture; the debug images read it whole, so
 * with their switch on (and no folder, so that nothing is written) every
 * capture is drawn whole, as before. Both give the same bytes: sides of
 * different sizes, so that the smaller grows into its margin (below it, or
 * left of it when above each other), gray and colour, resolutions that
 * differ across and down, a light backing, and the options that read the
 * whole capture (fixed-size cut, pending compensation) or its drawn part
 * only (dark-border erosion of the merged image; its second sheet is left
 * out: the erosion's fill noise on that sheet differs from run to run,
 * with the whole capture drawn too). */
struct WindowCase {
    const char* name;
    int channels, srcSeq, dstSeq, dpi, dpiY;
    double angle;
    scangen::Backing backing;
    bool vertical;
    int rearTurn;
    double frontDoc[2], rearDoc[2]; /* width, height */
    int erode, docType;
    long compensation;
    int sheets; /* compared */
    int referFront; /* the rear cropped to the front's size: no side grows */
};

struct Merged {
    long result = 0, status = 0, w = 0, h = 0, pitch = 0;
    std::vector<uint8_t> bytes;
};

std::pair<Side, Side> WindowSheet(const WindowCase& c, uint32_t seed) {
    scangen::PageSpec s;
    s.dpi = c.dpi, s.dpiY = c.dpiY;
    s.channels = c.channels;
    s.angle = c.angle;
    s.backing = c.backing;
    s.scanWidth = 9.21, s.scanHeight = 12.8;
    s.centreX = 4.6, s.centreY = 6.4;
    s.docWidth = c.frontDoc[0], s.docHeight = c.frontDoc[1];
    s.seed = seed;
    scangen::PageSpec rear = scangen::RearOf(s);
    rear.docWidth = c.rearDoc[0], rear.docHeight = c.rearDoc[1];
    const bool reversed = c.srcSeq == 3;
    return {Padded(scangen::Render(s), c.channels, reversed), Padded(scangen::Render(rear), c.channels, reversed)};
}

Merged WindowMerge(const WindowCase& c, const Side& front, const Side& rear, bool first) {
    imva::M2sMergeParams m{};
    m.nAdaptiveMode = 1, m.nIsFirstScan = first, m.nIsPageMode = 1;
    m.nDoCrop = m.nDoDeskew = 1;
    m.nDoCropReferFront = m.nDoDeskewReferFront = c.referFront;
    m.nDoSetPaddedColor = 1;
    m.nDoVerticalMerge = c.vertical;
    m.nRearRotateAngle = c.rearTurn;
    m.nDoErodeDarkBorder = c.erode, m.nDoDetectDocType = c.docType;
    m.lExtraCropCompensation = c.compensation;
    m.lBitsPerPixel = 8 * c.channels, m.lSrcChannelSeq = c.srcSeq, m.lDstChannelSeq = c.dstSeq;
    m.lWidth = front.w, m.lHeight = front.h, m.lBytesPerLine = front.pitch;
    m.lXResolution = c.dpi, m.lYResolution = c.dpiY ? c.dpiY : c.dpi;
    m.lResolutionUnit = 300;
    m.byFillR = 250, m.byFillG = 240, m.byFillB = 230;
    Merged g;
    imva::M2sMergeOutputs o{nullptr, nullptr, &g.w, &g.h, &g.pitch, nullptr, &g.status};
    uint8_t* out = nullptr;
    g.result = imva::m2sMergeTwoSides(m, front.px.data(), rear.px.data(), &out, nullptr, nullptr, nullptr, &o);
    if (out) g.bytes.assign(out, out + size_t(g.pitch) * size_t(g.h));
    imva::FreeMemoryBlock(out);
    return g;
}

const WindowCase kWindowCases[] = {
    {"colour, same sizes", 3, 1, 1, 100, 0, 2.3, scangen::Backing::Dark, false, 180, {8.27, 11.69}, {8.27, 11.69}, 0, 0, 0, 2, 1},
    {"colour, shorter front grows", 3, 1, 1, 100, 0, 1.4, scangen::Backing::Dark, false, 180, {8.27, 10.9}, {8.27, 11.69}, 0, 0, 0, 2, 0},
    {"colour, shorter rear grows", 3, 3, 1, 120, 0, -2.1, scangen::Backing::Dark, false, 180, {8.0, 11.69}, {8.27, 11.3}, 0, 0, 0, 2, 0},
    {"gray, shorter rear grows", 1, 0, 0, 100, 0, -1.7, scangen::Backing::Dark, false, 180, {8.27, 11.69}, {7.9, 9.5}, 0, 0, 0, 2, 0},
    {"above each other, narrower front grows", 3, 1, 1, 100, 0, 3.0, scangen::Backing::Dark, true, 90, {7.6, 11.69}, {8.27, 11.69}, 0, 0, 0, 2, 0},
    {"above each other, narrower rear grows", 1, 0, 0, 100, 0, -2.4, scangen::Backing::Dark, true, 0, {8.27, 11.0}, {7.95, 11.69}, 0, 0, 0, 2, 0},
    {"four bytes", 4, 2, 2, 100, 0, 1.1, scangen::Backing::Dark, false, 0, {8.27, 11.69}, {8.27, 11.2}, 0, 0, 0, 2, 0},
    {"other resolution down", 3, 1, 1, 150, 100, 1.8, scangen::Backing::Dark, false, 180, {8.27, 11.4}, {8.27, 11.69}, 0, 0, 0, 2, 0},
    {"light backing", 3, 1, 1, 100, 0, 1.9, scangen::Backing::Light, false, 270, {8.27, 11.69}, {8.1, 11.2}, 0, 0, 0, 2, 0},
    {"light backing, other resolution across", 3, 1, 1, 100, 150, 1.6, scangen::Backing::Light, false, 180, {8.27, 10.8}, {8.27, 11.69}, 0, 0, 0, 2, 0},
    {"dark-border erosion", 3, 1, 1, 100, 0, 2.2, scangen::Backing::Dark, false, 180, {8.27, 11.3}, {8.27, 11.69}, 1, 0, 0, 1, 1},
    {"fixed-size cut", 3, 1, 1, 100, 0, 1.2, scangen::Backing::Dark, false, 180, {8.27, 11.69}, {8.27, 11.1}, 0, 1, 0, 2, 0},
    {"pending compensation", 1, 0, 0, 100, 0, 2.0, scangen::Backing::Dark, false, 180, {8.27, 11.69}, {8.27, 11.1}, 0, 0, 30, 2, 0},
};

TEST(MergeEquality, ADrawnWindowGivesTheWholeCapturesBytes) {
    imva::InitializeLibEx2("test", nullptr, 0, nullptr, nullptr);
    imva::TerminateLib();
    imva::m2sSetCarrierSheetType(1, 0);
    imva::SetFixedFolder("");
    const uint32_t word = imva::ImvaDebugWord();
    for (const WindowCase& c : kWindowCases) {
        const auto one = WindowSheet(c, 5), two = WindowSheet(c, 6);
        for (int threads : {1, 8}) {
            omp_set_num_threads(threads);
            Merged got[2][2]; /* whole, window; sheet */
            for (int window = 0; window < 2; ++window) {
                imva::SetDebugWord(window ? 0 : imva::kDebugImages);
                imva::m2sResetM2S();
                std::srand(11); /* the noise of the erosion's fill comes from the shared generator */
                got[window][0] = WindowMerge(c, one.first, one.second, true);
                got[window][1] = WindowMerge(c, two.first, two.second, false);
            }
            for (int k = 0; k < c.sheets; ++k) {
                const Merged &a = got[0][k], &b = got[1][k];
                const std::string where = std::string(c.name) + ", sheet " + std::to_string(k + 1) + ", " +
                                          std::to_string(threads) + " threads";
                EXPECT_EQ(a.result, 0) << where;
                EXPECT_GT(a.w, 0) << where;
                EXPECT_EQ(b.result, a.result) << where;
                EXPECT_EQ(b.status, a.status) << where;
                EXPECT_EQ(b.w, a.w) << where;
                EXPECT_EQ(b.h, a.h) << where;
                EXPECT_EQ(b.pitch, a.pitch) << where;
                size_t at = 0;
                while (at < std::min(a.bytes.size(), b.bytes.size()) && a.bytes[at] == b.bytes[at]) ++at;
                EXPECT_TRUE(b.bytes == a.bytes) << where << ": first difference at row " << at / size_t(std::max(a.pitch, 1L))
                                                << ", byte " << at % size_t(std::max(a.pitch, 1L));
            }
        }
    }
    imva::SetDebugWord(word);
    omp_set_num_threads(omp_get_num_procs());
}

/* The captured sides' debug dumps hold only drawn bytes: this program's
 * heap blocks all start as the fill byte of HeapFill.cpp, and no row of a
 * dump may be that byte alone (a capture drawn only where the merge reads
 * it leaves the margin above the side unwritten). */
TEST(MergeEquality, TheCapturedSidesDumpsHoldOnlyDrawnBytes) {
    {
        const size_t n = size_t(1) << 20;
        auto* probe = static_cast<unsigned char*>(std::malloc(n));
        const bool filled = probe && probe[n - 1] == kHeapFill;
        std::free(probe);
        if (!filled) GTEST_SKIP() << "no heap fill without AddressSanitizer";
    }
    imva::InitializeLibEx2("test", nullptr, 0, nullptr, nullptr);
    imva::TerminateLib();
    imva::m2sSetCarrierSheetType(1, 0);
    for (const WindowCase& c : {kWindowCases[1], kWindowCases[3], kWindowCases[8]}) {
        const auto sheet = WindowSheet(c, 5);
        vexo_test::TempDir dir;
        imva::DebugVarInitilize(imva::kDebugImages | 1u, dir.path().c_str());
        imva::m2sResetM2S();
        const Merged merged = WindowMerge(c, sheet.first, sheet.second, true);
        imva::DebugVarInitilize(0, "");
        ASSERT_EQ(merged.result, 0) << c.name;
        for (const char* name : {"ImvaM2S_0001_pOutputSide.tif", "ImvaM2S_0002_pOutputSide.tif"}) {
            NIDATA ni{};
            uint8_t* image = nullptr;
            ASSERT_EQ(imva::LoadTiffFile(dir.file(name).c_str(), &ni, &image), 0) << c.name << " " << name;
            const auto& in = ni.InImage;
            ASSERT_GT(in.Line, 0u);
            int filled = 0;
            for (uint32_t y = 0; y < in.Line; ++y) {
                const uint8_t* row = image + size_t(y) * in.BytesPerLine;
                const size_t n = size_t(in.Pixel) * (in.BitsPerPixel / 8);
                filled += std::all_of(row, row + n, [](uint8_t b) { return b == kHeapFill; });
            }
            EXPECT_EQ(filled, 0) << c.name << " " << name;
            imva::FreeMemoryBlock(image);
        }
    }
}

}  // namespace
