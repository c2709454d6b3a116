/* The automatic dropout's custom mode: the caller's colours, their chroma
 * coordinates, the gray-out of colours that are only the background seen
 * darker, and their sorting into red, green, blue and other groups. */
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>

#include "AutoDropout.h"
#include "core/ImvaDebug.h"

namespace imva {
namespace {

constexpr const char* kSrc = "AutoColorDropout";

#define ACD_LOG(fmt, ...) MDBG(1, "", "", fmt, kSrc, __LINE__, ##__VA_ARGS__)

DropColorEntry EntryOf(uint8_t R, uint8_t G, uint8_t B) {
    DropColorEntry e{R, G, B, 0, 0, 0, kAcdNeutral};
    e.C1 = uint8_t(std::trunc((int32_t(R) - B) * 0.5 + 128));
    e.C2 = uint8_t(std::trunc((2 * int32_t(G) - R - B) * 0.25 + 128));
    e.lC1C2Ratio = e.C2 ? int32_t(std::trunc(double(e.C1) / double(e.C2) * 100)) : INT32_MAX;
    return e;
}

void GrayOut(DropColorEntry& e, double sum) {
    e.R = e.G = e.B = uint8_t(std::trunc(sum / 3.0));
    e.C1 = e.C2 = 128;
    e.lC1C2Ratio = 100;
    e.lClass = kAcdGray;
}

bool Plain(const DropColorEntry& e) {
    return std::abs(e.R - e.G) <= 49 && std::abs(e.G - e.B) <= 49 && std::abs(e.B - e.R) <= 49;
}

bool Alike(const DropColorEntry& e) {
    return std::abs(e.R - e.G) < 20 && std::abs(e.G - e.B) < 20 && std::abs(e.B - e.R) < 20;
}

bool In(int64_t v, int64_t lo, int64_t hi) { return v >= lo && v <= hi; }

/* Colours that are the background seen darker (or the background itself)
 * turn gray; on a neutral background none does. */
void GrayOutAgainst(DropColorEntry& e, const ACDBackground& bg) {
    if (AutoColorDropout_NeutralBackground(bg)) return;
    const double sum = double(e.R) + e.G + e.B;
    const bool nearChroma = std::abs(bg.C1 - e.C1) <= 11 && std::abs(bg.C2 - e.C2) <= 11;
    const bool isBackground = e.R == bg.R && e.G == bg.G && e.B == bg.B;
    if (AutoColorDropout_DarkBackground(bg)) {
        const int32_t L = int32_t(std::trunc(sum / 3.0));
        const double ratio = e.C2 == 128 ? std::fabs(double(e.C1) - 128)
                                         : std::fabs((double(e.C1) - 128) / (double(e.C2) - 128));
        const bool onSlope = ratio > bg.Slope - 2 && ratio < bg.Slope + 2 && Plain(e);
        if ((L < 126 && (onSlope || nearChroma)) || isBackground ||
            AutoColorDropout_OnShadeLine(e.R, e.G, e.B, bg))
            GrayOut(e, sum);
        return;
    }
    if (nearChroma) GrayOut(e, sum);
    else if (isBackground) GrayOut(e, double(bg.R) + bg.G + bg.B);
    else if (AutoColorDropout_OnShadeLine(e.R, e.G, e.B, bg)) GrayOut(e, sum);
}

/* The group of a colour (class - kAcdRed), or -1 for a gray one. */
int32_t GroupOf(DropColorEntry& e) {
    if (In(e.C1, 121, 145) && In(e.C2, 121, 145) && In(e.lC1C2Ratio, 93, 109)) {
        if (Alike(e)) {
            e.lClass = kAcdGray;
            return -1;
        }
        /* A faint tint: its strongest channel is raised so that its line
         * leaves the background's neighbourhood. */
        uint8_t* strongest = e.R >= e.G && e.R >= e.B ? &e.R : e.G >= e.B ? &e.G : &e.B;
        *strongest = uint8_t(std::min(*strongest + 20, 255));
        e.lClass = strongest == &e.R ? kAcdRed : strongest == &e.G ? kAcdGreen : kAcdBlue;
    } else if (In(e.C1, 143, 250) && In(e.C2, 16, 130)) {
        e.lClass = kAcdRed;
    } else if (In(e.C1, 83, 210) && In(e.C2, 136, 194)) {
        e.lClass = kAcdGreen;
    } else if (In(e.C1, 1, 118) && In(e.C2, 47, 143)) {
        e.lClass = kAcdBlue;
    } else {
        e.lClass = kAcdOther;
    }
    return e.lClass - kAcdRed;
}

}  // namespace

long AutoColorDropout_CustomColors(const uint8_t* pExtra, NIDATA* pNi, const ACDBackground* pBackground,
                                   ACDDropSet* pSet) {
    ACD_LOG("[%s:%d] %s in: \n", "1");
    *pSet = ACDDropSet{};
    pSet->keepLabel = 254;
    pNi->OutImage.BW.DropThreshold = 10, pNi->OutImage.Gray.DropThreshold = 10;
    ACDCustomGroups& g = pSet->custom;
    DropColorEntry read[10];
    int32_t n = 0;
    for (const uint8_t* c = pExtra; c && n < 10 && !(c[0] == 255 && c[1] == 255 && c[2] == 255); c += 3) {
        read[n++] = EntryOf(c[0], c[1], c[2]);
        ACD_LOG("[%s:%d]  Input Color=(%d, %d, %d)\n", int(c[0]), int(c[1]), int(c[2]));
    }
    if (n > 5) return -4003;
    if (n == 0) read[n++] = EntryOf(255, 255, 255);
    for (int32_t i = 0; i < n; ++i) {
        DropColorEntry e = read[i];
        GrayOutAgainst(e, *pBackground);
        const int32_t k = GroupOf(e);
        if (k < 0) g.gray = true;
        else g.group[k][g.count[k]++] = e;
    }
    return 0;
}

}  // namespace imva
