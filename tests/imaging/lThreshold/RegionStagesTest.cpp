/* The region analysis's stages against worked values: the working images
 * and the histogram scan, the blank-page result, the block levels and
 * classes, the block-map clean-up, the component levels and the
 * flat-colour fill. */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cmath>
#include <random>
#include <vector>

#include "core/ImvaDebug.h"
#include "core/ImvaMemory.h"
#include "TempDir.h"
#include "lThreshold/LTInternal.h"
#include "lThreshold/lThreshold.h"

namespace {

using namespace imva::lt;

struct ModuleValues : ::testing::Test {
    void SetUp() override { imva::LtValues() = {20, 0, 0, 10}; }
    void TearDown() override { imva::ltStop(); }
};

using WorkImages = ModuleValues;

NIDATA GrayRecord(uint32_t W, uint32_t H, uint32_t b) {
    NIDATA ni{};
    ni.InImage.ScanMode = 2;
    ni.InImage.BitsPerPixel = 8;
    ni.InImage.Pixel = W + 2 * b;
    ni.InImage.Line = H + 2 * b;
    ni.InImage.BytesPerLine = W;
    ni.InImage.BackgroundColor = 255;
    return ni;
}

TEST_F(WorkImages, TheBorderRepeatsTheEdgesAndTheThumbnailHoldsBlockMeans) {
    /* 9 x 5 at factor 2 with a border of 2: the last column and the last
     * row reach the working image only. */
    const uint32_t W = 9, H = 5, b = 2, k = 2;
    std::vector<uint8_t> page(W * H);
    for (uint32_t i = 0; i < page.size(); ++i) page[i] = uint8_t(10 + 23 * i % 200);
    page[0] = 10, page[1] = 11, page[W] = 12, page[W + 1] = 14;
    NIDATA ni = GrayRecord(W, H, b);
    const uint32_t Wp = W + 2 * b, TW = W / k + 2 * b;
    std::vector<uint8_t> work(Wp * (H + 2 * b), 0), thumb(TW * (H / k + 2 * b), 0);
    HistogramLevels lv{};
    uint8_t mean = 0, level = 0;
    uint32_t count = 0;
    EXPECT_EQ(PrepareWorkImages(work.data(), page.data(), thumb.data(), &ni, &lv, 9, &mean, b, {0, 0, W, H}, k,
                                &count, &level),
              0x80000000u);
    for (uint32_t y = 0; y < H; ++y)
        for (uint32_t x = 0; x < Wp; ++x) {
            const uint32_t from = std::clamp<int32_t>(int32_t(x) - int32_t(b), 0, int32_t(W) - 1);
            ASSERT_EQ(work[(y + b) * Wp + x], page[y * W + from]) << x << "," << y;
        }
    EXPECT_EQ(thumb[b * TW + b], 11); /* (10 + 11 + 12 + 14) >> 2 */
    for (uint32_t Y = 0; Y < H / k; ++Y)
        for (uint32_t X = 0; X < TW; ++X) {
            const uint32_t bx = std::clamp<int32_t>(int32_t(X) - int32_t(b), 0, int32_t(W / k) - 1);
            uint32_t sum = 0;
            for (uint32_t i = 0; i < k * k; ++i) sum += page[(Y * k + i / k) * W + bx * k + i % k];
            ASSERT_EQ(thumb[(Y + b) * TW + X], sum / (k * k)) << X << "," << Y;
        }
    /* No row of the thumbnail comes from the last, odd row. */
    EXPECT_TRUE(std::all_of(thumb.begin() + (H / k + b) * TW, thumb.end(), [](uint8_t v) { return v == 0; }));
    /* Each row's span runs to the column just past the page rectangle. */
    EXPECT_EQ(count, (W + 1) * H);
}

TEST_F(WorkImages, ColourIsReadThroughTheFilterOrAsLuminance) {
    const uint32_t W = 24, H = 24, b = 4;
    std::vector<uint8_t> page(W * H * 3);
    std::mt19937 rng(3);
    /* Three levels in every channel: no channel stands out. */
    for (uint32_t i = 0; i < W * H; ++i) {
        const uint8_t v = uint8_t(30 + 90 * (rng() % 3));
        page[3 * i] = v, page[3 * i + 1] = uint8_t(v + 10), page[3 * i + 2] = uint8_t(v + 20);
    }
    for (uint8_t filter : {0, 2, 3, 7}) {
        NIDATA ni = GrayRecord(W, H, b);
        ni.InImage.ScanMode = 4;
        ni.InImage.BitsPerPixel = 24;
        ni.InImage.BytesPerLine = 3 * W;
        ni.OutImage.BW.ColorFilter = filter;
        const uint32_t Wp = W + 2 * b;
        std::vector<uint8_t> work(Wp * (H + 2 * b)), thumb((W + 2 * b) * (H + 2 * b));
        HistogramLevels lv{};
        uint8_t mean, level;
        uint32_t count;
        PrepareWorkImages(work.data(), page.data(), thumb.data(), &ni, &lv, 9, &mean, b, {0, 0, W, H}, 1, &count,
                          &level);
        for (uint32_t i = 0; i < W * H; ++i) {
            const uint8_t* p = &page[3 * i];
            const uint8_t want = filter == 0 ? uint8_t((3 * p[0] + 6 * p[1] + p[2]) / 10) : p[std::min<int>(filter, 3) - 1];
            ASSERT_EQ(work[(i / W + b) * Wp + i % W + b], want) << int(filter);
        }
        EXPECT_EQ(imva::LtValues().dyThreshold, 20) << int(filter);
    }
}

std::vector<uint32_t> Humps(std::initializer_list<std::pair<double, double>> humps, double height) {
    std::vector<uint32_t> H(258, 0);
    for (int i = 0; i < 256; ++i) {
        double v = 0;
        for (const auto& [centre, sigma] : humps) v += height * std::exp(-(i - centre) * (i - centre) / (2 * sigma * sigma));
        H[i] = uint32_t(v);
    }
    return H;
}

TEST(HistogramPeaks, FindsBothHumpsOfAPageAndNoneOfAnEmptyOne) {
    const std::vector<uint32_t> two = Humps({{40, 8}, {200, 10}}, 400);
    uint32_t N = 0;
    for (uint32_t v : two) N += v;
    int32_t P[10], V[10];
    EXPECT_EQ(ScanHistogramPeaks(two.data(), int32_t(N / 1000), 9, true, P, V), 2);
    EXPECT_NEAR(P[0], 40, 2);
    EXPECT_NEAR(P[1], 200, 2);
    EXPECT_GT(V[0], 55);
    EXPECT_LT(V[0], 180);
    const std::vector<uint32_t> none(258, 0);
    EXPECT_EQ(ScanHistogramPeaks(none.data(), 0, 9, true, P, V), 0);
    EXPECT_EQ(P[0], 256);
    /* The channel set takes three humps as three peaks. */
    const std::vector<uint32_t> three = Humps({{30, 5}, {120, 5}, {220, 5}}, 300);
    EXPECT_EQ(ScanHistogramPeaks(three.data(), 10, 9, false, P, V), 3);
}

TEST(BlankPage, IsThePageAgainstLevel128GrayAsItStandsColourByItsLuminance) {
    /* 21 pixels a row (a partial last byte) and 5 bytes of junk after every
     * row. (0, 200, 110) has luminance 131 but channel mean 127 and a dark
     * first byte; (200, 90, 0) luminance 114 and a light first byte. */
    const uint32_t W = 21, H = 7, pad = 5, bpl = (W + 7) / 8;
    std::mt19937 rng(8);
    std::vector<std::array<uint8_t, 3>> px(W * H);
    for (auto& p : px) p = {uint8_t(rng()), uint8_t(rng()), uint8_t(rng())};
    px[0] = {0, 200, 110}, px[1] = {200, 90, 0}, px[2] = {128, 128, 128}, px[3] = {127, 127, 127};
    const struct {
        uint8_t scanMode, bits;
        uint32_t bytes, offset;
    } layouts[] = {{2, 8, 1, 0}, {4, 24, 3, 0}, {8, 32, 4, 0}, {16, 32, 4, 1}, {1, 1, 0, 0}};
    for (const auto& l : layouts) {
        const uint32_t stride = l.bits == 1 ? bpl + pad : W * l.bytes + pad;
        std::vector<uint8_t> page(stride * H, 0x5A);
        for (uint32_t i = 0; i < W * H && l.bytes; ++i) {
            uint8_t* at = &page[i / W * stride + i % W * l.bytes];
            if (l.bytes == 1) *at = px[i][1];
            else std::copy(px[i].begin(), px[i].end(), at + l.offset);
        }
        NIDATA ni{};
        ni.InImage.ScanMode = l.scanMode;
        ni.InImage.BitsPerPixel = l.bits;
        ni.InImage.Pixel = W;
        ni.InImage.Line = H;
        ni.InImage.BytesPerLine = stride;
        ni.InImage.BackgroundColor = 40;
        ni.OutImage.BW.BytesPerLine = bpl;
        std::vector<uint8_t> out(bpl * H, 0xA5);
        BinarizeBlankPage(out.data(), page.data(), &ni);
        EXPECT_EQ(uint32_t(ni.OutImage.ImageWidth), 8 * bpl) << int(l.scanMode);
        EXPECT_EQ(uint32_t(ni.OutImage.ImageHeight), H) << int(l.scanMode);
        for (uint32_t i = 0; i < W * H; ++i) {
            const auto& p = px[i];
            const uint32_t x = i % W, y = i / W;
            const uint8_t byte = out[y * bpl + x / 8];
            const bool white = l.bytes == 1 ? p[1] >= 128 : (3 * p[0] + 6 * p[1] + p[2]) / 10 >= 128;
            if (l.bits == 1) ASSERT_EQ(byte, 0xA5) << "a one-bit page is left as it is";
            else ASSERT_EQ((byte >> (7 - x % 8)) & 1, int(white)) << int(l.scanMode) << " pixel " << x << "," << y;
        }
    }
}

using Blocks = ModuleValues;

/* A grid of 4 x 4 blocks (plus the extra row) on an 8 x 8 thumbnail with
 * a border of 2. */
struct Grid {
    BlockGrid g{12, 12, 2, 4, 5, 20};
    std::vector<uint8_t> thumb = std::vector<uint8_t>(12 * 12, 200);
    std::vector<uint8_t> flat = std::vector<uint8_t>(2 * 20 + 4, 0);
    uint8_t* M() { return flat.data(); }
    uint8_t* L() { return flat.data() + g.NB; }
    void Block(int64_t x, int64_t y, uint8_t a, uint8_t c, uint8_t d, uint8_t e) {
        uint8_t* t = thumb.data() + g.Cell(x, y);
        t[0] = a, t[1] = c, t[g.TW] = d, t[g.TW + 1] = e;
    }
};

NIDATA BlockRecord() {
    NIDATA ni{};
    ni.InImage.Pixel = 8 + 4;
    ni.InImage.Line = 8 + 4;
    ni.InImage.BackgroundColor = 255;
    return ni;
}

TEST_F(Blocks, LevelsKeepBackgroundWhereItHasCompanyAndNeverComputeIt) {
    Grid t;
    t.Block(1, 1, 128, 130, 128, 129); /* (128 + 128) / 2 */
    std::fill(t.L(), t.L() + 16, uint8_t(128));
    t.L()[1 * 4 + 2] = 60;
    /* An inner background block with at most one background neighbour. */
    std::fill(t.L() + 8, t.L() + 12, uint8_t(70));
    t.L()[2 * 4 + 1] = 128;
    std::fill(t.L() + 12, t.L() + 16, uint8_t(70));
    t.L()[1 * 4 + 1] = 90;
    HistogramLevels lv{};
    std::fill(lv.V, lv.V + 10, 256);
    std::fill(lv.P, lv.P + 10, 256);
    const NIDATA ni = BlockRecord();
    SeparateBackground(t.L(), t.M(), t.thumb.data(), t.g, &ni, lv, 40);
    EXPECT_EQ(t.L()[1 * 4 + 1], 129);
    EXPECT_EQ(t.L()[0], 128);                 /* first row: kept */
    EXPECT_EQ(t.L()[1 * 4 + 0], 128);         /* inner, five background neighbours: kept */
    EXPECT_EQ(t.L()[1 * 4 + 3], 128);         /* inner, three: kept */
    EXPECT_EQ(t.L()[2 * 4 + 1], 200);         /* alone: a level */
    for (int i = 0; i < 16; ++i) EXPECT_EQ(t.L()[i] == 128, t.M()[i] == 128) << i;
}

TEST_F(Blocks, ADarkPageWithOneValleyHasOneBandLevel) {
    /* V[0] above 127: the only band is 127 with a dark first peak, else
     * absBlack. */
    for (const auto& [p0, want] : {std::pair{50, 127}, {80, 40}}) {
        Grid t;
        t.Block(1, 1, 30, 30, 30, 30);
        t.Block(2, 1, 250, 250, 250, 250);
        HistogramLevels lv{};
        std::fill(lv.V, lv.V + 10, 256);
        std::fill(lv.P, lv.P + 10, 256);
        lv.V[0] = 150, lv.P[0] = p0, lv.V[8] = 15, lv.V[9] = 100;
        const NIDATA ni = BlockRecord();
        SeparateBackground(t.L(), t.M(), t.thumb.data(), t.g, &ni, lv, 40);
        EXPECT_EQ(t.M()[1 * 4 + 1], want) << p0;
        EXPECT_EQ(t.M()[1 * 4 + 2], 255) << p0;
    }
}

/* Dark-border removal on an 8 x 8 thumbnail of paper (200) with the band
 * 0 to 40: the columns 0 and 2 of rows 1 to 6 hold the given levels. The
 * downward scan from the left takes a paper pixel whose left neighbour is
 * gone when its right neighbour lies in the band, so the paper column 1
 * goes with a dark column 2; beside a column of 60 or of paper it stays. */
TEST(DarkBorder, TheLeftScanTakesAPixelBesideTheBand) {
    const struct {
        uint8_t second;
        bool taken; /* columns 1 and 2 removed */
        uint32_t left;
    } cases[] = {{20, true, 24}, {60, false, 36}, {200, false, 36}};
    for (const auto& c : cases) {
        const int tw = 8, th = 8;
        std::vector<uint8_t> T(tw * th, 200), T2(tw * th, 200);
        for (int r = 1; r < th - 1; ++r) T2[r * tw] = 20, T2[r * tw + 2] = c.second;
        Thumbnail t{};
        t.T = T.data(), t.T2 = T2.data(), t.tw = tw, t.th = th, t.lo = 0, t.hi = 40;
        for (uint8_t v : T2) ++t.h[v], ++t.N;
        Rect64 rc{0, 0, tw, th};
        RemoveDarkBorder(t, 1, &rc);
        for (int r = 1; r < th - 1; ++r) {
            EXPECT_EQ(T2[r * tw], 128) << int(c.second) << " row " << r;
            EXPECT_EQ(T2[r * tw + 1], c.taken ? 128 : 200) << int(c.second) << " row " << r;
            EXPECT_EQ(T2[r * tw + 2], c.taken ? 128 : c.second) << int(c.second) << " row " << r;
            EXPECT_EQ(T2[r * tw + 3], 200) << int(c.second) << " row " << r;
        }
        EXPECT_EQ(t.N, c.left) << int(c.second);
    }
}

TEST(BlockMap, IsolatedWhiteBlocksAreClearedHolesFilledAndTheFrameIsBackground) {
    const int64_t NBX = 7, NBY = 7;
    std::vector<uint8_t> M(NBX * NBY, 255), scratch(M.size());
    M[2 * NBX + 2] = 60;
    GrowBlockMap(M.data(), scratch.data(), NBX, NBY);
    for (int64_t y = 0; y < NBY; ++y)
        for (int64_t x = 0; x < NBX; ++x)
            if (x == 0 || y == 0 || x == NBX - 1 || y == NBY - 1) EXPECT_EQ(M[y * NBX + x], 128) << x << "," << y;
    /* No neighbour other than white: cleared. */
    EXPECT_EQ(M[1 * NBX + 5], 254);
    EXPECT_EQ(M[5 * NBX + 5], 254);
    /* A one-block hole in an area takes the area's value. */
    std::fill(M.begin(), M.end(), 255);
    for (int64_t y = 1; y < 6; ++y)
        for (int64_t x = 1; x < 6; ++x) M[y * NBX + x] = 60;
    M[3 * NBX + 3] = 255;
    GrowBlockMap(M.data(), scratch.data(), NBX, NBY);
    EXPECT_EQ(M[3 * NBX + 3], 60);
}

using ComponentLevels = ModuleValues;

TEST_F(ComponentLevels, APeakLeftWithoutAValleyIsDroppedAndLowersThePeakCount) {
    /* A dark hump at 30 that falls to nothing at 40 (its valley) and a
     * light hump at 155 still falling at the end of the scan: the second
     * peak has no valley. Dark level 22, blank company 5, level 60: with the
     * count lowered to 0 the level is max(40, min(40 + 40, 60)) = 60; a
     * count of 1 would give 30 + 20. */
    uint32_t h[256] = {};
    for (int i = 22; i <= 38; ++i) h[i] = uint32_t(100 * (9 - std::abs(i - 30)));
    for (int i = 140; i <= 170; ++i) h[i] = uint32_t(50 * (16 - std::abs(i - 155)));
    EXPECT_EQ(ComponentThreshold(h, 60, 100, 5), 60);
    /* Without the light hump the dark one keeps its count of 1. */
    for (int i = 140; i <= 170; ++i) h[i] = 0;
    EXPECT_EQ(ComponentThreshold(h, 60, 100, 5), 50);
}

TEST(ComponentLevel, StaysInsideItsBoundsForAnyHistogram) {
    imva::LtValues() = {20, 0, 0, 10};
    std::mt19937 rng(17);
    for (int trial = 0; trial < 2000; ++trial) {
        uint32_t h[256] = {};
        const int humps = 1 + int(rng() % 3);
        for (int j = 0; j < humps; ++j) {
            const int centre = int(rng() % 170), width = 1 + int(rng() % 12), height = 1 + int(rng() % 200);
            for (int i = std::max(0, centre - 3 * width); i < std::min(256, centre + 3 * width); ++i)
                h[i] += uint32_t(height * std::exp(-double((i - centre) * (i - centre)) / (2.0 * width * width)));
        }
        const uint8_t level = uint8_t(rng() % 256);
        const uint8_t t = ComponentThreshold(h, level, 37 + rng() % 100, rng() % 4);
        ASSERT_GE(t, 16) << trial;
        ASSERT_LE(t, 116) << trial;
    }
    imva::ltStop();
}

using Components = ModuleValues;

TEST_F(Components, SmallComponentsKeepTheirDarkestBlockAsTheirLevel) {
    /* 16 x 9 blocks; one text component of 12 blocks (levels 60, one 40),
     * the rest blank. */
    BlockGrid g{16 * 2 + 8, 8 * 2 + 8, 4, 16, 9, 144};
    std::vector<uint8_t> M(g.NB, 254), L(g.NB, 200), region(size_t(g.TW + 1) * (g.TH + 1), 0);
    for (int x = 2; x < 8; ++x)
        for (int y = 3; y < 5; ++y) M[y * g.NBX + x] = 60;
    M[4 * g.NBX + 5] = 40;
    M[0] = 128;
    std::vector<uint8_t> space(64 * 1024);
    ASSERT_TRUE(ThresholdComponents(M.data(), L.data(), g, region.data(), space.data(), space.data() + space.size(), 1));
    EXPECT_EQ(region[g.Cell(2, 3)], 40);
    EXPECT_EQ(region[g.Cell(7, 4) + g.TW + 1], 40);
    EXPECT_EQ(region[g.Cell(0, 0)], 0x80);
    EXPECT_EQ(region[g.Cell(10, 6)], 0xFF);
    /* A second text component is one more than the one histogram allowed. */
    M[7 * g.NBX + 14] = 60;
    std::fill(region.begin(), region.end(), 0);
    EXPECT_FALSE(ThresholdComponents(M.data(), L.data(), g, region.data(), space.data(), space.data() + space.size(), 1));
    EXPECT_TRUE(std::all_of(region.begin(), region.end(), [](uint8_t v) { return v == 0; }));
    /* Isolated blocks of either class open labels faster than the tables
     * (16 records each) hold them: the stage stops inside its space. */
    for (const auto& [lone, rest] : {std::pair<uint8_t, uint8_t>{60, 254}, {254, 60}}) {
        for (int64_t i = 0; i < g.NB; ++i) M[i] = (i % 2 == 0 && (i / g.NBX) % 2 == 0) ? lone : rest;
        EXPECT_FALSE(ThresholdComponents(M.data(), L.data(), g, region.data(), space.data(),
                                         space.data() + space.size(), 100))
            << int(lone);
    }
}

using Flat = ModuleValues;

/* A 100 x 50 block grid with its planes; the mark map marks nothing. */
struct FlatPlanes {
    static constexpr int64_t kX = 100, kY = 50, kTW = 2 * kX + 8, kTH = 2 * (kY - 1) + 8;
    BlockGrid g{kTW, kTH, 4, kX, kY, kX * kY};
    std::vector<uint8_t> M = std::vector<uint8_t>(kX * kY, 60), L = std::vector<uint8_t>(kX * kY, 150),
                         C = std::vector<uint8_t>(kX * kY), E = std::vector<uint8_t>(size_t(kTW * kTH), 0xFE),
                         region = std::vector<uint8_t>(size_t((kTW + 1) * (kTH + 1)), 0);
    int32_t V[10] = {100, 180, 256, 256, 256, 256, 256, 256, 15, 60};
    uint8_t RegionAt(int64_t x, int64_t y) const { return region[g.Cell(x, y)]; }
    bool Run(uint8_t background, BlockRect r) {
        return FlatColor(M.data(), L.data(), C.data(), region.data(), E.data(), background, r, g, V);
    }
};

TEST_F(Flat, AFramedMapFloodsNothing) {
    FlatPlanes p;
    std::fill(p.M.begin(), p.M.end(), 128);
    ASSERT_TRUE(p.Run(200, {0, 0, 100, 49}));
    for (int64_t y = 0; y < p.g.NBY; ++y)
        for (int64_t x = 0; x < p.g.NBX; ++x) ASSERT_EQ(p.RegionAt(x, y), 128) << x << "," << y;
}

TEST_F(Flat, AnAreaWithoutEdgeBlocksKeepsItsLabelAndAnEmptyRectangleCopiesTheMap) {
    for (const BlockRect r : {BlockRect{0, 0, 100, 49}, BlockRect{30, 0, 30, 39}, BlockRect{0, 30, 60, 10}}) {
        FlatPlanes p;
        ASSERT_TRUE(p.Run(200, r));
        for (int64_t y = 0; y < p.g.NBY; ++y)
            for (int64_t x = 0; x < p.g.NBX; ++x) ASSERT_EQ(p.RegionAt(x, y), 60) << x << "," << y;
    }
}

TEST_F(Flat, ALongWindingAreaIsFilledWholeAndTheStackGoesBack) {
    /* A serpentine of more than 2,000 blocks between frame walls; every
     * other block of it carries a strong edge, so the area gets a level. */
    FlatPlanes p;
    const int64_t X = FlatPlanes::kX, Y = FlatPlanes::kY;
    std::fill(p.M.begin(), p.M.end(), 128);
    int64_t blocks = 0;
    for (int64_t y = 1; y < Y - 1; y += 2)
        for (int64_t x = 1; x < X - 1; ++x) p.M[y * X + x] = 60, ++blocks;
    for (int64_t y = 2; y < Y - 2; y += 2) p.M[y * X + ((y / 2) % 2 ? X - 2 : 1)] = 60, ++blocks;
    ASSERT_GT(blocks, 2000);
    for (int64_t i = 0; i < p.g.NB; ++i)
        if (p.M[i] == 60 && i % 2) p.E[p.g.Cell(i % X, i / X)] = 0x4D;
    imva::SetDebugWord(imva::kDebugMemory);
    const uint32_t before = imva::MemoryUsage_Current();
    ASSERT_TRUE(p.Run(200, {0, 0, X, Y - 1}));
    EXPECT_EQ(imva::MemoryUsage_Current(), before);
    imva::SetDebugWord(0);
    const uint8_t level = p.RegionAt(1, 1);
    EXPECT_NE(level, 60);
    for (int64_t i = 0; i < p.g.NB; ++i)
        if (p.M[i] != 128) ASSERT_EQ(p.RegionAt(i % X, i / X), level) << i % X << "," << i / X;
    EXPECT_EQ(p.RegionAt(0, 0), 128);
}

TEST_F(Flat, ALightBackgroundIsSeededAlongTheRectangleSides) {
    /* Background 200, middle level 60: free blocks of 130 < level < 215
     * along the rectangle's sides take 60, and the area flooded from them
     * is labelled so; a dark background seeds nothing and the free blocks
     * make the lowest label, 15. */
    for (const auto& [background, label] : {std::pair<uint8_t, uint8_t>{200, 60}, {100, 15}}) {
        FlatPlanes p;
        std::fill(p.M.begin(), p.M.end(), 0);
        std::fill(p.M.begin() + 20 * FlatPlanes::kX, p.M.end(), 128);
        for (int64_t x = 0; x < FlatPlanes::kX; ++x) p.L[x] = x < 30 ? 150 : 100;
        ASSERT_TRUE(p.Run(background, {0, 0, FlatPlanes::kX, 20}));
        EXPECT_EQ(p.RegionAt(0, 0), label) << int(background);
        EXPECT_EQ(p.RegionAt(45, 5), label) << int(background);
        EXPECT_EQ(p.RegionAt(45, 25), 128) << int(background);
    }
}

TEST_F(Flat, ItsLogLinesCarryTheirFixedLineNumbers) {
    FlatPlanes p;
    vexo_test::TempDir dir;
    imva::DebugVarInitilize(1, dir.path().c_str());
    ASSERT_TRUE(p.Run(200, {0, 0, 100, 49}));
    imva::SetDebugWord(0);
    const std::string log = vexo_test::ReadFile(dir.file("DebugLog.Log"));
    for (const char* line : {"0:[lThreshold:5348] FlatColor in - backgroundcolor:200\n",
                             "0:[lThreshold:5691] FlatColor - confirmed area\n", "0:[lThreshold:6188] FlatColor out\n"})
        EXPECT_NE(log.find(line), std::string::npos) << line;
}

TEST_F(Flat, ShortOfMemoryTheFillSaysSo) {
    FlatPlanes p;
    imva::SetDebugWord(imva::kDebugMemory);
    imva::SetAllocationFailure(1);
    EXPECT_FALSE(p.Run(200, {0, 0, 100, 49}));
    imva::SetAllocationFailure(0);
    imva::SetDebugWord(0);
}

}  // namespace
