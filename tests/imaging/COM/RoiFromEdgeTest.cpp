/* Regions from edges on planes of small bright blobs: the blobs survive the
 * edge stage as they are, so the expected boxes follow from where they are
 * drawn. */
#include <gtest/gtest.h>

#include <vector>

#include "COM/COMImageAnalysis.h"
#include "COM/COMProject.h"
#include "core/ImvaMemory.h"

using namespace imva;

namespace {

constexpr int kW = 120, kH = 80, kStride = 123;

struct Plane {
    std::vector<uint8_t> px = std::vector<uint8_t>(size_t(kStride) * kH, 0);
    void Blob(int x, int y) {
        for (int dy = 0; dy < 2; ++dy)
            for (int dx = 0; dx < 2; ++dx) px[size_t(y + dy) * kStride + x + dx] = 200;
    }
};

/* 100 dpi; merge distance 0.05 inch (5 px), margin 0.02 (2 px), sizes 0.01
 * to 1 inch, area below 1 square inch, any density. */
int Find(const Plane& p, int* count, ComRect** list, int maxCount = 0, uint8_t* dst = nullptr, float minSize = 0.01f,
         float maxSize = 1.0f, int resolution = 100, int minDensity = 0) {
    return comGetROIFromEdge_C1M(count, list, maxCount, p.px.data(), dst, kW, kH, kStride, dst ? kStride : 0,
                                 resolution, 0.05f, 0.02f, minSize, maxSize, 1.0f, minDensity);
}

}  // namespace

TEST(RoiFromEdge, EmptyPlaneAndRefusals) {
    Plane p;
    int count = -1;
    ComRect* list = nullptr;
    std::vector<uint8_t> dst(size_t(kStride) * kH, 9);
    EXPECT_EQ(1, Find(p, &count, &list, 0, dst.data()));
    EXPECT_EQ(0, count);
    EXPECT_EQ(nullptr, list);
    EXPECT_EQ(uint8_t(9), dst[500]);
    count = -1;
    EXPECT_EQ(-2, Find(p, &count, &list, 0, nullptr, 0.01f, 1.0f, 49));
    EXPECT_EQ(0, count);
    /* a caller's array of unknown size is refused */
    ComRect mine[2];
    ComRect* own = mine;
    EXPECT_EQ(-2, Find(p, &count, &own, 0));
}

TEST(RoiFromEdge, GroupsMergeAtTheDistanceAndNotBeyond) {
    for (int gap : {5, 6}) {
        Plane p;
        p.Blob(20, 20);
        p.Blob(21 + gap, 21 + gap);  /* nearest points gap apart in x and y */
        int count = 0;
        ComRect* list = nullptr;
        ASSERT_EQ(1, Find(p, &count, &list));
        if (gap == 5) {
            ASSERT_EQ(1, count);
            EXPECT_EQ(18, list[0].x);
            EXPECT_EQ(18, list[0].y);
            EXPECT_EQ(8 + 4, list[0].width);
            EXPECT_EQ(8 + 4, list[0].height);
        } else {
            EXPECT_EQ(2, count);
        }
        ImvaCOMFreeMemory(list);
    }
}

TEST(RoiFromEdge, MarginsClipAtThePlaneAndTheCountIsLimited) {
    Plane p;
    p.Blob(0, 0);
    p.Blob(kW - 2, kH - 2);
    for (int i = 0; i < 3; ++i) p.Blob(40 + 20 * i, 40);
    int count = 0;
    ComRect* list = nullptr;
    ASSERT_EQ(1, Find(p, &count, &list));
    ASSERT_EQ(5, count);
    for (int k = 0; k < count; ++k) {
        EXPECT_GE(list[k].x, 0);
        EXPECT_GE(list[k].y, 0);
        EXPECT_LE(list[k].x + list[k].width, kW);
        EXPECT_LE(list[k].y + list[k].height, kH);
        if (list[k].x == 0 && list[k].y == 0) {
            EXPECT_EQ(4, list[k].width);
            EXPECT_EQ(4, list[k].height);
        }
    }
    ImvaCOMFreeMemory(list);
    /* the caller's array of two: exactly two written */
    ComRect mine[3] = {};
    mine[2].x = 777;
    ComRect* own = mine;
    ASSERT_EQ(1, Find(p, &count, &own, 2));
    EXPECT_EQ(2, count);
    EXPECT_GT(mine[1].width, 0);
    EXPECT_EQ(777, mine[2].x);
}

TEST(RoiFromEdge, SizeLimitsAndTheCopy) {
    Plane p;
    p.Blob(30, 30);
    int count = 0;
    ComRect* list = nullptr;
    /* a box as wide as the maximum is dropped, one as wide as the minimum kept */
    ASSERT_EQ(1, Find(p, &count, &list, 0, nullptr, 0.01f, 0.02f));
    EXPECT_EQ(0, count);
    ASSERT_EQ(1, Find(p, &count, &list, 0, nullptr, 0.02f, 1.0f));
    EXPECT_EQ(1, count);
    ImvaCOMFreeMemory(list);
    list = nullptr;
    std::vector<uint8_t> dst(size_t(kStride) * kH, 9);
    ASSERT_EQ(1, Find(p, &count, &list, 0, dst.data()));
    EXPECT_EQ(200, dst[size_t(30) * kStride + 31]);
    EXPECT_EQ(9, dst[size_t(29) * kStride + 31]);
    ImvaCOMFreeMemory(list);
}

TEST(RoiFromEdge, DensityLimitKeepsEachGroupAtItAndDropsItAbove) {
    /* A 2 x 2 blob fills its box: 4 x 1024 / 2 / 2 = 1024. Every group is
     * judged, the last one found as well as the first. */
    for (int blobs : {1, 3}) {
        Plane p;
        for (int i = 0; i < blobs; ++i) p.Blob(20 + 30 * i, 30);
        const struct {
            int minDensity, want;
        } cases[] = {{-1, blobs}, {0, blobs}, {1023, blobs}, {1024, blobs}, {1025, 0}};
        for (const auto& c : cases) {
            int count = -1;
            ComRect* list = nullptr;
            ASSERT_EQ(1, Find(p, &count, &list, 0, nullptr, 0.01f, 1.0f, 100, c.minDensity));
            EXPECT_EQ(c.want, count) << blobs << " blobs, least density " << c.minDensity;
            if (count == blobs)
                for (int i = 0; i < blobs; ++i) {
                    bool seen = false;
                    for (int k = 0; k < count; ++k) seen = seen || list[k].x == 18 + 30 * i;
                    EXPECT_TRUE(seen) << i;
                }
            ImvaCOMFreeMemory(list);
        }
    }
}

TEST(RoiFromEdge, AllocationFailuresReleaseWhatWasTaken) {
    Plane p;
    p.Blob(20, 20);
    p.Blob(60, 40);
    for (uint64_t nth = 1; nth <= 12; ++nth) {
        int count = 0;
        ComRect* list = nullptr;
        SetAllocationFailure(nth);
        const int r = Find(p, &count, &list);
        SetAllocationFailure(0);
        EXPECT_TRUE(r == -9 || r == 1) << nth;
        if (r == -9 && list == nullptr) continue;
        ImvaCOMFreeMemory(list);
    }
}
