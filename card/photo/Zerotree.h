/* Embedded zerotree decoding of the coefficient planes: dominant passes over
 * the low band and the detail bands, subordinate refinement passes, and the
 * significance list they share. */
#ifndef WELKOR_ZEROTREE_H
#define WELKOR_ZEROTREE_H

#include <cstdint>

#include "Context.h"

WELKOR_NS_BEGIN

/* Zerotree codes of the code map. */
enum : uint8_t {
    kCodePositive = 0,
    kCodeNegative = 1,
    kCodeZeroTree = 2,
    kCodeIsolatedZero = 3,
    kCodeOutsidePruned = 4,
    kCodeOutsideCoded = 5,
    kCodeNone = 255,
};

/* Band k (1 to 3) of level l starts at row pr[k] x H'/2^l, column pc[k] x W'/2^l. */
extern const int pr[4];
extern const int pc[4];

void ObjDecompress(common_struct* ctx, int object_index, int32_t& length);
void DDomainPass(common_struct* ctx);
void DCScan(common_struct* ctx);
void ACScan(common_struct* ctx, int level, int band);
void DSubordinatePass(common_struct* ctx);

/* Fills the context's map of coefficients with object descendants and the
 * dominant passes' visiting lists, once the decomposed mask and the object
 * index are set. */
void FormDescendMap(common_struct* ctx);
/* Calls visit(row, column) for the coefficients of band k of level l in the
 * dominant pass's order: band 1 column by column, bands 2 and 3 row by row. */
template <typename Visit>
void ForEachBandCoefficient(const common_struct* ctx, int level, int band, Visit visit);
bool HaveValidDescend(const common_struct* ctx, int row, int column, int level);
/* True when the nearest ancestor coded in this bit-plane prunes (code 2 or
 * 4). The parent's own answer, recorded when the pass reached it, stands for
 * the ancestors above it; so call it for every coefficient a pass reaches,
 * parents before children. */
inline bool DescendFromZTR(common_struct* ctx, int row, int column, int level) {
    bool below = false;
    if (level < ctx->levels) {
        const int parent = (row >> 1) * ctx->padded_width + (column >> 1);
        const uint8_t code = ctx->code_map[0][parent];
        below = code != kCodeNone ? code == kCodeZeroTree || code == kCodeOutsidePruned
                                  : ctx->below_ztr.data()[parent] != 0;
    }
    ctx->below_ztr.data()[row * ctx->padded_width + column] = below;
    return below;
}

void Init_Model(color_struct* plane);
void Init_Link(common_struct* ctx, color_struct* plane, int top_exponent);
void AddToTail(common_struct* ctx, int row, int column);
void GetAt(const common_struct* ctx, int index, int& row, int& column);
void Sort_Link(common_struct* ctx);

template <typename Visit>
void ForEachBandCoefficient(const common_struct* ctx, int level, int band, Visit visit) {
    const int h = ctx->padded_height >> level, w = ctx->padded_width >> level;
    const int r0 = pr[band] * h, c0 = pc[band] * w;
    if (band == 1) {
        for (int c = c0; c < c0 + w; ++c)
            for (int r = r0; r < r0 + h; ++r) visit(r, c);
    } else {
        for (int r = r0; r < r0 + h; ++r)
            for (int c = c0; c < c0 + w; ++c) visit(r, c);
    }
}

/* Plane budgets for the coefficient data length N; false when N is so far
 * out of range that they cannot be formed. */
bool PlaneBudgets(int32_t n, int32_t budgets[3]);

WELKOR_NS_END

#endif
