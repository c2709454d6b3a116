/* Zerotree coefficient decoding: chosen coefficient planes come back exactly
 * at full budget, budgets cut the embedded stream, and the list order. */
#include <gtest/gtest.h>

#include <random>

#include "Context.h"
#include "PhotoTestSupport.h"
#include "Stream.h"
#include "Zerotree.h"

using welkor::matrix_t;

namespace {

struct Layout {
    int width, height, levels;
    bool colour, shape;
};

welkor_enc::Shape BlobShape(int width, int height) {
    welkor_enc::Shape shape;
    shape.background[0] = 90;
    shape.contours.push_back(photo_test::EllipseContour(width / 2, height / 2, width / 3, height / 3, width, height));
    return shape;
}

TEST(WelkorZerotree, ChosenPlanesComeBackExactlyAtFullBudget) {
    const Layout layouts[] = {
        {16, 12, 0, true, false}, {16, 12, 1, true, true},  {30, 22, 2, true, true},  {24, 20, 3, true, false},
        {20, 18, 4, false, true}, {40, 40, 5, true, false}, {102, 126, 3, false, true}, {102, 126, 1, true, false},
        {200, 8, 2, false, false},
    };
    std::mt19937 rng(11);
    for (const Layout& l : layouts) {
        const welkor_enc::Shape shape = BlobShape(l.width, l.height);
        const matrix_t mask = welkor_enc::PaddedMask(l.shape ? &shape : nullptr, l.width, l.height, l.levels);
        matrix_t decomposed;
        welkor::do_IDWT_Mask(mask, l.levels, decomposed);
        welkor_enc::StreamSpec spec;
        spec.width = l.width;
        spec.height = l.height;
        spec.levels = l.levels;
        spec.colour_type = l.colour ? 3 : 1;
        spec.has_shape = l.shape;
        if (l.shape) spec.shape_block = welkor_enc::EncodeShape(shape);
        std::vector<matrix_t> chosen;
        const int sparse = l.width * l.height > 5000 ? 12 : 30;
        for (int p = 0; p < (l.colour ? 3 : 1); ++p) {
            chosen.push_back(photo_test::SparseCoefficients(decomposed, p == 0 ? 3 * sparse : sparse / 3, 10 + p * 3, rng));
            spec.planes.push_back(welkor_enc::EncodePlane(chosen.back(), decomposed, l.levels));
        }
        const std::vector<uint8_t> stream = welkor_enc::AssembleStream(spec);
        ASSERT_LE(stream.size(), 1020u) << l.width << "x" << l.height;
        const std::vector<matrix_t> decoded = photo_test::DecodeCoefficients(stream);
        ASSERT_EQ(decoded.size(), chosen.size());
        for (size_t p = 0; p < chosen.size(); ++p)
            for (int r = 0; r < chosen[p].height(); ++r)
                for (int c = 0; c < chosen[p].width(); ++c)
                    ASSERT_EQ(decoded[p][r][c], chosen[p][r][c])
                        << l.width << "x" << l.height << " L" << l.levels << " plane " << p << " at " << r << "," << c;
    }
}

/* The colour stream reads 4 + D + 30 bytes after the shape block, the grey one 4 + B0. */
TEST(WelkorZerotree, StreamLengthFollowsTheBudgets) {
    for (bool colour : {true, false}) {
        welkor_enc::StreamSpec spec;
        spec.width = 16;
        spec.height = 16;
        spec.levels = 2;
        spec.colour_type = colour ? 3 : 1;
        spec.data_length = 200;
        const matrix_t mask = welkor_enc::PaddedMask(nullptr, 16, 16, 2);
        matrix_t decomposed;
        welkor::do_IDWT_Mask(mask, 2, decomposed);
        std::mt19937 rng(3);
        for (int p = 0; p < (colour ? 3 : 1); ++p)
            spec.planes.push_back(welkor_enc::EncodePlane(photo_test::SparseCoefficients(decomposed, 20, 8, rng), decomposed, 2));
        photo_test::DecodeCoefficients(welkor_enc::AssembleStream(spec));
        const int b0 = (85 * 200) / 100 + 10;
        EXPECT_EQ(welkor::MemIndex, 7 + 4 + (colour ? 200 + 30 : b0)) << colour;
    }
}

TEST(WelkorZerotree, PlaneBudgets) {
    const struct {
        int32_t n, b0, b1, b2;
    } cases[] = {{1004, 860, 90, 80}, {104, 95, 18, 17}, {4, 10, 10, 10}, {0, 7, 10, 9}};
    for (const auto& c : cases) {
        int32_t b[3];
        ASSERT_TRUE(welkor::PlaneBudgets(c.n, b));
        EXPECT_EQ(b[0], c.b0) << c.n;
        EXPECT_EQ(b[1], c.b1) << c.n;
        EXPECT_EQ(b[2], c.b2) << c.n;
    }
    int32_t b[3];
    EXPECT_FALSE(welkor::PlaneBudgets(INT32_MAX, b));
    EXPECT_FALSE(welkor::PlaneBudgets(INT32_MIN, b));
}

/* Every shorter budget decodes a prefix of the embedded stream: the
 * coefficients it has are those of the full decode, coarser. */
TEST(WelkorZerotree, ShorterBudgetsGiveCoarserCoefficients) {
    const matrix_t mask = welkor_enc::PaddedMask(nullptr, 32, 32, 3);
    matrix_t decomposed;
    welkor::do_IDWT_Mask(mask, 3, decomposed);
    std::mt19937 rng(5);
    const matrix_t chosen = photo_test::SparseCoefficients(decomposed, 400, 12, rng);
    const welkor_enc::PlaneCode code = welkor_enc::EncodePlane(chosen, decomposed, 3);
    welkor_enc::StreamSpec spec;
    spec.width = spec.height = 32;
    spec.levels = 3;
    spec.colour_type = 1;
    spec.planes = {code};
    double previous_error = -1;
    for (int32_t d : {40, 100, 200, 400, 800}) {
        spec.data_length = d;
        const matrix_t got = photo_test::DecodeCoefficients(welkor_enc::AssembleStream(spec))[0];
        double error = 0;
        for (int r = 0; r < 32; ++r)
            for (int c = 0; c < 32; ++c) {
                error += std::abs(double(got[r][c]) - chosen[r][c]);
                /* Decoded coefficients keep the true sign. */
                if (got[r][c]) {
                    EXPECT_EQ(got[r][c] < 0, chosen[r][c] < 0) << d;
                }
            }
        if (previous_error >= 0) {
            EXPECT_LE(error, previous_error) << d;
        }
        previous_error = error;
    }
}

TEST(WelkorZerotree, SortMovesRefinedEntriesAheadWithinRuns) {
    welkor::common_struct ctx;
    ctx.padded_width = 8;
    ctx.padded_height = 1;
    welkor::color_struct plane;
    plane.coefficients.MallocBuf(8, 1);
    ctx.coefficients = plane.coefficients.rows();
    welkor::Init_Link(&ctx, &plane, 4);
    /* Magnitudes after bit-plane 2 with their bit 1 decoded. */
    const int32_t values[8] = {20, -22, 18, 30, -6, 4, 6, 16};
    for (int c = 0; c < 8; ++c) {
        ctx.coefficients[0][c] = values[c];
        welkor::AddToTail(&ctx, 0, c);
    }
    ctx.exponent = 2;
    welkor::Sort_Link(&ctx);
    /* Runs by bits 2..4: {20,-22} {18} {30} {-6,4,6} {16}; bit 1 set moves ahead. */
    const int expected[8] = {1, 0, 2, 3, 4, 6, 5, 7};
    for (int i = 0; i < 8; ++i) {
        int r, c;
        welkor::GetAt(&ctx, i, r, c);
        EXPECT_EQ(c, expected[i]) << i;
    }
    ctx.exponent = 0;
    welkor::Sort_Link(&ctx);  /* no sort below bit-plane 1 */
    int r, c;
    welkor::GetAt(&ctx, 0, r, c);
    EXPECT_EQ(c, 1);
}

}  // namespace

namespace {

/* A 3-level context over a 16 x 16 plane with the given decomposed mask. */
struct TreeContext {
    welkor::common_struct ctx;
    welkor::Buf2D<uint8_t> codes{16, 16};

    explicit TreeContext(const matrix_t& decomposed) {
        ctx.padded_width = ctx.padded_height = 16;
        ctx.levels = 3;
        ctx.decomposed_mask = decomposed;
        ctx.code_map = codes.rows();
        welkor::FormDescendMap(&ctx);
        welkor::InitCodeBuf(16, 16, ctx.code_map, welkor::kCodeNone);
    }
};

/* Band 3 of level 3 holds (3, 3) on a 16 x 16 plane; its child at level 2
 * is (6, 6) and a grandchild at level 1 is (13, 12). */
TEST(WelkorZerotree, NearestCodedAncestorDecidesPruning) {
    const struct {
        uint8_t grandparent, parent;
        bool pruned;
    } cases[] = {
        {welkor::kCodeZeroTree, welkor::kCodeNone, true},     {welkor::kCodeOutsidePruned, welkor::kCodeNone, true},
        {welkor::kCodeIsolatedZero, welkor::kCodeNone, false}, {welkor::kCodeOutsideCoded, welkor::kCodeNone, false},
        {welkor::kCodeZeroTree, welkor::kCodeIsolatedZero, false}, {welkor::kCodeIsolatedZero, welkor::kCodeZeroTree, true},
        {welkor::kCodeNone, welkor::kCodeNone, false},         {welkor::kCodeNone, welkor::kCodePositive, false},
    };
    for (const auto& c : cases) {
        TreeContext t{matrix_t(16, 16)};
        t.ctx.code_map[3][3] = c.grandparent;
        EXPECT_FALSE(welkor::DescendFromZTR(&t.ctx, 3, 3, 3));  /* level L has no parent */
        t.ctx.code_map[6][6] = c.parent;
        welkor::DescendFromZTR(&t.ctx, 6, 6, 2);
        EXPECT_EQ(welkor::DescendFromZTR(&t.ctx, 13, 12, 1), c.pruned) << int(c.grandparent) << "/" << int(c.parent);
    }
}

TEST(WelkorZerotree, ValidDescendantsAreThoseInTheObject) {
    std::mt19937 rng(17);
    for (int round = 0; round < 20; ++round) {
        matrix_t decomposed(16, 16);
        for (int i = 0; i < 6; ++i) decomposed[rng() % 16][rng() % 16] = 1;
        TreeContext t(decomposed);
        for (int l = 2; l <= 3; ++l)
            for (int k = 1; k <= 3; ++k)
                welkor::ForEachBandCoefficient(&t.ctx, l, k, [&](int r, int c) {
                    bool any = false;
                    for (int m = l - 1; m >= 1; --m) {
                        const int s = 1 << (l - m);
                        for (int i = r * s; i < r * s + s; ++i)
                            for (int j = c * s; j < c * s + s; ++j) any = any || decomposed[i][j] == 1;
                    }
                    EXPECT_EQ(welkor::HaveValidDescend(&t.ctx, r, c, l), any) << l << " " << r << "," << c;
                });
    }
}

}  // namespace
