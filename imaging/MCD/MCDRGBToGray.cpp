/* Colour to the engine's gray image. On the usual dark background each pixel
 * takes its brightest channel, and dark but clearly coloured pixels are
 * lifted by 20 so that they stay apart from the background; on a light
 * background in option 20 each pixel takes its darkest channel. */
#include "MCDCommon.h"
#include "MCDInternal.h"

namespace imva {

namespace {

constexpr const char* kSrc = "MCDRGBToGray.c";

struct Layout {
    int bytes;  /* a pixel */
    int first;  /* first colour byte */
};

Layout LayoutOf(uint8_t scanMode) {
    switch (scanMode & 0x7F) {
        case 8: return {4, 0};
        case 16: return {4, 1};
        default: return {3, 0};
    }
}

inline uint8_t MaxRule(const uint8_t* p) {
    int hi = p[0], lo = p[0];
    for (int k = 1; k < 3; ++k) {
        if (p[k] > hi) hi = p[k];
        if (p[k] < lo) lo = p[k];
    }
    if (hi - lo >= 26 && hi <= 39) return uint8_t(hi + 20);
    return uint8_t(hi);
}

inline uint8_t MinRule(const uint8_t* p) {
    int lo = p[0];
    if (p[1] < lo) lo = p[1];
    if (p[2] < lo) lo = p[2];
    return uint8_t(lo);
}

void ConvertRows(const uint8_t* src, long width, long rows, uint8_t* gray, Layout l, bool minimum) {
#pragma omp parallel for schedule(static)
    for (long r = 0; r < rows; ++r) {
        const uint8_t* s = src + size_t(r) * size_t(width) * size_t(l.bytes) + l.first;
        uint8_t* g = gray + size_t(r) * size_t(width);
        for (long c = 0; c < width; ++c, s += l.bytes) g[c] = minimum ? MinRule(s) : MaxRule(s);
    }
}

}  // namespace

long MCDRGBToGray(const uint8_t* src, long width, long height, uint8_t* pGray, const NIDATA* pNi, int option,
                  const MULTIBANDIMAGE* pMultiBand, long BandNum) {
    const MCDTimer timer;
    MCDLOG(2, "\n =>In %s <MCDRGBToGray> \n [%s:%d]  \n", __func__, kSrc, __LINE__);
    const Layout l = LayoutOf(pNi->InImage.ScanMode);
    const bool minimum = option == 20 && pNi->InImage.BackgroundColor >= 200;
    if (BandNum <= 0) {
        ConvertRows(src, width, height, pGray, l, minimum);
    } else {
        size_t row = 0;
        for (long k = 0; k < BandNum; ++k) {
            ConvertRows(pMultiBand[k].pBand, width, long(pMultiBand[k].dwLines), pGray + row * size_t(width), l,
                        minimum);
            row += pMultiBand[k].dwLines;
        }
    }
    MCDLOG(2, "\n <=Out %s <MCDRGBToGray> \n [%s:%d]  \n", __func__, kSrc, __LINE__);
    MCDLogTime(kSrc, __LINE__, timer);
    return 0;
}

}  // namespace imva
