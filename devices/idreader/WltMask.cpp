/* The matrix records of the inverse-transform stage, and the label plane
 * carried through the wavelet decomposition into the coefficient domain. */
#include <algorithm>
#include <cstring>

#include "Exports.h"
#include "FqxRarod.h"
#include "WltMaskLevels.h"
#include "WltStepSupport.h"

using namespace fqx::wlt;

namespace {

enum Direction { kRow = 1, kColumn = 2 };

/* One level in place on the top-left corner; false when its work lines
 * cannot be had. */
bool SplitLevel(WltMatrix* m, int level) {
    // Each level works on the top-left corner that the level before left, with sides halved by the
    // shift. A 64 x 48 matrix at level 2 gives h = 32, w = 24 and n = 32. The longer side sizes
    // the work lines, so one pair serves both the row and the column pass.
    const WltInt h = m->rows >> (level - 1), w = m->cols >> (level - 1), n = std::max(h, w);
    WltInt* in = Make<WltInt>(size_t(n));
    // The second line is requested only after the first was had, so a non-null out stands for
    // both.
    WltInt* out = in ? Make<WltInt>(size_t(n)) : nullptr;
    if (!out) Report("WltSplitMaskLevel tmpM200H2 memory error");
    if (out) {
        // Rows are split before columns, and the column pass reads what the row pass wrote back.
        for (WltInt r = 0; r < h; ++r) {
            std::copy(m->rowPointers[r], m->rowPointers[r] + w, in);
            WltSplitMaskLine(in, out, int(w), kRow);
            std::copy(out, out + w, m->rowPointers[r]);
        }
        for (WltInt c = 0; c < w; ++c) {
            // A column is not contiguous in memory, so it is gathered into the work line, split
            // there and scattered back.
            for (WltInt r = 0; r < h; ++r) in[r] = m->rowPointers[r][c];
            WltSplitMaskLine(in, out, int(h), kColumn);
            for (WltInt r = 0; r < h; ++r) m->rowPointers[r][c] = out[r];
        }
    }
    Release(in);
    Release(out);
    return out != nullptr;
}

}  // namespace

namespace fqx::wlt {

bool DecomposeMask(const WltMatrix* source, int levels, WltMatrix* destination) {
    // The copy comes first because the levels split in place; the source stays untouched.
    CopyME000H(destination, source);
    for (int level = 1; level <= levels; ++level)
        if (!SplitLevel(destination, level)) return false;
    return true;
}

}  // namespace fqx::wlt

extern "C" {

FQX_EXPORT WltMatrix* createM1CH(int rows, int cols) {
    WltMatrix* m = Make<WltMatrix>(1, "createM1CH memory error");
    if (!m) return nullptr;
    m->rows = m->rowCount = rows;
    m->cols = cols;
    m->elementCount = WltInt(rows) * cols;
    if (rows > 0 && !(m->rowPointers = Make<WltInt*>(size_t(rows), "createM1CH tmpM1CH[3] memory error"))) {
        Release(m);
        return nullptr;
    }
    // A matrix without elements gets no data block and its row pointers are not set; the plane
    // copies below test data before they use the rows.
    if (m->elementCount > 0) {
        if (!(m->data = Make<WltInt>(size_t(m->elementCount), "createM1CH tmpM1CH[5] memory error"))) {
            Release(m->rowPointers);
            Release(m);
            return nullptr;
        }
        // The rows lie one after another in a single block, which is what lets CopyME000H copy a
        // whole matrix with one memcpy.
        for (int r = 0; r < rows; ++r) m->rowPointers[r] = m->data + WltInt(r) * cols;
    }
    return m;
}

FQX_EXPORT void freeM1CH(WltMatrix* m) {
    if (!m) return;
    Release(m->rowPointers);
    Release(m->data);
    Release(m);
}

FQX_EXPORT void CopyM200H(WltMatrix* m, WltInt** plane) {
    if (!m->data) return;
    for (WltInt r = 0; r < m->rows; ++r) std::copy(plane[r], plane[r] + m->cols, m->rowPointers[r]);
}

FQX_EXPORT void WltMatrixToRows(WltMatrix* m, WltInt** plane) {
    if (!m->data) return;
    for (WltInt r = 0; r < m->rows; ++r) std::copy(m->rowPointers[r], m->rowPointers[r] + m->cols, plane[r]);
}

FQX_EXPORT void CopyME000H(WltMatrix* destination, const WltMatrix* source) {
    // The smaller element count bounds the copy. The copy is flat, so rows line up only when both
    // matrices have the same number of columns.
    const WltInt n = std::min(source->elementCount, destination->elementCount);
    if (n > 0) std::memcpy(destination->data, source->data, size_t(n) * sizeof *source->data);
}

FQX_EXPORT void WltSplitMaskLevel(WltMatrix* m, int level) { SplitLevel(m, level); }

FQX_EXPORT void WltDecomposeMask(const WltMatrix* source, int levels, WltMatrix* destination) {
    DecomposeMask(source, levels, destination);
}

FQX_EXPORT void UnZipData2(WltDecoderContext* context) {
    if (Failed(context)) return;
    // createM1CH takes rows before columns, hence height first here, the reverse of the
    // width-first table calls in the other stages.
    WltMatrix* labels = createM1CH(int(context->paddedHeight), int(context->paddedWidth));
    WltMatrix* decomposed = labels ? createM1CH(int(context->paddedHeight), int(context->paddedWidth)) : nullptr;
    if (decomposed) {
        CopyM200H(labels, context->labels);
        // The coefficient labels are written only after every level succeeded, so a half-split
        // mask does not reach them.
        if (DecomposeMask(labels, int(context->levels), decomposed))
            WltMatrixToRows(decomposed, context->coefficientLabels);
        else
            Fail(context);
    } else {
        Fail(context);
    }
    freeM1CH(labels);
    freeM1CH(decomposed);
}

}  // extern "C"
