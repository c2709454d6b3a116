/* The single-colour dropout and keep kernels: a filter colour (a channel
 * that exceeds both others by more than the drop threshold) or an exact
 * colour with a hue tolerance, to gray or to black and white. */
#include "Color.h"
#include "ColorPixels.h"
#include "core/ImvaConvert.h"
#include "core/ImvaDebug.h"
#include "core/ImvaMemory.h"

namespace imva {
namespace {

constexpr const char* kSrc = "AdvColorDrop";

// The format must be a string literal because it is joined to the prefix at compile time.
#define CD_LOG(fn, fmt, ...) ::imva::MDBG(1, "", "", "[%s:%d] %s " fmt, kSrc, __LINE__, fn, ##__VA_ARGS__)

/* The reference colour of the exact-colour branch. */
struct Reference {
    // Hue in degrees, the rest in per cent, as RGB2HSVDegree gives them. A raw of 0 or more is a
    // channel index that the kernels copy instead of comparing hues.
    int32_t h, s, v, tol;
    int raw;
    HueWindow window;
    // The window starts with zeros because the hue is known only after the conversion in the body.
    Reference(uint8_t r, uint8_t g, uint8_t b, uint8_t t) : tol(t), window(0, 0) {
        RGB2HSVDegree(r, g, b, &h, &s, &v);
        raw = RawPrimaryChannel(s, v, tol, h);
        window = HueWindow(h, tol);
    }
    /* Whether a pixel of hue ph and saturation ps shows the reference colour.
     * Black, white and gray have hue 0 whatever they look like, so next to a
     * chromatic reference a pixel needs a saturation above 20 (the limit the
     * black-and-white dropout applies) to count: otherwise paper and text
     * would fall into every red window and slightly tinted text into any
     * other. A near-gray reference (saturation up to 4) matches by hue. */
    bool Matches(int32_t ph, int32_t ps) const { return window.Contains(ph) && (s <= 4 || ps > 20); }
};

// Text-like pixels: nearly black ones of any hue, or dim ones with little colour. (90,70,70) has s
// 22 and v 35 and counts; (90,10,10) has the same v but s 88 and does not.
bool Dark(int32_t s, int32_t v) { return v <= 19 || (s <= 39 && v <= 39); }

// Read only in the exact-colour branches (filter 4); with the other filters both rules give the
// same pixels.
enum class Rule { Drop, Keep };

// Chooses one pixel function by filter and lets WalkRows apply it to the page. Filter 0 is plain
// luminance, 4 the exact colour, and other values a channel filter. Pixels that are not replaced
// go through the level table.
long GrayKernel(const char* fn, Rule rule, const uint8_t* in, uint8_t* out, NIDATA* ni) {
    const auto& g = ni->OutImage.Gray;
    CD_LOG(fn, "In: : OutMode=%ld, ColorFilter=%d, BackgoundLevel=%d\n", long(ni->OutImage.OutMode), g.ColorFilter,
           g.BackgroundLevel);
    const LevelTable table(g.BackgroundLevel);
    const uint32_t w = ni->InImage.Pixel, rows = ni->OutImage.ImageHeight;
    const uint8_t filter = g.ColorFilter, bg = g.BackgroundColor;
    if (filter == 0) {
        WalkRows(in, out, ni, w, rows, [&](const uint8_t* p) { return table.v[Luminance(p[0], p[1], p[2])]; });
    } else if (filter == 4) {
        CD_LOG(fn, "In: RDropValue=%d, GDropValue=%d, BDropValue=%d, DropTolerance=%d\n", g.RDropValue, g.GDropValue,
               g.BDropValue, g.DropTolerance);
        const Reference ref(g.RDropValue, g.GDropValue, g.BDropValue, g.DropTolerance);
        WalkRows(in, out, ni, w, rows, [&](const uint8_t* p) -> uint8_t {
            // The channel value is the result as it stands, without the level table and before the
            // rule is looked at.
            if (ref.raw >= 0) return p[ref.raw];
            int32_t h, s, v;
            RGB2HSVDegree(p[0], p[1], p[2], &h, &s, &v);
            const bool inWindow = ref.Matches(h, s);
            if (rule == Rule::Drop) {
                // A near-gray reference has little hue to go by, so its window can also catch
                // black text. Pixels with v up to 59, a largest channel of 152 or less, are
                // therefore left in.
                if (inWindow && !(v <= 59 && ref.s <= 4)) return bg;
            } else if (!inWindow && !Dark(s, v)) {
                return bg;
            }
            return table.v[Luminance(p[0], p[1], p[2])];
        });
    } else {
        CD_LOG(fn, "In: DropThreshold=%d, \n", g.DropThreshold);
        const FilterChannels ch(filter);
        const int32_t margin = g.DropThreshold;
        WalkRows(in, out, ni, w, rows, [&](const uint8_t* p) -> uint8_t {
            // A dropped pixel becomes 255 here, not the background colour used by the exact-colour
            // branch.
            return ch.Dominates(p, margin) ? 255 : table.v[Luminance(p[0], p[1], p[2])];
        });
    }
    CD_LOG(fn, "Out, return=%d\n", 0);
    return 0;
}

// Builds a page of one byte per pixel first, then packs it with Gray2BW. The work width is eight
// times the output row length, so each packed row fills whole bytes.
long BWKernel(const char* fn, Rule rule, const uint8_t* in, uint8_t* out, NIDATA* ni) {
    const auto& bw = ni->OutImage.BW;
    CD_LOG(fn, "In: OutMode=%d, ColorFilter=%d, BackgroundLevel=%d\n", ni->OutImage.OutMode, bw.ColorFilter,
           ni->OutImage.Gray.BackgroundLevel);
    const uint32_t W = 8u * bw.BytesPerLine, rows = ni->OutImage.ImageHeight;
    const uint64_t size = uint64_t(W) * rows;
    // The size is computed in 64 bits and refused above the 32-bit limit of the allocator. An
    // empty page still asks for one byte, so a null pointer can only mean failure.
    auto* tmp = size <= UINT32_MAX ? static_cast<uint8_t*>(AllocateMemory(nullptr, uint32_t(size ? size : 1), kAllocZero))
                                   : nullptr;
    if (!tmp) return -4001;
    uint8_t t = bw.BWThreshold;
    const uint8_t filter = bw.ColorFilter, thr = bw.BWThreshold;
    if (filter == 0) {
        CD_LOG(fn, ": BWThreshold=%d\n", thr);
        WalkRows(in, tmp, ni, W, rows,
                 [&](const uint8_t* p) -> uint8_t { return Luminance(p[0], p[1], p[2]) >= thr ? 255 : 0; });
    } else if (filter == 4) {
        CD_LOG(fn, ": RDropValue=%ld, GDropValue=%ld, BDropValue=%d, DropTolerance=%d, BWThreshold=%d\n",
               long(bw.RDropValue), long(bw.GDropValue), bw.BDropValue, bw.DropTolerance, thr);
        const Reference ref(bw.RDropValue, bw.GDropValue, bw.BDropValue, bw.DropTolerance);
        // v is in per cent, so the byte threshold is rescaled to match. 128 becomes 50; a largest
        // channel of 130 gives v 50 and turns black, 131 gives 51 and turns white.
        const int32_t tp = thr * 100 / 255;
        t = uint8_t(tp);
        WalkRows(in, tmp, ni, W, rows, [&](const uint8_t* p) -> uint8_t {
            if (ref.raw >= 0) return p[ref.raw];
            int32_t h, s, v;
            RGB2HSVDegree(p[0], p[1], p[2], &h, &s, &v);
            if (rule == Rule::Drop) {
                // Unlike Matches, this has no exception for a near-gray reference, so unsaturated
                // paper and text go on to the threshold.
                if (ref.window.Contains(h) && s > 20) return 255;
                return v > tp ? 255 : 0;
            }
            // The result is two-level whatever the brightness: matching and dark pixels turn
            // black, the rest white.
            return ref.Matches(h, s) || Dark(s, v) ? 0 : 255;
        });
    } else {
        const FilterChannels ch(filter);
        const int32_t margin = bw.DropThreshold;
        WalkRows(in, tmp, ni, W, rows, [&](const uint8_t* p) -> uint8_t {
            // Only the filter's own channel is compared with the threshold. At 128 a pixel with
            // 140 in that channel turns white even if it does not dominate.
            return ch.Dominates(p, margin) || p[ch.p] >= thr ? 255 : 0;
        });
    }
    const long r = Gray2BW(out, tmp, rows, W, bw.BytesPerLine, t, bw.BackgroundColor);
    FreeMemoryBlock(tmp);
    CD_LOG(fn, "Out, return=%d\n", int(r));
    return r;
}

}  // namespace

// The branches cover the six orders of the channels, and each divides by largest minus smallest,
// which its comparisons keep above zero. (200,100,50) gives hue 20, saturation 75 and value 78.
// Integer division lets the hue reach 360: (200,10,11) gives 360 - 0, so a hue window has to
// accept both 0 and 360.
void RGB2HSVDegree(uint8_t r8, uint8_t g8, uint8_t b8, int32_t* h, int32_t* s, int32_t* v) {
    const int32_t R = r8, G = g8, B = b8;
    const int32_t mx = std::max({R, G, B}), mn = std::min({R, G, B});
    if (R > G && G >= B) *h = 60 * (G - B) / (R - B);
    else if (R > G && R >= B) *h = 360 - 60 * (B - G) / (R - G);
    else if (R > G) *h = 240 + 60 * (R - G) / (B - G);
    else if (R > B) *h = 120 - 60 * (R - B) / (G - B);
    else if (G > B) *h = 120 + 60 * (B - R) / (G - R);
    else if (R == B) *h = 0;
    else *h = 240 - 60 * (G - R) / (B - R);
    *s = mx ? 100 * (mx - mn) / mx : 0;
    *v = 100 * mx / 255;
}

long DropOutGray(const uint8_t* lpBufIn, uint8_t* lpBufOut, NIDATA* pNi) {
    return GrayKernel("DropOutGray", Rule::Drop, lpBufIn, lpBufOut, pNi);
}
long DropOutBW(const uint8_t* lpBufIn, uint8_t* lpBufOut, NIDATA* pNi) {
    return BWKernel("DropOutBW", Rule::Drop, lpBufIn, lpBufOut, pNi);
}
long KeepOnGray(const uint8_t* lpBufIn, uint8_t* lpBufOut, NIDATA* pNi) {
    return GrayKernel("KeepOnGray", Rule::Keep, lpBufIn, lpBufOut, pNi);
}
long KeepOnBW(const uint8_t* lpBufIn, uint8_t* lpBufOut, NIDATA* pNi) {
    return BWKernel("KeepOnBW", Rule::Keep, lpBufIn, lpBufOut, pNi);
}

}  // namespace imva
