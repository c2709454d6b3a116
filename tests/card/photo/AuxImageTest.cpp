/* The library's auxiliary routines: sharpening filters, the contour tracer
 * and the file-name helpers. */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "Buffers.h"
#include "Welkor.h"

namespace {

TEST(WelkorAux, UnsharpMaskingKeepsAUniformPlane) {
    for (int mode : {1, 2}) {
        welkor::Buf2D<unsigned char> in(9, 7), out(9, 7);
        in.Fill(77);
        UnsharpMasking(3, 0.7, mode, in.rows(), out.rows(), 9, 7);
        for (int i = 0; i < 63; ++i) ASSERT_EQ(out.data()[i], mode == 2 ? 77 : 0);
    }
    /* An edge gets steeper. */
    welkor::Buf2D<unsigned char> in(8, 3), out(8, 3);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 8; ++c) in[r][c] = c < 4 ? 100 : 150;
    UnsharpMasking(3, 0.7, 2, in.rows(), out.rows(), 8, 3);
    EXPECT_LT(out[1][3], 100);
    EXPECT_GT(out[1][4], 150);
    EXPECT_EQ(out[1][0], 100);
}

/* One bright pixel: each of the eight neighbours sees it at its own offset,
 * weighed by its distance (4/9 for the 3 x 3 window). */
TEST(WelkorAux, UnsharpMaskingWeighsEachNeighbourByItsOffset) {
    const int offsets[8][2] = {{1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}, {0, -1}, {1, -1}};
    double w[8], total = 0;
    for (int i = 0; i < 8; ++i) {
        w[i] = std::exp(-(offsets[i][0] * offsets[i][0] + offsets[i][1] * offsets[i][1]) / (4 / 9.0));
        total += w[i];
    }
    welkor::Buf2D<unsigned char> in(5, 5), out(5, 5);
    in.Fill(100);
    in[2][2] = 200;
    UnsharpMasking(3, 0.7, 2, in.rows(), out.rows(), 5, 5);
    for (int r = 0; r < 5; ++r)
        for (int c = 0; c < 5; ++c) {
            const double p = in[r][c];
            double sum = 0;
            for (int i = 0; i < 8; ++i)
                sum += in[std::clamp(r + offsets[i][1], 0, 4)][std::clamp(c + offsets[i][0], 0, 4)] * w[i];
            const double value = (p - (p + sum) * 0.7 / (1 + total)) / 0.3;
            EXPECT_EQ(out[r][c], static_cast<int>(std::clamp(std::trunc(0.5 + value), 0.0, 255.0))) << r << "," << c;
        }
    EXPECT_EQ(out[1][2], 83);  /* the pixel above: 100 - 70 e^(-9/4) / (0.3 (1 + W)) = 83.2 */
}

TEST(WelkorAux, SharpenFiltersEachChannel) {
    std::vector<unsigned char> in(6 * 4 * 3), out(in.size());
    for (size_t i = 0; i < in.size(); ++i) in[i] = static_cast<unsigned char>(i % 3 == 0 ? 200 : (i % 3 == 1 ? 50 : 120));
    Sharpen(in.data(), out.data(), 6, 4);
    EXPECT_EQ(out, in);
    unsigned char planes_data[3][2][2];
    unsigned char* rows[3][2] = {{planes_data[0][0], planes_data[0][1]}, {planes_data[1][0], planes_data[1][1]},
                                 {planes_data[2][0], planes_data[2][1]}};
    unsigned char** planes[3] = {rows[0], rows[1], rows[2]};
    const unsigned char px[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    unsigned char back[12] = {};
    EXPECT_EQ(LoadIn(planes, 2, 2, const_cast<unsigned char*>(px)), 1);
    EXPECT_EQ(planes_data[1][1][0], 8);
    EXPECT_EQ(SaveOut(planes, 2, 2, back), 1);
    EXPECT_EQ(std::vector<unsigned char>(back, back + 12), std::vector<unsigned char>(px, px + 12));
}

TEST(WelkorAux, ExtremeValueSharpenPicksTheNearerExtreme) {
    welkor::Buf2D<unsigned char> in(3, 3), out(3, 3);
    const unsigned char v[9] = {10, 10, 10, 10, 50, 90, 90, 90, 90};
    std::copy(v, v + 9, in.data());
    ExtremeValueSharpen(3, 1, in.rows(), out.rows(), 3, 3);
    EXPECT_EQ(out[1][1], 10);  /* exactly halfway: the minimum */
    in[1][1] = 60;
    ExtremeValueSharpen(3, 1, in.rows(), out.rows(), 3, 3);
    EXPECT_EQ(out[1][1], 90);
    /* Mode 2 falls back to the mean when that is at least as close. */
    in[1][1] = 50;
    ExtremeValueSharpen(3, 2, in.rows(), out.rows(), 3, 3);
    EXPECT_EQ(out[1][1], (10 * 4 + 50 + 90 * 4) / 9);
}

/* Sizes the filters have no window for leave the output as it was: the
 * unsharp weights cover 3 x 3 at most, the extreme-value window needs an odd
 * size (size 0 would divide by zero). */
TEST(WelkorAux, FiltersOfSizesOutOfRangeWriteNothing) {
    const struct {
        bool unsharp;
        int size;
        bool writes;
    } cases[] = {{true, 1, true},   {true, 3, true},   {true, 0, false},  {true, 2, false}, {true, 5, false},
                 {true, -1, false}, {false, 1, true},  {false, 3, true},  {false, 5, true}, {false, 0, false},
                 {false, 2, false}, {false, 4, false}, {false, -1, false}};
    for (const auto& c : cases)
        for (int mode : {1, 2}) {
            welkor::Buf2D<unsigned char> in(6, 5), out(6, 5);
            in.Fill(40);
            out.Fill(0x5A);
            if (c.unsharp)
                UnsharpMasking(c.size, 0.7, mode, in.rows(), out.rows(), 6, 5);
            else
                ExtremeValueSharpen(c.size, mode, in.rows(), out.rows(), 6, 5);
            const unsigned char want = !c.writes ? 0x5A : c.unsharp && mode == 1 ? 0 : 40;
            for (int i = 0; i < 30; ++i)
                ASSERT_EQ(out.data()[i], want) << (c.unsharp ? "unsharp " : "extreme ") << c.size << " mode " << mode;
        }
}

TEST(WelkorAux, ContourTracer) {
    trace_buffer buffer;
    CTrace tracer(&buffer);
    std::vector<unsigned char> dark(64, 50);
    EXPECT_EQ(tracer.Contour(dark.data(), 8, 8), 0);
    EXPECT_EQ(dark, std::vector<unsigned char>(64, 50));

    std::vector<unsigned char> dot(64, 0);
    dot[3 * 8 + 4] = 200;
    EXPECT_EQ(tracer.Contour(dot.data(), 8, 8), 1);
    EXPECT_EQ(tracer.Current()->length, 0);
    EXPECT_EQ(tracer.Current()->turning_sum, 0);
    EXPECT_EQ(dot[3 * 8 + 4], 254);
    EXPECT_EQ(tracer.Contour(dot.data(), 8, 8), 0);

    /* A 3 x 3 square is traced clockwise in eight codes and one full turn. */
    std::vector<unsigned char> square(100, 0);
    for (int y = 2; y <= 4; ++y)
        for (int x = 2; x <= 4; ++x) square[y * 10 + x] = 200;
    ASSERT_EQ(tracer.Contour(square.data(), 10, 10), 1);
    const trace_header* t = tracer.Current();
    EXPECT_EQ(t->start_x, 2);
    EXPECT_EQ(t->start_y, 2);
    EXPECT_EQ(std::vector<int>(t->codes, t->codes + t->length), (std::vector<int>{0, 0, 2, 2, 4, 4, 6, 6}));
    EXPECT_EQ(t->turning_sum, 8);
    EXPECT_EQ(tracer.BeNoise(), 1);
}

TEST(WelkorAux, CircleTest) {
    trace_buffer buffer;
    CTrace tracer(&buffer);
    std::vector<unsigned char> disc(80 * 80, 0), bar(80 * 80, 0);
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 80; ++x) {
            if ((x - 40) * (x - 40) + (y - 40) * (y - 40) <= 30 * 30) disc[y * 80 + x] = 200;
            if (x >= 10 && x < 70 && y >= 35 && y < 45) bar[y * 80 + x] = 200;
        }
    ASSERT_EQ(tracer.Contour(disc.data(), 80, 80), 1);
    EXPECT_EQ(tracer.BeCircle(), 1);
    EXPECT_EQ(tracer.BeNoise(), 0);
    ASSERT_EQ(tracer.Contour(bar.data(), 80, 80), 1);
    EXPECT_EQ(tracer.BeCircle(), 0);
}

TEST(WelkorAux, FileTails) {
    char tail[8], result[64];
    get_file_tail("a.b.jpg", tail);
    EXPECT_STREQ(tail, "jpg");
    get_file_tail("photo.jpeg", tail);
    EXPECT_STREQ(tail, "jpe");
    get_file_tail("noext", tail);
    EXPECT_STREQ(tail, "");
    change_file_tail("photo.wlt", result, ".bmp");
    EXPECT_STREQ(result, "photo.bmp");
    change_file_tail("photo", result, ".bmp");
    EXPECT_STREQ(result, "photo.bmp");
}

}  // namespace
