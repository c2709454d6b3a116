/* Dropout of one listed colour by a range in hue, saturation and value, so
 * that a dark stroke of a light ink's hue survives. */
#include "Color.h"
#include "ColorPixels.h"
#include "core/ImvaConvert.h"
#include "core/ImvaDebug.h"
#include "core/ImvaMemory.h"

namespace imva {
namespace {

constexpr const char* kSrc = "AdvColorDrop";

#define HR_LOG(fn, fmt, ...) ::imva::MDBG(1, "", "", "[%s:%d] %s " fmt, kSrc, __LINE__, fn, ##__VA_ARGS__)

}  // namespace

// Works in truncating integers: hue in tenths of a degree, then scaled to a circle of 0 to 1535,
// saturation and value through thousandths to 0 to 255. Pure red gives hue 0, green 1200 tenths or
// 512, blue 2400 or 1024. The truncation can make value one less than the largest channel: 200
// becomes 784 thousandths and then 199. Black divides by 1 in place of 0 and gets saturation 0.
void RGB2HSVByte(uint8_t r8, uint8_t g8, uint8_t b8, int32_t* h, int32_t* s, int32_t* v) {
    const int32_t R = r8, G = g8, B = b8;
    const int32_t mx = std::max({R, G, B}), mn = std::min({R, G, B}), d = mx - mn;
    *s = ((d * 1000) / (mx ? mx : 1)) * 255 / 1000;
    *v = ((mx * 1000) / 255) * 255 / 1000;
    // A gray has no hue; the return also keeps the zero d out of the divisions below.
    if (mx == mn) {
        *h = 0;
        return;
    }
    int32_t t = R == mx ? (G - B) * 600 / d : G == mx ? (B - R) * 600 / d + 1200 : (R - G) * 600 / d + 2400;
    // Only the red sector can go negative: magenta (255, 0, 255) gives -600, which wraps to 3000
    // and becomes hue 1280.
    if (t < 0) t += 3600;
    *h = t * 1536 / 3600;
}

// Builds the range around the listed colour with the same conversion the pixels go through, so
// both sides share one scale. The margins grow with the tolerance: at 20 a coloured entry gets 100
// thousandths of value and 108 tenths of a degree of hue each way.
void GetHSVRange(uint8_t r, uint8_t g, uint8_t b, uint8_t tolerance, HSVRange* range) {
    int32_t H, S, V;
    RGB2HSVByte(r, g, b, &H, &S, &V);
    const int32_t mx = std::max({r, g, b}), mn = std::min({r, g, b}), d = mx - mn, T = tolerance;
    const int32_t vT = (r == g && g == b) ? T * 333 / 100 : T * 500 / 100;
    // For a gray entry hue means nothing, so nearly the whole circle is taken. Hue 0 with 1790
    // each way wraps to a start of 772 and an end of 763, which leaves out only 763 to 772.
    const int32_t hT = mx == mn ? 1790 : T * 540 / 100;
    const int32_t v1000 = mx * 1000 / 255;
    // The saturation floor shrinks for weak colours: a channel spread of 25 gives 20 thousandths,
    // or 5 of 255, while a spread above 30 gives 100, or 25. Taking the minimum with S keeps the
    // listed colour itself inside the range.
    const int32_t floor = d > 30 ? 100 : (d / 10) * 10;
    range->bySatStart = uint8_t(std::min(floor * 255 / 1000, S));
    range->bySatEnd = 255;
    // With a largest channel of 200 and a coloured tolerance of 20, value runs from 784 - 100 =
    // 684 thousandths to 884, or 174 to 225. A lower bound below zero becomes 0 and the upper one
    // stops at 1000.
    const int32_t low = v1000 - vT;
    range->byValueStart = uint8_t(low >= 0 && low <= 1000 ? low * 255 / 1000 : 0);
    range->byValueEnd = uint8_t(std::min(v1000 + vT, 1000) * 255 / 1000);
    const int32_t hd = H * 3600 / 1536;
    int32_t lo = hd - hT, hi = hd + hT;
    // A window across red wraps, which leaves start above end: red at tolerance 20 gives 3492 and
    // 108, stored as 1489 and 46.
    if (lo < 0) lo += 3600;
    if (hi > 3600) hi -= 3600;
    if (lo == hi) {
        range->wHueStart = uint16_t(hi > 3599 ? 0 : (hi + 1) * 1536 / 3600);
        range->wHueEnd = uint16_t(hi * 1536 / 3600);
    } else {
        range->wHueStart = uint16_t(lo * 1536 / 3600);
        range->wHueEnd = uint16_t(hi * 1536 / 3600);
    }
}

// A start above the end means the range passes through hue 0; its two ends are then excluded,
// while in a plain range they are included. Equal hue ends or equal saturation ends match nothing.
bool InHSVRange(const HSVRange& r, int32_t h, int32_t s, int32_t v) {
    const bool hue = r.wHueEnd >= r.wHueStart ? (r.wHueStart <= h && h <= r.wHueEnd && r.wHueStart != r.wHueEnd)
                                              : (h < r.wHueEnd || h > r.wHueStart);
    return hue && r.byValueStart <= v && v <= r.byValueEnd && r.bySatStart <= s && s <= r.bySatEnd &&
           r.bySatStart != r.bySatEnd;
}

// The row count comes from OutImage.ImageHeight, which must be set before the call. Filter 4 drops
// by the HSV range, 0 drops nothing, and other values drop by channel dominance with DropThreshold
// as the margin.
long MultiDropOutGray(const uint8_t* lpBufIn, uint8_t* lpBufOut, NIDATA* pNi, const CustomDropColor* color) {
    static const char* const fn = "MultiDropOutGray";
    auto& g = pNi->OutImage.Gray;
    const uint8_t savedLevel = g.BackgroundLevel;
    const uint8_t level = color->BackgroundLevel;
    // The colour's own level stands in pNi during the call. A new early return below must put
    // savedLevel back first.
    g.BackgroundLevel = level;
    HR_LOG(fn, "In: : OutMode=%ld, ColorFilter=%d, pNi->OutImage.Gray.BackgroundLevel=%d\n",
           long(pNi->OutImage.OutMode), g.ColorFilter, level);
    const LevelTable table(level);
    const uint32_t w = pNi->InImage.Pixel, rows = pNi->OutImage.ImageHeight;
    if (g.ColorFilter == 4) {
        HSVRange range;
        GetHSVRange(color->Drop_R, color->Drop_G, color->Drop_B, color->Tolerance, &range);
        HR_LOG(fn,
               "In:\n hsvRange.wHueStart=%d\n hsvRange.wHueEnd=%d\n hsvRange.bySatStart=%d\n hsvRange.bySatEnd=%d\n "
               "hsvRange.byValueStart=%d\n hsvRange.byValueEnd=%d\n",
               range.wHueStart, range.wHueEnd, range.bySatStart, range.bySatEnd, range.byValueStart,
               range.byValueEnd);
        WalkRows(lpBufIn, lpBufOut, pNi, w, rows, [&](const uint8_t* p) -> uint8_t {
            int32_t h, s, v;
            RGB2HSVByte(p[0], p[1], p[2], &h, &s, &v);
            // A dropped pixel takes the background level itself, whereas the dominance branch
            // below writes 255.
            return InHSVRange(range, h, s, v) ? level : table.v[Luminance(p[0], p[1], p[2])];
        });
    } else if (g.ColorFilter == 0) {
        WalkRows(lpBufIn, lpBufOut, pNi, w, rows,
                 [&](const uint8_t* p) { return table.v[Luminance(p[0], p[1], p[2])]; });
    } else {
        HR_LOG(fn, "In: DropThreshold=%d, \n", g.DropThreshold);
        const FilterChannels ch(g.ColorFilter);
        const int32_t margin = g.DropThreshold;
        WalkRows(lpBufIn, lpBufOut, pNi, w, rows, [&](const uint8_t* p) -> uint8_t {
            return ch.Dominates(p, margin) ? 255 : table.v[Luminance(p[0], p[1], p[2])];
        });
    }
    g.BackgroundLevel = savedLevel;
    HR_LOG(fn, "Out, return=%d\n", 0);
    return 0;
}

// Decides each pixel as 0 or 255 in a temporary 8-bit page, which Gray2BW then turns into the
// output. The result is that of Gray2BW, or -4001 when the temporary page cannot be had.
long MultiDropOutBW(const uint8_t* lpBufIn, uint8_t* lpBufOut, NIDATA* pNi, const CustomDropColor* color) {
    static const char* const fn = "MultiDropOutBW";
    const auto& bw = pNi->OutImage.BW;
    HR_LOG(fn, "In: OutMode=%d, ColorFilter=%d, pNi->OutImage.Gray.BackgroundLevel=%d\n", pNi->OutImage.OutMode,
           bw.ColorFilter, pNi->OutImage.Gray.BackgroundLevel);
    // Eight pixels for each output byte, so the width includes the padding bits: 100 bytes per
    // line make 800 pixels.
    const uint32_t W = 8u * bw.BytesPerLine, rows = pNi->OutImage.ImageHeight;
    const uint64_t size = uint64_t(W) * rows;
    auto* tmp = size <= UINT32_MAX ? static_cast<uint8_t*>(AllocateMemory(nullptr, uint32_t(size ? size : 1), kAllocZero))
                                   : nullptr;
    if (!tmp) return -4001;
    const uint8_t thr = bw.BWThreshold;
    if (bw.ColorFilter == 4) {
        HSVRange range;
        GetHSVRange(color->Drop_R, color->Drop_G, color->Drop_B, color->Tolerance, &range);
        WalkRows(lpBufIn, tmp, pNi, W, rows, [&](const uint8_t* p) -> uint8_t {
            int32_t h, s, v;
            RGB2HSVByte(p[0], p[1], p[2], &h, &s, &v);
            // The threshold here is held against value, not luminance, so a strong colour outside
            // the range can still turn white: (200, 40, 40) has value 199 and passes a threshold
            // of 128.
            return InHSVRange(range, h, s, v) || v >= thr ? 255 : 0;
        });
    } else if (bw.ColorFilter == 0) {
        HR_LOG(fn, ": BWThreshold=%d\n", thr);
        WalkRows(lpBufIn, tmp, pNi, W, rows,
                 [&](const uint8_t* p) -> uint8_t { return Luminance(p[0], p[1], p[2]) >= thr ? 255 : 0; });
    } else {
        const FilterChannels ch(bw.ColorFilter);
        const int32_t margin = bw.DropThreshold;
        WalkRows(lpBufIn, tmp, pNi, W, rows, [&](const uint8_t* p) -> uint8_t {
            return ch.Dominates(p, margin) || p[ch.p] >= thr ? 255 : 0;
        });
    }
    const long r = Gray2BW(lpBufOut, tmp, rows, W, bw.BytesPerLine, thr, bw.BackgroundColor);
    FreeMemoryBlock(tmp);
    HR_LOG(fn, "Out, return=%d\n", int(r));
    return r;
}

}  // namespace imva
