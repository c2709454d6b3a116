/* The bilinear output rows of a grey or colour upscale on AVX2 with FMA,
 * byte for byte those of the double-precision blend: each byte is first
 * estimated in single precision with a bound on its error; where the bound
 * leaves the truncated byte open (the sum within the bound of a whole
 * number or of 254.5), its 32 bytes take the double-precision blend. */
#ifndef VEXO_SANE_UPSCALEAVX2_H
#define VEXO_SANE_UPSCALEAVX2_H

#include <cstddef>
#include <cstdint>
#include <vector>

#if defined(__x86_64__) && defined(__GNUC__)
#define OVR_UPSCALE_AVX2 1
#include <immintrin.h>

namespace ovrsane {

class UpscaleAvx2 {
public:
    /* Whether the processor runs the fast rows. */
    static bool Available();

    /* Source rows of `row` bytes one after the other from `src`. Per output
     * byte k < n: the source byte on the left and the one on the right
     * within a row, and the column weights a (left) and b (right). */
    UpscaleAvx2(const uint8_t* src, size_t row, const uint32_t* left, const uint32_t* right, const double* a,
                const double* b, size_t n);

    /* Output row `out` (n bytes) blended from source row r0 with weight cy
     * and row r1 with weight dy (r1 == r0 with dy 0 on the last row). */
    void Row(uint8_t* out, uint32_t r0, uint32_t r1, double cy, double dy);

    /* Output bytes the single-precision estimate left to the double blend
     * so far (for the tests). */
    size_t exactBytes() const { return exact_; }

private:
    /* A source row in output byte order: the left and right bytes, and the
     * row blended across in single precision. */
    struct Spread {
        std::vector<uint8_t> l, r;
        std::vector<float> h;
        uint32_t row = UINT32_MAX;
    };
    const Spread& SpreadOf(uint32_t r, uint32_t keep);
    void Fill(Spread& s, const uint8_t* srow);
    void Blend(uint8_t* out, const Spread& s0, const Spread& s1, double cy, double dy);
    __m256i Settle(const Spread& s0, const Spread& s1, size_t k, double cy, double dy);

    const uint8_t* src_;
    size_t row_, n_, padded_;
    const uint32_t* left_;
    const uint32_t* right_;
    /* The weights padded with zeros to whole 32-byte groups. */
    std::vector<double> a_, b_;
    std::vector<float> af_, bf_;
    /* Per 16 output bytes: the first of the 16 or 32 source bytes they read
     * (none when those do not lie inside the row), and four byte shuffles:
     * the left bytes from the first and the second 16, the right ones. */
    struct Window {
        uint32_t first = 0;
        uint8_t bytes = 0;
    };
    std::vector<Window> window_;
    std::vector<uint8_t> pick_;
    Spread spreads_[2];
    /* Rows still to blend in double precision without the estimate. */
    uint32_t direct_ = 0;
    size_t exact_ = 0;
};

}  // namespace ovrsane

#endif
#endif
