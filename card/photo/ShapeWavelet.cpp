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

/* An isolated sample at an even position stays where it is; one at an odd
 * position moves to the low slot. */
void SADWT1dOddSymInt_Mask(const int32_t* input, int32_t* output, int n, int direction) {
    const int half = n / 2;
    for (int k = 0; k < half; ++k) {
        const int32_t even = input[2 * k], odd = input[2 * k + 1];
        output[k] = even;
        output[half + k] = odd;
        const bool isolated = odd == 1 && even != 1 && (2 * k + 2 >= n || input[2 * k + 2] != 1);
        if (!isolated) continue;
        if (direction == kRows) {
            if (even == 0) {
                output[k] = 1;
                output[half + k] = kMaskMovedRow;
            }
        } else if (even == 0) {
            output[half + k] = kMaskMovedColumn;
            output[k] = 1;
        } else if (even == kMaskMovedRow) {
            output[half + k] = kMaskMovedBoth;
            output[k] = 1;
        }
    }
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
    const int low_parity = phase == 0 ? 0 : 1, high_parity = 1 - low_parity;
    const int low_count = (m - low_parity + 1) / 2, high_count = m - low_count;
    /* Zero bands, common in the detail bands, synthesise to zeros. */
    int32_t any = 0;
    for (int l = 0; l < low_count; ++l) any |= low[l];
    for (int h = 0; h < high_count; ++h) any |= high[h];
    if (any == 0) {
        std::fill(x, x + m, 0);
        return;
    }
    if (m >= 3) {
        for (int p = low_parity, l = 0; p < m; p += 2, ++l) x[p] = R(low[l] * kLowScale);
        for (int p = high_parity, h = 0; p < m; p += 2, ++h) x[p] = R(high[h] * kHighScale);
    } else {
        x[low_parity] = low[0];
        x[high_parity] = high[0];
    }
    /* Both lifting steps mirror the missing neighbour at the segment's ends. */
    int p = low_parity;
    if (p == 0) {
        x[0] = Narrow(x[0] - ((int64_t{x[1]} + x[1] + 2) >> 2));
        p = 2;
    }
    for (; p + 1 < m; p += 2) x[p] = Narrow(x[p] - ((int64_t{x[p - 1]} + x[p + 1] + 2) >> 2));
    if (p < m) x[p] = Narrow(x[p] - ((int64_t{x[p - 1]} + x[p - 1] + 2) >> 2));
    p = high_parity;
    if (p == 0) {
        x[0] = Narrow(x[0] + ((int64_t{x[1]} + x[1]) >> 1));
        p = 2;
    }
    for (; p + 1 < m; p += 2) x[p] = Narrow(x[p] + ((int64_t{x[p - 1]} + x[p + 1]) >> 1));
    if (p < m) x[p] = Narrow(x[p] + ((int64_t{x[p - 1]} + x[p - 1]) >> 1));
}

namespace {

/* The mask of a line before one synthesis step: the low and high halves
 * interleaved again, with the samples moved at the split put back. */
void MergeLineMask(const int32_t* mask, int32_t* output_mask, int n, int direction) {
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
}

/* Appends the segments of a merged line mask to the pass. */
void AddLineSegments(SynthesisPass& pass, int line, const int32_t* merged) {
    const int half = pass.n / 2;
    ForEachSegment(merged, pass.n, [&](int s, int m) {
        pass.segments.push_back({line, s, m, SegmentLowStart(s, m), half + SegmentHighStart(s)});
    });
}

/* Synthesises the line's segments from its values before the step (in)
 * into out, which holds zeros elsewhere. */
const LineSegment* SynthesizeLine(const int32_t* in, int32_t* out, int n, const LineSegment* segment,
                                  const LineSegment* end) {
    std::fill(out, out + n, 0);
    const int line = segment == end ? -1 : segment->line;
    for (; segment != end && segment->line == line; ++segment)
        SynthesizeSegmentOddSymInt(out + segment->start, in + segment->low, in + segment->high,
                                   segment->start % 2, segment->length);
    return segment;
}

/* Columns are gathered a block at a time, so that the plane is read and
 * written row by row. */
void RunColumnPass(const SynthesisPass& pass, matrix_t& m, std::vector<int32_t>& in, std::vector<int32_t>& out) {
    constexpr int kBlock = 16;
    const int rows = pass.n, columns = pass.lines;
    const LineSegment* segment = pass.segments.data();
    const LineSegment* const end = segment + pass.segments.size();
    for (int c0 = 0; c0 < columns; c0 += kBlock) {
        const int width = std::min(kBlock, columns - c0);
        for (int r = 0; r < rows; ++r)
            for (int b = 0; b < width; ++b) in[b * rows + r] = m[r][c0 + b];
        for (int b = 0; b < width; ++b) {
            const int32_t* line_in = &in[b * rows];
            int32_t* line_out = &out[b * rows];
            if (segment != end && segment->line == c0 + b)
                segment = SynthesizeLine(line_in, line_out, rows, segment, end);
            else
                std::fill(line_out, line_out + rows, 0);
        }
        for (int r = 0; r < rows; ++r)
            for (int b = 0; b < width; ++b) m[r][c0 + b] = out[b * rows + r];
    }
}

void RunRowPass(const SynthesisPass& pass, matrix_t& m, std::vector<int32_t>& in) {
    const int columns = pass.n;
    const LineSegment* segment = pass.segments.data();
    const LineSegment* const end = segment + pass.segments.size();
    for (int r = 0; r < pass.lines; ++r) {
        if (segment != end && segment->line == r) {
            std::copy(m[r], m[r] + columns, in.begin());
            segment = SynthesizeLine(in.data(), m[r], columns, segment, end);
        } else {
            std::fill(m[r], m[r] + columns, 0);
        }
    }
}

}  // namespace

void iSADWT1dOddSymInt(const int32_t* coefficients, const int32_t* mask, int32_t* output,
                       int32_t* output_mask, int n, int direction) {
    MergeLineMask(mask, output_mask, n, direction);
    SynthesisPass pass{direction, 1, n, {}};
    AddLineSegments(pass, 0, output_mask);
    SynthesizeLine(coefficients, output, n, pass.segments.data(), pass.segments.data() + pass.segments.size());
}

void FormSynthesisPlan(const matrix_t& decomposed_mask, int levels, SynthesisPlan& plan) {
    plan.passes.clear();
    plan.passes.reserve(2 * levels);
    plan.mask = decomposed_mask;
    matrix_t& mask = plan.mask;
    std::vector<int32_t> in(std::max(mask.width(), mask.height())), merged(in.size());
    for (int level = levels; level >= 1; --level) {
        const int rows = mask.height() >> (level - 1), columns = mask.width() >> (level - 1);
        SynthesisPass& down = plan.passes.emplace_back(SynthesisPass{kColumns, columns, rows, {}});
        down.segments.reserve(columns);
        for (int c = 0; c < columns; ++c) {
            for (int r = 0; r < rows; ++r) in[r] = mask[r][c];
            MergeLineMask(in.data(), merged.data(), rows, kColumns);
            AddLineSegments(down, c, merged.data());
            for (int r = 0; r < rows; ++r) mask[r][c] = merged[r];
        }
        SynthesisPass& across = plan.passes.emplace_back(SynthesisPass{kRows, rows, columns, {}});
        across.segments.reserve(rows);
        for (int r = 0; r < rows; ++r) {
            MergeLineMask(mask[r], merged.data(), columns, kRows);
            AddLineSegments(across, r, merged.data());
            std::copy(merged.begin(), merged.begin() + columns, mask[r]);
        }
    }
}

void RunSynthesisPlan(const SynthesisPlan& plan, matrix_t& m) {
    constexpr int kBlock = 16;
    const size_t line = static_cast<size_t>(std::max(m.width(), kBlock * m.height()));
    std::vector<int32_t> in(line), out(line);
    for (const SynthesisPass& pass : plan.passes) {
        if (pass.direction == kColumns)
            RunColumnPass(pass, m, in, out);
        else
            RunRowPass(pass, m, in);
    }
}

int SA_IDWT(const matrix_t& coefficients, const matrix_t& decomposed_mask, int levels, matrix_t& output,
            matrix_t& scratch) {
    try {
        for (int r = 0; r < output.height(); ++r)
            for (int c = 0; c < output.width(); ++c)
                output[r][c] = decomposed_mask[r][c] > 0 ? coefficients[r][c] : 0;
        SynthesisPlan plan;
        FormSynthesisPlan(decomposed_mask, levels, plan);
        RunSynthesisPlan(plan, output);
        scratch = std::move(plan.mask);
    } catch (const std::bad_alloc&) {
        return -10;
    }
    return 0;
}

void FormFMask(common_struct* ctx) {
    do_IDWT_Mask(ctx->mask, ctx->levels, ctx->decomposed_mask);
    FormSynthesisPlan(ctx->decomposed_mask, ctx->levels, ctx->synthesis);
}

/* The decomposed mask of the context, and so its synthesis plan, serves
 * every plane: it is the decomposition of the same 0/1 mask. */
void DWavelet(common_struct* ctx) {
    const int w = ctx->padded_width, h = ctx->padded_height;
    matrix_t output(w, h);
    const int32_t* mask = ctx->decomposed_mask.data();
    const int32_t* coefficients = ctx->coefficients[0];  /* the plane's rows lie back to back */
    int32_t* out = output.data();
    for (int i = 0; i < w * h; ++i) {
        const int32_t v = coefficients[i];
        out[i] = mask[i] > 0 ? v : 0;
    }
    RunSynthesisPlan(ctx->synthesis, output);
    const int width = ctx->width, height = ctx->height;
    for (int r = 0; r < height; ++r) {
        const int32_t* from = output[r];
        int32_t* to = ctx->coefficients[r];
        for (int c = 0; c < width; ++c) to[c] = std::clamp(from[c], 0, 255);
    }
}

}  // namespace welkor
