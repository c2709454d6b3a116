/*
 * Builds strip settings from a generated page and runs the whole page through the engine, keeping
 * what both calls return in an Outcome. The strip call comes first, then the read, both between
 * one cdcRun and cdcRelease, so another caller of cdcRun waits until both are done. DarkCentroid
 * then locates dark marks in the copied result.
 */
#include "EngineDriver.h"

#include <cstring>

#include "CDCCommon.h"
#include "ImvaMemory.h"

namespace cdctest {

imva::CdcContParams DefaultParams(const scangen::Page& page, int dpi, bool rear, bool firstDoc) {
    imva::CdcContParams p{};
    p.nIsRearSide = rear;
    p.nIsFirstDoc = firstDoc;
    p.nAdaptiveMode = 1;
    p.nDoCropping = 1;
    p.nDoDeskewing = 1;
    p.nDoSetPaddedColor = 1;
    p.nDoUseBackgroundChr = 1;
    p.lSrcBitsPerPixel = page.channels * 8;
    // Gray takes sequence 0, three channels 1, and any other count 2, the order for four channels.
    p.lSrcChannelSeq = page.channels == 1 ? 0 : page.channels == 3 ? 1 : 2;
    p.lSrcWidth = page.width;
    p.lSrcHeight = page.height;
    p.lSrcBytesPerLine = page.stride;
    p.lXResolution = dpi;
    p.lYResolution = dpi;
    p.lResolutionUnit = 300;
    p.byFillR = p.byFillG = p.byFillB = 255;
    return p;
}

Outcome RunWholePage(const scangen::Page& page, int dpi, bool rear, bool firstDoc) {
    Outcome o;
    imva::CdcContParams p = DefaultParams(page, dpi, rear, firstDoc);
    imva::cdcRun();
    imva::cdcSetWholeImageMode(1);
    imva::cdcSetSwitchBackgroundMode(0);
    imva::CdcContResult r;
    o.stripResult = imva::cdcCropDeskewCont(p, page.pixels.data(), &r, &o.stripStatus);
    o.angle = r.angle;
    o.requestLines = r.requestLines;
    imva::cdcSetWholeImageMode(1);
    imva::cdcSetSwitchBackgroundMode(0);
    imva::CdcReadParams q{};
    q.lSrcBitsPerPixel = p.lSrcBitsPerPixel;
    q.lSrcChannelSeq = p.lSrcChannelSeq;
    q.lDstChannelSeq = p.lSrcChannelSeq;
    q.lSrcWidth = page.width;
    q.lSrcHeight = page.height;
    q.lSrcBytesPerLine = page.stride;
    q.lXResolution = q.lYResolution = dpi;
    uint8_t* dst = nullptr;
    long type = 0;
    o.readResult = imva::cdcReadImage(q, page.pixels.data(), nullptr, &dst, nullptr, &type, &o.width, &o.height,
                                      &o.readStatus);
    imva::cdcRelease();
    o.channels = page.channels;
    if (dst) {
        // The rows are copied as width x channels bytes without padding. The copy must come before
        // the block is freed, since the outcome keeps its own pixels.
        o.image.assign(dst, dst + size_t(o.width) * o.height * page.channels);
        imva::FreeMemoryBlock(dst);
    }
    return o;
}

bool DarkCentroid(const Outcome& o, double x, double y, int r, double* cx, double* cy) {
    double sx = 0, sy = 0, n = 0;
    for (int yy = int(y) - r; yy <= int(y) + r; ++yy)
        for (int xx = int(x) - r; xx <= int(x) + r; ++xx) {
            if (xx < 0 || yy < 0 || xx >= o.width || yy >= o.height) continue;
            const uint8_t* p = o.image.data() + (size_t(yy) * o.width + xx) * o.channels;
            // Darkness is judged on the first channel alone. The added half refers to pixel
            // centres: a single dark pixel at (5, 8) gives (5.5, 8.5).
            if (p[0] < 80) sx += xx + 0.5, sy += yy + 0.5, n += 1;
        }
    if (n < 1) return false;
    *cx = sx / n;
    *cy = sy / n;
    return true;
}

}  // namespace cdctest
