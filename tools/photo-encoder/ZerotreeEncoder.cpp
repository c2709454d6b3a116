/* Zerotree encoder over the decoder's own context, list and tree tests, so
 * that both sides keep the same state decision by decision. */
#include "ZerotreeEncoder.h"

#include <cstdlib>

#include "Context.h"
#include "QmEncoder.h"
#include "Zerotree.h"

namespace welkor_enc {

using namespace welkor;

namespace {

// Index of the highest set bit: 12 gives 3. Zero gives -1, which equals no bit-plane, so a zero
// coefficient never becomes significant.
int TopBit(uint32_t v) {
    int b = -1;
    while (v) {
        ++b;
        v >>= 1;
    }
    return b;
}

// Codes one plane for one label, once per instance. The matrices in plane_ hold what a decoder
// would have rebuilt so far, and truth_ is read only to choose symbols. Any state change that does
// not follow from a coded symbol would put the two sides out of step.
class PlaneEncoder {
public:
    PlaneEncoder(const matrix_t& truth, const matrix_t& dmask, int levels, int label) : truth_(truth), label_(label) {
        const int w = truth.width(), h = truth.height();
        ctx_.padded_width = w;
        ctx_.padded_height = h;
        ctx_.levels = levels;
        ctx_.decomposed_mask = dmask;
        ctx_.object_index = label;
        // The size, levels, mask and label must be set in ctx_ before this. The row pointers
        // further down are taken only after their buffers are allocated, and DescendantBits comes
        // last because it walks the bands through ctx_.
        FormDescendMap(&ctx_);
        plane_.coefficients.MallocBuf(w, h);
        plane_.code_map.MallocBuf(w, h);
        plane_.significance.MallocBuf(w, h);
        Init_Model(&plane_);
        ctx_.coefficients = plane_.coefficients.rows();
        ctx_.code_map = plane_.code_map.rows();
        ctx_.significance = plane_.significance.rows();
        for (int i = 0; i < kModelCount; ++i) ctx_.models[i] = plane_.models[i].get();
        DescendantBits();
    }

    PlaneCode Run() {
        // The OR of all magnitudes has the same top bit as the largest one: 5 | 8 is 13, top bit
        // 3. If all are zero, the exponent is 0 and one plane is still coded.
        uint32_t top = 0;
        for (int r = 0; r < truth_.height(); ++r)
            for (int c = 0; c < truth_.width(); ++c)
                if (InObject(r, c)) top |= static_cast<uint32_t>(std::abs(truth_[r][c]));
        PlaneCode code;
        code.exponent = static_cast<uint8_t>(top ? TopBit(top) : 0);
        Init_Link(&ctx_, &plane_, code.exponent);
        for (int n = code.exponent; n >= 0; --n) {
            ctx_.exponent = n;
            // The zerotree marks hold for one bit-plane only; significance and the list carry over
            // to the next. Bands go from coarse to fine so that a parent's mark is set before its
            // children are tested against it.
            InitCodeBuf(ctx_.padded_width, ctx_.padded_height, ctx_.code_map, kCodeNone);
            LowBand();
            for (int l = ctx_.levels; l >= 1; --l)
                for (int k = 1; k <= 3; ++k) Band(l, k);
            Refine();
            Sort_Link(&ctx_);
        }
        code.block = coder_.Finish();
        return code;
    }

private:
    bool InObject(int r, int c) const { return ctx_.decomposed_mask[r][c] == label_; }
    uint32_t Magnitude(int r, int c) const { return static_cast<uint32_t>(std::abs(truth_[r][c])); }
    /* True when the coefficient becomes significant at the current threshold. */
    bool NewlySignificant(int r, int c) const { return TopBit(Magnitude(r, c)) == ctx_.exponent; }
    // Asks for a descendant whose top bit is exactly this plane. One that became significant in an
    // earlier plane does not keep the tree open.
    bool DescendantNeedsCode(int r, int c) const { return (descendants_[r][c] >> ctx_.exponent) & 1; }

    /* Per coefficient: the set of top bits of its in-object descendants. */
    void DescendantBits() {
        descendants_.MallocBuf(truth_.width(), truth_.height());
        // Runs from level 2 upwards, since each level merges the finished sets of the level below
        // it. Children of magnitude 5 and 2 give the set 110 in binary, so the parent's tree needs
        // coding in planes 2 and 1. Zero magnitudes are skipped because TopBit would give a shift
        // of -1.
        for (int l = 2; l <= ctx_.levels; ++l)
            for (int k = 1; k <= 3; ++k)
                ForEachBandCoefficient(&ctx_, l, k, [&](int r, int c) {
                    uint32_t bits = 0;
                    for (int i = 0; i < 2; ++i)
                        for (int j = 0; j < 2; ++j) {
                            const int cr = 2 * r + i, cc = 2 * c + j;
                            bits |= descendants_[cr][cc];
                            if (InObject(cr, cc) && Magnitude(cr, cc)) bits |= 1u << TopBit(Magnitude(cr, cc));
                        }
                    descendants_[r][c] = bits;
                });
    }

    void Significant(int r, int c) {
        const int symbol = truth_[r][c] < 0 ? 1 : 0;
        const int32_t t = int32_t{1} << ctx_.exponent;
        // Starts at the bare threshold with the sign; Refine adds the lower bits.
        ctx_.coefficients[r][c] = symbol ? -t : t;
        ctx_.significance[r][c] = 1;
        AddToTail(&ctx_, r, c);
    }

    void LowBand() {
        const int rows = ctx_.padded_height >> ctx_.levels, columns = ctx_.padded_width >> ctx_.levels;
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < columns; ++c) {
                if (!InObject(r, c) || ctx_.significance[r][c]) continue;
                // 0 is positive, 1 negative and 2 not yet significant; the low band uses no tree
                // symbols.
                const int symbol = NewlySignificant(r, c) ? (truth_[r][c] < 0 ? 1 : 0) : 2;
                coder_.encode_symbol(*ctx_.models[kLowBandModel], symbol);
                ctx_.code_map[r][c] = static_cast<uint8_t>(symbol);
                if (symbol < 2) Significant(r, c);
            }
    }

    void Coefficient(int r, int c, int l) {
        if (InObject(r, c)) {
            // Nothing is coded for a position under a zerotree or already significant; the latter
            // gets its further bits from Refine.
            if (DescendFromZTR(&ctx_, r, c, l) || ctx_.significance[r][c]) return;
            int symbol;
            if (NewlySignificant(r, c))
                symbol = truth_[r][c] < 0 ? 1 : 0;
            else if (l == 1)
                symbol = kCodeZeroTree;
            else
                symbol = DescendantNeedsCode(r, c) ? kCodeIsolatedZero : kCodeZeroTree;
            coder_.encode_symbol(*ctx_.models[l == 1 ? kFineModel : kCoarseModel], symbol);
            ctx_.code_map[r][c] = static_cast<uint8_t>(symbol);
            if (symbol < 2) Significant(r, c);
            return;
        }
        // A position outside the object has no value but may have descendants inside it, so one
        // decision tells whether its tree goes on in this plane.
        if (l > 1 && !DescendFromZTR(&ctx_, r, c, l) && HaveValidDescend(&ctx_, r, c, l)) {
            const int symbol = DescendantNeedsCode(r, c) ? 1 : 0;
            coder_.encode_symbol(*ctx_.models[kOutsideModel], symbol);
            ctx_.code_map[r][c] = symbol ? kCodeOutsideCoded : kCodeOutsidePruned;
        }
    }

    void Band(int l, int k) {
        ForEachBandCoefficient(&ctx_, l, k, [&](int r, int c) { Coefficient(r, c, l); });
    }

    void Refine() {
        if (ctx_.exponent <= 0) return;
        // Plane n refines bit n - 1, also for coefficients found in this same plane. Magnitude 13
        // is found in plane 3 as 8, becomes 12 there, stays 12 in plane 2 and reaches 13 in plane
        // 1. Plane 0 therefore has nothing to refine.
        const int32_t h = int32_t{1} << (ctx_.exponent - 1);
        for (int i = 0; i < ctx_.list->count; ++i) {
            int r, c;
            GetAt(&ctx_, i, r, c);
            const int bit = (Magnitude(r, c) & static_cast<uint32_t>(h)) ? 1 : 0;
            coder_.encode_symbol(*ctx_.models[kRefinementModel], bit);
            const int32_t v = std::abs(ctx_.coefficients[r][c]) | (bit ? h : 0);
            ctx_.coefficients[r][c] = ctx_.coefficients[r][c] < 0 ? -v : v;
        }
    }

    // Held by reference, so the caller's matrix must outlive the encoder; EncodePlane finishes Run
    // within the same expression.
    const matrix_t& truth_;
    const int label_;
    common_struct ctx_;
    color_struct plane_;
    Buf2D<uint32_t> descendants_;
    QmEncoder coder_;
};

}  // namespace

PlaneCode EncodePlane(const matrix_t& coefficients, const matrix_t& decomposed_labels, int levels, int label) {
    return PlaneEncoder(coefficients, decomposed_labels, levels, label).Run();
}

}  // namespace welkor_enc
