/* The hole detection's least scores and weights by backing and sensitivity,
 * on their worked values. */
#include <gtest/gtest.h>

#include "PHR/PHRHoleDetect.h"

namespace {

using imva::PHRDetectConstants;

TEST(PHRDetectConstants, LeastScoresAndWeightsByBackingAndSensitivity) {
    const struct {
        bool dark;
        int32_t L, T1, T2, A, B, C, D, E, K;
    } cases[] = {
        {true, 50, 819, 716, 3276, 1689, 5120, 1536, 64, 1024},
        {false, 50, 614, 512, 1638, 1382, 1638, 1382, 128, 1024},
        /* The least scores truncate: 49 x 819 / 50 = 802.62, 49 x 716 / 50
         * = 701.68, 49 x 1024 / 50 = 1003.52; 49 x 614 / 50 = 601.72, 49 x
         * 512 / 50 = 501.76. */
        {true, 49, 802, 701, 3276, 1689, 5120, 1536, 64, 1003},
        {false, 49, 601, 501, 1638, 1382, 1638, 1382, 128, 1003},
        {true, 100, 1638, 1432, 3276, 1689, 5120, 1536, 64, 2048},
        {false, 0, 0, 0, 1638, 1382, 1638, 1382, 128, 0},
    };
    for (const auto& c : cases) {
        const PHRDetectConstants k(c.dark, c.L);
        const char* backing = c.dark ? "dark" : "light";
        EXPECT_EQ(k.T1, c.T1) << backing << " " << c.L;
        EXPECT_EQ(k.T2, c.T2) << backing << " " << c.L;
        EXPECT_EQ(k.A, c.A) << backing;
        EXPECT_EQ(k.B, c.B) << backing;
        EXPECT_EQ(k.C, c.C) << backing;
        EXPECT_EQ(k.D, c.D) << backing;
        EXPECT_EQ(k.E, c.E) << backing;
        EXPECT_EQ(k.K, c.K) << backing << " " << c.L;
    }
}

}  // namespace
