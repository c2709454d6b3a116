/* The pattern test over hand-made run lists and the vote over readings. */
#include <gtest/gtest.h>

#include <vector>

#include "pcr/PCR.h"

using namespace imva;

namespace {

/* A run list of light lead, four bars with their gaps, light tail. */
std::vector<int32_t> Runs(std::vector<int32_t> elements, int32_t lead = -40, int32_t tail = -40) {
    std::vector<int32_t> r(kPCRRunEntries, 0);
    size_t k = 0;
    r[k++] = lead;
    for (int32_t e : elements) r[k++] = e;
    r[k++] = tail;
    r[k++] = 1;  /* something dark after, so the list runs on */
    return r;
}

uint32_t Check(const std::vector<int32_t>& r, int32_t* result = nullptr) {
    uint32_t pattern = 99;
    const int32_t res = pcrCheckPatchCode(&pattern, r.data(), int32_t(r.size()), 200, 10, 15, 6, 12);
    if (result) *result = res;
    return pattern;
}

TEST(PatchCodePattern, BarsAndGapsGiveTheirBits) {
    struct Case {
        std::vector<int32_t> elements;  /* bar, -gap, bar, -gap, bar, -gap, bar */
        uint32_t pattern;
    } cases[] = {
        {{25, -12, 25, -12, 12, -25, 12}, 12},   /* Patch 1 at 200 lines per inch */
        {{25, -12, 12, -25, 12, -25, 25}, 9},
        {{12, -25, 25, -12, 25, -12, 12}, 6},
        {{12, -25, 12, -25, 25, -12, 25}, 3},
        {{25, -12, 25, -12, 25, -12, 12}, 14},
        {{12, -25, 25, -12, 25, -12, 25}, 7},
        {{12, -25, 12, -25, 12, -25, 12}, 0},    /* four narrow bars: pattern 0, no type */
        {{25, -12, 25, -12, 25, -12, 25}, 15},
        {{12, -25, 12, -25, 12, -25, 25}, 1},
        {{25, -12, 12, -25, 12, -25, 12}, 8},
        {{12, -25, 25, -12, 12, -25, 12}, 4},
    };
    for (const Case& c : cases) {
        int32_t result = 0;
        EXPECT_EQ(Check(Runs(c.elements), &result), c.pattern);
        EXPECT_EQ(result, 1);
    }
}

TEST(PatchCodePattern, LimitsOfTheFirstBar) {
    const std::vector<int32_t> good = {25, -12, 25, -12, 12, -25, 12};
    struct Case {
        int32_t lead;
        std::vector<int32_t> elements;
        uint32_t pattern;
    } cases[] = {
        {-10, good, 12},                                  /* 10 light samples before: enough */
        {-9, good, 0},                                    /* 9: too few */
        {-40, {20, -10, 20, -10, 10, -20, 10}, 12},       /* narrow 10 is the shortest run */
        {-40, {18, -9, 18, -9, 9, -18, 9}, 0},            /* 9 is too short */
        {-40, {30, -15, 30, -15, 15, -30, 15}, 12},       /* narrow 15 is the widest */
        {-40, {32, -16, 32, -16, 16, -32, 16}, 0},        /* 16 is too wide */
        {-40, {36, -12, 32, -16, 16, -32, 16}, 12},       /* |36 - 24| = 12: within */
        {-40, {37, -12, 32, -16, 16, -32, 16}, 0},        /* 13: outside */
        {-40, {25, -12, 25, -12, 12, -25, 40}, 0},        /* fourth bar neither narrow nor wide */
        {-40, {25, -12, 25, -12, 12, -25, 30}, 13},       /* 30: 4 from wide */
        {-40, {28, -14, 28, -14, 14, -28, 21}, 13},       /* 21: 7 from both, a tie counts wide */
        {-40, {28, -14, 28, -14, 14, -28, 20}, 12},       /* 20: nearer narrow */
        {-40, {25, -12, 25, -21, 12, -25, 12}, 12},       /* second period 46, average 40: within 6 */
        {-40, {25, -12, 25, -22, 12, -25, 12}, 0},        /* 47 against 40: off by 7 */
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lead);
        EXPECT_EQ(Check(Runs(c.elements, c.lead)), c.pattern);
    }
    /* No light run after the fourth bar. */
    EXPECT_EQ(Check(Runs(good, -40, -9)), 0u);
}

TEST(PatchCodePattern, LaterStartsAndShortLists) {
    /* The code follows other runs: the test walks on to it. */
    std::vector<int32_t> r(kPCRRunEntries, 0);
    const int32_t runs[] = {-30, 40, -60, 5, -20, 25, -12, 25, -12, 12, -25, 12, -40, 3};
    for (size_t i = 0; i < sizeof runs / sizeof runs[0]; ++i) r[i] = runs[i];
    EXPECT_EQ(Check(r), 12u);
    /* A list that ends before the fourth bar's gap gives no pattern. */
    std::vector<int32_t> shortList(kPCRRunEntries, 0);
    const int32_t part[] = {-30, 25, -12, 25, -12, 12, -25};
    for (size_t i = 0; i < 7; ++i) shortList[i] = part[i];
    EXPECT_EQ(Check(shortList), 0u);
    int32_t result = 0;
    uint32_t pattern = 7;
    EXPECT_EQ(pcrCheckPatchCode(&pattern, nullptr, 920, 200, 10, 15, 6, 12), 2);
    EXPECT_EQ(pattern, 0u);
    EXPECT_EQ(pcrCheckPatchCode(nullptr, r.data(), 920, 200, 10, 15, 6, 12), -10);
    pattern = 7;
    EXPECT_EQ(pcrCheckPatchCode(&pattern, r.data(), 920, 0, 10, 15, 6, 12), 2);
    (void)result;
}

TEST(PatchCodeVote, TwoInARowOrFourInAll) {
    struct Case {
        std::vector<uint32_t> readings;
        uint32_t found;      /* 0: undecided */
        size_t decidedAfter; /* readings entered when it was decided */
    } cases[] = {
        {{12}, 0, 0},                          /* one reading is not enough */
        {{12, 12}, 12, 2},                     /* two in a row */
        {{12, 9, 12}, 0, 0},                   /* two, not in a row */
        {{12, 9, 12, 9, 12, 9}, 0, 0},         /* three each, alternating */
        {{12, 9, 12, 9, 12, 9, 12}, 12, 7},    /* the fourth 12 */
        {{9, 12, 12}, 12, 3},
        {{3, 5, 3, 5, 3, 5, 6, 3}, 3, 8},
        {{7, 11, 7, 11, 11}, 11, 5},
    };
    for (const Case& c : cases) {
        PCRVote vote;
        size_t decided = 0;
        for (size_t i = 0; i < c.readings.size() && !decided; ++i)
            if (PCRVoteReading(&vote, c.readings[i])) decided = i + 1;
        EXPECT_EQ(vote.found, c.found);
        EXPECT_EQ(decided, c.decidedAfter);
    }
}

TEST(PatchCodeTypes, NumbersAndPatterns) {
    const uint32_t patterns[10] = {12, 9, 10, 6, 5, 3, 14, 13, 11, 7};
    for (int n = 1; n <= 10; ++n) {
        EXPECT_EQ(PCRTypeNumber(patterns[n - 1]), -1024 - n);
        EXPECT_EQ(PCRPatternOfType(-1024 - n), patterns[n - 1]);
    }
    for (uint32_t p : {0u, 1u, 2u, 4u, 8u, 15u}) {
        EXPECT_FALSE(PCRIsType(p));
        EXPECT_EQ(PCRTypeNumber(p), 0);
    }
    EXPECT_EQ(PCRPatternOfType(-1024), 0u);
    EXPECT_EQ(PCRPatternOfType(-1035), 0u);
}

}  // namespace
