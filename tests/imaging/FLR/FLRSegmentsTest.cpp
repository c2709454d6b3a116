/* Segment measurements: edge fits on the sample sets of each length and
 * their choice on ties, thickness statistics, straightness at 2 mm,
 * steadiness on each side of the rhythm, contact at both ends, and the
 * comparators. */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "FLRListFixture.h"
#include "FLR/FLRRecords.h"
#include "FLR/FLRSegments.h"
#include "Zek/Zek.h"

namespace {

using namespace imva;
using flrtest::Page;

constexpr uint64_t kGroup = 0x111;

/* A traced band of n positions starting at band position first0, every
 * position classed 4, runs given per position index by start(i) and
 * thickness(i). */
struct Band {
    std::unique_ptr<FLRLineWork> w{new FLRLineWork()};
    std::vector<uint8_t> flags;
    std::vector<int32_t> bounds;
    int n;
    Band(int count, int first0, std::function<int(int)> start, std::function<int(int)> thickness = [](int) { return 3; })
        : flags(count, 4), bounds(3 * size_t(count), 0), n(count) {
        std::memset(w.get(), 0, sizeof(FLRLineWork));
        FLRInitLineWork(w.get(), kGroup, kZekTracked);
        FLRLinkSegmentBlock(&w->firstBlock, kFLRSegmentsPerBlock);
        for (int i = 0; i < count; ++i) {
            bounds[i] = start(i);
            bounds[count + i] = start(i) + thickness(i) - 1;
        }
        w->cpPositionFlags = flags.data();
        w->ipRunBounds = bounds.data();
        w->iNumOfPositions = count;
        w->iCapacity = count;
        w->iFirstPosition = first0;
        w->iLastPosition = first0 + count - 1;
    }
    ~Band() { ZekFreeGroup(kZekModuleFormLines, kGroup); }
    FLRSegment Fitted(int first, int last) {
        FLRSegment s{};
        s.iFirst = w->iFirstPosition + first;
        s.iLast = w->iFirstPosition + last;
        s.iLength = last - first + 1;
        FLRFitSegmentEdges(w.get(), &s);
        return s;
    }
    const int32_t* Starts() const { return bounds.data(); }
    const int32_t* Ends() const { return bounds.data() + n; }
};

int Noisy(int i) { return 50 + (i % 2) * 40; }
/* Ragged on every sample spacing that is not a multiple of 3. */
int Ragged(int i) { return 50 + (i % 3 == 0) * 40; }

TEST(FLRSegments, ShortSegmentIsNotMeasured) {
    Band band(7, 0, [](int) { return 10; });
    FLRSegment s = band.Fitted(0, 6);
    EXPECT_EQ(s.iStartEdgeScore, 0);
    EXPECT_EQ(s.iEndEdgeAngle, kFLRAngleNotMeasured);
    EXPECT_EQ(s.iStartEdgeAngle, kFLRAngleNotMeasured);
    EXPECT_EQ(FLRIsSegmentStraight(300, band.Starts(), band.Ends(), 7), 0);
}

TEST(FLRSegments, StraightFromTwoMillimetres) {
    for (int length : {22, 23, 40, 100}) {
        Band band(length, 0, [](int) { return 10; });
        EXPECT_EQ(FLRIsSegmentStraight(300, band.Starts(), band.Ends(), length), length >= 23 ? 1 : 0) << length;
    }
    Band bent(60, 0, Ragged);
    EXPECT_EQ(FLRIsSegmentStraight(300, bent.Starts(), bent.Ends(), 60), 0);
    /* A straight start edge with a ragged end edge. */
    Band ragged(60, 0, [](int) { return 10; }, [](int i) { return 3 + (i % 3 == 0) * 30; });
    EXPECT_EQ(FLRIsSegmentStraight(300, ragged.Starts(), ragged.Ends(), 60), 0);
}

TEST(FLRSegments, EdgeSetsPerLength) {
    /* 40 positions: one set of every position 2 .. 25: a 45-degree edge. */
    Band one(40, 100, [](int i) { return i; });
    FLRSegment s = one.Fitted(0, 39);
    EXPECT_EQ(s.iStartEdgeScore, 100);
    EXPECT_EQ(s.iStartEdgeAngle, 45000);

    /* 60 positions: sets on even and odd indices; the second is taken even
     * when the first fits as well. */
    Band two(60, 0, [](int i) { return i % 2 ? i : 10; });
    s = two.Fitted(0, 59);
    EXPECT_EQ(s.iStartEdgeAngle, 45000);
    EXPECT_EQ(s.iStartEdgeScore, 100);

    /* 90 positions: three sets, one per residue mod 3 (set s on 2 + s). */
    Band tie(90, 0, [](int i) { return i % 3 == 2 ? 10 : (i % 3 == 0 ? i : 2 * i); });
    s = tie.Fitted(0, 89);
    EXPECT_EQ(s.iStartEdgeAngle, 0) << "equal scores keep the lowest set";
    Band best(90, 0, [](int i) { return i % 3 == 2 ? Noisy(i) : (i % 3 == 0 ? Noisy(i / 3) : i); });
    s = best.Fitted(0, 89);
    EXPECT_EQ(s.iStartEdgeAngle, 45000) << "the best-scoring set wins";
    EXPECT_EQ(s.iStartEdgeScore, 100);

    /* 100 positions: four sets one apart, spacing 4; set 3 lies on 5 mod 4 = 1. */
    Band four(100, 0, [](int i) { return i % 4 == 1 ? i : Noisy(i / 4); });
    s = four.Fitted(0, 99);
    EXPECT_EQ(s.iStartEdgeAngle, 45000);

    /* Positions without class bits give no points. */
    Band unclassed(40, 0, [](int i) { return i; });
    for (auto& f : unclassed.flags) f = 64;
    s = unclassed.Fitted(0, 39);
    EXPECT_EQ(s.iStartEdgeScore, 0);
    EXPECT_EQ(s.iStartEdgeAngle, 0) << "a failed fit writes nothing";
}

TEST(FLRSegments, ThicknessStatistics) {
    /* Positions 2 .. 9 counted, thicknesses 2 .. 9: low 3, mean 5, high 7. */
    Band band(12, 0, [](int) { return 10; }, [](int i) { return i; });
    FLRSegment s{};
    s.iFirst = 0;
    s.iLength = 12;
    FLRSegmentThickness(band.w.get(), &s);
    EXPECT_EQ(s.iThicknessLow, 3);
    EXPECT_EQ(s.iThicknessMean, 5);
    EXPECT_EQ(s.iThicknessHigh, 7);
    /* Thickness 100 counts as 79. */
    Band thick(10, 0, [](int) { return 0; }, [](int) { return 100; });
    s.iLength = 10;
    FLRSegmentThickness(thick.w.get(), &s);
    EXPECT_EQ(s.iThicknessLow, 79);
    EXPECT_EQ(s.iThicknessMean, 79);
    EXPECT_EQ(s.iThicknessHigh, 79);
    EXPECT_EQ(FLRIsThicknessSteady(300, 0, thick.Starts(), thick.Ends(), 10), 1);
}

/* 40 runs: 34 of thickness 3 or 4 (85 %) then 6 of 20; the first r + 1
 * are 3, the rest alternate, so r + 5 neighbour pairs are equal. */
Band Rhythm(int r) {
    return Band(40, 0, [](int) { return 0; }, [r](int i) {
        if (i >= 34) return 20;
        if (i <= r) return 3;
        return (i - r) % 2 ? 4 : 3;
    });
}

TEST(FLRSegments, SteadyThicknessNeedsRhythm) {
    const struct {
        int angle, r, steady;
    } cases[] = {{5000, 15, 1}, {5000, 14, 0}, {45000, 5, 1}, {45000, 4, 0}, {175000, 15, 1}, {90000, 14, 0}};
    for (auto c : cases) {
        Band b = Rhythm(c.r);
        EXPECT_EQ(FLRIsThicknessSteady(300, c.angle, b.Starts(), b.Ends(), 40), c.steady) << c.angle << " " << c.r;
    }
    /* The near-axis bands end at 10000, 80001 to 99999 and 170000: with 19
     * equal pairs of 40 runs only a skew away from the axes has rhythm. */
    const struct {
        int angle, steady;
    } bands[] = {{9999, 0},  {10000, 1}, {80000, 1},  {80001, 0},
                 {99999, 0}, {100000, 1}, {170000, 1}, {170001, 0}};
    for (auto c : bands) {
        Band b = Rhythm(14);
        EXPECT_EQ(FLRIsThicknessSteady(300, c.angle, b.Starts(), b.Ends(), 40), c.steady) << c.angle;
    }
    /* 90 % within the commonest thickness needs no rhythm. */
    Band even(40, 0, [](int) { return 0; }, [](int i) { return i < 36 ? 3 + i % 2 : 20; });
    EXPECT_EQ(FLRIsThicknessSteady(300, 5000, even.Starts(), even.Ends(), 40), 1);
}

TEST(FLRSegments, SecondPassContactAtBothEnds) {
    /* A vertical segment: positions are rows 10 .. 49, runs columns 20 .. 22. */
    Page page(60, 60, 128);
    Band band(40, 10, [](int) { return 20; });
    band.w->wPass = 2;
    FLRParams params;
    FLRFillParams(&params, 300);
    params.iThicknessMax = 3;
    page.image.wXResolution = 300;
    page.At(21, 9) = 64;
    ASSERT_EQ(FLRAddSegment(&page.image, band.w.get(), &params, 10, 49, 16, 2), 0);
    FLRSegment* s = &band.w->firstBlock.records[0];
    EXPECT_EQ(s->wFlags & kFLRSegLinesAtEnds, 0) << "one end only";
    EXPECT_EQ(s->iLength, 40);
    EXPECT_EQ(s->iInUse, 1);
    page.At(23, 48) = 32; /* beside the run, two rows before the end */
    ASSERT_EQ(FLRAddSegment(&page.image, band.w.get(), &params, 10, 49, 16, 2), 0);
    EXPECT_NE(band.w->firstBlock.records[1].wFlags & kFLRSegLinesAtEnds, 0);
    page.At(23, 48) = 16;
    page.At(21, 50) = 16;
    ASSERT_EQ(FLRAddSegment(&page.image, band.w.get(), &params, 10, 49, 16, 2), 0);
    EXPECT_EQ(band.w->firstBlock.records[2].wFlags & kFLRSegLinesAtEnds, 0) << "kept ink is no line";
    EXPECT_EQ(FLRAddSegment(&page.image, band.w.get(), &params, 10, 49, 0, 2), Zek_PARAERROR);
}

TEST(FLRSegments, MeasuredClassesGetStraightAndSteadyFlags) {
    Page page(200, 60, 128);
    page.image.wXResolution = 300;
    Band band(100, 0, [](int) { return 20; });
    FLRParams params;
    FLRFillParams(&params, 300);
    ASSERT_EQ(FLRAddSegment(&page.image, band.w.get(), &params, 0, 99, 4, 1), 0);
    EXPECT_EQ(band.w->firstBlock.records[0].wFlags, kFLRSegStraight | kFLRSegSteady);
    EXPECT_EQ(band.w->firstBlock.records[0].iThicknessMean, 3);
    ASSERT_EQ(FLRAddSegment(&page.image, band.w.get(), &params, 0, 99, 16, 1), 0);
    EXPECT_EQ(band.w->firstBlock.records[1].wFlags, 0) << "class 16 is not measured";
}

TEST(FLRSegments, Comparators) {
    int32_t a[4] = {7, 0, 0, 0}, b[4] = {9, 0, 0, 0};
    EXPECT_GT(FLRCompareByFirstDescending(a, b), 0);
    EXPECT_LT(FLRCompareByFirstDescending(b, a), 0);
    EXPECT_EQ(FLRCompareByFirstDescending(a, a), 0);
    const struct {
        int32_t x[4], y[4];
        int sign;
    } votes[] = {{{0, 5, 10, 1}, {0, 4, 0, 9}, -1},
                 {{0, 5, 10, 1}, {0, 5, 12, 0}, -1},
                 {{0, 5, 10, 1}, {0, 5, 10, 3}, 1},
                 {{1, 5, 10, 3}, {2, 5, 10, 3}, 0}};
    for (auto& v : votes) {
        const int32_t r = FLRCompareSkewVotes(v.x, v.y);
        EXPECT_EQ((r > 0) - (r < 0), v.sign);
    }
}

}  // namespace
