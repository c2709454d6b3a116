/* Measurements for the dark-border erosion: how deep the area outside the
 * scanned image reaches in from each side (out-of-image mask or infrared
 * image), a profile accumulator over lines, and the test whether a strip
 * along a side is dark in content (then its dark pixels are the document's). */
#include <cstring>

#include "bgp/BGP.h"
#include "CDCCommon.h"
#include "CDCDocProcess.h"
#include "COM/COMCommon.h"

namespace imva {
namespace {

constexpr const char* kSrc = "CDCDocProcess.c";

// 0 and 255 must match exactly. Other values are bit tests that exclude 255: value 1 accepts 3 but
// not 255, although 255 has that bit set.
bool MaskMatches(uint8_t pixel, uint8_t value) {
    if (value == 0 || value == 255) return pixel == value;
    return pixel != 255 && (pixel & value) == value;
}

// Measures the unbroken run of matching pixels from the start of each line and raises runs[i] to
// it. Entries are never lowered, so repeated calls combine as a maximum: a stored 4 survives a new
// run of 2. The caller must initialise the array.
template <typename Match>
void RaiseRuns(int* runs, const uint8_t* first, int lines, int maxRun, long lineStep, long runStep, Match match) {
    for (int i = 0; i < lines; ++i) {
        const uint8_t* p = first + long(i) * lineStep;
        for (int j = 1; j <= maxRun && match(*p); ++j, p += runStep)
            if (runs[i] < j) runs[i] = j;
    }
}

}  // namespace

// Empty dimensions succeed before the pointers are looked at, so null is accepted when there is
// nothing to measure.
int cdcDetectOutOfImage(int* runs, const uint8_t* mask, int lines, int maxRun, long lineStep, long runStep,
                        uint8_t value) {
    IMVA_LOG(kCdcL6, kSrc, "In\n");
    if (lines >= 1 && maxRun >= 1) {
        if (!runs || !mask) {
            IMVA_LOG(kCdcL1, kSrc, "Error!! Wrong arg.\n");
            return kCdcWrongParams;
        }
        RaiseRuns(runs, mask, lines, maxRun, lineStep, runStep, [value](uint8_t p) { return MaskMatches(p, value); });
    }
    IMVA_LOG(kCdcL6, kSrc, "MSGOut: %d\n", kCdcOk);
    return kCdcOk;
}

int cdcDetectOutOfIRImage(int* runs, const uint8_t* ir, int lines, int maxRun, long lineStep, long runStep) {
    IMVA_LOG(kCdcL6, kSrc, "In\n");
    if (lines >= 1 && maxRun >= 1) {
        if (!runs || !ir) {
            IMVA_LOG(kCdcL1, kSrc, "Error!! Wrong arg.\n");
            return kCdcWrongParams;
        }
        // In the infrared image a pixel brighter than 175 counts as outside; the first one at or
        // below it ends the run.
        RaiseRuns(runs, ir, lines, maxRun, lineStep, runStep, [](uint8_t p) { return p > 175; });
    }
    IMVA_LOG(kCdcL6, kSrc, "MSGOut: %d\n", kCdcOk);
    return kCdcOk;
}

// The four arrays must be distinct because the sides are measured in parallel. *status is written
// only on a failure and is returned either way, so the caller has to set it to a success value
// beforehand.
int cdcDetectOutOfImageSides(int* top, int* bottom, int* left, int* right, const uint8_t* mask, int width,
                             int height, long bytesPerLine, int infrared, int extended, int* status) {
    IMVA_LOG(kCdcL6, kSrc, "In\n");
    struct Side {
        int* runs;
        const uint8_t* first;
        int lines, maxRun;
        long lineStep, runStep;
    };
    // A side is a starting pixel, a step along the border and a step inwards. Bottom and right
    // start at the far edge and use negative inward steps, which lets one routine serve all four.
    const Side sides[4] = {
        {top, mask, width, height, 1, bytesPerLine},
        {bottom, mask + long(height - 1) * bytesPerLine, width, height, 1, -bytesPerLine},
        {left, mask, height, width, bytesPerLine, 1},
        {right, mask + (width - 1), height, width, bytesPerLine, -1},
    };
    int results[4];
#pragma omp parallel for schedule(static, 1) num_threads(4)
    for (int s = 0; s < 4; ++s) {
        const Side& d = sides[s];
        if (infrared) {
            results[s] = cdcDetectOutOfIRImage(d.runs, d.first, d.lines, d.maxRun, d.lineStep, d.runStep);
        } else {
            results[s] = cdcDetectOutOfImage(d.runs, d.first, d.lines, d.maxRun, d.lineStep, d.runStep, 0);
            // The second pass raises the same runs with bit 0 as the test. The two passes are
            // separate, so a run mixing zeros and odd values is not joined: zeros for 3 pixels
            // followed by ones leave 3.
            if (results[s] >= 1 && extended)
                results[s] = cdcDetectOutOfImage(d.runs, d.first, d.lines, d.maxRun, d.lineStep, d.runStep, 1);
        }
    }
    /* The first failing side in the order top, bottom, left, right. */
    for (int s = 3; s >= 0; --s)
        if (results[s] < 1) *status = results[s];
    IMVA_LOG(kCdcL6, kSrc, "MSGOut: %d\n", *status);
    return *status;
}

// Adds to what the accumulator already holds: +1 for a sample with a bit of bitMask set, -1 for
// one without. A position set in 7 of 10 lines gains 4, so the sign shows the majority when the
// accumulator starts at zero.
int cdcGetDataLine(int* accumulator, int elements, const uint8_t* image, int firstLine, int samples, int lines,
                   long sampleStep, long lineStep, uint8_t bitMask) {
    IMVA_LOG(kCdcL6, kSrc, "In\n");
    if (!accumulator || !image) {
        IMVA_LOG(kCdcL1, kSrc, "Error!! Wrong parameters.\n");
        IMVA_LOG(kCdcL6, kSrc, "MSGOut: %d\n", kCdcWrongParams);
        return kCdcWrongParams;
    }
    if (samples < 1 || lines < 1 || elements < 1) {
        IMVA_LOG(kCdcL6, kSrc, "MSGOut: %d\n", kCdcOk);
        return kCdcOk;
    }
    const uint8_t* line = image + int32_t(firstLine * int32_t(lineStep));
    // Stops at the shorter of the samples and the accumulator, so neither is overrun.
    const int count = samples < elements ? samples : elements;
    for (int l = 0; l < lines; ++l, line += lineStep)
        for (int j = 0; j < count; ++j) accumulator[j] += (line[long(j) * sampleStep] & bitMask) ? 1 : -1;
    IMVA_LOG(kCdcL6, kSrc, "MSGOut: %d\n", kCdcOk);
    return kCdcOk;
}

// Dark needs either a share of 70 below luma 64, or at least four colours below 96 that together
// hold 60, with 30 of it below 64. Four entries of 15 with lumas 50, 60, 80 and 90 just meet the
// second rule.
bool cdcIsDarkColorTable(const BGPColorEntry* colors, int count) {
    int c96 = 0, w96 = 0, w64 = 0;
    for (int i = 0; i < count; ++i) {
        const int y = (306 * colors[i].RGB[0] + 601 * colors[i].RGB[1] + 117 * colors[i].RGB[2]) >> 10;
        const int w = colors[i].lRegionSizeRatio;
        if (y < 96) ++c96, w96 += w;
        if (y < 64) w64 += w;
    }
    return (c96 >= 4 && w96 >= 60 && w64 >= 30) || w64 >= 70;
}

// Picks a working size with factors below 6 before the final growth and an area factor of at least
// 4. w and h must be positive, since a zero factor can never grow and the loops would not end; the
// minimum size in cdcDetectDarkBorder ensures this.
void cdcDarkStripScaledSize(int w, int h, int resX, int resY, int* scaledW, int* scaledH) {
    const int ux = w < h ? resX : 50, uy = w > h ? resY : 50;
    // A strip of 40 by 2000 at 200 dpi starts at kx = 0.2 and ky = 40. ky shrinks to 5.34 and kx
    // grows to 0.61; their product is below 4, so kx, the smaller, grows to 0.76. The result is
    // about 153 by 267.
    double kx = double(w) / ux, ky = double(h) / uy;
    while (kx >= 6 || ky >= 6) {
        if (kx >= 6) kx *= 0.75;
        if (ky >= 6) ky *= 0.75;
    }
    while (kx < 1 && kx * ux / 50 < 2) kx *= 1.25;
    while (ky < 1 && ky * uy / 50 < 2) ky *= 1.25;
    while (kx * ky < 4) {
        if (ky <= kx)
            ky *= 1.25;
        else
            kx *= 1.25;
    }
    *scaledW = CdcRound(ux * kx);
    *scaledH = CdcRound(uy * ky);
}

// Scales the strip down, has its main colours detected and judges them with cdcIsDarkColorTable.
// Past the argument check *isDark is written on every path, as 0 when a step fails, so the
// returned status is what separates a light strip from a failed test.
int cdcDetectDarkBorder(int* isDark, const uint8_t* strip, int bitsPerPixel, int channels, int sequence, int width,
                        int height, long bytesPerLine, int resX, int resY) {
    IMVA_LOG(kCdcL6, kSrc, "In\n");
    if (!isDark || (channels != 1 && channels != 3 && channels != 4)) {
        IMVA_LOG(kCdcL1, kSrc, "Error!! Wrong arg.\n");
        return kCdcWrongParams;
    }
    int result = kCdcOk, dark = 0;
    uint8_t* scaled = nullptr;
    // A 1-bit strip is reported as not dark with a success status, unlike the other unsupported
    // depths.
    if (bitsPerPixel == 1) {
        IMVA_LOG(kCdcL1, kSrc, "Warning!! Don't support BW image.\n");
    } else if (bitsPerPixel != 8) {
        IMVA_LOG(kCdcL1, kSrc, "Error!! Too small document.\n");
        result = kCdcUnsupported;
    } else if (resX < 50 || resY < 50) {
        IMVA_LOG(kCdcL1, kSrc, "Error!! Wrong resolution, RGBDetectResolution=%d. Continue.\n", 50);
        result = kCdcUnsupported;
    } else if (!strip || width < CdcRound(0.16 * resX) || height < CdcRound(0.16 * resY)) {
        // At least 0.16 of the resolution is required in both directions, which at 200 dpi is 32
        // pixels.
        IMVA_LOG(kCdcL1, kSrc, "Warning!! Too small document.\n");
        result = kCdcTooSmall;
    } else {
        int sw = 0, sh = 0;
        cdcDarkStripScaledSize(width, height, resX, resY, &sw, &sh);
        IMVA_LOG(kCdcL5, kSrc, "Run ImvaBGPColorDetection with nScaledWidth=%d, nScaledHeight=%d.\n", sw, sh);
        const uint32_t size = uint32_t(sw) * uint32_t(channels) * uint32_t(sh);
        scaled = static_cast<uint8_t*>(cdcAllocateMemory(nullptr, size));
        if (!scaled) {
            IMVA_LOG(kCdcL1, kSrc, "Error!! - Memory allocated. Continue. AllocatedSize=%u\n", size);
            result = kCdcNoMemory;
        } else {
            // Four input channels are reduced to three, but the row stride is still sized for
            // four: with sw = 100 a row takes 400 bytes, of which the pixels need 300. Scaling and
            // detection must be given this same stride.
            const int outChannels = channels == 1 ? 1 : 3, line = sw * channels;
            const int r = comScaleRGB(strip, scaled, 8, channels, unsigned(sequence), width, height,
                                      int(bytesPerLine), 0, 0, outChannels, 1, sw, sh, line, 0, 0);
            if (r < 1) {
                result = r;
            } else {
                BGPParam param;
                // Clears the fields that are not assigned below.
                std::memset(&param, 0, sizeof param);
                param.Mode = 3;
                param.PerformanceMode = 2;
                param.RegionSize100In2 = 10;
                BGPColorEntry colors[10];
                int32_t count = 0;
                /* The scaled copy is described by its own layout: 3 channels in
                 * R, G, B order for a colour strip. */
                const int c = ImvaBGPColorDetection(&param, &count, 10, colors, scaled, 8, outChannels,
                                                    outChannels == 1 ? 0 : 1, sw, sh, line, 50, 50, 50, 0,
                                                    nullptr, 0, 0, nullptr, 0);
                if (c < 1) {
                    result = c;
                } else if (count < 1) {
                    // No detected colour is not an error: the strip counts as not dark and the
                    // status stays successful.
                    IMVA_LOG(kCdcL7, kSrc, "Detect no color. Continue.\n");
                } else {
                    dark = cdcIsDarkColorTable(colors, count) ? 1 : 0;
                }
            }
        }
    }
    // Every branch after the argument check ends here, so the buffer is released after a scaling
    // or detection failure too.
    cdcFree(scaled);
    *isDark = dark;
    IMVA_LOG(kCdcL6, kSrc, "pnIsDarkBorder[0]=%d\n", dark);
    IMVA_LOG(kCdcL6, kSrc, "MSGOut: %d\n", result);
    return result;
}

}  // namespace imva
