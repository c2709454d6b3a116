/* The shadow removal's stages against the stages before they ran over the
 * threads, byte for byte: the edge map and the gain estimate on rendered
 * spreads (gutter across and down, odd sizes), the resize to the page, the smoothing along
 * and across (gains of the shading and wide ones), and the gains' application
 * to gray, RGB and both four-byte layouts, on 1 and 8 threads. */
#include <gtest/gtest.h>
#include <omp.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "BSCInternal.h"
#include "BookPages.h"
#include "ImvaBorderMorphology.h"
#include "ImvaMemory.h"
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

TEST_F(ShadingEquality, GainsOfRenderedSpreadsMatchTheStagesBefore) {
    struct Case {
        bool vertical;
        int width, height, pageWidth, pageHeight;
    } cases[] = {{true, 601, 433, 1803, 1301}, {false, 417, 589, 1250, 1769}, {true, 351, 249, 351, 249}};
    uint32_t seed = 5;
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
        const std::vector<int32_t> estimated(want, want + s.work.size());
        ASSERT_EQ(imva::bsc_reference::BSCResizeGains(&want, s.width, s.height, c.pageWidth, c.pageHeight), 0);
        const std::vector<int32_t> resized(want, want + pagePixels);
        ASSERT_EQ(imva::bsc_reference::BSCSmoothGains(want, c.pageWidth, c.pageHeight, s.line.bySteep), 0);
        const std::vector<int32_t> wantGains = Take(want, pagePixels);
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
            ASSERT_TRUE(std::vector<int32_t>(got, got + s.work.size()) == estimated) << what;
            ASSERT_EQ(imva::BSCResizeGains(&got, s.width, s.height, c.pageWidth, c.pageHeight), 0);
            ASSERT_TRUE(std::vector<int32_t>(got, got + pagePixels) == resized) << what;
            ASSERT_EQ(imva::BSCSmoothGains(got, c.pageWidth, c.pageHeight, s.line.bySteep), 0);
            ASSERT_TRUE(Take(got, pagePixels) == wantGains) << what;
        }
    }
}

TEST_F(ShadingEquality, SmoothingOfNarrowAndWideGainsMatchesBothWays) {
    std::mt19937 rng(17);
    struct Case {
        int width, height;
        int32_t low, high;
    } cases[] = {{97, 61, 0, 255 * 1024}, {33, 171, -(1 << 24), (1 << 24) - 1}, {123, 45, -(1 << 30), 1 << 30},
                 {17, 17, 0, 1 << 25}, {9, 300, -5, 5}};
    for (const Case& c : cases)
        for (uint8_t vertical : {uint8_t(0), uint8_t(1)}) {
            const size_t n = size_t(c.width) * c.height;
            std::vector<int32_t> gains(n);
            std::uniform_int_distribution<int32_t> value(c.low, c.high);
            for (int32_t& g : gains) g = value(rng);
            std::vector<int32_t> want = gains;
            ASSERT_EQ(imva::bsc_reference::BSCSmoothGains(want.data(), c.width, c.height, vertical), 0);
            for (int t : {1, 8}) {
                omp_set_num_threads(t);
                std::vector<int32_t> got = gains;
                ASSERT_EQ(imva::BSCSmoothGains(got.data(), c.width, c.height, vertical), 0);
                ASSERT_TRUE(got == want) << c.width << " x " << c.height << " range " << c.low << " .. " << c.high
                                         << " vertical " << int(vertical) << " threads " << t;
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
