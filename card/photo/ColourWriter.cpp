/* Colour conversion, background painting, seam softening and the writers. */
#include "ColourWriter.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <type_traits>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

WELKOR_NS_BEGIN

namespace {

void Truncate(const Element* coefficients, uint8_t* samples, int count) {
    int i = 0;
#if defined(__SSE2__)
    /* Sixteen at a time: the low bytes, packed without saturating. */
    const __m128i low_byte = _mm_set1_epi32(0xFF);
    for (; sizeof(Element) == 4 && i + 16 <= count; i += 16) {
        const auto* from = reinterpret_cast<const __m128i*>(coefficients + i);
        __m128i q[4];
        for (int k = 0; k < 4; ++k) q[k] = _mm_and_si128(_mm_loadu_si128(from + k), low_byte);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(samples + i),
                         _mm_packus_epi16(_mm_packs_epi32(q[0], q[1]), _mm_packs_epi32(q[2], q[3])));
    }
#endif
    for (; i < count; ++i) samples[i] = static_cast<uint8_t>(coefficients[i]);
}

}  // namespace

void ADtoSD(common_struct* ctx, int plane) {
    color_struct& p = *ctx->planes[plane];
    Truncate(p.coefficients.data(), p.samples.data(), ctx->padded_width * ctx->padded_height);
}

namespace {

/* The conversion's products for every sample value, the very values the
 * build's formula computes (doubles, floats, or per-mille integers divided
 * with truncation), and the clamp of a truncated sum (-256..511) to 0..255. */
using Product = std::conditional_t<Build::colour == Arithmetic::Double, double,
                                   std::conditional_t<Build::colour == Arithmetic::Float, float, int>>;
struct ConversionTables {
    Product y[256], r_cr[256], g_cb[256], g_cr[256], b_cb[256];
    uint8_t clamp[768];
};

ConversionTables MakeConversionTables() {
    ConversionTables t{};
    for (int v = 0; v < 256; ++v) {
        const int d = v - 128;
        t.y[v] = static_cast<Product>(v);
        if constexpr (Build::colour == Arithmetic::Double) {
            t.r_cr[v] = d * 1.402;
            t.g_cb[v] = d * -0.34414;
            t.g_cr[v] = d * -0.71414;
            t.b_cb[v] = d * 1.772;
        } else if constexpr (Build::colour == Arithmetic::Float) {
            t.r_cr[v] = 1.402f * static_cast<float>(d);
            t.g_cb[v] = -(0.34414f * static_cast<float>(d));
            t.g_cr[v] = -(0.71414f * static_cast<float>(d));
            t.b_cb[v] = 1.772f * static_cast<float>(d);
        } else {
            t.r_cr[v] = 1402 * d / 1000;
            t.g_cb[v] = -(344 * d / 1000);
            t.g_cr[v] = -(714 * d / 1000);
            t.b_cb[v] = 1772 * d / 1000;
        }
    }
    for (int i = 0; i < 768; ++i) t.clamp[i] = static_cast<uint8_t>(std::clamp(i - 256, 0, 255));
    return t;
}

const ConversionTables kConversion = MakeConversionTables();

/* R = Y + 1.402 (Cr - 128), G = (Y - 0.34414 (Cb - 128)) - 0.71414 (Cr - 128),
 * B = Y + 1.772 (Cb - 128), each truncated toward zero, then clamped. In
 * double precision the products are added as Cr * 1.402 + Y and
 * (Y + Cb * -0.34414) + Cr * -0.71414, which is the same sum; subtracting a
 * product is adding its negation in every arithmetic. The sums lie within
 * -256..511, where truncating to 64 bits gives the values of truncating to
 * int. */
inline void Convert(uint8_t y, uint8_t cb, uint8_t cr, uint8_t* rgb) {
    const ConversionTables& t = kConversion;
    const uint8_t* clamp = t.clamp + 256;
    const Product Y = t.y[y];
    rgb[0] = clamp[static_cast<int64_t>(t.r_cr[cr] + Y)];
    rgb[1] = clamp[static_cast<int64_t>((Y + t.g_cb[cb]) + t.g_cr[cr])];
    rgb[2] = clamp[static_cast<int64_t>(t.b_cb[cb] + Y)];
}

/* Converts the pixels of a row inside the mask (0 or 1 per pixel), eight at
 * a time where the mask allows. */
void ConvertInside(const uint8_t* y, const uint8_t* cb, const uint8_t* cr, const uint8_t* mask, uint8_t* row, int w) {
    constexpr uint64_t kAll = 0x0101010101010101u;
    int c = 0;
    for (; c + 8 <= w; c += 8) {
        uint64_t word;
        std::memcpy(&word, mask + c, 8);
        if (word == 0) continue;
        if (word == kAll) {
            uint8_t* out = row + 3 * c;
            for (int i = c; i < c + 8; ++i, out += 3) Convert(y[i], cb[i], cr[i], out);
            continue;
        }
        for (; word != 0; word &= word - 1) {
            const int i = c + __builtin_ctzll(word) / 8;
            Convert(y[i], cb[i], cr[i], row + 3 * i);
        }
    }
    for (; c < w; ++c)
        if (mask[c]) Convert(y[c], cb[c], cr[c], row + 3 * c);
}

/* Flags the pixels outside the mask that touch one inside, for indices
 * begin to end of a w-wide mask. */
void FlagSeam(const uint8_t* __restrict mask, uint8_t* __restrict seam, int w, int begin, int end) {
    for (int i = begin; i < end; ++i) {
        const uint8_t *above = mask + i - w, *at = mask + i, *below = mask + i + w;
        const int touches = above[-1] | above[0] | above[1] | at[-1] | at[1] | below[-1] | below[0] | below[1];
        seam[i] = static_cast<uint8_t>(touches & (at[0] ^ 1));
    }
}

/* Averages, in place and in row-major order, every pixel outside the mask
 * that touches the person, over its 3 x 3 block; the picture's border is
 * left as it is. */
void SoftenSeam(int w, int h, const uint8_t* mask, uint8_t* picture) {
    if (w < 3 || h < 3) return;
    const int stride = 3 * w;
    /* Flags over the whole picture, with eight bytes of slack for the last
     * word read; the first and last rows and columns are never flagged. */
    const int count = w * h;
    std::unique_ptr<uint8_t[]> seam(new uint8_t[static_cast<size_t>(count) + 8]);
    std::fill(seam.get(), seam.get() + w + 1, 0);
    FlagSeam(mask, seam.get(), w, w + 1, count - w - 1);
    std::fill(seam.get() + count - w - 1, seam.get() + count + 8, 0);
    for (int r = 1; r < h - 1; ++r) seam[static_cast<size_t>(r) * w] = seam[static_cast<size_t>(r) * w + w - 1] = 0;
    int r = 0, row_end = w;
    for (int k = 0; k < count; k += 8) {
        uint64_t word;
        std::memcpy(&word, seam.get() + k, 8);
        for (; word != 0; word &= word - 1) {
            const int i = k + __builtin_ctzll(word) / 8;
            for (; i >= row_end; row_end += w) ++r;
            uint8_t* centre = picture + r * stride + 3 * (i - (row_end - w));
            for (int ch = 0; ch < 3; ++ch) {
                int sum = 0;
                for (const uint8_t* row : {centre - stride, centre, centre + stride})
                    sum += row[ch - 3] + row[ch] + row[ch + 3];
                centre[ch] = static_cast<uint8_t>(sum / 9);
            }
        }
    }
}

}  // namespace

void yuv2rgb(uint8_t y, uint8_t cb, uint8_t cr, uint8_t& r, uint8_t& g, uint8_t& b) {
    uint8_t rgb[3];
    Convert(y, cb, cr, rgb);
    r = rgb[0];
    g = rgb[1];
    b = rgb[2];
}

/* The background is painted over the whole picture, then the pixels inside
 * the mask are converted from the planes. */
void Write_Color_Raw(common_struct* ctx) {
    const int w = ctx->width, h = ctx->height, stride = 3 * w;
    std::unique_ptr<uint8_t[]> picture(new uint8_t[static_cast<size_t>(stride) * h]);
    if (ctx->corner_flag == 1 && Build::corners == CornerBackground::Black) {
        std::fill(picture.get(), picture.get() + static_cast<size_t>(stride) * h, 0);
    } else if (ctx->corner_flag == 1) {
        std::vector<uint8_t*> rows(h);
        for (int r = 0; r < h; ++r) rows[r] = picture.get() + static_cast<size_t>(r) * stride;
        color_point selected[4];
        int count = 0;
        for (int k = 0; k < 4; ++k)
            if (k == 3 || ctx->corners[k].x != 0 || ctx->corners[k].y != 0) selected[count++] = ctx->corners[k];
        interpolation(rows.data(), w, h, selected, count);
    } else if (h > 0) {
        for (int c = 0; c < w; ++c) std::memcpy(picture.get() + 3 * c, ctx->background, 3);
        for (int r = 1; r < h; ++r) std::memcpy(picture.get() + static_cast<size_t>(r) * stride, picture.get(), stride);
    }
    const uint8_t* mask = ctx->picture_mask.data();
    for (int r = 0; r < h; ++r)
        ConvertInside(ctx->planes[0]->samples[r], ctx->planes[1]->samples[r], ctx->planes[2]->samples[r],
                      mask + static_cast<size_t>(r) * w, picture.get() + static_cast<size_t>(r) * stride, w);
    SoftenSeam(w, h, mask, picture.get());
    ctx->write(picture.get(), h, stride);
}

void Write_Gray_Raw(common_struct* ctx) {
    std::vector<uint8_t> row(ctx->width);
    for (int r = 0; r < ctx->height; ++r) {
        for (int c = 0; c < ctx->width; ++c) row[c] = static_cast<uint8_t>(ctx->planes[0]->coefficients[r][c]);
        ctx->write(row.data(), 1, ctx->width);
    }
}

WELKOR_NS_END
