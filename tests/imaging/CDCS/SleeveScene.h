/* Generated carrier-sheet scans run through the carrier-sheet step as the
 * library's strip-wise export runs it, with what the step kept of the
 * recognised sheet. */
#ifndef CDCS_TEST_SLEEVE_SCENE_H
#define CDCS_TEST_SLEEVE_SCENE_H

#include <cmath>

#include "CDCS/CDCSInfoSettings.h"
#include "CDCS/CDCSMergeTwoSides.h"
#include "CarrierSheet.h"

namespace sleeve {

/* A carrier-sheet step on a whole page at dpi, as the library's interface fills it. */
inline imva::M2sCarrierSheetParams Step(const scangen::Page& page, int dpi) {
    imva::M2sCarrierSheetParams p{};
    imva::CdcContParams& c = p.cdc;
    c.nDoInternalSettings = 1;
    c.nAdaptiveMode = 1;
    c.nIsFirstDoc = 1;
    c.nDoCropping = c.nDoDeskewing = 1;
    c.nDoSetPaddedColor = 1;
    c.nIsPageMode = 1;
    c.nDoUseBackgroundChr = 1;
    c.lSrcBitsPerPixel = 8 * page.channels;
    c.lSrcChannelSeq = page.channels == 1 ? 0 : 1;
    c.lSrcWidth = page.width;
    c.lSrcHeight = page.height;
    c.lSrcBytesPerLine = page.stride;
    c.lXResolution = c.lYResolution = dpi;
    c.lResolutionUnit = 300;
    c.byFillR = c.byFillG = c.byFillB = 255;
    return p;
}

/* What the step kept of the sheet on the page. */
struct Seen {
    long msg = 0, status = 0;
    int type = 0, invert = 0, lx = 0, ly = 0, rx = 0, ry = 0, rearOffset = 0;
    double height = 0;
    imva::CdcContResult r;
};

inline Seen Keep(long msg, long status, const imva::CdcContResult& r) {
    const imva::CDCSInfo& s = imva::CDCSState;
    Seen seen;
    seen.msg = msg, seen.status = status, seen.r = r;
    seen.type = s.IsCarrierSheet, seen.invert = s.IsCSInvert;
    seen.lx = s.CSLeftX, seen.ly = s.CSLeftY, seen.rx = s.CSRightX, seen.ry = s.CSRightY;
    seen.rearOffset = s.CSRearOffsetX;
    seen.height = s.CSPtnHeight;
    return seen;
}

/* The first side of a merged duplex sheet: the step keeps the sheet's
 * inversion only when it merges. */
inline Seen MergedFront(const scangen::Page& page, int dpi, int mask) {
    imva::m2sSetCarrierSheetType(1, uint32_t(mask));
    imva::M2sCarrierSheetParams p = Step(page, dpi);
    p.nIsDuplex = 1;
    p.nIsMergeMode = 1;
    long status = 0;
    imva::CdcContResult r;
    const long msg = imva::m2sCarrierSheet(p, page.pixels.data(), &r, &status);
    return Keep(msg, status, r);
}

/* Where the recognisers put the pattern's two ends (scan pixels, which are
 * sample pixels at 100 dpi): the middle of the first cell and 0.04 inch
 * beyond the band's end for the cell patterns whose end is refined, the
 * band's end itself for type 5, the bar's two ends for the bar types; read
 * mirrored, the same measured from the other end. */
inline void ExpectedEnds(const scangen::CarrierSheetSpec& s, const scangen::CarrierSheetTruth& t, double e[4]) {
    const bool bar = !scangen::CellPatternOf(s.type);
    const double first = bar ? 0 : 0.0625, beyond = bar || s.type == 5 ? 0 : 0.04;
    const double in[2] = {t.patternMirrored ? -beyond : first, t.patternMirrored ? -first : beyond};
    const double a = t.angle * M_PI / 180, ux = std::cos(a) * s.dpi, uy = -std::sin(a) * s.dpi;
    for (int k = 0; k < 2; ++k) {
        e[2 * k] = t.patternEnds[k].x + in[k] * ux;
        e[2 * k + 1] = t.patternEnds[k].y + in[k] * uy;
    }
}

}  // namespace sleeve

#endif
