/* Background compensation: the background level re-measured in the gap above
 * a finished document and blended into the side's levels. */
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "CDCCommon.h"
#include "CDCReadData.h"

namespace imva {
namespace {

// Averages the background in a band of lines above the document's top border and mixes the result
// into the three stored levels of the current side. The band may start in the extra rows held
// above the strip and run on into the strip, so both share one row numbering. The band is clipped
// first, then the pixels close to the present level are averaged.
constexpr const char* kSrc = "CDCReadData.c";

}  // namespace

int cdcBgCompensation(CDC_BACKGROUND_INFO* bg, CDC_INPUT_INFO* in, CDC_INFO* info, uint8_t* const* src,
                      int channels, int sequence, int width, int height, int bytesPerLine) {
    IMVA_LOG(kCdcL4, kSrc, "In\n");
    const int s = in->IsRearSide != 0;
    // The negated comparisons make a NaN gap leave the levels alone too. With a YResolution of
    // 300, a gap of 0.5 and a border at 90 pass, as 0.5 + 0.3 exceeds 0.7.
    if (bg->IsLinePair[s] || in->nIsFirstStrip || in->IsPageMode || !(in->dEOPGap > 0.35) ||
        !(in->dEOPGap + double(info->nBorderPos_T_Y) / in->YResolution > 0.7))
        return kCdcOk;
    if ((channels != 1 && channels != 3 && channels != 4) || width < 1 || channels * width > bytesPerLine) {
        IMVA_LOG(kCdcL1, kSrc, "Warning!! No background.\n");
        return kCdcNoBackground;
    }
    // Without a strip the band can still come from the extra rows; the zero height keeps src from
    // being read.
    if (!src || height < 1) src = nullptr, height = 0;
    int pos[4];
    const int r = cdcGetRGBChannelSequence(channels, sequence, pos);
    if (r < 1) return r;
    const std::vector<uint8_t> all(static_cast<size_t>(width), 255);
    const uint8_t* usable = in->pPOIColFlags && in->nPOIWidth == width ? in->pPOIColFlags : all.data();
    const double rx = info->fScaleX * info->nResolution, ry = info->fScaleY * info->nResolution;
    int F = static_cast<int>(rx * 0.8 + 0.5), Hb = static_cast<int>(ry * 0.15 + 0.5);
    if (F == 0 || Hb == 0) {
        IMVA_LOG(kCdcL1, kSrc, "Warning!! No background.\n");
        return kCdcNoBackground;
    }
    int O = info->nBorderPos_T_X - F;
    // The band stays centred on the border: with the border at 100 and F = 240 it shrinks to
    // columns 0 to 199.
    if (O < 0) F = info->nBorderPos_T_X, O = 0;
    if (O + 2 * F > width) F = (width - O) / 2;
    const int top = in->pTopExImage[s] ? in->nTopExImageRows[s] : 0;
    // With ry = 300, no extra crop, 100 extra rows and the border at 200, the band covers rows 180
    // to 224 and ends 75 lines above the border.
    int P = top + info->nBorderPos_T_Y - Hb - static_cast<int>((info->dExtraCropCompensationPage + 0.25) * ry + 0.5);
    if (P < 0) Hb += P, P = 0;
    int rows = Hb;
    if (P + Hb > height + top) rows = height + top - P;
    const int bandWidth = 2 * std::max(F, 0);
    if (rows <= 0 || bandWidth == 0) {
        IMVA_LOG(kCdcL1, kSrc, "Warning!! No background.\n");
        return kCdcNoBackground;
    }
    const int C = static_cast<int>(rx * 0.5 + 0.5), c0 = (width >> 1) - (C >> 1);
    const int value = bg->backgroundVal[s], tolerance = bg->backgroundLumDiff[s] + 6;
    long sum = 0, count = 0;
#pragma omp parallel for reduction(+ : sum, count) schedule(static)
    for (int k = 0; k < rows; ++k) {
        const int j = P + k;
        const uint8_t* line = j < top ? in->pTopExImage[s] + size_t(j) * bytesPerLine : src[j - top];
        for (int x = O; x < O + bandWidth; ++x) {
            if ((x >= c0 && x < c0 + C) || !usable[x]) continue;
            const uint8_t* p = line + size_t(x) * channels;
            int v = channels == 1 ? p[0] : (306 * p[pos[0]] + 601 * p[pos[1]] + 116 * p[pos[2]]) >> 10;
            if (v >= 256) v = 255;
            // A level of 200 with a stored difference of 10 accepts values from 185 to 215, which
            // keeps clearly different pixels out of the mean.
            if (std::abs(value - v) < tolerance) {
                sum += v;
                ++count;
            }
        }
    }
    if (count > 0) {
        const int mean = int(sum / count);
        // A mean of 210 moves a level of 200 to 206. If no pixel qualified, the levels stay as
        // they were.
        auto blend = [mean](int old) { return static_cast<int>(mean * 0.6 + old * 0.4 + 0.5); };
        bg->backgroundVal[s] = blend(bg->backgroundVal[s]);
        bg->backgroundValL[s] = blend(bg->backgroundValL[s]);
        bg->backgroundValR[s] = blend(bg->backgroundValR[s]);
    }
    if (usable == all.data()) IMVA_LOG(kCdcL9, kSrc, "In: Free memory-pPOINow=%p\n", static_cast<const void*>(usable));
    IMVA_LOG(kCdcL4, kSrc, "Out: pBg->backgroundVal=%d\n", bg->backgroundVal[s]);
    IMVA_LOG(kCdcL4, kSrc, "Out: pBg->backgroundValL=%d\n", bg->backgroundValL[s]);
    IMVA_LOG(kCdcL4, kSrc, "Out: pBg->backgroundValR=%d\n", bg->backgroundValR[s]);
    IMVA_LOG(kCdcL4, kSrc, "MSGOut: %d\n", kCdcOk);
    return kCdcOk;
}

}  // namespace imva
