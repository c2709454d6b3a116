/* The dynamic threshold's stages on small crafted images: the worked
 * values of the margin threshold, the local isodata split, the cell rule's
 * shapes and modes, the gamma table against its formula, the dark level
 * and the edge marks with their class. */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/ImvaDebug.h"
#include "lThreshold/LTInternal.h"
#include "TempDir.h"

namespace {

using namespace imva::lt;

TEST(MarginThreshold, WorkedValues) {
    const struct {
        int bmax, wmin, T;
    } cases[] = {
        {0, 255, 15},    /* all white at 255: no white value counts */
        {30, 60, 45},    /* 40 is not above 44 */
        {30, 100, 80},
        {30, 64, 45},    /* 44 is not above 44 */
        {30, 65, 45},    /* 45 is */
        {30, 66, 46},
        {0, 254, 234},   /* a white value of 254 counts */
        {250, 255, 255}, /* 265 saturates instead of wrapping to 9 */
    };
    for (const auto& c : cases) EXPECT_EQ(MarginThreshold(c.bmax, c.wmin), c.T) << c.bmax << "/" << c.wmin;
}

/* A 16 x 16 page at cell size 2 with its 8 x 8 reduction and edge map. */
struct Cells {
    std::vector<uint8_t> G = std::vector<uint8_t>(256, 200), O = std::vector<uint8_t>(256, 255),
                         R = std::vector<uint8_t>(64, 200), E = std::vector<uint8_t>(64, 0);
    CellImages im() { return {G.data(), O.data(), R.data(), E.data(), 16, 16, 8, 8}; }
    /* The 6 x 6 window of cell (3, 3): rows and columns 4 .. 9. */
    void Window(int a, int b) {
        for (int y = 4; y < 10; ++y)
            for (int x = 4; x < 10; ++x) G[y * 16 + x] = uint8_t(((y * 6 + x) % 2) ? b : a);
    }
};

TEST(LocalThreshold6x6, IsodataSplitWorkedValues) {
    const struct {
        int a, b, seed;
        bool ok;
        int T;
    } cases[] = {
        {90, 90, 90, false, 0},  /* flat: C(T) is 36 */
        {90, 90, 80, false, 0},  /* flat: C(T) is 0 */
        {0, 255, 100, false, 0}, /* lo = 0 */
        {50, 55, 52, false, 0},  /* five levels apart */
        {50, 56, 50, true, 53},  {50, 56, 55, true, 53}, {20, 200, 100, true, 110},
    };
    for (const auto& c : cases) {
        Cells cells;
        cells.Window(c.a, c.b);
        std::fill(cells.R.begin(), cells.R.end(), uint8_t(c.seed));
        int32_t T = -1;
        EXPECT_EQ(LocalThreshold6x6(cells.im(), 3, 3, 2, &T), c.ok) << c.a << "/" << c.b << " seed " << c.seed;
        if (c.ok) EXPECT_EQ(T, c.T) << c.a << "/" << c.b << " seed " << c.seed;
    }
}

TEST(ThresholdEdgeCell, AStrongCellBlackensTheCrossOnly) {
    for (int mode : {1, 30, 40}) {
        Cells cells;
        std::fill(cells.G.begin(), cells.G.end(), uint8_t(100));
        std::fill(cells.R.begin(), cells.R.end(), uint8_t(100));
        cells.E[3 * 8 + 3] = 0xE0;
        ThresholdEdgeCell(cells.im(), 3, 3, 2, mode, Side::Interior);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) {
                const int cy = y / 2, cx = x / 2;
                const bool cross = (cy == 3 && cx >= 2 && cx <= 4) || (cx == 3 && (cy == 2 || cy == 4));
                EXPECT_EQ(cells.O[y * 16 + x], cross ? 0 : 255) << mode << " at " << x << "," << y;
            }
    }
}

TEST(ThresholdEdgeCell, AWeakCellNeedsEnoughEdgesAroundIt) {
    /* Counts of other weak cells (none strong) and whether the cell is
     * treated, by mode. */
    const struct {
        int mode, others;
        bool treated;
    } cases[] = {{1, 1, false}, {1, 2, true}, {30, 4, false}, {30, 5, true}, {40, 20, false}};
    for (const auto& c : cases) {
        Cells cells;
        cells.Window(20, 200);
        std::fill(cells.R.begin(), cells.R.end(), uint8_t(100));
        cells.E[3 * 8 + 3] = 0x80;
        const int spots[][2] = {{-1, -1}, {-1, 1}, {1, -1}, {1, 1}, {-2, 0}, {2, 0}, {0, -2}, {0, 2},
                                {-1, 0},  {1, 0},  {0, -1}, {0, 1}, {2, 2},  {-2, -2}, {2, -2}, {-2, 2},
                                {-3, 1},  {3, -1}, {1, 3},  {-1, -3}};
        for (int i = 0; i < c.others; ++i) cells.E[(3 + spots[i][0]) * 8 + 3 + spots[i][1]] = 0x80;
        ThresholdEdgeCell(cells.im(), 3, 3, 2, c.mode, Side::Interior);
        const bool written = std::count(cells.O.begin(), cells.O.end(), 0) > 0;
        EXPECT_EQ(written, c.treated) << "mode " << c.mode << " with " << c.others;
    }
}

TEST(GammaTable, FollowsItsFormula) {
    for (int mean : {1, 40, 100, 165, 200, 254}) {
        uint8_t table[256];
        BuildGammaTable(table, mean);
        const double e = std::log(165.0 / 255.0) / std::log(mean / 255.0);
        for (int i = 0; i < 256; ++i) {
            const double want = std::pow(i / 255.0, e) * 255.0 + 0.5;
            EXPECT_NEAR(table[i], std::min(255.0, std::floor(want)), 1.0) << mean << " at " << i;
        }
        EXPECT_NEAR(table[mean], 165, 1) << mean;
        EXPECT_EQ(table[0], 0);
        EXPECT_EQ(table[255], 255);
    }
    /* The degenerate means map everything to white. */
    for (int mean : {0, 255}) {
        uint8_t table[256];
        BuildGammaTable(table, mean);
        for (int i = 1; i < 256; ++i) EXPECT_EQ(table[i], 255) << mean << " at " << i;
    }
}

TEST(GammaTable, OnlyAGammaMappedGrayPageOfTheHighClassIsShown) {
    /* A 16 x 16 gray page at 1200 dpi (blocks of 8): with the mean 166 it
     * is copied, with 165 or the light-page flag it is gamma-mapped. */
    const struct {
        uint8_t mean, light;
        int32_t k;
        bool shown;
    } cases[] = {{166, 0, 8, false}, {165, 0, 8, true}, {200, 1, 8, true}, {100, 0, 4, false}};
    for (const auto& c : cases) {
        vexo_test::TempDir dir;
        imva::DebugVarInitilize(imva::kDebugImages | 1, dir.path().c_str());
        std::vector<uint8_t> input(256, 180), G(256), R(3 * 16);
        NIDATA ni{};
        ni.InImage.BitsPerPixel = 8;
        ni.InImage.Pixel = ni.InImage.Line = ni.InImage.BytesPerLine = 16;
        ni.InImage.XRes = ni.InImage.YRes = 1200;
        uint8_t level = c.mean;
        ConvertNdpiGamma(G.data(), input.data(), R.data(), &ni, &level, 100, c.k, c.light);
        imva::SetDebugWord(0);
        EXPECT_EQ(vexo_test::FileExists(dir.file("dynamic_gray1.tif")), c.shown) << int(c.mean) << "/" << c.k;
        /* The copied page keeps its levels (the curve of the mean 165 is
         * the identity). */
        if (c.mean != 165) EXPECT_EQ(G[0] == 180, c.mean > 165 && !c.light) << int(c.mean) << "/" << c.k;
    }
}

TEST(DarkLevel, OneAboveTheCrossingOrWhite) {
    uint32_t hist[256] = {};
    EXPECT_EQ(DarkLevel(hist, 0), 255);  /* no crossing */
    hist[10] = 5;
    hist[50] = 100;
    EXPECT_EQ(DarkLevel(hist, 0), 11);
    EXPECT_EQ(DarkLevel(hist, 5), 51);
    EXPECT_EQ(DarkLevel(hist, 105), 255);
    uint32_t top[256] = {};
    top[255] = 10;
    EXPECT_EQ(DarkLevel(top, 1), 255);   /* a crossing at 255 */
}

TEST(EdgeMarks, MarksDarkStepsAndChoosesTheMode) {
    /* A light field with a dark band from column 3: only the first dark
     * column gets marks, all strong. */
    const int64_t w = 8, h = 6;
    std::vector<uint8_t> R(w * (h + 1), 200), M(w * (h + 1), 0);
    for (int64_t r = 0; r < h; ++r)
        for (int64_t c = 3; c < 6; ++c) R[r * w + c] = 20;
    EXPECT_EQ(MarkEdges(R.data(), M.data(), w, h, 20, 20), 1);
    for (int64_t r = 2; r < h; ++r) {
        EXPECT_EQ(M[r * w + 3], 0xE0) << r;
        EXPECT_EQ(M[r * w + 4], 0) << r;
    }
    /* A lighter step after the band marks the dark side. */
    EXPECT_EQ(M[2 * w + 5], 0xE0);
    /* No edges: mode 30; two rows or fewer: no marks and mode 30. */
    std::vector<uint8_t> flat(w * (h + 1), 128), none(w * (h + 1), 0);
    EXPECT_EQ(MarkEdges(flat.data(), none.data(), w, h, 20, 20), 30);
    EXPECT_EQ(std::count(none.begin(), none.end(), 0), int64_t(none.size()));
    EXPECT_EQ(MarkEdges(R.data(), none.data(), w, 2, 20, 20), 30);
    /* Weak marks only (a step of 15 with DyT 20 after one of 16): mode 30. */
    std::vector<uint8_t> soft(w * (h + 1), 180), m2(w * (h + 1), 0);
    for (int64_t r = 0; r < h; ++r) soft[r * w + 4] = 165;
    EXPECT_EQ(MarkEdges(soft.data(), m2.data(), w, h, 20, 30), 30);
}

}  // namespace
