/* Line removal across blank gaps: length scaling at the worked angles,
 * candidate runs and gap lists, range intersection and length, region
 * clipping, and whole objects with one rule touched by text. */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "FLR/FLRBlankGaps.h"
#include "FLRListFixture.h"
#include "FLR/FLRRanges.h"
#include "FLR/FLRRecords.h"
#include "Zek/Zek.h"

namespace {

using namespace imva;
using flrtest::List;
using flrtest::Page;
using flrtest::Ranges;

class FLRBlankGaps : public ::testing::Test {
protected:
    void TearDown() override {
        // Freeing the list group first leaves the count to find only blocks that were taken under
        // some other group.
        ZekFreeGroup(kZekModuleFormLines, flrtest::kListGroup);
        EXPECT_EQ(ZekTrackedBlocks(kZekModuleFormLines), 0u) << "every block released";
    }
};

// Angles are in thousandths of a degree. At 30000 the length is 86.6 + 0.5 = 87.1, cut to 87; at
// 150000 the cosine is negative, so -86.6 + 0.5 = -86.1 gives 86. The angle -30000 is the same
// direction as 150000 and must give the same 86.
TEST_F(FLRBlankGaps, LengthScaledByAngle) {
    const struct {
        int angle, length;
    } cases[] = {{30000, 87}, {120000, 87}, {150000, 86}, {-30000, 86}, {0, 100}, {90000, 100},
                 {180000, 100}, {45000, 71}, {44999, 71}, {134999, 71},
                 {135000, 70} /* -70.7 + 0.5 truncates toward zero */};
    for (auto c : cases) EXPECT_EQ(FLRScaleLengthByAngle(100, c.angle), c.length) << c.angle;
}

// An FLRObject with candidate marks on one axis only. Its buffers point into the two vectors here,
// so neither vector may be resized while the object is in use.
struct Object {
    std::unique_ptr<FLRObject> o{new FLRObject()};
    std::vector<uint8_t> marks;
    std::vector<int32_t> projection;
    // Axis 2 fills the vertical-axis buffers, which the list and removal calls read in direction
    // 1; axis 1 fills the horizontal-axis ones for direction 2.
    explicit Object(std::vector<uint8_t> m, int axis = 2) : marks(std::move(m)), projection(marks.size(), 0) {
        FLRInitObject(o.get(), 2, 2);
        zek_s_Buf mb{marks.data(), int32_t(marks.size()), int32_t(marks.size()), 2, 2};
        zek_s_Buf pb{projection.data(), int32_t(projection.size() * 4), int32_t(projection.size()), 2, 2};
        // The run count is stored beside the marks and has to agree with them: 0 1 1 0 1 counts 2,
        // one for each mark that has no mark before it.
        int runs = 0;
        for (size_t i = 0; i < marks.size(); ++i)
            if (marks[i] == 1 && (i == 0 || marks[i - 1] != 1)) ++runs;
        if (axis == 2) {
            o->zek_s_CandidateMarks_ProjectToVerAxis = mb;
            o->zek_s_Projection_ProjectToVerAxis = pb;
            o->iNumOfCandidateLines_ProjectToVerAxis = runs;
        } else {
            o->zek_s_CandidateMarks_ProjectToHorAxis = mb;
            o->zek_s_Projection_ProjectToHorAxis = pb;
            o->iNumOfCandidateLines_ProjectToHorAxis = runs;
        }
    }
};

TEST_F(FLRBlankGaps, NextCandidateRun) {
    Object obj({0, 1, 1, 0, 1}, 1);
    // A start inside a run reports the run from that position on, so 2 gives 2..2 and not 1..2. A
    // start below zero searches from the first mark, and one past the end finds nothing.
    const struct {
        int from, start, end;
    } cases[] = {{0, 1, 2}, {2, 2, 2}, {3, 4, 4}, {5, -1, -1}, {-3, 1, 2}};
    for (auto c : cases) {
        // The 7s show that -1 is really written when no run is left; the status is 0 in that case
        // too, so callers must look at the start.
        int32_t s = 7, e = 7;
        EXPECT_EQ(FLRNextCandidateRun(obj.o.get(), c.from, &s, &e, 1), 0);
        EXPECT_EQ(s, c.start) << c.from;
        EXPECT_EQ(e, c.end) << c.from;
    }
    int32_t s = 0, e = 0;
    EXPECT_EQ(FLRNextCandidateRun(obj.o.get(), 0, &s, &e, 2), 0);
    EXPECT_EQ(s, -1) << "the other axis has no marks";
    EXPECT_EQ(FLRNextCandidateRun(obj.o.get(), 0, &s, &e, 3), Zek_PARAERROR);
}

TEST_F(FLRBlankGaps, RunAndGapLists) {
    std::vector<uint8_t> m(30, 0);
    for (int i : {5, 6, 12, 13, 14, 25}) m[i] = 1;
    Object obj(m);
    // Bounds are first and last x, then first and last y, all inclusive. In direction 1 the y pair
    // 2..28 limits the lists, so the gaps begin at 2 and end at 28.
    FLRBounds b{0, 40, 2, 28};
    List runs, gaps;
    ASSERT_EQ(FLRBuildRunAndGapLists(obj.o.get(), &b, &runs.list, &gaps.list, 1), 0);
    EXPECT_EQ(runs.Get(), (Ranges{{5, 6}, {12, 14}, {25, 25}}));
    EXPECT_EQ(gaps.Get(), (Ranges{{2, 4}, {7, 11}, {15, 24}, {26, 28}}));
    FLRBounds outside{0, 40, 26, 28};
    EXPECT_EQ(FLRBuildRunAndGapLists(obj.o.get(), &outside, &runs.list, &gaps.list, 1), Zek_NODATA)
        << "every run ends before y first";
    FLRBounds above{0, 40, 0, 4};
    EXPECT_EQ(FLRBuildRunAndGapLists(obj.o.get(), &above, &runs.list, &gaps.list, 1), Zek_NODATA);
    Object none(std::vector<uint8_t>(10, 0));
    EXPECT_EQ(FLRBuildRunAndGapLists(none.o.get(), &b, &runs.list, &gaps.list, 1), Zek_NOTFOUND);
    // Having no runs is an error in direction 1 but not in direction 2, where the call succeeds
    // and the run list, filled by the first call, ends up empty.
    EXPECT_EQ(FLRBuildRunAndGapLists(none.o.get(), &b, &runs.list, &gaps.list, 2), 0);
    EXPECT_TRUE(runs.Get().empty());
    EXPECT_EQ(FLRBuildRunAndGapLists(obj.o.get(), &b, &runs.list, &gaps.list, 0), Zek_PARAERROR);
}

TEST_F(FLRBlankGaps, IntersectAndRangeLength) {
    List a({{0, 10}, {20, 30}}), b({{5, 25}, {28, 40}}), out;
    ASSERT_EQ(FLRIntersectRanges(&a.list, &b.list, &out.list), 0);
    EXPECT_EQ(out.Get(), (Ranges{{5, 10}, {20, 25}, {28, 30}}));

    FLRParams p;
    FLRFillParams(&p, 300); /* iMinLineLength 94, iMaxLineGap 38 */
    // The first value is a bit set of the kinds to remove, 1 for horizontal and 2 for vertical; -1
    // means the user gave no length, so the minimum of 94 applies.
    FLRLineOptions remove{1, -1};
    uint8_t label = 0;
    /* 60 positions alone are too short; a neighbour 38 after the end joins, 39 does not. */
    List joined({{100, 159}, {197, 230}});
    // The distance is start minus end, 197 - 159 = 38, and the joined stretch 100..230 has 131
    // positions, above 94. Label 64 marks removal, 32 a line that is kept and 16 one that is too
    // short.
    EXPECT_EQ(FLRCheckRangeLength({100, 159}, joined.list.first, 0, &p, &remove, 1, &label), 0);
    EXPECT_EQ(label, 64);
    List apart({{100, 159}, {198, 230}});
    EXPECT_EQ(FLRCheckRangeLength({100, 159}, apart.list.first, 0, &p, &remove, 1, &label), kFLRTooShort);
    EXPECT_EQ(label, 16);
    List before({{10, 62}, {100, 159}});
    EXPECT_EQ(FLRCheckRangeLength({100, 159}, before.list.first, 0, &p, &remove, 1, &label), 0)
        << "a neighbour 38 before the start joins too";
    /* The direction bit decides between removal and a kept line; the
     * user's length scales with the skew. */
    EXPECT_EQ(FLRCheckRangeLength({100, 159}, joined.list.first, 0, &p, &remove, 2, &label), 0);
    EXPECT_EQ(label, 32);
    FLRLineOptions user{3, 60};
    List alone({{100, 159}});
    // Reaching the minimum exactly is enough: 100..159 is 60 positions, both ends counted.
    EXPECT_EQ(FLRCheckRangeLength({100, 159}, alone.list.first, 0, &p, &user, 1, &label), 0);
    user.iUserMinLineLength = 61;
    EXPECT_EQ(FLRCheckRangeLength({100, 159}, alone.list.first, 0, &p, &user, 1, &label), kFLRTooShort);
    // The minimum is scaled, not the range: 61 x cos 20 = 57.3, plus 0.5 and cut, is 57, which 60
    // positions reach.
    EXPECT_EQ(FLRCheckRangeLength({100, 159}, alone.list.first, 20000, &p, &user, 1, &label), 0)
        << "61 at 20 degrees covers 57";
}

TEST_F(FLRBlankGaps, RegionIsClippedToTheImage) {
    Page page(50, 40, 128);
    FLRObject o{};
    o.iLeft = 10;
    o.iTop = 5;
    o.iWidth = 60; /* one shift A entry per object column */
    std::vector<int32_t> shiftA(60), shiftB(60, 0);
    for (int c = 0; c < 60; ++c) shiftA[c] = c / 10;
    shiftB[2] = 1;
    shiftB[6] = -2;
    // This rectangle is in deskewed object coordinates; the result is in image coordinates, with
    // the shifts subtracted.
    FLRRect d{30, 45, 2, 6};
    FLRRect r{};
    ASSERT_EQ(FLRLineRegion(&o, &page.image, &d, &r, shiftA.data(), shiftB.data(), 1), 0);
    // Each edge takes the outermost corner. Left is 10 + 30 - 1 = 39 from row 2, and right is 10 +
    // 45 + 2 = 57 from row 6, before clipping.
    EXPECT_EQ(r.left, 39);
    EXPECT_EQ(r.right, 49) << "57 is clipped to the last column";
    EXPECT_EQ(r.top, 3);
    // Shift A is looked up at the column already moved by shift B: 30 - 1 = 29 has the entry 2, so
    // the bottom is 5 + 6 - 2 = 9. Column 30 itself would give 8.
    EXPECT_EQ(r.bottom, 9);
    EXPECT_EQ(FLRLineRegion(&o, &page.image, &d, &r, shiftA.data(), shiftB.data(), 0), Zek_PARAERROR);
}

/* A 200 x 60 object, its own deskewed copy (no shifts): a rule at rows
 * 20..22 with text touching it from above. */
struct Rule {
    Page page{200, 60, 128};
    // Written with parentheses because braces around 60, 0 would make a vector of two elements.
    std::vector<uint8_t> marks = std::vector<uint8_t>(60, 0);
    std::unique_ptr<Object> obj;
    std::vector<int32_t> shiftA = std::vector<int32_t>(200, 0), shiftB = std::vector<int32_t>(60, 0);
    FLRBounds bounds{0, 199, 10, 50};
    Rule(std::vector<std::pair<int, int>> textColumns) {
        page.Fill(0, 199, 20, 22, 1);
        for (auto [x0, x1] : textColumns) page.Fill(x0, x1, 11, 19, 1);
        for (int r = 20; r <= 22; ++r) marks[r] = 1;
        // Object takes a copy of the marks, so they must be complete before this line; later
        // changes to the member would not reach it.
        obj.reset(new Object(marks));
        FLRObject& o = *obj->o;
        o.iLeft = 0, o.iRight = 199, o.iTop = 0, o.iBottom = 59, o.iWidth = 200, o.iHeight = 60;
    }
    // The page serves as both the image and its deskewed copy, which holds only while all shifts
    // are zero. Results are left in the page labels and in the object's pixel count.
    int Run(uint8_t kinds) {
        FLRParams p;
        FLRFillParams(&p, 300);
        FLRLineOptions options{kinds, -1};
        std::unique_ptr<FLRLineWork> work(new FLRLineWork());
        List runs, gaps;
        return FLRRemoveLinesByBlankGaps(&page.image, obj->o.get(), &page.image, &bounds, shiftA.data(),
                                         shiftB.data(), work.get(), &p, &options, 1, &runs.list, &gaps.list, 1);
    }
};

TEST_F(FLRBlankGaps, RuleTouchedByTextIsRemovedAroundIt) {
    // The text leaves 0..49 and 56..199 blank above the rule. The first has only 50 columns, but
    // 56 - 49 = 7 is within the gap of 38, so the two count together.
    Rule rule({{50, 55}});
    ASSERT_EQ(rule.Run(3), 0);
    for (int x : {0, 49, 56, 199})
        for (int y = 20; y <= 22; ++y) EXPECT_EQ(rule.page.At(x, y), 64) << x << "," << y;
    for (int x : {50, 55}) {
        EXPECT_EQ(rule.page.At(x, 21), 1) << "the rule under the text stays for the band analysis";
        EXPECT_EQ(rule.page.At(x, 15), 1) << "text is kept";
    }
    // 200 columns less the 6 under the text, times 3 rows.
    EXPECT_EQ(rule.obj->o->iDecidedPixelNumber, 194 * 3);

    Rule vertical({{50, 55}});
    ASSERT_EQ(vertical.Run(2), 0);
    EXPECT_EQ(vertical.page.At(10, 21), 32) << "a horizontal rule is kept when only vertical lines go";
}

/* The rule turned upright: columns 20..22 of a 60 x 200 object, text
 * touching it from the left over rows 50..55. A vertical rule goes with the
 * vertical kind (2) and stays with the horizontal one (1). */
TEST_F(FLRBlankGaps, AnUprightRuleGoesWithTheVerticalKindOnly) {
    for (const uint8_t kinds : {2, 1}) {
        Page page(60, 200, 128);
        page.Fill(20, 22, 0, 199, 1);
        page.Fill(11, 19, 50, 55, 1);
        std::vector<uint8_t> marks(60, 0);
        for (int c = 20; c <= 22; ++c) marks[size_t(c)] = 1;
        Object obj(marks, 1);
        FLRObject& o = *obj.o;
        o.iLeft = 0, o.iRight = 59, o.iTop = 0, o.iBottom = 199, o.iWidth = 60, o.iHeight = 200;
        // Shift A has one entry per position along the rule and shift B one per position across
        // it, so here A follows the rows and B the columns.
        std::vector<int32_t> shiftA(200, 0), shiftB(60, 0);
        FLRBounds bounds{10, 50, 0, 199};
        FLRParams p;
        FLRFillParams(&p, 300);
        FLRLineOptions options{kinds, -1};
        std::unique_ptr<FLRLineWork> work(new FLRLineWork());
        List runs, gaps;
        ASSERT_EQ(FLRRemoveLinesByBlankGaps(&page.image, &o, &page.image, &bounds, shiftA.data(), shiftB.data(),
                                            work.get(), &p, &options, 1, &runs.list, &gaps.list, 2),
                  0);
        for (int y : {0, 49, 56, 199}) EXPECT_EQ(page.At(21, y), kinds == 2 ? 64 : 32) << int(kinds) << " " << y;
        EXPECT_EQ(page.At(15, 52), 1) << "text is kept";
    }
}

TEST_F(FLRBlankGaps, ShortStretchesStay) {
    /* Text over 50..149 leaves stretches of 50 columns, more than 38 apart. */
    Rule rule({{50, 149}});
    // Finding nothing long enough is still a success.
    ASSERT_EQ(rule.Run(3), 0);
    EXPECT_EQ(rule.page.At(10, 21), 1);
    EXPECT_EQ(rule.page.At(180, 21), 1);
    EXPECT_EQ(rule.obj->o->iDecidedPixelNumber, 0);
}

}  // namespace
