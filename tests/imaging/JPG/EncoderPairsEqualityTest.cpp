/* The forward DCT and quantisation on 16-bit lanes, two blocks at a time,
 * against the 32-bit transform of the encoder before it: block by block on
 * the blocks that drive each coefficient to its largest magnitude, with
 * unit, table and random divisors; and whole streams of hard pages (stripes,
 * checkers, saturated colour) at the qualities' extremes, every sampling,
 * odd widths, padded rows, on 1 and 8 threads. */
#include <gtest/gtest.h>
#include <omp.h>
#include <opencv2/core.hpp>

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "EncoderTestSupport.h"
#include "JPG/JPGDctPairs.h"
#include "JPG/JPGEncoder.h"
#include "JPG/JPGJfif.h"
#include "reference/JPGEncoderReference.h"

namespace {

using Block = std::vector<int32_t>;

/* The 32-bit transform of the encoder before: the quantised coefficients
 * its MCU coder leaves in the block. */
class ReferenceTransform {
public:
    // A gray page of 8 x 8 holds one MCU of one block, so one call of the operator codes one
    // block. The quality of 75 does not matter, since the operator writes its own 64 divisors over
    // the table.
    ReferenceTransform() {
        imva::jpgResetJpeg(&info_);
        // EXPECT and not ASSERT: a fatal assertion returns from its function, which gtest does not
        // allow in a constructor.
        EXPECT_EQ(imva::jpgencoder_reference::jpgEncoderSetUp(&info_, 0, 0, 75, 8, 0, 8, 8, 300, 300), 1);
    }
    ~ReferenceTransform() { imva::jpgResetJpeg(&info_); }
    // info_ holds raw pointers to its segment and tables, which the destructor resets; a copy
    // would reset the same ones a second time.
    ReferenceTransform(const ReferenceTransform&) = delete;
    ReferenceTransform& operator=(const ReferenceTransform&) = delete;

    // Samples go in and coefficients come out through the same 64 entries of the segment's first
    // block, so the result is copied out before the next call writes over it.
    Block operator()(const Block& samples, const int32_t* divisors) {
        imva::JPGECS* seg = info_.pECSFirst;
        std::memcpy(info_.pQuantTb[0]->lMultiplier, divisors, 64 * sizeof(int32_t));
        seg->lBlock[0][256] = 1;
        // Back to the start of the segment: the pair test makes 22 x 431 x 2 = 18964 calls on this
        // one segment, and their bits must not pile up in it.
        seg->ulPos = 0, seg->nBitPos = 0;
        std::memcpy(seg->lBlock[0], samples.data(), 64 * sizeof(int32_t));
        imva::jpgencoder_reference::jpgEncodeMCU(seg, seg->ulPos, seg->nBitPos, &info_, seg->lBlock, seg->lDCPred);
        return Block(seg->lBlock[0], seg->lBlock[0] + 64);
    }

private:
    imva::JFIFINFO info_{};
};

/* Blocks of -128 and 127 along the signs of each cosine pair (and their
 * negatives), flat blocks, random samples and random extremes. */
std::vector<Block> HardBlocks() {
    // 128 blocks along the cosines, 3 flat ones and 300 random ones: 431 in all, with samples
    // already shifted to -128..127.
    std::vector<Block> blocks;
    const double pi = std::acos(-1.0);
    for (int v = 0; v < 8; ++v)
        for (int u = 0; u < 8; ++u)
            for (int sign : {1, -1}) {
                Block b(64);
                for (int i = 0; i < 64; ++i) {
                    // The sign of the cosine product picks the extreme, so that the terms of that
                    // coefficient's sum all add up with one sign. For u = 1, v = 0 the cosine is
                    // positive in columns 0..3 and negative in 4..7: sign 1 gives 127 on the left
                    // and -128 on the right, sign -1 the reverse.
                    const double c = std::cos((2 * (i % 8) + 1) * u * pi / 16) * std::cos((2 * (i / 8) + 1) * v * pi / 16);
                    b[i] = c * sign >= 0 ? 127 : -128;
                }
                blocks.push_back(b);
            }
    blocks.push_back(Block(64, -128));
    blocks.push_back(Block(64, 127));
    blocks.push_back(Block(64, 0));
    // The standard fixes the sequence of mt19937 for a seed, and plain remainders avoid the
    // library's distributions, whose results may differ, so the blocks are the same wherever the
    // test runs.
    std::mt19937 rng(29);
    for (int k = 0; k < 300; ++k) {
        Block b(64);
        // Odd k spreads the samples over -128..127; even k tosses a coin between the two extremes.
        for (int& x : b) x = k % 2 ? int(rng() % 256) - 128 : (rng() % 2 ? 127 : -128);
        blocks.push_back(b);
    }
    return blocks;
}

// 22 sets: the unit set, two tables for each of eight qualities, four random sets and one of the
// largest divisor. All must lie in 1..32767, or jpgPrepareDivisors refuses them and the pair test
// stops.
std::vector<std::vector<int32_t>> DivisorSets() {
    std::vector<std::vector<int32_t>> sets;
    sets.push_back(std::vector<int32_t>(64, 1));
    for (long quality : {0L, 1L, 10L, 50L, 75L, 90L, 99L, 100L}) {
        imva::JFIFINFO info{};
        imva::jpgResetJpeg(&info);
        // 24 bits give a colour page, so that the loop below finds two tables to copy.
        EXPECT_EQ(imva::jpgencoder_reference::jpgEncoderSetUp(&info, 0, 48, quality, 24, 1, 16, 16, 300, 300), 1);
        for (int t = 0; t < 2; ++t)
            sets.emplace_back(info.pQuantTb[t]->lMultiplier, info.pQuantTb[t]->lMultiplier + 64);
        // The reset comes after the copies, as the tables belong to info.
        imva::jpgResetJpeg(&info);
    }
    std::mt19937 rng(31);
    for (int32_t range : {2, 9, 4000, 32767}) {
        std::vector<int32_t> d(64);
        // The added 1 keeps zero out; with range 32767 the divisors span 1..32767, all that is
        // accepted.
        for (int32_t& x : d) x = 1 + int32_t(rng() % uint32_t(range));
        sets.push_back(d);
    }
    std::vector<int32_t> top(64, 32767);
    sets.push_back(top);
    return sets;
}

TEST(EncoderPairsEquality, PairTransformGivesTheCoefficientsOfThe32BitTransform) {
    if (!imva::jpgHasPairTransform()) GTEST_SKIP() << "the processor has no AVX2";
    const std::vector<Block> blocks = HardBlocks();
    const std::vector<std::vector<int32_t>> sets = DivisorSets();
    ReferenceTransform reference;
    for (size_t s = 0; s < sets.size(); ++s) {
        imva::JPGPairDivisors da{}, db{};
        ASSERT_TRUE(imva::jpgPrepareDivisors(sets[s].data(), &da));
        /* The partner block is quantised by other divisors, so a mix-up of the halves shows. */
        const std::vector<int32_t>& other = sets[(s + 1) % sets.size()];
        ASSERT_TRUE(imva::jpgPrepareDivisors(other.data(), &db));
        for (size_t i = 0; i < blocks.size(); ++i) {
            const Block& a = blocks[i];
            // 431 is prime, so i * 7 + 3 brings up each block exactly once as a partner, mostly
            // beside an unrelated one. Only block 215 meets itself (215 * 7 + 3 = 1508 = 3 * 431 +
            // 215), and even then under two divisor sets.
            const Block& b = blocks[(i * 7 + 3) % blocks.size()];
            int16_t outA[64], outB[64];
            imva::jpgForwardDctQuantisePair(a.data(), b.data(), da, db, outA, outB);
            const Block wantA = reference(a, sets[s].data());
            const Block wantB = reference(b, other.data());
            for (int k = 0; k < 64; ++k) {
                ASSERT_EQ(outA[k], wantA[k]) << "divisors " << s << " block " << i << " coefficient " << k;
                ASSERT_EQ(outB[k], wantB[k]) << "divisors " << s << " partner of " << i << " coefficient " << k;
            }
        }
    }
}

TEST(EncoderPairsEquality, DivisorsOutsideTheSixteenBitRangeAreRefused) {
    imva::JPGPairDivisors d{};
    for (int32_t bad : {0, -1, 32768, 100000}) {
        std::vector<int32_t> divisors(64, 3);
        // One bad entry in the middle of 63 good ones must be enough for a refusal.
        divisors[37] = bad;
        EXPECT_FALSE(imva::jpgPrepareDivisors(divisors.data(), &d)) << bad;
    }
    std::vector<int32_t> edge(64, 1);
    edge[5] = 32767;
    ASSERT_TRUE(imva::jpgPrepareDivisors(edge.data(), &d));
    // 65536 / 1 would not fit 16 bits, so divisor 1 is held as 65535, the largest value that does;
    // 65536 / 32767 is just over 2 and is held as 2.
    EXPECT_EQ(d.reciprocal[0], 65535);
    EXPECT_EQ(d.reciprocal[5], 2);
    EXPECT_EQ(d.divisorLess1[5], 32766);
}

/* Pages that drive the transform hard: one-pixel stripes and checkers,
 * eight-pixel checkers of the extremes, saturated colour bars over noise. */
cv::Mat HardPage(int kind, int width, int height, int channels, uint32_t seed) {
    std::mt19937 rng(seed);
    cv::Mat m(height, width, CV_8UC(channels));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < channels; ++c) {
                int v = 0;
                switch (kind) {
                // Adding c sets neighbouring channels against each other: pixel 0 is (0, 255, 0)
                // and pixel 1 is (255, 0, 255), so chroma swings as hard as luma.
                case 0: v = (x + c) % 2 ? 255 : 0; break;
                case 1: v = (x + y + c) % 2 ? 255 : 0; break;
                case 2: v = ((x / 8 + y / 8 + c) % 2) ? 255 : 0; break;
                // Bars of 37 columns saturate channel 0, then 2, then 1, while the other channels
                // are noise. 37 is no multiple of 8, so the bar edges fall at changing places
                // within the blocks.
                default: v = ((x / 37 + c) % 3 == 0) ? 255 : int(rng() % 256); break;
                }
                m.ptr(y)[x * channels + c] = uint8_t(v);
            }
    return m;
}

// The result is a one-channel matrix of bytes, so its cols no longer count pixels and the width
// has to be passed beside it. A row of 331 pixels of 3 bytes with pad 3 has a step of 996. The
// filler 0xA5 changes the stream of a coder that takes padding for pixels.
cv::Mat Padded(const cv::Mat& page, int pad) {
    cv::Mat wide(page.rows, int(page.step) + pad, CV_8UC1, cv::Scalar(0xA5));
    for (int y = 0; y < page.rows; ++y) std::memcpy(wide.ptr(y), page.ptr(y), page.step);
    return wide;
}

// Runs one whole-image coder, the reference or the tuned one, which share an argument list. An
// empty result means that the coder failed.
template <class Whole>
std::vector<uint8_t> Stream(Whole whole, const cv::Mat& rows, int width, int bpp, long sampling, long quality,
                            long seq) {
    imva::JFIFINFO info{};
    imva::jpgResetJpeg(&info);
    std::vector<uint8_t> bytes;
    const int rc = whole(&info, rows.data, sampling, quality, bpp * 8, seq, width, rows.rows, long(rows.step), 300, 300);
    EXPECT_EQ(rc, 1);
    // Copied before the reset below, because the stream's memory belongs to info.
    if (rc == 1) bytes.assign(info.pJFIF, info.pJFIF + info.nJFIFSize);
    imva::jpgResetJpeg(&info);
    return bytes;
}

TEST(EncoderPairsEquality, HardPagesCodeToTheStreamsOfTheEncoderBefore) {
    struct Case {
        int kind, channels, width, height, pad;
        long sampling, quality, seq;
    } cases[] = {
        {0, 3, 333, 77, 0, 48, 100, 1}, {1, 3, 331, 79, 3, 0, 100, 1},  {2, 3, 335, 81, 0, 16, 1, 3},
        {3, 3, 329, 75, 5, 32, 0, 0},   {1, 1, 337, 73, 1, 0, 100, 0},  {2, 1, 339, 71, 0, 0, 1, 0},
        {3, 4, 327, 83, 4, 48, 100, 2}, {0, 4, 325, 85, 0, 0, 50, 5},   {3, 3, 1001, 203, 7, 48, 90, 1},
    };
    const int threads = omp_get_max_threads();
    uint32_t seed = 71;
    for (const Case& c : cases) {
        // Four-byte pages are drawn with three channels first and then laid out by ToLayout in the
        // order that the case's sequence names.
        cv::Mat page = HardPage(c.kind, c.width, c.height, c.channels == 1 ? 1 : 3, seed++);
        if (c.channels == 4) page = encoder_test::ToLayout(page, int(c.seq), 4);
        const cv::Mat rows = c.pad ? Padded(page, c.pad) : page;
        const std::vector<uint8_t> want = Stream(imva::jpgencoder_reference::jpgEncoderEncodeImage, rows, c.width,
                                                 c.channels, c.sampling, c.quality, c.seq);
        ASSERT_FALSE(want.empty());
        for (int t : {1, 8}) {
            omp_set_num_threads(t);
            const std::vector<uint8_t> got =
                Stream(imva::jpgEncoderEncodeImage, rows, c.width, c.channels, c.sampling, c.quality, c.seq);
            // A plain comparison keeps two long byte vectors out of the failure message.
            ASSERT_TRUE(got == want) << "kind " << c.kind << " channels " << c.channels << " width " << c.width
                                     << " sampling " << c.sampling << " quality " << c.quality << " threads " << t;
        }
    }
    omp_set_num_threads(threads);
}

/* The segment data of a page coded with small divisors put in place of the
 * tables' own (after set-up), so that AC coefficients pass the baseline
 * range and are clamped. */
template <class SetUp, class WriteLines>
std::vector<uint8_t> SegmentWithDivisors(SetUp setUp, WriteLines writeLines, const cv::Mat& rows, int width,
                                         int channels, long sampling, int32_t divisor) {
    imva::JFIFINFO info{};
    imva::jpgResetJpeg(&info);
    std::vector<uint8_t> bytes;
    // Set-up has to run first, since it fills the tables that the loop below overwrites; both
    // coders then quantise with the same figures.
    EXPECT_EQ(setUp(&info, 0, sampling, 50, channels * 8, channels == 1 ? 0 : 1, width, rows.rows, 300, 300), 1);
    // A page need not use all table slots, so null ones are passed over. With divisor 1 the AC
    // entries run 2, 3, 1, 2, 3, 1 from i = 1 on, while the DC divisor stays at 64.
    for (imva::JPGQuantTb* table : info.pQuantTb)
        if (table)
            for (int i = 0; i < 64; ++i) table->lMultiplier[i] = i == 0 ? 64 : divisor + i % 3;
    if (writeLines(&info, rows.data, 0, rows.rows, long(rows.step)) == 1) {
        const imva::JPGECS* seg = info.pECSFirst;
        // ulPos counts the full bytes; a last byte that is only partly filled (nBitPos above 0) is
        // added. If the lines are refused the result stays empty, which the caller checks for the
        // reference.
        bytes.assign(seg->pData, seg->pData + seg->ulPos + (seg->nBitPos > 0 ? 1 : 0));
    }
    imva::jpgResetJpeg(&info);
    return bytes;
}

TEST(EncoderPairsEquality, CoefficientsBeyondTheBaselineRangeAreClampedAsBefore) {
    const int threads = omp_get_max_threads();
    struct Case {
        int kind, channels, width, height;
        long sampling;
        int32_t divisor;
    } cases[] = {
        {2, 3, 77, 35, 0, 1}, {2, 3, 83, 37, 48, 2}, {1, 1, 71, 33, 0, 1}, {3, 3, 69, 39, 16, 3}, {0, 1, 75, 31, 0, 9},
    };
    uint32_t seed = 97;
    for (const Case& c : cases) {
        const cv::Mat page = HardPage(c.kind, c.width, c.height, c.channels, seed++);
        const std::vector<uint8_t> want =
            SegmentWithDivisors(imva::jpgencoder_reference::jpgEncoderSetUp, imva::jpgencoder_reference::jpgEncoderWriteLines,
                                page, c.width, c.channels, c.sampling, c.divisor);
        ASSERT_FALSE(want.empty());
        // One thread and eight must agree with the reference, so the split of the work may not
        // show in the coded bytes.
        for (int t : {1, 8}) {
            omp_set_num_threads(t);
            const std::vector<uint8_t> got = SegmentWithDivisors(imva::jpgEncoderSetUp, imva::jpgEncoderWriteLines, page,
                                                                 c.width, c.channels, c.sampling, c.divisor);
            ASSERT_TRUE(got == want) << "kind " << c.kind << " channels " << c.channels << " divisor " << c.divisor
                                     << " threads " << t;
        }
    }
    omp_set_num_threads(threads);
}

}  // namespace
