/* Colour to the engine's gray image. On the usual dark background each pixel
 * takes its brightest channel, and dark but clearly coloured pixels are
 * lifted by 20 so that they stay apart from the background; on a light
 * background in option 20 each pixel takes its darkest channel. */
#include <algorithm>

#include "core/ImvaHot.h"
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

/* One row of pixels of Step bytes (s at the first colour byte), in plain
 * byte arithmetic that vectorises. */
template <int Step, bool Minimum>
IMVA_HOT void ConvertRow(const uint8_t* __restrict s, uint8_t* __restrict g, long width) {
    for (long c = 0; c < width; ++c) {
        const uint8_t a = s[Step * c], b = s[Step * c + 1], d = s[Step * c + 2];
        const uint8_t lo = std::min(std::min(a, b), d);
        if (Minimum) {
            g[c] = lo;
        } else {
            const uint8_t hi = std::max(std::max(a, b), d);
            g[c] = uint8_t(hi - lo >= 26 && hi <= 39 ? hi + 20 : hi);
        }
    }
}

template <int Step, bool Minimum>
void ConvertRowsOf(const uint8_t* src, long width, long rows, uint8_t* gray, int first) {
#pragma omp parallel for schedule(static)
    for (long r = 0; r < rows; ++r)
        ConvertRow<Step, Minimum>(src + size_t(r) * size_t(width) * Step + first, gray + size_t(r) * size_t(width),
                                  width);
}

void ConvertRows(const uint8_t* src, long width, long rows, uint8_t* gray, Layout l, bool minimum) {
    if (l.bytes == 3)
        minimum ? ConvertRowsOf<3, true>(src, width, rows, gray, l.first)
                : ConvertRowsOf<3, false>(src, width, rows, gray, l.first);
    else
        minimum ? ConvertRowsOf<4, true>(src, width, rows, gray, l.first)
                : ConvertRowsOf<4, false>(src, width, rows, gray, l.first);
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
