/* The free-and-clear family, the list release and the two comparators. */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "core/ImvaMemory.h"
#include "MCD/MCDInternal.h"

namespace {

using namespace imva;

// Each call takes the address of the caller's pointer, so it can set that variable to null. The
// second call then finds null and returns 0 again instead of freeing the same block twice.
TEST(MCDCommon, FreeAndClearTwiceIsHarmless) {
    auto* ints = static_cast<int*>(AllocateMemory(nullptr, 64, kAllocZero));
    EXPECT_EQ(MCDFreeIntBuffer(&ints), 0);
    EXPECT_EQ(ints, nullptr);
    EXPECT_EQ(MCDFreeIntBuffer(&ints), 0);
    auto* words = static_cast<unsigned long*>(AllocateMemory(nullptr, 64, kAllocZero));
    MCDFreeBuffer(&words);
    MCDFreeBuffer(&words);
    EXPECT_EQ(words, nullptr);
}

// Entry 1 is never assigned, so the release has to step over a null gap between two live entries
// and not stop at it.
TEST(MCDCommon, ListReleaseFreesPresentEntriesAndTheList) {
    auto** list = static_cast<uint8_t**>(AllocateMemory(nullptr, 3 * sizeof(uint8_t*), kAllocZero));
    list[0] = static_cast<uint8_t*>(AllocateMemory(nullptr, 10, kAllocZero));
    list[2] = static_cast<uint8_t*>(AllocateMemory(nullptr, 10, kAllocZero));
    EXPECT_EQ(MCDFreeBufferList(&list, 3), 0);  // ASan reports a leak if an entry stays
    EXPECT_EQ(list, nullptr);
    EXPECT_EQ(MCDFreeBufferList(&list, 3), 0);
    // With a count of 0 no entry is visited, yet the list block itself must still go and the
    // pointer be cleared.
    auto** empty = static_cast<uint8_t**>(AllocateMemory(nullptr, sizeof(uint8_t*), kAllocZero));
    MCDFreeBufferList(&empty, 0);
    EXPECT_EQ(empty, nullptr);
}

TEST(MCDCommon, ComparatorsSortAscendingAndDescending) {
    std::vector<double> d = {3.5, -1.0, 0.0, 2.0};
    qsort(d.data(), d.size(), sizeof(double), MCDCompareDoubleAscending);
    EXPECT_EQ(d, (std::vector<double>{-1.0, 0.0, 2.0, 3.5}));
    std::vector<int> i = {1, 7, 4, -3, 7};
    qsort(i.data(), i.size(), sizeof(int), MCDCompareIntDescending);
    EXPECT_EQ(i, (std::vector<int>{7, 7, 4, 1, -3}));
    // Both a less-than and a greater-than test against NaN are false, so the comparator falls
    // through to 0 and reports the two as equal.
    const double nan = std::nan("");
    EXPECT_EQ(MCDCompareDoubleAscending(&nan, &d[0]), 0);
}

TEST(MCDCommon, MinMax3) {
    // The last argument picks the result: 1 gives the maximum, while 0, 2 and -1 give the minimum.
    // The fourth takes no part: 100 does not raise the maximum of 4, -2 and 9, nor does -100 lower
    // their minimum.
    EXPECT_EQ(MCDMinMax3(4, -2, 9, 100, 1), 9);
    EXPECT_EQ(MCDMinMax3(4, -2, 9, -100, 0), -2);
    EXPECT_EQ(MCDMinMax3(4, -2, 9, 0, 2), -2);
    EXPECT_EQ(MCDMinMax3(4, -2, 9, 0, -1), -2);
    /* Signed comparisons: the most negative value is the smallest. */
    EXPECT_EQ(MCDMinMax3(INT32_MIN, INT32_MAX, 0, 0, 1), INT32_MAX);
    EXPECT_EQ(MCDMinMax3(INT32_MAX, 0, INT32_MIN, 0, 0), INT32_MIN);
    EXPECT_EQ(MCDMinMax3(7, 7, 7, 1, 1), 7);
}

}  // namespace

namespace {

TEST(MCDCommon, ResultStoreAccessorsLeaveTheStoreItsImages) {
    // The accessors below take no store argument, so the test fills the shared one through this
    // reference and must empty it again before it ends.
    MCDResultStore& store = MCDResult();
    store.count = 2;
    store.images = static_cast<uint8_t**>(AllocateMemory(nullptr, 2 * sizeof(uint8_t*), kAllocZero));
    store.images[1] = static_cast<uint8_t*>(AllocateMemory(nullptr, 6, kAllocZero));
    store.widths = static_cast<unsigned long*>(AllocateMemory(nullptr, 2 * sizeof(unsigned long), kAllocZero));
    store.heights = static_cast<unsigned long*>(AllocateMemory(nullptr, 2 * sizeof(unsigned long), kAllocZero));
    store.angles = static_cast<float*>(AllocateMemory(nullptr, 2 * sizeof(float), kAllocZero));
    store.widths[1] = 3, store.heights[1] = 2, store.angles[1] = -4.5f;
    uint8_t* image = nullptr;
    unsigned long w = 0, h = 0;
    float angle = 0;
    EXPECT_EQ(MCDGetOutputImage(&image, &w, &h, 1), 0);
    // The accessor hands out the stored pointer, not a copy. The caller must not free it, and it
    // dangles once the store is released.
    EXPECT_EQ(image, store.images[1]);
    EXPECT_EQ(w, 3u);
    EXPECT_EQ(h, 2u);
    EXPECT_EQ(MCDGetDocSkewedAngle(&angle, 1), 0);
    EXPECT_EQ(angle, -4.5f);
    MCDReleaseResult(store);  // ASan reports a leak if anything stays
    EXPECT_EQ(store.images, nullptr);
    EXPECT_EQ(store.angles, nullptr);
    EXPECT_EQ(store.count, 0);
}

}  // namespace
