/* Segment decisions: a long line alone, an anchor whose chain is too short
 * or long enough, a long segment promoted by its chain, and the second
 * pass's neighbours and probes. */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "FLR/FLRDecide.h"
#include "FLRListFixture.h"
#include "FLR/FLRRecords.h"
#include "FLR/FLRSegmentLists.h"
#include "Zek/Zek.h"

namespace {

using namespace imva;
using flrtest::Page;

constexpr uint64_t kGroup = 0x112;

// A line work with one linked block of segments, ready for FLRDecideSegments. It holds a raw
// pointer into bounds, so that vector must keep its size.
struct Band {
    std::unique_ptr<FLRLineWork> w{new FLRLineWork()};
    std::vector<int32_t> bounds;
    FLRParams params;
    FLRProbe probe1{}, probe2{};
    Band(int positions = 600) : bounds(3 * size_t(positions), 0) {
        // Clearing has to come before the init and link calls, whose settings it would otherwise
        // wipe out.
        std::memset(w.get(), 0, sizeof(FLRLineWork));
        FLRInitLineWork(w.get(), kGroup, kZekTracked);
        FLRLinkSegmentBlock(&w->firstBlock, kFLRSegmentsPerBlock);
        FLRFillParams(&params, 300);
        w->ipRunBounds = bounds.data();
        w->iNumOfPositions = positions;
        w->iFirstPosition = 0;
        w->iLastPosition = positions - 1;
        for (FLRProbe* p : {&probe1, &probe2}) {
            p->iAllocType = 1;
            p->lGroup = kGroup;
        }
    }
    // This body runs before the members are destroyed, so the group is released while the line
    // work still exists.
    ~Band() { ZekFreeGroup(kZekModuleFormLines, kGroup); }
    /* A straight, steady segment of thickness 3 with edge scores 90. */
    FLRSegment* Add(int first, int last, uint16_t flags = kFLRSegStraight | kFLRSegSteady) {
        int status = 0;
        FLRSegment* s = FLRTakeSegment(w.get(), &status);
        s->iInUse = 1;
        s->byClass = 4;
        s->iFirst = first;
        s->iLast = last;
        // Both ends belong to the segment, so 0..59 has length 60.
        s->iLength = last - first + 1;
        s->wFlags = flags;
        s->iStartEdgeScore = s->iEndEdgeScore = 90;
        s->iThicknessHigh = s->iThicknessLow = s->iThicknessMean = 3;
        return s;
    }
    // The order matters: segments are sorted into lists, the main list is sorted by length, and
    // only then are they decided. A failed ASSERT here leaves only this method, and the calling
    // test goes on with undecided segments.
    void Decide(uint8_t kinds, int32_t user = -1, const zek_s_Image* image = nullptr, int direction = 1) {
        FLRLineOptions options{kinds, user};
        ASSERT_EQ(FLRSortSegmentsIntoLists(w.get()), 0);
        ASSERT_EQ(FLRSortSegmentsByLength(&w->pMainHead, &w->pMainCursor), 0);
        ASSERT_EQ(FLRDecideSegments(image, w.get(), &params, &options, direction, &probe1, &probe2), 0);
        EXPECT_EQ(w->pMainCursor, nullptr) << "the cursor ends past the list";
    }
};

// Masks out the shape and anchor flags, so that 0 means no decision was taken.
constexpr uint16_t kDecisions = kFLRSegRemove | kFLRSegTooShort | kFLRSegOtherAxis;

TEST(FLRDecide, LongSegmentAlone) {
    const struct {
        uint8_t kinds;
        int32_t user;
        uint16_t decision;
        // The chain state is 2 for a segment to be removed and 16 for one left in place, whether
        // for its kind or its length.
        int32_t state;
    } cases[] = {{1, -1, kFLRSegRemove, 2}, {2, -1, kFLRSegOtherAxis, 16}, {1, 600, kFLRSegTooShort, 16},
                 {1, 499, kFLRSegRemove, 2}};
    for (auto c : cases) {
        Band band;
        FLRSegment* s = band.Add(0, 499);
        band.Decide(c.kinds, c.user);
        EXPECT_EQ(s->wFlags & kDecisions, c.decision) << int(c.kinds) << " " << c.user;
        EXPECT_EQ(s->iChainState, c.state);
    }
    Band weak;
    FLRSegment* s = weak.Add(0, 499);
    s->iEndEdgeScore = 85;
    weak.Decide(1);
    EXPECT_EQ(s->wFlags & kDecisions, 0) << "edge score below 86";
}

TEST(FLRDecide, AnchorNeedsAChainOfTheMinimumLength) {
    Band alone;
    FLRSegment* s = alone.Add(0, 59);
    alone.Decide(3);
    EXPECT_EQ(s->wFlags & (kDecisions | kFLRSegAnchorRemove), 0) << "60 positions are below 94";

    Band chained;
    FLRSegment* a = chained.Add(0, 59);
    FLRSegment* b = chained.Add(60, 99);
    chained.Decide(3);
    // The whole flag word is compared: the decision replaces the anchor's straight and steady
    // flags. The chain 0..99 has 100 positions, enough for the minimum of 94.
    EXPECT_EQ(a->wFlags, kFLRSegRemove);
    EXPECT_NE(b->wFlags & kFLRSegRemove, 0) << "the member takes the anchor's decision";

    Band thick;
    a = thick.Add(0, 59);
    b = thick.Add(60, 99);
    // The difference 15 - 3 is exactly 12, which already counts as too far, so the anchor is left
    // with its own 60 positions.
    b->iThicknessHigh = b->iThicknessLow = b->iThicknessMean = 15; /* not within 12 of the anchor */
    thick.Decide(3);
    EXPECT_EQ(a->wFlags & kDecisions, 0);

    Band leave;
    a = leave.Add(0, 59);
    b = leave.Add(60, 99);
    leave.Decide(2);
    EXPECT_EQ(a->wFlags, kFLRSegOtherAxis) << "an anchor of a kind not removed is left in place";
    EXPECT_NE(b->wFlags & kFLRSegOtherAxis, 0);
}

TEST(FLRDecide, LongSegmentPromotedByItsChain) {
    Band band;
    FLRSegment* s = band.Add(0, 199);
    FLRSegment* m = band.Add(200, 259);
    band.Decide(1, 250);
    EXPECT_EQ(s->wFlags & kDecisions, kFLRSegRemove) << "the chain of 260 reaches the user's 250";
    EXPECT_NE(m->wFlags & kFLRSegRemove, 0);

    Band shorter;
    s = shorter.Add(0, 199);
    m = shorter.Add(200, 259);
    // The chain of 260 falls short of 300, and the member is marked too short along with the
    // segment that heads it.
    shorter.Decide(1, 300);
    EXPECT_EQ(s->wFlags & kDecisions, kFLRSegTooShort);
    EXPECT_EQ(m->wFlags & kDecisions, kFLRSegTooShort);
}

TEST(FLRDecide, SecondPassNeedsCrossingLines) {
    /* A vertical segment over rows 10 .. 109 with its runs in columns 50 .. 52. */
    for (int lines = 0; lines <= 2; ++lines) {
        Page page(100, 130, 128);
        if (lines >= 1) page.Fill(0, 99, 11, 11, 64);
        if (lines >= 2) page.Fill(0, 99, 108, 108, 32);
        Band band(130);
        // In direction 2 a position is a row. The first third of the bounds holds the run's first
        // column and the second third its last.
        for (int k = 0; k < 130; ++k) {
            band.bounds[k] = 50;
            band.bounds[130 + k] = 52;
        }
        band.w->wPass = 2;
        FLRSegment* s = band.Add(10, 109, kFLRSegStraight | kFLRSegSteady | kFLRSegLinesAtEnds);
        band.Decide(3, -1, &page.image, 2);
        // The lines lie one row inside each end, at 11 and 108. One at a single end is not enough,
        // and a removed line (64) counts as well as a kept one (32).
        EXPECT_EQ(s->wFlags & kDecisions, lines == 2 ? kFLRSegRemove : 0) << lines;
        EXPECT_EQ(band.probe1.iAxis, 1);
        // The probe is placed at row 11 even when no line is there to be found.
        EXPECT_EQ(band.probe1.iY, 11);
    }
}

TEST(FLRDecide, SecondPassJoinsAUsableNeighbour) {
    Band band;
    band.w->wPass = 2;
    FLRSegment* p = band.Add(0, 99, kFLRSegRemove);
    // These 60 positions are below 94 alone; with the 100 of the segment already removed they make
    // 160. No image is passed, so the decision comes from the segments themselves.
    FLRSegment* s = band.Add(100, 159, kFLRSegStraight | kFLRSegSteady | kFLRSegLinesAtEnds);
    band.Decide(3, -1);
    EXPECT_NE(s->wFlags & kFLRSegRemove, 0);
    EXPECT_EQ(p->wFlags & kFLRSegTooShort, 0);
    Band weak;
    weak.w->wPass = 2;
    weak.Add(0, 99, kFLRSegRemove);
    s = weak.Add(100, 159, kFLRSegStraight | kFLRSegSteady | kFLRSegLinesAtEnds);
    // A score of 89 would pass the limit of 86 that a long segment meets in the first pass.
    s->iStartEdgeScore = 89;
    weak.Decide(3, -1);
    EXPECT_EQ(s->wFlags & kDecisions, 0) << "the second pass asks for edge scores of 90";
}

}  // namespace
