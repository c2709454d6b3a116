/* Forward shape-adaptive integer wavelet. */
#include "ForwardWavelet.h"

#include <algorithm>
#include <vector>

namespace welkor_enc {

using welkor::R;

// Predicts the high samples from their neighbours first, then updates the low ones from the new
// highs; an inverse has to undo the steps in the opposite order. For 10, 14, 20 at phase 0 the
// high is 14 - 15 = -1 and the lows stay 10 and 20 before scaling.
void AnalyzeSegment(const int32_t* x, int m, int phase, int32_t* low, int32_t* high) {
    // A lone sample has no neighbour to mirror, so it becomes a low value at either phase and high
    // is not written.
    if (m == 1) {
        low[0] = R(x[0] / welkor::kLowScale);
        return;
    }
    // Keeps low samples on even positions of the whole line: a segment starting at 3 has its first
    // low at offset 1, position 4.
    const int low_parity = phase == 0 ? 0 : 1;
    std::vector<int32_t> y(x, x + m);
    // At an end the one existing neighbour stands for both, which needs at least two samples.
    auto neighbours = [&](int p, int32_t& a, int32_t& b) {
        a = p > 0 ? y[p - 1] : y[p + 1];
        b = p + 1 < m ? y[p + 1] : y[p - 1];
    };
    int32_t a, b;
    for (int p = 1 - low_parity; p < m; p += 2) {
        neighbours(p, a, b);
        y[p] = x[p] - ((a + b) >> 1);
    }
    for (int p = low_parity; p < m; p += 2) {
        neighbours(p, a, b);
        y[p] = x[p] + ((a + b + 2) >> 2);
    }
    for (int p = 0, l = 0, h = 0; p < m; ++p) {
        // Segments of two samples are stored unscaled.
        if ((p & 1) == low_parity)
            low[l++] = m >= 3 ? R(y[p] / welkor::kLowScale) : y[p];
        else
            high[h++] = m >= 3 ? R(y[p] / welkor::kHighScale) : y[p];
    }
}

namespace {

void AnalyzeLine(const int32_t* in, const int32_t* mask, int32_t* out, int n) {
    const int half = n / 2;
    std::fill(out, out + n, 0);
    welkor::ForEachSegment(mask, n, [&](int s, int m) {
        AnalyzeSegment(in + s, m, s % 2, out + welkor::SegmentLowStart(s, m),
                       out + half + welkor::SegmentHighStart(s));
    });
}

}  // namespace

welkor::matrix_t ForwardTransform(const welkor::matrix_t& samples, const welkor::matrix_t& mask, int levels) {
    welkor::matrix_t c = samples, m = mask;
    const int n = std::max(c.width(), c.height());
    std::vector<int32_t> in(n), line_mask(n), out(n), out_mask(n);
    for (int level = 1; level <= levels; ++level) {
        const int rows = c.height() >> (level - 1), columns = c.width() >> (level - 1);
        for (int r = 0; r < rows; ++r) {
            AnalyzeLine(c[r], m[r], out.data(), columns);
            std::copy(out.begin(), out.begin() + columns, c[r]);
            // The mask moves only after the samples have used it, so that it marks where the
            // coefficients now lie for the column pass and the next level.
            welkor::SADWT1dOddSymInt_Mask(m[r], out_mask.data(), columns, welkor::kRows);
            std::copy(out_mask.begin(), out_mask.begin() + columns, m[r]);
        }
        for (int col = 0; col < columns; ++col) {
            for (int r = 0; r < rows; ++r) {
                in[r] = c[r][col];
                line_mask[r] = m[r][col];
            }
            AnalyzeLine(in.data(), line_mask.data(), out.data(), rows);
            welkor::SADWT1dOddSymInt_Mask(line_mask.data(), out_mask.data(), rows, welkor::kColumns);
            for (int r = 0; r < rows; ++r) {
                c[r][col] = out[r];
                m[r][col] = out_mask[r];
            }
        }
    }
    return c;
}

}  // namespace welkor_enc
