/* Segment lists: classes to lists in pool order, the length order with its
 * ties, and the first pass's coverage on each side of its three limits. */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "FLR/FLRRecords.h"
#include "FLR/FLRSegmentLists.h"
#include "Zek/Zek.h"

namespace {

using namespace imva;

// Checks the three steps that turn pooled segments into a decision about a line: sorting them into
// lists by class, ordering a list by length, and testing whether the segments marked for removal
// cover enough of the band. Each test fills a Pool by hand with Add and runs
// FLRSortSegmentsIntoLists first, since the later steps work on the lists it builds.
constexpr uint64_t kGroup = 0x110;

struct Pool {
    std::unique_ptr<FLRLineWork> w{new FLRLineWork()};
    Pool() {
        std::memset(w.get(), 0, sizeof(FLRLineWork));
        FLRInitLineWork(w.get(), kGroup, kZekTracked);
        FLRLinkSegmentBlock(&w->firstBlock, kFLRSegmentsPerBlock);
    }
    ~Pool() { ZekFreeGroup(kZekModuleFormLines, kGroup); }
    FLRSegment* Add(uint8_t cls, int first, int last, uint16_t flags = 0) {
        int status = 0;
        FLRSegment* s = FLRTakeSegment(w.get(), &status);
        s->iInUse = 1;
        s->byClass = cls;
        s->iFirst = first;
        s->iLast = last;
        // Both ends are inclusive: 20..69 has length 50.
        s->iLength = last - first + 1;
        s->wFlags = flags;
        return s;
    }
    std::vector<FLRSegment*> Main() const {
        std::vector<FLRSegment*> out;
        // Follows pListNext, the link within a class list, not the pNext chain that joins the
        // pool's records.
        for (FLRSegment* s = w->pMainHead; s; s = s->pListNext) out.push_back(s);
        return out;
    }
};

TEST(FLRSegmentLists, ClassesIntoLists) {
    Pool pool;
    EXPECT_EQ(FLRSortSegmentsIntoLists(pool.w.get()), Zek_NOTFOUND);
    FLRSegment* a = pool.Add(4, 0, 3);
    FLRSegment* thick = pool.Add(64, 4, 5);
    FLRSegment* b = pool.Add(32, 6, 9);
    FLRSegment* very = pool.Add(128, 10, 11);
    // 12 is 8 + 4, yet this segment lands in none of the lists: a class is matched as a whole
    // value, not bit by bit.
    pool.Add(12, 12, 13);
    FLRSegment* c = pool.Add(16, 14, 15);
    for (int i = 0; i < 100; ++i) pool.Add(8, 16 + i, 16 + i); /* into a second block */
    ASSERT_EQ(FLRSortSegmentsIntoLists(pool.w.get()), 0);
    std::vector<FLRSegment*> main = pool.Main();
    ASSERT_EQ(main.size(), 103u);
    EXPECT_EQ(main[0], a);
    EXPECT_EQ(main[1], b);
    EXPECT_EQ(main[2], c);
    // Three earlier main segments plus 99 put the last one at index 102, with first position 16 +
    // 99 = 115.
    EXPECT_EQ(main[102]->iFirst, 115);
    EXPECT_EQ(pool.w->pThickHead, thick);
    EXPECT_EQ(thick->pListNext, nullptr);
    EXPECT_EQ(pool.w->pVeryThickHead, very);
    EXPECT_EQ(pool.w->pMainCursor, a);
}

TEST(FLRSegmentLists, LengthOrderAndTies) {
    const struct {
        std::vector<int> lengths;
        // Indices into the segments in the order they were made, longest first.
        std::vector<int> order;
    } cases[] = {
        {{5, 5, 5}, {2, 0, 1}},        /* the first two keep their order, the third leads */
        {{3, 5}, {1, 0}},
        {{5, 5}, {0, 1}},
        {{4, 9, 4, 7, 4}, {1, 3, 4, 2, 0}}, /* a later 4 goes before the earlier 4s */
        {{9, 8, 7, 6}, {0, 1, 2, 3}},
        {{6}, {0}},
    };
    for (const auto& c : cases) {
        Pool pool;
        std::vector<FLRSegment*> made;
        int at = 0;
        for (int len : c.lengths) {
            made.push_back(pool.Add(4, at, at + len - 1));
            at += len;
        }
        ASSERT_EQ(FLRSortSegmentsIntoLists(pool.w.get()), 0);
        ASSERT_EQ(FLRSortSegmentsByLength(&pool.w->pMainHead, &pool.w->pMainCursor), 0);
        std::vector<FLRSegment*> got = pool.Main();
        ASSERT_EQ(got.size(), c.order.size());
        for (size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i], made[c.order[i]]) << c.lengths.size() << " " << i;
        // The cursor must follow a changed head: for lengths 3, 5 it moves from the first segment
        // made to the second.
        EXPECT_EQ(pool.w->pMainCursor, pool.w->pMainHead);
    }
    FLRSegment* none = nullptr;
    FLRSegment* cursor = nullptr;
    EXPECT_EQ(FLRSortSegmentsByLength(&none, &cursor), Zek_NOTFOUND);
}

TEST(FLRSegmentLists, CoverageOfTheFirstPass) {
    /* Band 0..99: half is 50, the first third ends at 33, the last begins at 66. */
    const struct {
        int first, last;
        // Tells whether the removal flag survives, not whether the line's ink does. 20..69 just
        // reaches length 50, 20..68 has 49; 34..83 is long enough but begins past 33, and 10..65
        // ends short of 66.
        bool kept;
    } cases[] = {{0, 99, true}, {20, 69, true}, {20, 68, false}, {33, 82, true}, {34, 83, false}, {10, 66, true},
                 {10, 65, false}};
    for (auto c : cases) {
        Pool pool;
        pool.w->iFirstPosition = 0;
        pool.w->iLastPosition = 99;
        FLRSegment* s = pool.Add(4, c.first, c.last, kFLRSegRemove);
        FLRSegment* other = pool.Add(4, 0, 0, kFLRSegRemove | kFLRSegTooShort);
        // Add set the length to 1, which would lift the 49 of 20..68 to 50 and turn that case
        // round.
        other->iLength = 0; /* reaches the first position without adding length */
        other->iFirst = other->iLast = c.first;
        // Spans the whole band, so counting it would let every case pass.
        FLRSegment* undecided = pool.Add(4, 0, 99, kFLRSegStraight);
        ASSERT_EQ(FLRSortSegmentsIntoLists(pool.w.get()), 0);
        // Returns 0 whether or not the coverage suffices; the outcome shows only in the flags.
        EXPECT_EQ(FLRCheckLineCoverage(pool.w.get()), 0);
        EXPECT_EQ((s->wFlags & kFLRSegRemove) != 0, c.kept) << c.first << ".." << c.last;
        EXPECT_EQ((other->wFlags & kFLRSegTooShort) != 0, true) << "flag 256 stays";
        EXPECT_EQ(undecided->wFlags, kFLRSegStraight) << "undecided segments count for nothing";
    }
}

}  // namespace
