/* Shape-adaptive integer wavelet: the decomposition of the shape mask that
 * fixes the coefficient layout, and the inverse transform of a plane. Every
 * row and column of the region is cut into segments of object samples, each
 * synthesised on its own with 5/3 lifting and symmetric extension. */
#ifndef WELKOR_SHAPE_WAVELET_H
#define WELKOR_SHAPE_WAVELET_H

#include <cstdint>

#include "Buffers.h"
#include "Context.h"
#include "SynthesisPlan.h"

namespace welkor {

/* Integer matrix, rows x columns, zero-filled. */
using matrix_t = Buf2D<int32_t>;

/* Mask values of a decomposed mask besides 0 (outside) and 1 (inside). */
enum : int32_t {
    kMaskMovedRow = 128,     /* high slot of a row's isolated odd sample */
    kMaskMovedColumn = 129,  /* high slot of a column's isolated odd sample, low slot was 0 */
    kMaskMovedBoth = 130,    /* the same, the low slot having held 128 */
};
enum LineDirection { kRows = 1, kColumns = 2 };

/* Rounds halves away from zero, in double precision; hostile coefficients
 * saturate at the 32-bit range instead of overflowing. */
inline int32_t R(double v) {
    const double rounded = v >= 0 ? v + 0.5 : v - 0.5;
    /* Written without branches, so that loops of it vectorise. */
    const double low = rounded <= -2147483648.0 ? -2147483648.0 : rounded;
    return static_cast<int32_t>(low >= 2147483647.0 ? 2147483647.0 : low);
}
constexpr double kLowScale = 0.7071;
constexpr double kHighScale = 1.4142;

/* One line of the mask decomposition, n even: the split into low and high
 * halves, with isolated odd samples moved into the low half. */
void SADWT1dOddSymInt_Mask(const int32_t* input, int32_t* output, int n, int direction);
void DecomposeOneLevelInt_Mask(matrix_t& m, int level);
void do_IDWT_Mask(const matrix_t& source, int levels, matrix_t& destination);

/* Calls visit(start, length) for every maximal run of mask values equal to 1. */
template <typename Visit>
void ForEachSegment(const int32_t* mask, int n, Visit visit) {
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
void SynthesizeSegmentOddSymInt(int32_t* output, const int32_t* low, const int32_t* high, int phase,
                                int length);
/* One synthesis step of a single line, its segments found from its own mask. */
void iSADWT1dOddSymInt(const int32_t* coefficients, const int32_t* mask, int32_t* output,
                       int32_t* output_mask, int n, int direction);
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

}  // namespace welkor

#endif
