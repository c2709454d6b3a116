/* The blank-page module's comparisons and bit tests, and the multi-document
 * module's int comparator, through sorts and tables. */
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "BP/BPCompare.h"
#include "MCD/MCD.h"

namespace {

using namespace imva;

TEST(BpCompare, LessAndDescendingOrder) {
    // Each row is a, b and the expected answer; equal values must give 0.
    const int pairs[][3] = {{1, 2, 1}, {2, 1, 0}, {3, 3, 0}, {-5, 0, 1}};
    for (const auto& p : pairs) EXPECT_EQ(bpIsLess(&p[0], &p[1]), p[2]) << p[0] << " < " << p[1];
    int a = 3, b = 10;
    // The result is the difference b - a, here 10 - 3 = 7; being positive, it makes qsort place 10
    // before 3.
    EXPECT_EQ(bpCompareDesc(&a, &b), 7);
    std::vector<int> v = {4, -2, 9, 0, 9, 1};
    qsort(v.data(), v.size(), sizeof(int), bpCompareDesc);
    EXPECT_EQ(v, (std::vector<int>{9, 9, 4, 1, 0, -2}));
}

TEST(BpCompare, BitTestsReadTheLowByteInBothArgumentOrders) {
    const int value = 0x1A5; /* low byte 0xA5 = 1010 0101 */
    const int bits[8] = {1, 0, 1, 0, 0, 1, 0, 1};
    for (int n = 0; n < 8; ++n) {
        // The value comes first here, the bit number first in ImvaTestBit.
        EXPECT_EQ(bpTestBit(value, n), bits[n]) << n;
        EXPECT_EQ(ImvaTestBit(n, value), bits[n]) << n;
    }
}

TEST(McdCompareInt, SignOfTheComparisonAndAnAscendingSort) {
    // The answer is exactly 1, 0 or -1, so 5 against 2 gives 1, not 3. The extreme pairs rule out
    // plain subtraction: INT32_MIN - INT32_MAX overflows, and wrapped to 32 bits is 1, the wrong
    // sign.
    const int pairs[][3] = {{5, 2, 1}, {2, 5, -1}, {7, 7, 0}, {INT32_MIN, INT32_MAX, -1}, {INT32_MAX, INT32_MIN, 1}};
    for (const auto& p : pairs) EXPECT_EQ(MCDCompareInt(&p[0], &p[1]), p[2]) << p[0] << " vs " << p[1];
    std::vector<int> v = {3, INT32_MIN, 0, INT32_MAX, -4};
    qsort(v.data(), v.size(), sizeof(int), MCDCompareInt);
    EXPECT_EQ(v, (std::vector<int>{INT32_MIN, -4, 0, 3, INT32_MAX}));
}

}  // namespace
