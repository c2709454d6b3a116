/* The document threshold, threshold masks and the automatic threshold of
 * the crop-deskew engine and the patch-code reader, on labelled forms. */
#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <random>
#include <vector>

#include "bgp/BGP.h"
#include "FormPages.h"
#include "core/ImvaDebug.h"
#include "core/ImvaMemory.h"

namespace {

using pagegen::FormLayout;
using pagegen::Label;

struct Auto {
    // The -9 start values show in a failed expectation that the call never wrote its outputs.
    int32_t result, found = -9, threshold = -9;
};

Auto RunAuto(const pagegen::PackedForm& p, int32_t dpi, int32_t excludeDark, int32_t darkLimit, int32_t seq) {
    Auto a;
    // Samples per pixel follow from the packed depth: 8, 24 and 32 bits give 1, 3 and 4.
    const int32_t spp = p.bitsPerPixel / 8;
    a.result = imva::ImvaBGPAutoThreshold(p.data.data(), 8, spp, seq, p.width, p.height, int32_t(p.bytesPerLine), dpi,
                                          dpi, excludeDark, darkLimit, &a.found, &a.threshold);
    return a;
}

/* Largest luminance of the ink and smallest of the paper, as the threshold sees them. */
void Levels(const pagegen::Form& f, int* ink, int* paper) {
    *ink = 0, *paper = 255;
    // Pixels with labels other than text and paper affect neither level.
    for (size_t i = 0; i < f.label.size(); ++i) {
        const uint8_t* c = &f.rgb[3 * i];
        // Green counts twice and the outer channels once each, so swapping red and blue leaves the
        // level unchanged: (100, 99, 100) gives 398 >> 2 = 99.
        const int l = (c[0] + 2 * c[1] + c[2]) >> 2;
        if (f.label[i] == Label::Text) *ink = std::max(*ink, l);
        if (f.label[i] == Label::Paper) *paper = std::min(*paper, l);
    }
}

TEST(AutoThreshold, FindsAThresholdBetweenInkAndPaperInEveryLayout) {
    pagegen::FormSpec spec;
    spec.width = 1275, spec.height = 1650, spec.dpi = 150;
    const pagegen::Form form = pagegen::MakeForm(spec);
    int ink, paper;
    Levels(form, &ink, &paper);
    const struct {
        FormLayout layout;
        // Channel order code handed to the engine; it must match the byte order PackForm produces
        // for the layout beside it.
        int32_t seq;
    } layouts[] = {{FormLayout::Gray8, 0}, {FormLayout::Rgb24, 0}, {FormLayout::Bgr24, 3}, {FormLayout::Rgbx32, 2},
                   {FormLayout::Xrgb32, 5}};
    // Each layout runs with and without row padding, so a reader that took rows as tightly packed
    // would drift out of step on the padded page.
    for (const auto& l : layouts)
        for (int pad : {0, 3}) {
            const auto packed = pagegen::PackForm(form, l.layout, pad);
            const Auto a = RunAuto(packed, 150, 0, 0, l.seq);
            // The outputs mean something only after result 1, so a failure here ends the test
            // before they are compared.
            ASSERT_EQ(a.result, 1) << int(l.layout);
            EXPECT_EQ(a.found, 1) << int(l.layout);
            EXPECT_GT(a.threshold, ink) << int(l.layout);
            EXPECT_LT(a.threshold, paper) << int(l.layout);
        }
}

TEST(AutoThreshold, ADarkBorderIsLeftOutWhenAskedAndStillFindsThePaper) {
    pagegen::FormSpec spec;
    spec.width = 1275, spec.height = 1650, spec.dpi = 150, spec.border = true;
    const pagegen::Form form = pagegen::MakeForm(spec);
    int ink, paper;
    Levels(form, &ink, &paper);
    const auto packed = pagegen::PackForm(form, FormLayout::Rgb24);
    // The dark limit of 64 goes only with the exclusion switched on. Both runs must still land
    // between ink and paper, so the border may not be taken for either.
    for (int32_t exclude : {1, 0}) {
        const Auto a = RunAuto(packed, 150, exclude, exclude ? 64 : 0, 0);
        ASSERT_EQ(a.result, 1);
        EXPECT_EQ(a.found, 1) << exclude;
        EXPECT_GT(a.threshold, ink) << exclude;
        EXPECT_LT(a.threshold, paper) << exclude;
    }
}

TEST(AutoThreshold, APageUnderOneInchOrOverTheLimitLeavesTheOutputs) {
    // 299 pixels at 300 dpi fall one short of an inch. The page is tried too narrow and then too
    // low, and the 77s must survive each call.
    std::vector<uint8_t> page(size_t(299) * 400, 200);
    int32_t found = 77, threshold = 77;
    EXPECT_EQ(imva::ImvaBGPAutoThreshold(page.data(), 8, 1, 0, 299, 400, 299, 300, 300, 0, 0, &found, &threshold), 2);
    EXPECT_EQ(found, 77);
    EXPECT_EQ(threshold, 77);
    EXPECT_EQ(imva::ImvaBGPAutoThreshold(page.data(), 8, 1, 0, 300, 299, 300, 300, 300, 0, 0, &found, &threshold), 2);
    std::vector<uint8_t> wide(65536, 200);
    EXPECT_EQ(imva::ImvaBGPAutoThreshold(wide.data(), 8, 1, 0, 65536, 1, 65536, 50, 1, 0, 0, &found, &threshold), -4);
    // 50 lines at 50 dpi make a full inch, so the 2 expected here cannot come from the one-inch
    // rule; it is the width that goes over the limit.
    std::vector<uint8_t> strip(size_t(65536) * 50, 200);
    EXPECT_EQ(imva::ImvaBGPAutoThreshold(strip.data(), 8, 1, 0, 65536, 50, 65536, 50, 50, 0, 0, &found, &threshold), 2);
    EXPECT_EQ(found, 77);
}

TEST(AutoThreshold, RefusesBadArgumentsInItsOrder) {
    std::vector<uint8_t> page(size_t(400) * 400 * 3, 200);
    int32_t f = 0, t = 0;
    // The calls below start from a valid page of 400 x 400 pixels, 3 samples and 1200 bytes a row,
    // and spoil one argument at a time, so each result belongs to that argument.
    auto call = [&](const uint8_t* src, int32_t bits, int32_t spp, int32_t seq, int32_t w, int32_t h, int32_t bpl,
                    int32_t xr, int32_t yr, int32_t ex, int32_t dl, int32_t* pf) {
        return imva::ImvaBGPAutoThreshold(src, bits, spp, seq, w, h, bpl, xr, yr, ex, dl, pf, &t);
    };
    const uint8_t* p = page.data();
    EXPECT_EQ(call(p, 8, 3, 0, 400, 400, 1200, 300, 300, 0, 0, nullptr), -2);
    EXPECT_EQ(call(nullptr, 8, 3, 0, 400, 400, 1200, 300, 300, 0, 0, &f), -2);
    EXPECT_EQ(call(p, 8, 3, 0, 400, 400, 1200, 0, 300, 0, 0, &f), -2);
    EXPECT_EQ(call(p, 16, 3, 0, 400, 400, 1200, 300, 300, 0, 0, &f), -4);
    EXPECT_EQ(call(p, 8, 2, 0, 400, 400, 1200, 300, 300, 0, 0, &f), -4);
    EXPECT_EQ(call(p, 8, 3, 6, 400, 400, 1200, 300, 300, 0, 0, &f), -4);
    // One below 50 dpi, the resolution with which the strip in the test above gets past this
    // check.
    EXPECT_EQ(call(p, 8, 3, 0, 400, 400, 1200, 49, 300, 0, 0, &f), -4);
    // A row needs 400 * 3 = 1200 bytes, and 1199 is one short.
    EXPECT_EQ(call(p, 8, 3, 0, 400, 400, 1199, 300, 300, 0, 0, &f), -2);
    EXPECT_EQ(call(p, 8, 3, 0, 0, 400, 1200, 300, 300, 0, 0, &f), -2);
    // A dark limit of 256 is refused only while the exclusion is on; the next call passes the same
    // limit with it off and succeeds.
    EXPECT_EQ(call(p, 8, 3, 0, 400, 400, 1200, 300, 300, 1, 256, &f), -2);
    EXPECT_EQ(call(p, 8, 3, 0, 400, 400, 1200, 300, 300, 0, 256, &f), 1);
}

TEST(DocThreshold, AFlatPageFindsNoPeakAndGivesTheDefault) {
    /* One level everywhere: its peak is the paper, whose foot is the threshold. */
    std::vector<uint8_t> page(size_t(300) * 300, 180);
    int32_t found = -1;
    uint8_t threshold = 0;
    // The 99 is the default threshold and the 256 the upper limit for a peak's place, which lets
    // the peak near 180 in.
    ASSERT_EQ(imva::bgpDetectDocThreshold(0, 0, page.data(), 8, 1, 0, 300, 300, 300, 100, 100, 100, 0.2, 99, 256, 0, 0,
                                          0, &found, &threshold),
              1);
    EXPECT_EQ(found, 1);
    EXPECT_LT(threshold, 180);
    /* With every peak refused by the limits the default stays, found 0. */
    found = -1;
    // Only the upper limit changes, to 100. The peak near 180 now lies above it, so the default 99
    // comes back.
    ASSERT_EQ(imva::bgpDetectDocThreshold(0, 0, page.data(), 8, 1, 0, 300, 300, 300, 100, 100, 100, 0.2, 99, 100, 0, 0,
                                          0, &found, &threshold),
              1);
    EXPECT_EQ(found, 0);
    EXPECT_EQ(threshold, 99);
}

TEST(DocThreshold, ReportsMemoryShortageWithoutOutputs) {
    std::vector<uint8_t> page(size_t(300) * 300, 180);
    // Each pass makes a different allocation fail, so the cleanup is tried from several depths of
    // the call.
    for (uint64_t n = 1; n <= 3; ++n) {
        int32_t found = -1;
        uint8_t threshold = 7;
        imva::SetDebugWord(imva::kDebugMemory);
        const uint32_t before = imva::MemoryUsage_Current();
        imva::SetAllocationFailure(n);
        const int32_t r = imva::bgpDetectDocThreshold(0, 0, page.data(), 8, 1, 0, 300, 300, 300, 100, 100, 100, 0.2, 99,
                                                      256, 0, 0, 0, &found, &threshold);
        // The failure is switched off before anything is checked, so it cannot reach later
        // allocations.
        imva::SetAllocationFailure(0);
        // Usage must return to its earlier level whether the call failed or not.
        EXPECT_EQ(imva::MemoryUsage_Current(), before);
        imva::SetDebugWord(0);
        // A call that gets by without the failing allocation ends with 1, so both results are
        // accepted, but -9 must leave the outputs alone.
        if (r == -9) {
            EXPECT_EQ(found, -1);
            EXPECT_EQ(threshold, 7);
        } else {
            EXPECT_EQ(r, 1);
        }
    }
}

/* The peeling of a 250 x 250 gray page at 100 dpi as the threshold search
 * reads: each peak's removed share of the grid, and the threshold. */
struct Peeled {
    int32_t found;
    uint8_t threshold;
    // The shares add up: entry k is the whole percentage of the page removed after peak k. Paper
    // at 50 % followed by gray at 39 % reads 50, 89.
    std::vector<int64_t> shares;
};

// Repeats the engine's peeling with its own blur and peak search, so the tests can see the shares
// that bgpDetectDocThreshold does not return.
Peeled Peel(const std::vector<uint8_t>& page) {
    // 32 spare bins on either side of the 256 levels give the blur room to read beyond both ends;
    // bin 32 is level 0.
    std::vector<int32_t> hist(256 + 64, 0), smooth(256 + 64, 0);
    for (uint8_t v : page) ++hist[32 + v];
    EXPECT_EQ(imva::bgpGaussianBlur(hist.data() + 32, smooth.data() + 32, 256, 32, 8, 1, 0), 1);
    int32_t* s = smooth.data() + 32;
    // 127 is the answer when no peak is found, and it must equal the default the test passes to
    // bgpDetectDocThreshold.
    Peeled p{0, 127, {}};
    int64_t removed = 0;
    for (;;) {
        int32_t found = 0, peaks = 0, joins = 0, P = 0, B = 0, A = 0;
        EXPECT_EQ(imva::bgpGetCOIInfo(s, 256, 300, 50, 2000, 15, 0, 0, 0, nullptr, nullptr, &found, &peaks, &joins, &P, &B,
                                      &A, nullptr, nullptr, nullptr, nullptr, nullptr),
                  1);
        if (!found) break;
        // Emptying the peak's bins is what lets the next search find another one. The reach can
        // run past either end of the histogram, so it is clipped to 0 .. 255.
        for (int32_t b = std::max(P - B, 0); b < std::min(P + A, 256); ++b) removed += s[b], s[b] = 0;
        const int64_t share = removed * 100 / int64_t(page.size());
        p.shares.push_back(share);
        // A peak that takes the total past 89 % is refused only if another was taken before it. On
        // a page of one level the first peak removes nearly everything and still sets the
        // threshold.
        if (share > 89 && p.found) break;
        const int32_t foot = std::clamp(P - B, 0, 255);
        // The lowest foot of the peaks taken wins.
        if (!p.found || foot < p.threshold) p.threshold = uint8_t(foot);
        p.found = 1;
        // Checked after the foot is used, so the peak that reaches 60 % still counts and only the
        // ones after it are left out.
        if (share >= 60) break;
    }
    return p;
}

/* A page of 250 x 250 pixels in three flat levels, each a peak: paper
 * 200, gray 120 and ink 40 for the rest (at least 3500 pixels). */
std::vector<uint8_t> Levels3(int paper, int gray) {
    // The page starts as all ink and the other levels overwrite its front, so paper + gray must
    // not exceed 62500.
    std::vector<uint8_t> page(62500, 40);
    std::fill_n(page.begin(), paper, uint8_t(200));
    std::fill_n(page.begin() + paper, gray, uint8_t(120));
    return page;
}

TEST(DocThreshold, PeelsPeaksUntilSixtyPercentAndNotPastEightyNine) {
    /* The paper's share decides whether the gray peak is peeled too (its foot
     * then lowers the threshold): below 60 % it is, from 60 % on it is not.
     * With the paper at half the page, the gray peak is taken while both
     * together stay at 89 % and refused from 90 % on. Each pair of pages is
     * searched among pages a pixel count apart. */
    struct Pair {
        const char* what;
        std::vector<uint8_t> below, at;
        size_t peel;
        int64_t limit;
    };
    std::vector<Pair> pairs;
    // 60 % of 62500 pixels is 37500, but a peak's reach may leave some blurred counts behind. The
    // crossing is therefore searched in steps of 10 pixels, not computed.
    for (int paper = 37000; paper <= 41000; paper += 10) {
        const auto p = Peel(Levels3(paper, 15000)), q = Peel(Levels3(paper + 10, 15000));
        ASSERT_GE(p.shares.size(), 1u);
        if (p.shares[0] == 59 && q.shares[0] == 60) {
            pairs.push_back({"paper at 60 %", Levels3(paper, 15000), Levels3(paper + 10, 15000), 0, 60});
            break;
        }
    }
    // The paper is fixed at 31250 pixels, half the page, so the first peak stays under 60 % and
    // the gray peak is reached.
    for (int gray = 25000; gray <= 29000; gray += 10) {
        const auto p = Peel(Levels3(31250, gray)), q = Peel(Levels3(31250, gray + 10));
        ASSERT_GE(p.shares.size(), 2u);
        if (p.shares[1] == 89 && q.shares[1] == 90) {
            pairs.push_back({"paper and gray at 90 %", Levels3(31250, gray), Levels3(31250, gray + 10), 1, 90});
            break;
        }
    }
    // Without this check a crossing that was not found would drop its pair, and the loop below
    // would pass without testing it.
    ASSERT_EQ(pairs.size(), 2u);
    for (const auto& pr : pairs) {
        const Peeled below = Peel(pr.below), at = Peel(pr.at);
        ASSERT_EQ(below.shares[pr.peel], pr.limit - 1) << pr.what;
        ASSERT_EQ(at.shares[pr.peel], pr.limit) << pr.what;
        // If both pages gave the same threshold, the comparison with the engine could not tell
        // whether the second peak was taken.
        ASSERT_LT(below.threshold, at.threshold) << pr.what << ": the second peak's foot must lie lower";
        for (const auto* page : {&pr.below, &pr.at}) {
            const Peeled want = page == &pr.below ? below : at;
            int32_t found = -1;
            uint8_t threshold = 0;
            ASSERT_EQ(imva::bgpDetectDocThreshold(0, 0, page->data(), 8, 1, 0, 250, 250, 250, 100, 100, 100, 0.2, 127,
                                                  256, 0, 0, 0, &found, &threshold),
                      1);
            EXPECT_EQ(found, 1) << pr.what;
            EXPECT_EQ(threshold, want.threshold) << pr.what << (page == &pr.below ? " below" : " at");
        }
    }
}

/* Random 1-bit rows at the mask's resolution give, byte for byte, the bit by
 * bit mapping: widths that end inside a byte, masks wider than the rows'
 * bits (the last byte repeated), padded mask rows, one thread and eight. */
TEST(ThresholdMask, RandomBitsMatchTheBitByBitMapping) {
    struct Case {
        // In the 2479 case 310 bytes hold 2480 bits, so the last bit is unused, and each mask row
        // has 16 bytes of padding. In the 45 case 5 bytes hold 40 bits, so mask columns 40 .. 52
        // repeat column 39.
        int width, height, srcBpl, dstWidth, dstBpl;
    } cases[] = {{8, 3, 1, 8, 8}, {2479, 41, 310, 2479, 2495}, {61, 17, 8, 61, 61}, {45, 9, 5, 53, 60}, {3, 2, 1, 3, 3}};
    // A fixed seed gives the same bits on every run.
    std::mt19937 rng(53);
    const int before = omp_get_max_threads();
    for (const Case& c : cases) {
        std::vector<uint8_t> bits(size_t(c.srcBpl) * c.height);
        for (auto& v : bits) v = uint8_t(rng());
        // The same filler goes into want and got, so comparing the whole vectors also proves that
        // the row padding was not written.
        std::vector<uint8_t> want(size_t(c.dstBpl) * c.height, 0x55);
        for (int y = 0; y < c.height; ++y) {
            const uint8_t* s = &bits[size_t(y) * c.srcBpl];
            uint8_t* d = &want[size_t(y) * c.dstBpl];
            const int n = std::min(c.dstWidth, 8 * c.srcBpl);
            // The highest bit of a byte is the leftmost pixel: x = 10 reads bit 5 of byte 1. A set
            // bit gives 250, a clear one 7.
            for (int x = 0; x < n; ++x) d[x] = (s[x >> 3] >> (7 - (x & 7))) & 1 ? 250 : 7;
            for (int x = n; x < c.dstWidth; ++x) d[x] = d[n - 1];
        }
        for (int threads : {1, 8}) {
            omp_set_num_threads(threads);
            std::vector<uint8_t> got(want.size(), 0x55);
            ASSERT_EQ(imva::bgpThreshold(bits.data(), got.data(), 1, 1, 0, c.width, c.height, c.srcBpl, 300, 300,
                                         c.dstWidth, c.height, c.dstBpl, 300, 250, 7, 128),
                      1);
            EXPECT_EQ(got, want) << c.width << "x" << c.height << ", " << threads << " threads";
        }
        // The thread count is global to the process, so it is put back for the tests that follow.
        omp_set_num_threads(before);
    }
}

TEST(ThresholdMask, BitsAtTheMaskResolutionRepeatTheLastByteAndZeroThresholdIsHigh) {
    const uint8_t bits[2] = {0xA0, 0xFF};  /* 1 0 1 0 0 0 0 0 | ... */
    std::vector<uint8_t> mask(20, 0x55);
    // The row is one byte long, so the 0xFF after it must not be read: mask columns 8 .. 11 repeat
    // column 7 and get 3, where 0xFF would give 9.
    ASSERT_EQ(imva::bgpThreshold(bits, mask.data(), 1, 1, 0, 8, 1, 1, 100, 100, 12, 1, 20, 100, 9, 3, 128), 1);
    const uint8_t expect[12] = {9, 3, 9, 3, 3, 3, 3, 3, 3, 3, 3, 3};
    for (int i = 0; i < 12; ++i) EXPECT_EQ(mask[i], expect[i]) << i;
    // The mask row is 20 bytes long but only 12 wide; the bytes from 12 on are padding and keep
    // their filler.
    EXPECT_EQ(mask[12], 0x55);
    std::vector<uint8_t> gray(100, 0), out(100, 1);
    // Black pixels at threshold 0 must come out high, so a pixel equal to the threshold counts as
    // high. The output starts as 1, which is neither result, so an unwritten byte would show.
    ASSERT_EQ(imva::bgpThreshold(gray.data(), out.data(), 8, 1, 0, 10, 10, 10, 100, 100, 10, 10, 10, 100, 255, 0, 0), 1);
    EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](uint8_t v) { return v == 255; }));
    /* Colour pixels compare R + 2G + B with four times the threshold. */
    const uint8_t rgb[6] = {100, 100, 100, 100, 99, 100};
    // At threshold 100 the limit is 400: the first pixel sums to 100 + 200 + 100 = 400 and is
    // high, the second to 100 + 198 + 100 = 398 and is low.
    uint8_t two[2];
    ASSERT_EQ(imva::bgpThreshold(rgb, two, 8, 3, 0, 2, 1, 6, 100, 100, 2, 1, 2, 100, 1, 0, 100), 1);
    EXPECT_EQ(two[0], 1);
    EXPECT_EQ(two[1], 0);
}

}  // namespace
