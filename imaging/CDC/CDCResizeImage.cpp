/* Reductions to the sample grid: the step rule, the reduced sizes, the 2x2
 * luminance reduction, the chrominance sampling, the two-input reduction
 * across the strip seam and the infrared-like plane. */
#include "CDCResizeImage.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "CDCCommon.h"

namespace imva {
namespace {

// Shrinks scan lines to the sample grid by stepping through the source at a fixed pace and
// averaging or picking pixels at each stop. cdcGetResizeInfo works out the grid's size, and the
// reductions must then be given the same scales, since both sides derive their source positions
// from StepRule. A column map can redirect each column that is read to another one. The
// infrared-like plane is built last, from luminance and chrominance planes already reduced.
// Nothing is kept between calls.
constexpr const char* kSrc = "CDCResizeImage.c";

// Output index x reads source position (x * kx) >> shift. At scale 3 that is kx 3 and shift 0, so
// x = 5 reads 15; at 1.5 it is kx 6144 and shift 12, so x = 3 reads 18432 >> 12 = 4.
struct Steps {
    int kx, ky, shift;
};

/* Fixed point with 12 fraction bits unless both steps are whole numbers. */
Steps StepRule(float scaleX, float scaleY) {
    // Scales are judged in whole hundredths, so 3.004 counts as 3. The shift is shared: scales 2.0
    // and 1.5 give steps 8192 and 6144. In fixed point the int products hold for source positions
    // below 524288.
    const int hx = static_cast<int>(scaleX * 100.0f), hy = static_cast<int>(scaleY * 100.0f);
    const bool fixed = hx % 100 != 0 || hy % 100 != 0;
    const float scale = fixed ? 4096.0f : 1.0f;
    return {static_cast<int>(scaleX * scale), static_cast<int>(scaleY * scale), fixed ? 12 : 0};
}

// The weights add up to 1023, not 1024, so white (255, 255, 255) gives 254.
inline int Lum(const uint8_t* p, const int pos[4]) { return (306 * p[pos[0]] + 601 * p[pos[1]] + 116 * p[pos[2]]) >> 10; }
// The weights add up to 0, so any gray gives 0; pure blue gives 127. The result is signed.
inline int Cb(const uint8_t* p, const int pos[4]) {
    return (-172 * p[pos[0]] - 338 * p[pos[1]] + 510 * p[pos[2]]) >> 10;
}
inline int Cr(const uint8_t* p, const int pos[4]) { return (512 * p[pos[0]] - 429 * p[pos[1]] - 82 * p[pos[2]]) >> 10; }
// The length of the (cb, cr) vector, cut to a whole number: 30 and 40 give 50. As 33124 is 182
// squared, the cap continues the root without a jump and keeps the value within a byte.
inline uint8_t Magnitude(int cb, int cr) {
    const int s = cb * cb + cr * cr;
    if (s >= 33124) return 182;
    return static_cast<uint8_t>(static_cast<int>(std::sqrt(static_cast<double>(s))));
}
inline uint8_t Clamp255(int v) { return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v); }

/* One gray output row of the two-input reduction from source rows r0 and r1:
 * cols holds each output column's two source columns and twice the sum of
 * their compensations. */
void GrayRow(const uint8_t* r0, const uint8_t* r1, const int* cols, uint8_t* org, uint8_t* lum, int n) {
    for (int x = 0; x < n; ++x, cols += 3) {
        const int c0 = cols[0], c1 = cols[1];
        // Pixels 100, 102, 104 and 106 sum to 412, so org gets 103. With compensations 3 and 5,
        // cols[2] is 16 and lum gets 428 >> 2 = 107. Only lum needs the clamp, as a compensation
        // can push it out of the byte range.
        const int S = r0[c0] + r0[c1] + r1[c0] + r1[c1];
        org[x] = uint8_t(S >> 2);
        if (lum) lum[x] = Clamp255((S + cols[2]) >> 2);
    }
}

}  // namespace

int cdcGetResizeInfo(int width, int height, int height2, int offset, int* outWidth, int* outHeight,
                     int* outHeight2, int* outOffset, float scaleX, float scaleY) {
    IMVA_LOG(kCdcL7, kSrc, "In\n");
    const Steps st = StepRule(scaleX, scaleY);
    // Refused before the divisions below, with none of the outputs written.
    if (scaleX < 0.01f || scaleY < 0.01f) {
        IMVA_LOG(kCdcL1, kSrc, "Error!! Wrong parameters.\n");
        return kCdcWrongParams;
    }
    int w = static_cast<int>(static_cast<float>(width) / scaleX);
    // The 2x2 box needs a right neighbour, so the last sample is dropped if it starts on the last
    // column. Width 300 at scale 1 gives 299; at scale 3 it stays 100, since sample 99 starts at
    // column 297.
    if (((w - 1) * st.kx >> st.shift) >= width - 1) --w;
    auto lines = [&](int n) {
        int h = static_cast<int>(static_cast<float>(n) / scaleY);
        if (((h - 1) * st.ky >> st.shift) >= n - 1) --h;
        return h;
    };
    const int h = lines(height);
    const int h2 = height2 == height ? h : lines(height2);
    int p = static_cast<int>(static_cast<float>(offset) / scaleY);
    if (p > 0 && offset > ((p - 1) * st.ky >> st.shift)) ++p;
    *outWidth = w;
    *outHeight = h;
    if (outHeight2) *outHeight2 = h2;
    if (outOffset) *outOffset = p;
    // The sizes are already stored at this point, so the caller sees them even with
    // kCdcEmptyOutput. The second height is not part of the test.
    if (w < 1 || h < 1) {
        IMVA_LOG(kCdcL1, kSrc, "Error!! Wrong output parameters.\n");
        return kCdcEmptyOutput;
    }
    IMVA_LOG(kCdcL7, kSrc, "MSGOut: %d\n", 1);
    return kCdcOk;
}

namespace {

/* The 2 x 2 box reduction: to luminance (one byte a pixel), or with rgb
 * each of R, G, B averaged apart (three bytes a pixel, R, G, B). */
int Reduce(bool rgb, const uint8_t* src, const uint16_t* map, uint8_t* dst, int channels, int sequence, int width,
           int height, int srcStep, int outWidth, int outHeight, int dstStep, int resolution, float scaleX,
           float scaleY) {
    IMVA_LOG(kCdcL7, kSrc, "In\n");
    if (outWidth < 1 || outHeight < 1 || dstStep < 1 || resolution < 1) {
        IMVA_LOG(kCdcL1, kSrc, "Error!! Wrong parameters.\n");
        return kCdcWrongParams;
    }
    if (!dst || !src) {
        IMVA_LOG(kCdcL1, kSrc, "Error!! Wrong parameters - Null pointers.\n");
        return kCdcWrongParams;
    }
    // pos holds the byte offsets of R, G and B within a pixel, so the loops below need not know
    // the channel order.
    int pos[4] = {0, 1, 2, 3};
    if (channels != 1) {
        const int r = cdcGetRGBChannelSequence(channels, sequence, pos);
        if (r < 1) return r;
    }
    std::vector<uint16_t> identity;
    if (!map) {
        // Without a map each column stands for itself, and one spare entry repeats the last: width
        // 4 gives 0, 1, 2, 3, 3.
        identity.resize(size_t(width) + 1);
        for (int i = 0; i < width; ++i) identity[size_t(i)] = uint16_t(i);
        identity[size_t(width)] = uint16_t(width - 1);
        map = identity.data();
    }
    const Steps st = StepRule(scaleX, scaleY);
#pragma omp parallel for schedule(static)
    for (int y = 0; y < outHeight; ++y) {
        int j = (y * st.ky) >> st.shift, j1 = j + 1;
        if (j1 >= height) j = j1 = height - 1;
        const uint8_t* r0 = src + size_t(j) * srcStep;
        const uint8_t* r1 = src + size_t(j1) * srcStep;
        uint8_t* out = dst + size_t(y) * dstStep;
        for (int x = 0; x < outWidth; ++x) {
            int i = (x * st.kx) >> st.shift, i1 = i + 1;
            if (i1 >= width) i = i1 = width - 1;
            // Both columns go through the map separately, so a replaced column may make the box
            // read two columns that are not neighbours. The map counts pixels, hence the factor
            // for bytes.
            const int c0 = map[i] * channels, c1 = map[i1] * channels;
            if (channels == 1) {
                const uint8_t v = uint8_t((r0[c0] + r0[c1] + r1[c0] + r1[c1]) >> 2);
                if (rgb)
                    out[3 * x] = out[3 * x + 1] = out[3 * x + 2] = v;
                else
                    out[x] = v;
            } else if (rgb) {
                for (int k = 0; k < 3; ++k) {
                    const int o = pos[k];
                    out[3 * x + k] = uint8_t((r0[c0 + o] + r0[c1 + o] + r1[c0 + o] + r1[c1 + o]) >> 2);
                }
            } else {
                // Each pixel is cut to a whole luminance before averaging, so the result can be
                // slightly lower than the luminance of the averaged colour.
                out[x] = uint8_t((Lum(r0 + c0, pos) + Lum(r0 + c1, pos) + Lum(r1 + c0, pos) + Lum(r1 + c1, pos)) >> 2);
            }
        }
    }
    if (!identity.empty()) IMVA_LOG(kCdcL9, kSrc, "In: Free memory-pPOINow=%p\n", static_cast<void*>(identity.data()));
    IMVA_LOG(kCdcL7, kSrc, "MSGOut: %d\n", 1);
    return kCdcOk;
}

}  // namespace

int cdcResize(const uint8_t* src, const uint16_t* map, uint8_t* dst, int /*depth*/, int channels, int sequence,
              int width, int height, int srcStep, int outWidth, int outHeight, int dstStep, int resolution,
              float scaleX, float scaleY) {
    return Reduce(false, src, map, dst, channels, sequence, width, height, srcStep, outWidth, outHeight, dstStep,
                  resolution, scaleX, scaleY);
}

// Output rows are three bytes a pixel, so dstStep must be at least 3 * outWidth.
int cdcResizeRGB(const uint8_t* src, const uint16_t* map, uint8_t* dst, int /*depth*/, int channels, int sequence,
                 int width, int height, int srcStep, int outWidth, int outHeight, int dstStep, int resolution,
                 float scaleX, float scaleY) {
    return Reduce(true, src, map, dst, channels, sequence, width, height, srcStep, outWidth, outHeight, dstStep,
                  resolution, scaleX, scaleY);
}

// Takes a single source pixel for each sample instead of averaging a box.
int cdcResizeChrominance(const uint8_t* src, const uint16_t* map, uint8_t* dst, int cbStep, int crStep, int depth,
                         int channels, int sequence, int width, int /*unused*/, int srcStep, int outWidth,
                         int outHeight, int dstStep, int resolution, float scaleX, float scaleY) {
    IMVA_LOG(kCdcL5, kSrc, "In\n");
    // Gray sources and other depths return kCdcOk with dst untouched, so that result alone does
    // not mean a plane was written.
    if (depth != 8 || (channels != 3 && channels != 4)) return kCdcOk;
    if (outWidth < 1 || outHeight < 1 || dstStep < 1 || resolution < 1) {
        IMVA_LOG(kCdcL1, kSrc, "Error!! Wrong parameters.\n");
        return kCdcWrongParams;
    }
    if (!dst || !src) {
        IMVA_LOG(kCdcL1, kSrc, "Error!! Wrong parameters - Null pointers.\n");
        return kCdcWrongParams;
    }
    int pos[4];
    const int r = cdcGetRGBChannelSequence(channels, sequence, pos);
    if (r < 1) return r;
    std::vector<uint16_t> identity;
    if (!map) {
        identity.resize(size_t(width) + 1);
        for (int i = 0; i < width; ++i) identity[size_t(i)] = uint16_t(i);
        identity[size_t(width)] = uint16_t(width - 1);
        map = identity.data();
    }
    const Steps st = StepRule(scaleX, scaleY);
#pragma omp parallel for schedule(static)
    for (int y = 0; y < outHeight; ++y) {
        // Positions are not limited here: the output size must keep them inside the source, as the
        // sizes from cdcGetResizeInfo do for the same scales.
        const uint8_t* row = src + size_t((y * st.ky) >> st.shift) * srcStep;
        uint8_t* out = dst + size_t(y) * dstStep;
        for (int x = 0; x < outWidth; ++x) {
            const uint8_t* p = row + size_t(map[(x * st.kx) >> st.shift]) * channels;
            // The steps are added to the signed components before the length is taken, so they can
            // cancel a cast: a Cb of -6 with a cbStep of 6 counts as neutral.
            out[x] = Magnitude(Cb(p, pos) + cbStep, Cr(p, pos) + crStep);
        }
    }
    if (!identity.empty()) IMVA_LOG(kCdcL9, kSrc, "In: Free memory-pPOINow=%p\n", static_cast<void*>(identity.data()));
    IMVA_LOG(kCdcL5, kSrc, "MSGOut: %d\n", 1);
    return kCdcOk;
}

// Treats the prior lines and the strip as one run of rows, so a box can straddle the seam between
// them. org receives plain luminance, lum the same with the column compensation added, and chr the
// colour strength.
int cdcResizeFromTwoInputs(const CdcTwoInputs& a) {
    IMVA_LOG(kCdcL5, kSrc, "In\n");
    const Steps st = StepRule(a.scaleX, a.scaleY);
    if (a.width < 1 || a.lines_ < 1 || a.outWidth < 1 || a.outHeight < 1 || a.outStride < 1 || a.resolution < 1) {
        IMVA_LOG(kCdcL1, kSrc, "Error!! Wrong parameters.\n");
        return kCdcWrongParams;
    }
    const bool colour = a.channels == 3 || a.channels == 4;
    // A chrominance request on a gray source is dropped quietly, and chr may then be null.
    const bool withChr = a.chrominance && colour;
    if (!a.org || (withChr && !a.chr) || (!a.lines && !a.block)) {
        IMVA_LOG(kCdcL1, kSrc, "Error!! Wrong parameters - Null pointers.\n");
        return kCdcWrongParams;
    }
    int pos[4] = {0, 1, 2, 3};
    if (colour) {
        const int r = cdcGetRGBChannelSequence(a.channels, a.sequence, pos);
        if (r < 1) return r;
    }
    const int width = a.width;
    std::vector<int> zeroComp;
    const int* comp = a.comp;
    // With zero compensation lum comes out equal to org.
    if (!comp) {
        zeroComp.assign(size_t(width), 0);
        comp = zeroComp.data();
    }
    std::vector<uint16_t> identity;
    const uint16_t* map = a.map;
    if (!map) {
        identity.resize(size_t(width) + 16);
        for (int i = 0; i < width + 16; ++i) identity[size_t(i)] = uint16_t(std::min(i, width - 1));
        map = identity.data();
    }
    const int prior = std::max(a.priorLines, 0);
    const int K = prior + a.lines_;
    std::vector<const uint8_t*> rows(static_cast<size_t>(K));
    // Strip rows are set before the prior ones because, without a prior image, the next loop
    // borrows rows[prior]. With 2 prior and 3 strip lines, the strip fills entries 2 to 4.
    for (int i = prior; i < K; ++i)
        rows[size_t(i)] = a.lines ? a.lines[i - prior] : a.block + size_t(i - prior) * a.stride;
    for (int i = 0; i < prior; ++i) rows[size_t(i)] = a.prior ? a.prior + size_t(i) * a.stride : rows[size_t(prior)];
    /* the working tables are released on return */
    auto released = [&] {
        constexpr const char* kFn = "cdcResizeFromTwoInputs";
        if (!zeroComp.empty())
            IMVA_LOG_AS(kCdcL9, kSrc, kFn, "In: Free memory-pnPixelComp=%p\n", static_cast<void*>(zeroComp.data()));
        IMVA_LOG_AS(kCdcL9, kSrc, kFn, "In: Free memory-pSrcAll=%p\n", static_cast<void*>(rows.data()));
        if (!identity.empty())
            IMVA_LOG_AS(kCdcL9, kSrc, kFn, "In: Free memory-pPOINow=%p\n", static_cast<void*>(identity.data()));
    };
    const bool linePair = a.linePair != 0;
    // The two background lines are sampled at the same mapped columns as the image below, so they
    // stay aligned with it. All four pointers are needed, or neither line is reduced.
    if (linePair && a.lineA && a.outA && a.lineB && a.outB) {
#pragma omp parallel for schedule(static)
        for (int x = 0; x < a.outWidth; ++x) {
            const int c = map[std::min((x * st.kx) >> st.shift, width - 1)];
            a.outA[x] = a.lineA[c];
            a.outB[x] = a.lineB[c];
        }
    }
    const int ch = a.channels;
    if (!linePair && !colour) {
        /* Gray: every row takes the same two source columns and the same
         * compensation for an output column, worked out once. */
        std::vector<int> cols(size_t(a.outWidth) * 3);
        for (int x = 0; x < a.outWidth; ++x) {
            int i = (x * st.kx) >> st.shift, i1 = i + 1;
            if (i1 >= width) i = i1 = width - 1;
            const int c0 = map[i], c1 = map[i1];
            cols[size_t(x) * 3] = c0, cols[size_t(x) * 3 + 1] = c1;
            // Doubled because each column occurs in both rows of the box; the sum is then divided
            // by 4 together with the pixels.
            cols[size_t(x) * 3 + 2] = 2 * (comp[c0] + comp[c1]);
        }
#pragma omp parallel for schedule(static)
        for (int y = 0; y < a.outHeight; ++y) {
            int j = (y * st.ky) >> st.shift, j1 = j + 1;
            if (j1 >= K) j = j1 = K - 1;
            GrayRow(rows[size_t(j)], rows[size_t(j1)], cols.data(), a.org + size_t(y) * a.outStride,
                    a.lum ? a.lum + size_t(y) * a.outStride : nullptr, a.outWidth);
        }
        released();
        IMVA_LOG(kCdcL5, kSrc, "MSGOut: %d\n", 1);
        return kCdcOk;
    }
#pragma omp parallel for schedule(static)
    for (int y = 0; y < a.outHeight; ++y) {
        int j = (y * st.ky) >> st.shift, j1 = j + 1;
        if (j1 >= K) j = j1 = K - 1;
        const uint8_t* r0 = rows[size_t(j)];
        const uint8_t* r1 = rows[size_t(j1)];
        uint8_t* org = a.org + size_t(y) * a.outStride;
        uint8_t* lum = a.lum ? a.lum + size_t(y) * a.outStride : nullptr;
        uint8_t* chr = withChr ? a.chr + size_t(y) * a.outStride : nullptr;
        for (int x = 0; x < a.outWidth; ++x) {
            int c0, c1, S, corr;
            if (!linePair) {
                int i = (x * st.kx) >> st.shift, i1 = i + 1;
                if (i1 >= width) i = i1 = width - 1;
                c0 = map[i];
                c1 = map[i1];
                if (colour)
                    S = Lum(r0 + c0 * ch, pos) + Lum(r0 + c1 * ch, pos) + Lum(r1 + c0 * ch, pos) +
                        Lum(r1 + c1 * ch, pos);
                else
                    S = r0[c0] + r0[c1] + r1[c0] + r1[c1];
                org[x] = uint8_t(S >> 2);
                // The compensation joins the sum before the shift, so its remainder is not lost
                // separately.
                corr = (S + 2 * (comp[c0] + comp[c1])) >> 2;
            } else {
                // A line pair averages one column over two rows, hence the shift by 1. Pixels 100
                // and 110 with compensation 4 give 105 in org and (210 + 8) >> 1 = 109 in lum.
                c0 = c1 = map[std::min((x * st.kx) >> st.shift, width - 1)];
                S = colour ? Lum(r0 + c0 * ch, pos) + Lum(r1 + c0 * ch, pos) : r0[c0] + r1[c0];
                org[x] = uint8_t(S >> 1);
                corr = (S + 2 * comp[c0]) >> 1;
            }
            if (lum) lum[x] = Clamp255(corr);
            if (chr) {
                // Colour is taken from the first column alone, averaged over both rows. The step
                // is doubled so that halving the sum leaves it whole.
                const int cr = (Cr(r0 + c0 * ch, pos) + Cr(r1 + c0 * ch, pos) + 2 * a.crStep) >> 1;
                const int cb = (Cb(r0 + c0 * ch, pos) + Cb(r1 + c0 * ch, pos) + 2 * a.cbStep) >> 1;
                chr[x] = Magnitude(cb, cr);
            }
        }
    }
    released();
    IMVA_LOG(kCdcL5, kSrc, "MSGOut: %d\n", 1);
    return kCdcOk;
}

// Inverts luminance, so dark areas become bright, and then blanks strongly coloured pixels. All
// planes share one stride.
int cdcConvertImageIntoIRImage(int chrFlag, const uint8_t* lum, const uint8_t* chr, uint8_t* out, int depth,
                               int width, int height, int totalHeight, int stride, int resolution, int threshold) {
    IMVA_LOG(kCdcL5, kSrc, "In\n");
    if (depth != 8) {
        IMVA_LOG(kCdcL1, kSrc, "Error!! Not support.\n");
        return kCdcUnsupported;
    }
    if (width < 1 || height < 1 || stride < 1 || resolution < 1) {
        IMVA_LOG(kCdcL1, kSrc, "Error!! Wrong parameters.\n");
        return kCdcWrongParams;
    }
    if (!lum || !out || (chrFlag && !chr)) {
        IMVA_LOG(kCdcL1, kSrc, "Error!! Wrong parameters - Null pointers.\n");
        return kCdcWrongParams;
    }
    // Inversion covers the larger of the two heights, so lum and out must hold that many rows; chr
    // is read for the first height rows only.
    const int total = std::max(totalHeight, height);
#pragma omp parallel for schedule(static)
    for (int y = 0; y < total; ++y)
        for (int x = 0; x < width; ++x) out[size_t(y) * stride + x] = uint8_t(255 - lum[size_t(y) * stride + x]);
    // Must follow the inversion, which would overwrite the zeros. Luminance 200 becomes 55, but
    // with chrominance 60 and threshold 40 the pixel ends as 0.
    if (chrFlag) {
#pragma omp parallel for schedule(static)
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                if (chr[size_t(y) * stride + x] >= threshold) out[size_t(y) * stride + x] = 0;
    }
    IMVA_LOG(kCdcL5, kSrc, "MSGOut: %d\n", 1);
    return kCdcOk;
}

}  // namespace imva
