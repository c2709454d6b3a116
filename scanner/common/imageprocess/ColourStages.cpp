/* Stages that change the colour representation: depth doubling, colour to
 * gray, and the conversions between RGB and the scanners' YCC transfers. */
#include <algorithm>
#include <cstring>
#include <new>

#include "StageFunctions.h"

namespace ovrshared {
namespace stages {

namespace {

/* The four fixed-point coefficients (scale 2000) of the YCC stages. */
struct YccCoefficients {
    // rr carries Cr into red and bb carries Cb into blue; green takes both, Cr through gr and Cb
    // through gb.
    int32_t rr, gr, gb, bb;
};

// Derives the YCC to RGB factors from the luma weights, scaled by 2000 so that the pixel loops
// stay in integers. Weights of 0.299, 0.587 and 0.114 give about 2804, -1428, -688 and 3544. kg is
// a divisor, so it must not be zero.
YccCoefficients Coefficients(double kr, double kg, double kb) {
    return {int32_t((2 - 2 * kr) * 2000), int32_t((-2 * (kr - kr * kr) / kg) * 2000),
            int32_t((-2 * (kb - kb * kb) / kg) * 2000), int32_t((2 - 2 * kb) * 2000)};
}

uint8_t Clamp(int32_t v) { return uint8_t(v < 0 ? 0 : v > 255 ? 255 : v); }

// Writes each byte twice, which multiplies it by 257 as a 16-bit sample: 0 stays 0 and 255 becomes
// 65535. Both bytes are equal, so the result is the same in either byte order.
void Double(CImageProcess_StageInformation& s) {
    const uint32_t n = s.dwInputSize;
    if (!Output(s, 2 * n)) return;
    const uint8_t* in = s.pInput;
    uint8_t* out = s.pOutput;
    for (uint32_t i = 0; i < n; ++i) out[2 * i] = out[2 * i + 1] = in[i];
}

// Either one channel is picked (single, channel) or the weight tables are used; weight[c][v] is
// value v times the coefficient of channel c, scaled by 10000.
struct GrayState : StagePrivate {
    bool single = false;
    uint32_t channel = 0;
    uint32_t weight[3][256] = {};
};

// Shared loop of the 8-bit and 16-bit gray stages; Twice repeats the gray byte in the manner of
// Double. Bytes after the last whole pixel are ignored.
template <bool Twice>
void ToGray(CImageProcess_StageInformation& s) {
    const uint32_t pixels = s.dwInputSize / 3;
    if (!Output(s, Twice ? 2 * pixels : pixels)) return;
    const GrayState& g = s.Private<GrayState>();
    const uint8_t* in = s.pInput;
    uint8_t* out = s.pOutput;
    for (uint32_t p = 0; p < pixels; ++p, in += 3) {
        // Three lookups and one division replace the floating-point sum. With weights 0.25, 0.5
        // and 0.25 the pixel (100, 200, 50) sums to 250000 + 1000000 + 125000, and dividing by
        // 10000 gives 137. No clamp follows, so the coefficients must not add up to more than 1.
        const uint8_t v = g.single ? in[g.channel]
                                   : uint8_t((g.weight[0][in[0]] + g.weight[1][in[1]] + g.weight[2][in[2]]) / 10000);
        if (Twice) {
            out[2 * p] = out[2 * p + 1] = v;
        } else {
            out[p] = v;
        }
    }
}

struct Kv9State : StagePrivate {
    YccCoefficients c;
};

struct BrakkState : StagePrivate {
    YccCoefficients c;
    /* Table of -384..639, clamped or through the colour's gamma table. */
    uint8_t lut[3][1024];
};

// Shifts a signed colour value into the table, so -384 reads entry 0 and 0 reads entry 384. Values
// outside the table's span are first pulled to its ends, which keeps every index inside the 1024
// entries.
uint8_t Lut(const uint8_t* lut, int32_t index) { return lut[std::min(std::max(index, -384), 639) + 384]; }

}  // namespace

void InitC24ToC48(CImageProcess_StageInformation&) {}
void ResetC24ToC48(CImageProcess_StageInformation&) {}
void DoC24ToC48(CImageProcess_StageInformation& s) { Double(s); }
void InitG8ToG16(CImageProcess_StageInformation&) {}
void ResetG8ToG16(CImageProcess_StageInformation&) {}
void DoG8ToG16(CImageProcess_StageInformation& s) { Double(s); }

// Builds the lookup tables once from the record. Nothing in them depends on the page, which is why
// the matching reset is empty.
void InitC24ToGray(CImageProcess_StageInformation& s) {
    const auto& r = s.Parameter<CImageProcess_Parameter_C24ToGray>();
    auto* g = new (std::nothrow) GrayState();
    if (!g) return s.Fail(kStatusMemory, kLongMemory);
    s.pPrivateData.reset(g);
    /* Filters 1 to 3 take one channel; any other value weighs the three. */
    if (r.ColorFilter >= 1 && r.ColorFilter <= 3) {
        g->single = true;
        g->channel = r.ColorFilter - 1u;
        return;
    }
    const double coefficient[3] = {r.CofficientR, r.CofficientG, r.CofficientB};
    for (int c = 0; c < 3; ++c) {
        // The scaled weight is cut to an integer, so coefficients finer than 1/10000 lose their
        // remainder here.
        const uint32_t w = uint32_t(coefficient[c] * 10000);
        for (uint32_t v = 0; v < 256; ++v) g->weight[c][v] = v * w;
    }
}
void ResetC24ToGray(CImageProcess_StageInformation&) {}
void DoC24ToG8(CImageProcess_StageInformation& s) { ToGray<false>(s); }
void DoC24ToG16(CImageProcess_StageInformation& s) { ToGray<true>(s); }

void InitKv9YCCToC24(CImageProcess_StageInformation& s) {
    const auto& r = s.Parameter<CImageProcess_Parameter_YCCToC24>();
    auto* k = new (std::nothrow) Kv9State();
    if (!k) return s.Fail(kStatusTable, kLongTable);
    k->c = Coefficients(r.fYCCRPart, r.fYCCGPart, r.fYCCBPart);
    s.pPrivateData.reset(k);
}
void ResetKv9YCCToC24(CImageProcess_StageInformation&) {}
// Expands groups of six bytes, four Y, then Cr, then Cb, into blocks of 2 x 2 RGB pixels. With
// Pixel 4 there are 2 groups, so 12 input bytes become two output lines of 12 bytes. An odd last
// column has no group, and the output line is narrower by that pixel.
void DoKv9YCCToC24(CImageProcess_StageInformation& s) {
    const auto& r = s.Parameter<CImageProcess_Parameter_YCCToC24>();
    const uint32_t groups = r.Pixel / 2;
    const uint32_t pairs = groups ? s.dwInputSize / (groups * 6) : 0;
    if (!Output(s, pairs * groups * 12)) return;
    const YccCoefficients& c = s.Private<Kv9State>().c;
    const bool gamma = r.blApplyGamma;
    const uint8_t* in = s.pInput;
    const uint32_t line = groups * 6;  // bytes of one output line
    for (uint32_t pair = 0; pair < pairs; ++pair) {
        uint8_t* top = s.pOutput + pair * 2 * line;
        uint8_t* bottom = top + line;
        for (uint32_t g = 0; g < groups; ++g, in += 6) {
            // Chroma is stored around 128, which stands for no colour; both values serve all four
            // pixels of the block.
            const int32_t cr = in[4] - 128, cb = in[5] - 128;
            // The Y bytes run down the columns: top left, bottom left, top right, bottom right.
            // DoC24ToKv9YCC reads its pixels in the same order, and the two must stay in step.
            uint8_t* targets[4] = {top + 6 * g, bottom + 6 * g, top + 6 * g + 3, bottom + 6 * g + 3};
            for (int i = 0; i < 4; ++i) {
                const int32_t y = in[i] * 2000;
                uint8_t rgb[3] = {Clamp((y + c.rr * cr) / 2000), Clamp((y + c.gr * cr + c.gb * cb) / 2000),
                                  Clamp((y + c.bb * cb) / 2000)};
                // Gamma comes after the clamp because the clamped value is the index into a
                // 256-byte table. Table 0 is not read here.
                if (gamma)
                    for (int k = 0; k < 3; ++k) rgb[k] = r.bGammaTable[k + 1][rgb[k]];
                std::memcpy(targets[i], rgb, 3);
            }
        }
    }
}

void InitC24ToKv9YCC(CImageProcess_StageInformation&) {}
void ResetC24ToKv9YCC(CImageProcess_StageInformation&) {}
// The counterpart of DoKv9YCCToC24: each 2 x 2 block becomes four Y bytes and the mean Cr and Cb.
// An odd last line of the strip and an odd last column are left out.
void DoC24ToKv9YCC(CImageProcess_StageInformation& s) {
    const auto& r = s.Parameter<CImageProcess_Parameter_C24ToKv9YCC>();
    const uint32_t lineBytes = r.Pixel * 3;
    const uint32_t pairs = lineBytes ? s.dwInputSize / lineBytes / 2 : 0;
    const uint32_t blocks = r.Pixel / 2;
    if (!Output(s, pairs * blocks * 6)) return;
    const double kr = r.fYCCRPart, kg = r.fYCCGPart, kb = r.fYCCBPart;
    uint8_t* out = s.pOutput;
    for (uint32_t pair = 0; pair < pairs; ++pair) {
        const uint8_t* top = s.pInput + 2 * pair * lineBytes;
        const uint8_t* bottom = top + lineBytes;
        for (uint32_t b = 0; b < blocks; ++b, out += 6) {
            const uint8_t* px[4] = {top + 6 * b, bottom + 6 * b, top + 6 * b + 3, bottom + 6 * b + 3};
            int32_t crSum = 0, cbSum = 0;
            for (int i = 0; i < 4; ++i) {
                const double y = px[i][0] * kr + px[i][1] * kg + px[i][2] * kb;
                out[i] = y > 255.0 ? 255 : y < 0 ? 0 : uint8_t(y);
                // Subtracting 128 equals adding it once the mean is cut to a byte. A chroma of 20
                // in all four pixels gives -108 each, a sum of -432 and a mean of -108, stored as
                // 148, which is 128 + 20.
                crSum += int32_t((px[i][0] - y) / (2 - 2 * kr) - 128);
                cbSum += int32_t((px[i][2] - y) / (2 - 2 * kb) - 128);
            }
            out[4] = uint8_t(crSum / 4);
            out[5] = uint8_t(cbSum / 4);
        }
    }
}

// Folds the clamp and the optional gamma into one table per colour, so the pixel loop needs a
// single lookup for each output byte.
void InitBrakkYCC422ToC24(CImageProcess_StageInformation& s) {
    const auto& r = s.Parameter<CImageProcess_Parameter_YCCToC24>();
    auto* b = new (std::nothrow) BrakkState();
    if (!b) return s.Fail(kStatusTable, kLongTable);
    b->c = Coefficients(r.fYCCRPart, r.fYCCGPart, r.fYCCBPart);
    for (int channel = 0; channel < 3; ++channel)
        for (int i = -384; i < 640; ++i) {
            const uint8_t v = Clamp(i);
            b->lut[channel][i + 384] = r.blApplyGamma ? r.bGammaTable[channel + 1][v] : v;
        }
    s.pPrivateData.reset(b);
}
void ResetBrakkYCC422ToC24(CImageProcess_StageInformation&) {}
// Each pair of lines arrives as four rows of Pixel bytes: Y of the first line, Y of the second,
// Cb, Cr. Every column has its own chroma, shared by the two lines. With Pixel 100, 400 input
// bytes give two RGB lines of 300.
void DoBrakkYCC422ToC24(CImageProcess_StageInformation& s) {
    const auto& r = s.Parameter<CImageProcess_Parameter_YCCToC24>();
    const uint32_t p = r.Pixel;
    const uint32_t pairs = p ? s.dwInputSize / (4 * p) : 0;
    if (!Output(s, pairs * 6 * p)) return;
    const BrakkState& b = s.Private<BrakkState>();
    const YccCoefficients& c = b.c;
    for (uint32_t pair = 0; pair < pairs; ++pair) {
        const uint8_t* y0 = s.pInput + pair * 4 * p;
        const uint8_t* y1 = y0 + p;
        // Cb comes before Cr here, the reverse of the Kv9 groups.
        const uint8_t* cbRow = y1 + p;
        const uint8_t* crRow = cbRow + p;
        uint8_t* out0 = s.pOutput + pair * 6 * p;
        uint8_t* out1 = out0 + 3 * p;
        for (uint32_t k = 0; k < p; ++k) {
            const int32_t cr = crRow[k] - 128, cb = cbRow[k] - 128;
            // The colour offsets depend on the column alone, so they are worked out once and used
            // for both lines.
            const int32_t dr = c.rr * cr, dg = c.gr * cr + c.gb * cb, db = c.bb * cb;
            for (int line = 0; line < 2; ++line) {
                const int32_t y = (line ? y1 : y0)[k] * 2000;
                uint8_t* o = (line ? out1 : out0) + 3 * k;
                // With y 200, a Cr byte of 178 and rr 2804 the sum is 400000 + 140200, which
                // divides to 270; the table then returns the entry for 255.
                o[0] = Lut(b.lut[0], (y + dr) / 2000);
                o[1] = Lut(b.lut[1], (y + dg) / 2000);
                o[2] = Lut(b.lut[2], (y + db) / 2000);
            }
        }
    }
}

void InitBrakkYCC422ToTrueGray(CImageProcess_StageInformation&) {}
void ResetBrakkYCC422ToTrueGray(CImageProcess_StageInformation&) {}
// Gray is the Y part alone: the first two of every four rows are kept, through the gamma table if
// asked, and the two chroma rows are skipped. The stage keeps no private state.
void DoBrakkYCC422ToTrueGray(CImageProcess_StageInformation& s) {
    const auto& r = s.Parameter<CImageProcess_Parameter_YCC422ToTrueGray>();
    const uint32_t p = r.Pixel;
    const uint32_t pairs = p ? s.dwInputSize / (4 * p) : 0;
    if (!Output(s, pairs * 2 * p)) return;
    for (uint32_t pair = 0; pair < pairs; ++pair) {
        const uint8_t* in = s.pInput + pair * 4 * p;
        uint8_t* out = s.pOutput + pair * 2 * p;
        if (r.blApplyGamma)
            for (uint32_t i = 0; i < 2 * p; ++i) out[i] = r.bTable[in[i]];
        else
            std::memcpy(out, in, 2 * p);
    }
}

}  // namespace stages
}  // namespace ovrshared
