/*
 * Decides whether a page shows a China ID card by measuring how much ink falls into fixed
 * rectangles of a small gray copy. ChinaIDCardSide drives the work: it checks the input, scales
 * the page, reduces colour to gray, marks ink per quadrant, drops lone pixels, runs four
 * morphology passes and compares the regions with their limits. Each step reads the W x H image
 * the step before it wrote, so their order is fixed. The front table is tried first, upright and
 * then turned by 180 degrees, and the rear table only if both fail. DetectChinaIDCardMain reduces
 * the same answer to card or no card.
 */
#include <cstdio>
#include <cstring>

#include "IDCard.h"
#include "core/ImvaDebug.h"
#include "core/ImvaMemory.h"
#include "Imva/ImvaMorphology.h"
#include "Imva/ImvaScale.h"

namespace imva {
namespace {

constexpr uint32_t kL1 = 1;
constexpr const char* kSrc = "DetectChinaIDCard";
constexpr const char* kFn = "DetectChinaIDCardMain";

// One rectangle of the upright card in pixels of the normalised image; all four bounds are
// inclusive.
struct Region {
    int top, bottom, left, right;
    double limit;
    bool above;  /* the ratio must exceed the limit; else stay below it */
};

// The first seven regions must be inky and the last two fairly empty. The count 9 is repeated in
// the calls and in the ratio array of ChinaIDCardSide, and a region reaching further right or down
// than the others needs larger kNeedWidth or kNeedHeight.
constexpr Region kFront[9] = {
    {42, 66, 40, 165, 0.5, true},    {79, 105, 40, 222, 0.4, true},  {118, 143, 40, 264, 0.5, true},
    {159, 186, 40, 306, 0.5, true},  {259, 283, 40, 156, 0.7, true}, {261, 285, 177, 446, 0.7, true},
    {44, 238, 320, 472, 0.3, true},  {18, 103, 246, 319, 0.3, false}, {223, 244, 47, 283, 0.3, false},
};

// Eleven regions must be inky and the last three fairly empty. These regions set the size demand:
// the largest right bound is 478 and the largest bottom 294.
constexpr Region kRear[14] = {
    {39, 106, 39, 103, 0.8, true},   {28, 61, 162, 431, 0.7, true},   {87, 127, 151, 188, 0.8, true},
    {87, 127, 216, 250, 0.8, true},  {87, 127, 282, 313, 0.7, true},  {87, 127, 348, 377, 0.8, true},
    {87, 127, 413, 447, 0.8, true},  {231, 247, 123, 189, 0.7, true}, {231, 248, 210, 328, 0.8, true},
    {272, 290, 123, 191, 0.7, true}, {272, 290, 210, 408, 0.8, true}, {152, 294, 24, 106, 0.3, false},
    {153, 203, 129, 285, 0.4, false}, {147, 292, 423, 478, 0.3, false},
};

/* The regions reach this far into the normalised image. */
constexpr int kNeedWidth = 479, kNeedHeight = 295;

// Share of the region's pixels that equal 255. The caller must have made sure that the region lies
// inside the map, as no bound is checked here.
double Ratio(const uint8_t* map, int W, int H, const Region& r, bool turned) {
    int top = r.top, bottom = r.bottom, left = r.left, right = r.right;
    // A half turn mirrors both axes, so top and bottom swap roles, as do left and right. In a 500
    // x 315 image, rows 42 to 66 become 248 to 272 and columns 40 to 165 become 334 to 459.
    if (turned) top = H - 1 - r.bottom, bottom = H - 1 - r.top, left = W - 1 - r.right, right = W - 1 - r.left;
    uint64_t ink = 0;
    for (int y = top; y <= bottom; ++y)
        for (int x = left; x <= right; ++x) ink += map[size_t(y) * W + x] == 255;
    return double(ink) / (double(right - left + 1) * (bottom - top + 1));
}

// The side matches only if all regions pass; a ratio equal to its limit fails in either direction.
bool Side(const uint8_t* map, int W, int H, const Region* regions, int count, bool turned, double* ratios) {
    bool pass = true;
    for (int k = 0; k < count; ++k) {
        // Measured even after a region has failed, because LogRatios later prints the whole array.
        ratios[k] = Ratio(map, W, H, regions[k], turned);
        pass = pass && (regions[k].above ? ratios[k] > regions[k].limit : ratios[k] < regions[k].limit);
    }
    return pass;
}

/* Region k painted with a gray level of its own, for the debug dump; the
 * map is a working image like the others, so a failed allocation fails the
 * detection. */
bool DumpRegions(const Region* regions, int count, int W, int H, int first, int step, const char* name) {
    auto* map = static_cast<uint8_t*>(AllocateMemory(nullptr, uint32_t(W) * uint32_t(H), 0x40));
    if (!map) return false;
    // The levels must fit a byte: the front call ends at 50 + 25 x 8 = 250, the rear one at 16 +
    // 16 x 13 = 224.
    for (int k = 0; k < count; ++k)
        for (int y = regions[k].top; y <= regions[k].bottom; ++y)
            memset(map + size_t(y) * W + regions[k].left, first + step * k, size_t(regions[k].right - regions[k].left + 1));
    MDBG_IMG(1, map, W, H, W, kImgGray, 50, 50, name);
    FreeMemoryBlock(map);
    return true;
}

// Each quadrant gets a threshold of its own, so uneven lighting across the page shifts the ink
// decision less than one global threshold would.
void Binarise(const uint8_t* gray, uint8_t* ink, int W, int H) {
    const int cx = W / 2, cy = H / 2;
    // Row cy and column cx belong to the upper and left quadrants, so the four neither overlap nor
    // leave a gap.
    const int rows[4][2] = {{0, cy}, {0, cy}, {cy + 1, H - 1}, {cy + 1, H - 1}};
    const int cols[4][2] = {{0, cx}, {cx + 1, W - 1}, {0, cx}, {cx + 1, W - 1}};
    for (int q = 0; q < 4; ++q) {
        uint32_t histogram[256] = {};
        uint64_t sum = 0, n = 0;
        for (int y = rows[q][0]; y <= rows[q][1]; ++y)
            for (int x = cols[q][0]; x <= cols[q][1]; ++x) {
                const uint8_t v = gray[size_t(y) * W + x];
                ++histogram[v];
                sum += v;
                ++n;
            }
        // An image one pixel wide or high has empty quadrants; skipping them avoids a division by
        // zero.
        if (n == 0) continue;
        const int32_t T = IDCardQuadrantThreshold(histogram, int32_t(sum / n));
        for (int y = rows[q][0]; y <= rows[q][1]; ++y)
            for (int x = cols[q][0]; x <= cols[q][1]; ++x)
                ink[size_t(y) * W + x] = gray[size_t(y) * W + x] < T ? 255 : 0;
    }
}

// Clears ink pixels without ink above, below, left or right; diagonal neighbours do not count, and
// the outermost rows and columns stay as they are. Working in place is sound because a cleared
// pixel had no ink among those four neighbours, so none of their decisions change.
void RemoveSpecks(uint8_t* ink, int W, int H) {
    for (int y = 1; y < H - 1; ++y)
        for (int x = 1; x < W - 1; ++x) {
            uint8_t* p = ink + size_t(y) * W + x;
            if (*p == 255 && p[-1] == 0 && p[1] == 0 && p[-W] == 0 && p[W] == 0) *p = 0;
        }
}

void LogRatios(const char* label, const double* ratios, int count) {
    for (int k = 0; k < count; ++k) MDBG(kL1, "", "", "%s[%d] = %f\n", label, k + 1, ratios[k]);
}

}  // namespace

// Starts 30 levels below the mean and moves down to a sparsely filled level. The limits 80 and 120
// are pixel counts, not shares, so they depend on the quadrant size, about 39,000 pixels in a 500
// x 315 image.
int32_t IDCardQuadrantThreshold(const uint32_t histogram[256], int32_t mean) {
    const int32_t T0 = mean - 30;
    int32_t T = T0;
    /* A mean below 31 leaves no level to test: nothing becomes ink. */
    if (T0 < 1 || histogram[T0] <= 80) return T;
    // If no lower level holds fewer than 80 pixels, T stays at T0.
    for (int32_t t = mean - 31; t >= 1; --t)
        if (histogram[t] < 80) {
            T = t;
            break;
        }
    // For a dark threshold the looser limit of 120 stops the walk earlier. With mean 110, T0 is
    // 80; if levels 80 to 71 hold 120 or more, level 70 holds 100 and level 60 is the first below
    // 80, the first walk gives 60 and this one raises it to 70.
    if (T < 90) {
        int32_t u = T0;
        while (u > 0 && histogram[u] >= 120) --u;
        // Reaching 0 means no level qualified, and the earlier T is kept.
        if (u > 0) T = u;
    }
    return T;
}

int32_t DQColor2Gray(uint8_t* pDst, const uint8_t* pSrc, int32_t weightR, int32_t weightG, int32_t weightB,
                     int32_t bitsPerPixel, int32_t filter, int32_t pixels, int32_t lines) {
    MDBG(kL1, "", "", "[%s:%d] %s In: filter=%d, lines=%d, pixels=%d\n", kSrc, __LINE__, __func__, filter, lines,
         pixels);
    // Negative dimensions count as zero, so nothing is read or written.
    const size_t count = size_t(pixels > 0 ? pixels : 0) * size_t(lines > 0 ? lines : 0);
    if (bitsPerPixel == 8) {
        if (pDst) memcpy(pDst, pSrc, count);
        MDBG(kL1, "", "", "[%s:%d] %s Out: Success - 8 bit input so bypass\n", kSrc, __LINE__, __func__);
        return 0;
    }
    // Dividing by the sum makes the weights relative: 3, 6, 1 turn the bytes 200, 100, 50 into
    // 1250 / 10 = 125. A zero sum yields 0 instead of a division by zero.
    const int32_t weights = weightR + weightG + weightB;
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* p = pSrc + 3 * i;
        if (filter >= 1 && filter <= 3)
            pDst[i] = p[filter - 1];
        else if (filter != 0)
            pDst[i] = p[0];
        else
            pDst[i] = weights ? uint8_t((weightR * p[0] + weightG * p[1] + weightB * p[2]) / weights) : 0;
    }
    MDBG(kL1, "", "", "[%s:%d] %s Out: Success\n", kSrc, __LINE__, __func__);
    return 0;
}

int32_t DetectChinaIDCardMain(const uint8_t* pSrc, int32_t lWidth, int32_t lHeight, uint16_t wResolution,
                              long* /*pStatus*/, const NIDATA* pNi) {
    int32_t side = 0;
    const int32_t result = ChinaIDCardSide(pSrc, lWidth, lHeight, wResolution, pNi, &side);
    // Failures pass through unchanged; front and rear both become 1.
    return result < 0 ? result : side != 0 ? 1 : 0;
}

// The side is set to 0 before any check, so it is defined on each return.
int32_t ChinaIDCardSide(const uint8_t* pSrc, int32_t lWidth, int32_t lHeight, uint16_t wResolution,
                        const NIDATA* pNi, int32_t* side) {
    *side = 0;
    if (!pSrc || lWidth < 0 || lHeight < 0 || !pNi) return -4003;
    const uint8_t mode = pNi->InImage.ScanMode;
    if (mode != 2 && mode != 4) return -4002;
    const bool colour = mode == 4;
    MDBG_IMG(1, pSrc, lWidth, lHeight, colour ? 3 * lWidth : lWidth, colour ? kImgColor : kImgGray, wResolution,
             wResolution, "DetectChinaIDCardMain_in.tif");
    const int32_t longer = lWidth > lHeight ? lWidth : lHeight;
    /* The longer side becomes 500 pixels (dividing by the factor longer /
     * 500 in floating point would leave 499.99... for some sizes); above a
     * factor of 20 the factor is 10. */
    int W = lWidth, H = lHeight;
    if (longer > 500 && longer / 500.0 > 20) {
        W = lWidth / 10, H = lHeight / 10;
    } else if (longer > 500) {
        // Multiplying before dividing gives the longer side exactly 500: 1011 x 638 becomes 500 x
        // 315, the shorter side rounded down. Pages of at most 500 pixels keep their size.
        W = int(int64_t(lWidth) * 500 / longer), H = int(int64_t(lHeight) * 500 / longer);
    }
    /* The regions do not fit a smaller image: it is no card. */
    if (W < kNeedWidth || H < kNeedHeight) {
        MDBG(kL1, "", "", "It's not China ID Card!\n");
        return 0;
    }
    const uint32_t size = uint32_t(W) * uint32_t(H);
    uint8_t* gray = static_cast<uint8_t*>(AllocateMemory(nullptr, size, 0x40));
    uint8_t* ink = static_cast<uint8_t*>(AllocateMemory(nullptr, size, 0x40));
    uint8_t* a = nullptr;
    uint8_t* b = nullptr;
    uint8_t* rgb = nullptr;
    int32_t result = 0;
    // Only logs and supplies the code; the caller must still break to reach the frees.
    auto lowMemory = [&](const char* what) {
        MDBG(kL1, "", "", "\n<=Out %s <DetectChinaIDCard>(Low memory!-Allocate(%s) fail!)\n[%s:%d]  \n", kFn, what,
             kSrc, __LINE__);
        return -4001;
    };
    // Runs once; the loop exists so that a failure can break to the common cleanup instead of
    // returning past it.
    do {
        if (!gray || !ink) {
            result = lowMemory("ucp50dpiGrayImg");
            break;
        }
        if (colour) {
            rgb = static_cast<uint8_t*>(AllocateMemory(nullptr, 3 * size, 0x40));
            if (!rgb) {
                result = lowMemory("ucp50dpiColorImg");
                break;
            }
            result = ImvaScaleImage(pSrc, uint32_t(lWidth), lHeight, 3 * lWidth, 4, &rgb, uint32_t(W), H, 3 * W, 4,
                                    24, kScaleBilinear);
            if (result == 0) {
                MDBG_IMG(1, rgb, W, H, 3 * W, kImgColor, 50, 50, "DetectChinaIDCard_50dpi_Scaling_Raw_2.tif");
                DQColor2Gray(gray, rgb, 3, 6, 1, 24, 0, W, H);
            }
        } else {
            result = ImvaScaleImage(pSrc, uint32_t(lWidth), lHeight, lWidth, 2, &gray, uint32_t(W), H, W, 2, 8,
                                    kScaleBilinear);
        }
        if (result != 0) {
            MDBG(kL1, "", "", "[%s:%d] %s out(ImvaScaling fail! Error:%d): \n", kSrc, __LINE__, kFn, result);
            break;
        }
        MDBG_IMG(1, gray, W, H, W, kImgGray, 50, 50, "DetectChinaIDCard_ucp50dpiGrayImg.tif");
        Binarise(gray, ink, W, H);
        MDBG_IMG(1, ink, W, H, W, kImgGray, 50, 50, "DetectChinaIDCard_ucp50dpiGrayImg_Filter_1.tif");
        RemoveSpecks(ink, W, H);
        MDBG_IMG(1, ink, W, H, W, kImgGray, 50, 50, "DetectChinaIDCard_ucp50dpiGrayImg_Filter.tif");
        a = static_cast<uint8_t*>(AllocateMemory(nullptr, size, 0x40));
        b = static_cast<uint8_t*>(AllocateMemory(nullptr, size, 0x40));
        if (!a || !b) {
            result = lowMemory("ucp50dpiGrayImg");
            break;
        }
        // The passes alternate between a and b, so source and destination differ each time and the
        // fourth result ends in b, which the region tests read.
        const uint8_t* from[4] = {ink, a, b, a};
        uint8_t* to[4] = {a, b, a, b};
        for (int k = 0; k < 4; ++k) {
            ImvaErode3x3(from[k], uint32_t(W), uint32_t(H), to[k], uint32_t(W), uint32_t(H), 0);
            char name[64];
            snprintf(name, sizeof name, "DetectChinaIDCard_Dilation_aftersobel_%d.tif", k + 1);
            MDBG_IMG(1, to[k], W, H, W, kImgGray, 50, 50, name);
        }
        if (!DumpRegions(kFront, 9, W, H, 50, 25, "DetectChinaIDCard_ucp50dpiGrayImg_ROI_ChinaIDCard_frontside.tif")) {
            result = lowMemory("ucp50dpiGrayImg");
            break;
        }
        double front[9], rear[14];
        // Both attempts write the same array, so after a failed upright test it holds the turned
        // ratios.
        bool isFront = Side(b, W, H, kFront, 9, false, front) || Side(b, W, H, kFront, 9, true, front);
        bool isRear = false;
        if (!isFront) {
            if (!DumpRegions(kRear, 14, W, H, 16, 16,
                             "DetectChinaIDCard_ucp50dpiGrayImg_ROI_ChinaIDCard_rearside.tif")) {
                result = lowMemory("ucp50dpiGrayImg");
                break;
            }
            isRear = Side(b, W, H, kRear, 14, false, rear) || Side(b, W, H, kRear, 14, true, rear);
        }
        MDBG(kL1, "", "", "==================================================\n");
        if (!isFront) MDBG(kL1, "", "", "\n");
        // The rear array is filled only when the front did not match, hence the condition on its
        // log line. When neither side matches, both sets are printed.
        if (isFront || !isRear) LogRatios("ID_Front_Avg", front, 9);
        if (!isFront) LogRatios("ID_Rear_Avg", rear, 14);
        MDBG(kL1, "", "", "IsChinaIDCardFrontSide = %d\n", isFront ? 1 : 0);
        MDBG(kL1, "", "", "IsChinaIDCardRearSide = %d\n", isRear ? 1 : 0);
        MDBG(kL1, "", "", "==================================================\n");
        if (isFront || isRear) {
            MDBG(kL1, "", "", "IsChinaIDCardFrontSide = %d\n", isFront ? 1 : 0);
            MDBG(kL1, "", "", "IsChinaIDCardRearSide = %d\n", isRear ? 1 : 0);
            MDBG(kL1, "", "", "It's China ID Card!\n");
            *side = isFront ? 1 : 2;
            result = 1;
        } else {
            MDBG(kL1, "", "", "It's not China ID Card!\n");
            result = 0;
        }
    } while (false);
    // Buffers that were not reached, such as rgb for a gray page, are still null here.
    FreeMemoryBlock(gray);
    FreeMemoryBlock(ink);
    FreeMemoryBlock(a);
    FreeMemoryBlock(b);
    FreeMemoryBlock(rgb);
    return result;
}

}  // namespace imva
