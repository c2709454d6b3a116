/* Colour conversion, background painting, seam softening and the writers. */
#include "ColourWriter.h"

#include <algorithm>
#include <vector>

namespace welkor {

void ADtoSD(common_struct* ctx, int plane) {
    color_struct& p = *ctx->planes[plane];
    const int32_t* mask = ctx->mask.data();
    const int32_t* coefficients = p.coefficients.data();
    uint8_t* samples = p.samples.data();
    const int count = ctx->padded_width * ctx->padded_height;
    for (int i = 0; i < count; ++i) {
        const auto v = static_cast<uint8_t>(coefficients[i]);
        samples[i] = mask[i] > 0 ? v : samples[i];
    }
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

namespace {

/* Averages, in place and in row-major order, every pixel outside the mask
 * that touches the person, over its 3 x 3 block. */
void SoftenSeam(const common_struct* ctx, Buf2D<uint8_t>& picture) {
    for (int r = 1; r < ctx->height - 1; ++r) {
        const int32_t *above = ctx->mask[r - 1], *mask = ctx->mask[r], *below = ctx->mask[r + 1];
        for (int c = 1; c < ctx->width - 1; ++c) {
            if (mask[c] != 0) continue;
            const bool touches = above[c - 1] > 0 || above[c] > 0 || above[c + 1] > 0 || mask[c - 1] > 0 ||
                                 mask[c + 1] > 0 || below[c - 1] > 0 || below[c] > 0 || below[c + 1] > 0;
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

/* Pixels inside the mask are converted from the planes, the others painted. */
void Write_Color_Raw(common_struct* ctx) {
    const int w = ctx->width, h = ctx->height;
    Buf2D<uint8_t> picture(3 * w, h), background;
    if (ctx->corner_flag == 1) {
        background.MallocBuf(3 * w, h);
        color_point selected[4];
        int count = 0;
        for (int k = 0; k < 4; ++k)
            if (k == 3 || ctx->corners[k].x != 0 || ctx->corners[k].y != 0) selected[count++] = ctx->corners[k];
        interpolation(background.rows(), w, h, selected, count);
    }
    for (int r = 0; r < h; ++r) {
        const int32_t* mask = ctx->mask[r];
        const uint8_t *y = ctx->planes[0]->samples[r], *cb = ctx->planes[1]->samples[r],
                      *cr = ctx->planes[2]->samples[r];
        uint8_t* row = picture[r];
        for (int c = 0; c < w; ++c) {
            uint8_t* pixel = row + 3 * c;
            if (mask[c] != 0) {
                yuv2rgb(y[c], cb[c], cr[c], pixel[0], pixel[1], pixel[2]);
                continue;
            }
            const uint8_t* paint = ctx->corner_flag == 1 ? background[r] + 3 * c : ctx->background;
            pixel[0] = paint[0];
            pixel[1] = paint[1];
            pixel[2] = paint[2];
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
