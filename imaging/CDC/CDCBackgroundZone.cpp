/* The background zone at the top of a page: how many lines of every column
 * show only the scanner background, and a copy of that zone with early
 * columns (dust, a corner of the document) filled from the left. */
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "CDCCommon.h"
#include "CDCGetBackground.h"

namespace imva {
namespace {

// Measures how far down from the top each column stays unchanged and reduces those depths to one
// zone height for the page. The scan fills posY, avgY is built from the finished posY, and
// comparing the two decides which columns are masked. Only a zone that passes its tests is copied
// to dst, mirrored up to the minimum height and repaired at the masked columns. A height below the
// minimum ends in kCdcNoBackground.
constexpr const char* kSrc = "CDCGetBackground.c";

// The weights add up to 256, so white stays 255 after the shift. Grey input ignores pos, which may
// therefore stay all zero.
inline int Yp(const uint8_t* p, int channels, const int pos[4]) {
    return channels == 1 ? p[0] : (77 * p[pos[0]] + 150 * p[pos[1]] + 29 * p[pos[2]]) >> 8;
}

}  // namespace

// dst needs room for the larger of wanted and the 4 % minimum in lines, since a short zone is
// extended to that minimum. bgHeight is required, isBlackDoc may be null. An unsupported mode or a
// work block that could not be had is returned as kCdcNoBackground too.
int cdcGetBackground(const uint8_t* src, uint8_t* dst, int width, int height, int depth, int channels, int sequence,
                     int srcStride, int resX, int resY, int wanted, int dstStride, int lumThreshold,
                     int chrThreshold, int* bgHeight, int* isBlackDoc) {
    IMVA_LOG(kCdcL5, kSrc, "In\n");
    if (isBlackDoc) *isBlackDoc = 0;
    if (!bgHeight) {
        IMVA_LOG(kCdcL1, kSrc, "Error!! Wrong arugments.\n");
        IMVA_LOG(kCdcL5, kSrc, "MSGOut: %d\n", kCdcWrongParams);
        return kCdcWrongParams;
    }
    *bgHeight = 0;
    const int m = CdcRound(0.04 * resY);
    const int o = resY <= 299 ? 3 : 6, u = resY <= 299 ? 2 : 4, e = resX <= 299 ? 2 : 4;
    const int removeLines = std::max(u, o);
    int v = wanted;
    if (v < m) {
        IMVA_LOG(kCdcL1, kSrc, "Warning!! - Set nBgMemHeight with MinBackgroundLines. Original nBgMemHeight=%d\n", v);
        v = m;
    }
    // The clip can push v below m again. At 300 dpi m is 12 and 6 lines are held back, so a height
    // of 15 gives v = 9, and the v >= m test further down skips the measurement.
    if (height - removeLines < v) {
        IMVA_LOG(kCdcL1, kSrc,
                 "Warning!! - nBgMemHeight > nHeight - BackgroundRemoveLines, limit the nBgMemHeight value. "
                 "Original=%d, new=%d\n",
                 v, height - removeLines);
        v = height - removeLines;
    }
    int status = kCdcNoBackground;
    int pos[4] = {0, 0, 0, 0};
    const bool modeOk = depth == 8 && (channels == 1 || channels == 3 || channels == 4) && sequence >= 0 &&
                        sequence <= 5 && (channels == 1 || cdcGetRGBChannelSequence(channels, sequence, pos) == 1);
    if (!modeOk) IMVA_LOG(kCdcL1, kSrc, "Error!! Unsopported mode.\n");
    uint8_t* mask = nullptr;
    int* posY = nullptr;
    int* avgY = nullptr;
    if (modeOk && src && dst && width > 0 && v >= m) {
        mask = static_cast<uint8_t*>(cdcBackgroundWorkBlock(__func__, uint64_t(width)));
        posY = static_cast<int*>(cdcBackgroundWorkBlock(__func__, uint64_t(width) * sizeof(int)));
        avgY = static_cast<int*>(cdcBackgroundWorkBlock(__func__, uint64_t(width) * sizeof(int)));
    }
    if (mask && posY && avgY) {
        std::fill(mask, mask + width, uint8_t(255));
        std::fill(posY, posY + width, v);
        std::fill(avgY, avgY + width, 0);
        const size_t bytes = std::min<size_t>({size_t(channels) * width, size_t(std::abs(srcStride)), size_t(dstStride)});
        // A change at n is recorded as n - o, so the scan runs o lines past v to catch edges that
        // cut into the last wanted lines. D then shrinks until both windows fit, the last line
        // read being D + 2 * u - 2.
        int D = o + v;
        while (D > 0 && D + 2 * u > height) --D;
        /* Each column is scanned down until its first change. */
#pragma omp parallel for schedule(static)
        for (int x = 0; x < width; ++x) {
            for (int n = 0; n < D; ++n) {
                // v doubles as the mark for no change yet: n stays below o + v, so a recorded
                // depth is smaller than a positive v and ends the scan.
                if (posY[size_t(x)] != v) break;
                int s1 = 0, s2 = 0, cb1 = 0, cb2 = 0, cr1 = 0, cr2 = 0;
                const uint8_t* col = src + size_t(x) * channels;
                for (int k = 0; k < u; ++k) {
                    s1 += Yp(col + size_t(n + k) * srcStride, channels, pos);
                    s2 += Yp(col + size_t(n + u + k) * srcStride, channels, pos);
                }
                const int m1 = (s1 + u / 2) / u, m2 = (s2 + u / 2) / u;
                bool change = std::abs(m1 - m2) > lumThreshold + 12;
                if (!change && channels != 1) {
                    for (int k = 0; k < u; ++k) {
                        const uint8_t* p1 = col + size_t(n + k) * srcStride;
                        const uint8_t* p2 = col + size_t(n + u + k) * srcStride;
                        // Cb and Cr are taken against the window's mean luminance, not the pixel's
                        // own. The 32768 shifts both windows by the same 128 and drops out of the
                        // difference.
                        cb1 += ((p1[pos[2]] - m1) * 144 + 32768) >> 8;
                        cb2 += ((p2[pos[2]] - m2) * 144 + 32768) >> 8;
                        cr1 += ((p1[pos[0]] - m1) * 183 + 32768) >> 8;
                        cr2 += ((p2[pos[0]] - m2) * 183 + 32768) >> 8;
                    }
                    const int b1 = (cb1 + u / 2) / u, b2 = (cb2 + u / 2) / u;
                    const int r1 = (cr1 + u / 2) / u, r2 = (cr2 + u / 2) / u;
                    change = std::abs(b1 - b2) > chrThreshold + 6 || std::abs(r1 - r2) > chrThreshold + 6;
                }
                // At 300 dpi a change at n = 40 gives a depth of 34, one at n = 4 gives 0.
                if (change) posY[size_t(x)] = std::max(0, n - o);
            }
        }
#pragma omp parallel for schedule(static)
        for (int x = 0; x < width; ++x) {
            int sum = 0, cnt = 0;
            for (int k = x - e; k <= x + e; ++k) {
                if (k == x || k < 0 || k >= width) continue;
                sum += posY[size_t(k)];
                ++cnt;
            }
            avgY[size_t(x)] = cnt ? sum / cnt : posY[size_t(x)];
        }
        const int J = CdcRound(0.1 * resY);
        int H = 0, masked = 0, x = 0;
        bool zone = false;
        for (; x < width; ++x) {
            // Short columns ahead of the first deep one do not lower H, whether they are masked or
            // not.
            if (posY[size_t(x)] >= m) {
                H = posY[size_t(x)];
                zone = true;
                ++x;
                break;
            }
            if (avgY[size_t(x)] - posY[size_t(x)] > J) {
                mask[size_t(x)] = 0;
                ++masked;
            }
        }
        if (zone) {
            for (; x < width; ++x) {
                if (posY[size_t(x)] < m && avgY[size_t(x)] - posY[size_t(x)] > J) {
                    mask[size_t(x)] = 0;
                    ++masked;
                } else {
                    // From here on a short column that is not masked does lower H: a wide obstacle
                    // shortens its neighbours too, so it does not stand out from their average.
                    H = std::min(H, posY[size_t(x)]);
                }
            }
        }
        if (zone && H >= std::max(6, CdcRound(0.02 * resY)) && masked <= CdcRound(0.3 * width)) {
            int c = std::min(v, H);
            for (int y = 0; y < c; ++y) memcpy(dst + size_t(y) * dstStride, src + size_t(y) * srcStride, bytes);
            for (int j = 0; c + j < m; ++j)
                memcpy(dst + size_t(c + j) * dstStride, dst + size_t(j < c ? c - 1 - j : 0) * dstStride, bytes);
            c = std::max(c, m);
            *bgHeight = c;
            const int pixelBytes = channels == 1 ? 1 : 3;
            // Column 0 has no left neighbour and takes the first unmasked column's pixel. This
            // must precede the fill below, which may carry column 0 on to the right.
            if (!mask[0]) {
                int good = 0;
                while (good < width && !mask[size_t(good)]) ++good;
                if (good < width)
                    for (int y = 0; y < c; ++y) {
                        uint8_t* row = dst + size_t(y) * dstStride;
                        memcpy(row, row + size_t(good) * channels, size_t(pixelBytes));
                    }
            }
            // Going left to right hands the pixel before a masked run through the whole run. With
            // four channels the fourth byte keeps its copied value.
            for (int y = 0; y < c; ++y) {
                uint8_t* row = dst + size_t(y) * dstStride;
                for (int k = 1; k < width; ++k)
                    if (!mask[size_t(k)]) memcpy(row + size_t(k) * channels, row + size_t(k - 1) * channels, size_t(pixelBytes));
            }
            status = kCdcOk;
        } else if (isBlackDoc && H >= 1) {
            // A zone that was found but rejected is judged by the rounded mean luminance of its H
            // lines. Without a zone H is 0 and the answer stays 0.
            long sum = 0;
            long count = 0;
            for (int y = 0; y < H && y < height; ++y)
                for (int k = 0; k < width; ++k, ++count) sum += Yp(src + size_t(y) * srcStride + size_t(k) * channels, channels, pos);
            *isBlackDoc = count && (sum + count / 2) / count <= 63;
        }
    }
    if (mask) IMVA_LOG(kCdcL9, kSrc, "In: Free memory-pROI=%p\n", static_cast<void*>(mask));
    cdcFree(mask);
    if (posY) IMVA_LOG(kCdcL9, kSrc, "In: Free memory-pBgPosY=%p\n", static_cast<void*>(posY));
    cdcFree(posY);
    if (avgY) IMVA_LOG(kCdcL9, kSrc, "In: Free memory-pBgPosAvgY=%p\n", static_cast<void*>(avgY));
    cdcFree(avgY);
    if (*bgHeight < m) {
        *bgHeight = 0;
        IMVA_LOG(kCdcL1, kSrc, "Warning!! No background.\n");
        status = kCdcNoBackground;
    }
    IMVA_LOG(kCdcL5, kSrc, "Out: pnBgHeight[0] = %d\n", *bgHeight);
    if (isBlackDoc) IMVA_LOG(kCdcL5, kSrc, "Out: pnIsBlackDoc[0] = %d\n", *isBlackDoc);
    IMVA_LOG(kCdcL5, kSrc, "MSGOut: %d\n", status);
    return status;
}

}  // namespace imva
