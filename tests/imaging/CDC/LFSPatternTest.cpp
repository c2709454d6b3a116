/* The laminator sizes' pattern matcher: the patterns of a document size and
 * the shift at which a projection histogram shows the pattern's edges. */
#include <gtest/gtest.h>

#include <vector>

#include "CDC/CDCPageFix.h"
#include "core/ImvaMemory.h"

namespace {

TEST(LFSPattern, EndsExpectTheirShareOfTheOtherAxis) {
    std::vector<int> a(314, 7), b(189, 7);
    /* 0.7 x 189 = 132.3 and 0.7 x 314 = 219.8, both above the minimum of 100 */
    ASSERT_EQ(imva::cdcSetLFSDocPattern(1, 0, a.data(), 314, b.data(), 189, 100, 0.7), 1);
    EXPECT_EQ(a[0], 132);
    EXPECT_EQ(a[313], 132);
    EXPECT_EQ(b[0], 220);
    EXPECT_EQ(b[188], 220);
    for (int i = 1; i < 313; ++i) ASSERT_EQ(a[i], 0) << i;
    for (int i = 1; i < 188; ++i) ASSERT_EQ(b[i], 0) << i;
    /* A small share is raised to the minimum. */
    ASSERT_EQ(imva::cdcSetLFSDocPattern(0, 0, a.data(), 314, b.data(), 189, 150, 0.7), 1);
    EXPECT_EQ(a[0], 150);
    EXPECT_EQ(b[0], 220);
    struct Bad {
        unsigned type;
        int lengthA, minCount;
        double ratio;
    };
    for (const Bad& c : {Bad{4, 314, 100, 0.7}, Bad{1, 0, 100, 0.7}, Bad{1, 314, 49, 0.7}, Bad{1, 314, 100, -0.1}}) {
        std::vector<int> x(314, 7), y(189, 7);
        EXPECT_EQ(imva::cdcSetLFSDocPattern(c.type, 0, x.data(), c.lengthA, y.data(), 189, c.minCount, c.ratio), -2);
        EXPECT_EQ(x[0], 7); /* untouched */
    }
    EXPECT_EQ(imva::cdcSetLFSDocPattern(1, 0, nullptr, 314, b.data(), 189, 100, 0.7), -2);
}

struct Found {
    int status, doFind, seq, pos, size;
};

/* A pattern of length 314 whose ends expect 132. */
Found Detect(const std::vector<int>& hist, const int* hist2, int seq, int maxShift = 0, int pad = 0) {
    std::vector<int> pattern(314, 0);
    pattern[0] = pattern[313] = 132;
    Found f{-1, -1, -1, -1, -1};
    f.status = imva::cdcDetectHistPosition(hist.data(), hist2, int(hist.size()), seq, pattern.data(), 314, maxShift,
                                           pad, 300, &f.doFind, &f.seq, &f.pos, &f.size);
    return f;
}

TEST(LFSPattern, TheHistogramPositionIsTheBestScoringShift) {
    std::vector<int> hist(400, 10);
    hist[40] = hist[353] = 150;
    Found f = Detect(hist, nullptr, 0);
    EXPECT_EQ(f.status, 1);
    EXPECT_EQ(f.doFind, 1);
    EXPECT_EQ(f.seq, 1);
    EXPECT_EQ(f.pos, 40);
    EXPECT_EQ(f.size, 314);
    /* The edges reach the pattern only with the second histogram added. */
    std::vector<int> low(400, 10), more(400, 0);
    low[40] = low[353] = 100;
    more[40] = more[353] = 40;
    EXPECT_EQ(Detect(low, nullptr, 1).doFind, 0);
    f = Detect(low, more.data(), 1);
    EXPECT_EQ(f.doFind, 1);
    EXPECT_EQ(f.pos, 40);
    /* Equal scores: the smaller shift, and of +j and -j the positive one: the
     * first edge at 3 (shift 3) against the last edge at 310 (shift -3). */
    std::vector<int> tie(400, 10);
    tie[3] = tie[310] = 150;
    f = Detect(tie, nullptr, 1);
    EXPECT_EQ(f.pos, 3);
    /* The edges only within reach of five shifts when read backwards: bins
     * 397 and 84 are bins 2 and 315 of the reversed histogram. */
    std::vector<int> back(400, 10);
    back[397] = back[84] = 150;
    f = Detect(back, nullptr, 1, 5);
    EXPECT_EQ(f.doFind, 0);
    EXPECT_EQ(f.seq, 0);
    EXPECT_EQ(f.pos, 0);
    f = Detect(back, nullptr, 0, 5);
    EXPECT_EQ(f.status, 1);
    EXPECT_EQ(f.doFind, 1);
    EXPECT_EQ(f.seq, -1);
    EXPECT_EQ(f.pos, 2);
    /* Nothing anywhere: not found after both passes. */
    f = Detect(std::vector<int>(400, 10), nullptr, 0);
    EXPECT_EQ(f.status, 1);
    EXPECT_EQ(f.doFind, 0);
    EXPECT_EQ(f.seq, 0);
}

TEST(LFSPattern, WrongArgumentsAndNoMemoryStillWriteTheOutputs) {
    std::vector<int> hist(400, 10);
    struct Bad {
        int length, seq, maxShift, pad;
    };
    /* A histogram shorter than the pattern less the padding, a direction out
     * of range, a negative shift limit or padding. */
    for (const Bad& c : {Bad{300, 0, 0, 13}, Bad{400, 2, 0, 0}, Bad{400, 0, -1, 0}, Bad{400, 0, 0, -1}}) {
        std::vector<int> h(size_t(c.length), 10);
        const Found f = Detect(h, nullptr, c.seq, c.maxShift, c.pad);
        EXPECT_EQ(f.status, -2) << c.length << " " << c.seq;
        EXPECT_EQ(f.doFind, 0);
        EXPECT_EQ(f.seq, 0);
        EXPECT_EQ(f.pos, 0);
        EXPECT_EQ(f.size, 314);
    }
    EXPECT_EQ(Detect(std::vector<int>(300, 10), nullptr, 0, 0, 14).status, 1);
    imva::SetAllocationFailure(1);
    EXPECT_EQ(Detect(hist, nullptr, 0).status, -9);
    imva::SetAllocationFailure(0);
}

}  // namespace
