/* Encoder core: colour tables, work area, sampling, DCT and quantisation,
 * Huffman coding of blocks and the bit writer. */
#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "EncoderTestSupport.h"
#include "JPG/JPGEncoder.h"
#include "JPG/JPGJfif.h"

using namespace imva;
using encoder_test::Bits;
using encoder_test::Code;

namespace {

// Holds the conversion tables as one set of rows per input channel. Row 0 of each set feeds Y, row
// 1 Cb and row 2 Cr, so a converted component is the sum of three lookups shifted right by the
// number of fraction bits given to the constructor.
struct Tables {
    JPGColourRows r, g, b;
    explicit Tables(int bits) {
        jpgCreateRGBToYCbCr(r[0], r[1], r[2], g[0], g[1], g[2], b[0], b[1], b[2], bits);
    }
};

/* The built Annex K tables: [0] luminance, [1] chrominance. The records
 * are packed; each gets its own aligned block, as in the encoder. */
struct Huffman {
    std::unique_ptr<JPGHuffTb> dcTables[2], acTables[2];
    const JPGHuffTb* dc[2];
    const JPGHuffTb* ac[2];
    Huffman() {
        JPGHuffTb* d[2];
        JPGHuffTb* a[2];
        for (int i = 0; i < 2; ++i) {
            dcTables[i].reset(new JPGHuffTb{});
            acTables[i].reset(new JPGHuffTb{});
            d[i] = dcTables[i].get(), a[i] = acTables[i].get();
            dc[i] = d[i], ac[i] = a[i];
        }
        // EXPECT rather than ASSERT, because a fatal assertion contains a return statement that a
        // constructor cannot compile. Filling must come before the build loop: the first call
        // supplies the code counts and symbols, and jpgBuildHuffTb then derives the codes from
        // them.
        EXPECT_EQ(jpgInitBaselineDCTHuffmanTb(d, a), 1);
        for (int i = 0; i < 2; ++i) {
            jpgBuildHuffTb(d[i]);
            jpgBuildHuffTb(a[i]);
        }
    }
};

}  // namespace

TEST(EncoderColour, TwelveBitStepsAndOffsets) {
    const Tables t(12);
    const int32_t* rows[9] = {t.r[0], t.r[1], t.r[2], t.g[0], t.g[1], t.g[2], t.b[0], t.b[1], t.b[2]};
    // Factors scaled by 4096, for example 1225 / 4096 = 0.299 for red in Y. The three Y steps 1225
    // + 2404 + 467 add up to exactly 4096, so gray keeps its value. For Cb, the lowest sum is 255
    // * (-690 - 1356) + 524288 = 2558 and the highest 255 * 2048 + 524288 = 1046528, which shift
    // down to 0 and 255, so no clamping is needed.
    const int32_t steps[9] = {1225, -690, 2048, 2404, -1356, -1714, 467, 2048, -332};
    for (int i = 0; i < 9; ++i) {
        // The chroma offset of 128 sits in two of the blue rows, Cb (7) and Cr (8), so it enters
        // each chroma sum once. Adding it to the red or green rows as well would shift the chroma
        // level.
        const int32_t offset = (i == 7 || i == 8) ? 128 << 12 : 0;
        EXPECT_EQ(rows[i][0], offset) << i;
        EXPECT_EQ(rows[i][1] - rows[i][0], steps[i]) << i;
        EXPECT_EQ(rows[i][255], 255 * steps[i] + offset) << i;
    }
}

TEST(EncoderColour, WhiteAndBlackThroughSampling) {
    const Tables t(12);
    // White in Cb: the steps -690 - 1356 + 2048 leave 2, so the sum is 255 * 2 + 524288 = 524798,
    // and shifting by 12 gives 128. The small remainder disappears in the shift, so white and
    // black both come out neutral.
    struct Case { uint8_t value; int32_t y, cb, cr; } cases[] = {{255, 255, 128, 128}, {0, 0, 128, 128}};
    for (const auto& c : cases) {
        std::vector<uint8_t> pixels(8 * 8 * 3, c.value);
        // Each component has room for four blocks of 64 samples, enough for the luma of a 16x16
        // MCU. The extra entry at index 256 is not a sample; the MCU tests below set it to 1
        // before coding a single block.
        int32_t blocks[4][257] = {};
        const uint32_t pos[4] = {0, 1, 2, 0};
        const int8_t ratio[4] = {1, 1, 1, 1};
        jpgSampling_C3(0, pixels.data(), blocks, 3, pos, 24, 3, 8, 8, t.r, t.g, t.b, 12, ratio, ratio);
        for (int i = 0; i < 64; ++i) {
            EXPECT_EQ(blocks[0][i], c.y - 128);
            EXPECT_EQ(blocks[1][i], c.cb - 128);
            EXPECT_EQ(blocks[2][i], c.cr - 128);
        }
    }
}

TEST(EncoderSampling, SixteenBySixteenMcuTakesTopLeftOfChromaGroups) {
    const Tables t(12);
    /* Pixel (x, y) holds R = y * 16 + x, G = 255 - R, B = x ^ y. */
    std::vector<uint8_t> pixels(16 * 16 * 4);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            uint8_t* p = &pixels[(y * 16 + x) * 4];
            // The largest red value is 15 * 16 + 15 = 255, so each pixel has its own red and a
            // wrong position shows up at once. Green reads p[1] after it was stored, which the
            // comma operator guarantees. The filler 0xEE in p[0] would show up if the byte order
            // were ignored.
            p[1] = uint8_t(y * 16 + x), p[2] = uint8_t(255 - p[1]), p[3] = uint8_t(x ^ y), p[0] = 0xEE;
        }
    // Byte offsets of R, G and B inside a pixel; here they follow one filler byte.
    const uint32_t xrgb[4] = {1, 2, 3, 0};
    // The ratios are the pixel distance between two samples of a component: 1 for luma, 2 in both
    // directions for the two chroma components.
    const int8_t h[4] = {1, 2, 2, 0}, v[4] = {1, 2, 2, 0};
    int32_t blocks[4][257] = {};
    // A first argument of 1 skips the colour conversion: R, G and B go straight into components 0,
    // 1 and 2, less 128. That lets positions be checked without table arithmetic; the call with 0
    // further down repeats them through the tables.
    jpgSampling_C3(1, pixels.data(), blocks, 4, xrgb, 64, 3, 16, 16, t.r, t.g, t.b, 12, h, v);
    /* Luma: four blocks, top-left, top-right, bottom-left, bottom-right. */
    for (int b = 0; b < 4; ++b)
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) {
                // Bit 0 of the block number selects the column and bit 1 the row. Block 2
                // therefore covers pixels 0 to 7 across and 8 to 15 down.
                const int px = (b & 1) * 8 + x, py = (b >> 1) * 8 + y;
                ASSERT_EQ(blocks[0][b * 64 + y * 8 + x], py * 16 + px - 128) << b << " " << x << " " << y;
            }
    /* Chroma: one block each, every second pixel of every second line. */
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            // Chroma sample (5, 3) comes from pixel (10, 6), whose green is 255 - 106 = 149, so
            // the block holds 149 - 128 = 21. Averaging the 2x2 group would give another number.
            ASSERT_EQ(blocks[1][y * 8 + x], 255 - (2 * y * 16 + 2 * x) - 128);
            ASSERT_EQ(blocks[2][y * 8 + x], ((2 * x) ^ (2 * y)) - 128);
        }

    /* Converted: the same positions through the tables. */
    jpgSampling_C3(0, pixels.data(), blocks, 4, xrgb, 64, 3, 16, 16, t.r, t.g, t.b, 12, h, v);
    const uint8_t* p = &pixels[(6 * 16 + 10) * 4];  /* chroma sample (5, 3) */
    const int32_t cb = ((t.r[1][p[1]] + t.g[1][p[2]] + t.b[1][p[3]]) >> 12) - 128;
    EXPECT_EQ(blocks[1][3 * 8 + 5], cb);
    const uint8_t* q = &pixels[(9 * 16 + 3) * 4];  /* luma block 2, sample (3, 1) */
    EXPECT_EQ(blocks[0][2 * 64 + 8 + 3], ((t.r[0][q[1]] + t.g[0][q[2]] + t.b[0][q[3]]) >> 12) - 128);
}

TEST(EncoderSampling, ThreeBytePixelsGiveTheTableSumsInEveryLayout) {
    /* Every sample of every block against the table formula, for R, G, B and
     * B, G, R pixels and a layout the fast path does not take, in MCUs of
     * 4:4:4, 4:2:2, 4:2:0 and 4:4:0; random pixels, lines padded. */
    const Tables t(12);
    struct Layout {
        int mcuW, mcuH;
        int8_t h[4], v[4];
    } layouts[] = {{8, 8, {1, 1, 1, 0}, {1, 1, 1, 0}},
                   {16, 8, {1, 2, 2, 0}, {1, 1, 1, 0}},
                   {16, 16, {1, 2, 2, 0}, {1, 2, 2, 0}},
                   {8, 16, {1, 1, 1, 0}, {1, 2, 2, 0}}};
    const uint32_t orders[][4] = {{0, 1, 2, 0}, {2, 1, 0, 0}, {1, 2, 0, 0}};
    // Five padding bytes per line make the stride 53, which is no multiple of the pixel size, so
    // code that derives the line distance from the MCU width reads wrong samples.
    const long stride = 16 * 3 + 5;
    std::vector<uint8_t> pixels(stride * 16);
    uint32_t seed = 12345;
    // A fixed seed keeps a failure repeatable. The byte is taken from bit 16 upwards because the
    // low bits of such a generator repeat after very short periods.
    for (uint8_t& b : pixels) b = uint8_t((seed = seed * 1103515245u + 12345u) >> 16);
    for (const Layout& l : layouts)
        for (const auto& pos : orders) {
            int32_t blocks[4][257] = {};
            jpgSampling_C3(0, pixels.data(), blocks, 3, pos, stride, 3, l.mcuW, l.mcuH, t.r, t.g, t.b, 12, l.h, l.v);
            for (int c = 0; c < 3; ++c) {
                // Counts the blocks a component needs in each direction. In a 16x8 MCU luma has
                // ratio 1 and 8 < 16, giving two blocks across; chroma has ratio 2 and 16 is not
                // below 16, giving one.
                const int across = 8 * l.h[c] < l.mcuW ? 2 : 1, down = 8 * l.v[c] < l.mcuH ? 2 : 1;
                for (int b = 0; b < across * down; ++b)
                    for (int y = 0; y < 8; ++y)
                        for (int x = 0; x < 8; ++x) {
                            const int px = ((b % across) * 8 + x) * l.h[c], py = ((b / across) * 8 + y) * l.v[c];
                            const uint8_t* q = &pixels[py * stride + px * 3];
                            const int32_t expected = ((t.r[c][q[pos[0]]] + t.g[c][q[pos[1]]] + t.b[c][q[pos[2]]]) >> 12) - 128;
                            ASSERT_EQ(blocks[c][b * 64 + y * 8 + x], expected)
                                << "MCU " << l.mcuW << "x" << l.mcuH << ", order " << pos[0] << pos[1] << pos[2]
                                << ", component " << c << ", block " << b << ", sample " << x << " " << y;
                        }
            }
        }
}

TEST(EncoderSampling, GrayMcuUsesFirstRatiosOnly) {
    std::vector<uint8_t> pixels(8 * 10);
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = uint8_t(i * 3);
    const Tables t(12);
    // The 7s stand in the slots of components that a gray MCU does not have. Using one of them
    // would step far outside the 8x8 area, and the 99 placed in component 1 reveals any write
    // there.
    const int8_t one[4] = {1, 7, 7, 7};
    int32_t blocks[4][257] = {};
    blocks[1][0] = 99;
    const uint32_t pos[4] = {0, 0, 0, 0};
    // The tables are passed, but the expected result is the plain sample less 128, even with
    // conversion requested by the 0.
    jpgSampling_C1(0, pixels.data(), blocks, 1, pos, 10, 1, 8, 8, t.r, t.g, t.b, 12, one, one);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) ASSERT_EQ(blocks[0][y * 8 + x], pixels[y * 10 + x] - 128);
    EXPECT_EQ(blocks[1][0], 99);
}

TEST(EncoderWorkArea, PadsWithLastPixelAndLastLine) {
    /* 3 pixels of 3 bytes on 2 lines into 4 pixels on 4 lines. */
    const uint8_t src[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 0xAA, 0xAA,  /* stride 11 */
                           11, 12, 13, 14, 15, 16, 17, 18, 19, 0xAA, 0xAA};
    std::vector<uint8_t> dst(4 * 13, 0xCC);
    jpgSetBuffer(src, dst.data(), 8, 3, 3, 2, 11, 4, 4, 13);
    const std::vector<uint8_t> line0 = {1, 2, 3, 4, 5, 6, 7, 8, 9, 7, 8, 9};
    const std::vector<uint8_t> line1 = {11, 12, 13, 14, 15, 16, 17, 18, 19, 17, 18, 19};
    for (int y = 0; y < 4; ++y)
        EXPECT_EQ(std::vector<uint8_t>(dst.begin() + y * 13, dst.begin() + y * 13 + 12), y == 0 ? line0 : line1) << y;

    const uint8_t gray[] = {5, 6, 7};
    std::vector<uint8_t> g(8, 0);
    jpgSetBuffer(gray, g.data(), 8, 1, 3, 1, 3, 8, 1, 8);
    EXPECT_EQ(g, (std::vector<uint8_t>{5, 6, 7, 7, 7, 7, 7, 7}));
}

// The writer keeps a byte index and the number of bits already used in that byte, 0 to 7 from the
// top. For three bits at six, 0xFC takes the bits 10 and becomes 0xFE, and the remaining 1 opens
// the next byte as 0x80. When a byte fills up, the following byte is cleared: the 0x00 after 0xFF
// is that fresh byte, not stuffing, since the position stays at 1.
TEST(EncoderBitWriter, SpecExampleAndEdges) {
    struct Case {
        const char* name;
        uint8_t first;      /* byte at the position, used bits from the top */
        int32_t bitPos;
        uint16_t code;
        uint32_t length;
        std::vector<uint8_t> bytes; /* first three bytes afterwards */
        uint32_t pos;
        int32_t endBit;
    } cases[] = {
        {"three bits at six", 0xFC, 6, 0x5, 3, {0xFE, 0x80, 0xEE}, 1, 1},
        {"length zero", 0xA0, 3, 0x7, 0, {0xA0, 0xEE, 0xEE}, 0, 3},
        {"fills the byte", 0x80, 1, 0x7F, 7, {0xFF, 0x00, 0xEE}, 1, 0},
        {"sixteen bits at four", 0xF0, 4, 0xABCD, 16, {0xFA, 0xBC, 0xD0}, 2, 4},
        {"only low bits used", 0x00, 0, 0xFFF1, 4, {0x10, 0xEE, 0xEE}, 0, 4},
    };
    for (const auto& c : cases) {
        uint8_t data[8] = {c.first, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE};
        uint32_t pos = 0;
        int32_t bit = c.bitPos;
        // The code is right-aligned and only its low bits count: 0xFFF1 with length 4 writes 0001,
        // so 0x10 from an empty byte.
        jpgPutStreamWord(c.code, c.length, data, pos, bit);
        EXPECT_EQ(std::vector<uint8_t>(data, data + 3), c.bytes) << c.name;
        EXPECT_EQ(pos, c.pos) << c.name;
        EXPECT_EQ(bit, c.endBit) << c.name;
    }
}

TEST(EncoderBitWriter, LongRandomSequenceMatchesBitModel) {
    std::mt19937 rng(5);
    std::vector<uint8_t> data(4096, 0);
    std::string expected;
    uint32_t pos = 0;
    int32_t bit = 0;
    for (int i = 0; i < 2000; ++i) {
        // Lengths run from 0 to 16. At most 2000 * 16 bits, or 4000 bytes, are written, which
        // stays inside the 4096 byte buffer.
        const uint32_t length = rng() % 17;
        const uint16_t code = uint16_t(rng());
        for (int b = int(length) - 1; b >= 0; --b) expected += (code >> b) & 1 ? '1' : '0';
        jpgPutStreamWord(code, length, data.data(), pos, bit);
    }
    EXPECT_EQ(Bits(data.data(), 0, 0, pos, bit), expected);
    // The unused low bits of the current byte must be zero, since later codes are added into them.
    // With bit at 0 the mask covers the whole byte.
    EXPECT_EQ(data[pos] & (0xFF >> bit), 0);
}

// An AC symbol is the count of preceding zeros times 16 plus the bit length of the value.
// Positions 2 to 62 are 61 zeros: three ZRL codes take 48 and 13 remain, hence 0xD1. Negative
// values are sent as value - 1 in their low bits, so -2 gives 01 and -1023 gives ten zeros. Values
// beyond ten bits are coded as 1023.
TEST(EncoderHuffman, AcCodingCases) {
    const Huffman huff;
    const JPGHuffTb& ac = *huff.ac[0];
    auto sym = [&](int s) { return Code(ac, s); };
    /* Coefficients by zig-zag position; every other one 0. */
    struct Case {
        const char* name;
        std::vector<std::pair<int, int32_t>> coefficients;
        std::string expected;
    } cases[] = {
        {"all zero: EOB only", {}, sym(0x00)},
        {"last position set: no EOB", {{1, 1}, {63, 1}},
         sym(0x01) + "1" + sym(0xF0) + sym(0xF0) + sym(0xF0) + sym(0xD1) + "1"},
        {"sixteen zeros: one ZRL", {{17, 2}}, sym(0xF0) + sym(0x02) + "10" + sym(0x00)},
        {"32 zeros: two ZRLs", {{33, -2}}, sym(0xF0) + sym(0xF0) + sym(0x02) + "01" + sym(0x00)},
        {"trailing zeros: no ZRL", {{1, 5}}, sym(0x03) + "101" + sym(0x00)},
        {"minus one", {{3, -1}}, sym(0x21) + "0" + sym(0x00)},
        {"plus one", {{1, 1}}, sym(0x01) + "1" + sym(0x00)},
        {"minus three", {{1, -3}}, sym(0x02) + "00" + sym(0x00)},
        {"plus three", {{2, 3}}, sym(0x12) + "11" + sym(0x00)},
        {"largest category", {{1, -1023}}, sym(0x0A) + "0000000000" + sym(0x00)},
        {"beyond baseline is clamped", {{1, 1500}}, sym(0x0A) + "1111111111" + sym(0x00)},
    };
    for (const auto& c : cases) {
        int32_t block[64] = {};
        block[0] = 77; /* DC is not part of the AC coding */
        // Blocks are stored line by line while the coder walks them in zig-zag order, so the
        // position is translated before storing.
        for (const auto& [zz, value] : c.coefficients) block[pZz2Org[zz]] = value;
        uint8_t data[256] = {};
        uint32_t pos = 0;
        int32_t bit = 0;
        jpgEncodingHuff(data, pos, bit, block, ac.wCodes, ac.byLengths, ac.bySymbolIndex);
        EXPECT_EQ(Bits(data, 0, 0, pos, bit), c.expected) << c.name;
    }
}

TEST(EncoderMcu, FlatBlockCodesDcZeroAndEobThenKeepsPrediction) {
    encoder_test::Record rec;
    ASSERT_EQ(jpgEncoderSetUp(&rec.info, 0, 0, 85, 8, 0, 8, 8, 300, 300), 1);
    JPGECS* seg = rec.info.pECSFirst;
    const Huffman huff;
    /* A flat block has no AC energy; its DC is the sample sum over 8 x q[0]. */
    const int32_t dcOf192 = 64 * 64 / (8 * rec.info.pQuantTb[0]->byValue[0]);
    // The steps do not decrease, so each DC difference is zero or positive and its extra bits are
    // simply its binary digits. The repeated 192 gives difference 0: category 0 and no extra bits,
    // which proves that the prediction was carried over.
    const struct { int sample; int32_t dc; } steps[] = {{128, 0}, {192, dcOf192}, {192, dcOf192}};
    for (const auto& s : steps) {
        seg->lBlock[0][256] = 1;
        // Must be refilled for each step, because jpgEncodeMCU replaces the samples with the
        // quantised coefficients in the same array.
        for (int i = 0; i < 64; ++i) seg->lBlock[0][i] = s.sample - 128;
        // A block can begin in the middle of a byte, so both the byte and bit position are kept to
        // cut out just the bits of this step.
        const uint32_t pos0 = seg->ulPos;
        const int32_t bit0 = seg->nBitPos;
        const int32_t diff = s.dc - seg->lDCPred[0];
        jpgEncodeMCU(seg, seg->ulPos, seg->nBitPos, &rec.info, seg->lBlock, seg->lDCPred);
        EXPECT_EQ(seg->lDCPred[0], s.dc);
        for (int i = 1; i < 64; ++i) ASSERT_EQ(seg->lBlock[0][i], 0) << i;
        // Finds the smallest category with difference < 2^category; a difference of 5 needs 3 and
        // is sent as 101.
        int category = 0;
        while ((1 << category) <= diff) ++category;
        std::string extra;
        for (int b = category - 1; b >= 0; --b) extra += (diff >> b) & 1 ? '1' : '0';
        EXPECT_EQ(Bits(seg->pData, pos0, bit0, seg->ulPos, seg->nBitPos),
                  Code(*huff.dc[0], category) + extra + Code(*huff.ac[0], 0))
            << s.sample;
    }
}

namespace {

/* Orthonormal-free reference: F(u,v) of T.81 times 8 and the scale factors
 * that the divisors carry (aanscales / 2^14). */
double Reference(const int32_t* samples, int u, int v) {
    const double pi = std::acos(-1.0);
    double sum = 0;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            sum += samples[y * 8 + x] * std::cos((2 * x + 1) * u * pi / 16) * std::cos((2 * y + 1) * v * pi / 16);
    const double cu = u ? 1 : std::sqrt(0.5), cv = v ? 1 : std::sqrt(0.5);
    return 0.25 * cu * cv * sum * 8 * aanscales[v * 8 + u] / 16384.0;
}

}  // namespace

TEST(EncoderMcu, ForwardDctMatchesReferenceAndQuantisesByTruncation) {
    encoder_test::Record rec;
    ASSERT_EQ(jpgEncoderSetUp(&rec.info, 0, 0, 85, 8, 0, 8, 8, 300, 300), 1);
    JPGECS* seg = rec.info.pECSFirst;
    JPGQuantTb* quant = rec.info.pQuantTb[0];
    std::mt19937 rng(11);
    for (int round = 0; round < 200; ++round) {
        int32_t samples[64];
        const int kind = round % 4;
        for (int i = 0; i < 64; ++i) {
            const int x = i % 8, y = i / 8;
            // Four kinds of input in turn: noise, a full-swing checkerboard, a slightly noisy
            // horizontal ramp, and random extremes. They spread the energy differently, and the
            // full swings drive the integer transform to large values.
            samples[i] = kind == 0   ? int(rng() % 256) - 128
                         : kind == 1 ? ((x + y) % 2 ? 127 : -128)
                         : kind == 2 ? (x * 36 - 128 + int(rng() % 5))
                                     : (rng() % 2 ? 127 : -128);
        }
        /* Unit divisors give the raw transform. */
        for (int i = 0; i < 64; ++i) quant->lMultiplier[i] = 1;
        seg->lBlock[0][256] = 1;
        std::memcpy(seg->lBlock[0], samples, sizeof samples);
        // The coded bits are not examined here. Rewinding lets the 400 calls reuse the start of
        // the segment buffer instead of running on through it.
        seg->ulPos = 0, seg->nBitPos = 0;
        jpgEncodeMCU(seg, seg->ulPos, seg->nBitPos, &rec.info, seg->lBlock, seg->lDCPred);
        int32_t raw[64];
        std::memcpy(raw, seg->lBlock[0], sizeof raw);
        for (int i = 0; i < 64; ++i) {
            const double ref = Reference(samples, i % 8, i / 8);
            // The fixed 24 covers rounding of small coefficients and the one percent the growing
            // error of large ones; a reference of 8000 may differ by 104. The raw values stay
            // unclamped in the block even where the coder clamps what it writes.
            ASSERT_NEAR(raw[i], ref, 24 + std::fabs(ref) * 0.01) << "round " << round << " coefficient " << i;
        }
        /* Varied divisors: the truncated quotient of the raw value. */
        for (int i = 0; i < 64; ++i) quant->lMultiplier[i] = 1 + int32_t(rng() % 4000);
        std::memcpy(seg->lBlock[0], samples, sizeof samples);
        seg->ulPos = 0, seg->nBitPos = 0;
        jpgEncodeMCU(seg, seg->ulPos, seg->nBitPos, &rec.info, seg->lBlock, seg->lDCPred);
        // Comparing with the raw output of the same samples removes the transform error, so the
        // match must be exact. Integer division drops the fraction towards zero: -7 / 2 is -3,
        // where rounding down would give -4.
        for (int i = 0; i < 64; ++i) ASSERT_EQ(seg->lBlock[0][i], raw[i] / quant->lMultiplier[i]) << i;
    }
}
