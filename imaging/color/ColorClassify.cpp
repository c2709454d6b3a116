/* The automatic dropout's colour list against the page background: shades
 * of the background turn gray, the other colours are classed red, green,
 * blue or other, with the dominant class, the class shares and the keep
 * label. */
#include <cmath>
#include <cstdlib>

#include "AutoDropout.h"

namespace imva {
namespace {

// The second pass of ClassifyColors depends on these values. A ratio of 100 and both chroma values
// at 128 put the entry in its near-neutral branch, where equal channels let it keep kAcdGray.
// LCC[0] stays as it was. The mean is cut, not rounded: a sum of 560 gives 186.
void GrayOut(BGPColorInfo& e, double sum) {
    e.lFeatureType = kAcdGray;
    e.lC1C2Ratio = 100;
    e.LCC[1] = 128, e.LCC[2] = 128;
    const uint8_t v = uint8_t(std::trunc(sum / 3.0));
    e.RGB[0] = e.RGB[1] = e.RGB[2] = v;
}

double SumOf(const BGPColorInfo& e) { return double(e.RGB[0]) + e.RGB[1] + e.RGB[2]; }

bool Near(int64_t a, int64_t b, int64_t limit) { return std::llabs(a - b) <= limit; }

// Both ends belong to the range, and so does the limit in Near.
bool InRange(int64_t v, int64_t lo, int64_t hi) { return v >= lo && v <= hi; }

bool OnShadeLine(const BGPColorInfo& e, const ACDBackground& bg) {
    return AutoColorDropout_OnShadeLine(e.RGB[0], e.RGB[1], e.RGB[2], bg);
}

}  // namespace

// Measures how near the line through the background and the colour passes to black. A shade of the
// background is roughly a multiple of it, so its line runs close to the origin. For background
// (200,100,100) and colour (100,50,50), t is 2 and F is (0,0,0), a match. For (200,180,100) and
// (100,100,100) the distance is about 101, no match.
bool AutoColorDropout_OnShadeLine(int32_t R, int32_t G, int32_t B, const ACDBackground& bg) {
    const double P[3] = {double(bg.R), double(bg.G), double(bg.B)};
    const double d[3] = {R - P[0], G - P[1], B - P[2]};
    const double dd = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
    // The colour equals the background, so there is no line to build and the division below would
    // be by zero.
    if (dd == 0) return true;
    const double t = -(P[0] * d[0] + P[1] * d[1] + P[2] * d[2]) / dd;
    // F is the foot of the perpendicular from black to the line, and its length n is the distance
    // of the line.
    const double F[3] = {P[0] + t * d[0], P[1] + t * d[1], P[2] + t * d[2]};
    const double n = std::sqrt(F[0] * F[0] + F[1] * F[1] + F[2] * F[2]);
    if (n == 0) return true;
    int32_t u[3];
    // The unit normal is held in 1/1024 steps. The shift by 10 below takes the scale out again,
    // leaving D at about -n.
    for (int c = 0; c < 3; ++c) u[c] = int32_t(-F[c] / n * 1024.0);
    const int32_t D = (bg.R * u[0] + bg.G * u[1] + bg.B * u[2]) >> 10;
    return std::abs(D) < 30;
}

// Every pair of channels must differ by 20 at most; (200,190,175) fails because red and blue are
// 25 apart.
bool AutoColorDropout_NeutralBackground(const ACDBackground& bg) {
    return std::abs(bg.R - bg.G) < 21 && std::abs(bg.G - bg.B) < 21 && std::abs(bg.B - bg.R) < 21;
}

// Dark means two channels under 150, or a single one that also lies more than 50 from both others.
// (200,140,200) is dark through its green, while (170,140,180) is not.
bool AutoColorDropout_DarkBackground(const ACDBackground& bg) {
    const int32_t c[3] = {bg.R, bg.G, bg.B};
    int low = 0;
    bool lone = false;
    for (int k = 0; k < 3; ++k) {
        low += c[k] < 150;
        lone |= c[k] < 150 && std::abs(c[k] - c[(k + 1) % 3]) > 50 && std::abs(c[k] - c[(k + 2) % 3]) > 50;
    }
    return low >= 2 || lone;
}

// C1 and C2 are the red-blue and green-magenta differences centred on 128, and Slope is the size
// of their quotient. For (200,180,100) they are 178 and 143, and Slope is 200/60, about 3.33, the
// same as 50/15. A zero denominator leaves the numerator alone as Slope.
ACDBackground AutoColorDropout_Background(int32_t r, int32_t g, int32_t b) {
    ACDBackground bg{r, g, b, ((r - b) >> 1) + 128, ((2 * g - r - b) >> 2) + 128, 0.0, 0};
    const int32_t den = 2 * g - r - b;
    bg.Slope = den ? std::fabs(2.0 * (r - b) / den) : std::fabs(2.0 * (r - b));
    return bg;
}

// Works in two passes. The first runs over the whole list and grays shades of a tinted background;
// the second classes the entries, fills *out and returns the dominant class, or 0 if none was
// found. The list is changed in place, and bg.Class is set for the second pass to read.
int32_t AutoColorDropout_ClassifyColors(BGPColorInfo* list, int32_t count, ACDBackground* pbg, ACDClassification* out) {
    ACDBackground& bg = *pbg;
    *out = ACDClassification{0, {0, 0, 0}, 254};
    if (AutoColorDropout_NeutralBackground(bg)) {
        bg.Class = 0;
    } else {
        // A class needs a lead of at least 21 over both other channels. (200,190,100) is not
        // neutral but leads green by only 10, so it gets class 0.
        if (bg.R > bg.G && bg.R > bg.B && bg.R - bg.G >= 21 && bg.R - bg.B >= 21) bg.Class = 1;
        else if (bg.G > bg.R && bg.G > bg.B && bg.G - bg.R >= 21 && bg.G - bg.B >= 21) bg.Class = 2;
        else if (bg.B > bg.R && bg.B > bg.G && bg.B - bg.R >= 21 && bg.B - bg.G >= 21) bg.Class = 3;
        else bg.Class = 0;
        const bool dark = AutoColorDropout_DarkBackground(bg);
        const double bgSum = double(bg.R) + bg.G + bg.B;
        for (int32_t i = 0; i < count; ++i) {
            BGPColorInfo& e = list[i];
            const int64_t C1 = e.LCC[1], C2 = e.LCC[2], L = e.LCC[0];
            const int64_t c1lo = e.lLCCRangeL[1], c1hi = e.lLCCRangeH[1], c2lo = e.lLCCRangeL[2], c2hi = e.lLCCRangeH[2];
            const bool isBackground = e.RGB[0] == bg.R && e.RGB[1] == bg.G && e.RGB[2] == bg.B;
            if (!dark) {
                // On a light background the entry's own chroma range, widened by 2 on each side,
                // only has to contain the background's chroma; lightness plays no part.
                if (InRange(bg.C1, c1lo - 2, c1hi + 2) && InRange(bg.C2, c2lo - 2, c2hi + 2)) GrayOut(e, SumOf(e));
                else if (isBackground) GrayOut(e, bgSum);
                else if (OnShadeLine(e, bg)) GrayOut(e, SumOf(e));
            } else {
                // The same quotient as bg.Slope, taken from the entry; the test for 128 avoids a
                // division by zero.
                const double ratio = C2 == 128 ? std::fabs(double(C1 - 128)) : std::fabs(double(C1 - 128) / double(C2 - 128));
                const bool plain = Near(e.RGB[0], e.RGB[1], 49) && Near(e.RGB[1], e.RGB[2], 49) &&
                                   Near(e.RGB[2], e.RGB[0], 49);
                // On a dark background chroma alone is not enough: the entry must also have a
                // lightness under 126, and here channels within 49 of each other.
                if (L < 126 && ratio > bg.Slope - 2 && ratio < bg.Slope + 2 && plain) GrayOut(e, SumOf(e));
                else if (L < 126 && InRange(bg.C1, c1lo, c1hi) && InRange(bg.C2, c2lo, c2hi)) GrayOut(e, SumOf(e));
                else if (isBackground) GrayOut(e, bgSum);
                else if (OnShadeLine(e, bg)) GrayOut(e, SumOf(e));
            }
        }
        // Class 4 matches none of the tint tests in the second pass, so a dark background grays no
        // further entries there.
        if (dark) bg.Class = 4;
    }
    int32_t otherShare = 0;
    // The first entry with a share under 2 ends the pass, so the list has to come in falling order
    // of share; entries after it keep the type they had.
    for (int32_t i = 0; i < count && list[i].lRegionSizeRatio >= 2; ++i) {
        BGPColorInfo& e = list[i];
        const int32_t R = e.RGB[0], G = e.RGB[1], B = e.RGB[2];
        const int64_t C1 = e.LCC[1], C2 = e.LCC[2], q = e.lC1C2Ratio, share = e.lRegionSizeRatio;
        int32_t cls = -1;
        const bool alike = std::abs(R - G) < 20 && std::abs(G - B) < 20 && std::abs(B - R) < 20;
        if (InRange(C1, 121, 145) && InRange(C2, 121, 145) && InRange(q, 93, 109)) {
            // 254 stands for no label yet, so the first fitting entry wins: a light, nearly gray
            // colour with a share under 80 that differs from the background by 20 or more in some
            // channel.
            if (out->keepLabel == 254 && share < 80 &&
                !(std::abs(R - bg.R) < 20 && std::abs(G - bg.G) < 20 && std::abs(B - bg.B) < 20) && G >= 160 &&
                std::abs(R - G) <= 20 && std::abs(G - B) <= 20 && std::abs(B - R) <= 20)
                out->keepLabel = int32_t(e.lIndex);
            if (alike) {
                e.lFeatureType = e.lFeatureType == kAcdGray ? kAcdGray : kAcdNeutral;
            } else {
                // Ties go to red, then green. A leading channel under 60 is too dark to name a hue
                // and leaves the entry neutral.
                if (R >= G && R >= B && R >= 60) cls = kAcdRed;
                else if (G >= R && G >= B && G >= 60) cls = kAcdGreen;
                else if (B >= R && B >= G && B >= 60) cls = kAcdBlue;
                else cls = kAcdNeutral;
                e.lFeatureType = cls;
                if (cls >= kAcdRed && out->dominant == 0) out->dominant = cls;
            }
        } else {
            // Chroma boxes with a minimum brightness for the leading channel. By the background's
            // formula (200,60,50) has C1 203 and C2 95, which is red. If the background has the
            // same class, the entry is taken as its tint and grayed, leaving cls at -1 so that its
            // share is not counted.
            if (R >= 60 && InRange(C1, 143, 250) && InRange(C2, 16, 130)) {
                if (bg.Class == 1) GrayOut(e, SumOf(e));
                else cls = kAcdRed;
            } else if (G >= 60 && InRange(C1, 83, 210) && InRange(C2, 136, 194)) {
                if (bg.Class == 2) GrayOut(e, SumOf(e));
                else cls = kAcdGreen;
            } else if (B >= 60 && InRange(C1, 1, 118) && InRange(C2, 47, 143)) {
                if (bg.Class == 3) GrayOut(e, SumOf(e));
                else cls = kAcdBlue;
            } else if (!(R < 60 && G < 80 && B < 80)) {
                e.lFeatureType = kAcdOther;
                if (out->dominant == 0) out->dominant = kAcdOther, otherShare = int32_t(share);
            }
            if (cls >= kAcdRed) {
                e.lFeatureType = cls;
                // A real colour replaces a dominant kAcdOther unless it is more than 4 smaller.
                // With 12 for the other, a red of 9 takes over and a red of 7 does not. Once a
                // colour is dominant, it stays.
                if (out->dominant == 0 || (out->dominant == kAcdOther && otherShare - share <= 4)) out->dominant = cls;
            }
        }
        // The index relies on the red, green and blue constants being consecutive.
        if (cls >= kAcdRed && cls <= kAcdBlue) out->sum[cls - kAcdRed] += int32_t(share);
    }
    return out->dominant;
}

}  // namespace imva
