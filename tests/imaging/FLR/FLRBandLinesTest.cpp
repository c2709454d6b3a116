/* Band segmentation and erasing on a drawn rule: the empty and thick-only
 * bands, runs in pieces, the kind mask and the first pass's coverage. */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "FLR/FLRBandLines.h"
#include "FLRListFixture.h"
#include "FLR/FLRRecords.h"
#include "Zek/Zek.h"

namespace {

using namespace imva;
using flrtest::Page;

constexpr uint64_t kGroup = 0x1100;

/* A rule over rows 10 .. 12 of a 200 x 40 page, traced as a band of 200
 * columns whose positions all have class 4 (up to `lined`). */
struct Rule {
    Page page{200, 40, 128};
    std::unique_ptr<FLRLineWork> w{new FLRLineWork()};
    std::unique_ptr<FLRObject> o{new FLRObject()};
    std::vector<uint8_t> flags = std::vector<uint8_t>(200, 4);
    std::vector<int32_t> bounds = std::vector<int32_t>(600, 0);
    FLRParams params;
    explicit Rule(int lined = 200, uint8_t cls = 4) {
        page.Fill(0, 199, 10, 12, 1);
        std::memset(w.get(), 0, sizeof(FLRLineWork));
        FLRInitLineWork(w.get(), kGroup, kZekTracked);
        FLRLinkSegmentBlock(&w->firstBlock, kFLRSegmentsPerBlock);
        FLRInitObject(o.get(), kGroup, kZekTracked);
        o->iLeft = 0;
        o->iRight = 199;
        o->iTop = 10;
        o->iBottom = 12;
        for (int k = 0; k < 200; ++k) {
            flags[k] = k < lined ? cls : 1;
            bounds[k] = k < lined ? 10 : 0;
            bounds[200 + k] = k < lined ? 12 : -1;
        }
        w->cpPositionFlags = flags.data();
        w->ipRunBounds = bounds.data();
        w->iNumOfPositions = 200;
        w->iCapacity = 200;
        FLRFillParams(&params, 300);
    }
    ~Rule() {
        ZekFreeGroup(kZekModuleFormLines, kGroup);
        EXPECT_EQ(ZekTrackedBlocks(kZekModuleFormLines), 0u);
    }
    int Run(uint8_t kinds, int32_t user = -1, int direction = 1) {
        FLRLineOptions options{kinds, user};
        return FLRRemoveBandLines(&page.image, o.get(), w.get(), &params, &options, 1, direction);
    }
};

TEST(FLRBandLines, RuleIsRemoved) {
    Rule rule;
    rule.flags[5] |= 2; /* a run in pieces: the paper between them stays */
    rule.page.At(5, 11) = 128;
    rule.page.At(6, 11) = 16; /* another object's ink inside the run stays too */
    ASSERT_EQ(rule.Run(3), 0);
    EXPECT_EQ(rule.page.At(0, 10), 64);
    EXPECT_EQ(rule.page.At(199, 12), 64);
    EXPECT_EQ(rule.page.At(5, 11), 128);
    EXPECT_EQ(rule.page.At(6, 11), 16);
    EXPECT_EQ(rule.page.At(0, 13), 128);
    EXPECT_EQ(rule.o->iDecidedPixelNumber, 598);
    EXPECT_EQ(rule.w->iFirstPosition, 0);
    EXPECT_EQ(rule.w->iLastPosition, 199);
}

TEST(FLRBandLines, KindMaskKeepsTheRule) {
    Rule rule;
    rule.flags[7] |= 2;
    rule.page.At(7, 11) = 128;
    ASSERT_EQ(rule.Run(2), 0);
    EXPECT_EQ(rule.page.At(100, 11), 32);
    EXPECT_EQ(rule.page.At(7, 11), 128) << "a kept line adds no ink where its run is in pieces";
    EXPECT_EQ(rule.o->iDecidedPixelNumber, 599);
}

TEST(FLRBandLines, NothingToDecide) {
    Rule empty(0);
    EXPECT_EQ(empty.Run(3), Zek_NOTFOUND);
    EXPECT_EQ(empty.page.At(100, 11), 1);
    Rule thick(200, 64);
    EXPECT_EQ(thick.Run(3), Zek_NOTFOUND);
    EXPECT_EQ(thick.page.At(100, 11), 1);
    EXPECT_EQ(thick.o->iDecidedPixelNumber, 0);
    Rule bad;
    EXPECT_EQ(bad.Run(3, -1, 3), Zek_PARAERROR);
}

TEST(FLRBandLines, FirstPassCoverage) {
    /* A line over the first half only ends before the last third. */
    Rule half(100);
    ASSERT_EQ(half.Run(3), 0);
    EXPECT_EQ(half.page.At(50, 11), 64) << "judged alone, the half line goes";
    Rule first(100);
    first.w->wPass = 1;
    ASSERT_EQ(first.Run(3), 0);
    EXPECT_EQ(first.page.At(50, 11), 1) << "in the first pass it is not erased";
    Rule kept(100);
    kept.w->wPass = 1;
    ASSERT_EQ(kept.Run(3, 150), 0);
    EXPECT_EQ(kept.page.At(50, 11), 32) << "a line shorter than the user's length keeps its 256 and label 32";
}

}  // namespace
