/* The content test of colour pages. */
#include "BPContentTest.h"

namespace imva {
namespace {

// Supplies the limits and the style table for colour pages and leaves the test itself to the
// shared ContentTest. color() passes its arguments on unchanged together with kColor, which
// carries ColorConstants as a function pointer, and returns what Run() answers.
ContentConstants ColorConstants(uint32_t res, double gamma, double threshold, int /*background*/, uint8_t /*spread*/) {
    ContentConstants k{};
    const bool middle = res >= 351 && res <= 599;
    // Only a gamma of exactly 1.0 makes the line limits follow the threshold; any other value
    // ignores it. The fixed limits equal those of a threshold of 0.01: at 400 dpi both ways give
    // 0.007 and 0.02.
    if (gamma == 1.0) {
        k.line = middle ? threshold * 7 / 10 : threshold;
        k.line2 = middle ? threshold * 2 : threshold * 5;
        k.point = 70;
        k.whiteLimit = 140;
        k.back = 135;
    } else {
        k.line = middle ? 0.007 : 0.01;
        k.line2 = middle ? 0.02 : 0.05;
        k.point = 65;
        k.whiteLimit = 180;
        k.back = 165;
    }
    k.limitPoint = 137;
    return k;
}

// Filled by position, so entries must keep the field order of ContentStyle.
const ContentStyle kColor = {
    "BPcolor",
    "color",
    3,
    true,
    true,
    false,
    false,
    "[%s:%d] vec[128]=%d\n%21swidth=%ld\n%21shigh=%ld\n%17s    resolution=%d\n%21smode=%d\n%21suser=%f\n"
    "%21sgamma=%f\n%21sno_check=%d\n%17s    h_ref=%ld\n%21sw_ref=%ld\n%21sarea=%ld\n%21sthreshold=%f\n",
    {"j_str_byte", "j_end_byte"},
    "[%s:%d] Color result is blank page.\n",
    59,
    64,
    105,
    {{122, 134}, {307, 319}},
    {{201, 205, 208, 217, 220}, {277, 281, 284, 293, 296}, {384, 388, 391, 400, 403}, {460, 464, 467, 476, 479}},
    497,
    {{503, 511, 520}, {532, 540, 549}, {562, 570, 579}, {592, 596, 605}},
    {613, 617, 619},
    ColorConstants,
    ColorCountTransitionNumber,
};

}  // namespace

int color(const uint8_t* vec, uint64_t width, uint64_t high, uint32_t resolution, uint16_t mode, double user,
          double gamma, int noCheck, int64_t hRef, int64_t wRef, int64_t area, double threshold) {
    return ContentTest(kColor, vec, width, high, resolution, mode, user, gamma, noCheck, hRef, wRef, area, threshold)
        .Run();
}

}  // namespace imva
