/* The circle template table: per-diameter counts and the grand total, the
 * geometry of every entry checked against the ring and disc tests, the
 * halves and their origins, and the offsets against the working width. */
#include <gtest/gtest.h>

#include "core/ImvaMemory.h"
#include "PHR/PHRTemplates.h"

namespace {

using namespace imva;

TEST(PHRTemplates, CountsAndTotal) {
    PHRTemplateTable t;
    ASSERT_EQ(PHRBuildTemplates(&t, 1654), 0);
    const int expect20[10] = {160, 80, 80, 80, 80, 316, 158, 158, 158, 158};
    const int expect90[10] = {832, 416, 416, 416, 416, 6376, 3188, 3188, 3188, 3188};
    for (int s = 0; s < 10; ++s) {
        EXPECT_EQ(t.byDiameter[20].lists[s].nCount, expect20[s]) << s;
        EXPECT_EQ(t.byDiameter[90].lists[s].nCount, expect90[s]) << s;
    }
    int64_t total = 0;
    for (int d = 0; d <= 90; ++d)
        for (int s = 0; s < 10; ++s) {
            if (d < 20) {
                EXPECT_EQ(t.byDiameter[d].lists[s].nCount, 0);
            }
            total += t.byDiameter[d].lists[s].nCount;
        }
    EXPECT_EQ(total, kPHRTemplateEntries);
    /* The lists follow one another through both buffers. */
    EXPECT_EQ(t.byDiameter[20].lists[0].pOffsets, t.pOffsetBuffer);
    EXPECT_EQ(t.byDiameter[90].lists[9].pOffsets + t.byDiameter[90].lists[9].nCount,
              t.pOffsetBuffer + kPHRTemplateEntries);
    PHRFreeTemplates(&t);
}

TEST(PHRTemplates, EveryEntryFitsItsShape) {
    const int wn = 1241;
    PHRTemplateTable t;
    ASSERT_EQ(PHRBuildTemplates(&t, wn), 0);
    for (int d = 20; d <= 90; ++d)
        for (int s = 0; s < 10; ++s) {
            const PHRTemplateList& l = t.byDiameter[d].lists[s];
            const bool ring = s < 5, fromEnd = s % 5 == 2 || s % 5 == 4;
            int inside = 0;
            for (int k = 0; k < l.nCount; ++k) {
                int x = l.pPoints[2 * k], y = l.pPoints[2 * k + 1];
                ASSERT_EQ(l.pOffsets[k], y * wn + x);
                if (fromEnd) x += d - 1, y += d - 1;
                ASSERT_TRUE(x >= 0 && x < d && y >= 0 && y < d);
                /* distance of the pixel centre from the box centre, in halves */
                const double dx = x + 0.5 - d / 2.0, dy = y + 0.5 - d / 2.0, r2 = 4 * (dx * dx + dy * dy);
                ASSERT_LE(r2, double(d) * d);
                if (ring) {
                    ASSERT_GT(r2, double(d - 6) * (d - 6));
                }
                const int half = s % 5;
                const bool inHalf = half == 0 || (half == 1 && 2 * y <= d - 1) || (half == 2 && 2 * y >= d - 1) ||
                                    (half == 3 && 2 * x <= d - 1) || (half == 4 && 2 * x >= d - 1);
                ASSERT_TRUE(inHalf);
                ++inside;
            }
            /* whole lists: every pixel of the shape once, counted directly */
            if (s % 5 == 0) {
                int n = 0;
                for (int y = 0; y < d; ++y)
                    for (int x = 0; x < d; ++x) {
                        const int r = (2 * x - (d - 1)) * (2 * x - (d - 1)) + (2 * y - (d - 1)) * (2 * y - (d - 1));
                        n += r <= d * d && (!ring || r > (d - 6) * (d - 6));
                    }
                ASSERT_EQ(inside, n) << d << " " << s;
            }
        }
    /* Odd diameter: the middle row is in both halves. */
    const PHRTemplateList& up = t.byDiameter[21].lists[kPHRDiscUpper];
    const PHRTemplateList& low = t.byDiameter[21].lists[kPHRDiscLower];
    EXPECT_EQ(up.nCount + low.nCount - t.byDiameter[21].lists[kPHRDisc].nCount, 21);
    EXPECT_EQ(up.pPoints[2 * (up.nCount - 1) + 1], 10);
    /* The lower-half ring of 20 starts at a point with negative coordinates. */
    const PHRTemplateList& lr = t.byDiameter[20].lists[kPHRRingLower];
    EXPECT_LT(lr.pPoints[0], 0);
    EXPECT_LT(lr.pPoints[1], 0);
    EXPECT_EQ(lr.pOffsets[0], lr.pPoints[1] * wn + lr.pPoints[0]);
    PHRFreeTemplates(&t);
    SetAllocationFailure(2);
    EXPECT_EQ(PHRBuildTemplates(&t, wn), -4001);
    SetAllocationFailure(0);
    EXPECT_EQ(t.pOffsetBuffer, nullptr);
}

}  // namespace
