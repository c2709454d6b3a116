/* Typed buffers and numeric helpers. */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "Imva/ImvaBuffers.h"
#include "core/ImvaMemory.h"
#include "Imva/ImvaNumeric.h"

namespace {

using namespace imva;

// Pins down the results of the allocation, matrix, row view, angle, comparison and mean helpers.
// The buffer tests scan fresh blocks byte by byte for zeros and check where row pointers land,
// then hand the blocks back through the matching free call. Allocation calls answer 1 or 0,
// whereas the mean calls answer the number of points or a negative code. The forced allocation
// failure is a switch outside the tests, so it is turned off again straight after the call it is
// meant for.
bool AllZero(const uint8_t* p, size_t n) {
    for (size_t i = 0; i < n; ++i)
        if (p[i]) return false;
    return true;
}

TEST(ImvaBuffers, ArraysAreZeroFilledAndFreesClearThePointer) {
    uint8_t* bytes = nullptr;
    int32_t* ints = nullptr;
    uint64_t* wide = nullptr;
    ASSERT_EQ(ImvaAllocBytes(300, &bytes), 1);
    ASSERT_EQ(ImvaAlloc32(70, &ints), 1);
    ASSERT_EQ(ImvaAllocPtrs(9, &wide), 1);
    EXPECT_TRUE(AllZero(bytes, 300));
    // The scan takes bytes, not elements: 70 values of 4 bytes are 280, and the 9 of 8 bytes below
    // are 72.
    EXPECT_TRUE(AllZero(reinterpret_cast<uint8_t*>(ints), 280));
    EXPECT_TRUE(AllZero(reinterpret_cast<uint8_t*>(wide), 72));
    EXPECT_EQ(ImvaFreeBytes(&bytes), 1);
    EXPECT_EQ(ImvaFree32(&ints), 1);
    EXPECT_EQ(ImvaFreePtrs(&wide), 1);
    EXPECT_EQ(bytes, nullptr);
    EXPECT_EQ(ImvaFreeBytes(&bytes), 1); /* a second free is harmless */
}

TEST(ImvaBuffers, FailedAllocationsLeaveThePointer) {
    uint8_t sentinel = 0;
    // Starting from a valid address instead of null shows that a failed call does not write to the
    // pointer at all.
    uint8_t* p = &sentinel;
    SetAllocationFailure(1);
    EXPECT_EQ(ImvaAllocBytes(16, &p), 0);
    SetAllocationFailure(0);
    EXPECT_EQ(p, &sentinel);
    int32_t* big = nullptr;
    // The byte count is 2^31 * 4 = 2^33, which would wrap to 0 in 32 bits and look like a tiny
    // request.
    EXPECT_EQ(ImvaAllocArray(uint64_t(1) << 31, &big), 0); /* 8 GiB cannot be asked for */
    EXPECT_EQ(big, nullptr);
}

TEST(ImvaBuffers, MatrixIsOneBlockWithItsRowTable) {
    uint8_t** m = nullptr;
    ASSERT_EQ(ImvaAllocMatrix8u(3, 5, &m), 1);
    // The elements start right after the three row pointers, so row 2 begins 10 bytes behind the
    // table.
    const uint8_t* behind = reinterpret_cast<uint8_t*>(m) + 3 * sizeof(void*);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(m[i], behind + 5 * i);
    // The rows follow each other without gaps, so all 3 * 5 elements can be read through the first
    // one.
    EXPECT_TRUE(AllZero(m[0], 15));
    ImvaFreeMatrix8u(&m);

    double** d = nullptr;
    ASSERT_EQ(ImvaAllocMatrix64(2, 4, &d), 1);
    // Four doubles of 8 bytes each lie between the starts of neighbouring rows.
    EXPECT_EQ(reinterpret_cast<uint8_t*>(d[1]) - reinterpret_cast<uint8_t*>(d[0]), 32);
    ImvaFreeMatrix(&d);

    /* No columns: the table alone, every row pointer just behind it. */
    ASSERT_EQ(ImvaAllocMatrix8u(4, 0, &m), 1);
    // With rows of width 0 the pointers all coincide, and there is no element behind them to read.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(m[i], reinterpret_cast<uint8_t*>(m) + 4 * sizeof(void*));
    ImvaFreeMatrix8u(&m);
}

TEST(ImvaBuffers, RowViewPointsIntoTheImageAndChecksOnlyItsSize) {
    std::vector<uint8_t> image(10 * 8);
    uint8_t** view = nullptr;
    ASSERT_EQ(ImvaRowView8u(image.data(), 8, 10, &view, 3, 4, 0, 2, 5), 1);
    // The view starts at row 2, column 5 of an image 10 wide, so its rows begin at bytes 25, 35
    // and 45.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(view[i], image.data() + (2 + i) * 10 + 5);
    // The vector still owns the pixels, so this may release only the row table.
    ImvaFreeMatrix8u(&view);
    EXPECT_EQ(view, nullptr);
    uint8_t** refused = nullptr;
    EXPECT_EQ(ImvaRowView8u(image.data(), 8, 10, &refused, 9, 10, 0, 0, 0), 0); /* 90 > 80 */
    EXPECT_EQ(refused, nullptr);
}

TEST(ImvaNumeric, DegreesAreTurnedProductFirst) {
    // Multiplying before dividing fixes the rounding. The comparisons are exact, so a factor
    // worked out beforehand could differ in the last bit and fail.
    const double r = (90.0 * 0.7853981633974483) / 45.0;
    EXPECT_EQ(ImvaCosDeg(90.0), std::cos(r));
    // A double cannot hold a right angle in radians exactly, so the cosine is tiny but not 0. Code
    // that needs the upright case has to compare the angle itself.
    EXPECT_NE(ImvaCosDeg(90.0), 0.0);
    EXPECT_LT(std::fabs(ImvaCosDeg(90.0)), 1e-15);
    EXPECT_EQ(ImvaSinDeg(30.0), std::sin((30.0 * 0.7853981633974483) / 45.0));
    EXPECT_EQ(ImvaTanDeg(45.0), std::tan(0.7853981633974483));
}

TEST(ImvaNumeric, ComparisonsSortAndTieAtPlusOne) {
    std::vector<int32_t> v = {5, -2, 9, 5, 0, -7};
    qsort(v.data(), v.size(), sizeof v[0], ImvaCompareInt32);
    EXPECT_EQ(v, (std::vector<int32_t>{-7, -2, 0, 5, 5, 9}));
    qsort(v.data(), v.size(), sizeof v[0], ImvaCompareInt32Desc);
    EXPECT_EQ(v, (std::vector<int32_t>{9, 5, 5, 0, -2, -7}));
    const int32_t a = 4, b = 4, c = 5;
    // Equal values give 1 in either direction, never 0, so the result cannot be used to detect
    // equality.
    EXPECT_EQ(ImvaCompareInt32(&a, &b), 1);
    EXPECT_EQ(ImvaCompareInt32(&a, &c), -1);
    EXPECT_EQ(ImvaCompareInt32(&c, &a), 1);
    EXPECT_EQ(ImvaCompareInt32Desc(&a, &b), 1);
    EXPECT_EQ(ImvaCompareInt32Desc(&c, &a), -1);
    const uint8_t x = 9, y = 9;
    EXPECT_EQ(ImvaCompareU8(&x, &y), 1);
    EXPECT_EQ(ImvaCompareU8Desc(&x, &y), 1);
    const double p = 0.25, q = 0.25;
    EXPECT_EQ(ImvaCompareDouble(&p, &q), 1);
    EXPECT_EQ(ImvaCompareDoubleDesc(&p, &q), 1);
    std::vector<double> d = {0.5, -1.0, 2.0};
    qsort(d.data(), d.size(), sizeof d[0], ImvaCompareDoubleDesc);
    EXPECT_EQ(d, (std::vector<double>{2.0, 0.5, -1.0}));
    std::vector<uint8_t> u = {200, 3, 77};
    qsort(u.data(), u.size(), 1, ImvaCompareU8);
    EXPECT_EQ(u, (std::vector<uint8_t>{3, 77, 200}));
    EXPECT_EQ(ImvaMax3(3, -9, 7), 7);
    EXPECT_EQ(ImvaMin3(3, -9, 7), -9);
}

TEST(ImvaNumeric, PointMeans) {
    // The list runs a, b, c: x is (0 + 2 + 7) / 3 = 3 and y is (1 + 4 + 8) / 3 = 4.33, which the
    // integer form gives as 4.
    ImvaPointNode c{7, 8, nullptr}, b{2, 4, &c}, a{0, 1, &b};
    double mean[2] = {-1, -1};
    EXPECT_EQ(ImvaPointListMean(&a, mean), 3);
    EXPECT_DOUBLE_EQ(mean[0], 3.0);
    EXPECT_DOUBLE_EQ(mean[1], 13.0 / 3.0);
    int32_t whole[2];
    EXPECT_EQ(ImvaPointListMeanInt(&a, whole), 3);
    EXPECT_EQ(whole[0], 3);
    EXPECT_EQ(whole[1], 4);
    EXPECT_EQ(ImvaPointListMean(&c, mean), 1); /* one node: its own position */
    EXPECT_DOUBLE_EQ(mean[0], 7.0);
    EXPECT_EQ(ImvaPointListMean(nullptr, mean), -1013);

    const ImvaPoint pts[2] = {{-4, 10}, {6, 11}};
    EXPECT_EQ(ImvaPointArrayMean(pts, 2, mean), 2);
    EXPECT_DOUBLE_EQ(mean[0], 1.0);
    EXPECT_DOUBLE_EQ(mean[1], 10.5);
    // Preset values show that a refused call leaves the output alone. An empty array and a null
    // one have different codes.
    double kept[2] = {42, 43};
    EXPECT_EQ(ImvaPointArrayMean(pts, 0, kept), -1007);
    EXPECT_EQ(kept[0], 42);
    EXPECT_EQ(ImvaPointArrayMean(nullptr, 2, kept), -1013);
}

}  // namespace
