/* The four border sweeps refuse bad counts before they write anything: the
 * side's found flag and shadow offset keep what the caller held. */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "CDC/CDCCropping.h"
#include "CDC/CDCRecords.h"

namespace {

TEST(CroppingRefusal, BadCountsLeaveTheFoundFlagAndShadowAlone) {
    std::vector<uint8_t> map(size_t(60) * 60, 0), lum(map.size(), 200);
    imva::CDC_INFO info;
    std::memset(&info, 0, sizeof info);
    // Steps equal to the width mean rows without padding, matching the 60 x 60 buffers, which must
    // outlive the record that points into them.
    info.nWidth = info.nHeight = info.nEdgeStep = info.nSmpStep = 60;
    info.nResolution = 100;
    info.pEdgeOrigin = map.data();
    info.pSmpImageLum = lum.data();
    /* w, count, M of the top and bottom sweeps */
    struct TB {
        // Each case zeroes exactly one of the three values, so a sweep that skips one check fails
        // on that case alone.
        int w, count, M;
    } tbCases[] = {{0, 3, 5}, {5, 0, 5}, {5, 3, 0}};
    for (const TB& c : tbCases)
        for (int bottom = 0; bottom < 2; ++bottom) {
            imva::CdcCropTB a{};
            a.mask = 0xC0, a.o = 12, a.t = 64, a.w = c.w, a.count = c.count, a.M = c.M;
            // Seeded with values that a reset to 0 would change: a sweep that clears its outputs
            // before checking the counts still returns -2 but fails the two checks after it.
            int found[4] = {1, 1, 1, 1}, shadow[4] = {-3, -3, -3, -3};
            const int r = bottom ? imva::cdcCroppingBottom(a, &info, found, shadow)
                                 : imva::cdcCroppingTop(a, &info, found, shadow);
            EXPECT_EQ(r, -2) << c.w << "/" << c.count << "/" << c.M << " bottom " << bottom;
            // The top sweep owns entry 0 and the bottom sweep entry 3 of the four-entry arrays;
            // the other entries are not compared.
            EXPECT_EQ(found[bottom ? 3 : 0], 1) << c.w << "/" << c.count << "/" << c.M << " bottom " << bottom;
            EXPECT_EQ(shadow[bottom ? 3 : 0], -3) << c.w << "/" << c.count << "/" << c.M << " bottom " << bottom;
        }
    /* window and count of the side sweeps */
    struct LR {
        // As above, one bad value per case: first the window, then the count.
        int window, count;
    } lrCases[] = {{0, 3}, {8, 0}};
    for (const LR& c : lrCases)
        for (int right = 0; right < 2; ++right) {
            imva::CdcCropLR a{};
            a.maskA = 0xF0, a.o = 12, a.window = c.window, a.count = c.count;
            // The side sweeps take a pointer to a single flag and offset, not the four-entry
            // arrays, so no index is needed here.
            int found = 1, shadow = -3;
            const int r = right ? imva::cdcCroppingRight(a, &info, &found, &shadow)
                                : imva::cdcCroppingLeft(a, &info, &found, &shadow);
            EXPECT_EQ(r, -2) << c.window << "/" << c.count << " right " << right;
            EXPECT_EQ(found, 1) << c.window << "/" << c.count << " right " << right;
            EXPECT_EQ(shadow, -3) << c.window << "/" << c.count << " right " << right;
        }
}

}  // namespace
