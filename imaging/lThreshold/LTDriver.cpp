/* The dynamic threshold's driver: page measurement, gamma conversion of
 * the resolution class, edge marks and their class, the class's
 * binarisation and the final packing. */
#include <algorithm>
#include <cstring>

#include "core/ImvaConvert.h"
#include "core/ImvaDebug.h"
#include "core/ImvaHot.h"
#include "core/ImvaLifecycle.h"
#include "core/ImvaMemory.h"
#include "core/ImvaSettings.h"
#include "LTInternal.h"
#include "LTLog.h"
#include "lThreshold.h"

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define LT_MARKS_AVX2 1
#endif

namespace imva {

LtModuleValues& LtValues() {
    static LtModuleValues values{};
    return values;
}

void ltStop() { LtValues() = LtModuleValues{}; }

namespace lt {
namespace {

/* Marks of the horizontal half; the vertical half takes them shifted down
 * by four bits. */
constexpr uint8_t kStrong1 = 0xE0, kStrong2 = 0xC0, kModerate = 0xA0, kWeak = 0x80;

void MarkHalf(uint8_t* M, int64_t ip, int64_t inear, int64_t ifar, int32_t p, int32_t nearV, int32_t farV,
              int32_t T, int32_t DyT, int shift) {
    const int32_t dnear = nearV - p, dfar = farV - p;
    auto mark = [&](int64_t i, uint8_t code) { M[i] |= uint8_t(code >> shift); };
    if (dnear >= T && dnear >= 2 * DyT) {
        mark(ip, kStrong1);
    } else if (dnear >= T && dfar >= 2 * DyT) {
        mark(ip, kStrong2);
    } else if (dnear >= T) {
        if (nearV <= 191 && farV <= 191) mark(ip, kModerate);
    } else if (dnear >= DyT / 2 && dfar >= T) {
        if (nearV <= 191 && farV <= 191) mark(ip, kWeak);
    } else if (dnear <= -2 * DyT) {
        mark(inear, kStrong1);
    } else if (dnear <= -T) {
        if (dfar <= -2 * DyT) mark(ifar, kStrong2);
        if (p <= 191) mark(inear, kModerate);
    } else if (dfar <= -T && dnear <= -(DyT / 2)) {
        if (p <= 191) mark(ifar, kWeak);
    }
}

#ifdef LT_MARKS_AVX2
/* The marks of one direction for sixteen pixels in 16-bit lanes, as
 * MarkHalf decides them: the codes for each pixel itself, for its near and
 * for its far neighbour (0 where none). Thresholds come clamped to
 * +-300, past every difference of two bytes, so each comparison is as in
 * 32 bits. */
struct HalfCodes {
    __m256i p, nearC, farC;
};

struct MarkLimits {
    __m256i tm1, dyt2m1, dyth2m1, negT1, negDyt2p1, negDyth2p1, c191, c192;
};

__attribute__((target("avx2"))) inline HalfCodes HalfMarks(__m256i p, __m256i nearV, __m256i farV,
                                                            const MarkLimits& k, int shift) {
    const __m256i dn = _mm256_sub_epi16(nearV, p), df = _mm256_sub_epi16(farV, p);
    const __m256i A = _mm256_cmpgt_epi16(dn, k.tm1);
    const __m256i B1 = _mm256_cmpgt_epi16(dn, k.dyt2m1);
    const __m256i B2 = _mm256_cmpgt_epi16(df, k.dyt2m1);
    const __m256i notL = _mm256_cmpgt_epi16(_mm256_max_epi16(nearV, farV), k.c191);
    const __m256i C = _mm256_and_si256(_mm256_cmpgt_epi16(dn, k.dyth2m1), _mm256_cmpgt_epi16(df, k.tm1));
    const __m256i D1 = _mm256_cmpgt_epi16(k.negDyt2p1, dn);
    const __m256i D2 = _mm256_cmpgt_epi16(k.negT1, dn);
    const __m256i E = _mm256_cmpgt_epi16(k.negDyt2p1, df);
    const __m256i Pl = _mm256_cmpgt_epi16(k.c192, p);
    const __m256i F = _mm256_and_si256(_mm256_cmpgt_epi16(k.negT1, df), _mm256_cmpgt_epi16(k.negDyth2p1, dn));
    const __m256i s1 = _mm256_set1_epi16(int16_t(kStrong1 >> shift)), s2 = _mm256_set1_epi16(int16_t(kStrong2 >> shift));
    const __m256i mo = _mm256_set1_epi16(int16_t(kModerate >> shift)), we = _mm256_set1_epi16(int16_t(kWeak >> shift));
    /* The chain of MarkHalf, one case a mask. */
    const __m256i c1 = _mm256_and_si256(A, B1);
    const __m256i c2 = _mm256_andnot_si256(B1, _mm256_and_si256(A, B2));
    const __m256i c3 = _mm256_andnot_si256(notL, _mm256_andnot_si256(_mm256_or_si256(B1, B2), A));
    const __m256i c4 = _mm256_andnot_si256(notL, _mm256_andnot_si256(A, C));
    const __m256i rest = _mm256_andnot_si256(_mm256_or_si256(A, C), _mm256_set1_epi16(-1));
    const __m256i c5 = _mm256_and_si256(rest, D1);
    const __m256i r2 = _mm256_andnot_si256(D1, _mm256_and_si256(rest, D2));
    const __m256i c7 = _mm256_and_si256(Pl, _mm256_andnot_si256(_mm256_or_si256(D1, D2), _mm256_and_si256(rest, F)));
    HalfCodes h;
    h.p = _mm256_or_si256(_mm256_or_si256(_mm256_and_si256(c1, s1), _mm256_and_si256(c2, s2)),
                          _mm256_or_si256(_mm256_and_si256(c3, mo), _mm256_and_si256(c4, we)));
    h.nearC = _mm256_or_si256(_mm256_and_si256(c5, s1),
                              _mm256_and_si256(_mm256_and_si256(r2, Pl), mo));
    h.farC = _mm256_or_si256(_mm256_and_si256(_mm256_and_si256(r2, E), s2), _mm256_and_si256(c7, we));
    return h;
}

__attribute__((target("avx2"))) inline __m256i Widened(const uint8_t* q) {
    return _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(q)));
}

__attribute__((target("avx2"))) inline __m128i Bytes(__m256i v) {
    return _mm_packus_epi16(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1));
}

__attribute__((target("avx2"))) inline void OrBytes(uint8_t* M, __m128i v) {
    __m128i* q = reinterpret_cast<__m128i*>(M);
    _mm_storeu_si128(q, _mm_or_si128(_mm_loadu_si128(q), v));
}

/* Row r's marks, sixteen pixels a step while the step stays inside the row
 * (reads from two rows above to the step's last pixel); returns the first
 * column it left. The marks only add bits, so their order is free. */
__attribute__((target("avx2"))) int64_t MarkRowAvx2(const uint8_t* R, uint8_t* M, int64_t w, int64_t r, int32_t T,
                                                    int32_t DyT) {
    const int32_t limits[6] = {T - 1, 2 * DyT - 1, DyT / 2 - 1, -T + 1, -2 * DyT + 1, -(DyT / 2) + 1};
    __m256i l[6];
    for (int j = 0; j < 6; ++j) l[j] = _mm256_set1_epi16(int16_t(std::clamp(limits[j], -300, 300)));
    const MarkLimits k{l[0], l[1], l[2], l[3], l[4], l[5], _mm256_set1_epi16(191), _mm256_set1_epi16(192)};
    int64_t c = 1;
    for (; c + 16 <= w; c += 16) {
        const int64_t i = r * w + c;
        const __m256i p = Widened(R + i);
        const HalfCodes hz = HalfMarks(p, Widened(R + i - 1), Widened(R + i - 2), k, 0);
        const HalfCodes vt = HalfMarks(p, Widened(R + i - w), Widened(R + i - 2 * w), k, 4);
        OrBytes(M + i, Bytes(_mm256_or_si256(hz.p, vt.p)));
        OrBytes(M + i - 1, Bytes(hz.nearC));
        OrBytes(M + i - 2, Bytes(hz.farC));
        OrBytes(M + i - w, Bytes(vt.nearC));
        OrBytes(M + i - 2 * w, Bytes(vt.farC));
    }
    return c;
}

const bool kMarksAvx2 = __builtin_cpu_supports("avx2");
#endif

struct ResolutionClass {
    int32_t k;
};

ResolutionClass ClassOf(uint16_t xres) {
    if (xres < 250) return {2};
    if (xres < 500) return {3};
    if (xres < 900) return {4};
    return {8};
}

int64_t Fail(int64_t* status, int64_t st, int64_t result) {
    *status = st;
    return result;
}

}  // namespace

int32_t MarkEdges(const uint8_t* R, uint8_t* M, int64_t w, int64_t h, int32_t T, int32_t DyT) {
    if (h <= 2) return 30;
    /* A row's marks go into it and the two rows above it, and only add bits:
     * rows three apart are marked side by side, the result is the same. */
    for (int64_t phase = 0; phase < 3; ++phase) {
#pragma omp parallel for schedule(static)
        for (int64_t r = 2 + phase; r < h; r += 3) {
            int64_t from = 1;
#ifdef LT_MARKS_AVX2
            if (kMarksAvx2) from = MarkRowAvx2(R, M, w, r, T, DyT);
#endif
            for (int64_t c = from; c < w; ++c) {
                const int64_t i = r * w + c;
                const int32_t p = R[i];
                MarkHalf(M, i, i - 1, i - 2, p, R[i - 1], R[i - 2], T, DyT, 0);
                MarkHalf(M, i, i - w, i - 2 * w, p, R[i - w], R[i - 2 * w], T, DyT, 4);
            }
        }
    }
    uint64_t total = 0, strong = 0;
#pragma omp parallel for schedule(static) reduction(+ : total, strong)
    for (int64_t r = 2; r < h; ++r)
        for (int64_t c = 1; c < w; ++c) {
            const uint8_t m = M[r * w + c];
            total += m != 0;
            strong += (m & 0x44) != 0;
        }
    const float ratio = float(strong) / float(total == strong ? 1 : total - strong);
    if (ratio < 0.5f) return 30;
    if (ratio < 1.0f) return 40;
    return 1;
}

}  // namespace lt

int64_t DoScanEye(uint8_t* output, const uint8_t* input, NIDATA* ni, int32_t /*lines*/, int64_t* status,
                  int32_t /*option*/) {
    using namespace lt;
    int64_t result = 0;
    auto& in = ni->InImage;
    auto& bw = ni->OutImage.BW;
    const uint32_t W = in.Pixel, H = in.Line;
    uint8_t *G = nullptr, *B = nullptr, *R = nullptr, *M = nullptr;
    const uint8_t bits = in.BitsPerPixel;
    const uint64_t bytesPerPixel = bits == 8 ? 1 : bits == 24 ? 3 : 4;
    /* Before anything is read, also by the region analysis: another depth
     * or rows shorter than their pixels, no pixels, no output. */
    if ((bits != 8 && bits != 24 && bits != 32) || uint64_t(in.BytesPerLine) < W * bytesPerPixel) {
        result = Fail(status, -1008, -4002);
    } else if (W == 0 || H == 0) {
        result = Fail(status, -1007, -4005);
    } else if (!output && (ni->OutImage.OutMode & 1)) {
        result = Fail(status, -1018, -4007);
    } else if (ni->OutImage.BW.Mode == 10) {
        /* The region analysis takes the call whole. */
        return DoScanEye2(output, input, ni, status);
    } else if (in.SamplePerPixel > 3) {
        result = Fail(status, -1008, -4002);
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
        if (bw.DyThreshold == 0) {
            int64_t dflt = 0;
            GetProductSetting(nullptr, nullptr, 40, &dflt);
            bw.DyThreshold = uint8_t(dflt);
        }
        const int32_t DyT = bw.DyThreshold;
        DefaultPackedRows(ni);
        LtValues().dyThreshold = DyT;
        const uint32_t size = W * H;
        /* The gray page is written whole by the gamma conversion, the black
         * and white page set white here: neither is zeroed first. */
        G = static_cast<uint8_t*>(AllocateMemory(nullptr, size, 0));
        B = G ? static_cast<uint8_t*>(AllocateMemory(nullptr, size, 0)) : nullptr;
        if (!B) {
            result = Fail(status, -1012, -4001);
        } else {
            /* A large page is set white over the threads. */
            constexpr uint32_t kBlock = 1u << 16;
            const int64_t blocks = (int64_t(size) + kBlock - 1) / kBlock;
#pragma omp parallel for schedule(static) if (size > (1u << 20))
            for (int64_t b = 0; b < blocks; ++b)
                memset(B + b * kBlock, 255, std::min<uint64_t>(kBlock, size - uint64_t(b) * kBlock));
            uint8_t mean = 0, light = 0;
            if (GetMean(input, W, H, &mean, &light, ni) != 0) {
                result = Fail(status, -1012, -4001);
            } else {
                uint8_t level = mean;
                if (light) GetProductSetting(nullptr, nullptr, 41, &light);
                const int32_t k = ClassOf(in.XRes).k;
                const int64_t w = W / k, h = H / k;
                const uint64_t rsize = uint64_t(w) * uint64_t(h + 1);
                R = static_cast<uint8_t*>(AllocateMemory(nullptr, uint32_t(rsize), kAllocZero));
                M = R ? static_cast<uint8_t*>(AllocateMemory(nullptr, uint32_t(rsize), kAllocZero)) : nullptr;
                if (!M && rsize) {
                    result = Fail(status, -1012, -4001);
                } else {
                    ConvertNdpiGamma(G, input, R, ni, &level, 100, k, light);
                    int32_t m = mean;
                    if (level < m) m = (level + m) / 2;
                    m = std::min(m, 128);
                    const int32_t mode = rsize ? MarkEdges(R, M, w, h, LtValues().dyThreshold, DyT) : 30;
                    const CellImages im{G, B, R, M, W, H, w, h};
                    BinarizeCells(im, ni, m, mode, k);
                    ni->OutImage.ImageHeight = H;
                    if (ni->OutImage.OutMode & 1) {
                        /* A failed packing is told by the status; the result stays 0. */
                        if (Gray2BW(output, B, H, W, bw.BytesPerLine, 127, bw.BackgroundColor) != 0)
                            *status = -1011;
                        ni->OutImage.ImageWidth = PackedWidth(*ni);
                    } else {
                        ni->OutImage.ImageWidth = W;
                    }
                    /* The dump reads the rows as packed from the width. */
                    MDBG_IMG(0, output, int32_t(ni->OutImage.ImageWidth), int32_t(ni->OutImage.ImageHeight),
                             int32_t(ni->OutImage.ImageWidth / 8), kImgBW, in.XRes, in.YRes, "dynamic_bw.tif");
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

namespace {
/* The module reset runs the threshold's stop hook. */
const LifecycleSteps kLifecycle{{LifecycleStep::ThresholdStop, &ltStop}};
}  // namespace

}  // namespace imva
