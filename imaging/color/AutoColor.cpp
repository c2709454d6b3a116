/* Automatic colour detection: every pixel to hue, saturation and value, the
 * page's dominant (paper) colour, and a count of colour pixels that hang
 * together with their neighbours, weighted by the runs they continue. A page
 * whose count reaches the limit is colour; any other page is converted to
 * the gray or black-and-white form the record asks for. */
#include <algorithm>
#include <cstring>

#include "BP/BPG4.h"
#include "Color.h"
#include "core/ImvaConvert.h"
#include "core/ImvaDebug.h"
#include "core/ImvaMemory.h"
#include "core/ImvaSettings.h"
#include "Imvara.h"

namespace imva {
namespace {

constexpr const char* kSrc = "AutoColor.c";

#define AC_LOG(fmt, ...) ::imva::MDBG(1, "", "", "%d:[%s:%d] " fmt, 0, kSrc, __LINE__, ##__VA_ARGS__)

struct HSV16 {
    uint16_t h, s, v;
};

// Integer hue 0 to 360, saturation and value 0 to 100, all truncated. The branches sort out which
// channel is largest and which smallest, so no divisor is 0; equal channels end in the R == B case
// with hue and saturation 0. (200, 100, 50) gives hue 60 * 50 / 150 = 20, saturation 75 and value
// 78. Hue 360 does occur: (200, 100, 101) truncates the subtracted part to 0, which is why the hue
// histogram has 361 bins.
HSV16 ToHSV(int32_t R, int32_t G, int32_t B) {
    if (R > G && G >= B) return {uint16_t(60 * (G - B) / (R - B)), uint16_t(100 * (R - B) / R), uint16_t(100 * R / 255)};
    if (R > G && G < B && R < B)
        return {uint16_t(240 + 60 * (R - G) / (B - G)), uint16_t(100 * (B - G) / B), uint16_t(100 * B / 255)};
    if (R > G) return {uint16_t(360 - 60 * (B - G) / (R - G)), uint16_t(100 * (R - G) / R), uint16_t(100 * R / 255)};
    if (R > B) return {uint16_t(120 - 60 * (R - B) / (G - B)), uint16_t(100 * (G - B) / G), uint16_t(100 * G / 255)};
    if (B < G) return {uint16_t(120 + 60 * (B - R) / (G - R)), uint16_t(100 * (G - R) / G), uint16_t(100 * G / 255)};
    if (R == B) return {0, 0, uint16_t(100 * R / 255)};
    return {uint16_t(240 - 60 * (G - R) / (B - R)), uint16_t(100 * (B - R) / B), uint16_t(100 * B / 255)};
}

/* The first level of first..last with the largest three-bin sum. */
int32_t SmoothedPeak(const uint32_t* h, int32_t first, int32_t last) {
    // Reads one bin on either side, so first - 1 and last + 1 must exist. Ties keep the lower
    // level: a lone spike at 40 gives the same sum at 39, 40 and 41 and returns 39. An empty
    // histogram returns first.
    int32_t best = first;
    uint64_t top = 0;
    for (int32_t k = first; k <= last; ++k) {
        const uint64_t s = uint64_t(h[k - 1]) + h[k] + h[k + 1];
        if (s > top) top = s, best = k;
    }
    return best;
}

// HT is the hue distance that still counts as near the paper and T1 the floor for both saturation
// and value away from it. The other four work in pairs: Vhi with Slo, and Shi with Vlo.
struct Limits {
    int32_t HT, T1, Vhi, Slo, Shi, Vlo;
};

Limits Thresholds(bool background, int32_t ct, int32_t paperSat, int32_t paperVal) {
    Limits L{};
    if (!background) {
        // A tolerance of 0 leaves only the paper's exact hue as near. With ct 37 this branch gives
        // T1 25, Vhi and Shi 50, and Slo and Vlo 15 for paper brighter than 60, otherwise 20.
        L.HT = 0;
        L.T1 = ct <= 21 ? 10 : ct - 12;
        L.Vhi = L.Shi = ct <= 87 ? ct + 13 : 100;
        const int32_t m = paperVal > 60 ? (ct < 32 ? 10 : ct - 22) : (ct < 27 ? 10 : ct - 17);
        L.Slo = L.Vlo = m;
        return L;
    }
    // The limits are centred on the paper, half of ct to each side. With ct 37, saturation 30 and
    // value 80, h is 18: Shi 48, Slo 12 raised to 15, Vhi 98, Vlo 62.
    const int32_t S = std::max(paperSat, 15), V = std::max(paperVal, 20), h = ct >> 1;
    if (ct <= 21) L.HT = 5, L.T1 = 10;
    else L.HT = ct - 17, L.T1 = ct - 12;
    auto sum = [](int32_t v) { return std::min(v <= 15 ? 16 : v, 100); };
    auto diff = [](int32_t v) { return std::min(v <= 14 ? 15 : v, 100); };
    L.Shi = sum(S + h), L.Slo = diff(S - h), L.Vhi = sum(V + h), L.Vlo = diff(V - h);
    return L;
}

bool ColourTest(const HSV16& r, bool near, const Limits& L) {
    const int32_t s = r.s, v = r.v;
    // Near the paper's hue a pixel must exceed an upper limit in value or saturation while the
    // other stays above its lower limit; elsewhere passing T1 in both is enough.
    if (near) return (v > L.Vhi && s > L.Slo) || (s > L.Shi && v > L.Vlo);
    return (v > L.T1 && s > L.T1) || (v > L.Vhi && s > L.Slo);
}

}  // namespace

void AutoColor_DominantColor(const uint8_t* pSrc, uint16_t* pHSV, const NIDATA* pNi, int32_t* pHue, int32_t* pSat,
                             int32_t* pVal, int32_t BytesPerPixel) {
    const uint32_t w = pNi->InImage.Pixel, lines = pNi->InImage.Line;
    // A BytesPerLine that is missing or too small for the pixels falls back to tightly packed
    // rows.
    const uint64_t stride = std::max<uint64_t>(pNi->InImage.BytesPerLine, uint64_t(BytesPerPixel) * w);
    auto* rec = reinterpret_cast<HSV16*>(pHSV);
    const int64_t rows = lines;
#pragma omp parallel for schedule(static) if (uint64_t(rows) * w > 65536)
    for (int64_t y = 0; y < rows; ++y) {
        const uint8_t* s = pSrc + uint64_t(y) * stride;
        HSV16* d = rec + uint64_t(y) * w;
        for (uint32_t x = 0; x < w; ++x, s += BytesPerPixel) d[x] = ToHSV(s[0], s[1], s[2]);
    }
    uint32_t hue[361] = {}, sat[101] = {}, val[101] = {};
    const uint64_t n = uint64_t(w) * lines;
#pragma omp parallel if (n > 65536)
    {
        // Each thread counts into its own histograms and adds them under the critical section, so
        // the shared ones need no locking per pixel. The nowait is harmless because the parallel
        // region itself ends with a barrier before the peaks are read.
        uint32_t h[361] = {}, s[101] = {}, v[101] = {};
#pragma omp for schedule(static) nowait
        for (int64_t i = 0; i < int64_t(n); ++i) ++h[rec[i].h], ++s[rec[i].s], ++v[rec[i].v];
#pragma omp critical
        {
            for (int k = 0; k < 361; ++k) hue[k] += h[k];
            for (int k = 0; k < 101; ++k) sat[k] += s[k], val[k] += v[k];
        }
    }
    const int32_t paperHue = SmoothedPeak(hue, 1, 358), paperSat = SmoothedPeak(sat, 1, 98);
    int32_t paperVal = 1;
    // With a saturation peak below 6 the search is skipped and the value stays 1.
    if (paperSat >= 6) {
        int32_t run = 0;
        bool refined = false;
        for (uint64_t i = 0; i < n && !refined; ++i) {
            const HSV16& r = rec[i];
            if (r.h == paperHue && r.s == paperSat) {
                // Dark matching pixels neither extend nor break the run; a pixel of another hue or
                // saturation resets it. Runs carry over from one row to the next.
                if (r.v <= 20) continue;
                ++run;
                paperVal = r.v;
                if (run > 3) {
                    // The fourth match settles the value, which then moves to fuller bins nearby.
                    // The loop's end moves along: from 80 the scan starts at 70, and a fuller bin
                    // at 72 shortens it to end at 81.
                    for (int32_t j = paperVal - 10; j < paperVal + 10; ++j)
                        if (j >= 0 && j <= 100 && val[j] > val[paperVal]) paperVal = j;
                    refined = true;
                }
            } else {
                run = 0;
            }
        }
        // Without a run of four, the last matching value is discarded for the peak of the whole
        // page.
        if (!refined) paperVal = SmoothedPeak(val, 1, 98);
    }
    *pHue = paperHue, *pSat = paperSat, *pVal = paperVal;
}

long AutoColor(const uint8_t* pSrc, uint8_t** ppDst, NIDATA* pNi, int32_t colorthreshold, long* pStatus) {
    const auto& in = pNi->InImage;
    auto& out = pNi->OutImage;
    AC_LOG("AutoColor In - colorthreshold=%d, pNi->OutImage.OutMode=%X\n", colorthreshold, out.OutMode);
    const uint32_t w = in.Pixel, lines = in.Line;
    const uint64_t stride = std::max<uint64_t>(in.BytesPerLine, 3ull * w);
    MDBG_IMG(0, pSrc, int32_t(w), int32_t(lines), int32_t(stride), kImgColor, in.XRes, in.YRes, "autocolor_in.tif");
    int32_t ct = colorthreshold;
    // A threshold outside 1 to 99 asks for the product setting, with 37 as the starting value and
    // 117 as the ceiling.
    if (ct < 1 || ct > 99) {
        int64_t setting = 37;
        GetProductSetting(nullptr, nullptr, 8, &setting);
        ct = int32_t(std::min<int64_t>(setting, 117));
    }
    const uint64_t n = uint64_t(w) * lines;
    // With ct 37 the limit is 2368 on a large page, while 80 x 60 pixels need only 4800 / 4 =
    // 1200.
    const uint64_t limit = std::min<uint64_t>(n / 4, 64ull * uint32_t(ct));
    const bool debug = ImvaDebugWord() != 0;
    const uint64_t recBytes = n * sizeof(HSV16), copyBytes = stride * lines;
    const uint64_t counterBytes = std::max<uint64_t>(2ull * w, 2);
    auto* counters = counterBytes <= UINT32_MAX
                         ? static_cast<uint16_t*>(AllocateMemory(nullptr, uint32_t(counterBytes), kAllocZero))
                         : nullptr;
    // The copy serves only the debug image, so failing to get it does not stop the detection.
    auto* copy = debug && copyBytes <= UINT32_MAX
                     ? static_cast<uint8_t*>(AllocateMemory(nullptr, uint32_t(copyBytes ? copyBytes : 1), 0))
                     : nullptr;
    /* Every record is written before it is read: the buffer needs no clearing. */
    auto* rec = recBytes <= UINT32_MAX
                    ? static_cast<HSV16*>(AllocateMemory(nullptr, uint32_t(recBytes ? recBytes : 1), 0))
                    : nullptr;
    // One byte per pixel is less than a record takes, so the size check on rec covers this cast
    // too.
    auto* flags = rec ? static_cast<uint8_t*>(AllocateMemory(nullptr, uint32_t(n ? n : 1), 0)) : nullptr;
    auto release = [&] {
        FreeMemoryBlock(counters);
        FreeMemoryBlock(copy);
        FreeMemoryBlock(rec);
        FreeMemoryBlock(flags);
    };
    if (!rec || !counters || !flags) {
        *pStatus = -1012;
        release();
        AC_LOG("AutoColor out - Allocate Failed\n");
        return -4001;
    }
    if (copy) std::memcpy(copy, pSrc, copyBytes);
    int32_t paperHue, paperSat, paperVal;
    AutoColor_DominantColor(pSrc, reinterpret_cast<uint16_t*>(rec), pNi, &paperHue, &paperSat, &paperVal, 3);
    const bool background = (out.OutMode & 0x4000) && !(paperVal > 69 && (paperSat <= 6 || (paperVal > 79 && paperSat <= 9)));
    const Limits L = Thresholds(background, ct, paperSat, paperVal);
    // Hue distance around the circle: with HT 20, paper 10 and pixel 355 give -345, turned to 15,
    // which is near.
    auto nearTurned = [&](int32_t h) {
        int32_t d = paperHue - h;
        if (d < -L.HT) d += 360;
        else if (d > L.HT) d = 360 - d;
        return -L.HT <= d && d <= L.HT;
    };
    // No wrap here: the same pair stays at -345 and is not near, so the neighbour bit can judge a
    // pixel by other limits than the counting bit.
    auto nearPlain = [&](int32_t h) { return -L.HT <= paperHue - h && paperHue - h <= L.HT; };
    /* Per pixel, in parallel: bit 0 whether it passes the colour test,
     * bit 1 whether it may stand beside a counted pixel. */
    const int64_t rows = lines;
#pragma omp parallel for schedule(static) if (n > 65536)
    for (int64_t y = 0; y < rows; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            const HSV16& r = rec[uint64_t(y) * w + x];
            flags[uint64_t(y) * w + x] = uint8_t((ColourTest(r, nearTurned(r.h), L) ? 1 : 0) |
                                                 (r.v > 70 || ColourTest(r, nearPlain(r.h), L) ? 2 : 0));
        }
    auto at = [&](int64_t x, int64_t y) { return flags[uint64_t(y) * w + uint64_t(x)]; };
    uint64_t weighted = 0;
    bool isColour = false;
    // The margins keep the cross of two pixels up and down and one to each side inside the page;
    // fewer than 5 lines or 3 columns count nothing.
    for (int64_t y = 2; y + 3 <= int64_t(lines) && !isColour; ++y) {
        for (int64_t x = 1; x + 2 <= int64_t(w); ++x) {
            const bool counts = (at(x, y) & 1) && (at(x, y + 1) & 2) && (at(x, y + 2) & 2) && (at(x, y - 1) & 2) &&
                                (at(x, y - 2) & 2) && (at(x + 1, y) & 2) && (at(x - 1, y) & 2);
            if (!counts) {
                counters[x] = 0;
                continue;
            }
            // Before the write, counters[x] still holds the row above and counters[x - 1] already
            // this row; counters[0] stays 0. A run of three gives 1, 2, 3 and the same run below
            // it 1, 3, 5. Values under 2 are not added, so the two rows weigh 5 + 8 = 13.
            counters[x] = uint16_t(counters[x - 1] + 1 + counters[x] / 2);
            if (counters[x] >= 2) {
                weighted += counters[x];
                if (copy) {
                    uint8_t* px = copy + uint64_t(y) * stride + uint64_t(x) * 3;
                    px[0] = 0, px[1] = 255, px[2] = 0;
                }
            }
        }
        // Checked once per row, so the row that reaches the limit is still counted to its end.
        if (weighted >= limit) isColour = true;
    }
    auto dumpCopy = [&] {
        if (copy)
            MDBG_IMG(0, copy, int32_t(w), int32_t(lines), int32_t(stride), kImgColor, in.XRes, in.YRes,
                     "autocolor_out.tif");
    };
    if (isColour) {
        *pStatus = -1002;
        // A colour page gets its size and status only; nothing is written to ppDst, so the caller
        // must look at the status.
        out.ImageWidth = w;
        out.ImageHeight = lines;
        dumpCopy();
        release();
        AC_LOG("AutoColor out - Color\n");
        return 0;
    }
    if (debug) {
        out.ImageWidth = w;
        out.ImageHeight = lines;
        dumpCopy();
    }
    // The conversions below read pSrc, not the records, so the work buffers can go first.
    release();
    *pStatus = -1001;
    if (!ppDst || !*ppDst) {
        AC_LOG("AutoColor out - !Des\n");
        return 0;
    }
    if (!(out.OutMode & 3)) return 0;
    /* The converters write their own status; a converted page keeps -1001. */
    long status = 0, result;
    // Gray wins when both output bits are set.
    if (out.OutMode & 2) {
        result = GrayQuality(pSrc, ppDst, pNi, nullptr, &status);
        out.ImageWidth = w;
    } else {
        auto& bw = out.BW;
        if (bw.Mode != 0) {
            /* The dynamic threshold codes the page itself when asked to. */
            result = lThreshold(pSrc, ppDst, pNi, nullptr, &status);
        } else {
            result = Color2BW(*ppDst, pSrc, lines, uint32_t(stride), bw.BytesPerLine, bw.BWThreshold,
                              bw.BackgroundColor, bw.ColorFilter);
            if (result == 0 && (bw.Compression == 1 || bw.Compression == 2)) {
                // The coded width is the whole padded row, so 28 bytes per line make 224 pixels.
                const uint32_t cw = 8u * bw.BytesPerLine, ch = lines;
                out.ImageWidth = cw;
                out.ImageHeight = ch;
                result = SaveBWToG4Tiff(*ppDst, &cw, &ch, bw.BytesPerLine, in.XRes, in.YRes, pNi, ppDst);
            }
        }
        // Every black-and-white failure reports -1011 whatever the converter wrote; a gray failure
        // keeps its own status unless that is 0.
        if (result != 0) status = -1011;
        out.ImageWidth = 8u * bw.BytesPerLine;
    }
    out.ImageHeight = lines;
    *pStatus = result == 0 ? -1001 : (status ? status : -1011);
    AC_LOG("AutoColor out - BW, out: %d, status: %d\n", int(result), int(*pStatus));
    return result;
}

}  // namespace imva
