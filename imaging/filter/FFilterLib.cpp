/* Blur, sharpen, unsharp mask and selective blur of 8-bit pages: every
 * sample s is combined with its smoothed value b. Colour forms filter bytes
 * 0 to 2 each on its own (sequence 0) or the luma alone (sequences 1 to 5);
 * the fourth byte of a 4-byte pixel is copied from the source, except where
 * the back conversion of sequences 2, 4 and 5 clears it. */
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "Filter.h"
#include "FilterLog.h"
#include "core/ImvaHot.h"
#include "core/ImvaMemory.h"

namespace imva {
namespace {

constexpr const char* kSrc = "FFilterLib.c";

// Blur and Unblur move a sample toward its smoothed value, Sharpen and Unsharp away from it.
// Unsharp and Unblur first test the difference against a threshold.
enum class Op { Blur, Sharpen, Unsharp, Unblur };

// One call's arguments, filled by position in the member macros below, so the field order must
// match theirs.
struct Args {
    const char* fn;
    Op op;
    bool colour;
    const uint8_t* src;
    uint8_t* dst;
    int32_t seq, bits, ch, w, h, sbpl, dbpl, type, radius, thr, amount;
};

// Push can leave the byte range: s = 250, b = 200 at full weight gives 300, stored as 255.
inline uint8_t Clamp8(int32_t v) { return uint8_t(v < 0 ? 0 : v > 255 ? 255 : v); }
// The weight w has 12 fraction bits, 4096 being 100 percent. With s = 100, b = 60, w = 2048 the
// result is 80; above 4096 it goes past b, so 8192 gives 20.
inline int32_t Blend(int32_t s, int32_t b, int32_t w) { return (b * w + s * (4096 - w) + 2048) >> 12; }
// Adds the weighted difference back: s = 100, b = 60, w = 2048 gives 120, and with s and b
// exchanged 40.
inline int32_t Push(int32_t s, int32_t b, int32_t w) { return s + (((s - b) * w + 2048) >> 12); }

/* A gray row blurred: every sample blends with its smoothed value, in
 * place (d the source row) or into another row. */
IMVA_HOT void BlendRowInPlace(uint8_t* __restrict d, const uint8_t* __restrict b, int32_t n, int32_t w) {
    for (int32_t x = 0; x < n; ++x) d[x] = Clamp8(Blend(d[x], b[x], w));
}
// Only b is promised not to overlap the others; s and d carry no such promise, which is why the
// in-place case has its own function.
IMVA_HOT void BlendRow(uint8_t* d, const uint8_t* s, const uint8_t* __restrict b, int32_t n, int32_t w) {
    for (int32_t x = 0; x < n; ++x) d[x] = Clamp8(Blend(s[x], b[x], w));
}

/* The member's rule for one sample whose test passed. */
inline int32_t Apply(Op op, int32_t s, int32_t b, int32_t w) {
    return op == Op::Blur || op == Op::Unblur ? Blend(s, b, w) : Push(s, b, w);
}
/* Whether a sample (or pixel) with difference sum d is changed. */
inline bool Passes(Op op, int32_t d, int32_t limit) {
    // The tests are complementary: at limit 17 a difference of 17 is changed by Unsharp and left
    // by Unblur. Limit 0 changes everything in Unsharp and nothing in Unblur.
    return op == Op::Unsharp ? d >= limit : op == Op::Unblur ? d < limit : true;
}

int32_t Checks(const Args& a) {
    const char* fn = a.fn;
    // Affects only the wording of the log line, not the result.
    const bool strictLog = a.op == Op::Blur || (a.op == Op::Unblur && a.colour);
    auto fail = [&](int32_t r) {
        if (strictLog)
            F_LOG(kFilterLogError, "Error!! Wrong parameters!!\n");
        else
            F_LOG(kFilterLogError, "Error!!\n");
        return r;
    };
    if (!a.src || !a.dst) return fail(kFilterNull);
    const bool chOk = a.colour ? (a.ch == 3 || a.ch == 4) : a.ch == 1;
    if (a.bits != 8 || !chOk || a.w <= 0 || a.h <= 0 || a.sbpl <= 0 || a.dbpl <= 0) return fail(kFilterWrongParam);
    // Computed in 64 bits; once it is known to fit both line lengths, Run can hold it in an
    // int32_t.
    const int64_t line = int64_t(a.w) * a.ch;
    if (line > a.dbpl || line > a.sbpl) return fail(kFilterWrongParam);
    /* Sequences 2, 4 and 5 name a fourth byte that 3-byte pixels lack. */
    if (a.colour && (a.seq < 0 || a.seq > 5 || (a.ch == 3 && (a.seq == 2 || a.seq == 4 || a.seq == 5))))
        return fail(kFilterWrongParam);
    if (a.type != 1 && a.type != 2) return fail(kFilterWrongParam);
    // The same range that fGetFixedFilter accepts; radius 7 gives the largest kernel, 15 x 15.
    if (a.radius < 1 || a.radius > 7) return fail(kFilterWrongParam);
    // The unsigned cast turns a negative amount into a huge one, so the upper limit rejects both.
    const uint32_t amount = uint32_t(a.amount);
    if (a.op == Op::Unsharp || a.op == Op::Unblur) {
        // One sample differs by at most 255, so in a single-sample test threshold 256 means no
        // change for Unsharp and a change everywhere for Unblur.
        if (a.thr < 0 || a.thr > 256 || amount > 400) return fail(kFilterWrongParam);
    } else if (amount > (a.op == Op::Blur ? 100u : 400u)) {
        // Blur stops at 100 percent, which keeps its result between the sample and its smoothed
        // value.
        return fail(kFilterWrongParam);
    }
    return kFilterOk;
}

// Smooths the page into a scratch buffer, then combines each sample with its smoothed value into
// dst. With luma filtering the page is first converted to YCbCr, only the first byte of each pixel
// is filtered, and dst is converted back at the end. Since the smoothing is finished before dst is
// written, src and dst may be the same page.
int32_t Run(const Args& a) {
    const char* fn = a.fn;
    F_LOG(kFilterLogFilter, "In\n");
    auto out = [&](int32_t r) {
        F_LOG(kFilterLogFilter, "MSGOut: %d\n", r);
        return r;
    };
    const bool allocLog = a.op == Op::Blur && a.colour;
    auto noMemory = [&] {
        if (allocLog)
            F_LOG(kFilterLogError, "Error!! Allocate memory failed!!\n");
        else
            F_LOG(kFilterLogError, "Error!!\n");
        return out(kFilterNoMemory);
    };
    int32_t r = Checks(a);
    if (r != kFilterOk) return out(r);
    const int32_t lineBytes = a.w * a.ch;
    // Amount 0 would change no sample, so the pixel bytes are copied without building a kernel;
    // line padding is not copied.
    if (a.amount == 0) {
        if (a.src != a.dst) {
#pragma omp parallel for schedule(static)
            for (int32_t y = 0; y < a.h; ++y)
                std::memmove(a.dst + int64_t(y) * a.dbpl, a.src + int64_t(y) * a.sbpl, size_t(lineBytes));
        }
        return out(kFilterOk);
    }
    int32_t kernel[kMaxKernel], kw = 0, kh = 0, kn = 0;
    // The kernel is scaled by 12 bits, and the convolution below must be given the same shift. A
    // result of 0 or less is a failure here, as in the calls that follow.
    r = fGetFixedFilter(kernel, &kw, &kh, &kn, a.type, a.radius, 12);
    if (r <= 0 || kw <= 0 || kh <= 0 || kn <= 0) return out(r <= 0 ? r : kFilterWrongParam);
    // The scratch buffers use the source's line length, so work, smooth and the source share one
    // stride while dst keeps its own.
    const uint64_t size = uint64_t(a.h) * uint64_t(a.sbpl);
    if (size > UINT32_MAX) return noMemory();
    auto* smooth = static_cast<uint8_t*>(AllocateMemoryInternal(nullptr, uint32_t(size), 0));
    if (!smooth) return noMemory();
    const bool luma = a.colour && a.seq != 0;
    uint8_t* ycc = nullptr;
    const uint8_t* work = a.src;
    if (luma) {
        ycc = static_cast<uint8_t*>(AllocateMemoryInternal(nullptr, uint32_t(size), 0));
        if (!ycc) {
            FreeMemoryInternal(smooth);
            return noMemory();
        }
        // Writes luma to byte 0 and chroma to bytes 1 and 2 of each pixel, whatever the sequence;
        // a fourth byte in ycc stays unset.
        r = fConvertRGBToYCbCr_8u_C3(a.src, ycc, a.seq, 8, a.ch, a.w, a.h, a.sbpl, a.sbpl, 16);
        if (r <= 0) {
            FreeMemoryInternal(ycc);
            FreeMemoryInternal(smooth);
            return out(r);
        }
        work = ycc;
    }
    // Planes are interleaved: plane k starts at byte k and steps by ch. With luma only byte 0 of
    // each smoothed pixel is filled, and only that byte is read later.
    const int32_t planes = !a.colour || luma ? 1 : 3;
    for (int32_t k = 0; k < planes && r > 0; ++k)
        r = fConvolveAtCenter_8u(work + k, smooth + k, kernel, kw, kh, kn, 8, a.ch, a.w, a.h, a.sbpl, a.sbpl, 12);
    if (r <= 0) {
        FreeMemoryInternal(ycc);
        FreeMemoryInternal(smooth);
        return out(r);
    }
    // Percent to 12-bit weight, truncated: 100 becomes 4096, 80 becomes 3276, 400 becomes 16384.
    const int32_t wgt = int32_t(int64_t(a.amount) * 4096 / 100);
    const Op op = a.op;
    /* All-channel colour forms test a pixel once, on its summed differences. */
    const bool pixelTest = a.colour && !luma && (op == Op::Unsharp || op == Op::Unblur);
    const int32_t limit = pixelTest ? a.thr * a.ch : a.thr;
    /* A small plane's few pixels are taken on one thread, as its taps are. */
#pragma omp parallel for schedule(static) if (int64_t(a.w) * a.h > (int64_t(1) << 18))
    for (int32_t y = 0; y < a.h; ++y) {
        const uint8_t* s = work + int64_t(y) * a.sbpl;
        const uint8_t* b = smooth + int64_t(y) * a.sbpl;
        // The fourth byte has to come from the source page, as ycc does not hold it.
        const uint8_t* orig = a.src + int64_t(y) * a.sbpl;
        uint8_t* d = a.dst + int64_t(y) * a.dbpl;
        // Gray blur has no threshold, so it takes the plain row loops without a choice per sample.
        if (!a.colour && op == Op::Blur) {
            d == s ? BlendRowInPlace(d, b, a.w, wgt) : BlendRow(d, s, b, a.w, wgt);
            continue;
        }
        if (!a.colour) {
            for (int32_t x = 0; x < a.w; ++x) {
                const int32_t sv = s[x], bv = b[x];
                d[x] = Passes(op, std::abs(sv - bv), limit) ? Clamp8(Apply(op, sv, bv, wgt)) : uint8_t(sv);
            }
            continue;
        }
        for (int32_t x = 0; x < a.w; ++x) {
            const int64_t o = int64_t(x) * a.ch;
            const uint8_t fourth = a.ch == 4 ? orig[o + 3] : 0;
            if (luma) {
                const int32_t sv = s[o], bv = b[o];
                // Chroma passes through unfiltered, so dst holds YCbCr pixels until the conversion
                // after the loop.
                const uint8_t cb = s[o + 1], cr = s[o + 2];
                d[o] = Passes(op, std::abs(sv - bv), limit) ? Clamp8(Apply(op, sv, bv, wgt)) : uint8_t(sv);
                d[o + 1] = cb, d[o + 2] = cr;
            } else {
                int32_t sum = 0;
                if (pixelTest)
                    for (int32_t c = 0; c < 3; ++c) sum += std::abs(int32_t(s[o + c]) - b[o + c]);
                // The three bytes change together or not at all, so one pixel never mixes filtered
                // and unfiltered samples.
                const bool change = !pixelTest || Passes(op, sum, limit);
                for (int32_t c = 0; c < 3; ++c)
                    d[o + c] = change ? Clamp8(Apply(op, s[o + c], b[o + c], wgt)) : s[o + c];
            }
            if (a.ch == 4) d[o + 3] = fourth;
        }
    }
    // Works in place because each pixel's three values are read before any byte is written. It
    // must follow the whole loop and uses dst's line length on both sides.
    if (luma) r = fConvertYCbCrToRGB_8u_C3(a.dst, a.dst, a.seq, 8, a.ch, a.w, a.h, a.dbpl, a.dbpl, 16);
    FreeMemoryInternal(ycc);
    FreeMemoryInternal(smooth);
    return out(r > 0 ? kFilterOk : r);
}

}  // namespace

// Defines a public filter without a threshold; Run receives 0 for it, and the stringized name
// labels the log lines.
#define IMVA_FILTER_MEMBER(name, op, colour)                                                                        \
    int32_t name(const uint8_t* pSrc, uint8_t* pDst, int32_t lChannelSeq, int32_t lBitsPerSample, int32_t lChannels, \
                 int32_t lWidth, int32_t lHeight, int32_t lSrcBytesPerLine, int32_t lDstBytesPerLine,               \
                 int32_t lFilterType, int32_t lRadius, int32_t lAmount) {                                           \
        return Run({#name, op, colour, pSrc, pDst, lChannelSeq, lBitsPerSample, lChannels, lWidth, lHeight,        \
                    lSrcBytesPerLine, lDstBytesPerLine, lFilterType, lRadius, 0, lAmount});                         \
    }
// As above, with the threshold placed before the amount, in the same order as in Args.
#define IMVA_MASK_MEMBER(name, op, colour)                                                                          \
    int32_t name(const uint8_t* pSrc, uint8_t* pDst, int32_t lChannelSeq, int32_t lBitsPerSample, int32_t lChannels, \
                 int32_t lWidth, int32_t lHeight, int32_t lSrcBytesPerLine, int32_t lDstBytesPerLine,               \
                 int32_t lFilterType, int32_t lRadius, int32_t lDiffThreshold, int32_t lAmount) {                   \
        return Run({#name, op, colour, pSrc, pDst, lChannelSeq, lBitsPerSample, lChannels, lWidth, lHeight,        \
                    lSrcBytesPerLine, lDstBytesPerLine, lFilterType, lRadius, lDiffThreshold, lAmount});            \
    }

// The C1 forms accept one channel only, the C3 forms three or four.
IMVA_FILTER_MEMBER(ImvaFBlur_8u_C1, Op::Blur, false)
IMVA_FILTER_MEMBER(ImvaFBlur_8u_C3, Op::Blur, true)
IMVA_FILTER_MEMBER(ImvaFSharpen_8u_C1, Op::Sharpen, false)
IMVA_FILTER_MEMBER(ImvaFSharpen_8u_C3, Op::Sharpen, true)
IMVA_MASK_MEMBER(ImvaFUnsharpMask_8u_C1, Op::Unsharp, false)
IMVA_MASK_MEMBER(ImvaFUnsharpMask_8u_C3, Op::Unsharp, true)
IMVA_MASK_MEMBER(ImvaFUnblurMask_8u_C1, Op::Unblur, false)
IMVA_MASK_MEMBER(ImvaFUnblurMask_8u_C3, Op::Unblur, true)

}  // namespace imva
