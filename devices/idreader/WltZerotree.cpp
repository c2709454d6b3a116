/* Stage B's passes over one component and label: the dominant pass over
 * the lowest band and the detail bands with zero trees, the refinement
 * pass over the list of significant coefficients, the list's reorder, and
 * the end guard that stops them when the component's bytes are used up. */
#include <algorithm>
#include <cstring>

#include "Exports.h"
#include "FqxRarod.h"
#include "WltStepSupport.h"

using namespace fqx::wlt;

namespace {

// Decodes one component's band coefficients for one label, bit plane by bit plane. The dominant
// pass goes from the lowest band to the finest detail bands, gives newly found coefficients their
// top bit and sign, and appends them to the context's list; the refinement pass then adds the next
// lower bit to each listed one. The reorder sorts the list on that same bit, so it belongs after
// the refinement of the plane. Coefficients, significance flags, codes, list and guard are shared
// through the context, whose bitPlane the caller sets.
constexpr WltInt kScratch = 65536;
constexpr unsigned char kNotCoded = 255;
enum Model { kLowBand = 0, kCoarseDetail = 1, kFineDetail = 2, kRefinement = 3, kOutside = 5 };

bool Ended(WltDecoderContext* context) { return context->guard && WltStreamEnded(context->guard); }

int Decode(WltDecoderContext* context, Model model) {
    return WltDecodeSymbol(context->decoder, context->models[model]);
}

WltInt Magnitude(WltInt v) { return v < 0 ? -v : v; }

// Called with symbol 0 for plus and 1 for minus. The magnitude starts as the plane's bare bit, 32
// at bitPlane 5; the flag keeps later passes from coding, and so from listing, the position twice.
void BecomeSignificant(WltDecoderContext* context, int r, int c, int symbol, WltInt threshold) {
    context->coefficients[r][c] = symbol == 0 ? threshold : -threshold;
    context->significance[r][c] = 1;
    WltListAppend(context, r, c);
}

const WltListEntry& Entry(const WltSignificanceList* list, WltInt i) { return list->entries[i]; }

// Equal keys mean equal magnitudes down to bit bitPlane: at bitPlane 3, 40 and 44 both give 5,
// whatever their signs.
WltInt Key(const WltDecoderContext* context, const WltListEntry& e) {
    return Magnitude(context->coefficients[e.row][e.column]) >> context->bitPlane;
}
bool BitSet(const WltDecoderContext* context, const WltListEntry& e) {
    return (Magnitude(context->coefficients[e.row][e.column]) >> (context->bitPlane - 1)) & 1;
}

/* Calls visit(start, end) for every group: a run of entries of one key. */
template <typename Visit>
void ForEachGroup(const WltDecoderContext* context, Visit visit) {
    const WltSignificanceList* list = context->list;
    for (WltInt start = 0; start < list->count;) {
        const WltInt key = Key(context, Entry(list, start));
        WltInt end = start + 1;
        while (end < list->count && Key(context, Entry(list, end)) == key) ++end;
        visit(start, end);
        start = end;
    }
}

}  // namespace

extern "C" {

FQX_EXPORT WltSignificanceList* WltNewSignificanceList(WltDecoderContext* context, WltInt topBitPlane) {
    const WltInt capacity = context->paddedWidth * context->paddedHeight;
    WltSignificanceList* list = Make<WltSignificanceList>(1, "WltNewSignificanceList tmpM1CH memory error");
    if (list) list->entries = Make<WltListEntry>(size_t(capacity), "WltNewSignificanceList tmpME000H memory error");
    if (list && list->entries) list->scratch = Make<WltListEntry>(kScratch, "WltNewSignificanceList tmpM40000H memory error");
    if (!list || !list->scratch) {
        if (list) Release(list->entries);
        Release(list);
        Fail(context);
        return nullptr;
    }
    list->capacity = capacity;
    list->scratchCapacity = kScratch;
    list->topBit = topBitPlane + 1;
    return list;
}

// Returns 0 and drops the entry when there is no list or it is full. Positions are kept as signed
// 16-bit numbers, so neither coordinate may exceed 32767.
FQX_EXPORT int WltListAppend(WltDecoderContext* context, int row, int column) {
    WltSignificanceList* list = context->list;
    if (!list || list->count >= list->capacity) return 0;
    list->entries[list->count++] = WltListEntry{int16_t(row), int16_t(column)};
    return 1;
}

FQX_EXPORT void WltListEntryAt(WltDecoderContext* context, WltInt index, int* row, int* column) {
    WltSignificanceList* list = context->list;
    if (!list || index < 0 || index >= list->count) return;
    *row = list->entries[index].row;
    *column = list->entries[index].column;
    list->cursor = index;
}

FQX_EXPORT void WltInitEndGuard(WltDecoderContext* context, WltEndGuard* guard) {
    guard->budget = guard->armed = guard->ended = 0;
    guard->context = context;
}

// n is an absolute decoder position, not a number of bytes left. A guard never given a positive n
// stays unarmed and ends nothing; once armed, a later 0 counts as a real budget.
FQX_EXPORT void WltSetPlaneBudget(WltInt n, WltEndGuard* guard) {
    guard->budget = n;
    if (n > 0) guard->armed = 1;
}

// The end is sticky: raising the budget afterwards does not resume decoding, only WltInitEndGuard
// does. Position 100 with budget 100 still goes on, 101 ends.
FQX_EXPORT int WltStreamEnded(WltEndGuard* guard) {
    if (guard->ended) return 1;
    if (!guard->armed) return 0;
    const WltQmDecoder* decoder = guard->context ? guard->context->decoder : nullptr;
    if (decoder && decoder->position > guard->budget) guard->ended = 1;
    return int(guard->ended);
}

// Halving both coordinates gives the parent one level up: from (13, 22) at level 1 of 3 it looks
// at (6, 11), then (3, 5). The nearest ancestor with a code decides, and the lowest band is not
// consulted.
FQX_EXPORT int WltUnderZeroTree(WltDecoderContext* context, int row, int column, int level) {
    for (int k = level; k < context->levels; ++k) {
        row >>= 1;
        column >>= 1;
        const unsigned char code = context->code[row][column];
        if (code != kNotCoded) return code == 2 || code == 4;
    }
    return 0;
}

// At level 3, (2, 5) covers rows 4 to 5 of columns 10 to 11, then rows 8 to 11 of columns 20 to
// 23; level 1 gives 0.
FQX_EXPORT int WltHasObjectDescendant(WltDecoderContext* context, int row, int column, int level) {
    for (int depth = 1; depth < level; ++depth) {
        const int side = 1 << depth, r0 = row << depth, c0 = column << depth;
        for (int r = r0; r < r0 + side; ++r)
            for (int c = c0; c < c0 + side; ++c)
                if (context->coefficientLabels[r][c] == context->label) return 1;
    }
    return 0;
}

FQX_EXPORT void WltScanLowBand(WltDecoderContext* context) {
    if (Ended(context)) return;
    const WltInt threshold = WltInt{1} << context->bitPlane;
    const WltInt rows = context->paddedHeight >> context->levels, columns = context->paddedWidth >> context->levels;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) {
            if (context->coefficientLabels[r][c] != context->label || context->significance[r][c] != 0) continue;
            const int symbol = Decode(context, kLowBand);
            // Tested after the decode so that a symbol taken from beyond the budget is dropped
            // before it changes any coefficient.
            if (Ended(context)) return;
            if (symbol < 2) {
                context->code[r][c] = static_cast<unsigned char>(symbol);
                BecomeSignificant(context, r, c, symbol, threshold);
            } else {
                context->code[r][c] = 2;
                context->coefficients[r][c] = 0;
            }
        }
}

FQX_EXPORT void WltScanDetailBand(WltDecoderContext* context, int level, int orientation) {
    if (Ended(context)) return;
    const WltInt threshold = WltInt{1} << context->bitPlane;
    const int h = int(context->paddedHeight >> level), w = int(context->paddedWidth >> level);
    // Orientation 1 is the top right quadrant, 2 the bottom left, 3 the bottom right: a 64 x 64
    // plane at level 2 puts orientation 1 in rows 0 to 15, columns 16 to 31.
    const int r0 = orientation >= 2 ? h : 0, c0 = orientation != 2 ? w : 0;
    /* Visits one position; false when the component's bytes ran out. */
    auto visit = [&](int r, int c) {
        if (context->coefficientLabels[r][c] == context->label) {
            if (WltUnderZeroTree(context, r, c, level) || context->significance[r][c] != 0) return true;
            const int symbol = Decode(context, level == 1 ? kFineDetail : kCoarseDetail);
            if (Ended(context)) return false;
            context->code[r][c] = static_cast<unsigned char>(symbol);
            if (symbol < 2) BecomeSignificant(context, r, c, symbol, threshold);
        } else if (level > 1 && !WltUnderZeroTree(context, r, c, level) &&
                   WltHasObjectDescendant(context, r, c, level)) {
            // A position of another label still gets a symbol when the label occurs beneath it; 4
            // closes the whole subtree, 5 leaves it open.
            context->code[r][c] = Decode(context, kOutside) == 1 ? 5 : 4;
        }
        return true;
    };
    // Symbols carry no position, so the column-wise order here and the row-wise order below are
    // part of the stream format.
    if (orientation == 1) {
        for (int c = c0; c < c0 + w; ++c)
            for (int r = r0; r < r0 + h; ++r)
                if (!visit(r, c)) return;
    } else {
        for (int r = r0; r < r0 + h; ++r)
            for (int c = c0; c < c0 + w; ++c)
                if (!visit(r, c)) return;
    }
}

FQX_EXPORT void WltDominantPass(WltDecoderContext* context) {
    if (Ended(context)) return;
    WltScanLowBand(context);
    // Coarse levels go first because a position is skipped on the strength of its ancestors'
    // codes.
    for (int level = int(context->levels); level >= 1; --level)
        for (int orientation = 1; orientation <= 3; ++orientation) WltScanDetailBand(context, level, orientation);
}

FQX_EXPORT void WltRefinementPass(WltDecoderContext* context) {
    if (Ended(context) || context->bitPlane <= 0 || !context->list) return;
    const WltInt half = WltInt{1} << (context->bitPlane - 1);
    for (WltInt i = 0; i < context->list->count; ++i) {
        int r = 0, c = 0;
        WltListEntryAt(context, i, &r, &c);
        WltInt& coefficient = context->coefficients[r][c];
        // The bit is added to the magnitude, so at bitPlane 3 a coefficient of -40 becomes -44 on
        // a 1 and keeps its sign.
        WltInt m = Magnitude(coefficient);
        if (Decode(context, kRefinement) == 1) m |= half;
        if (Ended(context)) return;
        coefficient = coefficient < 0 ? -m : m;
    }
}

/* Within each group the entries with bit b - 1 set move in front of the
 * others, both keeping their order: chunk by chunk, the set ones packed in
 * place and the clear ones through the scratch. */
FQX_EXPORT void WltPartitionGroups(WltDecoderContext* context) {
    WltSignificanceList* list = context->list;
    ForEachGroup(context, [&](WltInt start, WltInt end) {
        for (WltInt at = start; at < end;) {
            WltInt packed = at, cleared = 0;
            // packed cannot overtake at, so the in-place writes hit only entries already read. The
            // clear entries then fill exactly the gap from packed to at.
            for (; at < end && cleared < list->scratchCapacity; ++at) {
                const WltListEntry e = list->entries[at];
                if (BitSet(context, e))
                    list->entries[packed++] = e;
                else
                    list->scratch[cleared++] = e;
            }
            std::memcpy(list->entries + packed, list->scratch, size_t(cleared) * sizeof *list->scratch);
        }
    });
}

/* Joins the chunks of a group: each run of set entries behind a run of
 * clear ones is rotated in front of it. */
FQX_EXPORT void WltMergeGroups(WltDecoderContext* context) {
    WltSignificanceList* list = context->list;
    ForEachGroup(context, [&](WltInt start, WltInt end) {
        // Each round moves one set run forward, past the clear entries before it; a group split as
        // 1100 10 becomes 1110 00 in one round. The loop ends when no set entry follows a clear
        // one.
        for (;;) {
            WltInt clear = start;
            while (clear < end && BitSet(context, list->entries[clear])) ++clear;
            WltInt set = clear;
            while (set < end && !BitSet(context, list->entries[set])) ++set;
            WltInt after = set;
            while (after < end && BitSet(context, list->entries[after])) ++after;
            if (set == after) return;
            WltRotateEntries(list, clear, set, after);
        }
    });
}

FQX_EXPORT void WltReorderList(WltDecoderContext* context) {
    if (context->bitPlane <= 0 || !context->list) return;
    WltPartitionGroups(context);
    WltMergeGroups(context);
}

// Both sides keep their order: a b c D E with middle at D becomes D E a b c. A run longer than the
// scratch moves in slices, each landing behind the last.
FQX_EXPORT void WltRotateEntries(WltSignificanceList* list, WltInt first, WltInt middle, WltInt end) {
    while (middle < end) {
        const WltInt k = std::min(end - middle, list->scratchCapacity);
        std::memcpy(list->scratch, list->entries + middle, size_t(k) * sizeof *list->scratch);
        std::memmove(list->entries + first + k, list->entries + first, size_t(middle - first) * sizeof *list->scratch);
        std::memcpy(list->entries + first, list->scratch, size_t(k) * sizeof *list->scratch);
        first += k;
        middle += k;
    }
}

}  // extern "C"
