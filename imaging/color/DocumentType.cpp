/* The two document-type deciders: the band test along the page's edges and
 * the classification by detected colours. */
#include "DocumentType.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "bgp/BGP.h"
#include "core/ImvaDebug.h"
#include "core/ImvaMemory.h"

namespace imva {
namespace {

// Decides whether a scanned page is text, mixed, a photo or card-sized. Both deciders check their
// arguments, replace unusable resolutions, clear the code and status, and leave through Out, which
// logs the outcome. dtDTDocumentType_Talvio gathers a luminance histogram along the four edges and
// lets dtCheckPhoto judge it. dtDTDocumentType settles card-sized pages by their dimensions, and
// otherwise runs bgpColorDetection at the resolutions from dtToldResolution and passes the colours
// found to dtClassifyColours.
constexpr uint32_t kLogError = 0x80000001u, kLogEntry = 0x80000002u, kLogStep = 0x80000003u;

#define DT_LOG(level, src, fmt, ...) MDBG(level, "", "", "[%s:%d] %s " fmt, src, __LINE__, __func__, ##__VA_ARGS__)

/* The checks both deciders share, in their order; false with the code 0,
 * the status and the result set. */
bool CheckArguments(const char* src, const uint8_t* pSrc, int64_t bits, int64_t seq, int64_t w, int64_t h,
                    int64_t bpl, int64_t* plDocType, int64_t* plStatus, int64_t* result) {
    // Writes through whichever output pointers exist and returns false, so that a check can end
    // with a single return.
    auto fail = [&](int64_t status, int64_t r, bool log) {
        if (log) DT_LOG(kLogError, src, "Error!! Wrong parameters.\n");
        if (plDocType) *plDocType = 0;
        if (plStatus) *plStatus = status;
        *result = r;
        return false;
    };
    // The output pointers are tested first because the later failures report through them. These
    // two cases are not logged here.
    if (!plStatus) return fail(0, -4003, false);
    if (!plDocType) return fail(-1013, -4003, false);
    if (!pSrc) return fail(-1013, -4003, true);
    if (bits != 8 && bits != 24 && bits != 32) return fail(-1006, -4002, true);
    if (seq < 0 || seq > 5) return fail(-1006, -4002, true);
    /* Order 5 puts blue at byte 3, outside a 3-byte pixel. */
    if (seq == 5 && bits == 24) return fail(-1006, -4002, true);
    // A row must hold at least its pixels: 100 pixels at 24 bits need 300 bytes. Longer, padded
    // rows are accepted.
    if (w < 1 || h < 1 || bpl < (bits * w + 7) / 8) return fail(-1007, -4003, true);
    return true;
}

// Runs before the arguments are checked, so it prints the pointers themselves and does not read
// through them.
void LogIn(const char* src, const char* fn, const uint8_t* pSrc, int64_t bits, int64_t seq, int64_t w, int64_t h,
           int64_t bpl, int64_t xres, int64_t yres, const int64_t* plDocType, const int64_t* plStatus) {
    MDBG(kLogEntry, "", "", "[%s:%d] %s In\n", src, __LINE__, fn);
    MDBG(kLogEntry, "", "", "[%s:%d] %s In: pSrc=%p\n", src, __LINE__, fn, static_cast<const void*>(pSrc));
    MDBG(kLogEntry, "", "", "[%s:%d] %s In: lBitsPerPixel=%d\n", src, __LINE__, fn, int(bits));
    MDBG(kLogEntry, "", "", "[%s:%d] %s In: lChannelSeq=%d\n", src, __LINE__, fn, int(seq));
    MDBG(kLogEntry, "", "", "[%s:%d] %s In: lWidth=%d\n", src, __LINE__, fn, int(w));
    MDBG(kLogEntry, "", "", "[%s:%d] %s In: lHeight=%d\n", src, __LINE__, fn, int(h));
    MDBG(kLogEntry, "", "", "[%s:%d] %s In: lBytesPerLine=%d\n", src, __LINE__, fn, int(bpl));
    MDBG(kLogEntry, "", "", "[%s:%d] %s In: lXResolution=%d\n", src, __LINE__, fn, int(xres));
    MDBG(kLogEntry, "", "", "[%s:%d] %s In: lYResolution=%d\n", src, __LINE__, fn, int(yres));
    MDBG(kLogEntry, "", "", "[%s:%d] %s In: plDocType=%p\n", src, __LINE__, fn, static_cast<const void*>(plDocType));
    MDBG(kLogEntry, "", "", "[%s:%d] %s In: plStatus=%p\n", src, __LINE__, fn, static_cast<const void*>(plStatus));
}

// Also serves the failed argument check, where either pointer may be null; hence the two tests. It
// hands the result back so that callers can return it directly.
int64_t Out(const char* src, const char* fn, const int64_t* plDocType, const int64_t* plStatus, int64_t result) {
    if (plDocType) MDBG(kLogEntry, "", "", "[%s:%d] %s Out: plDocType[0]=%d\n", src, __LINE__, fn, int(*plDocType));
    if (plStatus) MDBG(kLogEntry, "", "", "[%s:%d] %s Out: plStatus[0]=%d\n", src, __LINE__, fn, int(*plStatus));
    MDBG(kLogEntry, "", "", "[%s:%d] %s MSGOut: %d\n", src, __LINE__, fn, int(result));
    return result;
}

// Zero and negative resolutions become 200, which keeps the later divisions and band widths
// meaningful.
void DefaultResolution(const char* src, int64_t* res) {
    if (*res > 0) return;
    DT_LOG(kLogError, src, "Warning!! Wrong resolution, use the default value 200.\n");
    *res = 200;
}

}  // namespace

// Splits the histogram into a dark and a light class, takes the mean of one class as a starting
// level and climbs to a nearby peak. A peak darker than the threshold means a photo; otherwise the
// share of pixels close to the peak decides. With 100 pixels at 40, 300 at 200 and a threshold of
// 150, the split is 40 and the peak 200; its window holds 75 percent, so the page is no photo.
PhotoCheck dtCheckPhoto(const uint64_t* hist, uint64_t count, int64_t threshold) {
    double T = 0, S = 0;
    for (int k = 0; k < 256; ++k) T += double(hist[k]), S += double(k) * double(hist[k]);
    double A = 0, C = 0, best = 0, m0 = 0, m1 = 0;
    int split = 0;
    for (int k = 0; k < 256; ++k) {
        A += double(hist[k]), C += double(k) * double(hist[k]);
        // Both classes need pixels, or a mean would divide by zero: leading empty bins are
        // skipped, and the search ends once the lower class holds everything.
        if (A == 0) continue;
        if (A == T) break;
        const double B = T - A, a = C / A, b = (S - C) / B;
        const double v = (A / T) * (B / T) * (b - a) * (b - a);
        // The strict comparison keeps the first of equal maxima, so across a gap of empty bins the
        // split stays at the gap's lower end.
        if (v > best) best = v, split = k, m0 = a, m1 = b;
    }
    const int r0 = int(m0 + 0.5), r1 = int(m1 + 0.5);
    uint64_t below = 0, above = 0;
    for (int k = 0; k < 256; ++k) (k < split ? below : above) += hist[k];
    int p = below <= above ? r1 : r0;
    // Testing 255 first keeps p + 1 inside the histogram. The climb goes down unless the next bin
    // up is higher, and it halts at the split so that the level does not cross into the other
    // class.
    if (p == 255 || hist[p + 1] <= hist[p]) {
        while (p > 0 && p != split && hist[p - 1] > hist[p]) --p;
    } else {
        while (p != split && p < 255 && hist[p + 1] > hist[p]) ++p;
    }
    PhotoCheck c{split, p, 0.0, false};
    // A dark level settles the matter, and windowShare stays 0 because it was not measured.
    if (p < threshold) {
        c.photo = true;
        return c;
    }
    uint64_t inWindow = 0;
    // The window spans 31 bins and is cut off at the ends: a level of 250 covers 235 to 255.
    for (int k = std::max(p - 15, 0); k <= std::min(p + 15, 255); ++k) inWindow += hist[k];
    c.windowShare = count ? 100.0 * double(inWindow) / double(count) : 0.0;
    c.photo = c.windowShare < 68;
    return c;
}

namespace {

/* The photo test under its own name in the log, with its entry and exit lines. */
bool CheckPhotoLogged(const char* src, const uint64_t* pulHist, uint64_t ulCount, int64_t lPhotoThreshold,
                      const int64_t* plStatus) {
    const char* fn = "dtCheckPhoto";
    int nIsPhoto = 0;
    const int* pnIsPhoto = &nIsPhoto;
    MDBG(kLogEntry, "", "", "[%s:%d] %s In\n", src, __LINE__, fn);
    MDBG(kLogEntry, "", "", "[%s:%d] %s In: pulHist=%p\n", src, __LINE__, fn, static_cast<const void*>(pulHist));
    MDBG(kLogEntry, "", "", "[%s:%d] %s In: lHistBins=%d\n", src, __LINE__, fn, 256);
    MDBG(kLogEntry, "", "", "[%s:%d] %s In: ulCount=%d\n", src, __LINE__, fn, int(ulCount));
    MDBG(kLogEntry, "", "", "[%s:%d] %s In: lPhotoThreshold=%d\n", src, __LINE__, fn, int(lPhotoThreshold));
    MDBG(kLogEntry, "", "", "[%s:%d] %s In: pnIsPhoto=%p\n", src, __LINE__, fn, static_cast<const void*>(pnIsPhoto));
    MDBG(kLogEntry, "", "", "[%s:%d] %s In: plStatus=%p\n", src, __LINE__, fn, static_cast<const void*>(plStatus));
    nIsPhoto = dtCheckPhoto(pulHist, ulCount, lPhotoThreshold).photo ? 1 : 0;
    MDBG(kLogStep, "", "", "[%s:%d] %s Out: pnIsPhoto[0]=%d\n", src, __LINE__, fn, nIsPhoto);
    MDBG(kLogStep, "", "", "[%s:%d] %s Out: plStatus[0]=%d\n", src, __LINE__, fn, 0);
    MDBG(kLogStep, "", "", "[%s:%d] %s MSGOut: %d\n", src, __LINE__, fn, 0);
    return nIsPhoto != 0;
}

}  // namespace

// Samples a frame about a tenth of an inch wide along the four edges. Only the codes 0 and 2 come
// out of it.
int64_t dtDTDocumentType_Talvio(const uint8_t* pSrc, int64_t lBitsPerPixel, int64_t lChannelSeq, int64_t lWidth,
                                int64_t lHeight, int64_t lBytesPerLine, int64_t lXResolution, int64_t lYResolution,
                                int64_t lPhotoThreshold, int64_t* plDocType, int64_t* plStatus) {
    constexpr const char* kSrc = "DTDocumentType_Talvio.c";
    LogIn(kSrc, __func__, pSrc, lBitsPerPixel, lChannelSeq, lWidth, lHeight, lBytesPerLine, lXResolution,
          lYResolution, plDocType, plStatus);
    int64_t result = 0;
    if (!CheckArguments(kSrc, pSrc, lBitsPerPixel, lChannelSeq, lWidth, lHeight, lBytesPerLine, plDocType, plStatus,
                        &result))
        return Out(kSrc, __func__, plDocType, plStatus, result);
    DefaultResolution(kSrc, &lXResolution);
    DefaultResolution(kSrc, &lYResolution);
    *plDocType = 0, *plStatus = 0;
    const int64_t bx = int64_t(double(lXResolution) * 0.2 + 0.5), by = int64_t(double(lYResolution) * 0.2 + 0.5);
    // Twice the band width is 40 pixels at 200 dpi; a page no larger than that in either direction
    // returns 0 with code 0. This comes before the threshold check, so such a page succeeds even
    // with a threshold out of range.
    if (lWidth <= bx || lHeight <= by) {
        DT_LOG(kLogError, kSrc, "Warning!! Detect range is bigger than image size. No need to check document type.\n");
        return Out(kSrc, __func__, plDocType, plStatus, 0);
    }
    if (lPhotoThreshold < 0 || lPhotoThreshold > 255) {
        DT_LOG(kLogError, kSrc, "Error!! Wrong parameters.\n");
        *plStatus = -1007;
        return Out(kSrc, __func__, plDocType, plStatus, -4003);
    }
    int64_t sw = int64_t(double(lXResolution) * 0.1 + 0.5), sh = int64_t(double(lYResolution) * 0.1 + 0.5);
    // Opposite bands may meet but must not overlap, or pixels would be counted twice.
    if (lWidth < 2 * sw) sw = lWidth / 2;
    if (lHeight < 2 * sh) sh = lHeight / 2;
    DT_LOG(kLogStep, kSrc, "lSampleWidth=%d, lSampleHeight=%d\n", int(sw), int(sh));
    // The bins must start at zero because add only increments them.
    auto* hist = static_cast<uint64_t*>(AllocateMemoryInternal(nullptr, 256 * sizeof(uint64_t), kAllocZero));
    if (!hist) {
        DT_LOG(kLogError, kSrc, "Error!!Allocate buffer failed!\n");
        *plStatus = -1012;
        return Out(kSrc, __func__, plDocType, plStatus, -4001);
    }
    const int64_t bytes = lBitsPerPixel / 8;
    // Byte positions of red, green and blue: orders 3 and 4 are reversed, order 5 starts at byte
    // 1, and the others run 0, 1, 2.
    const int r = lChannelSeq >= 3 && lChannelSeq <= 4 ? 2 : lChannelSeq == 5 ? 1 : 0;
    const int g = lChannelSeq == 5 ? 2 : 1, b = lChannelSeq >= 3 && lChannelSeq <= 4 ? 0 : lChannelSeq == 5 ? 3 : 2;
    auto add = [&](int64_t x, int64_t y) {
        const uint8_t* px = pSrc + y * lBytesPerLine + x * bytes;
        // The weights sum to 2047 and 1024 rounds the shift, so white gives 523009 >> 11 = 255 and
        // the index stays within the 256 bins.
        const unsigned l = bytes == 1 ? px[0] : (612u * px[r] + 1202u * px[g] + 233u * px[b] + 1024u) >> 11;
        ++hist[l];
    };
    uint64_t count = 0;
    for (int64_t y = 0; y < sh; ++y)
        for (int64_t x = 0; x < lWidth; ++x) add(x, y), add(x, lHeight - 1 - y), count += 2;
    // Starts below the top band and ends above the bottom one, so corners are counted once. A 1700
    // x 2200 page at 200 dpi gives 68000 pixels from the top and bottom and 86400 from the sides.
    for (int64_t y = sh; y < lHeight - sh; ++y)
        for (int64_t x = 0; x < sw; ++x) add(x, y), add(lWidth - 1 - x, y), count += 2;
    const bool photo = CheckPhotoLogged(kSrc, hist, count, lPhotoThreshold, plStatus);
    FreeMemoryInternal(hist);
    *plDocType = photo ? 2 : 0;
    return Out(kSrc, __func__, plDocType, plStatus, 0);
}

// Scales the resolution until the apparent page size fits the detector's limits. A small page gets
// lower values: 1000 x 1400 at 200 dpi measures 5 x 7 inches and is told 150. A larger one gets
// higher values until a side drops below 6 inches: 1700 x 2200 at 200 goes through 250 to 313.
void dtToldResolution(int64_t lWidth, int64_t lHeight, int64_t lXResolution, int64_t lYResolution, int64_t* plResX,
                      int64_t* plResY, bool* pbSmall) {
    int64_t rx = lXResolution, ry = lYResolution;
    double w = double(lWidth) / double(rx), h = double(lHeight) / double(ry);
    const bool small = w < 6 || h < 6 || w * h < 40;
    if (small) {
        while (w < 6 || h < 6 || w * h < 40) {
            const int64_t x = int64_t(double(rx) * 0.75 + 0.5);
            // Both new values are checked before either is stored, so the two axes step together
            // and no step goes to 49 or below.
            if (x <= 49) break;
            const int64_t y = int64_t(double(ry) * 0.75 + 0.5);
            if (y <= 49) break;
            rx = x, ry = y;
            w = double(lWidth) / double(rx), h = double(lHeight) / double(ry);
        }
    } else {
        while (w >= 6 && h >= 6) {
            rx = int64_t(double(rx) * 1.25 + 0.5), ry = int64_t(double(ry) * 1.25 + 0.5);
            w = double(lWidth) / double(rx), h = double(lHeight) / double(ry);
        }
    }
    *plResX = rx, *plResY = ry, *pbSmall = small;
}

int64_t dtClassifyColours(const BGPColorInfo* colours, int64_t count, bool small) {
    int64_t nB = 0, sB = 0, nD = 0, sD = 0, nK = 0, sK = 0, nC = 0, sC = 0;
    for (int64_t i = 0; i < count; ++i) {
        const BGPColorInfo& c = colours[i];
        const int64_t a = c.lRegionSizeRatio, q = c.lC1C2Ratio;
        // The weights sum to 1024, so y stays within 0 to 255; pure red at 200 gives 61200 >> 10 =
        // 59 and counts as dark.
        const int y = (306 * c.RGB[0] + 601 * c.RGB[1] + 117 * c.RGB[2]) >> 10;
        if (y > 191) ++nB, sB += a;
        if (y <= 95) {
            ++nD, sD += a;
            if (y <= 63 && q >= 89 && q <= 111) ++nK, sK += a;
        }
        // The groups overlap: nK is a subset of nD, and a dark colour whose ratio is 88 or less,
        // or 112 or more, enters both sD and sC.
        if (std::llabs(q - 100) > 11) ++nC, sC += a;
    }
    // The first matching rule wins, so the order of these tests is part of the result; moving one
    // changes the code of pages that satisfy several.
    if (nD >= 4 && sD >= 60 && sK > 29) return 1;
    if (!(nD >= 4 && sD >= 60) && sK > 59) return 3;
    if (small ? (nC >= 3 && sC >= 15) : (nC >= 6 && sC >= 40)) return 2;
    if (small ? (nC >= 2 && sD + sC >= 25) : (nC >= 4 && sD + sC >= 60)) return 3;
    // The light and the near-black neutral groups cannot share a colour, so the subtraction is
    // exact: seven colours with two light and one near-black leave 4, which gives text.
    if (count - nB - nK <= 4 || sB + sK > 60) return 0;
    return 2;
}

int64_t dtDTDocumentType(const uint8_t* pSrc, int64_t lBitsPerPixel, int64_t lChannelSeq, int64_t lWidth,
                         int64_t lHeight, int64_t lBytesPerLine, int64_t lXResolution, int64_t lYResolution,
                         int64_t* plDocType, int64_t* plStatus) {
    constexpr const char* kSrc = "DTDocumentType.c";
    LogIn(kSrc, __func__, pSrc, lBitsPerPixel, lChannelSeq, lWidth, lHeight, lBytesPerLine, lXResolution,
          lYResolution, plDocType, plStatus);
    int64_t result = 0;
    if (!CheckArguments(kSrc, pSrc, lBitsPerPixel, lChannelSeq, lWidth, lHeight, lBytesPerLine, plDocType, plStatus,
                        &result))
        return Out(kSrc, __func__, plDocType, plStatus, result);
    DefaultResolution(kSrc, &lXResolution);
    DefaultResolution(kSrc, &lYResolution);
    *plDocType = 0, *plStatus = 0;
    const double w = double(lWidth) / double(lXResolution), h = double(lHeight) / double(lYResolution);
    // All three limits must hold: 680 x 430 at 200 dpi is 3.4 x 2.15 inches and counts as a card,
    // while 3.8 x 3.8 inches exceeds the area of 12 and goes on to detection.
    if (w < 4 && h < 4 && w * h < 12) {
        DT_LOG(kLogError, kSrc, "Warning!!Don't process card size docs, finish. nIsCardDoc=%d\n", 1);
        *plDocType = 4;
        return Out(kSrc, __func__, plDocType, plStatus, 0);
    }
    int64_t rx = 0, ry = 0;
    bool small = false;
    dtToldResolution(lWidth, lHeight, lXResolution, lYResolution, &rx, &ry, &small);
    DT_LOG(kLogStep, kSrc, "Run bgpColorDetection with lBGPResX=%d, lBGPResY=%d.\n", int(rx), int(ry));
    BGPColorInfo colours[16];
    std::memset(colours, 0, sizeof colours);
    int64_t count = 0, status = 0;
    const int64_t r = bgpColorDetection(&count, 16, colours, pSrc, lBitsPerPixel, lChannelSeq, lWidth, lHeight,
                                        lBytesPerLine, rx, ry, 0, 50, 0, 0, 2, 0, 0, 0, 0, nullptr, 0, &status);
    *plStatus = status;
    // The detector's status has already been stored, so the caller receives it together with the
    // negative result, while the code stays 0.
    if (r < 0) {
        DT_LOG(kLogError, kSrc,
               "Error!! bgpColorDetection failed!! Using the fixed threshold, lOut=%d, lStatus=%d.\n", int(r),
               int(status));
        return Out(kSrc, __func__, plDocType, plStatus, r);
    }
    // Has to be caught here, because dtClassifyColours would return 0, text, for an empty list.
    if (count <= 0) {
        DT_LOG(kLogError, kSrc, "Warning! Can't detect any color. It high probably is belong to photo type.\n");
        *plDocType = 2;
        return Out(kSrc, __func__, plDocType, plStatus, r);
    }
    const int64_t code = dtClassifyColours(colours, count, small);
    DT_LOG(kLogStep, kSrc, "Check what doc type is it. nIsPhoto=%d, nIsMixedDoc=%d.\n", code == 2 ? 1 : 0,
           code == 0 ? 0 : 1);
    *plDocType = code;
    return Out(kSrc, __func__, plDocType, plStatus, r);
}

}  // namespace imva
