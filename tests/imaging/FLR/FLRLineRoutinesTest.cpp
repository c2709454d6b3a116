/* The small routines of the line-object analysis, the skew from edges, the
 * band tracing and the contact measurements, on their worked values. */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "FLR/FLRContacts.h"
#include "FLR/FLRLineObject.h"
#include "FLRListFixture.h"
#include "FLR/FLRRanges.h"
#include "FLR/FLRRecords.h"
#include "FLR/FLRSkew.h"
#include "FLR/FLRTrace.h"
#include "Zek/Zek.h"
#include "Zek/ZekLines.h"

namespace {

using namespace imva;
using flrtest::Page;

// All buffers and lists in these tests are initialised under this one group number, so a single
// ZekFreeGroup call releases whatever a test has grown.
const uint64_t kGroup = 0x5eed;

/* An object record whose buffers are tracked in the test's group. */
struct Obj {
    std::unique_ptr<FLRObject> o{new FLRObject()};
    Obj() { FLRInitObject(o.get(), kGroup, kZekTracked); }
    // Frees by group, not by buffer, so the line work, work buffers, profiles and chunk lists that
    // a test sets up with kGroup go here too. Declare the Obj before them and keep it alive while
    // they are in use; a second Obj in the same test would take the first one's buffers with it
    // when it ends.
    ~Obj() { ZekFreeGroup(kZekModuleFormLines, kGroup); }
    // Fills an int32_t buffer. The request is in bytes while iDataNumber counts values, and the
    // four spare bytes keep the request above zero for an empty list: {} asks for 4 bytes and
    // records 0 values.
    static void Set(zek_s_Buf& b, const std::vector<int32_t>& v) {
        ASSERT_EQ(FLRGrowBuffer(&b, uint32_t(v.size() * 4 + 4)), 0);
        std::copy(v.begin(), v.end(), static_cast<int32_t*>(b.cpBuf));
        b.iDataNumber = int32_t(v.size());
    }
    // The same for mark buffers, which hold one byte per position instead of four.
    static void SetMarks(zek_s_Buf& b, const std::vector<uint8_t>& v) {
        ASSERT_EQ(FLRGrowBuffer(&b, uint32_t(v.size() + 1)), 0);
        std::copy(v.begin(), v.end(), static_cast<uint8_t*>(b.cpBuf));
        b.iDataNumber = int32_t(v.size());
    }
};

TEST(FLRLineRoutines, ObjectLengthBridgesOneZero) {
    Obj obj;
    // Entries 1 to 3 form one run of length 3 because the lone zero at 2 is bridged. The 5 at
    // entry 6 lies behind two zeros and adds nothing.
    Obj::Set(obj.o->zek_s_Projection_ProjectToHorAxis, {0, 3, 0, 4, 0, 0, 5});
    EXPECT_EQ(FLRGetObjectLength(obj.o.get(), 1, 0), 3) << "the run ends at the two zeros";
    Obj::Set(obj.o->zek_s_Projection_ProjectToVerAxis, {2, 2, 2, 2, 2, 2, 2, 2, 2, 2});
    /* 10 / cos(30 degrees) = 11.55: rounded to 12; 60 degrees folds to 30. */
    EXPECT_EQ(FLRGetObjectLength(obj.o.get(), 2, 30000), 12);
    EXPECT_EQ(FLRGetObjectLength(obj.o.get(), 2, 60000), 12);
    // The same ten entries without skew: the cosine is 1, so the count comes back undivided.
    EXPECT_EQ(FLRGetObjectLength(obj.o.get(), 2, 0), 10);
    Obj::Set(obj.o->zek_s_Projection_ProjectToHorAxis, {0, 0});
    EXPECT_EQ(FLRGetObjectLength(obj.o.get(), 1, 0), 0) << "no counted pixel, no length";
    // Axis 1 reads the horizontal projection and axis 2 the vertical one; another number is an
    // error code, not a length of 0.
    EXPECT_EQ(FLRGetObjectLength(obj.o.get(), 3, 0), Zek_PARAERROR);
}

/* Each side is inside while the box moved by the first and by the last
 * offset of its axis stays in the image: rows for top and bottom, columns
 * for left and right (a 100 x 80 image, the box 10..89 by 5..70). */
TEST(FLRLineRoutines, BorderFlagsMoveTheBoxByTheFirstAndLastOffsets) {
    const uint8_t in = kFLRTopInside | kFLRBottomInside | kFLRLeftInside | kFLRRightInside;
    const struct {
        // The offsets are taken off the top and left sides and added to the bottom and right ones.
        // With rows {0, 10} the top goes to 5 - 10 = -5 and the bottom to 70 + 10 = 80, both
        // outside rows 0..79; with {0, 9} the bottom stops at 79 and stays inside. A negative
        // offset moves the sides inwards, so {-6, 0} leaves the top at 11.
        std::vector<int32_t> rows, columns;
        uint8_t flags;
    } cases[] = {
        {{}, {}, in},
        {{3, 5}, {10, -2}, in},
        {{5, 0}, {0, 10}, in},
        {{6, 0}, {0, 10}, kFLRTopOutside | kFLRBottomInside | kFLRLeftInside | kFLRRightInside},
        {{0, 10}, {0, 10}, kFLRTopOutside | kFLRBottomOutside | kFLRLeftInside | kFLRRightInside},
        {{0, 9}, {11, 0}, kFLRTopOutside | kFLRBottomInside | kFLRLeftOutside | kFLRRightOutside},
        {{0, 0}, {0, 7, 11}, kFLRTopInside | kFLRBottomInside | kFLRLeftOutside | kFLRRightOutside},
        {{-6, 0}, {-11, 0}, kFLRTopInside | kFLRBottomInside | kFLRLeftInside | kFLRRightInside},
    };
    flrtest::Page page(100, 80, 0);
    for (const auto& c : cases) {
        Obj obj;
        FLRObject& o = *obj.o;
        o.iLeft = 10, o.iRight = 89, o.iTop = 5, o.iBottom = 70;
        // An empty list leaves the buffer as FLRInitObject set it up, which is the case of an
        // object without offsets: its unmoved box is tested.
        if (!c.rows.empty()) Obj::Set(o.zek_s_Offsets_ProjectToVerAxis, c.rows);
        if (!c.columns.empty()) Obj::Set(o.zek_s_Offsets_ProjectToHorAxis, c.columns);
        ASSERT_EQ(FLRGetBorderFlags(&page.image, &o), Zek_SUCCESS);
        EXPECT_EQ(int(o.byBorderFlags), int(c.flags)) << c.rows.size() << " " << c.columns.size();
    }
}

TEST(FLRLineRoutines, MarksAndRunCounts) {
    Obj obj;
    FLRObject& o = *obj.o;
    zek_s_Buf profile{};
    ZekInitBuffer(&profile, nullptr, 0, 0, kGroup, kZekTracked);
    // A value has to exceed the limit 5, and each hit also marks one neighbour on either side: the
    // 9 alone marks all three entries.
    Obj::Set(profile, {0, 9, 0});
    ASSERT_EQ(FLRMarkCandidateLines(&profile, &o.zek_s_CandidateMarks_ProjectToHorAxis, 5, 1, 1), 0);
    const uint8_t* m = static_cast<const uint8_t*>(o.zek_s_CandidateMarks_ProjectToHorAxis.cpBuf);
    EXPECT_EQ(std::vector<uint8_t>(m, m + 3), (std::vector<uint8_t>{1, 1, 1}));
    // The 9 at entry 2 marks 1 to 3 and the 6 at entry 7 marks 6 and 7. If the 5 at entry 6 were a
    // hit itself, entry 5 would be marked as well, so its 0 shows that the limit is exclusive.
    Obj::Set(profile, {0, 0, 9, 0, 0, 0, 5, 6});
    ASSERT_EQ(FLRMarkCandidateLines(&profile, &o.zek_s_CandidateMarks_ProjectToHorAxis, 5, 1, 1), 0);
    // The pointer is read again because the second call writes a longer mark list and may have
    // moved the buffer.
    m = static_cast<const uint8_t*>(o.zek_s_CandidateMarks_ProjectToHorAxis.cpBuf);
    EXPECT_EQ(std::vector<uint8_t>(m, m + 8), (std::vector<uint8_t>{0, 1, 1, 1, 0, 0, 1, 1})) << "the 5 is marked as the 6's neighbour only";
    Obj::Set(profile, {});
    EXPECT_EQ(FLRMarkCandidateLines(&profile, &o.zek_s_CandidateMarks_ProjectToHorAxis, 5, 1, 1), Zek_NOTFOUND);
    // The profile is still empty here, yet the answer is the parameter error: the negative
    // argument is checked before the missing data.
    EXPECT_EQ(FLRMarkCandidateLines(&profile, &o.zek_s_CandidateMarks_ProjectToHorAxis, 5, -1, 1), Zek_PARAERROR);

    Obj::Set(o.zek_s_Projection_ProjectToHorAxis, {2, 9, 5, 1, 0});
    // The limit for a long line comes from the length along the other axis: nine tenths of 10 is
    // 9, which the peak 9 just reaches.
    o.iLength_ProjectToVerAxis = 10;
    Obj::SetMarks(o.zek_s_CandidateMarks_ProjectToHorAxis, {0, 1, 1, 1, 0});
    ASSERT_EQ(FLRCountCandidateLines(&o, 1), 0);
    EXPECT_EQ(o.iNumOfCandidateLines_ProjectToHorAxis, 1);
    EXPECT_EQ(o.iNumOfLongCandidateLines_ProjectToHorAxis, 1) << "peak 9 reaches nine tenths of 10";
    Obj::SetMarks(o.zek_s_CandidateMarks_ProjectToHorAxis, {0, 1, 1, 1, 1});
    ASSERT_EQ(FLRCountCandidateLines(&o, 1), 0);
    // The count is written afresh by each call, not added to, so a second call still gives 1. A
    // run that is open at the end counts as a candidate although it cannot count as a long one.
    EXPECT_EQ(o.iNumOfCandidateLines_ProjectToHorAxis, 1);
    EXPECT_EQ(o.iNumOfLongCandidateLines_ProjectToHorAxis, 0) << "a run reaching the end is not tested";
    // The product is truncated: 11 * 9 / 10 is 9, so the peak 9 still passes, while 12 * 9 / 10
    // below is 10 and shuts it out.
    o.iLength_ProjectToVerAxis = 11; /* nine tenths: 9 */
    Obj::SetMarks(o.zek_s_CandidateMarks_ProjectToHorAxis, {0, 1, 1, 1, 0});
    FLRCountCandidateLines(&o, 1);
    EXPECT_EQ(o.iNumOfLongCandidateLines_ProjectToHorAxis, 1);
    o.iLength_ProjectToVerAxis = 12; /* 10 */
    FLRCountCandidateLines(&o, 1);
    EXPECT_EQ(o.iNumOfLongCandidateLines_ProjectToHorAxis, 0);
}

/* A thin horizontal line object: kept ink up to the projected minimum
 * length, a removed line beyond it, a kept line when horizontal lines are
 * not asked for. */
TEST(FLRLineRoutines, ThinLineObjectLabels) {
    FLRParams p;
    FLRFillParams(&p, 300);
    struct Case {
        int length;
        uint8_t kinds;
        uint8_t label;
    };
    // The label depends on length and kinds: exactly the minimum length gives 16, one pixel more
    // gives 64, and the same longer line gives 32 when kinds is 2, vertical lines alone. The first
    // two cases pin the limit as exclusive.
    const Case cases[] = {{p.iMinLineLength, 3, 16}, {p.iMinLineLength + 1, 3, 64}, {p.iMinLineLength + 1, 2, 32}};
    for (const Case& c : cases) {
        Page page(c.length + 20, 20, 128);
        page.Fill(10, 10 + c.length - 1, 8, 9, 1);
        Obj obj;
        FLRObject& o = *obj.o;
        // The record has to describe the drawn bar exactly. Bounds are inclusive, so the right
        // side is 10 + length - 1, and two rows give 2 * length pixels.
        o.iLeft = 10, o.iRight = 10 + c.length - 1, o.iTop = 8, o.iBottom = 9;
        o.iWidth = c.length, o.iHeight = 2, o.iPixelNumber = 2 * c.length;
        std::unique_ptr<FLRLineWork> work(new FLRLineWork());
        FLRInitLineWork(work.get(), kGroup, kZekTracked);
        FLRWorkBuffers buffers{};
        FLRInitWorkBuffers(&buffers, kGroup, kZekTracked);
        // The -1 gives no length of the caller's, so the limit under test is p.iMinLineLength.
        FLRLineOptions options{c.kinds, -1};
        ASSERT_EQ(FLRAnalyseLineObject(&page.image, work.get(), &p, 10, 8, &o, 1, &buffers, 1, &options), 0);
        EXPECT_EQ(page.At(10, 8), c.label) << c.length << " kinds " << int(c.kinds);
        // Every pixel of the bar is accounted for as decided, whichever of the three labels it
        // received.
        EXPECT_EQ(o.iDecidedPixelNumber, 2 * c.length);
        EXPECT_EQ(o.iSkewAngles[0], 0);
    }
}

TEST(FLRLineRoutines, EdgeSamplesAndSkewSelection) {
    Page page(60, 30, 128);
    page.Fill(5, 50, 10, 20, 1);
    zek_s_Point pts[16];
    int32_t n = 0;
    // The window is columns 10..40 and rows 5..25 around a block with edges at rows 10 and 20.
    // Sixteen points, two columns apart, cover it from 10 to 40 with both ends included. The last
    // argument picks the edge: 1 is the bottom, 2 the top, and 3 is refused.
    ASSERT_EQ(FLRSampleEdgePoints(page.image.cpData, 60, 30, 300, 10, 40, 5, 25, 1, 16, pts, 16, &n, 1), 0);
    ASSERT_EQ(n, 16);
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(pts[i].x, 10 + 2 * i);
        EXPECT_EQ(pts[i].y, 20) << "the bottom edge";
    }
    ASSERT_EQ(FLRSampleEdgePoints(page.image.cpData, 60, 30, 300, 10, 40, 5, 25, 1, 16, pts, 16, &n, 2), 0);
    EXPECT_EQ(pts[0].y, 10);
    EXPECT_EQ(FLRSampleEdgePoints(page.image.cpData, 60, 30, 300, 10, 40, 5, 25, 1, 16, pts, 16, &n, 3),
              Zek_PARAERROR);

    int32_t values[12], count = 0;
    // Angles are voted on in thousandths of a degree. 1.0004 and 1.0 both become 1000 and share
    // one entry, which comes first for its two votes. -89.0 becomes -88999, the value that adding
    // a half to -89000 and then truncating gives.
    const double angles[] = {1.0004, 1.0, -89.0};
    ASSERT_EQ(FLRSelectSkewAngles(angles, 3, values, &count), 0);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(values[0], 1000) << "two votes";
    EXPECT_EQ(values[1], -88999) << "truncated toward zero";
    // No angles at all still gives one entry, 0, so whoever walks the list has at least one skew
    // to try.
    ASSERT_EQ(FLRSelectSkewAngles(angles, 0, values, &count), 0);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(values[0], 0);

    /* Four millimetres at 300 dpi are 47 pixels: an object no larger gives
     * no edge angle. */
    FLRObject o{};
    o.iLeft = 5, o.iRight = 51, o.iTop = 10, o.iBottom = 20, o.iWidth = 47, o.iHeight = 11;
    double out[12];
    ASSERT_EQ(FLREstimateObjectSkew(page.image.cpData, 60, 30, 300, &o, 1, out, 96, &count), 0);
    EXPECT_EQ(count, 0);
    // Only iWidth changes and the box stays as it was, so the size limit is tested on this field
    // and not on iRight - iLeft.
    o.iWidth = 48;
    ASSERT_EQ(FLREstimateObjectSkew(page.image.cpData, 60, 30, 300, &o, 1, out, 96, &count), 0);
    EXPECT_EQ(count, 2) << "one bottom and one top angle";
    EXPECT_NEAR(out[0], 0.0, 1e-9);
    // The capacity is given in bytes: 96 holds the twelve doubles of out, and one byte less is
    // refused.
    EXPECT_EQ(FLREstimateObjectSkew(page.image.cpData, 60, 30, 300, &o, 1, out, 95, &count), Zek_BUFFERSMALL);
}

TEST(FLRLineRoutines, EdgeAngleMerges) {
    /* Three close strips whose union fits one line give that angle three times. */
    std::vector<zek_s_Point> a, b, c;
    for (int i = 0; i < 16; ++i) {
        a.push_back({i, 0});
        b.push_back({100 + i, 0});
        c.push_back({200 + i, 0});
    }
    const double strips[3] = {0.1, 0.3, 0.2};
    double out[3];
    int32_t n = 0;
    // The strips claim 0.1, 0.3 and 0.2 degrees, but all 48 points lie on row 0. The results of 0
    // therefore come from the fit over the union, not from the strip angles.
    FLRMergeEdgeAngles(a.data(), 16, b.data(), 16, c.data(), 16, strips, 0, 2, out, &n, 2, nullptr);
    ASSERT_EQ(n, 3);
    for (double v : out) EXPECT_NEAR(v, 0.0, 1e-9);
    /* Two strips more than half a degree apart keep their own angles. */
    const double apart[2] = {0.0, 0.6};
    n = 0;
    int64_t q = 0;
    FLRMergeEdgeAngles(a.data(), 16, b.data(), 16, nullptr, 0, apart, 0, 1, out, &n, 2, &q);
    ASSERT_EQ(n, 2);
    // The comparison is exact because the strip's own angle is passed on without a new fit; the
    // quality of -1 goes with that.
    EXPECT_EQ(out[1], 0.6);
    EXPECT_EQ(q, -1);
    double angle = 7;
    // One point fixes no line: the fit returns -10 and leaves the caller's angle untouched.
    EXPECT_EQ(FLRFitEdgeAngle(a.data(), 1, &angle, 2, nullptr), -10);
    EXPECT_EQ(angle, 7);
}

/* Sixteen points on a row with two raised by 2 (points 0 and 4): leaving
 * out the first quarter and leaving out the second fit equally well (98)
 * and better than the other two (97); the second of the tied fits gives
 * the angle. */
TEST(FLRLineRoutines, EdgeAngleTieGoesToTheLaterFit) {
    std::vector<zek_s_Point> pts;
    for (int x = 0; x < 16; ++x) pts.push_back({x, x == 0 || x == 4 ? 2 : 0});
    // Fits a line to the twelve points outside [from, to) and returns its angle, which repeats by
    // hand one of the four fits that FLRFitEdgeAngle chooses between.
    auto without = [&](int from, int to, int64_t* q) {
        std::vector<zek_s_Point> rest;
        for (int i = 0; i < 16; ++i)
            if (i < from || i >= to) rest.push_back(pts[size_t(i)]);
        double a = 0, b = 0, c = 0, angle = 0;
        EXPECT_EQ(ZekFitLine(rest.data(), int32_t(rest.size()), &a, &b, &c, kZekFitYOnX, q), 0);
        ZekLineAngle(&angle, a, b);
        return angle;
    };
    int64_t q1 = 0, q2 = 0, q3 = 0, q4 = 0;
    const double first = without(0, 4, &q1), second = without(4, 8, &q2);
    without(8, 12, &q3);
    without(12, 16, &q4);
    // These assertions establish the tie before the choice is tested. Leaving out points 0..3 or
    // 4..7 drops one raised point, while the other two fits keep both. The angles of the tied fits
    // must also differ by more than a degree, or the wrong choice would not show.
    ASSERT_EQ(q1, 98);
    ASSERT_EQ(q2, 98);
    ASSERT_EQ(q3, 97);
    ASSERT_EQ(q4, 97);
    ASSERT_GT(std::fabs(first - second), 1.0);
    double angle = 0;
    int64_t quality = 0;
    ASSERT_EQ(FLRFitEdgeAngle(pts.data(), 16, &angle, kZekFitYOnX, &quality), 0);
    EXPECT_EQ(angle, second);
    EXPECT_EQ(quality, 98);
}

/* Tracing one band of a horizontal object (shift 0): the runs inside the
 * band, followed back before its start and past its end, and the classes
 * of the main window [3, 5]. */
TEST(FLRLineRoutines, TraceBandAndClasses) {
    Page page(6, 120, 128);
    /* Column 0: a 3-pixel run in the band 20..30. */
    for (int y = 22; y <= 24; ++y) page.At(0, y) = 1;
    /* Column 1: runs of 2 and 3. */
    for (int y : {21, 22, 26, 27, 28}) page.At(1, y) = 1;
    /* Column 2: a run starting 5 above the band. */
    for (int y = 15; y <= 22; ++y) page.At(2, y) = 1;
    /* Column 3: a run through the band's end. */
    for (int y = 28; y <= 34; ++y) page.At(3, y) = 1;
    /* Column 4: a run of 90. */
    for (int y = 20; y < 110; ++y) page.At(4, y) = 1;
    Obj obj;
    FLRObject& o = *obj.o;
    o.iLeft = 0, o.iRight = 5, o.iTop = 0, o.iBottom = 119, o.iWidth = 6, o.iHeight = 120;
    o.byBorderFlags = 1 | 4;
    std::unique_ptr<FLRLineWork> w(new FLRLineWork());
    FLRInitLineWork(w.get(), kGroup, kZekTracked);
    FLRParams p;
    FLRFillParams(&p, 300);
    ASSERT_EQ(FLRTraceBand(&page.image, &o, w.get(), &p, 20, 30, 1, 1), 0);
    // The run starts of the six columns come first and the run ends follow from entry 6. Both are
    // inclusive, so a thickness is end - start + 1.
    const int32_t* start = w->ipRunBounds;
    const int32_t* end = w->ipRunBounds + 6;
    EXPECT_EQ(start[0], 22);
    EXPECT_EQ(end[0], 24);
    EXPECT_EQ(start[1], 21);
    // The runs 21..22 and 26..28 are merged by their ink: 2 + 3 = 5 pixels counted from row 21 end
    // at 25. Bit 2 of the position's flags records that there was more than one run.
    EXPECT_EQ(end[1], 25) << "five pixels from the first run's start";
    EXPECT_EQ(w->cpPositionFlags[1] & 2, 2);
    EXPECT_EQ(start[2], 15);
    EXPECT_EQ(end[2], 22);
    EXPECT_EQ(start[3], 28);
    EXPECT_EQ(end[3], 34);
    EXPECT_EQ(start[4], 20);
    EXPECT_EQ(end[4], 98) << "80 or more: start + 78";
    // A column without ink gets -1 and -2, so that end - start + 1 comes to 0. It is counted in
    // slot 0 of the histogram like any other thickness.
    EXPECT_EQ(start[5], -1);
    EXPECT_EQ(end[5], -2);
    EXPECT_EQ(w->wThicknessHistogram[3], 1);
    EXPECT_EQ(w->wThicknessHistogram[79], 1);
    EXPECT_EQ(w->wThicknessHistogram[0], 1);
    EXPECT_EQ(o.wThicknessHistogram[3], 1) << "added to the object's";
    EXPECT_EQ(FLRTraceBand(&page.image, &o, w.get(), &p, 20, 30, 1, 3), Zek_PARAERROR);

    /* Thicknesses 0, 2, 4, 60, 80 against the main window [3, 5]. */
    p.iThicknessMin = 3, p.iThicknessMax = 5, p.iThicknessMin2 = p.iThicknessMax2 = -1;
    const int32_t t[5] = {0, 2, 4, 60, 80};
    for (int i = 0; i < 5; ++i) {
        w->ipRunBounds[i] = 10;
        w->ipRunBounds[6 + i] = 10 + t[i] - 1;
        // Clearing the flags keeps bits from the trace, such as bit 2 of position 1, out of the
        // exact comparison below.
        w->cpPositionFlags[i] = 0;
    }
    // The width is cut to the number of positions filled in; the run ends still stand from entry
    // 6.
    o.iWidth = 5;
    ASSERT_EQ(FLRClassifyThickness(&o, w.get(), &p, 1), 0);
    // With the second window switched off by -1, thickness 0 gives 1, 2 below the window gives 16,
    // 4 inside it gives 4, 60 above it gives 64 and 80 gives 128.
    const uint8_t want[5] = {1, 16, 4, 64, 128};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(w->cpPositionFlags[i], want[i]) << "thickness " << t[i];
    /* With a second window [8, 10]: 9 is 8; 6 lies between the minima (32). */
    p.iThicknessMin2 = 8, p.iThicknessMax2 = 10;
    const int32_t t2[3] = {9, 6, 2};
    const uint8_t want2[3] = {8, 32, 16};
    for (int i = 0; i < 3; ++i) {
        w->ipRunBounds[6 + i] = 10 + t2[i] - 1;
        w->cpPositionFlags[i] = 0;
    }
    o.iWidth = 3;
    FLRClassifyThickness(&o, w.get(), &p, 1);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(w->cpPositionFlags[i], want2[i]) << "thickness " << t2[i];
}

// Measures a colour's own pixels per row and, apart from them, the line pixels (64 or 32) that
// touch it. Row 0 holds three 64s above the colour, and row 2 one 32 below it.
TEST(FLRLineRoutines, ContactProjection) {
    Page page(3, 3, 128);
    page.Fill(0, 2, 1, 1, 1);
    page.Fill(0, 2, 0, 0, 64);
    page.At(0, 2) = 32; /* touches the colour above it */
    zek_s_Buf b[6];
    for (auto& x : b) ZekInitBuffer(&x, nullptr, 0, 0, kGroup, kZekTracked);
    const zek_s_Rect box{0, 2, 0, 2};
    ASSERT_EQ(FLRProjectWithLineContacts(&page.image, &box, 0, 1, &b[0], &b[1], &b[2], &b[3], &b[4], &b[5], 3), 0);
    const int32_t* flat = static_cast<const int32_t*>(b[3].cpBuf);
    const int32_t* contacts = static_cast<const int32_t*>(b[5].cpBuf);
    EXPECT_EQ(flat[1], 3);
    EXPECT_EQ(contacts[0], 3);
    EXPECT_EQ(contacts[2], 1);
    // With the colour gone from directly above, the 32 at (0, 2) meets colour 1 only at the
    // corner, at (1, 1). The expected 0 shows that such a diagonal contact does not count.
    page.At(0, 1) = 128;
    page.At(0, 2) = 32;
    ASSERT_EQ(FLRProjectWithLineContacts(&page.image, &box, 0, 1, &b[0], &b[1], &b[2], &b[3], &b[4], &b[5], 3), 0);
    EXPECT_EQ(static_cast<const int32_t*>(b[5].cpBuf)[2], 0) << "a 32 without a colour neighbour counts nowhere";
    // No Obj exists in this test, so the group is released by hand.
    ZekFreeGroup(kZekModuleFormLines, kGroup);
}

TEST(FLRLineRoutines, SliceComparison) {
    Obj obj;
    zek_s_ChunkList runs, gaps;
    ZekChunkListInit(&runs, kGroup, kZekTracked);
    ZekChunkListInit(&gaps, kGroup, kZekTracked);
    // Ranges are inclusive, and gaps and runs together cover rows 0..99 without overlap. The gap
    // compared is 20..49, the one between the two runs. Its two slices of seven rows leave five
    // rows before, five between and six after them.
    for (auto [s, e] : {std::pair{0, 9}, {20, 49}, {60, 99}}) FLRAppendRange(&gaps, s, e);
    for (auto [s, e] : {std::pair{10, 19}, {50, 59}}) FLRAppendRange(&runs, s, e);
    Page page(40, 100, 128);
    const zek_s_Rect box{0, 39, 0, 99};
    /* Column 5 inked over the first slice's rows 25..31 only. */
    for (int y = 25; y <= 31; ++y) page.At(5, y) = 1;
    int status = 0;
    EXPECT_EQ(FLRCompareSlices(obj.o.get(), &page.image, &box, &runs, &gaps, 1, 1, &status), 0);
    const zek_s_Buf& p1 = obj.o->zek_s_SliceProjection1;
    ASSERT_EQ(p1.iDataNumber, 40);
    EXPECT_EQ(static_cast<const int32_t*>(p1.cpBuf)[5], 7) << "slice 1 is rows 25..31";
    EXPECT_EQ(obj.o->zek_s_SliceOffsets1.iDataNumber, 7);
    EXPECT_EQ(obj.o->zek_s_SliceOffsets2.iDataNumber, 7) << "slice 2 is rows 37..43";
    /* More than half of the columns inked in one slice: busy. */
    page.Fill(0, 25, 38, 38, 1);
    EXPECT_EQ(FLRCompareSlices(obj.o.get(), &page.image, &box, &runs, &gaps, 1, 1, &status), 1);
    // Without gaps the return value is 0, the same as for slices that are not busy. Only the
    // status tells the two apart, so it is set back to 0 before each call.
    ZekChunkListReset(&gaps);
    status = 0;
    EXPECT_EQ(FLRCompareSlices(obj.o.get(), &page.image, &box, &runs, &gaps, 1, 1, &status), 0);
    EXPECT_EQ(status, Zek_NODATA);
    /* A gap whose slices lie below the copy is not read there. */
    FLRAppendRange(&gaps, 120, 199);
    FLRAppendRange(&runs, 200, 210);
    status = 0;
    EXPECT_EQ(FLRCompareSlices(obj.o.get(), &page.image, &box, &runs, &gaps, 1, 1, &status), 0);
    EXPECT_EQ(status, Zek_NODATA);
}

TEST(FLRLineRoutines, CrossProbeAngles) {
    Page page(40, 40, 128);
    page.Fill(5, 35, 18, 20, 1);
    Obj obj;
    FLRObject& o = *obj.o;
    o.iLeft = 5, o.iRight = 35, o.iTop = 18, o.iBottom = 20;
    Obj::Set(o.zek_s_Filtered_ProjectToVerAxis, {0, 0, 9, 9, 9, 0, 0});
    FLRParams p;
    FLRFillParams(&p, 300);
    std::unique_ptr<FLRLineWork> w(new FLRLineWork());
    // A skew of 1 degree puts the probes at 1 + 90 = 91 degrees and one of 170 at 170 - 90 = 80,
    // so the result stays below 180. At 100 degrees the object is not close to horizontal and the
    // probe angle is left alone.
    for (auto [skew, angle] : {std::pair{1000, 91000}, {100000, 12345}, {170000, 80000}}) {
        w->iSkewAngle = skew;
        FLRProbe a{}, b{};
        // 12345 is a marker: finding it afterwards proves that the angle was not written.
        a.iAngle = b.iAngle = 12345;
        a.iAllocType = b.iAllocType = 1;
        a.lGroup = b.lGroup = kGroup;
        FLRCheckCrossAtEnds(&page.image, &o, w.get(), &p, 1, &a, &b, 1);
        EXPECT_EQ(a.iAngle, angle) << skew;
        EXPECT_EQ(b.iAngle, angle) << skew;
        // Axis and position are set for all three skews, even where the angle is not. The two
        // probes sit at the bar's ends, columns 5 and 35.
        EXPECT_EQ(a.iAxis, 2);
        EXPECT_EQ(a.iX, 5) << "b = 3 - 2 - 1 = 0";
        EXPECT_EQ(a.iY, 19) << "the middle of the column's run";
        EXPECT_EQ(b.iX, 35);
    }
}

}  // namespace
