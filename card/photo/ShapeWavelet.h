/* Shape-adaptive integer wavelet: the decomposition of the shape mask that
 * fixes the coefficient layout, and the inverse transform of a plane. Every
 * row and column of the region is cut into segments of object samples, each
 * synthesised on its own with 5/3 lifting and symmetric extension. */
#ifndef WELKOR_SHAPE_WAVELET_H
#define WELKOR_SHAPE_WAVELET_H

#include <cstdint>
#include <limits>
#include <type_traits>

#include "Buffers.h"
#include "Context.h"
#include "SynthesisPlan.h"

WELKOR_NS_BEGIN

/* Integer matrix, rows x columns, zero-filled. */
using matrix_t = Buf2D<Element>;
/* Room for the sums of two elements and their products with the scale
 * constants. */
using Wide = std::conditional_t<sizeof(Element) == 4, int64_t, __int128>;

/* Mask values of a decomposed mask besides 0 (outside) and 1 (inside). */
constexpr Element kMaskMovedRow = 128;     /* high slot of a row's isolated odd sample */
constexpr Element kMaskMovedColumn = 129;  /* high slot of a column's isolated odd sample, low slot was 0 */
constexpr Element kMaskMovedBoth = 130;    /* the same, the low slot having held 128 */
enum LineDirection { kRows = 1, kColumns = 2 };

/* Hostile coefficients can leave the element range; they saturate there
 * instead of overflowing. */
inline Element Narrow(Wide v) {
    constexpr Wide lowest = std::numeric_limits<Element>::min(), highest = std::numeric_limits<Element>::max();
    return static_cast<Element>(v < lowest ? lowest : v > highest ? highest : v);
}
/* Rounds halves away from zero, saturating at the element range. */
inline Element R(double v) {
    constexpr double lowest = static_cast<double>(std::numeric_limits<Element>::min());
    constexpr double highest = sizeof(Element) == 4 ? 2147483647.0 : 9223372036854774784.0;
    const double rounded = v >= 0 ? v + 0.5 : v - 0.5;
    /* Written without branches, so that loops of it vectorise. */
    const double low = rounded <= lowest ? lowest : rounded;
    return static_cast<Element>(low >= highest ? highest : low);
}
constexpr double kLowScale = 0.7071;
constexpr double kHighScale = 1.4142;
/* The scaling of a segment's low and high values, v x 0.7071 and v x 1.4142
 * rounded halves away from zero, in the build's arithmetic: the product in
 * double or in single precision, or exactly in integers (per ten thousand,
 * plus or minus a half, divided with truncation). */
template <bool kHigh>
inline Element Scale(Element v) {
    if constexpr (Build::scaling == Arithmetic::Double) {
        return R(static_cast<double>(v) * (kHigh ? kHighScale : kLowScale));
    } else if constexpr (Build::scaling == Arithmetic::Float) {
        return R(static_cast<double>(static_cast<float>(v) * (kHigh ? 1.4142f : 0.7071f)));
    } else {
        const Wide product = static_cast<Wide>(v) * (kHigh ? 14142 : 7071);
        return Narrow((product >= 0 ? product + 5000 : product - 5000) / 10000);
    }
}
inline Element ScaleLow(Element v) { return Scale<false>(v); }
inline Element ScaleHigh(Element v) { return Scale<true>(v); }

/* One line of the mask decomposition, n even: the split into low and high
 * halves, with isolated odd samples moved into the low half. */
void SADWT1dOddSymInt_Mask(const Element* input, Element* output, int n, int direction);
void DecomposeOneLevelInt_Mask(matrix_t& m, int level);
void do_IDWT_Mask(const matrix_t& source, int levels, matrix_t& destination);

/* Calls visit(start, length) for every maximal run of mask values equal to 1. */
template <typename Visit>
void ForEachSegment(const Element* mask, int n, Visit visit) {
    for (int s = 0; s < n;) {
        if (mask[s] != 1) {
            ++s;
            continue;
        }
        int e = s;
        while (e < n && mask[e] == 1) ++e;
        visit(s, e - s);
        s = e;
    }
}
/* Low-band and high-band entries where a segment's values start. */
inline int SegmentLowStart(int start, int length) { return length == 1 ? start >> 1 : (start + 1) >> 1; }
inline int SegmentHighStart(int start) { return start >> 1; }

/* Synthesises the length samples of one segment from its band values,
 * saturating at every step. */
void SynthesizeSegmentOddSymInt(Element* output, const Element* low, const Element* high, int phase,
                                int length);
/* One synthesis step of a single line, its segments found from its own mask. */
void iSADWT1dOddSymInt(const Element* coefficients, const Element* mask, Element* output,
                       Element* output_mask, int n, int direction);
/* Works out the segments of every synthesis step of the decomposed mask;
 * final_mask, when given, receives the 0/1 mask the synthesis ends with. */
void FormSynthesisPlan(const matrix_t& decomposed_mask, int levels, SynthesisPlan& plan,
                       matrix_t* final_mask = nullptr);
/* Synthesises a plane of the plan's size in place: masked coefficients in,
 * samples out. */
void RunSynthesisPlan(SynthesisPlan& plan, matrix_t& m);
int SA_IDWT(const matrix_t& coefficients, const matrix_t& decomposed_mask, int levels, matrix_t& output,
            matrix_t& scratch);

void FormFMask(common_struct* ctx);
void DWavelet(common_struct* ctx);

WELKOR_NS_END

#endif
