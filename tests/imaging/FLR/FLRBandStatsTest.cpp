/* Band statistics: concentration on each side of 95 %, gaps and longest
 * bands on the worked marks, the regular-set test's early refusals and
 * spacing cases, and the marks fill's range check. */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "FLR/FLRBandStats.h"
#include "FLR/FLRRecords.h"
#include "Zek/Zek.h"

namespace {

using namespace imva;

// The buffer borrows the vector's storage, so the vector must outlive it and must not be resized
// while it is in use.
zek_s_Buf Wrap(std::vector<uint8_t>& v) { return zek_s_Buf{v.data(), int32_t(v.size()), int32_t(v.size()), 2, 2}; }
// The second field is a size in bytes and the third a number of elements: six values give 24 and
// 6.
zek_s_Buf Wrap(std::vector<int32_t>& v) {
    return zek_s_Buf{v.data(), int32_t(v.size() * 4), int32_t(v.size()), 2, 2};
}

std::unique_ptr<FLRObject> NewObject() {
    std::unique_ptr<FLRObject> o(new FLRObject());
    FLRInitObject(o.get(), 2, 2);
    return o;
}

TEST(FLRBandStats, ProfileConcentration) {
    // The total is 100, so 95 is needed: the two positions 10 + 90 reach it, while the best single
    // position holds only 90.
    std::vector<int32_t> p = {0, 0, 10, 90, 0, 0};
    zek_s_Buf b = Wrap(p);
    EXPECT_EQ(FLRIsProfileConcentrated(&b, 2), 1);
    EXPECT_EQ(FLRIsProfileConcentrated(&b, 1), 0);
    EXPECT_EQ(FLRIsProfileConcentrated(&b, 6), 1) << "a profile no longer than the stretch";
    /* 94.5 rounds up to 95: 189 of 200 stays below the threshold 190. */
    std::vector<int32_t> q = {5, 189, 6};
    zek_s_Buf c = Wrap(q);
    EXPECT_EQ(FLRIsProfileConcentrated(&c, 1), 0);
    // One count moves from the neighbour to the middle, so the total stays 200 and the window goes
    // from 189 to exactly 190, which is enough.
    q[1] = 190;
    q[2] = 5;
    EXPECT_EQ(FLRIsProfileConcentrated(&c, 1), 1);
    std::vector<int32_t> tail = {1, 1, 1, 0, 0, 97};
    zek_s_Buf d = Wrap(tail);
    EXPECT_EQ(FLRIsProfileConcentrated(&d, 1), 1) << "the last window is tested too";
}

TEST(FLRBandStats, GapsAndLongestBand) {
    auto o = NewObject();
    // The bands are 1..2 and 5. The gap between them is 2 wide, so the minimum of 1 has to come
    // from an empty stretch at an end of the marks.
    std::vector<uint8_t> marks = {0, 1, 1, 0, 0, 1, 0};
    o->zek_s_CandidateMarks_ProjectToVerAxis = Wrap(marks);
    ASSERT_EQ(FLRGetCandidateGaps(o.get(), 2), 0);
    EXPECT_EQ(o->iMinGap_ProjectToVerAxis, 1);
    EXPECT_EQ(o->iMaxGap_ProjectToVerAxis, 2);
    EXPECT_EQ(o->iMaxGap_ProjectToHorAxis, 0);
    EXPECT_EQ(FLRGetCandidateGaps(o.get(), 3), Zek_PARAERROR);

    std::vector<uint8_t> none = {0, 0, 0};
    o->zek_s_CandidateMarks_ProjectToHorAxis = Wrap(none);
    // The stale 7 shows that marks without a band reset the gap to 0 instead of leaving an earlier
    // result.
    o->iMaxGap_ProjectToHorAxis = 7;
    ASSERT_EQ(FLRGetCandidateGaps(o.get(), 1), 0);
    EXPECT_EQ(o->iMaxGap_ProjectToHorAxis, 0);
    EXPECT_EQ(o->iMinGap_ProjectToHorAxis, 0);

    const struct {
        std::vector<uint8_t> marks;
        int32_t longest;
    } runs[] = {{{1, 1, 1, 0, 1, 0, 1, 1}, 3}, {{0, 0, 1, 1, 1, 1}, 4}, {{}, 0}, {{0, 0}, 0}};
    // Each case is copied because the table is const and Wrap takes a vector it may write to. The
    // second case ends inside its band, so a run must also be counted when the marks end before it
    // closes.
    for (auto r : runs) {
        zek_s_Buf b = Wrap(r.marks);
        EXPECT_EQ(FLRLongestCandidateRun(&b), r.longest);
    }
}

/* An object whose candidate lines run across its x axis (it is longer in y). */
struct Set {
    std::unique_ptr<FLRObject> o = NewObject();
    std::vector<uint8_t> marks;
    std::vector<int32_t> profile;
    FLRParams p{};
    // n is the number of positions across the lines; lengthAlong is the length a position's count
    // is compared with.
    Set(int32_t n, int32_t lengthAlong) : marks(n, 0), profile(n, 0) {
        o->iLength_ProjectToHorAxis = n;
        o->iLength_ProjectToVerAxis = lengthAlong;
        p.iMaxRegularLineGap = 15;
    }
    /* A band first..last whose positions listed in longAt reach 9/10 of the length along. */
    void Band(int32_t first, int32_t last, std::vector<int32_t> longAt) {
        // Each position starts with a count of 1, far too little to be long, and the listed ones
        // are then raised: for a length of 100 to 90.
        for (int32_t i = first; i <= last; ++i) {
            marks[i] = 1;
            profile[i] = 1;
        }
        for (int32_t i : longAt) profile[i] = 9 * o->iLength_ProjectToVerAxis / 10;
    }
    // Both counts are handed in, not derived from the marks, so a test can claim more bands than
    // it has drawn.
    int Run(int32_t runs, int32_t longRuns) {
        o->zek_s_CandidateMarks_ProjectToHorAxis = Wrap(marks);
        o->zek_s_Projection_ProjectToHorAxis = Wrap(profile);
        o->iNumOfCandidateLines_ProjectToHorAxis = runs;
        o->iNumOfLongCandidateLines_ProjectToHorAxis = longRuns;
        return FLRIsRegularLineSet(o.get(), &p);
    }
};

TEST(FLRBandStats, RegularSetOfTwoLongBands) {
    Set s(24, 100);
    s.Band(10, 11, {11});
    s.Band(20, 21, {21});
    EXPECT_EQ(s.Run(2, 2), 1) << "D = 20 - 12 = 8 below 15, and 24 below 80";
    // The limit is exclusive: the same gap of 8 passes below 15 but not at 8.
    s.p.iMaxRegularLineGap = 8;
    EXPECT_EQ(s.Run(2, 2), 0) << "D must stay below the largest regular gap";

    // The longest band is 2 wide, so 24 positions are exactly 12 times it and pass; one position
    // more is refused.
    Set longer(25, 100);
    longer.Band(10, 11, {11});
    longer.Band(20, 21, {21});
    EXPECT_EQ(longer.Run(2, 2), 0) << "25 is more than 12 times the longest band";

    Set firstOnly(24, 100);
    firstOnly.Band(10, 11, {11});
    firstOnly.Band(20, 21, {20});
    EXPECT_EQ(firstOnly.Run(2, 2), 0) << "a band's first position does not make it long";
}

TEST(FLRBandStats, RegularSetRefusals) {
    Set s(24, 100);
    s.Band(10, 11, {11});
    s.Band(20, 21, {21});
    EXPECT_EQ(s.Run(2, 0), 0) << "no long band";
    // The refusal follows from the claimed counts, 7 - 2 = 5 short bands, although only two bands
    // are drawn.
    EXPECT_EQ(s.Run(7, 2), 0) << "more than four short bands beyond the long ones";
    s.Band(2, 3, {});
    s.Band(6, 7, {});
    // Here 6 - 2 = 4 is just within the limit, and the widest gap, 12..19, is still 8.
    EXPECT_EQ(s.Run(6, 2), 1) << "four short bands are still allowed";
}

TEST(FLRBandStats, RegularSetOfOneLongBand) {
    /* Bands 2..3, 8..9 (long at 9) and 14..15: gaps 4 and 4. */
    Set s(20, 100);
    s.Band(2, 3, {});
    s.Band(8, 9, {9});
    s.Band(14, 15, {});
    s.p.iMaxRegularLineGap = 5;
    EXPECT_EQ(s.Run(3, 1), 1);
    // The gaps of 4 were below 5, but they are not below 4.
    s.p.iMaxRegularLineGap = 4;
    EXPECT_EQ(s.Run(3, 1), 0);
    /* The backward walk stops once R bands are counted: the wide gap
     * 5..11 after the long band is measured only when R asks for it. */
    Set back(20, 100);
    back.Band(0, 1, {});
    back.Band(3, 4, {4});
    back.Band(12, 13, {});
    back.p.iMaxRegularLineGap = 2;
    // Two bands are reached with the long one and the one before it, whose gap is position 2
    // alone: 1 is below 2. Asking for three also brings in the gap 5..11, and its 7 positions fail
    // the limit.
    EXPECT_EQ(back.Run(2, 1), 1);
    EXPECT_EQ(back.Run(3, 1), 0);
}

TEST(FLRBandStats, FillMarksChecksItsRange) {
    std::vector<uint8_t> marks(8, 0);
    zek_s_Buf b = Wrap(marks);
    // Both ends of the range are inclusive, so on eight marks a last position of 8 is already
    // outside. A reversed range and a negative start are refused as well, and the unchanged marks
    // show that a bad range is not clipped and partly filled.
    EXPECT_EQ(FLRFillCandidateMarks(&b, 5, 4, 1), Zek_NODATA);
    EXPECT_EQ(FLRFillCandidateMarks(&b, 0, 8, 1), Zek_NODATA);
    EXPECT_EQ(FLRFillCandidateMarks(&b, -1, 3, 1), Zek_NODATA);
    EXPECT_EQ(marks, std::vector<uint8_t>(8, 0));
    EXPECT_EQ(FLRFillCandidateMarks(&b, 0, 7, 1), 0);
    EXPECT_EQ(marks, std::vector<uint8_t>(8, 1));
    EXPECT_EQ(FLRFillCandidateMarks(&b, 2, 3, 0), 0);
    EXPECT_EQ(marks, (std::vector<uint8_t>{1, 1, 0, 0, 1, 1, 1, 1}));
    // A missing buffer is a parameter error, while a buffer that holds no data gets the same
    // status as a bad range.
    EXPECT_EQ(FLRFillCandidateMarks(nullptr, 0, 0, 1), Zek_PARAERROR);
    zek_s_Buf empty{nullptr, 0, 0, 2, 2};
    EXPECT_EQ(FLRFillCandidateMarks(&empty, 0, 0, 1), Zek_NODATA);
}

}  // namespace
