/* Colour conversion, background painting, seam softening and the writers. */
#include "ColourWriter.h"

#include <algorithm>
#include <vector>

namespace welkor {

void ADtoSD(common_struct* ctx, int plane) {
    color_struct& p = *ctx->planes[plane];
    for (int r = 0; r < ctx->padded_height; ++r)
        for (int c = 0; c < ctx->padded_width; ++c)
            if (ctx->mask[r][c] > 0) p.samples[r][c] = static_cast<uint8_t>(p.coefficients[r][c]);
}

namespace {
uint8_t Limit(double v) {
    const int t = static_cast<int>(v);
    return static_cast<uint8_t>(std::clamp(t, 0, 255));
}
}  // namespace

void yuv2rgb(int y, int cb, int cr, uint8_t& r, uint8_t& g, uint8_t& b) {
    const double Y = y, Cb = cb - 128, Cr = cr - 128;
    r = Limit(Cr * 1.402 + Y);
    g = Limit((Y + Cb * -0.34414) + Cr * -0.71414);
    b = Limit(Cb * 1.772 + Y);
}

void Emerge_Color(uint8_t* row, int width, const uint8_t* y, const uint8_t* cb, const uint8_t* cr) {
    for (int c = 0; c < width; ++c) yuv2rgb(y[c], cb[c], cr[c], row[3 * c], row[3 * c + 1], row[3 * c + 2]);
}

namespace {

/* Averages, in place and in row-major order, every pixel outside the mask
 * that touches the person, over its 3 x 3 block. */
void SoftenSeam(const common_struct* ctx, Buf2D<uint8_t>& picture) {
    for (int r = 1; r < ctx->height - 1; ++r) {
        for (int c = 1; c < ctx->width - 1; ++c) {
            if (ctx->mask[r][c] != 0) continue;
            bool touches = false;
            for (int i = -1; i <= 1 && !touches; ++i)
                for (int j = -1; j <= 1; ++j)
                    if ((i || j) && ctx->mask[r + i][c + j] > 0) touches = true;
            if (!touches) continue;
            for (int ch = 0; ch < 3; ++ch) {
                int sum = 0;
                for (int i = -1; i <= 1; ++i)
                    for (int j = -1; j <= 1; ++j) sum += picture[r + i][3 * (c + j) + ch];
                picture[r][3 * c + ch] = static_cast<uint8_t>(sum / 9);
            }
        }
    }
}

}  // namespace

void Write_Color_Raw(common_struct* ctx) {
    const int w = ctx->width, h = ctx->height;
    Buf2D<uint8_t> picture(3 * w, h), background(3 * w, h);
    if (ctx->corner_flag == 1) {
        color_point selected[4];
        int count = 0;
        for (int k = 0; k < 4; ++k)
            if (k == 3 || ctx->corners[k].x != 0 || ctx->corners[k].y != 0) selected[count++] = ctx->corners[k];
        interpolation(background.rows(), w, h, selected, count);
    }
    for (int r = 0; r < h; ++r) {
        Emerge_Color(picture[r], w, ctx->planes[0]->samples[r], ctx->planes[1]->samples[r],
                     ctx->planes[2]->samples[r]);
        for (int c = 0; c < w; ++c) {
            if (ctx->mask[r][c] != 0) continue;
            const uint8_t* paint = ctx->corner_flag == 1 ? background[r] + 3 * c : ctx->background;
            std::copy(paint, paint + 3, picture[r] + 3 * c);
        }
    }
    SoftenSeam(ctx, picture);
    ctx->write(picture.data(), h, 3 * w);
}

void Write_Gray_Raw(common_struct* ctx) {
    std::vector<uint8_t> row(ctx->width);
    for (int r = 0; r < ctx->height; ++r) {
        for (int c = 0; c < ctx->width; ++c) row[c] = static_cast<uint8_t>(ctx->planes[0]->coefficients[r][c]);
        ctx->write(row.data(), 1, ctx->width);
    }
}

}  // namespace welkor
