/*
 * Computes masked 3x3 and difference operations on 8-bit planes and returns status codes, positive
 * for success. MaskRows stands in for the mask, so the pixel loops need no case for a missing one.
 * Erosion and dilation share Morph3x3 and differ only in the operator type; opening and closing
 * run one after the other, the second in place on the destination. MorphPass and the Gaussian keep
 * rotating copies of three rows, which lets them overwrite their own source. Subtraction and edge
 * marking work without such copies and split whole rows among threads.
 */
#include "COMImageProcess.h"

#include <cstdlib>
#include <cstring>

#include "COMCommon.h"
#include "core/ImvaDebug.h"
#include "core/ImvaMemory.h"

namespace imva {

static const char* const kSrc = "COMImageProcess";
constexpr uint32_t kL1 = 0x80000001u, kL5 = 0x80000005u, kL7 = 0x80000007u;
/* Rows are processed in sequence and their columns split among threads; a
 * team per row costs more than it saves on narrower rows. */
constexpr int kParallelColumns = 4096;

namespace {

/* The caller's mask, or a row of ones used for every row (stride 0). */
struct MaskRows {
    const uint8_t* base = nullptr;
    ptrdiff_t stride = 0;
    uint8_t* owned = nullptr;
    // Frees only the row made by Init, never the caller's mask. An instance must not be copied, or
    // that row would be released twice.
    ~MaskRows() {
        if (owned) FreeMemoryInternal(owned);
    }
    /* False (after the memory message) when the row of ones is not there. */
    bool Init(const uint8_t* mask, int maskStride, int ones) {
        if (mask && maskStride > 0) {
            base = mask;
            stride = maskStride;
            return true;
        }
        owned = static_cast<uint8_t*>(AllocateMemoryInternal(nullptr, uint32_t(ones), 0));
        if (!owned) {
            IMVA_LOG(kL1, kSrc, "Error!! - Memory allocated. AllocatedSize=%u\n", uint32_t(ones));
            return false;
        }
        std::memset(owned, 1, size_t(ones));
        base = owned;
        return true;
    }
    const uint8_t* Row(int r) const { return base + ptrdiff_t(r) * stride; }
};

struct MinOp {
    // The neutral value: the smaller of 255 and v is v, so an excluded pixel cannot affect the
    // result. In MaxOp, 0 does the same.
    static constexpr uint8_t kFill = 255;
    static uint8_t Apply(uint8_t a, uint8_t b) { return a < b ? a : b; }
};
struct MaxOp {
    static constexpr uint8_t kFill = 0;
    static uint8_t Apply(uint8_t a, uint8_t b) { return a > b ? a : b; }
};

/* Horizontal combination of one source row into `out`. */
template <class Op>
void HorizontalPass(const uint8_t* s, const uint8_t* m, int width, uint8_t* out) {
    // With all pixels included, a row 5 9 7 becomes 5 5 7 under MinOp. An excluded side neighbour
    // is skipped, and an excluded centre gives the neutral value even beside included pixels.
    auto at = [&](int x) {
        if (!m[x]) return Op::kFill;
        uint8_t v = s[x];
        if (x > 0 && m[x - 1]) v = Op::Apply(v, s[x - 1]);
        if (x < width - 1 && m[x + 1]) v = Op::Apply(v, s[x + 1]);
        return v;
    };
    // out[0] is written without a test, so width must be at least 1.
    out[0] = at(0);
    if (width > 1) out[width - 1] = at(width - 1);
#pragma omp parallel for schedule(static) if (width >= kParallelColumns)
    for (int x = 1; x < width - 1; ++x) out[x] = at(x);
}

/* One erosion or dilation pass; rows are written only after the next source
 * row was read, so source and destination may be the same plane. */
template <class Op>
int MorphPass(const uint8_t* src, uint8_t* dst, const MaskRows& mask, int width, int height, int srcStride,
              int dstStride) {
    const uint32_t bytes = 3u * uint32_t(width);
    uint8_t* rows = static_cast<uint8_t*>(AllocateMemoryInternal(nullptr, bytes, 0));
    if (!rows) {
        IMVA_LOG(kL1, kSrc, "Error!! - Memory allocated. AllocatedSize=%u\n", bytes);
        return kComNoMemory;
    }
    // a, b and c hold the horizontal results of the rows above, at and below r. Combining them
    // column by column covers the 3x3 neighbourhood without reading the source again.
    uint8_t* a = rows;
    uint8_t* b = rows + width;
    uint8_t* c = rows + 2 * width;
    HorizontalPass<Op>(src, mask.Row(0), width, a);
    // Row 0 also serves as the row above itself, just as the last row is repeated below itself in
    // the loop, so the plane border brings in no foreign value.
    std::memcpy(b, a, size_t(width));
    for (int r = 0; r < height; ++r) {
        if (r + 1 < height)
            HorizontalPass<Op>(src + ptrdiff_t(r + 1) * srcStride, mask.Row(r + 1), width, c);
        else
            std::memcpy(c, b, size_t(width));
        const uint8_t* m = mask.Row(r);
        uint8_t* d = dst + ptrdiff_t(r) * dstStride;
#pragma omp parallel for schedule(static) if (width >= kParallelColumns)
        // Excluded pixels are not written; dst keeps whatever it held there.
        for (int x = 0; x < width; ++x)
            if (m[x]) d[x] = Op::Apply(Op::Apply(a[x], b[x]), c[x]);
        uint8_t* t = a;
        a = b;
        b = c;
        c = t;
    }
    FreeMemoryInternal(rows);
    return kComOk;
}

// One round reaches one pixel, so without a mask n iterations act like a single square of 2n + 1
// pixels. The first round reads src; the others run in place on dst, through a call with one
// iteration less and dstStride for both planes.
template <class Op>
int Morph3x3(const uint8_t* src, uint8_t* dst, const uint8_t* mask, int width, int height, int srcStride,
             int dstStride, int maskStride, int iterations) {
    IMVA_LOG(kL7, kSrc, "In\n");
    if (!src || !dst) {
        IMVA_LOG(kL7, kSrc, "Out\n");
        return kComWrongParams;
    }
    int status = kComOk;
    {
        // This inner scope ends before the recursive call, so the row of ones is released first
        // and the rounds do not pile up such rows.
        MaskRows m;
        if (!m.Init(mask, maskStride, width)) {
            status = kComNoMemory;
        } else if (iterations <= 0) {
            if (src != dst) {
#pragma omp parallel for schedule(static)
                for (int r = 0; r < height; ++r) {
                    const uint8_t* mr = m.Row(r);
                    const uint8_t* s = src + ptrdiff_t(r) * srcStride;
                    uint8_t* d = dst + ptrdiff_t(r) * dstStride;
                    for (int x = 0; x < width; ++x)
                        if (mr[x]) d[x] = s[x];
                }
            }
        } else {
            status = MorphPass<Op>(src, dst, m, width, height, srcStride, dstStride);
        }
    }
    IMVA_LOG(kL7, kSrc, "Out\n");
    if (status > 0 && iterations > 1)
        return Morph3x3<Op>(dst, dst, mask, width, height, dstStride, dstStride, maskStride, iterations - 1);
    return status;
}

}  // namespace

int comSub_M(const uint8_t* a, const uint8_t* b, const uint8_t* mask, uint8_t* out, int channels, int width,
             int height, int aStride, int bStride, int maskStride, int outStride) {
    IMVA_LOG(kL7, kSrc, "In\n");
    if (!a || !b || !out) {
        IMVA_LOG(kL7, kSrc, "Out\n");
        return kComWrongParams;
    }
    MaskRows m;
    if (!m.Init(mask, maskStride, width)) {
        IMVA_LOG(kL7, kSrc, "Out\n");
        return kComNoMemory;
    }
    if (channels > 0) {
#pragma omp parallel for schedule(static)
        // Rows run at the same time, so writing over an input works only when outStride equals
        // that input's stride; each byte is then read before it is replaced.
        for (int r = 0; r < height; ++r) {
            const uint8_t* mr = m.Row(r);
            const uint8_t* pa = a + ptrdiff_t(r) * aStride;
            const uint8_t* pb = b + ptrdiff_t(r) * bStride;
            uint8_t* po = out + ptrdiff_t(r) * outStride;
            for (int x = 0; x < width; ++x) {
                if (!mr[x]) continue;
                for (int k = 0; k < channels; ++k) {
                    // The mask has one byte per pixel, not per channel: with 3 channels, x 5 and k
                    // 2 use mask byte 5 and data byte 17.
                    const ptrdiff_t i = ptrdiff_t(x) * channels + k;
                    const uint8_t va = pa[i], vb = pb[i];
                    po[i] = va > vb ? uint8_t(va - vb) : 0;
                }
            }
        }
    }
    IMVA_LOG(kL7, kSrc, "Out\n");
    return kComOk;
}

// Takes the smallest value around each pixel, so dark areas grow and bright ones shrink; dilation
// does the opposite.
int comErode3x3_C1M(const uint8_t* src, uint8_t* dst, const uint8_t* mask, int width, int height, int srcStride,
                    int dstStride, int maskStride, int iterations) {
    return Morph3x3<MinOp>(src, dst, mask, width, height, srcStride, dstStride, maskStride, iterations);
}

int comDilate3x3_C1M(const uint8_t* src, uint8_t* dst, const uint8_t* mask, int width, int height, int srcStride,
                     int dstStride, int maskStride, int iterations) {
    return Morph3x3<MaxOp>(src, dst, mask, width, height, srcStride, dstStride, maskStride, iterations);
}

int comOpen3x3_C1M(const uint8_t* src, uint8_t* dst, const uint8_t* mask, int width, int height, int srcStride,
                   int dstStride, int maskStride, int iterations) {
    IMVA_LOG(kL7, kSrc, "In\n");
    // Bright details that vanish in this step cannot be brought back by the dilation, while larger
    // areas get their extent back.
    int status = comErode3x3_C1M(src, dst, mask, width, height, srcStride, dstStride, maskStride, iterations);
    if (status > 0)
        status = comDilate3x3_C1M(dst, dst, mask, width, height, dstStride, dstStride, maskStride, iterations);
    IMVA_LOG(kL7, kSrc, "Out\n");
    return status;
}

int comClose3x3_C1M(const uint8_t* src, uint8_t* dst, const uint8_t* mask, int width, int height, int srcStride,
                    int dstStride, int maskStride, int iterations) {
    IMVA_LOG(kL7, kSrc, "In\n");
    // The reverse order of opening, so here narrow dark details vanish. The second step reads the
    // result in dst, hence dstStride for both of its planes.
    int status = comDilate3x3_C1M(src, dst, mask, width, height, srcStride, dstStride, maskStride, iterations);
    if (status > 0)
        status = comErode3x3_C1M(dst, dst, mask, width, height, dstStride, dstStride, maskStride, iterations);
    IMVA_LOG(kL7, kSrc, "Out\n");
    return status;
}

/* Source row r into a buffer padded by one repeated pixel on each side. */
static void LoadPadded(const uint8_t* row, int width, uint8_t* padded) {
    // A row 7 8 9 becomes 7 7 8 9 9, so the border columns need no case of their own. The width
    // must be at least 1.
    std::memcpy(padded + 1, row, size_t(width));
    padded[0] = row[0];
    padded[width + 1] = row[width - 1];
}

int comGaussianFilter3x3_C1M(const uint8_t* src, uint8_t* dst, const uint8_t* mask, int width, int height,
                             int srcStride, int dstStride, int maskStride) {
    IMVA_LOG(kL7, kSrc, "In\n");
    if (!src || !dst) {
        IMVA_LOG(kL7, kSrc, "Out\n");
        return kComWrongParams;
    }
    MaskRows m;
    if (!m.Init(mask, maskStride, width + 2)) {
        IMVA_LOG(kL7, kSrc, "Out\n");
        return kComNoMemory;
    }
    const uint32_t padded = uint32_t(width) + 2u;
    uint8_t* rows = static_cast<uint8_t*>(AllocateMemoryInternal(nullptr, 3u * padded, 0));
    if (!rows) {
        IMVA_LOG(kL1, kSrc, "Error!! - Memory allocated. AllocatedSize=%u\n", 3u * padded);
        IMVA_LOG(kL7, kSrc, "Out\n");
        return kComNoMemory;
    }
    uint8_t* n = rows;
    uint8_t* c = rows + padded;
    uint8_t* s = rows + 2 * padded;
    LoadPadded(src, width, n);
    std::memcpy(c, n, padded);
    if (height > 1)
        LoadPadded(src + srcStride, width, s);
    else
        std::memcpy(s, c, padded);
    for (int r = 0; r < height; ++r) {
        const uint8_t* mr = m.Row(r);
        uint8_t* d = dst + ptrdiff_t(r) * dstStride;
#pragma omp parallel for schedule(static) if (width >= kParallelColumns)
        for (int x = 0; x < width; ++x) {
            const int i = x + 1;
            // c still holds the source value, also in place. Excluded neighbours do count in the
            // sums of included pixels, unlike in erosion and dilation.
            if (!mr[x]) {
                d[x] = c[i];
                continue;
            }
            // The weights add up to 16, so the shift by 4 divides by their sum and the 8 rounds. A
            // single 160 among zeros gives 640 + 8 = 648, so 40; all 255 gives 4088, so 255, and
            // the result fits a byte.
            const int sum = 4 * c[i] + 2 * (n[i] + s[i] + c[i - 1] + c[i + 1]) + n[i - 1] + n[i + 1] + s[i - 1] +
                            s[i + 1] + 8;
            d[x] = uint8_t(sum >> 4);
        }
        uint8_t* t = n;
        n = c;
        c = s;
        s = t;
        // Row r + 2 is read after row r was written, and in place it is still unchanged then. Past
        // the end the last row is repeated.
        if (r + 2 < height)
            LoadPadded(src + ptrdiff_t(r + 2) * srcStride, width, s);
        else
            std::memcpy(s, c, padded);
    }
    FreeMemoryInternal(rows);
    IMVA_LOG(kL7, kSrc, "Out\n");
    return kComOk;
}

int cdcEdgeDetection_C1M(const uint8_t* src, uint8_t* dst, const uint8_t* mask, int width, int height,
                         int srcStride, int dstStride, int maskStride, int threshold, uint8_t bit) {
    IMVA_LOG(kL5, kSrc, "In\n");
    // The marks go into dst while neighbouring rows are still being read, so a shared plane would
    // let marks disturb later gradients.
    if (!src || !dst || src == dst || width <= 0 || height <= 0 || srcStride <= 0 || dstStride <= 0) {
        IMVA_LOG(kL1, kSrc, "Error!! Wrong parameters.\n");
        IMVA_LOG(kL5, kSrc, "MSGOut: %d\n", kComWrongParams);
        return kComWrongParams;
    }
    MaskRows m;
    if (!m.Init(mask, maskStride, width)) {
        IMVA_LOG(kL5, kSrc, "MSGOut: %d\n", kComNoMemory);
        return kComNoMemory;
    }
    // Each side of a gradient is the sum of three pixels, so the threshold applies per pixel: 20
    // gives 60, and a straight step of 25 gives 75 and is marked.
    const int T = 3 * threshold;
#pragma omp parallel for schedule(static)
    for (int r = 1; r < height - 1; ++r) {
        const uint8_t* up = src + ptrdiff_t(r - 1) * srcStride;
        const uint8_t* mid = up + srcStride;
        const uint8_t* dn = mid + srcStride;
        const uint8_t* mr = m.Row(r);
        uint8_t* d = dst + ptrdiff_t(r) * dstStride;
        for (int x = 1; x < width - 1; ++x) {
            if (!mr[x]) continue;
            const int gx = (up[x + 1] + mid[x + 1] + dn[x + 1]) - (up[x - 1] + mid[x - 1] + dn[x - 1]);
            if (std::abs(gx) > T) {
                d[x] |= bit;
                continue;
            }
            const int gy = (up[x - 1] + up[x] + up[x + 1]) - (dn[x - 1] + dn[x] + dn[x + 1]);
            if (std::abs(gy) > T) d[x] |= bit;
        }
    }
    IMVA_LOG(kL5, kSrc, "MSGOut: %d\n", kComOk);
    return kComOk;
}

}  // namespace imva
