/* Shape-adaptive integer inverse wavelet. */
#include "ShapeWavelet.h"

#include <algorithm>
#include <cstdint>
#include <new>
#include <vector>

namespace welkor {

namespace {

/* Hostile coefficients can leave the 32-bit range; they saturate there
 * instead of overflowing. */
int32_t Narrow(int64_t v) {
    return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

}  // namespace

void SADWT1dOddSymInt_Mask(const int32_t* input, int32_t* output, int n, int direction) {
    const int half = n / 2;
    for (int k = 0; k < half; ++k) {
        output[k] = input[2 * k];
        output[half + k] = input[2 * k + 1];
    }
    ForEachSegment(input, n, [&](int s, int length) {
        if (length != 1) return;
        const int k = s >> 1;
        if (direction == kRows) {
            if (output[k] == 0) {
                output[k] = 1;
                output[half + k] = kMaskMovedRow;
            }
        } else if (output[k] == 0) {
            output[half + k] = kMaskMovedColumn;
            output[k] = 1;
        } else if (output[k] == kMaskMovedRow) {
            output[half + k] = kMaskMovedBoth;
            output[k] = 1;
        }
    });
}

void DecomposeOneLevelInt_Mask(matrix_t& m, int level) {
    const int rows = m.height() >> (level - 1), columns = m.width() >> (level - 1);
    std::vector<int32_t> in(std::max(rows, columns)), out(in.size());
    for (int r = 0; r < rows; ++r) {
        std::copy(m[r], m[r] + columns, in.begin());
        SADWT1dOddSymInt_Mask(in.data(), out.data(), columns, kRows);
        std::copy(out.begin(), out.begin() + columns, m[r]);
    }
    for (int c = 0; c < columns; ++c) {
        for (int r = 0; r < rows; ++r) in[r] = m[r][c];
        SADWT1dOddSymInt_Mask(in.data(), out.data(), rows, kColumns);
        for (int r = 0; r < rows; ++r) m[r][c] = out[r];
    }
}

void do_IDWT_Mask(const matrix_t& source, int levels, matrix_t& destination) {
    destination = source;
    for (int level = 1; level <= levels; ++level) DecomposeOneLevelInt_Mask(destination, level);
}

void SynthesizeSegmentOddSymInt(int32_t* x, const int32_t* low, const int32_t* high, int phase, int m) {
    if (m == 1) {
        x[0] = R(low[0] * kLowScale);
        return;
    }
    /* Low values sit at the local positions of parity phase, high at the
     * others; segments of three or more are scaled. */
    const int low_parity = phase == 0 ? 0 : 1;
    const bool scaled = m >= 3;
    for (int p = low_parity, l = 0; p < m; p += 2, ++l) x[p] = scaled ? R(low[l] * kLowScale) : low[l];
    for (int p = 1 - low_parity, h = 0; p < m; p += 2, ++h) x[p] = scaled ? R(high[h] * kHighScale) : high[h];
    for (int p = low_parity; p < m; p += 2) {
        const bool left = p > 0, right = p + 1 < m;
        const int64_t h1 = left ? x[p - 1] : x[p + 1];
        const int64_t h2 = right ? x[p + 1] : x[p - 1];
        x[p] = Narrow(x[p] - ((h1 + h2 + 2) >> 2));
    }
    for (int p = 1 - low_parity; p < m; p += 2) {
        const bool left = p > 0, right = p + 1 < m;
        const int64_t x1 = left ? x[p - 1] : x[p + 1];
        const int64_t x2 = right ? x[p + 1] : x[p - 1];
        x[p] = Narrow(x[p] + ((x1 + x2) >> 1));
    }
}

void iSADWT1dOddSymInt(const int32_t* coefficients, const int32_t* mask, int32_t* output,
                       int32_t* output_mask, int n, int direction) {
    const int half = n / 2;
    for (int k = 0; k < half; ++k) {
        int32_t l = mask[k], h = mask[half + k];
        if (direction == kColumns && h == kMaskMovedColumn) {
            l = 0;
            h = 1;
        } else if (direction == kColumns && h == kMaskMovedBoth) {
            l = kMaskMovedRow;
            h = 1;
        } else if (direction == kRows && h == kMaskMovedRow) {
            l = 0;
            h = 1;
        }
        output_mask[2 * k] = l;
        output_mask[2 * k + 1] = h;
    }
    std::fill(output, output + n, 0);
    ForEachSegment(output_mask, n, [&](int s, int m) {
        SynthesizeSegmentOddSymInt(output + s, coefficients + SegmentLowStart(s, m),
                                   coefficients + half + SegmentHighStart(s), s % 2, m);
    });
}

/* Columns are gathered a block at a time, so that the plane is read and
 * written row by row. */
int SynthesizeOneLevelInt(matrix_t& m, matrix_t& mask, int level) {
    constexpr int kBlock = 16;
    const int rows = m.height() >> (level - 1), columns = m.width() >> (level - 1);
    try {
        const size_t block = static_cast<size_t>(kBlock) * rows;
        const size_t line = std::max(block, static_cast<size_t>(columns));
        std::vector<int32_t> coef(block), line_mask(block), out(line), out_mask(line);
        for (int c0 = 0; c0 < columns; c0 += kBlock) {
            const int width = std::min(kBlock, columns - c0);
            for (int r = 0; r < rows; ++r)
                for (int b = 0; b < width; ++b) {
                    coef[b * rows + r] = m[r][c0 + b];
                    line_mask[b * rows + r] = mask[r][c0 + b];
                }
            for (int b = 0; b < width; ++b)
                iSADWT1dOddSymInt(&coef[b * rows], &line_mask[b * rows], &out[b * rows], &out_mask[b * rows], rows,
                                  kColumns);
            for (int r = 0; r < rows; ++r)
                for (int b = 0; b < width; ++b) {
                    m[r][c0 + b] = out[b * rows + r];
                    mask[r][c0 + b] = out_mask[b * rows + r];
                }
        }
        for (int r = 0; r < rows; ++r) {
            iSADWT1dOddSymInt(m[r], mask[r], out.data(), out_mask.data(), columns, kRows);
            std::copy(out.begin(), out.begin() + columns, m[r]);
            std::copy(out_mask.begin(), out_mask.begin() + columns, mask[r]);
        }
    } catch (const std::bad_alloc&) {
        return -10;
    }
    return 0;
}

int SA_IDWT(const matrix_t& coefficients, const matrix_t& decomposed_mask, int levels, matrix_t& output,
            matrix_t& scratch) {
    for (int r = 0; r < output.height(); ++r)
        for (int c = 0; c < output.width(); ++c)
            output[r][c] = decomposed_mask[r][c] > 0 ? coefficients[r][c] : 0;
    scratch = decomposed_mask;
    for (int level = levels; level >= 1; --level)
        if (const int status = SynthesizeOneLevelInt(output, scratch, level)) return status;
    return 0;
}

void FormFMask(common_struct* ctx) { do_IDWT_Mask(ctx->mask, ctx->levels, ctx->decomposed_mask); }

/* The decomposed mask of the context serves every plane: it is the
 * decomposition of the same 0/1 mask. */
void DWavelet(common_struct* ctx) {
    const int w = ctx->padded_width, h = ctx->padded_height;
    matrix_t coefficients(w, h), scratch, output(w, h);
    for (int r = 0; r < h; ++r) std::copy(ctx->coefficients[r], ctx->coefficients[r] + w, coefficients[r]);
    if (SA_IDWT(coefficients, ctx->decomposed_mask, ctx->levels, output, scratch) != 0) Fail();
    for (int r = 0; r < ctx->height; ++r)
        for (int c = 0; c < ctx->width; ++c) ctx->coefficients[r][c] = std::clamp(output[r][c], 0, 255);
}

}  // namespace welkor
