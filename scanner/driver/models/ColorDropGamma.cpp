/*
 * Reshapes a 256-entry gamma table by reading it through a computed index curve, so the results
 * are values the table already held. The two Adjust functions decide from scan mode and colour
 * filter whether to act, gather their bytes, run them through MakeSpecialGamma and scatter them
 * back in place. A 512-byte table is treated as two interleaved tables, one on the even and one on
 * the odd bytes. Settings that a function does not handle leave the table as it was.
 */
#include "ColorDropGamma.h"

#include <cmath>
#include <cstring>

namespace ovrdrv {

void MakeSpecialGamma(const uint8_t* src, uint8_t* dst, double gamma, int brightness, int contrast, int highlight,
                      int shadow) {
    int32_t t[256];
    for (int i = 0; i < 256; ++i) t[i] = i;
    const int32_t k = 255 - 2 * contrast;
    // With contrast 0, lo is the shadow and hi is 255 minus the highlight. For shadow 0 and
    // highlight 160 this gives lo 0, hi 95 and a span d of 160: input 80 becomes 80 * 255 / 160 =
    // 127, and inputs from 160 on become 255.
    const int32_t lo = int32_t(shadow & 0xFFFF) * k / 255 + contrast;
    const int32_t hi = int32_t((255 - highlight) & 0xFFFF) * k / 255 + contrast;
    int32_t d = 255 - lo - hi;
    if (d == 0) d = 1;  // every call of the models gives a positive span
    for (int32_t i = 0; i < 256; ++i) {
        int32_t v;
        if (lo >= 0 && hi >= 0) v = i < lo ? 0 : i >= 255 - hi ? 255 : (i - lo) * 255 / d;
        else if (lo >= 0) v = i < lo ? 0 : (i - lo) * 255 / d;
        else if (hi >= 0) v = i >= 255 - hi ? 255 : i * 255 / d - lo;
        else v = i * 255 / d - lo;
        t[i] = v & 0xFF;
    }
    if (brightness != 0) {
        for (int32_t& v : t) {
            v += brightness;
            v = v < 0 ? 0 : v > 255 ? 255 : v;
        }
    }
    for (int i = 0; i < 256; ++i) {
        const float ratio = float(t[i]) / 255.0f;
        t[i] = int32_t(double(255.0f * float(std::pow(double(ratio), 1.0 / gamma))) + 0.5);
        dst[i] = src[t[i] & 0xFF];
    }
}

namespace {

/* Takes every step-th byte from start into a 256-byte table and back. */
void Gather(const uint8_t* table, uint32_t start, uint32_t step, uint8_t* out) {
    // Start 0 with step 2 covers bytes 0 to 510, start 1 covers bytes 1 to 511.
    for (uint32_t i = 0; i < 256; ++i) out[i] = table[start + i * step];
}
void Scatter(const uint8_t* in, uint32_t start, uint32_t step, uint8_t* table) {
    for (uint32_t i = 0; i < 256; ++i) table[start + i * step] = in[i];
}

}  // namespace

void AdjustColorDropGamma(uint8_t* table, uint32_t size, const SCANPARAMETER_UNION* p) {
    const SCANPARAMETER_VER200& s = p->v200;
    const uint8_t filter = s.ColorFilter;
    const uint32_t mode = s.ScanMode;
    if (filter < 1 || filter > 3) return;
    const bool binary = mode == 0 || mode == 1 || mode == 3 || mode == 5;
    const bool gray = mode == 2 || mode == 0x6000002;
    if (!binary && !gray) return;
    if (size != 256 && size != 512) return;
    if (filter == 1) return;
    const uint32_t step = size == 512 ? 2 : 1;
    uint8_t src[256], dst[256];
    Gather(table, 0, step, src);
    const int brightness = binary ? 30 : 0;
    const int highlight = binary ? (filter == 2 ? 160 : 168) : (filter == 2 ? 220 : 232);
    MakeSpecialGamma(src, dst, 1.0, brightness, 0, highlight, 0);
    Scatter(dst, 0, step, table);
}

void AdjustColorDropGammaOddBytes(uint8_t* table, uint32_t size, const SCANPARAMETER_UNION* p) {
    if (size != 512) return;
    const SCANPARAMETER_VER200& s = p->v200;
    const uint8_t filter = s.ColorFilter;
    if (filter < 1 || filter > 3) return;
    int brightness = 0, highlight = 255;
    // Highlight 255 without brightness makes the curve the identity, so the table comes back
    // unchanged in these modes.
    if (s.ScanMode == 0 || s.ScanMode == 1) {
        brightness = 0;
        highlight = 255;
    } else if (s.ScanMode == 2) {
        // Indexed by the filter, which is 1 to 3 here, so entry 0 is not used.
        static const int kBrightness[4] = {0, 31, 21, 15};
        static const int kHighlight[4] = {255, 105, 71, 75};
        brightness = kBrightness[filter];
        highlight = kHighlight[filter];
    } else {
        return;
    }
    uint8_t src[256], dst[256];
    Gather(table, 1, 2, src);
    MakeSpecialGamma(src, dst, 1.0, brightness, 0, highlight, 0);
    Scatter(dst, 1, 2, table);
}

}  // namespace ovrdrv
