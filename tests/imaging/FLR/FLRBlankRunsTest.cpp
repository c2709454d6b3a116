/* Blank runs between candidate lines: the sample-row table, run ends and
 * the minimum, solid lines on each side of the full and partial counts,
 * and blank columns across gaps. */
#include <gtest/gtest.h>

#include "FLR/FLRBlankRuns.h"
#include "FLRListFixture.h"
#include "FLR/FLRRecords.h"
#include "core/ImvaMemory.h"
#include "Zek/Zek.h"

namespace {

using namespace imva;
using flrtest::List;
using flrtest::Page;
using flrtest::Ranges;

class FLRBlankRuns : public ::testing::Test {
protected:
    void TearDown() override {
        ZekFreeGroup(kZekModuleFormLines, flrtest::kListGroup);
        EXPECT_EQ(ZekTrackedBlocks(kZekModuleFormLines), 0u);
    }
};

/* The rows sampled for lists A and B: a page of object pixels whose only
 * blank rows are a and b shows them as whole-width runs. */
struct Sampled {
    Ranges a, b;
};
Sampled Sample(const Ranges& lines, int blankA, int blankB, int direction = 1) {
    Page page(120, 120, 1);
    for (int k : {blankA, blankB}) {
        if (k < 0) continue;
        if (direction == 1)
            page.Fill(0, 119, k, k, 0);
        else
            page.Fill(k, k, 0, 119, 0);
    }
    FLRBounds b{10, 100, 10, 100};
    FLRParams params{};
    params.iMinLineLength = 20;
    FLRLineOptions options{3, -1};
    List runs(lines), a, bl;
    EXPECT_EQ(FLRCollectBlankRuns(&page.image, &b, &runs.list, 1, 0, &params, &options, direction, &a.list, &bl.list),
              0);
    return {a.Get(), bl.Get()};
}

TEST_F(FLRBlankRuns, SampleRowsPerRunCount) {
    const Ranges whole = {{10, 100}};
    /* One line with more room after it: rows (100 + 84) / 3 and (200 + 42) / 3. */
    Sampled s = Sample({{40, 42}}, 61, 80);
    EXPECT_EQ(s.a, whole);
    EXPECT_EQ(s.b, whole);
    s = Sample({{40, 42}}, 60, 81);
    EXPECT_TRUE(s.a.empty() && s.b.empty());
    /* One line with more room before it: (80 + 20) / 3 and (160 + 10) / 3. */
    s = Sample({{80, 82}}, 33, 56);
    EXPECT_EQ(s.a, whole);
    EXPECT_EQ(s.b, whole);
    /* Columns in direction 2. */
    s = Sample({{80, 82}}, 33, 56, 2);
    EXPECT_EQ(s.a, whole);
    EXPECT_EQ(s.b, whole);
    /* Two lines: both rows in the gap after the first, (30 + 24) / 3 and (60 + 12) / 3. */
    s = Sample({{10, 12}, {30, 32}}, 18, 24);
    EXPECT_EQ(s.a, whole);
    EXPECT_EQ(s.b, whole);
    /* Three lines: A after the first, B in the second gap, (100 + 32) / 3. */
    s = Sample({{10, 12}, {30, 32}, {50, 52}}, 18, 44);
    EXPECT_EQ(s.a, whole);
    EXPECT_EQ(s.b, whole);
}

TEST_F(FLRBlankRuns, FourLinesFollowTheSmallestGap) {
    const Ranges whole = {{10, 100}};
    /* Gaps 18, 8, 18: the middle gap is the smallest, B lies in it (2 x 40 + 32) / 3. */
    Sampled s = Sample({{10, 12}, {30, 32}, {40, 42}, {60, 62}}, 18, 37);
    EXPECT_EQ(s.a, whole);
    EXPECT_EQ(s.b, whole);
    /* Gaps 8, 18, 18: the first is smallest, B follows A's gap: (60 + 12) / 3. */
    s = Sample({{10, 12}, {20, 22}, {40, 42}, {60, 62}}, 14, 17);
    EXPECT_EQ(s.a, whole);
    EXPECT_EQ(s.b, whole);
    /* Gaps 10, 10, 20: no gap is strictly the smallest, nothing sampled. */
    s = Sample({{10, 12}, {22, 24}, {34, 36}, {56, 58}}, 18, 19);
    EXPECT_TRUE(s.a.empty());
    EXPECT_TRUE(s.b.empty());
    List none, a, b;
    Page page(20, 20, 0);
    FLRBounds bounds{0, 19, 0, 19};
    FLRParams params{};
    FLRLineOptions options{3, -1};
    EXPECT_EQ(FLRCollectBlankRuns(&page.image, &bounds, &none.list, 1, 0, &params, &options, 1, &a.list, &b.list),
              Zek_NOTFOUND);
}

TEST_F(FLRBlankRuns, ScanRunsEndsAndMinimum) {
    /* Runs of 3 ended by an object pixel (listed at 3), and of 3 or 4
     * reaching the end (listed only above 3). */
    const uint8_t ended[] = {1, 0, 0, 0, 1, 1};
    const uint8_t open3[] = {1, 1, 1, 0, 0, 0};
    const uint8_t open4[] = {1, 1, 0, 0, 0, 0};
    List a, b, c;
    EXPECT_EQ(FLRScanRuns(100, ended, 6, 1, 1, 3, &a.list), 0);
    EXPECT_EQ(a.Get(), (Ranges{{101, 104}})) << "the end is the ending pixel";
    EXPECT_EQ(FLRScanRuns(100, open3, 6, 1, 1, 3, &b.list), 0);
    EXPECT_TRUE(b.Get().empty());
    EXPECT_EQ(FLRScanRuns(100, open4, 6, 1, 1, 3, &c.list), 0);
    EXPECT_EQ(c.Get(), (Ranges{{102, 105}}));
    /* A column with a step of the row stride. */
    const uint8_t column[] = {0, 9, 1, 9, 0, 9, 0, 9};
    List d;
    EXPECT_EQ(FLRScanRuns(0, column, 4, 2, 1, 1, &d.list), 0);
    EXPECT_EQ(d.Get(), (Ranges{{0, 1}, {2, 3}}));
}

TEST_F(FLRBlankRuns, SolidLinesOverAStretch) {
    /* A stretch of 30 columns over a line of 4 rows: full from 22, partial from 12. */
    struct {
        int rows[4];
        bool kept;
    } cases[] = {{{22, 22, 12, 12}, true}, {{22, 12, 0, 0}, true}, {{22, 11, 0, 0}, false},
                 {{21, 21, 21, 21}, false}, {{30, 0, 0, 0}, false}};
    for (auto& c : cases) {
        Page page(60, 20, 0);
        for (int r = 0; r < 4; ++r) page.Fill(10, 10 + c.rows[r] - 1, 5 + r, 5 + r, 1);
        List candidates({{10, 39}}), runs({{5, 8}}), out;
        EXPECT_EQ(FLRKeepRangesOverSolidLines(&page.image, 1, &candidates.list, &runs.list, &out.list, 1), 0);
        EXPECT_EQ(out.Get().size(), c.kept ? 1u : 0u) << c.rows[0] << " " << c.rows[1];
    }
    Page page(10, 10, 0);
    List candidates({{0, 9}}), runs({{0, 1}}), out;
    EXPECT_EQ(FLRKeepRangesOverSolidLines(&page.image, 1, &candidates.list, &runs.list, &out.list, 3), Zek_PARAERROR);
}

TEST_F(FLRBlankRuns, ZeroCountersToRanges) {
    int16_t counters[] = {0, 0, 5, 0, 0};
    zek_s_Buf scratch{counters, sizeof(counters), 5, 2, 2};
    List list({{1, 1}});
    EXPECT_EQ(FLRZeroRunsToRanges(&list.list, 10, &scratch), 0);
    EXPECT_EQ(list.Get(), (Ranges{{10, 11}, {13, 14}}));
}

TEST_F(FLRBlankRuns, BlankAcrossEveryGap) {
    /* Lines at rows 5..6 and 15..16 and 25..26; ink in gap 7..14 at column
     * 20 and in gap 17..24 at column 30; a pixel on a gap's end row does not count. */
    Page page(50, 30, 0);
    page.At(20, 10) = 1;
    page.At(30, 20) = 1;
    page.At(40, 6) = 1;
    FLRBounds b{0, 49, 0, 29};
    List runs({{5, 6}, {15, 16}, {25, 26}}), gaps({{6, 15}, {16, 25}}), ranges({{0, 49}});
    zek_s_Buf scratch;
    ZekInitBuffer(&scratch, nullptr, 0, 0, flrtest::kListGroup, kZekTracked);
    EXPECT_EQ(FLRKeepBlankAcrossGaps(&page.image, &b, &runs.list, &gaps.list, &ranges.list, &scratch, 1, 1), 0);
    EXPECT_EQ(ranges.Get(), (Ranges{{0, 19}, {21, 29}, {31, 49}}));
    List none;
    EXPECT_EQ(FLRKeepBlankAcrossGaps(&page.image, &b, &runs.list, &gaps.list, &none.list, &scratch, 1, 1),
              Zek_NOTFOUND);
    zek_s_Buf bad = scratch;
    bad.iAllocMode = 3;
    EXPECT_EQ(FLRKeepBlankAcrossGaps(&page.image, &b, &runs.list, &gaps.list, &ranges.list, &bad, 1, 1), Zek_NODATA);
    List empty, keep({{3, 8}});
    EXPECT_EQ(FLRKeepBlankAcrossGaps(&page.image, &b, &runs.list, &empty.list, &keep.list, &scratch, 1, 1), 0);
    EXPECT_EQ(keep.Get(), (Ranges{{3, 8}})) << "no gap leaves the ranges";
    /* A library scratch block grows to 1.5 times the need. */
    zek_s_Buf plain;
    ZekInitBuffer(&plain, nullptr, 0, 0, 2, kZekPlain);
    EXPECT_EQ(FLRKeepBlankAcrossGaps(&page.image, &b, &runs.list, &gaps.list, &keep.list, &plain, 1, 1), 0);
    EXPECT_EQ(plain.iBufSize, 150);
    FreeMemoryBlock(plain.cpBuf);
}

}  // namespace
