/*
 * Turns a colour image into gray or black and white by how far each pixel lies from the lines that
 * join the background colour to the drop colours. DoDropColor thins out the colour list, builds
 * one weight vector for each usable line, and stores and counts the smallest distance of each
 * pixel. DropColorPoints then picks two limits from that histogram, and distances between them
 * become shades. Gray goes straight into the caller's buffer, while black and white passes through
 * a temporary 8-bit plane and DoScanEye. MergeLighter stands apart and joins two finished gray
 * planes.
 */
#include "DropColorReference.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "core/ImvaMemory.h"
#include "lThreshold/lThreshold.h"

namespace dropcolor_reference {

using namespace imva;

namespace {

struct Layout {
    int first, bytes;
};

// The top bit of the scan mode is masked off first, so 0x88 reads like 8. Mode 16 has its colour
// bytes after a leading byte; a mode not listed is read as 3 bytes a pixel.
Layout LayoutOf(uint8_t scanMode) {
    switch (scanMode & 0x7F) {
        case 8: return {0, 4};
        case 16: return {1, 4};
        default: return {0, 3};
    }
}

}  // namespace

long MergeLighter(const uint8_t* pA, int32_t w, int32_t h, const uint8_t* pB, uint8_t** ppOut) {
    const int64_t n = int64_t(w) * h;
    uint8_t* out = *ppOut;
    // From 245 upwards in either plane the result is full white: 244 with 245 gives 255, 244 with
    // 100 stays 244.
    for (int64_t i = 0; i < n; ++i) out[i] = pA[i] >= 245 || pB[i] >= 245 ? 255 : std::max(pA[i], pB[i]);
    return 0;
}

long DoDropColor(const uint8_t* pSrc, int32_t lWidth, int32_t lHeight, uint16_t, int32_t Mode,
                 const uint8_t* pLabel, int32_t KeepLabel, imva::DropColorEntry* list, int32_t lColorCount, int32_t bgR,
                 int32_t bgG, int32_t bgB, int32_t keepR, int32_t keepG, int32_t keepB, int32_t Darken,
                 uint8_t** ppOut, NIDATA* pNi, long* pStatus) {
    if (lColorCount < 1 || lColorCount > 6) return -4002;
    const Layout px = LayoutOf(pNi->InImage.ScanMode);
    const int64_t N = int64_t(lWidth) * lHeight;
    // The distance table takes 4 bytes a pixel and its size is passed as 32 bits, so the product
    // is checked in 64 bits first.
    if (N < 1 || uint64_t(N) * 4 > UINT32_MAX) return -4001;
    /* The background colours leave the list; the others move down. */
    int32_t n = 0;
    for (int32_t i = 0; i < lColorCount; ++i) {
        if (list[i].R == bgR && list[i].G == bgG && list[i].B == bgB) continue;
        // The caller's own list is compacted. n never passes i, so no entry is overwritten before
        // it is read.
        list[n].R = list[i].R, list[n].G = list[i].G, list[n].B = list[i].B;
        ++n;
    }
    if (n == 0) return 1;
    int32_t slots[6][3] = {};
    for (int32_t i = 0; i < n; ++i) slots[i][0] = list[i].R, slots[i][1] = list[i].G, slots[i][2] = list[i].B;
    auto empty = [&](int i) { return !slots[i][0] && !slots[i][1] && !slots[i][2]; };
    int32_t vectors = 6;
    // Finds the smallest count after which all slots are zero. A trailing black entry therefore
    // counts as unused: red, black gives 1 vector, black, red gives 2.
    for (int32_t k = 1; k <= 5; ++k) {
        bool rest = true;
        for (int32_t j = k; j <= 5; ++j) rest &= empty(j);
        if (rest) {
            vectors = k;
            break;
        }
    }
    /* Weights at right angles to each drop line, towards the keep colour. A
     * line on which the keep colour lies has no such direction: it would
     * give every pixel the distance 0, so it drops nothing. */
    struct Vector {
        // Weights are in 1/1024 units, and t is the background's weighted sum, which puts the
        // background at distance 0.
        int32_t w[3], t;
    } v[6];
    int32_t m = 0;
    const double k[3] = {double(keepR - bgR), double(keepG - bgG), double(keepB - bgB)};
    for (int32_t i = 0; i < vectors; ++i) {
        const double d[3] = {double(slots[i][0] - bgR), double(slots[i][1] - bgG), double(slots[i][2] - bgB)};
        const double dd = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
        if (dd == 0) continue;
        const double kd = k[0] * d[0] + k[1] * d[1] + k[2] * d[2];
        double u[3];
        // Takes from the keep direction its part along the drop line. With white background, red
        // drop and black keep, u is (-255, 0, 0), w is (-1024, 0, 0) and t is -261120: a red pixel
        // gets distance 0, a black one 255.
        for (int c = 0; c < 3; ++c) u[c] = k[c] - (kd / dd) * d[c];
        const double len = std::sqrt(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]);
        if (len == 0) continue;
        Vector& e = v[m];
        for (int c = 0; c < 3; ++c) e.w[c] = int32_t(1024.0 * u[c] / len);
        if (!e.w[0] && !e.w[1] && !e.w[2]) continue;
        e.t = bgR * e.w[0] + bgG * e.w[1] + bgB * e.w[2];
        ++m;
    }
    if (m == 0) return 1;
    auto* dist = static_cast<int32_t*>(AllocateMemory(nullptr, uint32_t(N * 4), kAllocZero));
    if (!dist) return -4001;
    int32_t cap = 499;
    // Limits distances to about that of a black pixel from the nearest line, and to 499 so that
    // they index hist.
    for (int32_t i = 0; i < m; ++i) cap = std::min(cap, std::abs(v[i].t >> 10));
    int32_t hist[500] = {};
    for (int64_t p = 0; p < N; ++p) {
        const uint8_t* c = pSrc + p * px.bytes + px.first;
        int32_t best = INT32_MAX;
        // The shift comes before the absolute value and rounds down: a difference of -1 counts as
        // 1, a difference of 1 as 0.
        for (int32_t i = 0; i < m; ++i)
            best = std::min(best, std::abs((v[i].w[0] * c[0] + v[i].w[1] * c[1] + v[i].w[2] * c[2] - v[i].t) >> 10));
        best = std::min(best, cap);
        dist[p] = best;
        ++hist[best];
    }
    int32_t Max = 0, min = 0;
    DropColorPoints(hist, N, cap, &Max, &min);
    auto& out = pNi->OutImage;
    out.Gray.Mode = 2;
    /* The factor serves only distances between min and Max. */
    const int64_t F = Max > min ? int64_t(255.0 / double(Max - min) * 1024.0) : 0;
    auto grayOf = [&](int32_t D) -> int32_t {
        if (D >= Max) return 0;
        if (D <= min) return 255;
        return 255 - int32_t((int64_t(D - min) * F) >> 10);
    };
    const bool gray = out.OutMode == 2, inverse = (out.Gray.AdvDrop & 0x20) != 0;
    const bool automatic = Mode == kDropoutAuto && pLabel;
    auto keepOf = [&](int64_t p) { return pSrc[p * px.bytes + px.first + 1]; };
    long result = 0;
    if (gray) {
        uint8_t* o = *ppOut;
        const int32_t shade = 2 * Darken + 1;
        const bool darken = out.Gray.DropThreshold != 10;
        for (int64_t p = 0; p < N; ++p) {
            if (inverse) {
                // The inverse output rises towards the drop colours and ignores both label and
                // darkening.
                o[p] = uint8_t(std::clamp(Max + min - dist[p], 0, 255));
                continue;
            }
            int32_t g = pLabel && pLabel[p] == KeepLabel ? keepOf(p) : grayOf(dist[p]);
            // Darken 10 gives a shade of 21: gray 22 becomes 1, while 21 and below and pure white
            // stay.
            if (darken && g != 255 && g > shade) g -= shade;
            o[p] = uint8_t(g);
        }
    } else {
        auto* buf = static_cast<uint8_t*>(AllocateMemory(nullptr, uint32_t(N), 0));
        if (!buf) {
            FreeMemoryBlock(dist);
            return -4001;
        }
        for (int64_t p = 0; p < N; ++p) {
            const int32_t D = dist[p];
            if (automatic) {
                if (pLabel[p] == KeepLabel || D >= Max) buf[p] = 0;
                else if (D <= min) buf[p] = 255;
                else {
                    const int64_t s = (int64_t(D - min) * F) >> 10;
                    // With min 20 and Max 120, distance 42 gives s = 56 and is black under any
                    // label; distance 41 gives 53 and is black only where the label is not 0.
                    buf[p] = s > 55 || (s != 0 && pLabel[p] != 0) ? 0 : 255;
                }
            } else {
                buf[p] = uint8_t(pLabel && pLabel[p] == KeepLabel ? keepOf(p) : grayOf(D));
            }
        }
        // The input record now describes buf, since DoScanEye receives it along with that plane.
        // The source layout was taken from it earlier, and the caller finds the record changed
        // afterwards.
        auto& in = pNi->InImage;
        in.ScanMode = 2, in.BitsPerPixel = 8, in.SamplePerPixel = 1, in.BytesPerLine = uint32_t(lWidth);
        /* A line holds the whole bytes of the width, the rows the caller's
         * buffer is sized for; up to 7 pixels at the right edge are left out. */
        out.BW.Mode = 1, out.BW.BytesPerLine = uint16_t(lWidth / 8);
        /* The threshold writes a 64-bit status; long has 32 bits on i386. */
        int64_t status = *pStatus;
        const int64_t r = DoScanEye(*ppOut, buf, pNi, int32_t(in.Line), &status, 0);
        *pStatus = long(status);
        FreeMemoryBlock(buf);
        // A negative return value takes precedence; a negative status alone becomes -4000.
        if (r < 0 || *pStatus < 0) result = r < 0 ? long(r) : -4000;
    }
    FreeMemoryBlock(dist);
    return result;
}

}  // namespace dropcolor_reference
