/* The coefficient passes decoded step by step over a code map: every
 * coefficient a band pass reaches asks its ancestors whether the nearest one
 * coded in the bit-plane prunes it, and its descendants whether one lies in
 * the object. The decoder's passes, which walk lists of the coefficients
 * still to visit, must take the same decisions in the same order: the same
 * coefficients and the same stream bytes, on encoded and on random streams. */
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <random>
#include <vector>

#include "Context.h"
#include "PhotoTestSupport.h"
#include "QmCoder.h"
#include "ShapeMask.h"
#include "ShapeWavelet.h"
#include "Stream.h"
#include "Zerotree.h"

using welkor::matrix_t;

namespace {

// Marks a coefficient without a code in the current bit-plane, so an ancestor search passes over
// it and goes on upwards.
constexpr uint8_t kUncoded = 255;
// Position of each band within its level, in units of the band's size: 1 is top right, 2 bottom
// left, 3 bottom right.
const int kBandRow[4] = {0, 0, 1, 1}, kBandColumn[4] = {0, 1, 0, 1};

/* Decodes the coefficient section at the stream's read position. */
class StepByStepDecoder {
public:
    // The mask is kept by reference and must outlive the decoder.
    StepByStepDecoder(const matrix_t& decomposed, int levels, int planes)
        : mask_(decomposed), levels_(levels), planes_(planes), w_(decomposed.width()), h_(decomposed.height()) {}

    std::vector<matrix_t> Decode() {
        // The length counts its own four bytes, so four less is left for the data.
        const int32_t length = ReadInt32();
        const int32_t d = length - 4;
        // For d = 100 the planes get 95, 18 and 17 bytes, which add up to d + 30. A stream with
        // one plane uses the first budget only.
        const int32_t b0 = (85 * d) / 100 + 10, b1 = (8 * d) / 100 + 10;
        const int32_t budgets[3] = {b0, b1, d - b0 - b1 + 30};
        std::vector<matrix_t> out;
        for (int p = 0; p < planes_; ++p) {
            coefficients_ = matrix_t(w_, h_);
            // Coefficients, significance, list and models all start anew for each plane; nothing
            // carries over from the one before.
            significant_ = welkor::Buf2D<uint8_t>(w_, h_);
            code_ = welkor::Buf2D<uint8_t>(w_, h_);
            list_.clear();
            // The top exponent comes ahead of the coded block and is one byte of the plane's
            // budget, hence the - 1 below.
            top_ = Next();
            int32_t budget = budgets[p] - 1;
            std::vector<uint8_t> block(static_cast<size_t>(budget));
            // The whole block is taken from the stream at once, so the read position ends up
            // behind it however little of it the decoder uses.
            for (uint8_t& b : block) b = Next();
            budget_ = budget;
            // With an empty block the end test stays off, and the passes run until n_ drops below
            // zero.
            armed_ = budget > 0;
            ended_ = false;
            welkor::AritDecoder decoder(block.data(), &budget);
            // The decoder is a local of this loop, so the pointer is good only until the plane is
            // finished.
            decoder_ = &decoder;
            low_ = std::make_unique<welkor::Adaptive_Model>(3);
            coarse_ = std::make_unique<welkor::Adaptive_Model>(4);
            fine_ = std::make_unique<welkor::Adaptive_Model>(3);
            refinement_ = std::make_unique<welkor::Adaptive_Model>(2);
            outside_ = std::make_unique<welkor::Adaptive_Model>(2);
            n_ = top_;
            // The sort follows the refinement because it groups by the bit just decoded. The order
            // it leaves is the one the next bit-plane's refinement walks.
            do {
                if (n_ < 0) break;
                // Codes hold for one bit-plane only, while the significance flags and the list
                // last for the whole plane.
                code_.Fill(kUncoded);
                DominantPass();
                SubordinatePass();
                SortList();
                --n_;
            } while (!Ended());
            out.push_back(coefficients_);
        }
        return out;
    }

private:
    uint8_t Next() { return welkor::newbuffer[welkor::MemIndex++]; }
    int32_t ReadInt32() {
        uint32_t v = 0;
        // The low byte comes first. Each byte is widened to unsigned before the shift, so a high
        // top byte does not overflow a signed value.
        for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(Next()) << (8 * i);
        return static_cast<int32_t>(v);
    }
    bool Ended() {
        // The budget has ended once the decoder has read past it. The flag stays set from then on,
        // and every pass that asks returns.
        if (armed_ && budget_ < decoder_->ReadPosition()) ended_ = true;
        return ended_;
    }
    bool InObject(int r, int c) const { return mask_[r][c] == 1; }

    void Significant(int r, int c, int symbol) {
        // Symbol 0 is positive and 1 negative. Found in bit-plane 5, a coefficient starts as 32 or
        // -32, and later refinements fill in the lower bits.
        coefficients_[r][c] = symbol == 0 ? (1 << n_) : -(1 << n_);
        significant_[r][c] = 1;
        list_.push_back({r, c});
    }

    bool DescendFromZTR(int r, int c, int l) const {
        // Halving row and column leads to the parent in the same band one level up: with 64 rows,
        // row 40 at level 1 has its parent in row 20 at level 2. The first coded ancestor decides,
        // even if one above it would say otherwise. At the coarsest level there is none to ask.
        for (int m = l; m <= levels_ - 1; ++m) {
            r >>= 1;
            c >>= 1;
            if (code_[r][c] != kUncoded) return code_[r][c] == welkor::kCodeZeroTree || code_[r][c] == welkor::kCodeOutsidePruned;
        }
        return false;
    }

    bool HaveValidDescend(int r, int c, int l) const {
        for (int m = l - 1; m >= 1; --m) {
            // Each step down doubles the square of descendants. From level 3 it is 2 by 2 at level
            // 2 and 4 by 4 at level 1; from level 1 there are none.
            const int s = 1 << (l - m);
            for (int i = r * s; i < r * s + s; ++i)
                for (int j = c * s; j < c * s + s; ++j)
                    if (InObject(i, j)) return true;
        }
        return false;
    }

    void DominantPass() {
        if (Ended()) return;
        LowBand();
        // Coarse levels come first, because a coefficient asks for the codes its ancestors got in
        // this same pass.
        for (int l = levels_; l >= 1; --l)
            for (int k = 1; k <= 3; ++k) Band(l, k);
    }

    void LowBand() {
        if (Ended()) return;
        for (int r = 0; r < h_ >> levels_; ++r)
            for (int c = 0; c < w_ >> levels_; ++c) {
                // A coefficient already significant takes no symbol here; its further bits come
                // from the subordinate pass.
                if (!InObject(r, c) || significant_[r][c]) continue;
                const int symbol = decoder_->decode_symbol(low_.get());
                // The end is tested after the symbol is decoded and before it is used, so the
                // symbol that ran past the budget has no effect.
                if (Ended()) return;
                if (symbol < 2) {
                    Significant(r, c, symbol);
                    code_[r][c] = static_cast<uint8_t>(symbol);
                } else {
                    code_[r][c] = welkor::kCodeZeroTree;
                    coefficients_[r][c] = 0;
                }
            }
    }

    /* False when the budget ended at this coefficient. */
    bool Coefficient(int r, int c, int l) {
        if (InObject(r, c)) {
            // Pruned and significant coefficients read nothing from the stream. True here only
            // means that the walk goes on.
            if (DescendFromZTR(r, c, l) || significant_[r][c]) return true;
            // Level 1 has a model of three symbols, the coarser levels one of four.
            const int symbol = decoder_->decode_symbol(l == 1 ? fine_.get() : coarse_.get());
            if (Ended()) return false;
            // The code is stored for zeros too, since finer levels look it up to see whether they
            // are pruned.
            code_[r][c] = static_cast<uint8_t>(symbol);
            if (symbol < 2) Significant(r, c, symbol);
        } else if (l > 1 && !DescendFromZTR(r, c, l) && HaveValidDescend(r, c, l)) {
            // A place outside the object takes a symbol only when something below it lies inside
            // and no ancestor has pruned it. The symbol says whether those descendants are coded
            // in this bit-plane.
            code_[r][c] = decoder_->decode_symbol(outside_.get()) == 1 ? welkor::kCodeOutsideCoded
                                                                          : welkor::kCodeOutsidePruned;
        }
        return true;
    }

    void Band(int l, int k) {
        if (Ended()) return;
        const int bh = h_ >> l, bw = w_ >> l, r0 = kBandRow[k] * bh, c0 = kBandColumn[k] * bw;
        // Band 1 is walked column by column, the other two row by row. The order is part of the
        // format: each symbol belongs to whichever coefficient is next.
        if (k == 1) {
            for (int c = c0; c < c0 + bw; ++c)
                for (int r = r0; r < r0 + bh; ++r)
                    if (!Coefficient(r, c, l)) return;
        } else {
            for (int r = r0; r < r0 + bh; ++r)
                for (int c = c0; c < c0 + bw; ++c)
                    if (!Coefficient(r, c, l)) return;
        }
    }

    void SubordinatePass() {
        // Bit-plane 0 has no lower bit left to refine.
        if (Ended() || n_ <= 0) return;
        const int32_t half = 1 << (n_ - 1);
        // The list includes the coefficients found in the dominant pass just before, so a new 32
        // becomes 48 at once if its next bit is set.
        for (const auto& [r, c] : list_) {
            if (!significant_[r][c] || !InObject(r, c)) continue;
            // The bit is added to the magnitude and the sign put back afterwards; setting it in a
            // negative value directly would give another number.
            int32_t v = std::abs(coefficients_[r][c]);
            if (decoder_->decode_symbol(refinement_.get()) == 1) v |= half;
            if (Ended()) return;
            coefficients_[r][c] = coefficients_[r][c] < 0 ? -v : v;
        }
    }

    /* Runs of entries agreeing in magnitude bits n to E; in each, bit n - 1
     * set first, both groups in their order. */
    void SortList() {
        if (n_ <= 0) return;
        // The mask keeps bits n_ to top_: for top_ = 6 and n_ = 4 it is 128 - 16 = 112.
        const int64_t keep = (int64_t{1} << (top_ + 1)) - (int64_t{1} << n_);
        auto magnitude = [&](const std::pair<int, int>& e) { return int64_t{std::abs(coefficients_[e.first][e.second])}; };
        for (size_t start = 0; start < list_.size();) {
            size_t end = start + 1;
            while (end < list_.size() && (magnitude(list_[end]) & keep) == (magnitude(list_[start]) & keep)) ++end;
            std::vector<std::pair<int, int>> set, clear;
            // With n_ = 5, a run of 32, 48, 32, 48 becomes 48, 48, 32, 32, and equal entries keep
            // their order.
            for (size_t i = start; i < end; ++i)
                (magnitude(list_[i]) >> (n_ - 1) & 1 ? set : clear).push_back(list_[i]);
            set.insert(set.end(), clear.begin(), clear.end());
            std::copy(set.begin(), set.end(), list_.begin() + static_cast<std::ptrdiff_t>(start));
            start = end;
        }
    }

    const matrix_t& mask_;
    const int levels_, planes_, w_, h_;
    matrix_t coefficients_;
    // significant_ grows through the whole plane, while code_ is cleared for every bit-plane.
    welkor::Buf2D<uint8_t> significant_, code_;
    std::vector<std::pair<int, int>> list_;
    int top_ = 0, n_ = 0;
    int32_t budget_ = 0;
    bool armed_ = false, ended_ = false;
    welkor::AritDecoder* decoder_ = nullptr;
    std::unique_ptr<welkor::Adaptive_Model> low_, coarse_, fine_, refinement_, outside_;
};

/* Decodes the stream's coefficients both ways, the mask given or from the
 * stream's shape, and compares the planes and the bytes read. */
void ExpectSameDecode(const std::vector<uint8_t>& stream, const matrix_t* mask, const std::string& what) {
    photo_test::LoadStream(stream);
    welkor::common_struct ctx;
    ctx.read = welkor::RD_file;
    welkor::ProcInit(&ctx);
    // The shape is decoded even when a mask is given, and the given one replaces the result only
    // afterwards.
    welkor::DMask(&ctx);
    if (mask) ctx.mask = *mask;
    // The decomposition is formed from the mask that finally stands, and both decoders use it.
    welkor::FormFMask(&ctx);
    const int32_t start = welkor::MemIndex;
    int32_t length = 0;
    welkor::ObjDecompress(&ctx, 1, length);
    const int32_t end = welkor::MemIndex;
    // The read position is set back so that the second decode starts on the same byte as the
    // first.
    welkor::MemIndex = start;
    const std::vector<matrix_t> expected =
        StepByStepDecoder(ctx.decomposed_mask, ctx.levels, ctx.PlaneCount()).Decode();
    // Equal coefficients are not enough: both must also leave the stream at the same byte.
    EXPECT_EQ(welkor::MemIndex, end) << what;
    for (int p = 0; p < ctx.PlaneCount(); ++p) {
        const matrix_t& got = ctx.planes[p]->coefficients;
        for (int r = 0; r < got.height(); ++r)
            for (int c = 0; c < got.width(); ++c)
                ASSERT_EQ(got[r][c], expected[p][r][c]) << what << " plane " << p << " at " << r << "," << c;
    }
}

welkor_enc::Shape EllipseShape(int width, int height, std::mt19937& rng) {
    // The centre may lie anywhere in the picture and each radius is at least 2, so part of the
    // ellipse can fall outside.
    welkor_enc::Shape shape;
    shape.contours.push_back(photo_test::EllipseContour(static_cast<int>(rng() % width), static_cast<int>(rng() % height),
                                                        2 + static_cast<int>(rng() % (width / 2)),
                                                        2 + static_cast<int>(rng() % (height / 2)), width, height));
    return shape;
}

/* Encoded planes, whole and with budgets that end inside a pass. */
TEST(WelkorZerotree, ListWalkDecidesAsTheStepByStepPasses) {
    std::mt19937 rng(53);
    for (int round = 0; round < 40; ++round) {
        const int width = 12 + static_cast<int>(rng() % 91), height = 12 + static_cast<int>(rng() % 115);
        const int levels = static_cast<int>(rng() % 6);
        const bool colour = rng() % 2 == 0, shaped = rng() % 3 != 0;
        const welkor_enc::Shape shape = EllipseShape(width, height, rng);
        // Without a shape the mask comes from a null pointer, in line with has_shape below.
        const matrix_t mask = welkor_enc::PaddedMask(shaped ? &shape : nullptr, width, height, levels);
        matrix_t decomposed;
        welkor::do_IDWT_Mask(mask, levels, decomposed);
        welkor_enc::StreamSpec spec;
        spec.width = width;
        spec.height = height;
        spec.levels = levels;
        spec.colour_type = colour ? 3 : 1;
        spec.has_shape = shaped;
        if (shaped) spec.shape_block = welkor_enc::EncodeShape(shape);
        for (int p = 0; p < (colour ? 3 : 1); ++p)
            spec.planes.push_back(welkor_enc::EncodePlane(
                photo_test::SparseCoefficients(decomposed, 5 + static_cast<int>(rng() % 200), 2 + static_cast<int>(rng() % 12), rng),
                decomposed, levels));
        /* Every plane block fits the block area. */
        int32_t most = welkor_enc::MaxDataLength(spec), b[3];
        while (welkor::PlaneBudgets(most + 4, b), b[0] > width * height * 3) --most;
        // One length takes all that fits, one ends anywhere up to that, and one of at most 60
        // stops the decode early.
        for (int32_t d : {most, 1 + static_cast<int32_t>(rng() % most), 1 + static_cast<int32_t>(rng() % 60)}) {
            spec.data_length = d;
            ExpectSameDecode(welkor_enc::AssembleStream(spec), nullptr, "encoded round " + std::to_string(round));
        }
    }
}

/* Random bytes as plane blocks decode to every symbol in every place:
 * isolated zeros at level 1, outside nodes whose descendants need nothing,
 * budgets ending anywhere; over masks of blobs, noise and lone samples. */
TEST(WelkorZerotree, RandomBlocksDecideAsTheStepByStepPasses) {
    std::mt19937 rng(59);
    for (int round = 0; round < 120; ++round) {
        const int width = 16 + static_cast<int>(rng() % 87), height = 16 + static_cast<int>(rng() % 111);
        // Every twentieth round uses six to eight levels, the others none to five.
        const int levels = round % 20 == 19 ? 6 + static_cast<int>(rng() % 3) : static_cast<int>(rng() % 6);
        const bool colour = rng() % 2 == 0;
        // Adding the unit less one before the shifts rounds up: a width of 100 with six levels
        // becomes 128.
        const int pw = ((width + (1 << levels) - 1) >> levels) << levels;
        const int ph = ((height + (1 << levels) - 1) >> levels) << levels;
        matrix_t mask(pw, ph);
        const int kind = static_cast<int>(rng() % 4);
        const welkor_enc::Shape shape = EllipseShape(width, height, rng);
        const std::vector<uint8_t> blob = welkor_enc::ShapeMask(shape, width, height);
        for (int r = 0; r < height; ++r)
            for (int c = 0; c < width; ++c) {
                const bool in_blob = blob[static_cast<size_t>(r) * width + c] != 0;
                // The four kinds are a full picture, the ellipse alone, even noise, and the
                // ellipse with about one extra sample in forty.
                mask[r][c] = kind == 0 ? 1 : kind == 1 ? in_blob : kind == 2 ? rng() % 2 : (in_blob || rng() % 40 == 0);
            }
        /* Head without a shape, the data length, then per plane its top
         * exponent and a block of random bytes after the marker. */
        int32_t d, b[3];
        do {
            // d runs from -9 to 974, so data lengths below zero are covered too. It is drawn again
            // until the head of 11 bytes and the plane blocks stay within 1020 bytes and the first
            // block within three bytes per pixel.
            d = static_cast<int32_t>(rng() % 984) - 9;
            welkor::PlaneBudgets(d + 4, b);
        } while ((colour ? 11 + d + 30 : 11 + b[0]) > 1020 || b[0] - 1 > width * height * 3);
        // The seventh byte holds the colour type in its top two bits and the levels below: three
        // planes with five levels give 192 + 5 = 197.
        std::vector<uint8_t> stream = {0x57, 0x4C, static_cast<uint8_t>(width), 0, static_cast<uint8_t>(height), 0,
                                       static_cast<uint8_t>((colour ? 3 : 1) << 6 | levels)};
        for (int i = 0; i < 4; ++i) stream.push_back(static_cast<uint8_t>((d + 4) >> (8 * i)));
        for (int p = 0; p < (colour ? 3 : 1); ++p) {
            // Every tenth round has top exponent 0, which leaves a single dominant pass and no
            // refinement.
            stream.push_back(static_cast<uint8_t>(round % 10 == 0 ? 0 : rng() % 15));
            stream.push_back(0x6F);
            // Counting starts at 2 because the exponent and the marker already belong to the
            // budget.
            for (int i = 2; i < b[p]; ++i) stream.push_back(static_cast<uint8_t>(rng()));
        }
        // The head declares no shape, so the mask has to be handed over separately.
        ExpectSameDecode(stream, &mask, "random round " + std::to_string(round));
    }
}

}  // namespace
