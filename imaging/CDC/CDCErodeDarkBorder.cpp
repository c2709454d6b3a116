/* Dark-border erosion of a finished page: the document's size class, the
 * background threshold (from its colours or the automatic threshold), the
 * out-of-image depths from the mask or the infrared image, the dark-strip
 * test of each side, then the top and bottom sides and after them the left
 * and right sides eroded. */
#include <algorithm>
#include <cstring>

#include "bgp/BGP.h"
#include "CDCCommon.h"
#include "CDCDocProcess.h"
#include "COM/COMCommon.h"
#include "COM/COMImageProcess.h"

namespace imva {
namespace {

constexpr const char* kSrc = "CDCDocProcess.c";

// The weights add up to 1024, so the shift by 10 keeps the scale: three components of 255 give
// 255.
int Luma(const int32_t* rgb) { return (306 * rgb[0] + 601 * rgb[1] + 117 * rgb[2]) >> 10; }

/* The edge of a line that no dark band starts at, which the erosion leaves
 * as it is: its one or two outermost pixels rising to the paper behind them
 * (a blend of the scanner's background with the paper, lighter than the
 * background threshold) take that paper, or a dynamic threshold turns them
 * into a broken black line along the side. The paper is the third pixel
 * inwards when the fourth has its level. */
void CleanEdgeBlends(uint8_t* edge, int lines, long lineStep, long inStep, int extent, int channels, const int* pos) {
    constexpr int kMargin = 8; /* the erosion's brightness margin */
    if (extent < 4) return;
    auto level = [&](const uint8_t* p) {
        return channels == 1 ? int(p[0]) : (306 * p[pos[0]] + 601 * p[pos[1]] + 117 * p[pos[2]]) >> 10;
    };
    for (int i = 0; i < lines; ++i) {
        uint8_t* p0 = edge + i * lineStep;
        uint8_t* p1 = p0 + inStep;
        const uint8_t* paper = p1 + inStep;
        const int l0 = level(p0), l1 = level(p1), lp = level(paper);
        // A line is skipped when the third and fourth pixels differ by more than the margin, when
        // the edge is not darker than the third by more than the margin, or when it is brighter
        // than its neighbour. Levels 120, 170, 230, 232 pass and both outer pixels are replaced;
        // with 225 in second place only the first is.
        if (std::abs(lp - level(paper + inStep)) > kMargin || l0 >= lp - kMargin || l0 > l1) continue;
        std::memcpy(p0, paper, size_t(channels));
        if (l1 < lp - kMargin) std::memcpy(p1, paper, size_t(channels));
    }
}

}  // namespace

// Decides from the detected colours whether a page mixes dark or coloured areas with paper. Each
// entry adds to several counts and weight sums at once: a dark coloured entry, for example, adds
// its weight to both wd and wc. Entries whose lC1C2Ratio lies in 89 to 111 count as neutral.
bool cdcIsMixedDocument(const BGPColorEntry* colors, int count, bool small) {
    int nd = 0, wd = 0, ng = 0, wg = 0, nb = 0, wb = 0, nc = 0, wc = 0, other = 0;
    for (int i = 0; i < count; ++i) {
        const int y = Luma(colors[i].RGB), w = colors[i].lRegionSizeRatio, q = colors[i].lC1C2Ratio;
        const bool darkGray = y < 64 && q >= 89 && q <= 111;
        if (y < 96) ++nd, wd += w;
        if (darkGray) ++ng, wg += w;
        if (y >= 192) ++nb, wb += w;
        if (q < 89 || q > 111) ++nc, wc += w;
        if (y < 192 && !darkGray) ++other;
    }
    // The condition before the question mark is the whole "and": with at least four dark entries
    // weighing 60 or more together, dark gray needs a weight of only 30, otherwise 60.
    if (nd >= 4 && wd >= 60 ? wg >= 30 : wg >= 60) return true;
    // A small page reaches the result with fewer colours and less weight, for example three
    // colours weighing 15 together instead of six weighing 40.
    if (small ? (nc >= 3 && wc >= 15) || (nc >= 2 && wc + wd >= 25)
              : (nc >= 6 && wc >= 40) || (nc >= 4 && wc + wd >= 60))
        return true;
    return other > 4 && wb + wg <= 60;
}

// Derives the background threshold from the first detected colour, or returns -1 when that colour
// gives none, which sends the caller on to the automatic threshold. The result is at most 160.
int cdcAdaptiveThreshold(const BGPColorEntry& first) {
    const int y0 = std::clamp(Luma(first.RGB), 0, 255);
    const int c2 = first.LCCRangeL[2] - 128, t2 = 2 * c2 / 3, t4 = 4 * c2 / 3;
    // The two chroma values are stored around 128. With both at 128 their terms vanish and yl
    // equals LCCRangeL[0].
    const int yl =
        std::clamp((1024 * first.LCCRangeL[0] + 189 * (first.LCCRangeL[1] - 128) - 423 * t2 + 601 * t4) >> 10, 0, 255);
    int t = -1;
    // A dark first colour gives a threshold only when yl is above 64. A brighter one gives 65
    // percent of its luminance, lowered to 95 percent of yl where that is less: y0 = 200 and yl =
    // 120 give min(130, 114) = 114.
    if (y0 <= 96) {
        if (yl > 64) t = CdcRound(0.95 * yl);
    } else {
        t = CdcRound(0.65 * y0);
        if (yl >= 65) t = std::min(t, CdcRound(0.95 * yl));
    }
    return t >= 160 ? 160 : t;
}

// Erodes the dark border of an 8-bit page in place. The argument checks come first, then the
// threshold, the depth arrays and the strip tests, because each side's erosion takes all of these
// as input. A 1-bit page is left unchanged and reported as success. sides lists top, left, right,
// bottom, while the arrays inside use top, bottom, left, right.
int cdcErodeDarkBorder(int adaptive, int strong, const int* sides, int marginLimit, int given, const int* colour,
                       uint8_t* page, int bitsPerPixel, int channels, int sequence, int width, int height,
                       long bytesPerLine, int resX, int resY, int infrared, const uint8_t* mask, long maskBytesPerLine,
                       int bgFound, int bgLevel, int fixedFlag, int fixedThreshold, double top, double left,
                       double right, double bottom) {
    IMVA_LOG(kCdcL5, kSrc, "In\n");
    auto done = [](int r) {
        IMVA_LOG(kCdcL5, kSrc, "MSGOut: %d\n", r);
        return r;
    };
    int bg = fixedFlag ? fixedThreshold : 104;
    if (bitsPerPixel == 1) {
        IMVA_LOG(kCdcL1, kSrc, "Warning!! Don't support BW image.\n");
        return done(kCdcOk);
    }
    if (bitsPerPixel != 8) {
        IMVA_LOG(kCdcL1, kSrc, "Warning!! Too small document.\n");
        return done(kCdcUnsupported);
    }
    if (!sides || (given && !colour)) {
        IMVA_LOG(kCdcL1, kSrc, "Error!! Wrong arg.\n");
        return done(kCdcWrongParams);
    }
    // Every distance below is given in inches, so the resolution has to be usable before the size
    // checks. One bad value replaces both.
    if (resX < 50 || resY < 50) {
        IMVA_LOG(kCdcL1, kSrc,
                 "Warning!! Wrong resolution, nResolutionX=%d, nResolutionY=%d, set into the default value: 200\n",
                 resX, resY);
        resX = resY = 200;
    }
    // The page must measure at least 0.8 inch each way, 160 pixels at 200 dpi.
    if (!page || width < CdcRound(0.8f * float(resX)) || height < CdcRound(0.8f * float(resY))) {
        IMVA_LOG(kCdcL1, kSrc, "Warning!! Too small document.\n");
        return done(kCdcTooSmall);
    }
    int pos[4] = {0, 0, 0, 0};
    if (channels != 1) {
        const int r = cdcGetRGBChannelSequence(channels, sequence, pos);
        if (r < 1) return done(r);
    }
    const int dumpKind = channels == 1 ? kImgGray : kImgColor;
    MDBG_IMG(7, page, width, height, int(bytesPerLine), dumpKind, resX, resY, "ImvaCDC_cdcErodeDarkBorder-In.tif");
    const double w = double(width) / resX, h = double(height) / resY;
    // Both sides must be under 4 inches and the area under 12 square inches: 3.4 by 2.1 stops
    // here, 3.8 by 3.6 (13.7) goes on.
    if (w < 4 && h < 4 && w * h < 12) {
        IMVA_LOG(kCdcL1, kSrc, "Warning!!Don't process card size docs, finish. nIsCardDoc=%d\n", 1);
        IMVA_LOG(kCdcL1, kSrc, "Warning!! Too small document.\n");
        return done(kCdcTooSmall);
    }
    const bool small = w < 6 || h < 6 || w * h < 40;
    int bgpX = resX, bgpY = resY, minArea = 10;
    bool detect = true;
    if (small) {
        if (adaptive == 0) {
            IMVA_LOG(kCdcL1, kSrc, "Warning!!Enable adaptive mode on the small doc, nIsSmallDoc=%d. Set nAdaptiveMode=%d\n",
                     1, 1);
            adaptive = 1;
        }
        // Only the resolution told to the colour detection is lowered, not the pixels, so that a
        // small page appears larger to it. 1000 by 1400 pixels at 200 dpi are 5 by 7 inches; at
        // 150 they pass as 6.7 by 9.3 and the loop ends. It also ends before a value would fall
        // under 50.
        auto tooSmall = [&] {
            const double a = double(width) / bgpX, b = double(height) / bgpY;
            return a < 6 || b < 6 || a * b < 40;
        };
        while (tooSmall() && CdcRound(0.75 * bgpX) >= 50 && CdcRound(0.75 * bgpY) >= 50)
            bgpX = CdcRound(0.75 * bgpX), bgpY = CdcRound(0.75 * bgpY);
    } else {
        minArea = 40;
        if (adaptive == 0) {
            detect = false;
        } else {
            // The reverse for a large page: the stated resolution rises until a side appears
            // shorter than 6 inches. 2550 by 3300 pixels at 300 dpi go through 375 (6.8 by 8.8) to
            // 469 (5.4 by 7.0).
            do {
                bgpX = CdcRound(1.25 * bgpX), bgpY = CdcRound(1.25 * bgpY);
            } while (!(double(width) / bgpX < 6 || double(height) / bgpY < 6));
        }
    }
    IMVA_LOG(kCdcL5, kSrc,
             "nAdaptiveMode=%d. Run ImvaBGPColorDetection with nBGPResolutionX=%d, nBGPResolutionY=%d.\n", adaptive,
             bgpX, bgpY);
    // A fixed threshold counts as set from the start, so neither the colours nor the automatic
    // threshold replace it. The detection can still run then, because mixed is needed as well.
    bool mixed = false, thresholdSet = fixedFlag != 0;
    if (detect) {
        BGPParam param;
        std::memset(&param, 0, sizeof param);
        param.Mode = 3;
        param.PerformanceMode = 2;
        param.RegionSize100In2 = minArea;
        BGPColorEntry colors[10];
        int32_t count = 0;
        const int r = ImvaBGPColorDetection(&param, &count, 10, colors, page, 8, channels, sequence, width, height,
                                            int(bytesPerLine), bgpX, bgpY, 50, 0, nullptr, 0, 0, nullptr, 0);
        // A failed detection does not end the erosion: mixed stays false and the automatic
        // threshold below gets its turn.
        if (r < 1) {
            IMVA_LOG(kCdcL1, kSrc, "Warning!! ImvaBGPColorDetection failed!! Using the fixed threshold, Msg=%d.\n", r);
        } else if (count >= 1) {
            mixed = cdcIsMixedDocument(colors, count, small);
            IMVA_LOG(kCdcL5, kSrc, "nAdaptiveMode=%d. Check if it is mixed doc. nIsMixedDoc=%d.\n", adaptive,
                     mixed ? 1 : 0);
            if (!fixedFlag) {
                const int t = cdcAdaptiveThreshold(colors[0]);
                if (t >= 0) {
                    bg = t;
                    thresholdSet = true;
                    IMVA_LOG(kCdcL5, kSrc,
                             "nAdaptiveMode=%d. Set background threshold of cdcErodeDarkBorder, BGThreshold=%d.\n",
                             adaptive, bg);
                }
            }
        }
    }
    if (!thresholdSet) {
        // The first attempt excludes dark levels, the second does not. A failed call ends the
        // search and keeps the 104 set at the start.
        for (int excludeDark : {1, 0}) {
            int32_t found = 0, t = 0;
            const int r = ImvaBGPAutoThreshold(page, 8, channels, sequence, width, height, int(bytesPerLine), resX,
                                               resY, excludeDark, 64, &found, &t);
            if (r < 1) {
                IMVA_LOG(kCdcL1, kSrc, "Warning!! ImvaBGPAutoThreshold failed!! Using the fixed threshold, Msg=%d.\n",
                         r);
                break;
            }
            if (!found) continue;
            if (t >= 256) t = 255;
            // A level of 91 or less is not used, and the next attempt follows. Level 100 gives
            // 0.65 * 120 = 78; from 140 upwards the threshold stays at 104.
            if (t <= 91) continue;
            bg = t + 20 < 160 ? CdcRound(0.65 * (t + 20)) : 104;
            IMVA_LOG(kCdcL5, kSrc, "ImvaBGPAutoThreshold. Set background threshold of cdcErodeDarkBorder, BGThreshold=%d.\n",
                     bg);
            break;
        }
    }

    // Padding of 0.02 inch, in pixels, at both ends of each depth array: 4 elements at 200 dpi.
    const int c = CdcRound(0.02 * std::max(resX, resY));
    int* border = nullptr;
    uint8_t* irMask = nullptr;
    int* arrays[4] = {nullptr, nullptr, nullptr, nullptr}; /* top, bottom, left, right */
    // Once the buffers below may exist, every return has to go through here, as it frees whichever
    // of them was allocated.
    auto finish = [&](int r) {
        if (border) {
            IMVA_LOG(kCdcL9, kSrc, "In: Free memory-pnBoderMem=%p\n", static_cast<void*>(border));
            cdcFree(border);
        }
        if (irMask) {
            IMVA_LOG(kCdcL9, kSrc, "In: Free memory-pIRMaskMem=%p\n", static_cast<void*>(irMask));
            cdcFree(irMask);
        }
        return done(r);
    };
    // Without a mask, or with neither option set, the four arrays stay null and the sides are
    // eroded without depths.
    if ((infrared || marginLimit) && mask) {
        const int extended = strong && bgFound && bgLevel < bg;
        // Two arrays of width + 2c and two of height + 2c elements in one block. The pointers set
        // below are moved in by c, so that indices from -c to n + c - 1 stay inside each array's
        // own part.
        const uint64_t elements = 2ull * (uint64_t(width) + uint64_t(height) + 4ull * uint64_t(c));
        const uint64_t bytes = elements * sizeof(int);
        border = static_cast<int*>(cdcAllocateMemory(nullptr, bytes));
        if (!border) {
            IMVA_LOG(kCdcL1, kSrc, "Error!! - Memory allocated. AllocatedSize=%u\n", uint32_t(bytes));
            return finish(kCdcNoMemory);
        }
        std::memset(border, 0, size_t(bytes));
        arrays[0] = border + c;
        arrays[1] = arrays[0] + width + 2 * c;
        arrays[2] = arrays[1] + width + 2 * c;
        arrays[3] = arrays[2] + height + 2 * c;
        const uint8_t* m = mask;
        long mStep = maskBytesPerLine;
        if (infrared) {
            const int sw = CdcRound(100.0f * float(width) / float(resX)),
                      sh = CdcRound(100.0f * float(height) / float(resY));
            // One buffer holds the cleaned mask at full size, followed by its working copy at 100
            // dpi.
            const uint64_t size = uint64_t(width) * height + uint64_t(sw) * sh;
            irMask = static_cast<uint8_t*>(cdcAllocateMemory(nullptr, size));
            if (!irMask) {
                // Running out of memory here is not fatal: m still points to the caller's mask,
                // which is then used as it is.
                IMVA_LOG(kCdcL1, kSrc,
                         "Warning!! - Memory allocated failed, use the original IR mask, disable noises removal. "
                         "AllocatedSize=%u\n",
                         uint32_t(size));
            } else {
                uint8_t* small100 = irMask + size_t(width) * height;
                // The mask is scaled down, smoothed, closed, dilated and scaled back. At 100 dpi
                // the 3x3 filters cover the same distance on paper whatever the scan resolution.
                // Each step runs only if the one before it returned 1, so r holds the first
                // failure.
                int r = comScaleRGB(mask, small100, 8, 1, 0, width, height, int(maskBytesPerLine), 0, 0, 1, 0, sw, sh,
                                    sw, 0, 0);
                if (r == 1) r = comGaussianFilter3x3_C1M(small100, small100, nullptr, sw, sh, sw, sw, 0);
                if (r == 1) r = comClose3x3_C1M(small100, small100, nullptr, sw, sh, sw, sw, 0, 1);
                if (r == 1) r = comDilate3x3_C1M(small100, small100, nullptr, sw, sh, sw, sw, 0, 1);
                if (r == 1) r = comScaleRGB(small100, irMask, 8, 1, 0, sw, sh, sw, 0, 0, 1, 0, width, height, width, 0, 0);
                if (r != 1) return finish(r);
                MDBG_IMG(8, irMask, width, height, width, kImgGray, resX, resY, "ImvaCDC_EC_IRImagePreprocess.tif");
                m = irMask;
                mStep = width;
            }
        }
        /* The mask has one byte per pixel: it is read without the page's
         * channel offset. */
        int status = 1;
        if (cdcDetectOutOfImageSides(arrays[0], arrays[1], arrays[2], arrays[3], m, width, height, mStep, infrared,
                                     extended, &status) < 1)
            return finish(status);
        // Limits each depth to the side's margin, with 0.16 inch more within 0.12 inch of the
        // side's ends. At 200 dpi and a margin of 0.1 the limit is 20 pixels in the middle and 52
        // in the first and last 24 lines. Each thread writes only its own side's array.
        if (marginLimit) {
            const double margins[4] = {top, bottom, left, right};
#pragma omp parallel for schedule(static, 1) num_threads(4)
            for (int s = 0; s < 4; ++s) {
                const bool across = s < 2;
                const int n = across ? width : height, along = across ? resX : resY, inward = across ? resY : resX;
                const int endZone = CdcRound(0.12 * along), cap = CdcRound(margins[s] * inward),
                          endCap = CdcRound((margins[s] + 0.16) * inward);
                for (int i = 0; i < n; ++i) {
                    const int limit = (i >= endZone && i < n - endZone) ? cap : endCap;
                    arrays[s][i] = std::min(arrays[s][i], limit);
                }
            }
        }
    }

    /* Dark-strip tests: top, bottom, left, right. */
    int dark[4] = {0, 0, 0, 0};
    {
        const int rows = std::min(height, CdcRound(resY * (top + 0.16))), rowsB = std::min(height, rows);
        const int cols = std::min(width, CdcRound(resX * (left + 0.16))), colsR = std::min(width, cols);
        struct Strip {
            const uint8_t* p;
            int w, h;
            const char *name, *flag;
        } strips[4] = {
            {page, width, rows, "Top", "nDisableBorderDetectT"},
            {page + long(height - rowsB) * bytesPerLine, width, rowsB, "Bottom", "nDisableBorderDetectB"},
            {page, cols, height, "Left", "nDisableBorderDetectL"},
            {page + long(width - colsR) * channels, colsR, height, "Right", "nDisableBorderDetectR"},
        };
        // A failed strip test counts as "no dark strip" and the erosion goes on.
        for (int s = 0; s < 4; ++s) {
            const int r = cdcDetectDarkBorder(&dark[s], strips[s].p, 8, channels, sequence, strips[s].w, strips[s].h,
                                              bytesPerLine, resX, resY);
            if (r < 1) {
                dark[s] = 0;
                IMVA_LOG(kCdcL1, kSrc, "Warning!! %s: cdcDetectDarkBorder failed!! Continue. Msg=%d.\n",
                         strips[s].name, r);
            } else {
                IMVA_LOG(kCdcL5, kSrc, "%s: cdcDetectDarkBorder detected, %s=%d.\n", strips[s].name, strips[s].flag,
                         dark[s]);
            }
        }
    }

    /* Sides in the order top, bottom, left, right; argument 3 lists top,
     * left, right, bottom. */
    const int enabled[4] = {sides[0], sides[3], sides[1], sides[2]};
    const double margin[4] = {top, bottom, left, right};
    // Describes one side to the shared erosion as lines that start at the page's edge and run
    // inwards. A side that is not enabled reports success without touching the page.
    auto side = [&](int s) {
        if (!enabled[s]) return kCdcOk;
        const bool across = s < 2, far = s == 1 || s == 3;
        const int along = across ? resX : resY, inward = across ? resY : resX;
        // Whatever the caller passes, the margin used lies between 0.02 and 0.5 inch.
        const double m = std::clamp(margin[s], 0.02, 0.5);
        CdcSideErosion e;
        e.strong = strong, e.given = given, e.colour = colour, e.across = across ? 1 : 0;
        e.out = arrays[s], e.mixed = mixed ? 1 : 0, e.darkStrip = dark[s];
        e.channels = channels, e.offsets = pos;
        // edge is the outermost pixel of the first line, lineStep leads to the next line and
        // inStep one pixel inwards. For the bottom and right sides inStep is negative, -3 on the
        // right of a three-channel page, so one routine serves all four sides.
        if (across) {
            e.edge = far ? page + long(height - 1) * bytesPerLine : page;
            e.lines = width, e.lineStep = channels, e.inStep = far ? -bytesPerLine : bytesPerLine, e.extent = height;
        } else {
            e.edge = far ? page + long(width - 1) * channels : page;
            e.lines = height, e.lineStep = bytesPerLine, e.inStep = far ? -channels : channels, e.extent = width;
        }
        // Inches become pixels with the resolution of their own direction. On a 200 by 100 dpi
        // page, distances along the top side use 200 and depths into the page 100.
        e.M = CdcRound(m * inward), e.ML = CdcRound(m * along), e.e1 = CdcRound(0.01 * inward);
        e.K = CdcRound(0.12 * along), e.Q = CdcRound(0.12 * inward), e.bg = bg, e.brightMargin = 8;
        // At 50 dpi 0.008 inch rounds to zero, hence the minimum of one pixel.
        e.R14 = CdcRound(0.14 * inward), e.b0 = std::max(1, CdcRound(0.008 * along)), e.S4 = CdcRound(0.04 * along);
        e.c0 = CdcRound(0.03 * inward), e.h2 = CdcRound(0.02 * along), e.G6 = CdcRound(0.6 * along);
        e.I1 = CdcRound(double(along)), e.d = CdcRound(0.01 * inward), e.s4 = CdcRound(0.04 * inward);
        e.r4 = CdcRound(0.04 * along), e.h2f = CdcRound(0.02 * along);
        return cdcErodeDarkBorderIndep(e);
    };
    // Adjacent sides share the corner pixels, so only opposite sides run together. Left and right
    // start after top and bottom are finished and work on the page as those left it.
    for (int pass = 0; pass < 2; ++pass) {
        int results[2];
#pragma omp parallel for schedule(static, 1) num_threads(2)
        for (int k = 0; k < 2; ++k) results[k] = side(2 * pass + k);
        /* The second side's failure is reported when both fail. */
        if (results[1] < 1) return finish(results[1]);
        // The page is changed in place, so a failure in the second pass leaves the work of the
        // first in it.
        if (results[0] < 1) return finish(results[0]);
        if (pass == 0)
            MDBG_IMG(7, page, width, height, int(bytesPerLine), dumpKind, resX, resY,
                     "ImvaCDC_cdcErodeDarkBorder-TB.tif");
    }
    // Runs only after both passes have succeeded, and only on enabled sides. The steps follow the
    // same scheme as in the erosion: along the side first, then inwards, with the page's size in
    // the inward direction as the extent.
    if (enabled[0]) CleanEdgeBlends(page, width, channels, bytesPerLine, height, channels, pos);
    if (enabled[1]) CleanEdgeBlends(page + long(height - 1) * bytesPerLine, width, channels, -bytesPerLine, height, channels, pos);
    if (enabled[2]) CleanEdgeBlends(page, height, bytesPerLine, channels, width, channels, pos);
    if (enabled[3]) CleanEdgeBlends(page + long(width - 1) * channels, height, bytesPerLine, -channels, width, channels, pos);
    MDBG_IMG(7, page, width, height, int(bytesPerLine), dumpKind, resX, resY, "ImvaCDC_cdcErodeDarkBorder-Out.tif");
    return finish(kCdcOk);
}

}  // namespace imva
