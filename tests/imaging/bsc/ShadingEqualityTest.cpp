/* The shadow removal's stages against the stages before they ran over the
 * threads, byte for byte: the edge map and the gain estimate on rendered
 * spreads (gutter across and down, odd sizes), the resize to the page, the smoothing along
 * and across (gains of the shading and wide ones), and the gains' application
 * to gray, RGB and both four-byte layouts, on 1 and 8 threads. */
#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "bsc/BSCInternal.h"
#include "BookPages.h"
#include "primitives/ImvaBorderMorphology.h"
#include "core/ImvaMemory.h"
#include "reference/BSCBindingLineReference.h"
#include "reference/BSCShadingReference.h"

namespace {

/* The work plane, its binding line and the scratch plane the shading
 * estimate starts from, as the correction prepares them. */
struct Scene {
    int32_t width = 0, height = 0;
    std::vector<uint8_t> work, scratch;
    imva::BSCLine line{};
};

Scene MakeScene(bool verticalGutter, int width, int height, uint32_t seed) {
    corrpages::BookSpec spec;
    spec.width = width, spec.height = height, spec.verticalGutter = verticalGutter, spec.seed = seed;
    spec.gutter = verticalGutter ? 0.47 : 0.53;
    const corrpages::BookPage page = corrpages::RenderBookSpread(spec);
    Scene s;
    s.width = width, s.height = height;
    s.work = page.pixels;
    EXPECT_EQ(imva::BSCDetectBindingLine(s.work.data(), width, height, &s.line), 0);
    std::vector<uint8_t> edges(size_t(width) * height, 0);
    imva::BSCBuildEdgeMap(s.work.data(), width, height, s.line, edges.data());
    s.scratch.resize(edges.size());
    for (size_t i = 0; i < edges.size(); ++i) s.scratch[i] = edges[i] & imva::kBSCEdge;
    EXPECT_EQ(imva::ImvaDilateBitPlane(s.scratch.data(), width, height, 1, 1, imva::kBSCEdge, nullptr), 0);
    EXPECT_EQ(imva::ImvaErodeBitPlane(s.scratch.data(), width, height, 1, 1, imva::kBSCEdge, nullptr), 0);
    for (size_t i = 0; i < edges.size(); ++i)
        s.scratch[i] = uint8_t((s.scratch[i] & imva::kBSCEdge) | (edges[i] & imva::kBSCFarPage));
    return s;
}

std::vector<int32_t> Take(int32_t* gains, size_t n) {
    std::vector<int32_t> v(gains, gains + n);
    imva::FreeMemoryBlock(gains);
    return v;
}

class ShadingEquality : public ::testing::Test {
protected:
    void TearDown() override { omp_set_num_threads(threads_); }
    const int threads_ = omp_get_max_threads();
};

int32_t Bytes(int32_t mode) { return mode == 2 ? 1 : mode == 4 ? 3 : 4; }

std::vector<uint8_t> RandomImage(size_t pixels, int32_t mode, std::mt19937& rng) {
    std::vector<uint8_t> image(pixels * Bytes(mode));
    for (uint8_t& v : image) v = uint8_t(rng());
    return image;
}

/* The stages before: the whole map resized (when the sizes differ),
 * smoothed, then applied. */
std::vector<uint8_t> ShadeBefore(const std::vector<int32_t>& work, int32_t workWidth, int32_t workHeight,
                                 int32_t width, int32_t height, uint8_t vertical, std::vector<uint8_t> image,
                                 int32_t mode) {
    int32_t* g = static_cast<int32_t*>(imva::AllocateMemory(nullptr, uint32_t(work.size() * 4), 0));
    std::memcpy(g, work.data(), work.size() * 4);
    if (workWidth != width || workHeight != height)
        EXPECT_EQ(imva::bsc_reference::BSCResizeGains(&g, workWidth, workHeight, width, height), 0);
    EXPECT_EQ(imva::bsc_reference::BSCSmoothGains(g, width, height, vertical), 0);
    EXPECT_EQ(imva::bsc_reference::BSCApplyShading(image.data(), width, height, mode, g), 0);
    imva::FreeMemoryBlock(g);
    return image;
}

TEST_F(ShadingEquality, GainsOfRenderedSpreadsShadeTheirPagesAsBefore) {
    struct Case {
        bool vertical;
        int width, height, pageWidth, pageHeight;
    } cases[] = {{true, 601, 433, 1803, 1301}, {false, 417, 589, 1250, 1769}, {true, 351, 249, 351, 249},
                 {false, 233, 181, 233, 181},
                 /* work images large enough for thread teams */ {true, 1201, 901, 1201, 901},
                 {false, 1025, 1031, 1025, 1031}};
    uint32_t seed = 5;
    std::mt19937 rng(13);
    for (const Case& c : cases) {
        const Scene s = MakeScene(c.vertical, c.width, c.height, seed++);
        const size_t pagePixels = size_t(c.pageWidth) * c.pageHeight;
        std::vector<uint8_t> wantEdges(s.work.size(), 0);
        imva::BSCLine wantLine{};
        ASSERT_EQ(imva::bsc_reference::BSCDetectBindingLine(s.work.data(), s.width, s.height, &wantLine), 0);
        ASSERT_EQ(wantLine.iA, s.line.iA);
        ASSERT_EQ(wantLine.iB, s.line.iB);
        ASSERT_EQ(wantLine.iC, s.line.iC);
        imva::bsc_reference::BSCBuildEdgeMap(s.work.data(), s.width, s.height, s.line, wantEdges.data());
        std::vector<uint8_t> wantScratch = s.scratch;
        int32_t* want = nullptr;
        ASSERT_EQ(imva::bsc_reference::BSCEstimateShading(s.work.data(), s.width, s.height, wantScratch.data(),
                                                          s.line, &want), 0);
        const std::vector<int32_t> estimated = Take(want, s.work.size());
        for (int t : {1, 8}) {
            omp_set_num_threads(t);
            const std::string what = "gutter " + std::string(c.vertical ? "down" : "across") + " " +
                                     std::to_string(c.width) + " x " + std::to_string(c.height) + " threads " +
                                     std::to_string(t);
            std::vector<uint8_t> edges(s.work.size(), 0);
            imva::BSCBuildEdgeMap(s.work.data(), s.width, s.height, s.line, edges.data());
            ASSERT_TRUE(edges == wantEdges) << what;
            std::vector<uint8_t> scratch = s.scratch;
            int32_t* got = nullptr;
            ASSERT_EQ(imva::BSCEstimateShading(s.work.data(), s.width, s.height, scratch.data(), s.line, &got), 0);
            ASSERT_TRUE(scratch == wantScratch) << what;
            ASSERT_TRUE(Take(got, s.work.size()) == estimated) << what;
        }
        for (int32_t mode : {2, 4, 8, 16}) {
            const std::vector<uint8_t> image = RandomImage(pagePixels, mode, rng);
            const std::vector<uint8_t> wantImage =
                ShadeBefore(estimated, s.width, s.height, c.pageWidth, c.pageHeight, s.line.bySteep, image, mode);
            for (int t : {1, 8}) {
                omp_set_num_threads(t);
                std::vector<uint8_t> got = image;
                ASSERT_EQ(imva::BSCShadeImage(estimated.data(), s.width, s.height, c.pageWidth, c.pageHeight,
                                              s.line.bySteep, got.data(), mode), 0);
                ASSERT_TRUE(got == wantImage) << "page " << c.pageWidth << " x " << c.pageHeight << " mode " << mode
                                              << " threads " << t;
            }
        }
    }
}

TEST_F(ShadingEquality, RegionsOfRandomFieldsAndMazesAsBefore) {
    /* Free pixels at densities below, near and above the point where they
     * join into one region, and a walled spiral: regions of every size and
     * shape, small ones turned to gaps, large ones given their gains. */
    struct Case {
        int width, height;
        double free;
        bool spiral, steep, dark = false;
    } cases[] = {{301, 203, 0.45, false, true}, {257, 311, 0.62, false, false}, {333, 229, 0.8, false, true},
                 {199, 181, 0, true, false},    {1031, 1023, 0.62, false, true},
                 /* half the pixels black on white paper, their gains near 2^18, over more than 2^32 / (17 x
                  * 2^17) pixels along the line: the gap means' running sums pass 32 bits */
                 {73, 3001, 0.9, false, true, true}, {3001, 73, 0.9, false, false, true}};
    std::mt19937 rng(21);
    for (const Case& c : cases) {
        const size_t n = size_t(c.width) * c.height;
        std::vector<uint8_t> work(n), scratch(n);
        for (size_t i = 0; i < n; ++i) {
            work[i] = c.dark ? uint8_t(rng() % 2 ? 255 : 0) : uint8_t(rng() % 4 ? 180 + rng() % 60 : rng());
            const int x = int(i % size_t(c.width)), y = int(i / size_t(c.width));
            bool wall = std::uniform_real_distribution<double>(0, 1)(rng) >= c.free;
            if (c.spiral) {
                /* rings every fourth pixel with a gap turning round them */
                const int ring = std::min(std::min(x, c.width - 1 - x), std::min(y, c.height - 1 - y));
                wall = ring % 4 == 0 && !(ring / 4 % 2 ? x < 4 + ring : x > c.width - 5 - ring);
            }
            scratch[i] = uint8_t((wall ? imva::kBSCEdge : 0) | (rng() % 3 == 0 ? imva::kBSCFarPage : 0));
        }
        imva::BSCLine line{};
        if (c.steep)
            line = imva::BSCLine{1, 0, -c.width / 2, 1};
        else
            line = imva::BSCLine{0, 1, -c.height / 2, 0};
        std::vector<uint8_t> wantScratch = scratch;
        int32_t* want = nullptr;
        ASSERT_EQ(imva::bsc_reference::BSCEstimateShading(work.data(), c.width, c.height, wantScratch.data(), line,
                                                          &want), 0);
        const std::vector<int32_t> estimated = Take(want, n);
        for (int t : {1, 8}) {
            omp_set_num_threads(t);
            const std::string what = std::to_string(c.width) + " x " + std::to_string(c.height) + " free " +
                                     std::to_string(c.free) + " threads " + std::to_string(t);
            std::vector<uint8_t> got = scratch;
            int32_t* gains = nullptr;
            ASSERT_EQ(imva::BSCEstimateShading(work.data(), c.width, c.height, got.data(), line, &gains), 0);
            ASSERT_TRUE(got == wantScratch) << what;
            ASSERT_TRUE(Take(gains, n) == estimated) << what;
        }
    }
}

TEST_F(ShadingEquality, NarrowAndWideGainsShadeAsBeforeBothWays) {
    std::mt19937 rng(17);
    /* Gains small enough to show in a gray image, the shading's own range,
     * the edges of the 32-bit sums, and wide ones whose sums need 64 bits;
     * `peak` is set at four places of the map (two of them side by side),
     * the range's least beside them: either side of the 32-bit route's top
     * gain 2^18 - 1. Colour pages take the small ranges only (the lowering
     * by 8 of the reference would take long on large gains). */
    struct Case {
        int width, height, pageWidth, pageHeight;
        int32_t low, high, peak;
    } cases[] = {{97, 61, 97, 61, 0, 1024, 1024},
                 {33, 171, 33, 171, 0, 255 * 1024, 255 * 1024},
                 {41, 37, 123, 111, 0, 2048, 2048},
                 {123, 45, 123, 45, -(1 << 24), (1 << 24) - 1, (1 << 24) - 1},
                 {57, 43, 57, 43, -(1 << 30), 1 << 30, 1 << 30},
                 {29, 31, 87, 93, (1 << 24) - 64, 1 << 25, 1 << 25},
                 {17, 17, 17, 17, 0, 1 << 25, 1 << 25},
                 {9, 300, 9, 300, -5, 1500, 1500},
                 {15, 40, 15, 40, 0, 1024, 1024},
                 {61, 47, 183, 141, 0, (1 << 18) - 1, (1 << 18) - 1},
                 {61, 47, 183, 141, 0, 1 << 18, 1 << 18},
                 {40, 23, 40, 23, 0, 2048, (1 << 18) - 1},
                 {47, 29, 141, 87, 0, 3000, 1 << 18},
                 {47, 29, 141, 87, -1, 1000, 1000}};
    for (const Case& c : cases)
        for (uint8_t vertical : {uint8_t(0), uint8_t(1)}) {
            std::vector<int32_t> gains(size_t(c.width) * c.height);
            std::uniform_int_distribution<int32_t> value(c.low, c.high);
            for (int32_t& g : gains) g = value(rng);
            for (size_t k : {size_t(0), gains.size() / 2, gains.size() / 2 + 1, gains.size() - 1})
                gains[k] = c.peak;
            gains[gains.size() / 2 - 1] = c.low;
            const std::vector<int32_t> modes =
                c.high <= 4096 && c.peak <= (1 << 18) ? std::vector<int32_t>{2, 4, 8, 16} : std::vector<int32_t>{2};
            for (int32_t mode : modes) {
                const std::vector<uint8_t> image = RandomImage(size_t(c.pageWidth) * c.pageHeight, mode, rng);
                const std::vector<uint8_t> want =
                    ShadeBefore(gains, c.width, c.height, c.pageWidth, c.pageHeight, vertical, image, mode);
                for (int t : {1, 8}) {
                    omp_set_num_threads(t);
                    std::vector<uint8_t> got = image;
                    ASSERT_EQ(imva::BSCShadeImage(gains.data(), c.width, c.height, c.pageWidth, c.pageHeight,
                                                  vertical, got.data(), mode), 0);
                    ASSERT_TRUE(got == want) << c.width << " x " << c.height << " to " << c.pageWidth << " x "
                                             << c.pageHeight << " range " << c.low << " .. " << c.high
                                             << " vertical " << int(vertical) << " mode " << mode << " threads "
                                             << t;
                }
            }
        }
}

TEST_F(ShadingEquality, GainsApplyToEveryLayoutAsBefore) {
    std::mt19937 rng(23);
    const int width = 211, height = 97;
    const size_t n = size_t(width) * height;
    std::vector<int32_t> gains(n);
    /* Lifts within range, lifts that overflow a channel, and negative gains. */
    for (int32_t& g : gains) g = int32_t(rng() % 4096) - (rng() % 16 == 0 ? 5000 : 0);
    for (int32_t mode : {2, 4, 8, 16, 1}) {
        const int bytes = mode == 2 ? 1 : mode == 4 ? 3 : mode == 1 ? 1 : 4;
        std::vector<uint8_t> image(n * bytes);
        for (uint8_t& v : image) v = uint8_t(rng());
        std::vector<uint8_t> want = image;
        ASSERT_EQ(imva::bsc_reference::BSCApplyShading(want.data(), width, height, mode, gains.data()), 0);
        for (int t : {1, 8}) {
            omp_set_num_threads(t);
            std::vector<uint8_t> got = image;
            ASSERT_EQ(imva::BSCApplyShading(got.data(), width, height, mode, gains.data()), 0);
            ASSERT_TRUE(got == want) << "mode " << mode << " threads " << t;
        }
    }
}

}  // namespace
