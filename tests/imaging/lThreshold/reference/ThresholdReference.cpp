/* The dynamic threshold's driver, gamma conversion, edge marks and cell
 * binarisation as they were written first, in one thread: the reference
 * that the threaded routines must match byte for byte. The routines they
 * share with the library (the page mean, the gamma table, the packing) are
 * the library's; the cell rule's first version is in CellRuleReference.cpp. */
#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/ImvaConvert.h"
#include "core/ImvaDebug.h"
#include "core/ImvaMemory.h"
#include "core/ImvaSettings.h"
#include "lThreshold/LTInternal.h"
#include "lThreshold/LTLog.h"
#include "ThresholdReference.h"
#include "lThreshold/lThreshold.h"

namespace imva_reference {
namespace first {

using namespace imva;
using namespace imva::lt;

namespace {

/* Marks of the horizontal half; the vertical half takes them shifted down
 * by four bits. */
constexpr uint8_t kStrong1 = 0xE0, kStrong2 = 0xC0, kModerate = 0xA0, kWeak = 0x80;

// Compares one cell with the two before it in one direction and marks the darker side of a step: p
// itself when its neighbours are brighter, the near or far neighbour when p is brighter. The
// branches run from the strongest case down and the first match wins. With T = DyT = 20 and p =
// 100, a near value of 145 gives kStrong1; near 125 with far 145 gives kStrong2; near 125 with far
// 130 gives kModerate.
void MarkHalf(uint8_t* M, int64_t ip, int64_t inear, int64_t ifar, int32_t p, int32_t nearV, int32_t farV,
              int32_t T, int32_t DyT, int shift) {
    const int32_t dnear = nearV - p, dfar = farV - p;
    // Codes are OR-ed in because a cell can be marked by several calls. Each code fills one half
    // of the byte, so shift 0 and shift 4 do not disturb each other.
    auto mark = [&](int64_t i, uint8_t code) { M[i] |= uint8_t(code >> shift); };
    if (dnear >= T && dnear >= 2 * DyT) {
        mark(ip, kStrong1);
    } else if (dnear >= T && dfar >= 2 * DyT) {
        mark(ip, kStrong2);
    } else if (dnear >= T) {
        // The two weaker marks are dropped when the bright side of the step is above 191. The
        // branches below test p instead, since there p is the bright side.
        if (nearV <= 191 && farV <= 191) mark(ip, kModerate);
    } else if (dnear >= DyT / 2 && dfar >= T) {
        if (nearV <= 191 && farV <= 191) mark(ip, kWeak);
    } else if (dnear <= -2 * DyT) {
        mark(inear, kStrong1);
    } else if (dnear <= -T) {
        // Both marks can be set by one call: the far cell as strong and the near one as moderate.
        if (dfar <= -2 * DyT) mark(ifar, kStrong2);
        if (p <= 191) mark(inear, kModerate);
    } else if (dfar <= -T && dnear <= -(DyT / 2)) {
        if (p <= 191) mark(ifar, kWeak);
    }
}

struct ResolutionClass {
    int32_t k;
};

// Picks the cell side k in pixels from the horizontal resolution alone: 200 dpi gives 2, 300 gives
// 3, 600 gives 4 and 1200 gives 8.
ResolutionClass ClassOf(uint16_t xres) {
    if (xres < 250) return {2};
    if (xres < 500) return {3};
    if (xres < 900) return {4};
    return {8};
}

// Sets the status and hands back the result, so that a refusal in DoScanEye is one assignment and
// still reaches the release of the buffers.
int64_t Fail(int64_t* status, int64_t st, int64_t result) {
    *status = st;
    return result;
}

const char* EntryName(int32_t k) {
    switch (k) {
        case 1: return "Convert100dpiGamma";
        case 2: return "Convert200dpiGamma";
        case 3: return "Convert300dpiGamma";
        case 4: return "Convert600dpiGamma";
        default: return "ConvertNdpiGamma";
    }
}

/* One input row to gray through `lut`. */
void GrayRow(uint8_t* out, const uint8_t* in, uint32_t P, const PixelLayout& px, uint32_t filter, const uint8_t* lut) {
    if (px.bytes == 1) {
        for (uint32_t x = 0; x < P; ++x) out[x] = lut[in[x]];
        return;
    }
    const uint8_t* s = in + px.offset;
    if (filter == 0) {
        // The weights add up to 10, so the mix stays within 0 to 255 and can index the table:
        // samples 200, 100, 50 give 1250 / 10 = 125.
        for (uint32_t x = 0; x < P; ++x, s += px.bytes) out[x] = lut[(3 * s[0] + 6 * s[1] + s[2]) / 10];
    } else {
        const uint32_t c = filter - 1;
        for (uint32_t x = 0; x < P; ++x, s += px.bytes) out[x] = lut[s[c]];
    }
}

/* Blackens the pixels of rows r0 .. r1 - 1, columns c0 .. c1 - 1, whose
 * G value is below T; rows and columns stay inside the page. */
void FillBelow(const CellImages& im, int64_t r0, int64_t r1, int64_t c0, int64_t c1, int32_t T) {
    // Callers pass whole cells without checking the page's edge; clipping here keeps the writes in
    // bounds. Pixels at or above T are left as they are, so repeated fills can only add black.
    r0 = std::max<int64_t>(r0, 0);
    r1 = std::min(r1, im.L);
    c0 = std::max<int64_t>(c0, 0);
    c1 = std::min(c1, im.P);
    for (int64_t r = r0; r < r1; ++r)
        for (int64_t c = c0; c < c1; ++c)
            if (im.G[r * im.P + c] < T) im.O[r * im.P + c] = 0;
}

/* One margin pass over rows first .. first + count - 1 with its reference
 * row; reference columns are linear within the page. */
void MarginPass(const CellImages& im, int64_t first, int64_t count, int64_t ref, int32_t k) {
    const int64_t n = im.P * im.L;
    int32_t T = 15;
    for (int64_t x = 0; x < im.Wr; ++x) {
        // The window reaches two columns either side of the cell's first column: for k = 3 and x =
        // 4 it is columns 10 to 14, while the fill covers 12 to 14.
        const int64_t c0 = x == 0 ? 0 : x * k - 2, c1 = x == 0 ? 3 : x * k + 3;
        int32_t bmax = 0, wmin = 255;
        for (int64_t c = c0; c < c1; ++c) {
            const int64_t i = ref * im.P + c;
            if (i < 0 || i >= n) continue;
            // The pixels already decided in the reference row supply the threshold: the brightest
            // black one and the darkest white one. The reference row must therefore be binarised
            // before the pass.
            if (im.O[i] == 0)
                bmax = std::max<int32_t>(bmax, im.G[i]);
            else
                wmin = std::min<int32_t>(wmin, im.G[i]);
        }
        T = MarginThreshold(bmax, wmin);
        FillBelow(im, first, first + count, x * k, (x + 1) * k, T);
    }
    // Columns beyond the last whole cell have no window of their own and take the last cell's T,
    // or 15 when there is no whole cell.
    if (im.P % k) FillBelow(im, first, first + count, im.Wr * k, im.P, T);
}

}  // namespace

int32_t MarkEdges(const uint8_t* R, uint8_t* M, int64_t w, int64_t h, int32_t T, int32_t DyT) {
    if (h <= 2) return 30;
    // Row 2 is the first with two rows above it, so i - 2 * w stays inside the buffer. At column
    // 1, i - 2 is the last cell of the row above.
    for (int64_t r = 2; r < h; ++r)
        for (int64_t c = 1; c < w; ++c) {
            const int64_t i = r * w + c;
            const int32_t p = R[i];
            MarkHalf(M, i, i - 1, i - 2, p, R[i - 1], R[i - 2], T, DyT, 0);
            MarkHalf(M, i, i - w, i - 2 * w, p, R[i - w], R[i - 2 * w], T, DyT, 4);
        }
    uint64_t total = 0, strong = 0;
    // Counting needs its own pass because a later cell can still mark an earlier one. Bits 0x40
    // and 0x04 are set in the two strong codes only, one bit for each direction.
    for (int64_t r = 2; r < h; ++r)
        for (int64_t c = 1; c < w; ++c) {
            const uint8_t m = M[r * w + c];
            total += m != 0;
            strong += (m & 0x44) != 0;
        }
    // Strong marks against the others, with a divisor of 1 when there are no others. Of 100 marked
    // cells, 30 strong give 0.43 and class 30, 40 give 0.67 and class 40, 50 give 1.0 and class 1;
    // no marks at all give 0 and class 30.
    const float ratio = float(strong) / float(total == strong ? 1 : total - strong);
    if (ratio < 0.5f) return 30;
    if (ratio < 1.0f) return 40;
    return 1;
}

// On entry *level is the page mean, which helps to choose the gamma table; on return it is the
// dark level taken from the histogram of block means. Columns and rows beyond the last whole block
// go into G but not into R.
void ConvertNdpiGamma(uint8_t* G, const uint8_t* input, uint8_t* R, const NIDATA* ni, uint8_t* level,
                      uint32_t share, int32_t k, uint8_t lightFlag) {
    const char* name = EntryName(k);
    LT_LOG("%d:[%s:%d] %s in\n", name);
    const uint32_t P = ni->InImage.Pixel, L = ni->InImage.Line;
    const PixelLayout px = LayoutOf(ni);
    const uint32_t filter = std::min<uint32_t>(ni->OutImage.BW.ColorFilter, 3);
    const int32_t M = *level;
    const bool gamma = lightFlag != 0 || M <= 165;
    uint8_t lut[256];
    if (gamma) {
        BuildGammaTable(lut, M);
    } else {
        for (int i = 0; i < 256; ++i) lut[i] = uint8_t(i);
    }
    const uint64_t bpl = ni->InImage.BytesPerLine;
    for (uint32_t y = 0; y < L; ++y) GrayRow(G + uint64_t(y) * P, input + y * bpl, P, px, filter, lut);

    uint32_t hist[256] = {};
    const uint32_t w = P / uint32_t(k), h = L / uint32_t(k);
    const uint32_t kk = uint32_t(k) * uint32_t(k);
    for (uint32_t by = 0; by < h; ++by) {
        const uint8_t* g = G + uint64_t(by) * k * P;
        uint8_t* r = R + uint64_t(by) * w;
        for (uint32_t bx = 0; bx < w; ++bx) {
            uint32_t s = 0;
            for (int32_t dy = 0; dy < k; ++dy) {
                const uint8_t* q = g + uint64_t(dy) * P + uint64_t(bx) * k;
                for (int32_t dx = 0; dx < k; ++dx) s += q[dx];
            }
            r[bx] = uint8_t(s / kk);
            ++hist[r[bx]];
        }
    }
    uint64_t target;
    if (gamma || px.bytes > 1) {
        // The target is a share of the page's pixels in units of 1/10000: share 100 on 2480 x 3508
        // gives 86998. Widening share first keeps the product from wrapping at 32 bits.
        target = uint64_t(share) * P * L / 10000;
    } else {
        target = hist[0] ? uint64_t(P) * L / 200 : uint64_t(P) * L / 100;
    }
    *level = DarkLevel(hist, target);
    if (k >= 8 && px.bytes == 1)
        MDBG_IMG(0, G, int32_t(P), int32_t(L), int32_t(P), kImgGray, ni->InImage.XRes, ni->InImage.YRes,
                 "dynamic_gray1.tif");
    LT_LOG("%d:[%s:%d] %s out\n", name);
}

void BinarizeCells(const CellImages& im, const NIDATA* ni, int32_t M, int32_t modeArg, int32_t k) {
    // The classes MarkEdges returns, 1, 30 and 40, map to themselves.
    const int32_t mode = modeArg <= 5 ? 1 : modeArg <= 36 ? 30 : 40;
    int64_t n = 0;
    if (ni->OutImage.BW.DyThreshold < 128 && im.Hr >= 7 && im.Wr >= 3) {
        // Three cell rows at the top and three at the bottom are left to the margin passes.
        for (int64_t y = 3; y <= im.Hr - 4; ++y) {
            for (int64_t x = 0; x < im.Wr; ++x) {
                // With Wr = 10, cells 0 to 2 are Left, 3 to 6 Interior and 7 to 9 Right. Up to Wr
                // = 6 there is no Interior.
                const Side side = x <= 2 ? Side::Left : (im.Wr > 6 && x <= im.Wr - 4) ? Side::Interior : Side::Right;
                if (im.E[y * im.Wr + x]) {
                    EdgeCell(im, y, x, k, mode, side);
                } else if (im.R[y * im.Wr + x] < M) {
                    FillBelow(im, y * k, (y + 1) * k, x * k, (x + 1) * k, M);
                }
            }
            if (im.P % k) FillBelow(im, y * k, (y + 1) * k, im.Wr * k, im.P, M);
        }
        n = im.Hr - 6;
    }
    // For L = 100 and k = 3, Hr is 33, n is 27, B is 90 and N is 10: the bottom pass fills rows 90
    // to 99 and the top pass rows 0 to 9, its own reference row 9 included.
    const int64_t N = 3 * k + im.L % k;
    const int64_t B = (3 + n) * k;
    // Both passes read rows the cells have set, so they come last. When the cell loop is skipped,
    // B is 3 * k and the bottom pass writes the very row the top pass reads, so their order
    // matters.
    MarginPass(im, B, N, B - 1, k);
    MarginPass(im, 0, N, 3 * k, k);
}

}  // namespace first

using namespace imva;

int64_t DoScanEye(uint8_t* output, const uint8_t* input, NIDATA* ni, int32_t /*lines*/, int64_t* status,
                  int32_t /*option*/) {
    using namespace first;
    int64_t result = 0;
    auto& in = ni->InImage;
    auto& bw = ni->OutImage.BW;
    const uint32_t W = in.Pixel, H = in.Line;
    uint8_t *G = nullptr, *B = nullptr, *R = nullptr, *M = nullptr;
    const uint8_t bits = in.BitsPerPixel;
    const uint64_t bytesPerPixel = bits == 8 ? 1 : bits == 24 ? 3 : 4;
    if (in.SamplePerPixel > 3 || (bits != 8 && bits != 24 && bits != 32) ||
        uint64_t(in.BytesPerLine) < W * bytesPerPixel) {
        /* More samples than three, another depth, or rows shorter than
         * their pixels: a layout this routine does not read. */
        result = Fail(status, -1008, -4002);
    } else if (W == 0 || H == 0) {
        result = Fail(status, -1007, -4005);
    } else if (!output && (ni->OutImage.OutMode & 1)) {
        result = Fail(status, -1018, -4007);
    } else if (ni->OutImage.BW.Mode == 10) {
        /* The region analysis takes the call whole. */
        return DoScanEye2(output, input, ni, status);
    } else if (uint64_t(W) * H > UINT32_MAX) {
        result = Fail(status, -1012, -4001);
    } else {
        LT_LOG("\n%d:[%s:%d] DoScanEye In\n");
        switch (in.ScanMode) {
            case 2: MDBG_IMG(0, input, W, H, W, kImgGray, in.XRes, in.YRes, "dynamic_in.tif"); break;
            case 4: MDBG_IMG(0, input, W, H, 3 * W, kImgColor, in.XRes, in.YRes, "dynamic_in.tif"); break;
            case 1: MDBG_IMG(0, input, W, H, (W + 7) / 8, kImgBW, in.XRes, in.YRes, "dynamic_in.tif"); break;
            default: break;
        }
        LT_LOG("%d:[%s:%d] ScanMode=%d, BitsPerPixel=%d, BytesPerLine=%d, ImageWidth=%d, ImageHeight=%d, "
               "Background=%d\n",
               in.ScanMode, in.BitsPerPixel, int(in.BytesPerLine), int(W), int(H), in.BackgroundColor);
        // Zero asks for the product's default, which is written back into the caller's record.
        if (bw.DyThreshold == 0) {
            int64_t dflt = 0;
            GetProductSetting(nullptr, nullptr, 40, &dflt);
            bw.DyThreshold = uint8_t(dflt);
        }
        const int32_t DyT = bw.DyThreshold;
        DefaultPackedRows(ni);
        LtValues().dyThreshold = DyT;
        const uint32_t size = W * H;
        G = static_cast<uint8_t*>(AllocateMemory(nullptr, size, kAllocZero));
        B = G ? static_cast<uint8_t*>(AllocateMemory(nullptr, size, kAllocZero)) : nullptr;
        if (!B) {
            result = Fail(status, -1012, -4001);
        } else {
            // The page starts white, since the fills only blacken.
            memset(B, 255, size);
            uint8_t mean = 0, light = 0;
            if (GetMean(input, W, H, &mean, &light, ni) != 0) {
                result = Fail(status, -1012, -4001);
            } else {
                uint8_t level = mean;
                if (light) GetProductSetting(nullptr, nullptr, 41, &light);
                const int32_t k = ClassOf(in.XRes).k;
                const int64_t w = W / k, h = H / k;
                // The spare row keeps the size above zero on a page lower than one cell; a page
                // narrower than one cell still gives zero, and then null buffers are accepted.
                const uint64_t rsize = uint64_t(w) * uint64_t(h + 1);
                R = static_cast<uint8_t*>(AllocateMemory(nullptr, uint32_t(rsize), kAllocZero));
                M = R ? static_cast<uint8_t*>(AllocateMemory(nullptr, uint32_t(rsize), kAllocZero)) : nullptr;
                if (!M && rsize) {
                    result = Fail(status, -1012, -4001);
                } else {
                    first::ConvertNdpiGamma(G, input, R, ni, &level, 100, k, light);
                    int32_t m = mean;
                    // A dark level below the mean pulls the threshold halfway towards it, capped
                    // at 128: mean 120 and level 60 give 90, mean 180 and level 100 give 140 and
                    // so 128.
                    if (level < m) m = (level + m) / 2;
                    m = std::min(m, 128);
                    const int32_t mode = rsize ? first::MarkEdges(R, M, w, h, LtValues().dyThreshold, DyT) : 30;
                    const CellImages im{G, B, R, M, W, H, w, h};
                    first::BinarizeCells(im, ni, m, mode, k);
                    ni->OutImage.ImageHeight = H;
                    if (ni->OutImage.OutMode & 1) {
                        if (Gray2BW(output, B, H, W, bw.BytesPerLine, 127, bw.BackgroundColor) != 0)
                            result = Fail(status, -1011, -4004);
                        ni->OutImage.ImageWidth = PackedWidth(*ni);
                    } else {
                        ni->OutImage.ImageWidth = W;
                    }
                    MDBG_IMG(0, output, int32_t(ni->OutImage.ImageWidth), int32_t(ni->OutImage.ImageHeight),
                             int32_t(bw.BytesPerLine), kImgBW, in.XRes, in.YRes, "dynamic_bw.tif");
                }
            }
        }
    }
    FreeMemoryBlock(M);
    FreeMemoryBlock(R);
    FreeMemoryBlock(B);
    FreeMemoryBlock(G);
    LT_LOG("%d:[%s:%d] DoScanEye out: %d, status: %d\n\n", int(result), int(*status));
    return result;
}

}  // namespace imva_reference
