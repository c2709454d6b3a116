/* The paper-edge thumbnail, sampled over the team, and the paper's mean
 * level, summed in integers, against the serial loops they replace, kept
 * here as the reference: the same thumbnail and histogram, the same mean and
 * light flag, at 1 and 8 threads, on gray, three- and four-byte pages of odd
 * widths and padded rows. */
#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <random>
#include <vector>

#include "lThreshold/LTInternal.h"
#include "lThreshold/lThreshold.h"

namespace {

using namespace imva;
using namespace imva::lt;

struct Layout {
    uint8_t bits, scanMode;
};
// The two 32-bit entries differ in where the colour bytes start: at the pixel's first byte for
// mode 8, at its second for mode 16.
const Layout kLayouts[] = {{8, 2}, {24, 4}, {32, 8}, {32, 16}};

// Page size in pixels, padding bytes after each row, and the sampling step f, which only the
// thumbnail test uses.
struct Geometry {
    int W, H, pad, f;
};
// 97 x 33 at step 8 gives 12 x 4 samples, fewer rows than the eight threads; 7 x 5 at step 6 gives
// one column and no rows, the empty thumbnail.
const Geometry kGeometries[] = {{2464, 600, 0, 6}, {411, 583, 3, 2}, {97, 33, 1, 8}, {1001, 257, 5, 4}, {7, 5, 0, 6}};

NIDATA PageRecord(const Layout& l, const Geometry& g) {
    NIDATA ni{};
    ni.InImage.ScanMode = l.scanMode;
    ni.InImage.BitsPerPixel = l.bits;
    ni.InImage.SamplePerPixel = uint8_t(l.bits / 8);
    ni.InImage.Pixel = uint32_t(g.W);
    ni.InImage.Line = uint32_t(g.H);
    // The stride includes the padding: 411 pixels of 3 bytes with 3 more make 1236.
    ni.InImage.BytesPerLine = uint32_t(g.W * (l.bits / 8) + g.pad);
    // 300 dpi makes ReferenceMean work with d = 3 and a step of 6.
    ni.InImage.XRes = ni.InImage.YRes = 300;
    ni.InImage.BackgroundColor = 255;
    return ni;
}

/* Paper with dark marks and many bytes of 128, which the sample takes as 127. */
std::vector<uint8_t> Page(const NIDATA& ni, std::mt19937& rng) {
    std::vector<uint8_t> v(size_t(ni.InImage.BytesPerLine) * ni.InImage.Line);
    // About a fifth of the bytes are 128, three fifths 200 to 239 and the rest random. Padding and
    // the unused fourth byte are filled the same way, so a wrong stride or offset changes the
    // samples.
    for (auto& b : v) b = rng() % 5 == 0 ? 128 : rng() % 4 ? uint8_t(200 + rng() % 40) : uint8_t(rng());
    return v;
}

/* The serial sampling loop. */
void ReferenceSample(const uint8_t* input, const NIDATA* ni, int32_t f, Thumbnail& t) {
    const PixelLayout px = LayoutOf(ni);
    const uint64_t bpl = ni->InImage.BytesPerLine;
    for (int32_t y = 0; y < t.th; ++y) {
        // Each sample is the top left pixel of its f x f cell, not a mean. As tw and th are
        // rounded down, the last one stays inside the page: 411 at step 2 gives 205 columns, the
        // last at 408.
        const uint8_t* row = input + uint64_t(y) * f * bpl + px.offset;
        uint8_t* out = t.T + int64_t(y) * t.tw;
        for (int32_t x = 0; x < t.tw; ++x) {
            const uint8_t* p = row + uint64_t(x) * f * px.bytes;
            // Colour is weighted 1:2:1, so 200, 220, 240 gives 880 >> 2 = 220; three times 255
            // gives 255, which still fits the byte.
            uint8_t v = px.bytes == 1 ? p[0] : uint8_t((p[0] + 2 * p[1] + p[2]) >> 2);
            // 128 is the mark for removed cells in the thumbnail's copy, so no sample may carry
            // it.
            if (v == 128) v = 127;
            out[x] = v;
            ++t.h[v];
        }
    }
}

// The thread count is a setting that outlasts the call, so the earlier one is put back for later
// tests.
template <typename F>
void OnThreads(int threads, F f) {
    const int before = omp_get_max_threads();
    omp_set_num_threads(threads);
    f();
    omp_set_num_threads(before);
}

TEST(PaperThumbnail, TheTeamsSamplesAreTheSerialLoops) {
    std::mt19937 rng(71);
    for (const Layout& l : kLayouts)
        for (const Geometry& g : kGeometries) {
            const NIDATA ni = PageRecord(l, g);
            const std::vector<uint8_t> page = Page(ni, rng);
            const int tw = g.W / g.f, th = g.H / g.f;
            // The extra byte keeps its 9 in the reference, so a write just past the thumbnail
            // shows in the comparison.
            std::vector<uint8_t> want(size_t(tw) * th + 1, 9);
            Thumbnail ref{};
            ref.tw = tw, ref.th = th, ref.T = want.data();
            ref.h[100] = 5; /* the counts add to what the histogram holds */
            ReferenceSample(page.data(), &ni, g.f, ref);
            for (int threads : {1, 8}) {
                SCOPED_TRACE(testing::Message() << int(l.bits) << " bits, mode " << int(l.scanMode) << ", " << g.W
                                                << "x" << g.H << " pad " << g.pad << " step " << g.f << ", "
                                                << threads << " threads");
                std::vector<uint8_t> got(want.size(), 9);
                Thumbnail t{};
                t.tw = tw, t.th = th, t.T = got.data();
                t.h[100] = 5;
                OnThreads(threads, [&] { SampleThumbnail(page.data(), &ni, g.f, t); });
                EXPECT_EQ(got, want);
                // All 258 counters are compared, including the two past level 255.
                EXPECT_TRUE(std::equal(t.h, t.h + 258, ref.h));
            }
        }
}

/* The mean and the light flag as the double sum gave them, over the
 * thumbnail's marked copy that DetectPaperEdge leaves. */
void ReferenceMean(const uint8_t* input, uint32_t W, uint32_t H, uint8_t* mean, uint8_t* lightFlag, NIDATA* ni) {
    const uint16_t xres = ni->InImage.XRes;
    // The divisor grows with the resolution: 1 below 200 dpi, 2 below 250, 3 below 450, then 4.
    // The thumbnail step is twice that.
    const int32_t d = xres < 200 ? 1 : xres < 250 ? 2 : xres < 450 ? 3 : 4;
    const int32_t f = 2 * d;
    const uint64_t tw = W / f, th = H / f;
    // The buffer holds the thumbnail and its marked copy, tw * th bytes each. The one byte more is
    // needed because the scan from the right below starts at column rr, which on the last row can
    // be the byte after the copy.
    const uint64_t size = std::max<uint64_t>((uint64_t(W) / d + 1) * (uint64_t(H) / d + 1), 2 * tw * th + 1);
    std::vector<uint8_t> buffer(size, 0);
    Rect64 rect{0, 0, W, H};
    int32_t hillPeak[10], hillEnd[10];
    // With -4002 the rectangle becomes empty, nothing is summed, and the results are mean 0 and
    // light flag 1.
    if (DetectPaperEdge(input, buffer.data(), ni, W, H, d, &rect, 0, hillPeak, hillEnd) == -4002) rect = {0, 0, 0, 0};
    // The rectangle is in page pixels and is brought down to thumbnail cells; right and bottom are
    // exclusive in the loops.
    const int64_t l = rect.left / f, t = rect.top / f, r = rect.right / f, b = rect.bottom / f;
    const uint8_t* T2 = buffer.data() + tw * th;
    uint32_t hist[256] = {};
    // Sums of bytes of this size are exact in a double, so the truncated quotient can be required
    // to equal that of an integer sum.
    double sum = 0;
    uint64_t count = 0;
    for (int64_t y = std::max<int64_t>(t, 0); y < std::min<int64_t>(b, int64_t(th)); ++y) {
        const uint8_t* row = T2 + y * int64_t(tw);
        int64_t j = std::max<int64_t>(l, 0);
        const int64_t rr = std::min<int64_t>(r, int64_t(tw));
        while (j < rr && row[j] == 128) ++j;
        // A row that is marked from end to end adds nothing.
        if (j >= rr) continue;
        int64_t k = rr;
        while (k > j && row[k] == 128) --k;
        if (k <= j) continue;
        // Only marked runs at the ends are left out; a 128 between other levels is summed like any
        // cell.
        for (int64_t c = j; c < k; ++c) {
            sum += row[c];
            ++count;
            ++hist[row[c]];
        }
    }
    *mean = count ? uint8_t(sum / double(count)) : 0;
    // Rounded down: 250 cells give 2, so the third cell of level 95 or less clears the flag. Below
    // 100 cells a single one does.
    const uint64_t limit = count / 100;
    uint64_t dark = 0;
    *lightFlag = 1;
    for (int v = 0; v <= 95; ++v) {
        dark += hist[v];
        if (dark > limit) {
            *lightFlag = 0;
            break;
        }
    }
}

TEST(PaperThumbnail, TheMeanAndLightFlagAreTheDoubleSums) {
    std::mt19937 rng(73);
    for (const Layout& l : kLayouts)
        for (const Geometry& g : kGeometries)
            for (uint8_t background : {uint8_t(255), uint8_t(40)}) {
                NIDATA ni = PageRecord(l, g);
                ni.InImage.BackgroundColor = background;
                const std::vector<uint8_t> page = Page(ni, rng);
                LtValues().dyThreshold = 20;
                // The search may change the record, so each run gets its own copy, and the
                // background colours left in them are compared at the end.
                NIDATA refNi = ni;
                // 9 is neither value of the flag, so a flag left unwritten shows.
                uint8_t wantMean = 0, wantLight = 9;
                ReferenceMean(page.data(), uint32_t(g.W), uint32_t(g.H), &wantMean, &wantLight, &refNi);
                for (int threads : {1, 8}) {
                    SCOPED_TRACE(testing::Message() << int(l.bits) << " bits, " << g.W << "x" << g.H << " background "
                                                    << int(background) << ", " << threads << " threads");
                    NIDATA gotNi = ni;
                    uint8_t mean = 0, light = 9;
                    // The module values are shared, so the threshold is set again to start every
                    // run from the same state.
                    LtValues().dyThreshold = 20;
                    OnThreads(threads, [&] {
                        // A failed ASSERT returns from the lambda only, so OnThreads still
                        // restores the thread count.
                        ASSERT_EQ(GetMean(page.data(), uint32_t(g.W), uint32_t(g.H), &mean, &light, &gotNi), 0);
                    });
                    EXPECT_EQ(int(mean), int(wantMean));
                    EXPECT_EQ(int(light), int(wantLight));
                    EXPECT_EQ(int(gotNi.InImage.BackgroundColor), int(refNi.InImage.BackgroundColor));
                }
            }
}

}  // namespace
