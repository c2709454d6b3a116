/* Stage C: the shape-adaptive inverse wavelet transform of one component,
 * level by level, following the decomposed 0/1 mask of the label plane. */
#include <algorithm>

#include "Exports.h"
#include "FqxRarod.h"
#include "WltMaskLevels.h"
#include "WltStepSupport.h"

using namespace fqx::wlt;

namespace {

constexpr int kLevelMemory = -10;
enum Direction { kRow = 1, kColumn = 2 };

}  // namespace

extern "C" {

FQX_EXPORT void WltBinarizeMask(WltMatrix* m) {
    for (WltInt i = 0; i < m->elementCount; ++i) m->data[i] = m->data[i] > 0 ? 1 : 0;
}

/* Columns first, then rows: the reverse of the decomposition. */
FQX_EXPORT int WltSynthesizeLevel(WltMatrix* x, WltMatrix* mask, int level) {
    const WltInt h = x->rows >> (level - 1), w = x->cols >> (level - 1), n = std::max(h, w);
    WltInt* lines[4] = {};
    for (WltInt*& line : lines)
        if (!(line = Make<WltInt>(size_t(n)))) {
            for (WltInt* got : lines) Release(got);
            Report("WltSynthesizeLevel memory error");
            return kLevelMemory;
        }
    WltInt *ci = lines[0], *mi = lines[1], *co = lines[2], *mo = lines[3];
    for (WltInt c = 0; c < w; ++c) {
        for (WltInt r = 0; r < h; ++r) {
            ci[r] = x->rowPointers[r][c];
            mi[r] = mask->rowPointers[r][c];
        }
        WltSynthesizeLine(ci, mi, co, mo, int(h), kColumn);
        for (WltInt r = 0; r < h; ++r) {
            x->rowPointers[r][c] = co[r];
            mask->rowPointers[r][c] = mo[r];
        }
    }
    for (WltInt r = 0; r < h; ++r) {
        std::copy(x->rowPointers[r], x->rowPointers[r] + w, ci);
        std::copy(mask->rowPointers[r], mask->rowPointers[r] + w, mi);
        WltSynthesizeLine(ci, mi, co, mo, int(w), kRow);
        std::copy(co, co + w, x->rowPointers[r]);
        std::copy(mo, mo + w, mask->rowPointers[r]);
    }
    for (WltInt* line : lines) Release(line);
    return 0;
}

FQX_EXPORT int WltShapeAdaptiveIdwt(const WltMatrix* coefficients, const WltMatrix* mask, int levels, WltMatrix* out,
                                    WltMatrix* maskWork) {
    for (WltInt i = 0; i < out->elementCount; ++i)
        if (mask->data[i] > 0) out->data[i] = coefficients->data[i];
    CopyME000H(maskWork, mask);
    int result = 0;
    for (int level = levels; level >= 1; --level) {
        const int r = WltSynthesizeLevel(out, maskWork, level);
        if (result == 0) result = r;
    }
    return result;
}

/* A level that could not be synthesised fails the context: its samples
 * would not be the picture's. */
FQX_EXPORT void UnZipData7(WltDecoderContext* context) {
    if (Failed(context)) return;
    const int rows = int(context->paddedHeight), cols = int(context->paddedWidth);
    WltMatrix* m[4] = {};
    for (WltMatrix*& matrix : m)
        if (!Failed(context) && !(matrix = createM1CH(rows, cols))) Fail(context);
    if (!Failed(context)) {
        WltMatrix *coefficients = m[0], *mask = m[1], *out = m[2], *decomposed = m[3];
        CopyM200H(coefficients, context->coefficients);
        CopyM200H(mask, context->labels);
        WltBinarizeMask(mask);
        if (!DecomposeMask(mask, int(context->levels), decomposed) ||
            WltShapeAdaptiveIdwt(coefficients, decomposed, int(context->levels), out, mask) != 0)
            Fail(context);
        for (WltInt r = 0; r < context->height; ++r)
            for (WltInt c = 0; c < context->width; ++c)
                context->coefficients[r][c] = std::clamp<WltInt>(out->rowPointers[r][c], 0, 255);
    }
    for (WltMatrix* matrix : m) freeM1CH(matrix);
}

}  // extern "C"
