/* Border trimming of an upright camera page: the paper colour from the
 * middle of a reduced copy, an opened paper mask, and border scans for the
 * bands without paper. */
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "CDFCScaleRatio.h"
#include "CropDeskewForCamera.h"
#include "Imva/ImvaBuffers.h"
#include "core/ImvaDebug.h"
#include "core/ImvaHot.h"
#include "Imva/ImvaMorphology.h"
#include "Imva/ImvaScale.h"

namespace imva {

namespace {

// Crops a camera page to the rectangle in which paper-coloured pixels are found. CDFCTrimBox
// measures on a copy reduced by CDFCScaleRatio: the histogram of the centre gives the paper value,
// a mask marks the pixels near it, and two passes of Scan walk from the borders inwards, the
// second confined to the rows and columns the first one kept. The edges are then multiplied back
// to full size. CDFCFillEdge copies that box out of the original pixels, so nothing of the
// reduction reaches the result.
constexpr const char* kSrc = "CropDeskewForCamera";

/* The centre-window histogram of one channel with its running peak
 * (values 1 to 254 only). */
void Histogram(const uint8_t* img, int32_t w, int32_t channels, int32_t ch, int32_t xL, int32_t xR, int32_t yT,
               int32_t yB, int32_t h[256], int32_t* peak, int32_t* runMax) {
    // Values 0 and 255 are counted in h but can't become the peak, so a clipped white sheet has to
    // be recognised by the caller from h[255]. An empty window leaves peak and runMax at 0.
    std::memset(h, 0, 256 * sizeof(int32_t));
    *peak = 0, *runMax = 0;
    for (int32_t y = yT; y < yB; ++y)
        for (int32_t x = xL; x < xR; ++x) {
            const uint8_t v = img[(int64_t(y) * w + x) * channels + ch];
            ++h[v];
            // The strict comparison keeps the value that reached a count first when two values end
            // level.
            if (v >= 1 && v <= 254 && h[v] > *runMax) *peak = v, *runMax = h[v];
        }
}

/* The run of empty lines fed by a border scan. */
struct Tracker {
    int32_t length = 0;
    bool inRun = false;
};

/* One border scan over lines from..to (step +1 or -1); `empty(i)` tells
 * whether line i holds no paper pixel; `edge` is the scan's starting edge. */
template <typename Empty>
int32_t Scan(int32_t from, int32_t to, int32_t step, int32_t bound, Tracker& t, bool second, Empty empty) {
    // The exit test sits at the bottom, so line `to` is scanned as well. A run of six or more
    // empty lines that lasts until there leaves the bound at `to`, which CDFCTrimBox compares
    // against.
    for (int32_t i = from;; i += step) {
        if (empty(i)) {
            if (!t.inRun) {
                t.length = 1, t.inRun = true;
            } else if (++t.length >= 6) {
                bound = i;
            }
        } else {
            if (second && t.length > 0 && (step > 0 ? i == from + t.length : i == from - t.length)) bound = i;
            t.length = 0, t.inRun = false;
        }
        if (i == to) break;
    }
    return bound;
}

// Logs and hands the status back without freeing anything, hence the release() around its calls.
int32_t ScalingFailed(int32_t status) {
    MDBG(1, "", "", "[%s:%d] %s out(ImvaScaling fail! Error:%d): \n", kSrc, __LINE__, kSrc, status);
    return status;
}

}  // namespace

// On status 0 box holds left, top, right and bottom in full-size pixels, right and bottom
// included; on other statuses it isn't written. Source rows must follow each other without
// padding. For 24-bit input the size fields in data change for a moment, so another thread must
// not use the same record meanwhile.
int32_t CDFCTrimBox(const uint8_t* source, int32_t width, int32_t height, uint16_t resolution, NIDATA* data,
                    int32_t box[4]) {
    const uint8_t bits = data->InImage.BitsPerPixel;
    if (width < 1 || height < 1) return kCDFCUnsupported;
    const int32_t ratio = CDFCScaleRatio(width, height);
    const int32_t w = width / ratio, h = height / ratio;
    MDBG(1, "", "", "[%s:%d] ScaleRatio=%d \n i50dpiW=%d\n i50dpiH=%d\n", kSrc, __LINE__, ratio, w, h);
    uint8_t *gray = nullptr, *mask = nullptr, *colour = nullptr, *eroded = nullptr;
    // Exits after this point go through here, so that the four buffers are freed whichever of them
    // were allocated.
    auto release = [&](int32_t status) {
        ImvaFreeBytes(&gray);
        ImvaFreeBytes(&mask);
        ImvaFreeBytes(&colour);
        ImvaFreeBytes(&eroded);
        return status;
    };
    const uint32_t pixels = uint32_t(w) * uint32_t(h);
    if (!ImvaAllocBytes(pixels, &gray) || !ImvaAllocBytes(pixels, &mask)) {
        MDBG(1, "", "", "\n<=Out %s <CropDeskewForCamera>(Low memory!-Allocate(ucp50dpiGrayImg) fail!)\n[%s:%d]  \n",
             "CDFCFillEdge", kSrc, __LINE__);
        return release(kCDFCNoMemory);
    }
    // These limits serve twice: as the window for the paper histogram and as the innermost lines
    // the border scans may reach. For w = 250, w / 8 is 31 and the columns run from 93 up to, not
    // including, 155.
    const int32_t xL = 3 * (w / 8), xR = 5 * (w / 8), yT = 3 * (h / 8), yB = 5 * (h / 8);
    if (bits == 8) {
        const int32_t scaled =
            ImvaScaleImage(source, uint32_t(width), height, width, 2, &gray, uint32_t(w), h, w, 2, 8, kScaleBilinear);
        if (scaled != 0) return release(ScalingFailed(scaled));
        MDBG_IMG(0, gray, w, h, w, 2, resolution, resolution, "CropDeskewCamera_50dpi_Raw_2.tif");
        int32_t hist[256], peak, runMax;
        Histogram(gray, w, 1, 0, xL, xR, yT, yB, hist, &peak, &runMax);
        ImvaSmoothHistogram(hist);
        // Walks down from the bright end and takes the first local maximum above half of runMax,
        // which dates from before smoothing. A bump of 600 at 210 therefore wins over a peak of
        // 1000 at 90. If none qualifies, the raw peak stays. The range 250 to 5 keeps c - 2 and c
        // + 2 inside the array.
        for (int32_t c = 250; c >= 5; --c)
            if (hist[c] >= hist[c + 1] && hist[c] > hist[c + 2] && hist[c] >= hist[c - 1] && hist[c] > hist[c - 2] &&
                hist[c] > runMax / 2) {
                peak = c;
                break;
            }
        for (uint32_t i = 0; i < pixels; ++i) mask[i] = std::abs(gray[i] - peak) <= 60 ? 255 : 0;
    } else if (bits == 24) {
        if (!ImvaAllocBytes(3 * pixels, &colour)) {
            MDBG(1, "", "",
                 "\n<=Out %s <CropDeskewForCamera>(Low memory!-Allocate(ucp50dpiColorImg) fail!)\n[%s:%d]  \n",
                 "CDFCFillEdge", kSrc, __LINE__);
            return release(kCDFCNoMemory);
        }
        const int32_t scaled = ImvaScaleImage(source, uint32_t(width), height, 3 * width, 4, &colour, uint32_t(w), h,
                                              3 * w, 4, 24, kScaleBilinear);
        if (scaled != 0) return release(ScalingFailed(scaled));
        MDBG_IMG(0, colour, w, h, 3 * w, 4, resolution, resolution, "CropDeskewCamera_50dpi_Scaling_Raw_2.tif");
        // The record describes the reduced image only during the gray conversion. The fields are
        // put back before the status is looked at, so the failing exit restores them too.
        const uint32_t savedW = data->InImage.Pixel, savedH = data->InImage.Line;
        data->InImage.Pixel = uint32_t(w), data->InImage.Line = uint32_t(h);
        const int32_t status = CDFCColor2Gray(gray, colour, 1, 0, 0, data);
        data->InImage.Pixel = savedW, data->InImage.Line = savedH;
        if (status != 0) {
            MDBG(1, "", "", "[%s:%d] %s out(CDFCColor2Gray fail! Error:%d): \n", kSrc, __LINE__, kSrc, status);
            return release(status);
        }
        MDBG_IMG(0, gray, w, h, w, 2, resolution, resolution, "CropDeskewCamera_50dpi_Raw2.tif");
        int32_t peaks[3];
        for (int32_t ch = 0; ch < 3; ++ch) {
            int32_t hist[256], runMax;
            Histogram(colour, w, 3, ch, xL, xR, yT, yB, hist, &peaks[ch], &runMax);
            ImvaSmoothHistogram(hist);
            int32_t count = runMax;
            // The same walk for one channel, but a fifth of runMax is enough here and level
            // neighbours are accepted.
            for (int32_t c = 250; c >= 5; --c)
                if (hist[c] >= hist[c - 2] && hist[c] >= hist[c - 1] && hist[c] >= hist[c + 1] &&
                    hist[c] >= hist[c + 2] && hist[c] > runMax / 5) {
                    peaks[ch] = c, count = hist[c];
                    break;
                }
            // Histogram leaves 255 out of its peak, so an overexposed sheet shows up here: with
            // 300 pixels at the chosen peak and 900 at 255, the channel's paper value becomes 255
            // and 195 to 255 match.
            if (count < hist[255]) peaks[ch] = 255;
        }
        for (uint32_t i = 0; i < pixels; ++i) {
            const uint8_t* p = colour + 3 * uint64_t(i);
            // One channel out of range is enough to reject a pixel, which separates paper from a
            // coloured ground of similar brightness.
            mask[i] = (std::abs(p[0] - peaks[0]) <= 60 && std::abs(p[1] - peaks[1]) <= 60 &&
                       std::abs(p[2] - peaks[2]) <= 60)
                          ? 255
                          : 0;
        }
        ImvaFreeBytes(&colour);
    } else {
        MDBG(1, "", "", "\n<=Out %s <CropDeskewForCamera>(Input mode is not support!)\n[%s:%d]  \n", "CDFCFillEdge",
             kSrc, __LINE__);
        return release(kCDFCUnsupported);
    }
    MDBG_IMG(0, mask, w, h, w, 2, resolution, resolution, "CropDeskewCamera_ucp50dpiGrayImg_Filter.tif");
    if (!ImvaAllocBytes(pixels, &eroded)) {
        MDBG(1, "", "", "\n<=Out %s <CropDeskewForCamera>(Low memory!-Allocate(ucpErosionImage) fail!)\n[%s:%d]  \n",
             "CDFCFillEdge", kSrc, __LINE__);
        return release(kCDFCNoMemory);
    }
    // Eroding first removes paper-coloured specks too small to hold the 3x3 window; dilating then
    // gives the remaining areas their extent back. The other order would fill holes and keep the
    // specks, and a single speck is enough to make a line count as not empty. The result ends up
    // in mask again.
    ImvaErode3x3(mask, uint32_t(w), uint32_t(h), eroded, uint32_t(w), uint32_t(h), 255);
    ImvaDilate3x3(eroded, uint32_t(w), uint32_t(h), mask, uint32_t(w), uint32_t(h), 255);
    MDBG_IMG(0, mask, w, h, w, 2, resolution, resolution, "CropDeskewForCamera_ucp50dpiGrayImg_Filter_2.tif");

    auto columnEmpty = [&](int32_t c, int32_t r0, int32_t r1) {
        for (int32_t r = r0; r <= r1; ++r)
            if (mask[int64_t(r) * w + c] == 255) return false;
        return true;
    };
    auto rowEmpty = [&](int32_t r, int32_t c0, int32_t c1) {
        for (int32_t c = c0; c <= c1; ++c)
            if (mask[int64_t(r) * w + c] == 255) return false;
        return true;
    };
    Tracker t;
    int32_t L = Scan(0, xL, 1, 0, t, false, [&](int32_t c) { return columnEmpty(c, 0, h - 1); });
    // The tracker is handed on from the left scan as it stands, so a run still open at xL
    // continues here. It is reset only before the rows.
    int32_t R = Scan(w - 1, xR, -1, w - 1, t, false, [&](int32_t c) { return columnEmpty(c, 0, h - 1); });
    t = Tracker{};
    int32_t T = Scan(0, yT, 1, 0, t, false, [&](int32_t r) { return rowEmpty(r, 0, w - 1); });
    int32_t B = Scan(h - 1, yB, -1, h - 1, t, false, [&](int32_t r) { return rowEmpty(r, 0, w - 1); });
    // The second pass reads these frozen values, so its four scans don't depend on each other's
    // order. Paper-coloured spots in bands already cut off no longer stop a scan.
    const int32_t L1 = L, R1 = R, T1 = T, B1 = B;
    Tracker a, b, c, d;
    L = Scan(0, xL, 1, 0, a, true, [&](int32_t col) { return columnEmpty(col, T1, B1); });
    R = Scan(w - 1, xR, -1, R1, b, true, [&](int32_t col) { return columnEmpty(col, T1, B1); });
    T = Scan(0, yT, 1, 0, c, true, [&](int32_t row) { return rowEmpty(row, L1, R1); });
    B = Scan(h - 1, yB, -1, B1, d, true, [&](int32_t row) { return rowEmpty(row, L1, R1); });

    int32_t left = 0, top = 0, right = width - 1, bottom = height - 1;
    // When the four scans all ran to their limits, no border was recognised and the whole page is
    // kept.
    if (!(L == xL && R == xR && T == yT && B == yB)) {
        left = ratio * L, top = ratio * T;
        // The division by ratio drops a remainder that must not be cut off an untrimmed side. With
        // width 1003 and ratio 4, w is 250; R = 249 would give 996, but the last column is 1002.
        right = R == w - 1 ? width - 1 : ratio * R;
        bottom = B == h - 1 ? height - 1 : ratio * B;
    }
    box[0] = left, box[1] = top, box[2] = right, box[3] = bottom;
    return release(0);
}

void CDFCTrimRows(int32_t width, int32_t height, uint8_t* rows) {
    // Asks with the height and ratio that CDFCTrimBox scales with; if the reduction there changes,
    // this must change too.
    ImvaBilinearRowsRead(uint32_t(height), height / CDFCScaleRatio(width, height), rows);
}

int32_t CDFCFillEdge(const uint8_t* source, int32_t width, int32_t height, uint16_t resolution, uint8_t* destination,
                     uint64_t capacity, int32_t* outWidth, int32_t* outHeight, NIDATA* data) {
    // Affects only the layout of the debug image; the crop goes by BitsPerPixel.
    const bool colourDump = (data->InImage.ScanMode & 0x7f) == 4;
    const uint8_t bits = data->InImage.BitsPerPixel;
    if (bits == 8 || bits == 24)
        MDBG_IMG(0, source, width, height, colourDump && bits == 24 ? 3 * width : width, colourDump && bits == 24 ? 4 : 2,
                 resolution, resolution, "CropDeskewForCamera_CDFCFillEdge_in.tif");
    if (!destination) return kCDFCNullResult;
    int32_t box[4];
    const int32_t status = CDFCTrimBox(source, width, height, resolution, data, box);
    if (status != 0) return status;
    const int32_t channels = bits == 24 ? 3 : 1, left = box[0], top = box[1];
    // Both box ends are included, hence the + 1: left 8 and right 1002 make 995 columns.
    const int32_t ow = box[2] - left + 1, oh = box[3] - top + 1;
    // The product is formed in 64 bits and compared in bytes, before the output sizes are set or a
    // row is copied.
    if (ow < 1 || oh < 1 || uint64_t(ow) * uint64_t(oh) * uint64_t(channels) > capacity) return kCDFCUnsupported;
    *outWidth = ow;
    *outHeight = oh;
    /* The rows are copied on the team: the page is large, the destination
     * often fresh memory whose first touch costs as much as the copy. */
    const size_t rowBytes = size_t(ow) * size_t(channels);
#pragma omp parallel for schedule(static) if (rowBytes * size_t(oh) >= kBlockTeamMin)
    // Iterations write separate row ranges, so they need no locking. Source rows are `width`
    // pixels apart, destination rows only `ow`.
    for (int32_t y = 0; y < oh; ++y)
        std::memcpy(destination + int64_t(y) * ow * channels,
                    source + (int64_t(top + y) * width + left) * channels, rowBytes);
    MDBG_IMG(0, destination, ow, oh, ow * channels, channels + 1, resolution, resolution,
             "CropDeskewForCamera_ucppDesImg_Crop.tif");
    return 0;
}

}  // namespace imva
