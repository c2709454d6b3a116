/* Euclid's gcd, the 3 x 3 ring positions, the histogram's first largest
 * bin, capacity records, counter chains and the multi-precision integers. */
#include <gtest/gtest.h>

#include <climits>

#include "primitives/ImvaMultiPrecision.h"
#include "primitives/ImvaSmallPrimitives.h"

namespace {

using namespace imva;

TEST(SmallPrimitives, GcdTable) {
    // A zero operand returns the other one, and two zeros return 0. 4294967295 is 65535 * 65537
    // and checks that the arguments are handled as unsigned.
    const uint32_t cases[][3] = {{12, 18, 6}, {18, 12, 6}, {7, 0, 7}, {0, 5, 5}, {0, 0, 0}, {17, 5, 1},
                                 {4294967295u, 65535, 65535}, {1071, 462, 21}};
    for (const auto& c : cases) EXPECT_EQ(ImvaGcd(c[0], c[1]), c[2]) << c[0] << "," << c[1];
}

TEST(SmallPrimitives, RingIndexIsClockwiseFromTheTopLeft) {
    // Each row is x, y, index, with y growing downwards. The centre and offsets outside the ring,
    // such as (2, 0), give 8.
    const int cases[][3] = {{-1, -1, 0}, {0, -1, 1}, {1, -1, 2}, {1, 0, 3}, {1, 1, 4},
                            {0, 1, 5},   {-1, 1, 6}, {-1, 0, 7}, {0, 0, 8}, {2, 0, 8}};
    for (const auto& c : cases) EXPECT_EQ(ImvaRingIndex(c[0], c[1]), c[2]) << c[0] << "," << c[1];
}

TEST(SmallPrimitives, HistogramArgMaxTakesTheFirstLargest) {
    int32_t h[256] = {};
    EXPECT_EQ(ImvaHistogramArgMax(h), 0);
    // The higher bin is filled first, so the tie must be settled by bin position and not by the
    // order of writing.
    h[200] = 5;
    h[40] = 5;
    EXPECT_EQ(ImvaHistogramArgMax(h), 40);
    h[255] = 6;
    EXPECT_EQ(ImvaHistogramArgMax(h), 255);
}

TEST(SmallPrimitives, CapacityDefaultsBelowOne) {
    const int32_t cases[][2] = {{0, 26214400}, {-3, 26214400}, {1, 1}, {500, 500}};
    for (const auto& c : cases) {
        // Non-zero start values prove that the call itself clears used and pending.
        ImvaCapacityRecord r = {5, 6, 7};
        EXPECT_EQ(ImvaInitCapacity(&r, c[0]), &r);
        EXPECT_EQ(r.used, 0);
        EXPECT_EQ(r.pending, 0);
        EXPECT_EQ(r.capacity, c[1]);
    }
}

TEST(SmallPrimitives, ResetChainClearsCountersAndTheThirdOnlyWhenTheFirstIsZero) {
    // The first counter is 1 in a and 0 in b, so a keeps its third value and b loses it. Only a is
    // passed; b is reached through the link.
    ImvaChainRecord b = {{0, 2, 3, 4}, nullptr};
    ImvaChainRecord a = {{1, 2, 3, 4}, &b};
    ImvaResetChain(&a);
    EXPECT_EQ(a.value[0], 1);
    EXPECT_EQ(a.value[1], 0);
    EXPECT_EQ(a.value[2], 3);
    EXPECT_EQ(a.value[3], 0);
    EXPECT_EQ(b.value[2], 0);
    ImvaResetChain(nullptr);
}

TEST(MultiPrecision, RoundTripsAndComparisons) {
    // 32767 and 32768 lie on either side of the one-digit limit, and the magnitude of INT32_MIN
    // does not fit in an int32_t.
    const int32_t values[] = {0, 1, -1, 32767, 32768, -32768, 123456789, -123456, INT32_MAX, INT32_MIN};
    for (int32_t v : values) {
        int32_t n[kMPWords];
        MPFromInt(v, n);
        EXPECT_EQ(n[0], v < 0 ? kMPNegative : 0) << v;
        for (int i = 1; i < kMPWords; ++i) EXPECT_LT(n[i], 32768) << v;
        EXPECT_EQ(MPToInt(n), v) << v;
        EXPECT_EQ(MPCompareInt(n, v), 0) << v;
        // The guards here and on the next check avoid signed overflow in v + 1 and v - 1.
        if (v != INT32_MAX) EXPECT_EQ(MPCompareInt(n, v + 1), -1) << v;
        if (v != INT32_MIN) EXPECT_EQ(MPCompareInt(n, v - 1), 1) << v;
    }
    int32_t n[kMPWords];
    MPFromInt(32768, n);
    // Digits are base 32768 with the lowest in word 15, so 32768 is 1 in word 14 and 0 in word 15.
    EXPECT_EQ(n[14], 1);
    EXPECT_EQ(n[15], 0);
    /* Digits beyond 32 bits drop out modulo 2^32: 32768^3 = 2^45. */
    int32_t big[kMPWords] = {};
    big[12] = 1;
    big[15] = 5;
    EXPECT_EQ(MPToInt(big), 5);
    // The comparison uses all digits, so the number ranks above INT32_MAX although its conversion
    // gives 5.
    EXPECT_EQ(MPCompareInt(big, INT32_MAX), 1);
    big[0] = kMPNegative;
    EXPECT_EQ(MPCompareInt(big, INT32_MIN), -1);
}

}  // namespace
