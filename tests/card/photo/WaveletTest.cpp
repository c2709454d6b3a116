/* Shape-adaptive integer wavelet: worked segment values, the mask
 * decomposition and forward/inverse round trips. */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <utility>
#include <vector>

#include "Context.h"
#include "ForwardWavelet.h"
#include "ShapeWavelet.h"

using welkor::matrix_t;

namespace {

// The low band is updated first and the high band predicted from it. For low 10 and high 4 in
// phase 0, the first sample is 10 - ((4 + 4 + 2) >> 2) = 8 and the second 4 + 8 = 12. The
// three-sample case comes to 3, 14, 10.
TEST(WelkorWavelet, SegmentWorkedValues) {
    const struct {
        std::vector<int32_t> low, high;
        int phase;
        std::vector<int32_t> samples;
    } cases[] = {
        {{10}, {4}, 0, {8, 12}},              /* two samples: no scaling */
        {{0}, {-4}, 0, {2, -2}},              /* (-4 + 1) >> 1 is -2 */
        {{4}, {10}, 1, {9, -1}},              /* phase 1: the high value comes first */
        {{100}, {}, 0, {welkor::R(100 * 0.7071)}},
        {{-7}, {}, 1, {welkor::R(-7 * 0.7071)}},
        /* three samples, phase 0: low 10, 20 scaled to 7, 14; high 6 to 8 */
        {{10, 20}, {6}, 0, {7 - ((8 + 1) >> 1), 8 + ((3 + 10) >> 1), 14 - ((8 + 1) >> 1)}},
    };
    for (const auto& c : cases) {
        std::vector<int32_t> x(c.samples.size());
        welkor::SynthesizeSegmentOddSymInt(x.data(), c.low.data(), c.high.data(), c.phase, static_cast<int>(x.size()));
        EXPECT_EQ(x, c.samples);
    }
    // R rounds halves away from zero on both sides. Adding 0.5 and taking the floor would turn
    // -2.5 into -2.
    EXPECT_EQ(welkor::R(2.5), 3);
    EXPECT_EQ(welkor::R(-2.5), -3);
    EXPECT_EQ(welkor::R(-2.4), -2);
}

TEST(WelkorWavelet, SegmentPlacesItsBandEntries) {
    /* A line of 12 whose object samples are 3 to 8: phase 1, length 6. */
    std::vector<int32_t> mask(12, 0), decomposed(12);
    // The object starts at an odd position, so its first sample belongs to the high band, which is
    // what phase 1 means.
    for (int i = 3; i <= 8; ++i) mask[i] = 1;
    welkor::SADWT1dOddSymInt_Mask(mask.data(), decomposed.data(), 12, welkor::kRows);
    std::vector<int32_t> coefficients(12);
    // The twelve coefficients all differ, 10 to 120, so a value fetched from the wrong entry shows
    // in the samples.
    for (int i = 0; i < 12; ++i) coefficients[i] = 10 * (i + 1);
    std::vector<int32_t> out(12), out_mask(12);
    welkor::iSADWT1dOddSymInt(coefficients.data(), decomposed.data(), out.data(), out_mask.data(), 12, welkor::kRows);
    EXPECT_EQ(out_mask, mask);
    // Samples 4, 6 and 8 are the even ones of the object, and sample 2k keeps its value in entry k
    // of the lower half: entries 2, 3 and 4.
    const int32_t low[3] = {coefficients[2], coefficients[3], coefficients[4]};
    // Samples 3, 5 and 7 are the odd ones. Sample 2k + 1 has its value in entry 6 + k, the upper
    // half starting at 6.
    const int32_t high[3] = {coefficients[6 + 1], coefficients[6 + 2], coefficients[6 + 3]};
    std::vector<int32_t> segment(6);
    welkor::SynthesizeSegmentOddSymInt(segment.data(), low, high, 1, 6);
    EXPECT_EQ(std::vector<int32_t>(out.begin() + 3, out.begin() + 9), segment);
    // The coefficients are not zero outside the object either, such as 10 in entry 0, yet the
    // samples there must come out as zero.
    for (int i : {0, 1, 2, 9, 10, 11}) EXPECT_EQ(out[i], 0);
}

TEST(WelkorWavelet, IsolatedOddSampleMovesToTheLowBand) {
    std::vector<int32_t> mask(10, 0), decomposed(10);
    // Position 5 is odd and would go to the high entry 5 + 2. A segment of one sample is kept in
    // the low band instead, in entry 2.
    mask[5] = 1;
    welkor::SADWT1dOddSymInt_Mask(mask.data(), decomposed.data(), 10, welkor::kRows);
    EXPECT_EQ(decomposed[2], 1);
    // The marker in the high entry is how the inverse knows that the low value belongs at position
    // 5 and not at 4.
    EXPECT_EQ(decomposed[5 + 2], welkor::kMaskMovedRow);
    std::vector<int32_t> coefficients(10, 0), out(10), out_mask(10);
    coefficients[2] = 90;
    welkor::iSADWT1dOddSymInt(coefficients.data(), decomposed.data(), out.data(), out_mask.data(), 10, welkor::kRows);
    EXPECT_EQ(out_mask, mask);
    // A lone sample is only scaled: 90 * 0.7071 is 63.639, which rounds to 64.
    EXPECT_EQ(out[5], welkor::R(90 * 0.7071));

    /* Columns mark 129, or 130 over a row marker. */
    std::vector<int32_t> column = {0, 1, welkor::kMaskMovedRow, 1, 0, 0}, split(6), back(6), ignored(6);
    // The split gives 0, marker, 0 and 1, 1, 0. Samples 1 and 3 have no neighbour equal to 1, so
    // both move down: the first over a zero, the second over the row marker, which must not be
    // lost.
    welkor::SADWT1dOddSymInt_Mask(column.data(), split.data(), 6, welkor::kColumns);
    EXPECT_EQ(split, (std::vector<int32_t>{1, 1, 0, welkor::kMaskMovedColumn, welkor::kMaskMovedBoth, 0}));
    // The coefficients are all zero because only the mask handed back matters here.
    welkor::iSADWT1dOddSymInt(std::vector<int32_t>(6, 0).data(), split.data(), back.data(), ignored.data(), 6,
                              welkor::kColumns);
    // The row marker is back in entry 2, where the row pass that follows the columns in the
    // inverse needs it.
    EXPECT_EQ(ignored, column);
}

TEST(WelkorWavelet, MaskDecompositionReturnsLevelByLevel) {
    std::mt19937 rng(9);
    for (int levels = 1; levels <= 5; ++levels) {
        // matrix_t takes width, then height, but is indexed by row first. 64 by 32 can be halved
        // five times, leaving a low band of 2 by 1.
        matrix_t mask(64, 32);
        for (int r = 0; r < 32; ++r)
            for (int c = 0; c < 64; ++c) mask[r][c] = (rng() % 5) != 0;
        matrix_t decomposed, scratch, output(64, 32);
        welkor::do_IDWT_Mask(mask, levels, decomposed);
        // The coefficients are zero; the call is made for scratch, which must end up holding the
        // mask as it was before the decomposition.
        ASSERT_EQ(welkor::SA_IDWT(matrix_t(64, 32), decomposed, levels, output, scratch), 0);
        for (int r = 0; r < 32; ++r)
            for (int c = 0; c < 64; ++c) ASSERT_EQ(scratch[r][c], mask[r][c]) << levels;
    }
}

/* Without the scaling (segments of two) the transform is lossless; with it
 * the inverse lands within a few levels of the samples. */
TEST(WelkorWavelet, ForwardThenInverseRestoresTheSamples) {
    std::mt19937 rng(21);
    // Four levels are the most that 64 by 48 allows: 48 halves to 3, which cannot be split evenly
    // again.
    for (int levels : {1, 2, 3, 4}) {
        matrix_t mask(64, 48), samples(64, 48);
        for (int r = 0; r < 48; ++r)
            for (int c = 0; c < 64; ++c) {
                // A disc of radius about 17 gives long segments, and one sample in seven scattered
                // around it gives short and single ones.
                mask[r][c] = (r - 20) * (r - 20) + (c - 24) * (c - 24) < 300 || (rng() % 7 == 0);
                // Object samples lie between 100 and 187, and the rest are zero.
                samples[r][c] = mask[r][c] ? static_cast<int32_t>(100 + (r * 3 + c * 2) % 80 + rng() % 9) : 0;
            }
        const matrix_t coefficients = welkor_enc::ForwardTransform(samples, mask, levels);
        matrix_t decomposed, scratch, output(64, 48);
        welkor::do_IDWT_Mask(mask, levels, decomposed);
        ASSERT_EQ(welkor::SA_IDWT(coefficients, decomposed, levels, output, scratch), 0);
        double error = 0;
        int count = 0;
        for (int r = 0; r < 48; ++r)
            for (int c = 0; c < 64; ++c) {
                // Only object samples enter the mean; the others carry no coefficients to restore
                // them from.
                if (!mask[r][c]) continue;
                error += std::abs(output[r][c] - samples[r][c]);
                ++count;
            }
        EXPECT_LT(error / count, 1.5) << levels;
    }
    /* A two-sample line is lossless. */
    const int32_t x[2] = {37, -12};
    int32_t low, high, back[2];
    welkor_enc::AnalyzeSegment(x, 2, 0, &low, &high);
    // In the inverse steps 37 and -12 belong to high -49 and low 13: 13 - ((-49 - 49 + 2) >> 2) =
    // 13 + 24 = 37, then -49 + 37 = -12. No scaling takes part, so nothing is rounded away.
    welkor::SynthesizeSegmentOddSymInt(back, &low, &high, 0, 2);
    EXPECT_EQ(back[0], 37);
    EXPECT_EQ(back[1], -12);
}

}  // namespace

namespace {

/* Wide, flat planes: rows much shorter than columns at every level. */
TEST(WelkorWavelet, WidePlanesRoundTrip) {
    // Two levels bring 200 by 8 down to a low band of 50 by 2, so columns get very short while
    // rows stay long.
    matrix_t mask(200, 8), samples(200, 8);
    for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 200; ++c) {
            // Every ninth sample along a row is left out, one place further left in each row, so
            // the rows split into runs of at most eight.
            mask[r][c] = (c + r) % 9 != 0;
            samples[r][c] = mask[r][c] ? 60 + (c * 7 + r * 13) % 120 : 0;
        }
    const matrix_t coefficients = welkor_enc::ForwardTransform(samples, mask, 2);
    matrix_t decomposed, scratch, output(200, 8);
    welkor::do_IDWT_Mask(mask, 2, decomposed);
    ASSERT_EQ(welkor::SA_IDWT(coefficients, decomposed, 2, output, scratch), 0);
    for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 200; ++c)
            if (mask[r][c]) {
                // The bound holds for each sample here, not for the mean over the plane.
                ASSERT_NEAR(output[r][c], samples[r][c], 4) << r << "," << c;
            }
}

}  // namespace

namespace {

/* The inverse transform line by line, each line's segments found from its
 * own mask as the synthesis goes: columns, then rows, coarsest level first. */
matrix_t LineByLineInverse(const matrix_t& coefficients, const matrix_t& decomposed, int levels) {
    // This is the reference for the plan. The result starts from the coefficients with those
    // outside the decomposed mask set to zero, and the mask is a working copy that returns to the
    // undecomposed one step by step. With levels 0 the loop does not run and the cleared
    // coefficients are the result.
    matrix_t m(coefficients.width(), coefficients.height()), mask = decomposed;
    for (int r = 0; r < m.height(); ++r)
        for (int c = 0; c < m.width(); ++c) m[r][c] = decomposed[r][c] > 0 ? coefficients[r][c] : 0;
    // The line buffers are as long as the longer side and serve both directions, so only the first
    // rows or columns entries of them count.
    std::vector<int32_t> in(std::max(m.width(), m.height())), in_mask(in.size()), out(in.size()), out_mask(in.size());
    for (int level = levels; level >= 1; --level) {
        // At each level only the top left region is worked on. With 64 rows, level 3 covers 16 of
        // them, level 2 covers 32 and level 1 all 64.
        const int rows = m.height() >> (level - 1), columns = m.width() >> (level - 1);
        // Columns come first because the decomposition split the rows first. Undoing a column also
        // brings back the row markers under it, which the row pass then reads.
        for (int c = 0; c < columns; ++c) {
            for (int r = 0; r < rows; ++r) {
                in[r] = m[r][c];
                in_mask[r] = mask[r][c];
            }
            welkor::iSADWT1dOddSymInt(in.data(), in_mask.data(), out.data(), out_mask.data(), rows, welkor::kColumns);
            for (int r = 0; r < rows; ++r) {
                // Samples and mask are written back together: the row pass and the next finer
                // level find their segments in the mask as it now stands.
                m[r][c] = out[r];
                mask[r][c] = out_mask[r];
            }
        }
        for (int r = 0; r < rows; ++r) {
            // The synthesis reads the row in place and writes to out, so its input is not
            // overwritten before it is used.
            welkor::iSADWT1dOddSymInt(m[r], mask[r], out.data(), out_mask.data(), columns, welkor::kRows);
            std::copy(out.begin(), out.begin() + columns, m[r]);
            std::copy(out_mask.begin(), out_mask.begin() + columns, mask[r]);
        }
    }
    return m;
}

/* One plan, formed once from the mask, serves every plane; each plane comes
 * out as the line-by-line synthesis gives it: planes of small values, which
 * run in 32 bits, and a plane with hostile magnitudes, which saturate. */
TEST(WelkorWavelet, OnePlanServesEveryPlane) {
    std::mt19937 rng(33);
    for (int levels = 1; levels <= 5; ++levels) {
        matrix_t mask(96, 64);
        // One sample in six is flipped against the disc, which leaves holes inside it and lone
        // samples outside.
        for (int r = 0; r < 64; ++r)
            for (int c = 0; c < 96; ++c)
                mask[r][c] = ((r - 30) * (r - 30) + (c - 40) * (c - 40) < 700) != (rng() % 6 == 0);
        matrix_t decomposed;
        welkor::do_IDWT_Mask(mask, levels, decomposed);
        welkor::SynthesisPlan plan;
        matrix_t final_mask;
        welkor::FormSynthesisPlan(decomposed, levels, plan, &final_mask);
        // The plan is not formed again between the planes, so a run that changed it would spoil
        // the next comparison.
        for (int plane = 0; plane < 3; ++plane) {
            matrix_t coefficients(96, 64);
            for (int r = 0; r < 64; ++r)
                for (int c = 0; c < 96; ++c) {
                    const int kind = static_cast<int>(rng() % 8);
                    // Only the last plane gets hostile values, about one in eight, drawn from the
                    // whole 32-bit range. The others stay within -256 to 255, and about half the
                    // entries are zero.
                    const bool hostile = plane == 2 && kind == 7;
                    coefficients[r][c] = kind < 4   ? 0
                                         : hostile ? static_cast<int32_t>(rng())
                                                   : static_cast<int32_t>(rng() % 512) - 256;
                }
            matrix_t planned(96, 64);
            // The plan runs in place on the plane it is given, so the entries outside the mask are
            // cleared here; the reference clears them itself.
            for (int r = 0; r < 64; ++r)
                for (int c = 0; c < 96; ++c) planned[r][c] = decomposed[r][c] > 0 ? coefficients[r][c] : 0;
            welkor::RunSynthesisPlan(plan, planned);
            const matrix_t expected = LineByLineInverse(coefficients, decomposed, levels);
            for (int r = 0; r < 64; ++r)
                for (int c = 0; c < 96; ++c) ASSERT_EQ(planned[r][c], expected[r][c]) << levels << ":" << r << "," << c;
        }
        for (int r = 0; r < 64; ++r)
            for (int c = 0; c < 96; ++c) ASSERT_EQ(final_mask[r][c], mask[r][c]);
    }
}

/* Whole lines of 8k + 2 samples, rows and columns: their last vector of
 * samples reaches furthest past the line, and stays in the plan's lines. */
TEST(WelkorWavelet, PlanOfLinesOfEveryVectorRemainder) {
    std::mt19937 rng(35);
    // 98, 10 and 26 are 8 * 12 + 2, 8 + 2 and 8 * 3 + 2. They appear as widths and, for 98 and 10,
    // as heights; the other sides are even too, so one level splits them.
    for (const auto& size : {std::pair{98, 6}, std::pair{6, 98}, std::pair{10, 10}, std::pair{26, 4}}) {
        const int width = size.first, height = size.second;
        matrix_t mask(width, height), coefficients(width, height), decomposed;
        for (int r = 0; r < height; ++r)
            for (int c = 0; c < width; ++c) {
                // With every sample in the object, each line is one segment over its whole length.
                mask[r][c] = 1;
                coefficients[r][c] = static_cast<int32_t>(rng() % 512) - 256;
            }
        welkor::do_IDWT_Mask(mask, 1, decomposed);
        welkor::SynthesisPlan plan;
        // The restored mask is optional, and nullptr leaves it out.
        welkor::FormSynthesisPlan(decomposed, 1, plan, nullptr);
        // No coefficient has to be cleared first, because the whole plane is object.
        matrix_t planned = coefficients;
        welkor::RunSynthesisPlan(plan, planned);
        const matrix_t expected = LineByLineInverse(coefficients, decomposed, 1);
        for (int r = 0; r < height; ++r)
            for (int c = 0; c < width; ++c) ASSERT_EQ(planned[r][c], expected[r][c]) << width << "x" << height;
    }
}

}  // namespace

namespace {

// Adding or subtracting a half before cutting the fraction rounds halves away from zero: -7 *
// 0.7071 is -4.9497, then -5.4497, then -5. It is written out here so that the reference does not
// lean on welkor::R.
int32_t RoundAway(double v) { return static_cast<int32_t>(v >= 0 ? std::trunc(v + 0.5) : std::trunc(v - 0.5)); }

/* One segment synthesised step by step: the values placed by phase, scaled
 * when three or more, all low positions updated, then all high ones
 * predicted, a missing neighbour replaced by the other one. */
std::vector<int32_t> SegmentStepByStep(const int32_t* low, const int32_t* high, int phase, int m) {
    std::vector<int32_t> x(m);
    // A single sample takes its value from low in either phase and leaves early, since the steps
    // below need at least one neighbour.
    if (m == 1) {
        x[0] = RoundAway(low[0] * 0.7071);
        return x;
    }
    std::vector<bool> is_low(m);
    for (int p = 0, l = 0, h = 0; p < m; ++p) {
        // In phase 0 the even positions are low, in phase 1 the odd ones.
        is_low[p] = (p % 2 == 0) == (phase == 0);
        x[p] = is_low[p] ? low[l++] : high[h++];
    }
    // Segments of two skip the scaling, which keeps them lossless.
    if (m >= 3)
        for (int p = 0; p < m; ++p) x[p] = RoundAway(x[p] * (is_low[p] ? 0.7071 : 1.4142));
    // Kind 1 is the low pass and must finish first: it reads high values not yet predicted, and
    // the high pass then reads low values already updated.
    for (int kind : {1, 0})
        for (int p = 0; p < m; ++p) {
            if (is_low[p] != (kind == 1)) continue;
            // At either end the one neighbour counts twice. There always is one, because m is at
            // least 2 here.
            const int32_t left = p > 0 ? x[p - 1] : x[p + 1], right = p + 1 < m ? x[p + 1] : x[p - 1];
            // The shifts round downwards for negative sums too: -6 >> 2 is -2, where a division by
            // 4 would give -1.
            x[p] = kind == 1 ? x[p] - ((left + right + 2) >> 2) : x[p] + ((left + right) >> 1);
        }
    return x;
}

TEST(WelkorWavelet, SegmentSynthesisFollowsItsSteps) {
    std::mt19937 rng(61);
    for (int round = 0; round < 4000; ++round) {
        const int m = 1 + static_cast<int>(rng() % 40), phase = static_cast<int>(rng() % 2);
        // Every fourth round keeps the values between -3 and 3, where the rounding decides much of
        // the result.
        const int range = round % 4 == 0 ? 3 : 6000;
        std::vector<int32_t> low(m), high(m);
        for (int32_t& v : low) v = static_cast<int32_t>(rng() % (2 * range + 1)) - range;
        // Every seventh round has a high band of nothing but zeros.
        for (int32_t& v : high) v = round % 7 == 0 ? 0 : static_cast<int32_t>(rng() % (2 * range + 1)) - range;
        std::vector<int32_t> x(m);
        welkor::SynthesizeSegmentOddSymInt(x.data(), low.data(), high.data(), phase, m);
        ASSERT_EQ(x, SegmentStepByStep(low.data(), high.data(), phase, m)) << "m " << m << " phase " << phase;
    }
}

/* One line of the mask decomposition step by step: the split, then every
 * run of exactly one object value moved into the low half. */
std::vector<int32_t> SplitStepByStep(const std::vector<int32_t>& in, int direction) {
    const int n = static_cast<int>(in.size()), half = n / 2;
    std::vector<int32_t> out(n);
    // Even positions go to the lower half and odd ones to the upper: sample 5 goes to entry 2 of
    // the upper half.
    for (int k = 0; k < half; ++k) {
        out[k] = in[2 * k];
        out[half + k] = in[2 * k + 1];
    }
    for (int s = 0; s < n; ++s) {
        // Only the value 1 counts as object, so a 1 between two markers is alone just as one
        // between two zeros is.
        if (in[s] != 1 || (s > 0 && in[s - 1] == 1) || (s + 1 < n && in[s + 1] == 1)) continue;
        const int k = s >> 1;
        // Only an odd sample can get past this test. A lone even one already lies in out[k] as 1,
        // so none of the branches applies to it.
        if (direction == welkor::kRows && out[k] == 0) {
            out[k] = 1;
            out[half + k] = welkor::kMaskMovedRow;
        } else if (direction == welkor::kColumns && out[k] == 0) {
            out[half + k] = welkor::kMaskMovedColumn;
            // The column pass sees what the row pass left behind. Over a row marker the low entry
            // becomes 1 as well, and a marker of its own records that the row marker has to come
            // back.
            out[k] = 1;
        } else if (direction == welkor::kColumns && out[k] == welkor::kMaskMovedRow) {
            out[half + k] = welkor::kMaskMovedBoth;
            out[k] = 1;
        }
    }
    return out;
}

/* The mask decomposition, split a pair of rows at a time, gives the bytes of
 * splitting every row, then every column, of each level's region. */
TEST(WelkorWavelet, MaskDecompositionFollowsItsSteps) {
    std::mt19937 rng(67);
    for (int round = 0; round < 300; ++round) {
        const int n = 2 * (1 + static_cast<int>(rng() % 20));
        std::vector<int32_t> line(n);
        // Markers are mixed into the lines in both directions. 0 and 1 appear twice each and so
        // are drawn more often.
        const int32_t values[7] = {0, 1, 0, 1, welkor::kMaskMovedRow, welkor::kMaskMovedColumn, welkor::kMaskMovedBoth};
        for (int32_t& v : line) v = values[rng() % 7];
        for (int direction : {welkor::kRows, welkor::kColumns}) {
            std::vector<int32_t> out(n);
            welkor::SADWT1dOddSymInt_Mask(line.data(), out.data(), n, direction);
            ASSERT_EQ(out, SplitStepByStep(line, direction)) << "direction " << direction;
        }
    }
    for (int round = 0; round < 60; ++round) {
        // The sides must be multiples of 2 to the power of levels: with six levels only 64 and 128
        // are possible.
        const int levels = 1 + round % 6, unit = 1 << levels;
        const int width = unit * (1 + static_cast<int>(rng() % (128 / unit))), height = unit * (1 + static_cast<int>(rng() % (128 / unit)));
        const int density = 1 + static_cast<int>(rng() % 9);
        matrix_t mask(width, height);
        for (int r = 0; r < height; ++r)
            for (int c = 0; c < width; ++c) mask[r][c] = static_cast<int>(rng() % 10) < density;
        // The reference is split in place, and each level works on the low region the previous one
        // left.
        matrix_t expected = mask;
        for (int level = 1; level <= levels; ++level) {
            const int rows = height >> (level - 1), columns = width >> (level - 1);
            for (int r = 0; r < rows; ++r) {
                // The row is copied out before it is split, because the result goes back over the
                // same entries.
                const std::vector<int32_t> split = SplitStepByStep(std::vector<int32_t>(expected[r], expected[r] + columns), welkor::kRows);
                std::copy(split.begin(), split.end(), expected[r]);
            }
            // Columns start only after every row of the region is split, since they must meet the
            // row markers.
            for (int c = 0; c < columns; ++c) {
                std::vector<int32_t> column(rows);
                for (int r = 0; r < rows; ++r) column[r] = expected[r][c];
                const std::vector<int32_t> split = SplitStepByStep(column, welkor::kColumns);
                for (int r = 0; r < rows; ++r) expected[r][c] = split[r];
            }
        }
        matrix_t decomposed;
        welkor::do_IDWT_Mask(mask, levels, decomposed);
        for (int r = 0; r < height; ++r)
            for (int c = 0; c < width; ++c)
                ASSERT_EQ(decomposed[r][c], expected[r][c]) << width << "x" << height << " L" << levels << " at " << r << "," << c;
    }
}

}  // namespace

namespace {

/* A plane's inverse transform writes the synthesised samples limited to
 * 0..255 over the picture, and leaves the padding's coefficients. */
TEST(WelkorWavelet, PlaneTransformLimitsThePictureAndKeepsThePadding) {
    std::mt19937 rng(73);
    for (int round = 0; round < 30; ++round) {
        const int levels = round % 6, unit = 1 << levels;
        const int width = 8 + static_cast<int>(rng() % 95), height = 8 + static_cast<int>(rng() % 119);
        // The padded sides are rounded up to a multiple of the unit: a width of 100 with five
        // levels becomes 128.
        const int pw = (width + unit - 1) / unit * unit, ph = (height + unit - 1) / unit * unit;
        welkor::common_struct ctx;
        ctx.width = width;
        ctx.height = height;
        ctx.padded_width = pw;
        ctx.padded_height = ph;
        ctx.levels = levels;
        ctx.colour_type = 1;
        ctx.mask.MallocBuf(pw, ph);
        // The mask is drawn over the picture only, not over the padding.
        for (int r = 0; r < height; ++r)
            for (int c = 0; c < width; ++c)
                ctx.mask[r][c] = ((r - height / 2) * (r - height / 2) + (c - width / 3) * (c - width / 3) < width * height / 3) !=
                                 (rng() % 9 == 0);
        // This forms the decomposed mask that both the reference and DWavelet work from, so it
        // must follow the last change to the mask.
        welkor::FormFMask(&ctx);
        ctx.planes[0] = std::make_unique<welkor::color_struct>();
        matrix_t& plane = ctx.planes[0]->coefficients;
        plane.MallocBuf(pw, ph);
        // The padding gets coefficients as well, so that leaving them alone can be told from
        // clearing them.
        for (int r = 0; r < ph; ++r)
            for (int c = 0; c < pw; ++c)
                plane[r][c] = round % 5 == 4 && rng() % 8 == 0 ? static_cast<int32_t>(rng())
                                                               : static_cast<int32_t>(rng() % 1200) - 400;
        // DWavelet writes over the plane, so the coefficients are copied first, both as input for
        // the reference and as the values expected in the padding.
        const matrix_t coefficients = plane;
        const matrix_t samples = LineByLineInverse(coefficients, ctx.decomposed_mask, levels);
        // DWavelet is told no plane number; the plane has to be selected beforehand.
        welkor::Active_Color(&ctx, 0);
        welkor::DWavelet(&ctx);
        for (int r = 0; r < ph; ++r)
            for (int c = 0; c < pw; ++c) {
                // Inside the picture the samples are limited, so -400 becomes 0 and 700 becomes
                // 255. Beyond its edge the coefficient must still be what it was.
                const int32_t want = r < height && c < width ? std::clamp<int32_t>(samples[r][c], 0, 255) : coefficients[r][c];
                ASSERT_EQ(plane[r][c], want) << width << "x" << height << " L" << levels << " at " << r << "," << c;
            }
    }
}

}  // namespace
