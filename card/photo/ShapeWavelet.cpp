/* Shape-adaptive integer inverse wavelet. */
#include "ShapeWavelet.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

WELKOR_NS_BEGIN

namespace {

/* The split of one pair of a line, next being the sample after the pair
 * (0 past the end): an isolated sample at an even position stays where it
 * is; one at an odd position moves to the low slot. */
template <int kDirection>
inline void SplitPair(Element even, Element odd, Element next, Element& low, Element& high) {
    /* Bitwise, so that loops of it vectorise. */
    const bool isolated = (odd == 1) & (even != 1) & (next != 1);
    const bool from_empty = isolated & (even == 0);
    const bool over_row = kDirection == kColumns && (isolated & (even == kMaskMovedRow));
    low = (from_empty | over_row) ? 1 : even;
    high = from_empty ? (kDirection == kRows ? kMaskMovedRow : kMaskMovedColumn) : over_row ? kMaskMovedBoth : odd;
}

/* The pair a low and a high mask value came from, the moved samples put back. */
template <int kDirection>
inline void MergePair(Element low, Element high, Element& even, Element& odd) {
    const bool moved = high == (kDirection == kColumns ? kMaskMovedColumn : kMaskMovedRow);
    const bool moved_both = kDirection == kColumns && high == kMaskMovedBoth;
    even = moved ? 0 : moved_both ? kMaskMovedRow : low;
    odd = moved || moved_both ? 1 : high;
}

template <int kDirection>
void SplitLine(const Element* input, Element* output, int n) {
    const int half = n / 2;
    if (half == 0) return;
    for (int k = 0; k + 1 < half; ++k)
        SplitPair<kDirection>(input[2 * k], input[2 * k + 1], input[2 * k + 2], output[k], output[half + k]);
    const int k = half - 1;
    SplitPair<kDirection>(input[2 * k], input[2 * k + 1], 2 * k + 2 < n ? input[2 * k + 2] : 0, output[k],
                          output[half + k]);
}

}  // namespace

void SADWT1dOddSymInt_Mask(const Element* input, Element* output, int n, int direction) {
    if (direction == kRows)
        SplitLine<kRows>(input, output, n);
    else
        SplitLine<kColumns>(input, output, n);
}

/* The rows are split into a copy, whose columns are split back into m a
 * pair of rows at a time, across the whole region. */
void DecomposeOneLevelInt_Mask(matrix_t& m, int level) {
    const int rows = m.height() >> (level - 1), columns = m.width() >> (level - 1), half = rows / 2;
    const std::unique_ptr<Element[]> split(new Element[static_cast<size_t>(rows) * columns]);
    for (int r = 0; r < rows; ++r) SplitLine<kRows>(m[r], &split[static_cast<size_t>(r) * columns], columns);
    for (int k = 0; k < half; ++k) {
        const Element* even = &split[static_cast<size_t>(2 * k) * columns];
        const Element* odd = even + columns;
        Element *low = m[k], *high = m[half + k];
        if (2 * k + 2 < rows) {
            const Element* next = odd + columns;
            for (int c = 0; c < columns; ++c) SplitPair<kColumns>(even[c], odd[c], next[c], low[c], high[c]);
        } else {
            for (int c = 0; c < columns; ++c) SplitPair<kColumns>(even[c], odd[c], 0, low[c], high[c]);
        }
    }
}

void do_IDWT_Mask(const matrix_t& source, int levels, matrix_t& destination) {
    if (destination.width() == source.width() && destination.height() == source.height())
        for (int r = 0; r < source.height(); ++r) std::copy(source[r], source[r] + source.width(), destination[r]);
    else
        destination = source;
    for (int level = 1; level <= levels; ++level) DecomposeOneLevelInt_Mask(destination, level);
}

namespace {

/* The low and high band entries a segment reads. */
void BandCounts(int phase, int m, int& low_count, int& high_count) {
    low_count = m == 1 ? 1 : (m - phase + 1) / 2;
    high_count = m == 1 ? 0 : m - low_count;
}

}  // namespace

void SynthesizeSegmentOddSymInt(Element* x, const Element* low, const Element* high, int phase, int m) {
    if (m == 1) {
        x[0] = ScaleLow(low[0]);
        return;
    }
    /* Low values sit at the local positions of parity phase, high at the
     * others; segments of three or more are scaled. */
    const int low_parity = phase == 0 ? 0 : 1, high_parity = 1 - low_parity;
    int low_count, high_count;
    BandCounts(low_parity, m, low_count, high_count);
    /* Zero bands, common in the detail bands, synthesise to zeros. */
    Element any = 0;
    for (int l = 0; l < low_count; ++l) any |= low[l];
    for (int h = 0; h < high_count; ++h) any |= high[h];
    if (any == 0) {
        std::fill(x, x + m, 0);
        return;
    }
    if (m >= 3) {
        for (int p = low_parity, l = 0; p < m; p += 2, ++l) x[p] = ScaleLow(low[l]);
        for (int p = high_parity, h = 0; p < m; p += 2, ++h) x[p] = ScaleHigh(high[h]);
    } else {
        x[low_parity] = low[0];
        x[high_parity] = high[0];
    }
    /* Both lifting steps mirror the missing neighbour at the segment's ends. */
    int p = low_parity;
    if (p == 0) {
        x[0] = Narrow(x[0] - ((Wide{x[1]} + x[1] + 2) >> 2));
        p = 2;
    }
    for (; p + 1 < m; p += 2) x[p] = Narrow(x[p] - ((Wide{x[p - 1]} + x[p + 1] + 2) >> 2));
    if (p < m) x[p] = Narrow(x[p] - ((Wide{x[p - 1]} + x[p - 1] + 2) >> 2));
    p = high_parity;
    if (p == 0) {
        x[0] = Narrow(x[0] + ((Wide{x[1]} + x[1]) >> 1));
        p = 2;
    }
    for (; p + 1 < m; p += 2) x[p] = Narrow(x[p] + ((Wide{x[p - 1]} + x[p + 1]) >> 1));
    if (p < m) x[p] = Narrow(x[p] + ((Wide{x[p - 1]} + x[p - 1]) >> 1));
}

namespace {

/* The plan's segment kernel works on whole vectors of kLanes values: it
 * reads up to kLanes - 1 band entries past a segment's and writes up to
 * kSlack samples past its end. */
constexpr int kLanes = 4;
constexpr int kSlack = 2 * kLanes;
constexpr int kMaxBandLength = 128;
/* Below this magnitude no value of a segment's lifting steps can leave the
 * 32-bit range: scaled values stay below 2^29, their sums below 2^31. */
constexpr Element kSmallMagnitude = Element{1} << 28;
/* Shifts an element's sign bit over all its bits. */
constexpr int kSignShift = 8 * sizeof(Element) - 1;

int RoundToLanes(int count) { return (count + kLanes - 1) & -kLanes; }

/* The OR of count band entries, read in whole vectors. */
Element AnyEntry(const Element* entries, int count) {
    const int padded = RoundToLanes(count);
    Element any = 0;
    for (int i = 0; i < padded; ++i) {
        const Element past = (count - 1 - i) >> 31;  /* all ones past the entries */
        any |= entries[i] & ~past;
    }
    return any;
}

/* Scales count band entries of magnitude below kSmallMagnitude into
 * band + 1 (they need no saturation), zeros in the lanes past them. */
template <bool kHigh>
void ScaleBand(const Element* entries, int count, int32_t* band) {
    const int padded = RoundToLanes(count);
    for (int i = 0; i < padded; ++i) {
        const Element past = (count - 1 - i) >> 31;
        band[1 + i] = static_cast<int32_t>(Scale<kHigh>(entries[i] & ~past));
    }
    std::fill(band + 1 + padded, band + 1 + padded + kSlack, 0);
}

/* The segment kernel of the plan, for segments of three to 2 x
 * kMaxBandLength samples whose band entries are below kSmallMagnitude: it
 * runs in int32 on the bands apart, each band with its mirrored neighbour
 * one slot beyond both ends, then interleaves them into x. */
void SynthesizeSmallSegment(Element* x, const Element* low, const Element* high, int phase, int m) {
    int low_count, high_count;
    BandCounts(phase, m, low_count, high_count);
    const int low_padded = RoundToLanes(low_count), high_padded = RoundToLanes(high_count);
    /* Zero high bands, common in the detail bands, skip the first lifting
     * step; segments of zeros synthesise to zeros. */
    const bool high_zero = AnyEntry(high, high_count) == 0;
    if (high_zero && AnyEntry(low, low_count) == 0) {
        std::fill(x, x + m, 0);
        return;
    }
    int32_t l[kMaxBandLength + kSlack + 2], h[kMaxBandLength + kSlack + 2];
    ScaleBand<false>(low, low_count, l);
    if (!high_zero) {
        ScaleBand<true>(high, high_count, h);
        h[0] = h[1];
        h[1 + high_count] = h[high_count];
        const int32_t* around = h + phase;
        for (int i = 0; i < low_padded; ++i) l[1 + i] -= (around[i] + around[i + 1] + 2) >> 2;
    }
    l[0] = l[1];
    l[1 + low_count] = l[low_count];
    const int32_t* around = l + 1 - phase;
    if (high_zero) {
        for (int j = 0; j < high_padded; ++j) h[1 + j] = (around[j] + around[j + 1]) >> 1;
        for (int j = 0; j < kSlack; ++j) h[1 + high_padded + j] = 0;
    } else {
        for (int j = 0; j < high_padded; ++j) h[1 + j] += (around[j] + around[j + 1]) >> 1;
    }
    const int32_t* first = (phase == 0 ? l : h) + 1;
    const int32_t* second = (phase == 0 ? h : l) + 1;
    const int pairs = RoundToLanes((m + 1) / 2);
    for (int k = 0; k < pairs; ++k) {
        x[2 * k] = first[k];
        x[2 * k + 1] = second[k];
    }
}

/* The magnitudes of a region's values, ORed, which bounds them: below
 * kSmallMagnitude, no segment of a pass over the region needs saturation. */
Element RegionMagnitude(const Element* data, ptrdiff_t stride, int rows, int columns) {
    Element bits = 0;
    for (int r = 0; r < rows; ++r) {
        const Element* row = data + r * stride;
        for (int c = 0; c < columns; ++c) bits |= row[c] ^ (row[c] >> kSignShift);
    }
    return bits;
}

/* Synthesises a segment into samples (which has kSlack spare entries);
 * small: the pass's values are all below kSmallMagnitude. */
void SynthesizePlannedSegment(Element* samples, const Element* line, const LineSegment& segment, bool small) {
    const Element *low = line + segment.low, *high = line + segment.high;
    const int phase = segment.start % 2, m = segment.length;
    if (small && m >= 3 && m <= 2 * kMaxBandLength)
        SynthesizeSmallSegment(samples, low, high, phase, m);
    else
        SynthesizeSegmentOddSymInt(samples, low, high, phase, m);
}

/* The mask of a line before one synthesis step: the low and high halves
 * interleaved again, with the samples moved at the split put back. */
template <int kDirection>
void MergeLine(const Element* mask, Element* output_mask, int n) {
    const int half = n / 2;
    for (int k = 0; k < half; ++k)
        MergePair<kDirection>(mask[k], mask[half + k], output_mask[2 * k], output_mask[2 * k + 1]);
}

/* Rows of a plane, stride values apart. */
struct PlaneView {
    Element* data;
    ptrdiff_t stride;
    Element* operator[](int r) const { return data + r * stride; }
};

/* Segment flags (1 where a merged mask value is 1) are read eight at a time. */
constexpr int kFlagWord = 8;

uint64_t FlagWord(const uint8_t* flags) {
    uint64_t word;
    std::memcpy(&word, flags, sizeof word);
    return word;
}

/* Flag bytes are 0 or 1, words little-endian: a word's lowest set bit is in
 * its first byte set. */
int FirstByte(uint64_t word) { return __builtin_ctzll(word) / 8; }

/* Appends the segments of a merged row (its runs of 1) to the pass, from
 * where its flags change; flags holds a zero, then n flags, then zeros. */
void AddRowSegments(SynthesisPass& pass, int line, const Element* merged, uint8_t* flags) {
    const int n = pass.n, half = n / 2;
    uint8_t* f = flags + 1;
    for (int i = 0; i < n; ++i) f[i] = merged[i] == 1;
    std::fill(f + n, f + n + kFlagWord, 0);
    int start = 0;
    bool open = false;
    for (int i0 = 0; i0 <= n; i0 += kFlagWord)
        for (uint64_t changes = FlagWord(f + i0) ^ FlagWord(f + i0 - 1); changes != 0; changes &= changes - 1) {
            const int i = i0 + FirstByte(changes);
            if (!open)
                start = i;
            else
                pass.segments.push_back({line, start, i - start, SegmentLowStart(start, i - start),
                                         half + SegmentHighStart(start)});
            open = !open;
        }
}

/* Appends the segments of the merged columns of a region to the pass, from
 * where the flags change between a row and the next: they come out by end
 * row. above and below hold a row of flags each, zeros past the region. */
void AddColumnSegments(SynthesisPass& pass, PlaneView merged, uint8_t* above, uint8_t* below, int32_t* starts) {
    const int rows = pass.n, columns = pass.lines, half = rows / 2;
    std::fill(above, above + columns + kFlagWord, 0);
    std::fill(below + columns, below + columns + kFlagWord, 0);
    for (int r = 0; r <= rows; ++r) {
        if (r < rows) {
            const Element* row = merged[r];
            for (int c = 0; c < columns; ++c) below[c] = row[c] == 1;
        } else {
            std::fill(below, below + columns, 0);
        }
        for (int c0 = 0; c0 < columns; c0 += kFlagWord)
            for (uint64_t changes = FlagWord(above + c0) ^ FlagWord(below + c0); changes != 0;
                 changes &= changes - 1) {
                const int c = c0 + FirstByte(changes);
                if (below[c] != 0) {
                    starts[c] = r;
                } else {
                    const int start = starts[c];
                    pass.segments.push_back({c, start, r - start, SegmentLowStart(start, r - start),
                                             half + SegmentHighStart(start)});
                }
            }
        std::swap(above, below);
    }
}

/* Copies count values stride apart to contiguous ones, four at a time. */
void Gather(const Element* from, ptrdiff_t stride, int count, Element* to) {
    int i = 0;
    for (; i + 4 <= count; i += 4, from += 4 * stride) {
        to[i] = from[0];
        to[i + 1] = from[stride];
        to[i + 2] = from[2 * stride];
        to[i + 3] = from[3 * stride];
    }
    for (; i < count; ++i, from += stride) to[i] = from[0];
}

void Scatter(const Element* from, int count, Element* to, ptrdiff_t stride) {
    int i = 0;
    for (; i + 4 <= count; i += 4, to += 4 * stride) {
        to[0] = from[i];
        to[stride] = from[i + 1];
        to[2 * stride] = from[i + 2];
        to[3 * stride] = from[i + 3];
    }
    for (; i < count; ++i, to += stride) to[0] = from[i];
}

/* The columns read the plane and write a zeroed region, which the row pass
 * after them reads: the samples land where other segments' band values lie.
 * The zeros reach a vector past the region's columns, which a row pass
 * reads. */
void RunColumnPass(const SynthesisPass& pass, PlaneView m, bool small, PlaneView region, Element* values,
                   Element* samples) {
    const int rows = pass.n, columns = pass.lines;
    const ptrdiff_t stride = m.stride;
    const int zeroed = static_cast<int>(std::min<ptrdiff_t>(columns + kLanes, stride));
    for (int r = 0; r < rows; ++r) std::fill(region[r], region[r] + zeroed, 0);
    for (const LineSegment& segment : pass.segments) {
        const Element* from = m.data + segment.line;
        int low_count, high_count;
        BandCounts(segment.start % 2, segment.length, low_count, high_count);
        Gather(from + segment.low * stride, stride, low_count, values + segment.low);
        Gather(from + segment.high * stride, stride, high_count, values + segment.high);
        SynthesizePlannedSegment(samples, values, segment, small);
        Scatter(samples, segment.length, region[segment.start] + segment.line, stride);
    }
}

/* The rows a last row pass writes instead of the plane's: the picture's,
 * width x height samples clamped to 0..255. */
struct PictureRows {
    Element** rows;
    int width, height;
};

Element Clamp255(Element v) {
    const Element positive = v & ~(v >> kSignShift);
    return positive > 255 ? 255 : positive;
}

/* The rows read the region of the column pass before them and write the
 * plane, or the picture. */
void RunRowPass(const SynthesisPass& pass, PlaneView region, PlaneView m, bool small, Element* samples,
                const PictureRows* picture) {
    const int n = pass.n;
    const LineSegment* segment = pass.segments.data();
    const LineSegment* const end = segment + pass.segments.size();
    for (int r = 0; r < pass.lines; ++r) {
        const Element* row = region[r];
        if (picture == nullptr) {
            Element* to = m[r];
            std::fill(to, to + n, 0);
            for (; segment != end && segment->line == r; ++segment) {
                SynthesizePlannedSegment(samples, row, *segment, small);
                std::copy(samples, samples + segment->length, to + segment->start);
            }
        } else if (r < picture->height) {
            const int width = picture->width;
            Element* const to = picture->rows[r];
            std::fill(to, to + width, 0);
            for (; segment != end && segment->line == r; ++segment) {
                SynthesizePlannedSegment(samples, row, *segment, small);
                const int count = std::min(segment->length, width - segment->start);
                Element* const clamped = to + segment->start;
                for (int i = 0; i < count; ++i) clamped[i] = Clamp255(samples[i]);
            }
        }
        while (segment != end && segment->line == r) ++segment;
    }
}

/* Length of each of the plan's two lines: a column's band values, read a
 * vector past their end, and a line's samples. */
size_t PlanLineLength(const SynthesisPlan& plan) {
    return static_cast<size_t>(std::max(plan.width, plan.height)) + kSlack;
}

/* A bound of the magnitudes after a pass from one before it: a segment's
 * samples stay within 3.6 times its band values, plus the roundings. */
Element GrowBound(Element bound) {
    constexpr Element highest = std::numeric_limits<Element>::max();
    return bound >= (highest - 8) / 4 ? highest : 4 * bound + 8;
}

/* bound: of the magnitudes of the plane's values. It is carried from pass
 * to pass, the region measured only when it is no longer small. The last
 * pass writes picture when given. */
void RunPasses(SynthesisPlan& plan, PlaneView m, Element bound, const PictureRows* picture = nullptr) {
    Element* values = plan.lines.data();
    Element* samples = values + PlanLineLength(plan);
    const PlaneView region{plan.region.get(), m.stride};
    const Element plane_bound = bound;
    for (const SynthesisPass& pass : plan.passes) {
        const bool columns = pass.direction == kColumns;
        /* A column pass's region holds the values of the levels below too. */
        if (columns) bound = std::max(bound, plane_bound);
        if (bound >= kSmallMagnitude)
            bound = columns ? RegionMagnitude(m.data, m.stride, pass.n, pass.lines)
                            : RegionMagnitude(region.data, region.stride, pass.lines, pass.n);
        const bool small = bound < kSmallMagnitude;
        if (columns)
            RunColumnPass(pass, m, small, region, values, samples);
        else
            RunRowPass(pass, region, m, small, samples, &pass == &plan.passes.back() ? picture : nullptr);
        bound = GrowBound(bound);
    }
}

void CopyRows(const matrix_t& from, PlaneView to) {
    for (int r = 0; r < from.height(); ++r) std::copy(from[r], from[r] + from.width(), to[r]);
}

}  // namespace

void iSADWT1dOddSymInt(const Element* coefficients, const Element* mask, Element* output,
                       Element* output_mask, int n, int direction) {
    if (direction == kRows)
        MergeLine<kRows>(mask, output_mask, n);
    else
        MergeLine<kColumns>(mask, output_mask, n);
    std::fill(output, output + n, 0);
    ForEachSegment(output_mask, n, [&](int s, int m) {
        SynthesizeSegmentOddSymInt(output + s, coefficients + SegmentLowStart(s, m),
                                   coefficients + n / 2 + SegmentHighStart(s), s % 2, m);
    });
}

/* The mask is merged back level by level, the columns' masks a pair of rows
 * at a time across the region; the plan's plane and region hold the merged
 * states meanwhile. */
void FormSynthesisPlan(const matrix_t& decomposed_mask, int levels, SynthesisPlan& plan, matrix_t* final_mask) {
    const int width = decomposed_mask.width(), height = decomposed_mask.height();
    const size_t size = static_cast<size_t>(width) * height;
    if (!plan.plane || plan.width != width || plan.height != height) {
        plan.plane.reset(new Element[size]);
        /* Row passes read the region's band values a vector past their end. */
        plan.region.reset(new Element[size + kSlack]);
        std::fill(plan.region.get() + size, plan.region.get() + size + kSlack, 0);
    }
    plan.width = width;
    plan.height = height;
    plan.lines.assign(2 * PlanLineLength(plan), 0);
    plan.passes.clear();
    plan.passes.reserve(2 * levels);
    const PlaneView state{plan.region.get(), width}, merged{plan.plane.get(), width};
    CopyRows(decomposed_mask, state);
    /* Two rows of column flags, then a row's, each with a word of zeros to spare. */
    const int flag_row = width + 2 * kFlagWord;
    std::vector<uint8_t> flags(3 * static_cast<size_t>(flag_row), 0);
    std::vector<int32_t> starts(width);
    for (int level = levels; level >= 1; --level) {
        const int rows = height >> (level - 1), columns = width >> (level - 1), half = rows / 2;
        SynthesisPass& down = plan.passes.emplace_back(SynthesisPass{kColumns, columns, rows, {}});
        for (int k = 0; k < half; ++k) {
            const Element *low = state[k], *high = state[half + k];
            Element *even = merged[2 * k], *odd = merged[2 * k + 1];
            for (int c = 0; c < columns; ++c) MergePair<kColumns>(low[c], high[c], even[c], odd[c]);
        }
        AddColumnSegments(down, merged, flags.data(), flags.data() + flag_row, starts.data());
        SynthesisPass& across = plan.passes.emplace_back(SynthesisPass{kRows, rows, columns, {}});
        for (int r = 0; r < rows; ++r) {
            MergeLine<kRows>(merged[r], state[r], columns);
            AddRowSegments(across, r, state[r], flags.data() + 2 * flag_row);
        }
    }
    if (final_mask != nullptr) {
        if (final_mask->width() != width || final_mask->height() != height) final_mask->MallocBuf(width, height);
        for (int r = 0; r < height; ++r) std::copy(state[r], state[r] + width, (*final_mask)[r]);
    }
}

void RunSynthesisPlan(SynthesisPlan& plan, matrix_t& m) {
    RunPasses(plan, PlaneView{m.data(), m.width()}, RegionMagnitude(m.data(), m.width(), m.height(), m.width()));
}

int SA_IDWT(const matrix_t& coefficients, const matrix_t& decomposed_mask, int levels, matrix_t& output,
            matrix_t& scratch) {
    try {
        for (int r = 0; r < output.height(); ++r)
            for (int c = 0; c < output.width(); ++c)
                output[r][c] = decomposed_mask[r][c] > 0 ? coefficients[r][c] : 0;
        SynthesisPlan plan;
        FormSynthesisPlan(decomposed_mask, levels, plan, &scratch);
        RunSynthesisPlan(plan, output);
    } catch (const std::bad_alloc&) {
        return -10;
    }
    return 0;
}

/* The passes follow the labels into the wavelet domain; the transform
 * follows the 0/1 mask, which differs from them only where label 2 lies. */
void FormFMask(common_struct* ctx) {
    if (ctx->mask_state == 2) {
        do_IDWT_Mask(ctx->mask, ctx->levels, ctx->decomposed_labels);
        matrix_t binary = ctx->mask;
        for (Element* p = binary.data(); p < binary.data() + static_cast<size_t>(binary.width()) * binary.height(); ++p)
            *p = *p > 0;
        do_IDWT_Mask(binary, ctx->levels, ctx->decomposed_mask);
    } else {
        ctx->decomposed_labels.FreeBuf();
        do_IDWT_Mask(ctx->mask, ctx->levels, ctx->decomposed_mask);
    }
    FormSynthesisPlan(ctx->decomposed_mask, ctx->levels, ctx->synthesis);
}

/* The decomposed mask of the context, and so its synthesis plan, serves
 * every plane: it is the decomposition of the same 0/1 mask. */
void DWavelet(common_struct* ctx) {
    SynthesisPlan& plan = ctx->synthesis;
    const int w = plan.width, h = plan.height;
    const Element* __restrict mask = ctx->decomposed_mask.data();
    const Element* __restrict coefficients = ctx->coefficients[0];  /* the plane's rows lie back to back */
    Element* __restrict out = plan.plane.get();
    Element bound = 0;
    /* Without a branch, so that the loop vectorises: the mask's edge would
     * mispredict. */
    for (int i = 0; i < w * h; ++i) {
        const Element v = coefficients[i] & -Element(mask[i] > 0);
        out[i] = v;
        bound |= v ^ (v >> kSignShift);
    }
    const PlaneView plane{out, w};
    const PictureRows picture{ctx->coefficients, ctx->width, ctx->height};
    if (!plan.passes.empty()) {
        RunPasses(plan, plane, bound, &picture);
        return;
    }
    for (int r = 0; r < picture.height; ++r)
        for (int c = 0; c < picture.width; ++c) picture.rows[r][c] = Clamp255(plane[r][c]);
}

WELKOR_NS_END
