/* The backend's pixel operations against plain per-pixel computations of
 * their rules, on small random and hand-made pages. */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "FailingAllocations.h"
#include "OvraImageProc/ImageOps.h"

using namespace ovrsane;

namespace {

// Runs each pixel operation on a small buffer and compares the outcome with bytes written by hand
// or recomputed pixel by pixel in the test. A seeded generator makes the input repeatable, and a
// helper builds the geometry record that fits it. Operations that work in place overwrite both
// pixels and record, so a test keeps a copy of the source and reads the result with the stride the
// call left in the record. The blur writes to a separate destination, and the border extension
// hands back a buffer that the test must free.
std::vector<uint8_t> Random(size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    std::vector<uint8_t> v(n);
    for (auto& b : v) b = (uint8_t)rng();
    return v;
}

// Rows are packed without padding to a word: 13 pixels take 2 bytes at 1 bit, where the width is
// rounded up to whole bytes, 13 at 8 bits and 39 at 24 bits.
Image_Info Info(uint32_t w, uint32_t h, int bpp) {
    uint32_t bpl = bpp == 1 ? (w + 7) / 8 : w * bpp / 8;
    return Image_Info{w, h, bpl, (uint16_t)bpp, 300};
}

// The leftmost pixel sits in the highest bit: x = 10 reads byte 1 shifted right by 5. The shift
// binds tighter than the mask, so the result is a single bit.
bool Bit(const uint8_t* row, uint32_t x) { return row[x / 8] >> (7 - x % 8) & 1; }

TEST(ImageOps, InvertFlipsEveryByteIncludingTheTail) {
    // Seven bytes are no multiple of four or eight, so code that inverts whole words has leftover
    // bytes to handle one by one.
    std::vector<uint8_t> v = {0, 1, 2, 3, 0xF0, 0x0F, 0xFF};
    InvertImage(v.data(), 7);
    EXPECT_EQ(v, (std::vector<uint8_t>{0xFF, 0xFE, 0xFD, 0xFC, 0x0F, 0xF0, 0x00}));
}

TEST(ImageOps, GreyAndColourConversions) {
    std::vector<uint8_t> px = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255};
    Image_Info i = Info(4, 1, 24);
    ColorToGray(px.data(), &i);
    // The expected values fit weights of 3, 6 and 1 tenths, rounded down: 765 / 10 = 76, 1530 / 10
    // = 153, 255 / 10 = 25. The grey bytes are packed at the start of the same buffer.
    EXPECT_EQ(std::vector<uint8_t>(px.begin(), px.begin() + 4), (std::vector<uint8_t>{76, 153, 25, 255}));
    EXPECT_EQ(i.BytesPerLine, 4u);
    EXPECT_EQ(i.BitsPerPixel, 8);

    const uint32_t W = 10, H = 3;
    std::vector<uint8_t> g = Random(W * H, 1);
    // These two values pin the edge of the threshold 128: a pixel of 128 becomes a set bit, one of
    // 127 a clear bit.
    g[0] = 128;
    g[1] = 127;
    std::vector<uint8_t> src = g;
    Image_Info gi = Info(W, H, 8);
    GrayToBW(g.data(), &gi, 128);
    EXPECT_EQ(gi.BytesPerLine, 2u);
    for (uint32_t y = 0; y < H; ++y)
        for (uint32_t x = 0; x < W; ++x)
            EXPECT_EQ(Bit(g.data() + y * 2, x), src[y * W + x] >= 128) << x << "," << y;

    // Mode m keeps byte m - 1 of each pixel and ignores the other two, so with mode 2 pixel 4
    // takes its grey from byte 13.
    for (int mode : {1, 2, 3}) {
        std::vector<uint8_t> c = Random(5 * 2 * 3, mode);
        std::vector<uint8_t> orig = c;
        Image_Info ci = Info(5, 2, 24);
        DropColorToGray(c.data(), &ci, mode);
        for (int p = 0; p < 10; ++p) EXPECT_EQ(c[p], orig[3 * p + mode - 1]);
        EXPECT_EQ(ci.BitsPerPixel, 8);
    }
    // Modes outside 1 to 3 must change neither the pixels nor the record. A record already
    // switched to 8 bits would make the caller read colour data as grey.
    for (int mode : {0, 4, 5}) {
        std::vector<uint8_t> c = Random(30, 9);
        std::vector<uint8_t> orig = c;
        Image_Info ci = Info(5, 2, 24);
        EXPECT_EQ(DropColorToGray(c.data(), &ci, mode), 0);
        EXPECT_EQ(c, orig);
        EXPECT_EQ(ci.BitsPerPixel, 24);
    }
}

TEST(ImageOps, BWToGrayWidensBits) {
    const uint8_t src[2] = {0xA0, 0x80};  /* 10 pixels: 1 0 1 0 0 0 0 0 | 1 0 */
    uint8_t dst[10];
    // The destination has room for exactly ten bytes, so the six unused bits of the second source
    // byte must not be widened as well.
    BWToGray(dst, src, 10, 1);
    const uint8_t want[10] = {255, 0, 255, 0, 0, 0, 0, 0, 255, 0};
    EXPECT_EQ(0, memcmp(dst, want, 10));
}

/* The quarter and half turns and the mirror by coordinate mapping, for every depth. */
TEST(ImageOps, TurnsAndMirrorMapEveryPixel) {
    for (int bpp : {1, 8, 24}) {
        const uint32_t W = 13, H = 11;
        Image_Info info = Info(W, H, bpp);
        const size_t size = (size_t)info.BytesPerLine * H;
        std::vector<uint8_t> src = Random(size, bpp);
        auto get = [&](const std::vector<uint8_t>& img, const Image_Info& i, uint32_t x, uint32_t y, int c) -> int {
            const uint8_t* row = img.data() + (size_t)y * i.BytesPerLine;
            return i.BitsPerPixel == 1 ? Bit(row, x) : row[x * (i.BitsPerPixel / 8) + c];
        };
        const int ch = bpp == 24 ? 3 : 1;
        for (int kind = 0; kind < 4; ++kind) {
            // A turned page can need more room than its source: at 1 bit, 11 rows of 2 bytes turn
            // into 13 rows of 2 bytes, 26 instead of 22. The turns work in place, so the caller
            // has to provide the spare bytes.
            std::vector<uint8_t> img(size + W * 3 + 64);
            memcpy(img.data(), src.data(), size);
            Image_Info i = info;
            long r = kind == 0 ? RotateCW90Image(img.data(), &i) : kind == 1 ? RotateCCW90Image(img.data(), &i)
                   : kind == 2 ? Rotate180Image(img.data(), &i) : MirrorImage(img.data(), &i);
            ASSERT_EQ(r, 0);
            for (uint32_t y = 0; y < H; ++y)
                for (uint32_t x = 0; x < W; ++x)
                    for (int c = 0; c < ch; ++c) {
                        uint32_t nx, ny;
                        // Source column x becomes row x, and the top row becomes the right column:
                        // pixel (0, 0) lands at (10, 0) on the turned page, which is 11 wide. The
                        // opposite turn sends it to (0, 12).
                        if (kind == 0) { nx = H - 1 - y; ny = x; }
                        else if (kind == 1) { nx = y; ny = W - 1 - x; }
                        else if (kind == 2) { nx = W - 1 - x; ny = H - 1 - y; }
                        else { nx = W - 1 - x; ny = y; }
                        // Reversing both bytes of such a row would bring its three padding bits to
                        // the front, so pixel x would land at 15 - x and not at the 12 - x
                        // computed here.
                        if (bpp == 1 && kind >= 2) continue; /* whole-byte mirror of a 13-pixel row: below */
                        // The result is read through the record the call updated, so a wrong
                        // stride or width shows up here as misplaced pixels.
                        ASSERT_EQ(get(img, i, nx, ny, c), get(src, info, x, y, c))
                            << "bpp " << bpp << " kind " << kind << " at " << x << "," << y;
                    }
            if (kind < 2) {
                EXPECT_EQ(i.Width, H);
                EXPECT_EQ(i.Height, W);
            }
        }
    }
    /* a 1-bit row holding 0x01 mirrors to 0x80; of three bytes the middle one keeps its place, its bits reversed */
    uint8_t one = 0x01;
    Image_Info bi = Info(8, 1, 1);
    MirrorImage(&one, &bi);
    EXPECT_EQ(one, 0x80);
    // The outer bytes swap places and each is reversed: 0xC0 comes first as 0x03 and 0x01 last as
    // 0x80. An odd count matters because a loop that only swaps pairs would miss the middle byte.
    uint8_t three[3] = {0x01, 0x0E, 0xC0};
    Image_Info ti = Info(24, 1, 1);
    MirrorImage(three, &ti);
    EXPECT_EQ(std::vector<uint8_t>(three, three + 3), (std::vector<uint8_t>{0x03, 0x70, 0x80}));
}

TEST(ImageOps, QuarterTurnOfThirteenOneBitRowsKeepsEveryRow) {
    // Thirteen rows are one group of eight and a rest of five, so code that turns eight rows at a
    // time has to treat the rest separately. The result takes 8 rows of 2 bytes, more than the 13
    // bytes of the source.
    Image_Info i = Info(8, 13, 1);
    std::vector<uint8_t> img(64, 0);
    img[12] = 0xFF; /* the last row */
    RotateCW90Image(img.data(), &i);
    EXPECT_EQ(i.Width, 13u);
    EXPECT_EQ(i.BytesPerLine, 2u);
    for (uint32_t y = 0; y < 8; ++y) EXPECT_TRUE(Bit(img.data() + y * 2, 0)) << y; /* row 12 lands in column 0 */
}

/* The threshold table at its written values: given rows, the band, shifted
 * and tiled patterns, the copies and the sets of levels. */
TEST(ImageOps, HalftoneTableHoldsItsPatterns) {
    const struct { int pattern, row; uint8_t v[8]; } rows[] = {
        {0, 0, {127, 201, 174, 147, 120, 46, 73, 100}}, {0, 1, {103, 83, 56, 110, 137, 157, 184, 130}},
        {3, 0, {127, 46, 154, 26, 134, 53, 161, 19}},    {7, 0, {45, 155, 234, 237, 81, 165, 233, 236}},
        {13, 0, {202, 194, 186, 178, 74, 66, 58, 50}},   {14, 0, {82, 178, 98, 50, 90, 186, 106, 58}},
        {15, 0, {6, 238, 62, 222, 10, 226, 50, 210}},
    };
    for (const auto& r : rows)
        for (int c = 0; c < 8; ++c) EXPECT_EQ(HTTABLE[r.pattern][r.row][c], r.v[c]) << r.pattern << "/" << r.row;
    // Column offsets for pattern 1, added to a row step of 27 that starts at row 4: row 0, column
    // 0 gives 16 + 27 * 4 + 3 = 127, and row 4 starts again at 19.
    const int d[8] = {3, 16, 6, 20, 10, 23, 0, 13};
    const uint8_t tiles[3][4][4] = {{{124, 137, 97, 110}, {29, 151, 83, 16}, {43, 164, 70, 56}, {191, 178, 218, 205}},
                                    {{124, 97, 56, 137}, {83, 43, 178, 110}, {29, 164, 205, 70}, {151, 191, 218, 16}},
                                    {{191, 70, 124, 178}, {205, 151, 97, 218}, {83, 29, 43, 164}, {137, 16, 56, 110}}};
    for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 8; ++c) {
            EXPECT_EQ(HTTABLE[1][r][c], 16 + 27 * ((r + 4) % 8) + d[c]) << r << "," << c;
            // Pattern 2 is pattern 1 with rows and columns exchanged, so a change to one needs the
            // same change in the other.
            EXPECT_EQ(HTTABLE[2][r][c], HTTABLE[1][c][r]);
            // The lower half of pattern 3 is its upper half moved by four columns: row 0 has 134
            // in column 4, so row 4 begins with 134.
            if (r < 4) EXPECT_EQ(HTTABLE[3][r + 4][c], HTTABLE[3][r][(c + 4) % 8]);
            for (int t = 0; t < 3; ++t) EXPECT_EQ(HTTABLE[4 + t][r][c], tiles[t][r % 4][c % 4]) << 4 + t;
            EXPECT_EQ(HTTABLE[12][r][c], HTTABLE[0][r][c]);
            // Patterns 8 to 11 repeat 3 to 6 entry by entry, so an edit to one of the pair alone
            // fails here.
            for (int p = 3; p <= 6; ++p) EXPECT_EQ(HTTABLE[p + 5][r][c], HTTABLE[p][r][c]) << p;
            EXPECT_GE(HTTABLE[7][r][c], 45);
            EXPECT_LE(HTTABLE[7][r][c], 245);
        }
    bool level64[256] = {}, level16[256] = {};
    // Integer division makes the steps uneven: k = 1 gives 16 + 3 = 19 and k = 63 gives 16 + 212 =
    // 228. The coarser set below takes every fourth of these levels, such as 29 for k = 1.
    for (int k = 0; k < 64; ++k) level64[16 + 27 * k / 8] = true;
    for (int k = 0; k < 16; ++k) level16[16 + 27 * k / 2] = true;
    for (int p = 0; p <= 12; ++p) {
        // Pattern 7 does not keep to these levels; its first row and its band from 45 to 245 are
        // checked above.
        if (p == 7) continue;
        for (int r = 0; r < 8; ++r)
            for (int c = 0; c < 8; ++c) {
                const uint8_t v = HTTABLE[p][r][c];
                EXPECT_TRUE(level64[v]) << p << ": " << int(v);
                if ((p >= 4 && p <= 6) || (p >= 9 && p <= 11)) EXPECT_TRUE(level16[v]) << p << ": " << int(v);
            }
    }
    for (int p = 13; p <= 15; ++p) {
        std::vector<uint8_t> v(&HTTABLE[p][0][0], &HTTABLE[p][0][0] + 64);
        std::sort(v.begin(), v.end());
        // Sorted, the 64 entries must be 2, 6, 10 and so on up to 254. This proves that each
        // threshold occurs exactly once, whatever its place in the pattern.
        for (int k = 0; k < 64; ++k) ASSERT_EQ(v[k], 4 * k + 2) << p;
    }
}

TEST(ImageOps, HalftoneAndDiffusion) {
    // One more than 16 columns and 8 rows, so the 8 x 8 pattern has to repeat in both directions
    // and each output row needs a third byte for a single pixel.
    const uint32_t W = 17, H = 9;
    std::vector<uint8_t> src = Random(W * H, 5);
    for (int pattern : {-3, 0, 4, 7, 13, 15}) {
        std::vector<uint8_t> img = src;
        Image_Info i = Info(W, H, 8);
        DoHalftone(img.data(), &i, pattern);
        // Negative pattern numbers count as pattern 0. The comparison below is strict, so a pixel
        // equal to its threshold gives a clear bit, unlike in GrayToBW.
        const int p = pattern < 0 ? 0 : pattern;
        for (uint32_t y = 0; y < H; ++y)
            for (uint32_t x = 0; x < W; ++x)
                ASSERT_EQ(Bit(img.data() + y * i.BytesPerLine, x), src[y * W + x] > HTTABLE[p][y % 8][x % 8])
                    << pattern << " " << x << "," << y;
    }
    /* Floyd-Steinberg in integers, written out plainly. */
    std::vector<int> e(src.begin(), src.end());
    std::vector<int> bits(W * H);
    for (uint32_t y = 0; y < H; ++y)
        for (uint32_t x = 0; x < W; ++x) {
            // A reference into the working copy, so the value already includes the errors passed
            // on by the pixels before it. The scan order is therefore part of the result.
            int& p = e[y * W + x];
            // A value of 100 turns black with an error of 100, which passes on 43, 18, 31 and 6;
            // the 2 lost to rounding are not made up for.
            int nv = p >= 128 ? 255 : 0, err = p - nv;
            auto add = [&](int xx, int yy, int num) {
                // Shares that fall beside or below the page are dropped and not given to other
                // neighbours. A row above cannot occur, as the offsets only point right or down.
                if (xx < 0 || xx >= (int)W || yy >= (int)H) return;
                int& q = e[yy * W + xx];
                // Each share is limited to 0 to 255 as it is added, not once at the end, so
                // clipped amounts are gone for later shares. The division rounds toward zero for
                // negative errors too.
                q = std::min(255, std::max(0, q + err * num / 16));
            };
            add(x + 1, y, 7);
            add(x - 1, y + 1, 3);
            add(x, y + 1, 5);
            add(x + 1, y + 1, 1);
            bits[y * W + x] = nv == 255;
        }
    std::vector<uint8_t> img = src;
    Image_Info i = Info(W, H, 8);
    DoHalftone(img.data(), &i, 16);
    for (uint32_t y = 0; y < H; ++y)
        for (uint32_t x = 0; x < W; ++x) ASSERT_EQ(Bit(img.data() + y * i.BytesPerLine, x), bits[y * W + x]);
    /* white and black pages for every pattern */
    for (int p = 0; p <= 16; ++p) {
        // 255 lies above every threshold and 0 above none, and in diffusion both leave an error of
        // 0, so the pages must stay uniform.
        std::vector<uint8_t> w(W * H, 255), b(W * H, 0);
        Image_Info iw = Info(W, H, 8), ib = Info(W, H, 8);
        DoHalftone(w.data(), &iw, p);
        DoHalftone(b.data(), &ib, p);
        for (uint32_t y = 0; y < H; ++y)
            for (uint32_t x = 0; x < W; ++x) {
                ASSERT_TRUE(Bit(w.data() + y * iw.BytesPerLine, x)) << p;
                ASSERT_FALSE(Bit(b.data() + y * ib.BytesPerLine, x)) << p;
            }
    }
}

/* Blur windows end at the current row; left of column 0 stands pixel 0,
 * right of the last pixel W-2 and then W-1; rows above the top repeat row 0. */
int BlurRef(const std::vector<uint8_t>& s, int W, int ch, int x, int y, int c, int intensity) {
    struct K { int rows, left, cols, div; std::vector<int> w; };
    // The index is the intensity; entry 0 is only a placeholder. Each divisor equals the sum of
    // its weights, for example 12 + 4 * 4 = 28, so an even area keeps its value.
    static const K ks[8] = {{0, 0, 0, 1, {}},
                            {1, 1, 3, 3, {1, 1, 1}},
                            {2, 1, 2, 4, {1, 1, 1, 1}},
                            {3, 1, 3, 16, {1, 1, 1, 2, 6, 2, 1, 1, 1}},
                            {3, 1, 3, 11, {1, 1, 1, 1, 3, 1, 1, 1, 1}},
                            {3, 1, 3, 9, {1, 1, 1, 1, 1, 1, 1, 1, 1}},
                            {4, 1, 4, 28, {1, 1, 1, 1, 1, 4, 4, 1, 1, 4, 4, 1, 1, 1, 1, 1}},
                            {4, 1, 4, 16, std::vector<int>(16, 1)}};
    const K& k = ks[intensity];
    int sum = 0;
    for (int r = 0; r < k.rows; ++r) {
        int yy = std::max(0, y - (k.rows - 1) + r);
        for (int q = 0; q < k.cols; ++q) {
            int xx = x - k.left + q;
            // With W = 9, a four-column window at x = 8 asks for columns 7, 8, 9 and 10 and reads
            // 7, 8, 7 and 8.
            int sx = xx < 0 ? 0 : xx == W ? W - 2 : xx == W + 1 ? W - 1 : xx;
            sum += k.w[r * k.cols + q] * s[(size_t)yy * W * ch + sx * ch + c];
        }
    }
    return sum / k.div;
}

TEST(ImageOps, BlurMatchesItsKernels) {
    for (int bpp : {8, 24}) {
        const int W = 9, H = 7, ch = bpp / 8;
        std::vector<uint8_t> src = Random((size_t)W * H * ch, 11 + bpp);
        for (int intensity = 1; intensity <= 9; ++intensity) {
            std::vector<uint8_t> dst(src.size(), 0);
            Image_Info i = Info(W, H, bpp);
            DoBlur(dst.data(), src.data(), (uint8_t)intensity, &i);
            // Intensities above 7 behave like 7, and the loop runs to 9 to show it.
            const int k = std::min(intensity, 7);
            for (int y = 0; y < H; ++y)
                for (int x = 0; x < W; ++x)
                    for (int c = 0; c < ch; ++c)
                        ASSERT_EQ(dst[(size_t)y * W * ch + x * ch + c], BlurRef(src, W, ch, x, y, c, k))
                            << "intensity " << intensity << " at " << x << "," << y;
        }
    }
    // Intensity 0 writes nothing: the destination keeps its ones and does not receive the source.
    std::vector<uint8_t> src(20, 9), dst(20, 1);
    Image_Info i = Info(20, 1, 8);
    DoBlur(dst.data(), src.data(), 0, &i);
    EXPECT_EQ(dst, std::vector<uint8_t>(20, 1));
}

TEST(ImageOps, SharpenMatchesItsRule) {
    const int W = 8, H = 6;
    for (int ch : {1, 3})
        for (int power : {4, 20}) {
            // Neighbours count with their values from before the filter. As the filter overwrites
            // its input, the reference must read an untouched copy.
            const std::vector<uint8_t> src = Random(W * H * ch, 3 + ch);
            std::vector<uint8_t> img = src;
            Image_Info i = Info(W, H, 8 * ch);
            EXPECT_EQ(DoImageSharpen(img.data(), (uint8_t)power, &i), 1);
            const int p = std::min(power, 9);
            auto at = [&](int x, int y, int c) {
                y = std::max(0, y);
                // Past the right edge, row 0 and the row repeated above it take pixel W - 2, other
                // rows W - 1. The test is made after y was limited, so row -1 follows the rule of
                // row 0.
                int sx = x < 0 ? 0 : x >= W ? (y == 0 ? W - 2 : W - 1) : x;
                return (int)src[(y * W + sx) * ch + c];
            };
            for (int y = 0; y < H - 1; ++y)
                for (int x = 0; x < W; ++x)
                    for (int c = 0; c < ch; ++c) {
                        int n = 0;
                        for (int dy = -1; dy <= 1; ++dy)
                            for (int dx = -1; dx <= 1; ++dx)
                                if (dx || dy) n += at(x + dx, y + dy, c);
                        // The centre weight less the eight neighbours equals the divisor, so even
                        // areas stay as they are. With p = 4, a centre of 100 among neighbours of
                        // 90 gives (1500 - 720) / 7 = 111. Limiting the power to 9 keeps the
                        // divisor at 2 or more.
                        int v = ((19 - p) * at(x, y, c) - n) / (11 - p);
                        ASSERT_EQ(img[(y * W + x) * ch + c], std::min(255, std::max(0, v))) << x << "," << y;
                    }
            /* the last row stays */
            EXPECT_EQ(0, memcmp(img.data() + (H - 1) * W * ch, src.data() + (H - 1) * W * ch, W * ch));
        }
    std::vector<uint8_t> flat(W * H, 77);
    Image_Info i = Info(W, H, 8);
    DoImageSharpen(flat.data(), 4, &i);
    EXPECT_EQ(flat, std::vector<uint8_t>(W * H, 77));
}

/* Without its row buffers the sharpen filter reports that it did nothing,
 * also on a page too short to filter. */
TEST(ImageOps, SharpenWithoutItsRowBuffersDoesNothing) {
    for (uint32_t H : {1u, 4u}) {
        const std::vector<uint8_t> orig = Random(8 * H, 11);
        std::vector<uint8_t> img = orig;
        Image_Info i = Info(8, H, 8);
        int r;
        {
            // The inner block ends the forced failures before the checks run, since a failing
            // check needs memory for its message.
            vexo_test::FailAllocations fail;
            r = DoImageSharpen(img.data(), 4, &i);
        }
        EXPECT_EQ(r, 0) << H;
        EXPECT_EQ(img, orig) << H;
    }
}

TEST(ImageOps, EdgeExtendGrowsByTheBorder) {
    Image_Info i = Info(16, 3, 1);
    std::vector<uint8_t> bw(2 * 3, 0xAA);
    uint8_t* out = nullptr;
    // At 1 bit the border of 10 becomes 16, so the image starts on a byte boundary: 16 + 2 * 16 =
    // 48 wide and 3 + 2 * 16 = 35 high, with the first image byte in row 16, byte 2.
    ASSERT_EQ(EdgeExtend(bw.data(), &out, &i, 0xFF, 0xFF, 0xFF, 10), 0);
    EXPECT_EQ(i.Width, 48u);
    EXPECT_EQ(i.Height, 35u);
    EXPECT_EQ(i.BytesPerLine, 6u);
    EXPECT_EQ(out[16 * 6 + 2], 0xAA);
    EXPECT_EQ(out[16 * 6 + 1], 0xFF);
    free(out);
    Image_Info c = Info(4, 2, 24);
    std::vector<uint8_t> col = Random(24, 4);
    ASSERT_EQ(EdgeExtend(col.data(), &out, &c, 1, 2, 3, 5), 0);
    EXPECT_EQ(c.Width, 14u);
    EXPECT_EQ(c.Height, 12u);
    // The first image row starts five rows of 42 bytes down and five pixels of 3 bytes in.
    EXPECT_EQ(0, memcmp(out + 5 * 42 + 15, col.data(), 12));
    EXPECT_EQ(out[0], 1);
    EXPECT_EQ(out[2], 3);
    free(out);
    /* 8 bits: border of the first fill byte, rows from column n on; another depth: no geometry */
    Image_Info g = Info(2, 1, 8);
    const uint8_t grey[2] = {10, 20};
    ASSERT_EQ(EdgeExtend(grey, &out, &g, 0xEE, 1, 2, 1), 0);
    EXPECT_EQ(g.Width, 4u);
    EXPECT_EQ(g.Height, 3u);
    EXPECT_EQ(g.BytesPerLine, 4u);
    EXPECT_EQ(std::vector<uint8_t>(out, out + 12),
              (std::vector<uint8_t>{0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 10, 20, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE}));
    free(out);
    Image_Info odd{4, 2, 8, 16, 300};
    const uint8_t words[16] = {};
    // The call returns 0 for this depth too; the zeroed geometry is what tells the caller that
    // there is no usable page.
    ASSERT_EQ(EdgeExtend(words, &out, &odd, 0, 0, 0, 3), 0);
    EXPECT_EQ(odd.Width, 0u);
    EXPECT_EQ(odd.Height, 0u);
    EXPECT_EQ(odd.BytesPerLine, 0u);
    free(out);
}

TEST(ImageOps, RegistrationLeavesSmallImagesAndGreysNeutralPixels) {
    std::vector<uint8_t> img = Random(4 * 10 * 3, 6);
    std::vector<uint8_t> orig = img;
    // A stride of 30 fits ten pixels of three bytes, so the 120 bytes are four rows of ten.
    EXPECT_EQ(RegistrationProcess(img.data(), 4, 10, 30), 0);
    EXPECT_EQ(img, orig);
    std::vector<uint8_t> page(7 * 7 * 3, 0);
    for (int i = 0; i < 49; ++i) { page[3 * i] = 200; page[3 * i + 1] = 100; page[3 * i + 2] = 100; }
    page[3 * (3 * 7 + 3)] = 90; /* centre pixel: first byte not above the others + 25 */
    page[3 * (3 * 7 + 3) + 1] = 100;
    page[3 * (3 * 7 + 3) + 2] = 110;
    RegistrationProcess(page.data(), 7, 7, 21);
    const uint8_t* c = &page[3 * (3 * 7 + 3)];
    EXPECT_EQ(c[0], 100);
    EXPECT_EQ(c[1], 100);
    EXPECT_EQ(c[2], 100);
    EXPECT_EQ(page[3 * (2 * 7 + 2)], 200); /* a reddish pixel with no dark neutral neighbour stays */
}

/* The centre of a reddish 7 x 7 page (200, 100, 100) with one neighbour
 * changed: a dark neutral neighbour (two to the right without the first -
 * third test), a dark row neighbour with third >= first, a dark column
 * neighbour with first <= second, and the first-byte rule at its edge. */
TEST(ImageOps, RegistrationGreysByItsNeighbourRules) {
    const struct { int dx, dy; uint8_t px[3]; uint8_t centre[3]; bool grey; } cases[] = {
        {2, 0, {100, 80, 60}, {200, 100, 100}, true},    {-2, 0, {100, 80, 60}, {200, 100, 100}, false},
        {0, 2, {100, 90, 80}, {200, 100, 100}, true},    {1, 0, {100, 50, 150}, {200, 100, 100}, true},
        {0, 1, {100, 50, 150}, {200, 100, 100}, false},  {0, -2, {100, 110, 10}, {200, 100, 100}, true},
        {1, 0, {128, 128, 128}, {200, 100, 100}, false}, {0, 0, {125, 100, 100}, {125, 100, 100}, true},
        {0, 0, {126, 100, 100}, {126, 100, 100}, false},
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> page(7 * 7 * 3);
        for (int i = 0; i < 49; ++i) memcpy(&page[3 * i], c.centre, 3);
        // The centre is pixel (3, 3), which leaves room for neighbours two steps away on every
        // side. For a case with offsets 0, 0 this writes the centre's own value again.
        memcpy(&page[3 * ((3 + c.dy) * 7 + 3 + c.dx)], c.px, 3);
        EXPECT_EQ(RegistrationProcess(page.data(), 7, 7, 21), 0);
        // The grey is the plain mean rounded down: 400 / 3 = 133 for the usual centre and 325 / 3
        // = 108 for the one starting with 125.
        const int m = (c.centre[0] + c.centre[1] + c.centre[2]) / 3;
        const uint8_t* p = &page[3 * (3 * 7 + 3)];
        if (c.grey) EXPECT_TRUE(p[0] == m && p[1] == m && p[2] == m) << c.dx << "," << c.dy;
        else EXPECT_TRUE(p[0] == c.centre[0] && p[1] == c.centre[1] && p[2] == c.centre[2]) << c.dx << "," << c.dy;
    }
}

}  // namespace
