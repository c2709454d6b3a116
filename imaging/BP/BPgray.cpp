/* The content test of gray pages. */
#include "BPContentTest.h"

namespace imva {
namespace {

// Binds the shared content test to gray pages: gray() hands its arguments and the kGray table to
// ContentTest, and the table carries GrayConstants, which picks the limits from resolution, gamma,
// background and spread.
ContentConstants GrayConstants(uint32_t res, double gamma, double threshold, int background, uint8_t spread) {
    ContentConstants k{};
    // The caller's threshold counts only at a gamma of exactly 1.0. Other gammas take fixed line
    // limits, equal to what a threshold of 0.01 would give here.
    if (gamma == 1.0) {
        if (res >= 600) {
            k.line = threshold * 4 / 10;
            k.line2 = threshold * 7 / 10;
        } else if (res >= 351) {
            k.line = threshold * 5 / 10;
            k.line2 = threshold * 8 / 10;
        } else {
            // Below 351 the second limit is four times the first: 0.01 gives 0.01 and 0.04,
            // against 0.004 and 0.007 from 600 up.
            k.line = threshold;
            k.line2 = threshold * 4;
        }
        k.point = background < 166 ? 25 : 57;
        k.limitPoint = background < 166 ? 137 : 190;
        k.whiteLimit = 180;
        k.back = 135;
    } else {
        k.line = res >= 600 ? 0.004 : res >= 351 ? 0.005 : 0.01;
        k.line2 = res >= 600 ? 0.007 : res >= 351 ? 0.008 : 0.04;
        // A light background with a narrow peak lowers the point limit: background 210 gives 15 at
        // spread 30 but 25 at spread 31.
        k.point = background > 205 && spread <= 30 ? 15 : 25;
        k.limitPoint = 127;
        k.whiteLimit = 205;
        k.back = 165;
    }
    return k;
}

const ContentStyle kGray = {
    "BPgray",
    "gray",
    1,
    false,
    false,
    true,
    true,
    "[%s:%d] vec[128]=%d\n%20swidth=%ld\n%20shigh=%ld\n%16s    resolution=%d\n%20smode=%d\n%20suser=%f\n"
    "%20sgamma=%f\n%20sno_check=%d\n%16s    h_ref=%ld\n%20sw_ref=%ld\n%20sarea=%ld\n%20sthreshold=%f\n",
    {"j_str", "j_end"},
    "[%s:%d] Gray result is blank page.\n",
    59,
    63,
    114,
    {{130, 142}, {311, 323}},
    {{202, 206, 209, 218, 221}, {279, 283, 286, 295, 298}, {385, 389, 392, 401, 404}, {461, 465, 468, 477, 480}},
    505,
    {{514, 522, 531}, {545, 553, 562}, {576, 584, 593}, {606, 614, 623}},
    {632, 636, 638},
    GrayConstants,
    GrayCountTransitionNumber,
};

}  // namespace

int gray(const uint8_t* vec, uint64_t width, uint64_t high, uint32_t resolution, uint16_t mode, double user,
         double gamma, int noCheck, int64_t hRef, int64_t wRef, int64_t area, double threshold) {
    return ContentTest(kGray, vec, width, high, resolution, mode, user, gamma, noCheck, hRef, wRef, area, threshold)
        .Run();
}

}  // namespace imva
