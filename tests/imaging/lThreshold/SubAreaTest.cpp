/* The region analysis's pixel routines: packing, local means against a
 * direct sum, result codes with the lone-pixel fix, and edge directions. */
#include <gtest/gtest.h>

#include <vector>

#include "lThreshold/LTInternal.h"

namespace {

using namespace imva::lt;

TEST(SubArea, PacksWholeBytesAndLeavesTheRestOfTheRow) {
    // With 1001 pixels a row only 1001 / 8 = 125 bytes can be filled. The last pixel has no whole
    // byte, so byte 125 must keep its 0x5A: the count is not rounded up and the tail of the row is
    // not cleared.
    const int32_t inbytes = 1001, outbytes = 126, rows = 3;
    std::vector<uint8_t> in(size_t(inbytes) * rows);
    // The row number is added in, and 1001 * 37 is no multiple of 256, so the rows differ and one
    // read from a wrong offset shows up.
    for (size_t i = 0; i < in.size(); ++i) in[i] = uint8_t((i * 37 + i / inbytes) % 256);
    std::vector<uint8_t> out(size_t(outbytes) * rows, 0x5A);
    EXPECT_EQ(GraySubArea2BW(out.data(), in.data(), rows, inbytes, outbytes, 128, 255, nullptr, 0), 0);
    for (int r = 0; r < rows; ++r) {
        for (int j = 0; j < 125; ++j)
            for (int bit = 0; bit < 8; ++bit)
                ASSERT_EQ((out[r * outbytes + j] >> (7 - bit)) & 1, in[size_t(r) * inbytes + 8 * j + bit] >= 128)
                    << r << "," << j;
        EXPECT_EQ(out[r * outbytes + 125], 0x5A);
    }
    /* A bordered area starts at the border and keeps its rows apart. */
    const int32_t border = 2, w = 16;
    std::vector<uint8_t> framed(size_t(w + 2 * border) * (2 + 2 * border), 0);
    for (int r = 0; r < 2; ++r)
        for (int x = 0; x < w; ++x) framed[size_t(r + border) * (w + 2 * border) + x + border] = x % 3 ? 200 : 10;
    std::vector<uint8_t> packed(4, 0);
    GraySubArea2BW(packed.data(), framed.data(), 2, w, 2, 100, 255, nullptr, border);
    // Columns 0, 3, 6 and so on are dark: the first eight give 01101101, 0x6D, and columns 8 to 15
    // give 10110110, 0xB6. The second row starts the pattern again, so packed[2] is 0x6D only if
    // the four border bytes between the rows are skipped.
    EXPECT_EQ(packed[0], 0x6D);
    EXPECT_EQ(packed[1], 0xB6);
    EXPECT_EQ(packed[2], 0x6D);
    EXPECT_EQ(GraySubArea2BW(packed.data(), framed.data(), 0, w, 2, 100, 255, nullptr, border), 0);
}

TEST(SubArea, LocalMeansAreTheSquaresAroundEachPixel) {
    const uint32_t W = 13, b = 3, n = 4, Wp = W + 2 * b;
    std::vector<uint8_t> work(size_t(Wp) * (n + 2 * b));
    for (size_t i = 0; i < work.size(); ++i) work[i] = uint8_t((i * 53 + 7) % 251);
    std::vector<uint32_t> means(size_t(Wp) * n, 0);
    AroundPixelValue(work.data(), means.data(), W, b, n);
    for (uint32_t i = 0; i < n; ++i)
        for (uint32_t x = 0; x < W; ++x) {
            uint32_t sum = 0;
            // The square is 2 * b = 6 pixels a side and not centred: the pixel sits at row i + 3,
            // column x + 3 of the padded page, so the window reaches two back and three forward.
            // That is 36 = 4 * b * b samples, and the mean is cut, not rounded.
            for (uint32_t r = i + 1; r <= i + 2 * b; ++r)
                for (uint32_t c = x + 1; c <= x + 2 * b; ++c) sum += work[size_t(r) * Wp + c];
            // Rows of means keep the side borders of the work page but have no border rows above
            // them, hence i here and not i + b.
            ASSERT_EQ(means[size_t(i) * Wp + x + b], sum / (4 * b * b)) << i << "," << x;
        }
}

TEST(SubArea, ResultCodesFollowRegionAndLocalLevels) {
    const int32_t W = 6, b = 1, k = 1, TW = W + 2, Wp = W + 2 * b;
    uint8_t T1[256], T2[256];
    // For a local mean of 100 the tables hold 93 and 89. The 90 under mark 0x4D lies between them,
    // and its expected 0 agrees with the first table only.
    for (int v = 0; v < 256; ++v) T1[v] = uint8_t(v * 279 / 300), T2[v] = uint8_t(v * 267 / 300);
    // A mean of 300 is more than bytes can average and past the end of the 256 entries, so the two
    // rows that have it must be decided by the region level. For region 127 the cut falls between
    // 95, dark, and 96.
    const struct {
        uint8_t v;
        uint32_t u;
        uint8_t region, mark, expected;
    } cases[] = {
        {100, 100, 0xFF, 0x81, 255}, {80, 100, 0xFF, 0x81, 0},   {96, 300, 127, 0xFE, 164}, {95, 300, 127, 0xFE, 64},
        {77, 10, 0x80, 0x81, 77},    {90, 100, 0xFF, 0x4D, 0},   {95, 100, 0xFF, 0x4D, 255}, {120, 100, 130, 0x81, 32},
        {140, 100, 130, 0x81, 129},  {140, 100, 0xFF, 0xFE, 255},
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> work(size_t(Wp) * 3, c.v), region(size_t(TW) * 3, c.region), mark(size_t(TW) * 3, c.mark);
        std::vector<uint32_t> means(size_t(Wp), c.u);
        std::vector<uint8_t> result(W, 0xAA);
        // The page rectangle starts at column 1, so column 0 must get the plain pixel. The 0xAA
        // fill shows whether it was written at all.
        ProcessThresholdFast(work.data(), means.data(), result.data(), region.data(), mark.data(), T1, T2, 1, W, 0, W,
                             1, b, k, TW);
        EXPECT_EQ(result[0], c.v);  /* left of the page rectangle */
        EXPECT_EQ(result[3], c.expected) << int(c.v) << " " << c.u << " " << int(c.region) << " " << int(c.mark);
    }
}

TEST(SubArea, ALoneDarkPixelTurnsWhiteOnceItsNeighboursAreKnown) {
    const int32_t W = 5, H = 5, b = 1, k = 1, TW = W + 2, Wp = W + 2 * b;
    std::vector<uint8_t> work(size_t(Wp) * (H + 2 * b), 200);
    work[size_t(2 + b) * Wp + 2 + b] = 20;
    std::vector<uint8_t> region(size_t(TW) * (H + 2), 0xFF), mark(size_t(TW) * (H + 2), 0xFE);
    std::vector<uint32_t> means(size_t(Wp) * H, 300);
    uint8_t T[256] = {};
    std::vector<uint8_t> result(size_t(W) * H, 0);
    /* Region 100 everywhere: 20 is dark (64), 200 light (164). */
    std::fill(region.begin(), region.end(), 100);
    ProcessThresholdFast(work.data(), means.data(), result.data(), region.data(), mark.data(), T, T, 0, W, 0, W, H,
                         b, k, TW);
    // The fix replaces the dark code 64 by full white, 255, not by the 164 its light neighbours
    // carry.
    EXPECT_EQ(result[2 * W + 2], 255);
    EXPECT_EQ(result[1 * W + 1], 164);
    /* A dark pair is no lone pixel. */
    work[size_t(2 + b) * Wp + 3 + b] = 20;
    ProcessThresholdFast(work.data(), means.data(), result.data(), region.data(), mark.data(), T, T, 0, W, 0, W, H,
                         b, k, TW);
    // This cell held 255 after the first call, so 64 also proves that the second call wrote it
    // again.
    EXPECT_EQ(result[2 * W + 2], 64);
    EXPECT_EQ(result[2 * W + 3], 64);
}

TEST(SubArea, BackgroundCellsTakeTheDirectionOfTheirFirstMark) {
    const int32_t TW = 5, TH = 5;
    std::vector<uint8_t> map(TW * TH, 0xFE), scratch(TW * TH);
    map[2 * TW + 1] = 0x81;  /* left of the centre */
    map[3 * TW + 2] = 0x4D;  /* below it */
    MarkEdgeNeighbours(map.data(), scratch.data(), TW, TH, 0);
    // Two neighbours are marked, and the code is that of the left one, so the left is looked at
    // before the one below.
    EXPECT_EQ(map[2 * TW + 2], 128);
    EXPECT_EQ(map[0], 0xFE);  /* the frame keeps its values */

    std::vector<uint8_t> lower(TW * TH, 0xFE);
    lower[3 * TW + 1] = 0x81, lower[3 * TW + 3] = 0x4D;
    MarkEdgeNeighbours(lower.data(), scratch.data(), TW, TH, 0);
    EXPECT_EQ(lower[2 * TW + 2], 2);
    /* Codes written in the pass are not read by it. */
    EXPECT_EQ(lower[1 * TW + 2], 0xFE);
}

}  // namespace

namespace {

struct EdgePage {
    int64_t TW = 70, TH = 70, b = 4;
    std::vector<uint8_t> thumb = std::vector<uint8_t>(70 * 70, 200);
    std::vector<uint16_t> E33 = std::vector<uint16_t>(70 * 70, 0), E55 = std::vector<uint16_t>(70 * 70, 0);
    // The paper is the thumbnail less a margin of b = 4 on each side, and the loops below look at
    // those pixels only.
    imva::lt::Rect64 paper{4, 4, 66, 66};
    int32_t V[10] = {};
    uint32_t method = 7;
    imva::lt::RegionLevels levels{};

    bool Mark(int32_t dyt) {
        return MarkRegionEdges(thumb.data(), TW, TH, b, paper, dyt, V, E33.data(), E55.data(), &method, &levels);
    }
    // The marks are bytes laid over the 16-bit buffer: 4900 of them fill the first half of its
    // 9800 bytes, so the index must not be doubled.
    uint8_t At(int64_t x, int64_t y) const { return reinterpret_cast<const uint8_t*>(E33.data())[y * TW + x]; }
};

TEST(RegionEdges, AUniformPageIsAllBackground) {
    EdgePage p;
    EXPECT_FALSE(p.Mark(40));
    EXPECT_EQ(p.levels.edgeLevel33, 4);  /* the empty tail ends the peak at bin 4 */
    EXPECT_EQ(p.levels.markLevel33, 24);
    EXPECT_EQ(p.method, 7u);
    for (int64_t y = 4; y < 66; ++y)
        for (int64_t x = 4; x < 66; ++x) ASSERT_EQ(p.At(x, y), 0xFE) << x << "," << y;
}

TEST(RegionEdges, ADarkBoxIsOutlinedByStrongEdges) {
    EdgePage p;
    for (int64_t y = 30; y < 40; ++y)
        for (int64_t x = 30; x < 40; ++x) p.thumb[y * p.TW + x] = 30;
    p.Mark(20);
    int strong = 0;
    for (int64_t y = 4; y < 66; ++y)
        for (int64_t x = 4; x < 66; ++x) {
            const uint8_t m = p.At(x, y);
            ASSERT_TRUE(m == 0xFE || m == 0x81 || m == 0x4D) << int(m);
            // The box covers 30 to 39. Marks may lie up to three pixels outside it, 27 to 42, and
            // anywhere inside except the four centre pixels, which are too far from the outline.
            const bool nearEdge = x >= 27 && x <= 42 && y >= 27 && y <= 42 && !(x >= 34 && x <= 35 && y >= 34 && y <= 35);
            if (!nearEdge) EXPECT_EQ(m, 0xFE) << x << "," << y;
            strong += m == 0x4D;
        }
    // The outermost ring of the box alone has 36 pixels, so this asks for a real outline without
    // fixing how the corners come out.
    EXPECT_GT(strong, 20);
}

}  // namespace
