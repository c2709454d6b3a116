/* Skew projections: plain sums at 0 and 90 degrees, the normalisation, the
 * worked one-degree spread, and skewed lines that land in one counter. */
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "Zek/Zek.h"
#include "Zek/ZekLines.h"

namespace {

using namespace imva;

// Draws small 8-bit images in memory, runs ZekSkewProjection over a rectangle of them and compares
// the counters with sums or tables worked out by hand. Each call fills up to two pairs of buffers:
// steep with its row offsets in lines, and flat with its column offsets in cols. The last argument
// picks the pairs: 1 for the first, 2 for the second, 3 for both, and the tests pass null for a
// pair they don't request. Bufs holds the four buffers in one memory group, and V copies a result
// out for comparison.
constexpr uint64_t kGroup = 0x134;

// The destructor frees the whole group, not just the blocks of this object. When several Bufs live
// at once, as b, n and m do below, the first one destroyed releases the blocks of the others too,
// so none of them may be read after that.
struct Bufs {
    zek_s_Buf steep, lines, flat, cols;
    Bufs() {
        // The buffers start with no block and no capacity, so the first projection has to allocate
        // them.
        for (zek_s_Buf* b : {&steep, &lines, &flat, &cols}) ZekInitBuffer(b, nullptr, 0, 0, kGroup, kZekTracked);
    }
    ~Bufs() { ZekFreeGroup(1, kGroup); }
    // Copies the counters, so the vector stays valid when the buffer is refilled or freed.
    // iDataNumber counts 32-bit elements, not bytes.
    std::vector<int32_t> V(const zek_s_Buf& b) const {
        const int32_t* p = static_cast<const int32_t*>(b.cpBuf);
        return std::vector<int32_t>(p, p + b.iDataNumber);
    }
};

// The image borrows the pixels of px, which must outlive it and must not be resized. Lines follow
// each other without padding.
zek_s_Image Gray(std::vector<uint8_t>& px, int w, int h) {
    zek_s_Image i{};
    i.cpData = px.data(), i.iWidth = w, i.iHeight = h, i.iBytesPerLine = w, i.bBitsPerPixel = 8;
    return i;
}

TEST(ZekSkewProjection, PlainSumsAtZeroAndNinety) {
    std::mt19937 rng(1);
    const int w = 23, h = 17;
    std::vector<uint8_t> px(w * h);
    for (auto& p : px) p = uint8_t(rng() % 3 == 0 ? 112 : 0);
    const zek_s_Image img = Gray(px, w, h);
    const zek_s_Rect r{3, 20, 2, 15};
    std::vector<int32_t> cols(18, 0), rows(14, 0);
    for (int y = 2; y <= 15; ++y)
        for (int x = 3; x <= 20; ++x)
            if (px[y * w + x] & 112) ++cols[x - 3], ++rows[y - 2];
    for (int angle : {0, 90000, 180000, -180000}) {
        Bufs b;
        ASSERT_EQ(ZekSkewProjection(1, &img, &r, angle, 112, 1, &b.steep, &b.lines, &b.flat, &b.cols, 3), 0);
        EXPECT_EQ(b.V(b.steep), cols) << angle;
        EXPECT_EQ(b.V(b.flat), rows);
        // At these angles nothing is shifted, so both offset tables must be zero and the counters
        // are plain column and row sums.
        EXPECT_EQ(b.V(b.lines), std::vector<int32_t>(14, 0));
        EXPECT_EQ(b.V(b.cols), std::vector<int32_t>(18, 0));
    }
    /* Mode 2 counts the unmarked pixels, any other mode none. */
    Bufs b;
    ASSERT_EQ(ZekSkewProjection(1, &img, &r, 0, 112, 2, nullptr, nullptr, &b.flat, &b.cols, 2), 0);
    // Each row of the rectangle has 18 pixels, so the unmarked count is what the marked count
    // leaves over.
    for (int y = 0; y < 14; ++y) EXPECT_EQ(b.V(b.flat)[y], 18 - rows[y]);
    // The buffers still hold the counts of mode 2, so zeros here also show that a call clears old
    // results.
    ASSERT_EQ(ZekSkewProjection(1, &img, &r, 0, 112, 7, nullptr, nullptr, &b.flat, &b.cols, 2), 0);
    EXPECT_EQ(b.V(b.flat), std::vector<int32_t>(14, 0));
}

TEST(ZekSkewProjection, OneDegreeSpreadAndNormalisation) {
    const int w = 1000, h = 5;
    std::vector<uint8_t> px(w * h, 0);
    const zek_s_Image img = Gray(px, w, h);
    const zek_s_Rect r{0, w - 1, 0, h - 1};
    Bufs b;
    ASSERT_EQ(ZekSkewProjection(1, &img, &r, 1000, 1, 2, nullptr, nullptr, &b.flat, &b.cols, 2), 0);
    // tan(1 degree) is about 0.01746, so 1000 columns drift by about 17.46 rows. That adds 17
    // counters to the 5 rows, 22 in all.
    EXPECT_EQ(b.flat.iDataNumber, h + 17);
    const auto off = b.V(b.cols);
    // The first column is pushed down furthest and the last one not at all, which keeps every
    // counter index at zero or above.
    EXPECT_EQ(off.front(), 17);
    EXPECT_EQ(off.back(), 0);
    for (int c = 1; c < w; ++c) ASSERT_LE(off[c], off[c - 1]);
    /* -1000 is 179000: offsets rise from 0. */
    Bufs n, m;
    ASSERT_EQ(ZekSkewProjection(1, &img, &r, -1000, 1, 2, nullptr, nullptr, &n.flat, &n.cols, 2), 0);
    ASSERT_EQ(ZekSkewProjection(1, &img, &r, 179000, 1, 2, nullptr, nullptr, &m.flat, &m.cols, 2), 0);
    EXPECT_EQ(n.V(n.cols), m.V(m.cols));
    EXPECT_EQ(n.V(n.cols).front(), 0);
    EXPECT_EQ(n.V(n.cols).back(), 17);
}

TEST(ZekSkewProjection, OffsetsRoundHalfUp) {
    /* Steps whose products leave a remainder of exactly 49999 (26.565
     * degrees: step 49999, row 1) or 50000 (5.711 degrees: step 10000, row
     * 5): the first rounds down, the second up. Each angle gives both
     * projections, one below and one above the right angle, over a fully
     * marked square. */
    struct Case {
        int32_t angle, side;
        std::vector<int32_t> lines, steep, cols, flat;
    };
    // Step 10000 over rows 0 to 10: rows 0 to 4 stay below half and give 0, row 5 reaches 50000
    // and gives 1. fall is the same table taken from its largest offset, 1 - rise.
    const std::vector<int32_t> rise{0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1}, fall{1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0};
    // Eleven full rows of 11 spread over 12 counters. With rise, five rows have offset 0 and six
    // have offset 1, so the first counter gets 5 and the last 6. down is the mirrored result for
    // fall.
    const std::vector<int32_t> up{5, 11, 11, 11, 11, 11, 11, 11, 11, 11, 11, 6};
    const std::vector<int32_t> down{6, 11, 11, 11, 11, 11, 11, 11, 11, 11, 11, 5};
    // The angles pair up to 90 degrees, so the second of a pair expects the row tables of the
    // first as its column tables and the reverse.
    const Case cases[] = {
        {5711, 11, rise, up, fall, down},
        {84289, 11, fall, down, rise, up},
        {26565, 3, {0, 0, 1}, {2, 3, 3, 1}, {1, 1, 0}, {1, 3, 3, 2}},
        {63435, 3, {1, 1, 0}, {1, 3, 3, 2}, {0, 0, 1}, {2, 3, 3, 1}},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> px(size_t(c.side) * c.side, 112);
        const zek_s_Image img = Gray(px, c.side, c.side);
        const zek_s_Rect r{0, c.side - 1, 0, c.side - 1};
        Bufs b;
        ASSERT_EQ(ZekSkewProjection(1, &img, &r, c.angle, 112, 1, &b.steep, &b.lines, &b.flat, &b.cols, 3), 0);
        EXPECT_EQ(b.V(b.lines), c.lines) << c.angle;
        EXPECT_EQ(b.V(b.steep), c.steep) << c.angle;
        EXPECT_EQ(b.V(b.cols), c.cols) << c.angle;
        EXPECT_EQ(b.V(b.flat), c.flat) << c.angle;
    }
}

TEST(ZekSkewProjection, SkewedLinesLandInOneCounter) {
    /* A line drawn at the angle (y = c + x tan for a flat line, x = c + y /
     * tan for a steep one) projects into at most two
     * neighbouring counters that hold all its pixels. */
    const int w = 400, h = 400;
    for (int angle : {1000, 3000, 10000, 170000, 177500, 80000, 100000, 60000}) {
        std::vector<uint8_t> px(w * h, 0);
        const double deg = angle / 1000.0, t = std::tan(deg * M_PI / 180);
        int count = 0;
        // Lines within 45 degrees of the horizontal are drawn one pixel per column, the others one
        // per row. So every i sets a different pixel, and count equals the number of marked
        // pixels.
        const bool flat = angle < 45000 || angle >= 135000;
        for (int i = 0; i < 400; ++i) {
            int x, y;
            if (flat) {
                x = i, y = int(std::lround(200 + i * t));
            } else {
                y = i, x = int(std::lround(200 + i / t));
            }
            // The 60 degree line runs out at the right edge: x = 200 + 399 x 0.577 is about 430.
            // Pixels outside are neither drawn nor counted.
            if (x < 0 || y < 0 || x >= w || y >= h) continue;
            px[y * w + x] = 1;
            ++count;
        }
        const zek_s_Image img = Gray(px, w, h);
        const zek_s_Rect r{0, w - 1, 0, h - 1};
        Bufs b;
        ASSERT_EQ(ZekSkewProjection(1, &img, &r, angle, 1, 1, &b.steep, &b.lines, &b.flat, &b.cols, 3), 0);
        const auto v = b.V(flat ? b.flat : b.steep);
        int best = 0;
        // Drawing and projecting round separately, so a pixel can miss its counter by one.
        // Counters can't be negative, so a neighbouring pair that reaches count proves the rest
        // are empty.
        for (size_t i = 0; i + 1 < v.size(); ++i) best = std::max(best, v[i] + v[i + 1]);
        EXPECT_EQ(best, count) << angle;
    }
}

TEST(ZekSkewProjection, ReusesALargeEnoughBuffer) {
    std::vector<uint8_t> px(10 * 10, 1);
    const zek_s_Image img = Gray(px, 10, 10);
    const zek_s_Rect r{0, 9, 0, 9};
    Bufs b;
    ASSERT_EQ(ZekSkewProjection(1, &img, &r, 0, 1, 1, &b.steep, &b.lines, nullptr, nullptr, 1), 0);
    void* block = b.steep.cpBuf;
    const zek_s_Rect small{0, 4, 0, 4};
    ASSERT_EQ(ZekSkewProjection(1, &img, &small, 0, 1, 1, &b.steep, &b.lines, nullptr, nullptr, 1), 0);
    EXPECT_EQ(b.steep.cpBuf, block);
    EXPECT_EQ(b.V(b.steep), std::vector<int32_t>(5, 5));
    // Element 7 lies beyond the five results but inside the ten of the first call, which left 10
    // there.
    EXPECT_EQ(static_cast<int32_t*>(block)[7], 0) << "the whole capacity is cleared";
}

}  // namespace
