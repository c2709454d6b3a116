/* The background colour search of a page start, and the search for rows of
 * one uniform colour at the top or bottom of a strip (outside the scan area). */
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "CDCCommon.h"
#include "CDCGetBackground.h"
#include "CDCInfoSettings.h"

namespace imva {
namespace {

// Measures the background colour of a page start and stores it in the background record, and finds
// where uniform rows begin at one end of a strip. The colour search goes from white balance to the
// overall value, then to the left and right values or a check for black, and stores its results in
// one call at the end. The row search is independent of it and shares just the colour tolerance
// defined first.
constexpr const char* kSrc = "CDCInfoSettings.c";

}  // namespace

// Differences must stay below this value, so a reference of 100 accepts at most 4 either way. Dark
// references get less room than bright ones.
int cdcScanAreaTolerance(int v) { return v < 96 ? 3 : v <= 159 ? 5 : 6; }

int cdcFindBackgroundColor(CDC_BACKGROUND_INFO* bg, CDC_INPUT_INFO* in, int /*fullWidth*/, int rear, int useLum,
                           int useChr, int detectSide, int isLinePair, const uint8_t* background,
                           const uint8_t* work, int depth, int channels, int sequence, int width, int stride,
                           int lineSize, int workStride, int rows, int resX, int resY, int padMode,
                           const int fill[3]) {
    IMVA_LOG(kCdcL4, kSrc, "In\n");
    const int def = cdcDefaultBackgroundColor(0, 0, 0, 0, 0, 0, nullptr, nullptr, nullptr);
    const int defDiff = cdcDefaultBackgroundLumDiff(0, 0, 0, 0);
    int value = def, valueL = def, valueR = def, lumDiff = defDiff, lumVDiff = defDiff, cb = 0, cr = 0;
    int chrDiff = 128, horizontal = 1, getBackground = 0;
    // Input refused here or below returns before the storing call, the one place where bg and in
    // are handed on.
    if (!background || !work || width < 1 || channels * width > stride || lineSize < 1 ||
        channels * lineSize > workStride || rows < 1 || !in || !fill || !bg) {
        IMVA_LOG(kCdcL1, kSrc, "Warning!! No background.\n");
        return kCdcNoBackground;
    }
    if (depth != 8 || (channels != 1 && channels != 3 && channels != 4) || sequence > 5) {
        IMVA_LOG(kCdcL1, kSrc, "Error!! Wrong parameters.\n");
        return kCdcUnsupported;
    }
    int R = cdcGetWBPoint(background, depth, channels, sequence, lineSize, rows, stride, resX, resY, &cb, &cr);
    if (R < 1) return R;
    CdcBgValue v;
    R = cdcGetBackgroundValue(useLum, useChr, detectSide, cb, cr, background, work, nullptr, depth, channels,
                              sequence, lineSize, stride, lineSize, workStride, rows, resX, resY, &v);
    // Codes of 1 and above pass here, but storing asks for exactly kCdcOk. Another code from this
    // call, or from the side search, therefore skips the storing unless the line-pair step
    // replaces it.
    if (R < 1) return R;
    horizontal = v.edgeMode;
    getBackground = v.valid;
    value = v.value;
    valueL = v.valueL;
    valueR = v.valueR;
    lumDiff = v.lumDiff;
    lumVDiff = v.lumVDiff;
    chrDiff = v.chrDiff;
    if (getBackground) {
        int found = 0, l = 0, ld = 0, r = 0, rd = 0;
        R = cdcGetBackgroundValueSide(work, nullptr, depth, channels, sequence, lineSize, workStride, rows, resX,
                                      resY, value, &found, &l, &ld, &r, &rd);
        if (R == kCdcOk && found) {
            // If sides were asked for, the call above already took that into account, and its left
            // and right values are kept. This must be tested before detectSide is rewritten below.
            if (!detectSide) {
                valueL = l;
                valueR = r;
            }
            // Sides close to the overall value switch side detection on or off by their spread,
            // whatever the caller asked. A lumDiff of 50 gives T = 30, so sides of 190 and 215
            // around 200 switch it on if neither spread exceeds 50. Sides further off can only
            // switch it off.
            const int T = std::max(28, static_cast<int>(0.6 * lumDiff + 0.5));
            const bool spreadOk = lumDiff >= ld && lumDiff >= rd;
            if (std::abs(l - value) <= T && std::abs(r - value) <= T)
                detectSide = spreadOk;
            else if (!spreadOk)
                detectSide = 0;
        }
    } else {
        // Without a valid background a black one is tried. Its result is kept apart from R, so a
        // failure is logged and the search goes on.
        const int r = cdcCheckBlackBackground(background, depth, channels, sequence, lineSize, rows, stride, resX,
                                              resY, &getBackground, &value, &valueL, &valueR, 24, 6, 0.02, 0.6);
        if (r < 1) IMVA_LOG(kCdcL1, kSrc, "Warning!!Check black BG failed!!, MSGOut: %d\n", r);
    }
    std::vector<int> line;
    if (isLinePair) {
        std::vector<const uint8_t*> table(static_cast<size_t>(rows));
        for (int i = 0; i < rows; ++i) table[size_t(i)] = work + size_t(i) * workStride;
        line.assign(size_t(lineSize), 0);
        R = cdcGetLinePairsBackground(line.data(), lineSize, table.data(), depth, channels, sequence, rows,
                                      workStride, resX, resY, 0, rows);
        if (R == kCdcOk) horizontal = 0;
    }
    if (R == kCdcOk) {
        const std::vector<int> comp(static_cast<size_t>(width), 0);
        R = cdcSetBackgroundInfo(rear, detectSide, horizontal, getBackground, comp.data(), width, isLinePair,
                                 isLinePair ? line.data() : nullptr, lineSize, bg, in, value, lumDiff, lumVDiff, cb,
                                 cr, chrDiff, valueL, valueR, padMode, uint8_t(fill[0]), uint8_t(fill[1]),
                                 uint8_t(fill[2]));
    }
    IMVA_LOG(kCdcL4, kSrc, "MSGOut: %d\n", R);
    return R;
}

// Rows are counted from the near end, the bottom if fromBottom is set. *result is the number of
// rows to keep from the top, or the first row to keep when counting from the bottom. Early
// refusals with a result pointer report the whole strip.
int cdcDetectScanAreaVertical(const uint8_t* const* lines, int depth, int channels, int sequence, int width,
                              int height, int fromBottom, int checkFirstRow, int minHeight, int* result) {
    IMVA_LOG(kCdcL5, kSrc, "In\n");
    if (!lines || width < 1 || height < 1) {
        if (result) *result = fromBottom ? 0 : height;
        IMVA_LOG(kCdcL1, kSrc, "Too small document.\n");
        return kCdcTooSmall;
    }
    if (depth != 8 || (channels != 1 && channels != 3 && channels != 4) || sequence < 0 || sequence > 5) {
        if (result) *result = fromBottom ? 0 : height;
        IMVA_LOG(kCdcL1, kSrc, "Error!! Not support.\n");
        return kCdcUnsupported;
    }
    if (!result) {
        IMVA_LOG(kCdcL1, kSrc, "Error!! Wrong parameters.\n");
        return kCdcWrongParams;
    }
    // With sequence 5 the colour bytes start at offset 1. The fourth byte of a four-channel pixel
    // is left out of the comparisons.
    const int first = sequence == 5 ? 1 : 0, nColours = channels == 1 ? 1 : 3;
    auto row = [&](int k) { return lines[fromBottom ? height - 1 - k : k]; };
    auto matches = [&](const uint8_t* p, const uint8_t* ref) {
        for (int c = 0; c < nColours; ++c)
            if (std::abs(p[first + c] - ref[first + c]) >= cdcScanAreaTolerance(ref[first + c])) return false;
        return true;
    };
    auto rowMatches = [&](const uint8_t* r, const uint8_t* ref) {
        for (int x = 0; x < width; ++x)
            if (!matches(r + size_t(x) * channels, ref)) return false;
        return true;
    };
    int e = -1;
    // A near row that is itself of one colour keeps the whole strip, and the search is skipped.
    if (checkFirstRow) {
        const uint8_t* r0 = row(0);
        bool uniform = true;
        for (int c = 0; c < nColours && uniform; ++c) {
            long sum = 0;
            for (int x = 0; x < width; ++x) sum += r0[size_t(x) * channels + first + c];
            const int mean = int((sum + width / 2) / width);
            int dev = 0;
            for (int x = 0; x < width; ++x) dev = std::max(dev, std::abs(r0[size_t(x) * channels + first + c] - mean));
            uniform = dev < cdcScanAreaTolerance(mean);
        }
        if (uniform) e = height;
    }
    if (e < 0) {
        // The centre pixel of the farthest row is the reference. Following that single column back
        // to its first mismatch bounds the search cheaply before whole rows are compared.
        const uint8_t* far = row(height - 1);
        const uint8_t* ref = far + size_t(width / 2) * channels;
        int k = 0;
        for (int r = height - 2; r >= 0; --r)
            if (!matches(row(r) + size_t(width / 2) * channels, ref)) {
                k = r;
                break;
            }
        int lo, hi;
        if (!rowMatches(far, ref)) {
            lo = height - 1;
            hi = height;
        } else {
            lo = k;
            hi = height - 1;
        }
        // Row hi matches throughout, and the loop narrows the gap down to lo. This relies on the
        // matching rows running unbroken to the far end. If the far row itself fails, hi is height
        // and the loop does not run.
        while (hi > lo + 1) {
            const int mid = (lo + hi) / 2;
            if (rowMatches(row(mid), ref))
                hi = mid;
            else
                lo = mid;
        }
        // One further row is given up next to the uniform area. With height 100 and uniform rows
        // from 60 on, hi ends at 60 and e is 59; counted from the bottom, *result is 41.
        e = hi;
        if (hi > 0 && hi < height) e = hi - 1;
    }
    // An area that leaves no more than minHeight rows is not accepted, and the whole strip is
    // kept. A strip of one row also ends here, with e = 0.
    if (e <= 0 || e > height || e <= minHeight) e = height;
    *result = fromBottom ? height - e : e;
    IMVA_LOG(kCdcL5, kSrc, "Out: ScanHeight=%d\n", *result);
    IMVA_LOG(kCdcL5, kSrc, "MSGOut: %d\n", 1);
    return kCdcOk;
}

}  // namespace imva
