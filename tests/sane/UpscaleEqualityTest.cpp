/* The upscale's single-precision rows (with their double-precision blend
 * where the estimate leaves a byte open) against the plain first version
 * and against the double-precision formula itself: every byte equal, with
 * the source's last row and the destination's end just before an
 * unreadable page, on flat pages where nearly every byte is left open, on
 * bytes near 254.5 and 0, odd widths and colour. */
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "OvraImageProc/ImageOps.h"
#include "OvraImageProc/UpscaleAvx2.h"
#include "reference/ImageOpsReference.h"

namespace {

/* `bytes` bytes in their own mapping, the last one just before an
 * unreadable page. */
class Guarded {
public:
    explicit Guarded(size_t bytes) {
        const size_t unit = size_t(sysconf(_SC_PAGESIZE));
        const size_t readable = (bytes + unit - 1) / unit * unit + unit;
        size_ = readable + unit;
        base_ = static_cast<uint8_t*>(mmap(nullptr, size_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
        EXPECT_NE(static_cast<void*>(base_), MAP_FAILED);
        EXPECT_EQ(mprotect(base_ + readable, unit, PROT_NONE), 0);
        data_ = base_ + readable - bytes;
    }
    ~Guarded() { munmap(base_, size_); }
    Guarded(const Guarded&) = delete;
    Guarded& operator=(const Guarded&) = delete;
    uint8_t* data() { return data_; }

private:
    uint8_t* base_ = nullptr;
    uint8_t* data_ = nullptr;
    size_t size_ = 0;
};

enum class Kind { Random, Flat, FlatSpecks, NearWhite, NearBlack, Steps };

/* Flat pages make nearly every output sum a whole number in exact
 * arithmetic, so its byte turns on the last bit of the double sum. */
void Paint(uint8_t* p, size_t size, size_t row, Kind kind, uint32_t seed) {
    std::mt19937 rng(seed);
    for (size_t i = 0; i < size; ++i) {
        const size_t x = i % row, y = i / row;
        switch (kind) {
        case Kind::Random: p[i] = uint8_t(rng()); break;
        case Kind::Flat: p[i] = uint8_t(seed * 37 % 253 + 1); break;
        case Kind::FlatSpecks: p[i] = rng() % 61 == 0 ? uint8_t(rng()) : uint8_t(100 + y / 3 % 2); break;
        case Kind::NearWhite: p[i] = uint8_t(252 + rng() % 4); break;
        case Kind::NearBlack: p[i] = uint8_t(rng() % 3); break;
        case Kind::Steps: p[i] = uint8_t((x / 5 * 29 + y / 2 * 71) % 256); break;
        }
    }
}

struct Change {
    uint16_t from, to;
};

/* The same page changed by the backend and by the first version; the
 * backend reads its source and writes its output at guarded ends. */
void ExpectSameUpscale(uint32_t w, uint32_t h, int bpp, Change c, Kind kind, uint32_t seed) {
    const uint32_t ch = uint32_t(bpp) / 8, row = w * ch;
    const std::string what = std::to_string(w) + " x " + std::to_string(h) + " x " + std::to_string(bpp) +
                             " bits, " + std::to_string(c.from) + " to " + std::to_string(c.to) + " dpi, kind " +
                             std::to_string(int(kind));
    const size_t in = size_t(row) * h;
    Guarded src(in);
    Paint(src.data(), in, row, kind, seed);
    const uint64_t wd = uint64_t(c.to) * w / c.from, hd = uint64_t(c.to) * h / c.from;
    const size_t out = size_t(wd * ch) * hd;
    Guarded a(out);
    std::memset(a.data(), 0xA5, out);
    std::vector<uint8_t> b(out + 64, 0xA5);
    Image_Info ia{w, h, row, uint16_t(bpp), c.from}, ib = ia;
    ovrsane::AlterImageResolution(src.data(), a.data(), &ia, c.to);
    ovrsane_reference::AlterImageResolution(src.data(), b.data(), &ib, c.to);
    ASSERT_EQ(ia.Width, ib.Width) << what;
    ASSERT_EQ(ia.Height, ib.Height) << what;
    ASSERT_EQ(size_t(ia.BytesPerLine) * ia.Height, out) << what;
    for (size_t i = 0; i < out; ++i) ASSERT_EQ(a.data()[i], b[i]) << what << ", byte " << i;
    for (size_t i = out; i < b.size(); ++i) ASSERT_EQ(b[i], 0xA5) << what;
}

TEST(UpscaleEquality, EveryRatioWidthAndKindAgainstTheFirstVersion) {
    /* 2x and 4x (whole windows), just above 1x (windows of 16 source bytes
     * or not at all), 1.5x, 3x and 8x (windows far apart). */
    const Change changes[] = {{300, 600}, {300, 301}, {299, 300}, {200, 300}, {150, 600},
                              {100, 300}, {75, 600},  {600, 1200}, {300, 1200}};
    const uint32_t widths[] = {1, 2, 3, 5, 8, 9, 15, 16, 17, 31, 33, 47, 64, 65, 101, 255, 1001};
    uint32_t seed = 1;
    for (int bpp : {8, 24})
        for (Change c : changes)
            for (uint32_t w : widths)
                for (Kind kind : {Kind::Random, Kind::Flat, Kind::FlatSpecks, Kind::NearWhite, Kind::NearBlack,
                                  Kind::Steps})
                    for (uint32_t h : {1u, 2u, 7u})
                        ExpectSameUpscale(w, h, bpp, c, kind, seed++);
}

/* The benchmark's change, on pages where most bytes are settled by the
 * estimate and where most are not. */
TEST(UpscaleEquality, AnA4GreyPageAgainstTheFirstVersion) {
    ExpectSameUpscale(2480, 3508, 8, {300, 600}, Kind::Random, 1);
    ExpectSameUpscale(2480, 3508, 8, {300, 600}, Kind::FlatSpecks, 2);
    ExpectSameUpscale(2481, 701, 24, {300, 600}, Kind::Steps, 3);
}

#if OVR_UPSCALE_AVX2
/* A transcription of the double-precision blend of one output byte. */
uint8_t Blend(double a, double b, double cy, double dy, int p00, int p01, int p10, int p11) {
    double sum = a * cy * p00;
    sum += b * cy * p01;
    sum += a * dy * p10;
    sum += b * dy * p11;
    return uint8_t(int(sum >= 254.5 ? 255.0 : sum));
}

/* Weights of every kind a page's geometry cannot reach on a small page:
 * dyadic, a thousandth or 2^-30 from 0 or 1, exactly 0 or 1, random. */
double Weight(std::mt19937& rng) {
    const double choices[] = {0.0,          1.0,       0.5,          0.25,    0.75,  1.0 / 1024, 1 - 1.0 / 1024,
                              0x1p-30,      1 - 0x1p-30, 1e-3,       1 - 1e-3, 1.0 / 3, 2.0 / 3};
    if (rng() % 3) return std::uniform_real_distribution<double>(0.0, 1.0)(rng);
    return choices[rng() % (sizeof choices / sizeof *choices)];
}

TEST(UpscaleEquality, RowsAgainstTheDoublePrecisionBlendWithAnyWeights) {
    if (!ovrsane::UpscaleAvx2::Available()) GTEST_SKIP() << "no AVX2 with FMA";
    std::mt19937 rng(11);
    /* Source rows of `row` bytes: each output byte reads a left byte and
     * the next pixel's (the same one at the row's end) as an upscale does,
     * at a step of up to 2.5 pixels, so that 16 output bytes read from 16
     * source bytes, from 32 (the left ones of some past the first 16), from
     * just 16 or 32 apart, or from further apart. */
    for (double step : {0.05, 0.5, 1.0, 16.0 / 15, 1.5, 2.0, 31.0 / 15, 2.2, 2.5})
        for (size_t n : {1u, 7u, 31u, 32u, 33u, 100u, 1000u})
            for (int ch : {1, 3})
                for (Kind kind : {Kind::Random, Kind::Flat, Kind::NearWhite, Kind::NearBlack}) {
                    const size_t pixels = size_t(double(n / ch) * step) + 2, row = pixels * ch, rows = 6;
                    Guarded src(row * rows);
                    Paint(src.data(), row * rows, row, kind, uint32_t(rng()));
                    std::vector<uint32_t> left(n), right(n);
                    std::vector<double> a(n), b(n);
                    for (size_t k = 0; k < n; ++k) {
                        const uint32_t x = std::min<uint32_t>(uint32_t(double(k / ch) * step), uint32_t(pixels - 1));
                        left[k] = x * ch + k % ch;
                        right[k] = x + 1 < pixels ? left[k] + ch : left[k];
                        const double fx = Weight(rng);
                        a[k] = 1 - fx;
                        b[k] = x + 1 < pixels ? fx : 0.0;
                    }
                    ovrsane::UpscaleAvx2 up(src.data(), row, left.data(), right.data(), a.data(), b.data(), n);
                    Guarded out(n);
                    for (uint32_t y = 0; y < 40; ++y) {
                        const uint32_t r0 = rng() % rows, r1 = y % 5 ? std::min<uint32_t>(r0 + 1, rows - 1) : r0;
                        const double wy = Weight(rng), cy = 1 - wy, dy = r1 != r0 ? wy : 0.0;
                        up.Row(out.data(), r0, r1, cy, dy);
                        const uint8_t* s0 = src.data() + r0 * row;
                        const uint8_t* s1 = src.data() + r1 * row;
                        for (size_t k = 0; k < n; ++k)
                            ASSERT_EQ(out.data()[k], Blend(a[k], b[k], cy, dy, s0[left[k]], s0[right[k]], s1[left[k]],
                                                           s1[right[k]]))
                                << n << " bytes, step " << step << ", " << ch << " a pixel, kind " << int(kind)
                                << ", row " << y << ", byte " << k;
                    }
                    /* On flat rows most bytes take the double-precision blend;
                     * on noise the estimate settles some (whole and half
                     * weights make whole sums there too). */
                    if (kind == Kind::Flat && n >= 100) EXPECT_GT(up.exactBytes(), 40 * n / 2);
                    if (kind == Kind::Random && n >= 1000) EXPECT_LT(up.exactBytes(), 40 * n);
                }
}
#endif

}  // namespace
