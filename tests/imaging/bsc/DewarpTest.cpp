/* The dewarping of the book-scan correction: page angles from the contour
 * profiles, the page meshes and the assembled output. */
#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "bsc/BSCBookScanCorrection.h"
#include "bsc/BSCInternal.h"
#include "BookPages.h"
#include "core/ImvaMemory.h"

namespace {

using corrpages::BookPage;
using corrpages::BookSpec;

struct Traced {
    imva::BSCLine line{};
    std::vector<uint8_t> edges;
    imva::SCContourSet set{};
    ~Traced() { imva::SCFreeContours(&set); }
};

/* Binding line, edge map and contours of a gray page, as the flow makes them. */
void Trace(const BookPage& page, Traced& t) {
    ASSERT_EQ(imva::BSCDetectBindingLine(page.pixels.data(), page.width, page.height, &t.line), 0);
    t.edges.assign(size_t(page.width) * page.height, 0);
    imva::BSCBuildEdgeMap(page.pixels.data(), page.width, page.height, t.line, t.edges.data());
    std::vector<uint8_t> plane(t.edges.size());
    for (size_t i = 0; i < plane.size(); ++i) plane[i] = t.edges[i] & imva::kBSCEdge;
    ASSERT_EQ(imva::SCCreateContours(&t.set, int64_t(plane.size()), 1024, 1024), 0);
    ASSERT_EQ(imva::SCTraceContours(plane.data(), page.width, page.height, 1, &t.set), 0);
}

/* Sharpness of the row (or column) profile of the dark pixels in a box:
 * the sum of squared dark counts, high when the lines run level. */
double ProfileSharpness(const uint8_t* image, int width, int x0, int x1, int y0, int y1, bool rows) {
    double sum = 0;
    for (int a = rows ? y0 : x0; a < (rows ? y1 : x1); ++a) {
        double n = 0;
        for (int b = rows ? x0 : y0; b < (rows ? x1 : y1); ++b)
            n += image[size_t(rows ? a : b) * width + (rows ? b : a)] < 120;
        sum += n * n;
    }
    return sum;
}

TEST(BookScanDewarp, PageAnglesOfTurnedPages) {
    struct Case {
        bool vertical;
        double angle[2];
        int want[2];
    } cases[] = {
        {true, {0, 0}, {0, 0}},
        {true, {3, -2}, {3, -2}},
        {true, {-4, 1}, {-4, 1}},
        /* Stacked pages are measured in frames turned by -90 and +90. */
        {false, {3, -2}, {-3, 2}},
    };
    for (const Case& c : cases) {
        BookSpec spec;
        spec.width = 600, spec.height = 780, spec.verticalGutter = c.vertical;
        spec.angle[0] = c.angle[0], spec.angle[1] = c.angle[1];
        const BookPage page = RenderBookSpread(spec);
        Traced t;
        Trace(page, t);
        int32_t angles[2] = {99, 99};
        ASSERT_EQ(imva::BSCDetectPageAngles(page.width, page.height, t.line, t.set, angles), 0);
        EXPECT_EQ(angles[0], c.want[0]) << c.vertical << c.angle[0];
        EXPECT_EQ(angles[1], c.want[1]) << c.vertical << c.angle[1];
    }
}

/* Contours of one point score alike at every angle of the sweep, so the
 * first angle, -45, stays; a page whose only contour lies within an eighth
 * of w + h of the binding line keeps 0. */
TEST(BookScanDewarp, EqualScoresKeepTheFirstAngleOfTheSweep) {
    struct Case {
        int x0, x1;  /* the one-point contours of page 0 and page 1 */
        int want[2];
    } cases[] = {
        {100, 500, {-45, -45}},
        {128, 472, {-45, -45}},  /* 172 from the line: just far enough */
        {129, 500, {0, -45}},    /* 171 from the line */
    };
    for (const Case& c : cases) {
        imva::SCPoint points[2] = {{c.x0, 400}, {c.x1, 400}};
        imva::SCContour outer[2]{};
        for (int i = 0; i < 2; ++i) {
            imva::SCContour& k = outer[i];
            k.kind = 1, k.points = &points[i], k.numPoints = 1;
            k.left = k.right = k.centerX = points[i].x;
            k.top = k.bottom = k.centerY = points[i].y;
            k.width = k.height = 1;
        }
        imva::SCContourSet set{};
        set.points = points, set.numPoints = 2, set.outer = outer, set.numOuter = 2;
        /* The binding line x = 300 of a 600 x 780 spread. */
        const imva::BSCLine line{1, 0, -300, 1};
        int32_t angles[2] = {99, 99};
        ASSERT_EQ(imva::BSCDetectPageAngles(600, 780, line, set, angles), 0);
        EXPECT_EQ(angles[0], c.want[0]) << c.x0;
        EXPECT_EQ(angles[1], c.want[1]) << c.x1;
    }
}

/* Two one-point contours of page 0 that fall into one bin of the u profile
 * at a single angle. 140 and 145 pixels apart across and down they do at
 * 44 degrees (turn 736, 711: 736 x 140 - 711 x 145 = -55), the last angle
 * of the sweep. One pixel apart across they do only at 45 degrees (724 x 1
 * within a bin), which the sweep does not reach: every angle scores alike
 * and the first, -45, stays. */
TEST(BookScanDewarp, TheSweepEndsAt44Degrees) {
    const struct {
        imva::SCPoint a, b;
        int want;
    } cases[] = {{{100, 300}, {240, 445}, 44}, {{200, 200}, {301, 300}, -45}};
    for (const auto& c : cases) {
        imva::SCPoint points[2] = {c.a, c.b};
        imva::SCContour outer[2]{};
        for (int i = 0; i < 2; ++i) {
            imva::SCContour& k = outer[i];
            k.kind = 1, k.points = &points[i], k.numPoints = 1;
            k.left = k.right = k.centerX = points[i].x;
            k.top = k.bottom = k.centerY = points[i].y;
            k.width = k.height = 1;
        }
        imva::SCContourSet set{};
        set.points = points, set.numPoints = 2, set.outer = outer, set.numOuter = 2;
        const imva::BSCLine line{1, 0, -1000, 1}; /* x = 1000 of a 1200 x 1200 spread */
        int32_t angles[2] = {99, 99};
        ASSERT_EQ(imva::BSCDetectPageAngles(1200, 1200, line, set, angles), 0);
        EXPECT_EQ(angles[0], c.want);
        EXPECT_EQ(angles[1], 0); /* no contour on page 1 */
    }
}

TEST(BookScanDewarp, PagesComeOutLevelAndSideBySide) {
    for (bool vertical : {true, false}) {
        BookSpec spec;
        spec.width = 600, spec.height = 780, spec.verticalGutter = vertical;
        spec.angle[0] = 3, spec.angle[1] = -2;
        BookPage page = RenderBookSpread(spec);
        Traced t;
        Trace(page, t);
        int32_t angles[2];
        ASSERT_EQ(imva::BSCDetectPageAngles(page.width, page.height, t.line, t.set, angles), 0);
        imva::BSCPageMesh meshes[2];
        int32_t w[2], l[2];
        ASSERT_EQ(imva::BSCBuildPageMeshes(page.width, page.height, t.edges.data(), t.set, t.line, angles, meshes, w, l),
                  0);
        uint8_t* out = nullptr;
        int32_t ow = 0, oh = 0;
        ASSERT_EQ(imva::BookScanCorrectionMain(page.pixels.data(), page.width, page.height, 2, 2, 100,
                                               imva::kBSCDewarping, &out, &ow, &oh),
                  0);
        ASSERT_NE(out, nullptr);
        /* Side by side the widths add up; stacked pages run along x, so
         * their lengths set the width and their widths add up downward. */
        if (vertical) {
            EXPECT_EQ(ow, w[0] + w[1]);
            EXPECT_GE(oh, std::max(l[0], l[1]));
        } else {
            EXPECT_EQ(oh, w[0] + w[1]);
            EXPECT_GE(ow, std::max(l[0], l[1]));
        }
        /* Each page's text lines now run level: its profile across the
         * lines is sharper than on the scan. */
        for (int p = 0; p < 2; ++p) {
            double before, after;
            if (vertical) {
                const int x0 = p == 0 ? 0 : page.gutter + 2, x1 = p == 0 ? page.gutter - 2 : page.width;
                before = ProfileSharpness(page.pixels.data(), page.width, x0, x1, 0, page.height, true);
                const int o0 = p == 0 ? 0 : w[0] + 2, o1 = p == 0 ? w[0] - 2 : ow;
                after = ProfileSharpness(out, ow, o0, o1, 0, oh, true);
            } else {
                const int y0 = p == 0 ? 0 : page.gutter + 2, y1 = p == 0 ? page.gutter - 2 : page.height;
                before = ProfileSharpness(page.pixels.data(), page.width, 0, page.width, y0, y1, false);
                const int o0 = p == 0 ? 0 : w[0] + 2, o1 = p == 0 ? w[0] - 2 : oh;
                after = ProfileSharpness(out, ow, 0, ow, o0, o1, false);
            }
            EXPECT_GT(after, 1.3 * before) << vertical << " page " << p;
        }
        imva::FreeMemoryBlock(out);
    }
}

TEST(BookScanDewarp, SameResultWithOneAndEightThreads) {
    BookSpec spec;
    spec.width = 450, spec.height = 600, spec.channels = 3, spec.angle[0] = 2, spec.angle[1] = -1;
    BookPage page = RenderBookSpread(spec);
    std::vector<uint8_t> result[2];
    const int threads[2] = {1, 8};
    for (int k = 0; k < 2; ++k) {
        omp_set_num_threads(threads[k]);
        uint8_t* out = nullptr;
        int32_t w = 0, h = 0;
        ASSERT_EQ(imva::BookScanCorrectionMain(page.pixels.data(), page.width, page.height, 4, 4, 150, 3, &out, &w,
                                               &h),
                  0);
        result[k].assign(out, out + size_t(w) * h * 3);
        imva::FreeMemoryBlock(out);
    }
    omp_set_num_threads(omp_get_num_procs());
    EXPECT_EQ(result[0], result[1]);
}

TEST(BookScanDewarp, PagesMeetAtTheCornerOfTheLongerEdge) {
    /* Side by side, page 1's first column against page 0's last, at the top
     * or the bottom, whichever edge of page 0 is longer (its first corner
     * moved out by 2): the corners meet, so the offset is 0 and the output
     * as high as page 1. Any other mesh point would give an offset of 2. */
    for (int longer : {0, 16}) {
        imva::BSCPageMesh m[2];
        for (int p = 0; p < 2; ++p)
            for (int k = 0; k <= 16; ++k)
                for (int i = 0; i <= 16; ++i) m[p].p[k][i] = {p * 32 + 2 * i, 3 * k};
        m[0].p[longer][0].x = -2;
        std::vector<uint8_t> in(64 * 48, 100);
        int32_t w[2] = {32, 32}, l[2] = {40, 48};
        uint8_t* out = nullptr;
        int32_t ow = 0, oh = 0;
        ASSERT_EQ(imva::BSCAssemblePages(in.data(), 64, 48, 2, 1, m, w, l, 2, &out, &ow, &oh), 0);
        EXPECT_EQ(ow, 64) << longer;
        EXPECT_EQ(oh, 48) << longer;
        imva::FreeMemoryBlock(out);
    }
}

TEST(BookScanDewarp, AssemblyEdgeCases) {
    /* Two flat meshes side by side that meet at the same corner: offset 0,
     * width W0 + W1, height max(L0, L1). */
    imva::BSCPageMesh m[2];
    for (int p = 0; p < 2; ++p)
        for (int k = 0; k <= 16; ++k)
            for (int i = 0; i <= 16; ++i) m[p].p[k][i] = {p * 32 + 2 * i, 3 * k};
    std::vector<uint8_t> in(64 * 48);
    for (size_t i = 0; i < in.size(); ++i) in[i] = uint8_t(i * 7);
    int32_t w[2] = {32, 32}, l[2] = {48, 40};
    uint8_t* out = nullptr;
    int32_t ow = 0, oh = 0;
    ASSERT_EQ(imva::BSCAssemblePages(in.data(), 64, 48, 2, 1, m, w, l, 2, &out, &ow, &oh), 0);
    EXPECT_EQ(ow, 64);
    EXPECT_EQ(oh, 48);
    imva::FreeMemoryBlock(out);
    /* Page 1 lower by 12 pixels: placed 12 rows down. */
    for (int k = 0; k <= 16; ++k)
        for (int i = 0; i <= 16; ++i) m[1].p[k][i].y += 12;
    ASSERT_EQ(imva::BSCAssemblePages(in.data(), 64, 48, 2, 1, m, w, l, 2, &out, &ow, &oh), 0);
    EXPECT_EQ(oh, 52);
    imva::FreeMemoryBlock(out);
    /* An output mode without a pixel size. */
    out = reinterpret_cast<uint8_t*>(&ow);
    EXPECT_EQ(imva::BSCAssemblePages(in.data(), 64, 48, 2, 1, m, w, l, 3, &out, &ow, &oh), -4001);
    EXPECT_EQ(out, nullptr);
    /* A colour input into mode 8 and 16 leaves the pad byte 0. */
    std::vector<uint8_t> rgb(64 * 48 * 3, 200);
    for (int mode : {8, 16}) {
        ASSERT_EQ(imva::BSCAssemblePages(rgb.data(), 64, 48, 4, 1, m, w, l, mode, &out, &ow, &oh), 0);
        const int pad = mode == 8 ? 3 : 0;
        for (int i = 0; i < ow * oh; ++i) ASSERT_EQ(out[4 * i + pad], 0);
        EXPECT_EQ(out[4 * (5 * ow + 5) + (mode == 8 ? 0 : 1)], 200);
        imva::FreeMemoryBlock(out);
    }
    /* An empty page is left out and nothing is written past the output. */
    int32_t empty[2] = {0, 32};
    ASSERT_EQ(imva::BSCAssemblePages(in.data(), 64, 48, 2, 1, m, empty, l, 2, &out, &ow, &oh), 0);
    EXPECT_EQ(ow, 32);
    imva::FreeMemoryBlock(out);
    /* A one-pixel patch does not divide by zero. */
    int32_t thin[2] = {16, 16};
    ASSERT_EQ(imva::BSCAssemblePages(in.data(), 64, 48, 2, 1, m, thin, thin, 2, &out, &ow, &oh), 0);
    imva::FreeMemoryBlock(out);
}

TEST(BookScanDewarp, SampleWeightsAtTheImageBorder) {
    /* A mesh that reaches from x = -1 to the last column and beyond: the
     * border columns take full weight, positions past them give 0. */
    std::vector<uint8_t> in(8 * 8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) in[y * 8 + x] = uint8_t(10 + 10 * x);
    imva::BSCPageMesh m{};
    for (int k = 0; k <= 16; ++k)
        for (int i = 0; i <= 16; ++i) m.p[k][i] = {i - 1, 4};
    std::vector<uint8_t> out(34 * 17, 77);
    imva::BSCRemapPageMesh(in.data(), 8, 8, 2, 17, 17, 0, 0, m, 17, 17, 2, out.data());
    EXPECT_EQ(out[0], 10);        /* x = -1: column 0 at full weight */
    EXPECT_EQ(out[8], 80);        /* x = 7: the last column */
    EXPECT_EQ(out[9], 0);         /* x = 8: outside */
}

}  // namespace
