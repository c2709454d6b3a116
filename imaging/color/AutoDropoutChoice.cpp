/* The automatic dropout's choice of drop colours: the fixed shades of red,
 * green and blue, the colours colour detection finds on the page, and the
 * vote of the classified colours in the automatic mode; with the drop
 * threshold table, the reduction factor and the infrared level. */
#include <algorithm>
#include <cmath>

#include "AutoDropout.h"
#include "bgp/BGP.h"
#include "core/ImvaDebug.h"
#include "core/ImvaMemory.h"

namespace imva {
namespace {

// Turns a page and a dropout mode into an ACDDropSet: at most five drop colours, the keep values,
// and flags that steer the output stage. AutoColorDropout_ChooseDropColors runs the detection,
// classifies its list and, in automatic mode, lets AutoColorDropout_VoteClass pick the class;
// AutoColorDropout_SelectClass then filters the list and falls back on this table. The set owns
// the mask on success, and the caller frees it. The table's rows follow the class order from
// kAcdRed, so a class minus kAcdRed indexes both a row and an RGB channel.
constexpr uint8_t kFixed[3][5][3] = {
    {{255, 29, 19}, {226, 158, 143}, {162, 44, 31}, {192, 59, 40}, {120, 20, 15}},
    {{10, 80, 10}, {47, 120, 30}, {30, 160, 40}, {30, 100, 35}, {190, 200, 25}},
    {{100, 170, 180}, {10, 41, 110}, {34, 106, 168}, {8, 30, 80}, {19, 70, 140}},
};

// CustomGroupsOutput sets the same 10 and 30 inline for a single green or blue group, so a change
// here has to be made there too.
void KeepOf(int32_t cls, int32_t keep[3]) {
    keep[0] = cls == kAcdGreen || cls == kAcdBlue ? 10 : 0;
    keep[1] = cls == kAcdBlue ? 30 : 0;
    keep[2] = cls == kAcdGreen ? 30 : 0;
}

int32_t ChannelSequence(uint8_t scanMode) {
    // The top bit is masked off, so 0x84 counts as 4, just as AutoColorDropoutMain does when it
    // derives the bytes per pixel.
    switch (scanMode & 0x7F) {
        case 4: return 1;
        case 8: return 2;
        case 16: return 5;
        default: return 0;
    }
}

}  // namespace

// There is no range check: the class must be red, green or blue, which ChosenColoursOutput tests
// before calling.
const uint8_t (*AutoColorDropout_FixedSet(int32_t cls))[3] { return kFixed[cls - kAcdRed]; }

// The return value becomes Darken, while stored and dy go back into the output settings. For
// example, t = 20 stores 20, sets dy to 1 and returns 11 + trunc(9 * 0.45) = 15; anything higher
// gives the same three values.
int32_t AutoColorDropout_DropThreshold(int32_t t, int32_t* stored, int32_t* dy) {
    if (t <= 10) return *stored = t, *dy = 30 - t, t;
    if (t <= 20) return *stored = t, *dy = 41 - 2 * t, 11 + int32_t(std::trunc(double(t - 11) * 0.45));
    return *stored = 20, *dy = 1, 15;
}

int32_t AutoColorDropout_ReductionFactor(int32_t iW, int32_t iH) {
    const int32_t k = std::min(iW, iH) / 300;
    // The lower bound of 1 matters because the caller divides the page size by this factor; a 1700
    // by 2200 page gives 5.
    return k < 1 ? 1 : k > 20 ? 10 : k;
}

int32_t AutoColorDropout_IRLevel(const int64_t hist[256]) {
    if (hist[128] <= 9) return 128;
    int32_t run = 0;
    for (int32_t v = 129; v <= 255; ++v) {
        // A level with ten or more pixels restarts the run, and the tenth sparse level in a row is
        // returned: if 150 to 159 are sparse, the result is 159.
        run = hist[v] <= 9 ? run + 1 : 0;
        if (run == 10) return v;
    }
    for (int32_t v = 128; v <= 255; ++v)
        if (hist[v] <= 19) return v;
    // With 0, IRRange turns every nonzero infrared pixel to 255.
    return 0;
}

int32_t AutoColorDropout_VoteClass(const int32_t s[3], int32_t dominant) {
    if (s[0] > s[1] && s[0] > s[2]) return kAcdRed;
    if (s[1] > s[0] && s[1] > s[2]) return kAcdGreen;
    if (s[2] > s[0] && s[2] > s[1]) return kAcdBlue;
    // A class wins only with a strictly highest sum, so 5, 5, 2 is a tie and leaves the dominant
    // class.
    return dominant;
}

void AutoColorDropout_SelectClass(const BGPColorInfo* list, int32_t count, int32_t cls, ACDDropSet* set) {
    const int ch = cls - kAcdRed, o1 = (ch + 1) % 3, o2 = (ch + 2) % 3;
    set->count = 0;
    auto take = [&](const BGPColorInfo& e) {
        DropColorEntry& d = set->colours[set->count++];
        d = DropColorEntry{e.RGB[0], e.RGB[1], e.RGB[2], 0, 0, 0, 0};
    };
    for (int32_t i = 0; i < count && set->count < 5; ++i)
        if (list[i].lFeatureType == cls && list[i].RGB[ch] >= 80 && list[i].lRegionSizeRatio >= 2) take(list[i]);
    /* The second pass only when the first found nothing. */
    const bool second = set->count == 0;
    // The flag is fixed before the loop because take raises the count; testing the count here
    // would end the pass after one colour.
    for (int32_t i = 0; second && i < count && set->count < 5; ++i) {
        const BGPColorInfo& e = list[i];
        const int c = e.RGB[ch], a = e.RGB[o1], b = e.RGB[o2];
        const bool ofClass = e.lFeatureType == cls && c >= 60 && e.lRegionSizeRatio >= 2;
        // The channel must beat both others but needs a lead of 21 over only one: for red, 100,
        // 90, 70 passes through its lead of 30 over blue. Neither class nor region size is checked
        // on this path.
        const bool leads = c > a && c > b && (c - a >= 21 || c - b >= 21);
        if (ofClass || leads) take(e);
    }
    if (set->count == 0) {
        for (int k = 0; k < 5; ++k)
            set->colours[k] = DropColorEntry{kFixed[ch][k][0], kFixed[ch][k][1], kFixed[ch][k][2], 0, 0, 0, 0};
        set->count = 5;
        // Clearing quality makes ChosenColoursOutput run a single pass; its second pass would only
        // repeat these fixed shades.
        set->quality = false;
    }
}

long AutoColorDropout_ChooseDropColors(const uint8_t* pSrc, NIDATA* pNi, int32_t mode, int32_t SpeedMode,
                                       int32_t Darken, ACDBackground* bg, long* pStatus, ACDDropSet* set) {
    *set = ACDDropSet{};
    set->keepLabel = 254;
    const auto& in = pNi->InImage;
    // A fixed colour with a nonzero SpeedMode skips detection, so the mask stays null and the page
    // is not read here.
    if (mode != kDropoutAuto && SpeedMode != 0) {
        const int32_t cls = kAcdRed + mode - 1;
        for (int k = 0; k < 5; ++k)
            set->colours[k] = DropColorEntry{kFixed[mode - 1][k][0], kFixed[mode - 1][k][1], kFixed[mode - 1][k][2], 0, 0, 0, 0};
        set->count = 5;
        KeepOf(cls, set->keep);
        return 0;
    }
    const uint64_t n = uint64_t(in.Pixel) * in.Line;
    set->mask = AutoColorDropout_ZeroedBuffer(n);
    // The buffer function refuses zero and anything above UINT32_MAX, so such page sizes also end
    // here.
    if (!set->mask) return -4001;
    BGPColorInfo list[16];
    int64_t count = 0, status = 0;
    const int64_t r = bgpColorDetection(&count, mode == kDropoutAuto ? 6 : 5, list, pSrc, in.BitsPerPixel,
                                        ChannelSequence(in.ScanMode), in.Pixel, in.Line, in.BytesPerLine, in.XRes,
                                        in.YRes, 0, 100, 5, 1, mode == kDropoutAuto ? SpeedMode : 0, 128,
                                        uint8_t(Darken), 20, 0, set->mask, in.Pixel, &status);
    /* A page too small for detection finds no colour and is no failure; its
     * status goes to the caller only with a failure. */
    if (r != 0) {
        *pStatus = long(status);
        FreeMemoryBlock(set->mask);
        // The caller's failure path frees set->mask again, so the pointer must be null by then.
        set->mask = nullptr;
        return mode == 3 ? -4005 : long(r);
    }
    ACDClassification c{};
    AutoColorDropout_ClassifyColors(list, int32_t(count), bg, &c);
    set->keepLabel = c.keepLabel;
    // This has to precede AutoColorDropout_SelectClass, which may clear it.
    set->quality = SpeedMode == 0;
    if (mode != kDropoutAuto) {
        const int32_t cls = kAcdRed + mode - 1;
        KeepOf(cls, set->keep);
        AutoColorDropout_SelectClass(list, int32_t(count), cls, set);
        return 0;
    }
    // The count is tested first because list[0] holds no entry when nothing was detected. The flag
    // sends the caller to the gray stretch instead of a drop pass.
    if (count == 0 || list[0].lRegionSizeRatio < 2 || c.dominant == 0) {
        set->nothingToDrop = true;
        set->quality = false;
        return 0;
    }
    if (c.dominant == kAcdOther) {
        for (int32_t i = 0; i < count; ++i)
            if (list[i].lFeatureType == kAcdOther && list[i].lRegionSizeRatio >= 2) {
                set->colours[0] = DropColorEntry{list[i].RGB[0], list[i].RGB[1], list[i].RGB[2], 0, 0, 0, 0};
                set->count = 1;
                break;
            }
        set->colourClass = kAcdOther;
        KeepOf(kAcdOther, set->keep);
        return 0;
    }
    const int32_t cls = AutoColorDropout_VoteClass(c.sum, c.dominant);
    set->colourClass = cls;
    KeepOf(cls, set->keep);
    AutoColorDropout_SelectClass(list, int32_t(count), cls, set);
    return 0;
}

}  // namespace imva
