/* Colour conversion, the corner gradient fill, background painting and seam
 * softening of the colour writer. */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <random>
#include <vector>

#include "ColourWriter.h"
#include "Context.h"
#include "PhotoTestSupport.h"
#include "ShapeMask.h"
#include "ShapeWavelet.h"
#include "Stream.h"
#include "Zerotree.h"

namespace {

// The computed entries truncate: 255 - 127 x 0.71414 = 164.30 gives 164, and 72 x 1.772 + 30 =
// 157.58 gives 157. A sum outside the byte range is clamped: red for (30, 200, 20) is 30 - 108 x
// 1.402 = -121.4, stored as 0.
TEST(WelkorColour, Yuv2RgbWorkedValues) {
    const struct {
        int y, cb, cr;
        uint8_t r, g, b;
    } cases[] = {
        {128, 128, 128, 128, 128, 128},
        {0, 128, 128, 0, 0, 0},
        {255, 128, 255, 255, static_cast<uint8_t>(255 + 127 * -0.71414), 255},
        {100, 0, 128, 100, static_cast<uint8_t>(100 + -128 * -0.34414), 0},
        {30, 200, 20, 0, static_cast<uint8_t>((30 + 72 * -0.34414) + -108 * -0.71414), static_cast<uint8_t>(72 * 1.772 + 30)},
    };
    for (const auto& c : cases) {
        uint8_t r, g, b;
        welkor::yuv2rgb(c.y, c.cb, c.cr, r, g, b);
        EXPECT_EQ(r, c.r) << c.y << "," << c.cb << "," << c.cr;
        EXPECT_EQ(g, c.g) << c.y << "," << c.cb << "," << c.cr;
        EXPECT_EQ(b, c.b) << c.y << "," << c.cb << "," << c.cr;
    }
}

/* The conversion for every input against the formula in doubles. */
TEST(WelkorColour, Yuv2RgbMatchesTheFormulaEverywhere) {
    // The cast to int comes first, so the fraction is cut towards zero and the clamp sees a whole
    // number: 255 + 127 x 1.402 = 433.05 becomes 433, then 255. A cast to a byte before the clamp
    // would not saturate.
    auto limit = [](double v) { return static_cast<uint8_t>(std::clamp(static_cast<int>(v), 0, 255)); };
    for (int y = 0; y < 256; ++y)
        for (int cb = 0; cb < 256; ++cb)
            for (int cr = 0; cr < 256; ++cr) {
                const double Y = y, Cb = cb - 128, Cr = cr - 128;
                uint8_t r, g, b;
                welkor::yuv2rgb(static_cast<uint8_t>(y), static_cast<uint8_t>(cb), static_cast<uint8_t>(cr), r, g, b);
                const uint8_t want[3] = {limit(Cr * 1.402 + Y), limit((Y + Cb * -0.34414) + Cr * -0.71414),
                                         limit(Cb * 1.772 + Y)};
                // FAIL leaves the test at the first mismatch, so a wrong constant prints one line
                // and not up to 16,777,216 of them.
                if (r != want[0] || g != want[1] || b != want[2])
                    FAIL() << y << "," << cb << "," << cr << ": " << int(r) << "," << int(g) << "," << int(b);
            }
}

// The points span rows 10 to 120. The first and last painted rows are replaced too: rows 0 to 10
// repeat row 11 and rows 120 to 125 repeat row 119, so both loops include the corner rows
// themselves.
TEST(WelkorColour, CornerFillExtendsToTheBorders) {
    const int w = 102, h = 126;
    welkor::Buf2D<uint8_t> image(3 * w, h);
    const welkor::color_point points[4] = {
        {0, 10, {10, 20, 30}, 0}, {101, 10, {200, 20, 30}, 0}, {101, 120, {200, 220, 30}, 0}, {0, 120, {10, 220, 230}, 0}};
    welkor::interpolation(image.rows(), w, h, points, 4);
    for (int r = 0; r <= 10; ++r)
        ASSERT_EQ(std::vector<uint8_t>(image[r], image[r] + 3 * w), std::vector<uint8_t>(image[11], image[11] + 3 * w)) << r;
    for (int r = 120; r < h; ++r)
        ASSERT_EQ(std::vector<uint8_t>(image[r], image[r] + 3 * w), std::vector<uint8_t>(image[119], image[119] + 3 * w)) << r;
    /* Along a filled row the colour runs from the left edge to the right edge. */
    EXPECT_EQ(image[11][0], 10);
    EXPECT_NEAR(image[11][3 * 100], 200, 3);
    // Green is the same at both ends of a row and runs from 20 on row 10 to 220 on row 120; row 65
    // is halfway, hence 120.
    EXPECT_NEAR(image[65][3 * 50 + 1], 120, 3);
    for (int c = 1; c < w; ++c) ASSERT_GE(image[60][3 * c], image[60][3 * (c - 1)]);
}

/* The fill paints every byte of the image, whatever it held before. */
TEST(WelkorColour, CornerFillIgnoresThePriorImage) {
    const int w = 20, h = 16;
    const std::vector<std::vector<welkor::color_point>> cases = {
        {{0, 0, {250, 0, 0}, 0}, {19, 0, {0, 200, 0}, 0}, {19, 15, {0, 0, 150}, 0}, {0, 15, {90, 90, 90}, 0}},
        {{3, 2, {10, 20, 30}, 0}, {17, 9, {200, 20, 30}, 0}, {4, 13, {1, 2, 3}, 0}},
        {{5, 5, {100, 0, 0}, 0}, {12, 11, {0, 100, 0}, 0}},
        {{2, 4, {9, 9, 9}, 0}, {10, 12, {90, 0, 0}, 0}, {18, 4, {0, 90, 0}, 0}, {10, 8, {0, 0, 90}, 0}},
        {{0, 7, {255, 255, 255}, 0}, {19, 7, {0, 0, 0}, 0}, {10, 15, {128, 0, 255}, 0}},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        welkor::Buf2D<uint8_t> zero(3 * w, h), filled(3 * w, h);
        // A byte the fill skipped would stay 0xAB here and keep its initial value in the other
        // image, so the comparison finds gaps without knowing the right colours.
        filled.Fill(0xAB);
        const int count = static_cast<int>(cases[i].size());
        welkor::interpolation(zero.rows(), w, h, cases[i].data(), count);
        welkor::interpolation(filled.rows(), w, h, cases[i].data(), count);
        EXPECT_EQ(std::vector<uint8_t>(filled.data(), filled.data() + 3 * w * h),
                  std::vector<uint8_t>(zero.data(), zero.data() + 3 * w * h))
            << "case " << i;
    }
}

// Three points on row 4 give no edge between two rows, and a count of 1 gives no edge at all; both
// must throw.
TEST(WelkorColour, CornerFillNeedsTwoRows) {
    welkor::Buf2D<uint8_t> image(30, 10);
    const welkor::color_point flat[3] = {{1, 4, {}, 0}, {8, 4, {}, 0}, {3, 4, {}, 0}};
    EXPECT_THROW(welkor::interpolation(image.rows(), 10, 10, flat, 3), welkor::DecodeFailure);
    EXPECT_THROW(welkor::interpolation(image.rows(), 10, 10, flat, 1), welkor::DecodeFailure);
}

/* A colour context over a w x h picture with constant planes and a mask. */
struct Scene {
    welkor::common_struct ctx;
    welkor::CMemory sink;

    Scene(int w, int h, const std::vector<uint8_t>& mask, uint8_t y, uint8_t cb, uint8_t cr) {
        ctx.width = ctx.padded_width = w;
        ctx.height = ctx.padded_height = h;
        ctx.colour_type = 3;
        ctx.picture_mask.MallocBuf(w, h);
        const uint8_t value[3] = {y, cb, cr};
        for (int p = 0; p < 3; ++p) {
            ctx.planes[p] = std::make_unique<welkor::color_struct>();
            ctx.planes[p]->samples.MallocBuf(w, h);
            ctx.planes[p]->samples.Fill(value[p]);
        }
        std::copy(mask.begin(), mask.end(), ctx.picture_mask.data());
        // InitStream receives the sink but not the context, so the output target is shared beyond
        // this scene. A scene has to be written before the next one is built, as the tests here
        // do.
        sink.mopen(nullptr, 0, "wb");
        welkor::InitStream(nullptr, &sink);
        ctx.write = welkor::WRITE_memory;
    }
    ~Scene() { std::free(sink.data()); }
    // Returns a copy of the whole sink from its start, which outlives the buffer freed by the
    // destructor. A second call would return the first picture as well, so a scene is written
    // once.
    std::vector<uint8_t> Write() {
        welkor::Write_Color_Raw(&ctx);
        return std::vector<uint8_t>(sink.data(), sink.data() + sink.length());
    }
};

TEST(WelkorColour, OnlyPixelsOutsideTheMaskArePainted) {
    Scene all_inside(8, 6, std::vector<uint8_t>(48, 1), 128, 128, 128);
    all_inside.ctx.corner_flag = 0;
    all_inside.ctx.background[0] = 255;
    EXPECT_EQ(all_inside.Write(), std::vector<uint8_t>(8 * 6 * 3, 128));

    /* One person pixel at (4, 3); the background colour elsewhere; the
     * neighbours of the person are averaged, in row-major order. */
    std::vector<uint8_t> mask(48, 0);
    mask[3 * 8 + 4] = 1;
    // Neutral chroma turns y = 200 into (200, 200, 200) and the background is equal in all
    // channels, so px can read the first channel alone.
    Scene one(8, 6, mask, 200, 128, 128);
    one.ctx.corner_flag = 0;
    one.ctx.background[0] = one.ctx.background[1] = one.ctx.background[2] = 20;
    const std::vector<uint8_t> out = one.Write();
    auto px = [&](int x, int y) { return out[(y * 8 + x) * 3]; };
    EXPECT_EQ(px(4, 3), 200);
    EXPECT_EQ(px(0, 0), 20);
    // This is the first pixel in row order that touches the person, so its block holds eight
    // background values: 360 / 9 = 40.
    EXPECT_EQ(px(3, 2), (8 * 20 + 200) / 9);
    // The block already contains the softened 40 at (3, 2): (140 + 40 + 200) / 9 truncates to 42.
    // Averaging from an untouched copy would give 40 again.
    EXPECT_EQ(px(4, 2), (7 * 20 + px(3, 2) + 200) / 9);
    EXPECT_EQ(px(6, 3), 20);
}

// The 3 x 3 block of a border pixel would reach outside the picture, so border pixels keep the
// background of 0 although they touch the person at (1, 1). Inside, (2, 1) becomes 200 / 9 = 22,
// (1, 2) becomes 222 / 9 = 24, and (2, 2) becomes (200 + 22 + 24) / 9 = 27.
TEST(WelkorColour, BorderPixelsAreNeverSoftened) {
    std::vector<uint8_t> mask(48, 0);
    mask[1 * 8 + 1] = 1;  /* next to the top-left corner */
    Scene s(8, 6, mask, 200, 128, 128);
    s.ctx.corner_flag = 0;
    const std::vector<uint8_t> out = s.Write();
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[3 * 1], 0);
    EXPECT_EQ(out[(1 * 8) * 3], 0);
    EXPECT_GT(out[(2 * 8 + 2) * 3], 0);
}

/* What the writer must give for a scene with a w x h mask: each pixel inside
 * converted, each outside pixel touching the person averaged in row-major
 * order over the picture as softened so far. */
std::vector<uint8_t> Softened(const Scene& s, const std::vector<uint8_t>& mask, int w, int h) {
    std::vector<uint8_t> want(3 * w * h);
    // All pixels are converted or set to the background before the first is softened, because the
    // average also reads neighbours to the right and below.
    for (int i = 0; i < w * h; ++i) {
        if (mask[i])
            welkor::yuv2rgb(s.ctx.planes[0]->samples.data()[i], s.ctx.planes[1]->samples.data()[i],
                            s.ctx.planes[2]->samples.data()[i], want[3 * i], want[3 * i + 1], want[3 * i + 2]);
        else
            std::copy(s.ctx.background, s.ctx.background + 3, want.begin() + 3 * i);
    }
    for (int r = 1; r < h - 1; ++r)
        for (int c = 1; c < w - 1; ++c) {
            // The mask decides which pixels touch the person, not the colours, so softening does
            // not spread from one outside pixel to the next.
            bool touches = false;
            for (int i = -1; i <= 1; ++i)
                for (int j = -1; j <= 1; ++j) touches = touches || mask[(r + i) * w + c + j] != 0;
            if (mask[r * w + c] || !touches) continue;
            for (int ch = 0; ch < 3; ++ch) {
                // The sum reads want while it is being rewritten, so the left and upper neighbours
                // may already be softened. It is at most 9 x 255, so the quotient fits a byte.
                int sum = 0;
                for (int i = -1; i <= 1; ++i)
                    for (int j = -1; j <= 1; ++j) sum += want[3 * ((r + i) * w + c + j) + ch];
                want[3 * (r * w + c) + ch] = static_cast<uint8_t>(sum / 9);
            }
        }
    return want;
}

// Replaces the constant planes of a scene, so it has to run before Write, and count must not
// exceed the samples of a plane. The multipliers 37, 87 and 137 are odd, so a plane runs through
// all 256 byte values before it repeats. The background channels differ, so swapped channels would
// show.
void VaryPlanes(Scene& s, int count) {
    s.ctx.corner_flag = 0;
    s.ctx.background[0] = 30;
    s.ctx.background[1] = 140;
    s.ctx.background[2] = 250;
    for (int p = 0; p < 3; ++p)
        for (int i = 0; i < count; ++i) s.ctx.planes[p]->samples.data()[i] = static_cast<uint8_t>(i * (37 + 50 * p) + 11);
}

/* A wider picture with varied planes and a ragged mask. */
TEST(WelkorColour, SeamIsSoftenedAcrossTheWholeRow) {
    const int w = 27, h = 9;
    std::vector<uint8_t> mask(w * h, 0);
    // The modulo term marks four of every 11 columns, never two side by side; the second term adds
    // a solid block from column 19 and row 3 to the far corner. The seam thus meets lone pixels, a
    // filled area and the picture's border.
    for (int r = 0; r < h; ++r)
        for (int c = 0; c < w; ++c) mask[r * w + c] = (c * 7 + r * 3) % 11 < 4 || (c > 18 && r > 2) ? 1 : 0;
    Scene s(w, h, mask, 0, 0, 0);
    VaryPlanes(s, w * h);
    EXPECT_EQ(s.Write(), Softened(s, mask, w, h));
}

/* Lone person pixels four apart: each outside pixel around one touches it
 * in one of the eight directions only, and the pixels two away touch none,
 * so every neighbour of the 3 x 3 block is needed and no other. */
TEST(WelkorColour, EachOfTheEightNeighboursOfALonePixelIsSoftened) {
    const int w = 21, h = 13;
    std::vector<uint8_t> mask(w * h, 0);
    // Rows 2 and 10 start at column 2, row 6 at column 3. The pixel at column 19 of row 6 has its
    // right-hand neighbours on the border column 20, which keep the background.
    for (int r = 2; r < h - 1; r += 4)
        for (int c = 2 + (r / 4) % 2; c < w - 1; c += 4) mask[r * w + c] = 1;
    Scene s(w, h, mask, 0, 0, 0);
    VaryPlanes(s, w * h);
    const std::vector<uint8_t> want = Softened(s, mask, w, h);
    const std::vector<uint8_t> out = s.Write();
    for (int r = 0; r < h; ++r)
        for (int c = 0; c < w; ++c)
            EXPECT_EQ(out[size_t(3 * (r * w + c))], want[size_t(3 * (r * w + c))]) << c << "," << r;
}

TEST(WelkorColour, CornerPointZeroAtTheOriginIsNotSelected) {
    const int w = 20, h = 16;
    const welkor::color_point corners[4] = {
        {0, 0, {250, 0, 0}, 0}, {19, 0, {0, 200, 0}, 0}, {19, 15, {0, 0, 150}, 0}, {0, 15, {90, 90, 90}, 0}};
    // With an empty mask the whole picture is corner fill and no seam is softened, so the output
    // can be compared with a direct call of interpolation.
    Scene s(w, h, std::vector<uint8_t>(w * h, 0), 0, 128, 128);
    s.ctx.corner_flag = 1;
    std::copy(corners, corners + 4, s.ctx.corners);
    const std::vector<uint8_t> out = s.Write();
    welkor::Buf2D<uint8_t> expected(3 * w, h);
    welkor::interpolation(expected.rows(), w, h, corners + 1, 3);
    EXPECT_EQ(out, std::vector<uint8_t>(expected.data(), expected.data() + 3 * w * h));

    /* Point 3 is taken even at the origin. */
    welkor::color_point moved[4] = {corners[3], corners[1], corners[2], corners[0]};
    // The swap puts the origin at index 3 and (0, 15) at index 0; x = 5 then moves point 0 off
    // both axes, so it has no reason to be dropped.
    moved[0].x = 5;
    Scene t(w, h, std::vector<uint8_t>(w * h, 0), 0, 128, 128);
    t.ctx.corner_flag = 1;
    std::copy(moved, moved + 4, t.ctx.corners);
    welkor::Buf2D<uint8_t> four(3 * w, h);
    welkor::interpolation(four.rows(), w, h, moved, 4);
    EXPECT_EQ(t.Write(), std::vector<uint8_t>(four.data(), four.data() + 3 * w * h));
}

}  // namespace

namespace {

/* The sample planes step by step: a zero-filled plane, then, where the mask
 * is above 0, the low byte of the coefficient. */
void MaskedSamples(welkor::common_struct& ctx, int plane) {
    // Needs ctx.mask at the padded size and the coefficients of the plane. The samples are
    // allocated anew, so a caller that also wants those of ADtoSD must copy them first.
    welkor::color_struct& p = *ctx.planes[plane];
    p.samples.MallocBuf(ctx.padded_width, ctx.padded_height);
    for (int r = 0; r < ctx.padded_height; ++r)
        for (int c = 0; c < ctx.padded_width; ++c)
            if (ctx.mask[r][c] > 0) p.samples[r][c] = static_cast<uint8_t>(p.coefficients[r][c] & 0xFF);
}

struct Written {
    std::vector<std::vector<uint8_t>> samples;  /* per plane, where the mask is above 0 */
    std::vector<uint8_t> picture;                /* what the writer appended to the sink */
};

/* The stages of a decode over a stream, the sample planes made by the
 * decoder's step or by the masked one, then the writer. */
Written DecodeWithSamples(const std::vector<uint8_t>& stream, bool masked) {
    // The order of the stages matters: ProcInit sets up the context, the mask stages come before
    // the loop that reads ctx.mask, and ObjDecompress comes before the planes are transformed.
    // Only the sample step differs between the two variants, so a difference in the result comes
    // from there.
    photo_test::LoadStream(stream);
    welkor::CMemory sink;
    sink.mopen(nullptr, 0, "wb");
    welkor::InitStream(nullptr, &sink);
    welkor::common_struct ctx;
    ctx.read = welkor::RD_file;
    ctx.write = welkor::WRITE_memory;
    welkor::ProcInit(&ctx);
    welkor::DMask(&ctx);
    welkor::FormFMask(&ctx);
    int32_t length = 0;
    welkor::ObjDecompress(&ctx, 1, length);
    Written out;
    for (int p = 0; p < ctx.PlaneCount(); ++p) {
        // Either sample step sits between DWavelet and DeActive_Color. The samples are read after
        // DeActive_Color, so they must outlive it.
        welkor::Active_Color(&ctx, p);
        welkor::DWavelet(&ctx);
        if (masked)
            MaskedSamples(ctx, p);
        else
            welkor::ADtoSD(&ctx, p);
        welkor::DeActive_Color(&ctx, p);
        // Samples outside the mask are left out, because there the variants may differ, a low byte
        // against 0, without being wrong.
        std::vector<uint8_t> inside;
        for (int r = 0; r < ctx.padded_height; ++r)
            for (int c = 0; c < ctx.padded_width; ++c)
                if (ctx.mask[r][c] > 0) inside.push_back(ctx.planes[p]->samples[r][c]);
        out.samples.push_back(inside);
    }
    ctx.writer(&ctx);
    out.picture.assign(sink.data(), sink.data() + sink.length());
    std::free(sink.data());
    return out;
}

/* Cutting every coefficient to its low byte, in the mask or not, gives the
 * samples and the written picture of cutting only those in the mask. */
TEST(WelkorColour, SamplesOfTheWholePlaneWriteThePictureOfTheMaskedOnes) {
    /* Worked: the low bytes of values a plane can hold. */
    welkor::common_struct ctx;
    ctx.padded_width = 4;
    ctx.padded_height = 2;
    ctx.mask.MallocBuf(4, 2);
    ctx.planes[0] = std::make_unique<welkor::color_struct>();
    ctx.planes[0]->coefficients.MallocBuf(4, 2);
    ctx.planes[0]->samples.MallocBuf(4, 2);
    // Indices 1, 4 and 7 lie outside the mask, so 300 and 255 are expected as 0 in the masked
    // form. Inside, -1 gives 255, 256 gives 0, -255 gives 1 and 511 gives 255.
    const int32_t values[8] = {-1, 300, 256, 7, 255, -255, 511, 0};
    for (int i = 0; i < 8; ++i) {
        ctx.planes[0]->coefficients.data()[i] = values[i];
        ctx.mask.data()[i] = i % 3 != 1;
    }
    welkor::ADtoSD(&ctx, 0);
    // Copied before MaskedSamples replaces the buffer. It is compared inside the mask only: 300 at
    // index 1 has the low byte 44 where the masked form holds 0.
    const std::vector<uint8_t> cut(ctx.planes[0]->samples.data(), ctx.planes[0]->samples.data() + 8);
    MaskedSamples(ctx, 0);
    const uint8_t want[8] = {255, 0, 0, 7, 0, 1, 255, 0};
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(ctx.planes[0]->samples.data()[i], want[i]) << i;
        if (ctx.mask.data()[i]) EXPECT_EQ(cut[i], want[i]) << i;
    }

    /* Decodes: the portrait with its shape, without it, grey, at cut budgets,
     * and seeded pictures with shapes of one colour or four corners. */
    const welkor_enc::Portrait portrait = welkor_enc::MakePortrait();
    std::vector<std::vector<uint8_t>> streams;
    for (bool shape : {true, false})
        for (bool grey : {false, true})
            for (int32_t d : {welkor_enc::kAutoLength, 400, 90}) {
                welkor_enc::PhotoOptions options;
                options.grey = grey;
                welkor_enc::StreamSpec spec = welkor_enc::EncodePicture(portrait.picture, shape ? &portrait.shape : nullptr, options);
                // The length is set after encoding, because MaxDataLength works on the finished
                // spec. The lengths 400 and 90 replace it to cut the data short.
                spec.data_length = d == welkor_enc::kAutoLength ? welkor_enc::MaxDataLength(spec) : d;
                streams.push_back(welkor_enc::AssembleStream(spec));
            }
    std::mt19937 rng(41);
    for (int round = 0; round < 12; ++round) {
        welkor_enc::Picture picture;
        picture.rgb.resize(3 * 102 * 126);
        for (uint8_t& b : picture.rgb) b = static_cast<uint8_t>(rng());
        welkor_enc::Shape shape;
        shape.corners = round % 2 == 1;
        for (int k = 0; k < 4; ++k)
            shape.points[k] = {static_cast<int32_t>(rng() % 102), static_cast<int32_t>(rng() % 126),
                               {static_cast<uint8_t>(rng()), static_cast<uint8_t>(rng()), static_cast<uint8_t>(rng())}, 0};
        shape.points[0].y = 3, shape.points[3].y = 120;  /* two rows at least */
        shape.background[0] = static_cast<uint8_t>(rng());
        shape.contours.push_back(photo_test::EllipseContour(static_cast<int>(rng() % 102), static_cast<int>(rng() % 126),
                                                            5 + static_cast<int>(rng() % 40), 5 + static_cast<int>(rng() % 50),
                                                            102, 126));
        welkor_enc::PhotoOptions options;
        options.levels = 1 + round % 5;
        welkor_enc::StreamSpec spec = welkor_enc::EncodePicture(picture, &shape, options);
        spec.data_length = welkor_enc::MaxDataLength(spec);
        streams.push_back(welkor_enc::AssembleStream(spec));
    }
    for (size_t i = 0; i < streams.size(); ++i) {
        const Written decoder = DecodeWithSamples(streams[i], false);
        const Written masked = DecodeWithSamples(streams[i], true);
        // Unequal samples point to the sample step; equal samples with unequal pictures would mean
        // that the writer depends on samples outside the mask.
        EXPECT_EQ(decoder.samples, masked.samples) << "stream " << i;
        ASSERT_EQ(decoder.picture.size(), masked.picture.size()) << "stream " << i;
        EXPECT_EQ(decoder.picture, masked.picture) << "stream " << i;
    }
}

}  // namespace

namespace {

/* The corner fill step by step, in single precision: the edge table, the
 * active list kept sorted by x, each row filled pair by pair of edges column
 * by column, and the rows above the first and below the last filled row. */
std::vector<uint8_t> ScanLineFill(int w, int h, const std::vector<welkor::color_point>& points) {
    // An edge joins two points on different rows. x and value are its position and colour on the
    // row being painted, and the steps are added once per row; upper is the last row on which it
    // is active.
    struct Edge {
        int upper;
        float x, x_step, value[3], value_step[3];
    };
    // A new edge goes behind entries with an equal x. For edges that share a point this order
    // decides which is the left one of a pair, and so which colour runs outwards.
    auto insert = [](std::vector<Edge>& list, const Edge& e) {
        size_t i = 0;
        while (i < list.size() && e.x >= list[i].x) ++i;
        list.insert(list.begin() + static_cast<std::ptrdiff_t>(i), e);
    };
    const int n = static_cast<int>(points.size());
    std::vector<std::vector<Edge>> table(h);
    // Finds the next row that differs from the row of point k. It ends because it is called only
    // when point k and its predecessor lie on different rows; with all points on one row it would
    // loop forever.
    auto y_next = [&](int k) {
        int j = (k + 1) % n;
        while (points[k].y == points[j].y) j = (j + 1) % n;
        return points[j].y;
    };
    auto make = [&](const welkor::color_point& lower, const welkor::color_point& upper, int compare) {
        Edge e;
        const float dy = static_cast<float>(upper.y - lower.y);
        e.x_step = static_cast<float>(upper.x - lower.x) / dy;
        e.x = static_cast<float>(lower.x);
        for (int ch = 0; ch < 3; ++ch) {
            e.value[ch] = static_cast<float>(lower.rgb[ch]);
            e.value_step[ch] = static_cast<float>(upper.rgb[ch] - lower.rgb[ch]) / dy;
        }
        // compare is the row the outline goes to beyond the upper point. If that row is larger,
        // the edge stops one row early and the next takes over: an edge from row 4 to 12 followed
        // by one to row 20 is active on rows 4 to 11. Where the outline turns back, both edges
        // keep their last row.
        e.upper = upper.y < compare ? upper.y - 1 : upper.y;
        insert(table[lower.y], e);
    };
    // The walk starts with the closing edge from the last point to the first, so n must be at
    // least 2. With two points the outline runs there and back and yields the same edge twice.
    welkor::color_point p = points[n - 1];
    int y_previous = points[n - 2].y;
    for (int i = 0; i < n; ++i) {
        const welkor::color_point& q = points[i];
        if (p.y != q.y) {
            if (p.y < q.y)
                make(p, q, y_next(i));
            else
                make(q, p, y_previous);
        }
        y_previous = p.y;
        p = q;
    }
    std::vector<uint8_t> image(static_cast<size_t>(3) * w * h, 0);
    auto put = [&](int row, int column, int ch, uint8_t v) {
        if (column >= 0 && column < w) image[(static_cast<size_t>(row) * w + column) * 3 + ch] = v;
    };
    // Running on past an edge can drive a colour beyond either end of the byte range, so these
    // values are clamped.
    auto limited = [](float v) -> uint8_t { return v >= 255.0f ? 255 : v < 0.0f ? 0 : static_cast<uint8_t>(v); };
    std::vector<Edge> active;
    int first = -1, last = -1;
    for (int s = 0; s < h; ++s) {
        for (const Edge& e : table[s]) insert(active, e);
        if (active.empty()) continue;
        // Each neighbouring pair is painted, not every second one, so the gap in an outline with
        // an inward corner is filled as well.
        for (size_t i = 0; i + 1 < active.size(); ++i) {
            const Edge &e1 = active[i], &e2 = active[i + 1];
            float step[3];
            // Edges at the same x have no span to divide by, so the step is 0 and each colour runs
            // to its border unchanged. With two points this happens on each row.
            for (int ch = 0; ch < 3; ++ch) step[ch] = e2.x == e1.x ? 0.0f : (e2.value[ch] - e1.value[ch]) / (e2.x - e1.x);
            float v[3] = {e1.value[0], e1.value[1], e1.value[2]};
            // The span stops before the column of e2, and its last step falls short of e2.x even
            // from a fractional start. v therefore stays between the two colours apart from
            // rounding, and no clamp is used.
            for (int c = static_cast<int>(e1.x); c < static_cast<int>(e2.x); ++c)
                for (int ch = 0; ch < 3; ++ch) {
                    put(s, c, ch, static_cast<uint8_t>(static_cast<int>(v[ch])));
                    v[ch] += step[ch];
                }
            if (i == 0) {
                float l[3] = {e1.value[0], e1.value[1], e1.value[2]};
                for (int c = static_cast<int>(e1.x); c >= 0; --c)
                    for (int ch = 0; ch < 3; ++ch) {
                        put(s, c, ch, limited(l[ch]));
                        l[ch] -= step[ch];
                    }
            }
            // Starts at the column of e2, which the span above left out. With two active edges the
            // same pair runs to both borders.
            if (i + 2 == active.size()) {
                float r[3] = {e2.value[0], e2.value[1], e2.value[2]};
                for (int c = static_cast<int>(e2.x); c < w; ++c)
                    for (int ch = 0; ch < 3; ++ch) {
                        put(s, c, ch, limited(r[ch]));
                        r[ch] += step[ch];
                    }
            }
        }
        // An edge whose upper equals s has painted its last row and is dropped; the others move on
        // by one row.
        std::vector<Edge> kept;
        for (Edge e : active)
            if (e.upper > s) {
                e.x += e.x_step;
                for (int ch = 0; ch < 3; ++ch) e.value[ch] += e.value_step[ch];
                kept.push_back(e);
            }
        // Edges can cross when they step, so the list is sorted anew by inserting each one again.
        active.clear();
        for (const Edge& e : kept) insert(active, e);
        if (first < 0) first = s;
        last = s;
    }
    const size_t row = static_cast<size_t>(3) * w;
    // The top is copied first, and the order shows when only two rows are painted: with rows 40
    // and 41, row 40 takes the bytes of 41, then 41 is copied from the new 40, and the whole image
    // shows row 41. This needs last > first, which points on two different rows provide.
    for (int r = 0; r <= first; ++r) std::copy_n(&image[(first + 1) * row], row, &image[r * row]);
    for (int r = last; r < h; ++r) std::copy_n(&image[(last - 1) * row], row, &image[r * row]);
    return image;
}

/* The fill, painting four columns at a time, gives the bytes of the fill
 * column by column: worked corners and seeded points anywhere in the
 * picture, two to four of them, collinear or repeated. */
TEST(WelkorColour, CornerFillFollowsItsSteps) {
    std::vector<std::pair<std::pair<int, int>, std::vector<welkor::color_point>>> cases = {
        {{102, 126}, {{0, 10, {10, 20, 30}, 0}, {101, 10, {200, 20, 30}, 0}, {101, 120, {200, 220, 30}, 0}, {0, 120, {10, 220, 230}, 0}}},
        {{102, 126}, {{101, 0, {170, 200, 235}, 0}, {101, 125, {110, 140, 190}, 0}, {0, 125, {140, 170, 215}, 0}, {0, 0, {205, 222, 240}, 0}}},
        {{20, 16}, {{5, 5, {100, 0, 0}, 0}, {12, 11, {0, 100, 0}, 0}}},
        {{20, 16}, {{2, 4, {9, 9, 9}, 0}, {10, 12, {90, 0, 0}, 0}, {18, 4, {0, 90, 0}, 0}, {10, 8, {0, 0, 90}, 0}}},
        {{20, 16}, {{0, 7, {255, 255, 255}, 0}, {19, 7, {0, 0, 0}, 0}, {10, 15, {128, 0, 255}, 0}}},
    };
    std::mt19937 rng(71);
    for (int round = 0; round < 300; ++round) {
        const int w = 3 + static_cast<int>(rng() % 110), h = 3 + static_cast<int>(rng() % 130);
        std::vector<welkor::color_point> points(2 + rng() % 3);
        for (auto& q : points) {
            q.x = static_cast<int32_t>(rng() % w);
            q.y = static_cast<int32_t>(rng() % h);
            for (uint8_t& b : q.rgb) b = static_cast<uint8_t>(rng());
        }
        // Only x and the colour of this copy last, since y is set again below. The edge between
        // the two points is then vertical and of one colour.
        if (round % 5 == 0) points[1] = points[0];
        if (round % 7 == 0) points.back().x = points[0].x;
        // These rows are set after the copies above, which would otherwise undo them: point 0
        // lands above row h / 2 and point 1 on or below it. h is at least 3, so h / 2 is not 0.
        points[0].y = static_cast<int32_t>(rng() % (h / 2));
        points[1].y = h / 2 + static_cast<int32_t>(rng() % (h - h / 2));  /* two rows at least */
        cases.push_back({{w, h}, points});
    }
    for (size_t i = 0; i < cases.size(); ++i) {
        const int w = cases[i].first.first, h = cases[i].first.second;
        welkor::Buf2D<uint8_t> image(3 * w, h);
        welkor::interpolation(image.rows(), w, h, cases[i].second.data(), static_cast<int>(cases[i].second.size()));
        ASSERT_EQ(std::vector<uint8_t>(image.data(), image.data() + 3 * w * h), ScanLineFill(w, h, cases[i].second))
            << "case " << i << " " << w << "x" << h;
    }
}

}  // namespace
