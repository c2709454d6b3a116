/* OMR correction end to end: forms warped by a known projective transform
 * come back on their template's geometry; the statuses of the export and
 * the core. */
#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/ImvaMemory.h"
#include "ImvaraCorrection.h"
#include "omr/OMRCorrect.h"
#include "omr/OMRInternal.h"
#include "OmrForms.h"
#include "TempDir.h"

namespace {

using corrpages::OmrTemplateSpec;

/* Writes a template into a folder of the program's own, removed at its end. */
std::string WriteTemplate(const std::string& text, const char* name) {
    static const vexo_test::TempDir dir;
    const std::string path = dir.file(name);
    vexo_test::WriteFile(path, text);
    return path;
}

NIDATA Record(int width, int height, int bytesPerLine, uint8_t mode, uint8_t bits, int res) {
    NIDATA n;
    std::memset(&n, 0, sizeof n);
    n.InImage.Pixel = uint32_t(width);
    n.InImage.Line = uint32_t(height);
    n.InImage.BytesPerLine = uint32_t(bytesPerLine);
    n.InImage.ScanMode = mode;
    n.InImage.BitsPerPixel = bits;
    n.InImage.XRes = n.InImage.YRes = uint16_t(res);
    return n;
}

/* Centres of the solid marks on a gray page: dark components of at least
 * half a mark's area. */
std::vector<cv::Point2d> MarkCentres(const uint8_t* gray, int w, int h, int markSize) {
    cv::Mat page(h, w, CV_8U, const_cast<uint8_t*>(gray));
    cv::Mat dark = page < 128, labels, stats, centroids;
    const int n = cv::connectedComponentsWithStats(dark, labels, stats, centroids, 8);
    std::vector<cv::Point2d> r;
    for (int i = 1; i < n; ++i)
        if (stats.at<int>(i, cv::CC_STAT_AREA) >= markSize * markSize / 2)
            r.push_back({centroids.at<double>(i, 0), centroids.at<double>(i, 1)});
    return r;
}

TEST(OmrCorrection, WarpedFormsComeBackOnTheirTemplate) {
    const OmrTemplateSpec spec;
    const std::string path = WriteTemplate(corrpages::OmrTemplateText(spec), "omr-form.json");
    const std::vector<uint8_t> page = corrpages::RenderOmrPage(spec);
    struct Case {
        double degrees, scale, dx, dy, perspective;
        int channels, resolution;
    } cases[] = {
        {2.0, 1.0, 25, -12, 0, 1, 100},
        {-3.0, 1.04, 10, 30, 2e-5, 1, 150},
        {1.5, 0.97, -8, 14, -1.5e-5, 3, 100},
        /* Above 200 dpi the marks are found at half resolution. */
        {-2.0, 2.0, 440, 530, 0, 1, 300},
    };
    for (const Case& c : cases) {
        double h[9];
        corrpages::OmrHomography(c.degrees, c.scale, spec.width / 2.0, spec.height / 2.0, c.dx, c.dy, c.perspective,
                                 h);
        const int sw = int(spec.width * c.scale) + 60, sh = int(spec.height * c.scale) + 60;
        const std::vector<uint8_t> scan = corrpages::WarpOmrPage(page, spec, h, sw, sh, c.channels);
        NIDATA n = Record(sw, sh, sw * c.channels, c.channels == 1 ? 2 : 4, uint8_t(8 * c.channels), c.resolution);
        uint8_t* out = nullptr;
        long status = -1;
        ASSERT_EQ(OMRCorrection(scan.data(), &out, &n, path.c_str(), &status), 0) << c.degrees;
        EXPECT_EQ(status, 0);
        ASSERT_NE(out, nullptr);
        EXPECT_EQ(uint32_t(n.OutImage.ImageWidth), uint32_t(spec.width));
        EXPECT_EQ(uint32_t(n.OutImage.ImageHeight), uint32_t(spec.height));
        EXPECT_EQ(int(n.OutImage.OutMode), c.channels == 1 ? 2 : 4);
        std::vector<uint8_t> gray(size_t(spec.width) * spec.height);
        for (size_t i = 0; i < gray.size(); ++i) gray[i] = out[i * c.channels];
        const auto found = MarkCentres(gray.data(), spec.width, spec.height, spec.markSize);
        EXPECT_EQ(found.size(), spec.marks.size()) << c.degrees;
        for (const auto& m : spec.marks) {
            /* Within 2 pixels across and down of where the template puts it. */
            const double mx = m.x, my = m.y;
            double best = 1e9;
            for (const auto& f : found) best = std::min(best, std::max(std::fabs(f.x - mx), std::fabs(f.y - my)));
            EXPECT_LE(best, 2.0) << "mark " << m.x << "," << m.y << " case " << c.degrees;
        }
        imva::FreeMemoryBlock(out);
    }
}

/* Marks 12 pixels wide hold a 9 x 9 dark block at full resolution but not
 * at half: a form scanned at 200 dpi is corrected, the same scan said to
 * be at 201 dpi finds no marks and is refused. */
TEST(OmrCorrection, PagesAbove200DpiAreAnalysedAtHalfResolution) {
    OmrTemplateSpec spec;
    spec.markSize = 12;
    const std::string path = WriteTemplate(corrpages::OmrTemplateText(spec), "omr-small-marks.json");
    const std::vector<uint8_t> page = corrpages::RenderOmrPage(spec);
    for (const int resolution : {200, 201}) {
        NIDATA n = Record(spec.width, spec.height, spec.width, 2, 8, resolution);
        uint8_t* out = nullptr;
        long status = -1;
        const long result = OMRCorrection(page.data(), &out, &n, path.c_str(), &status);
        EXPECT_EQ(result, resolution == 200 ? 0 : -4002) << resolution;
        EXPECT_EQ(status, resolution == 200 ? 0 : -1024) << resolution;
        imva::FreeMemoryBlock(out);
    }
}

TEST(OmrCorrection, StatusesOfTheExportAndTheCore) {
    OmrTemplateSpec spec;
    spec.width = 400, spec.height = 500;
    spec.marks = {{40, 40}, {360, 40}, {40, 460}, {360, 460}};
    const std::string good = WriteTemplate(corrpages::OmrTemplateText(spec), "omr-small.json");
    OmrTemplateSpec flat = spec;
    flat.marks[1].x = 40; /* LT and RT share their x */
    const std::string badCorners = WriteTemplate(corrpages::OmrTemplateText(flat), "omr-flat.json");
    OmrTemplateSpec huge = spec;
    huge.width = 70000;
    const std::string tooLarge = WriteTemplate(corrpages::OmrTemplateText(huge), "omr-huge.json");
    const std::string malformed = WriteTemplate("{\"pick point\": [{\"x0\": \"1\"}]}", "omr-bad.json");
    const std::vector<uint8_t> page = corrpages::RenderOmrPage(spec);
    const std::vector<uint8_t> blank(400 * 500, 245);
    std::vector<uint8_t> rgbx(400 * 500 * 4, 245);
    struct Case {
        const uint8_t* src;
        int bytesPerLine;
        uint8_t mode, bits;
        std::string path;
        long result, status;
    } cases[] = {
        {nullptr, 400, 2, 8, good, -4007, -1018},
        {page.data(), 400, 1, 8, good, -4003, -1006},
        {page.data(), 400, 0x40, 32, good, -4003, -1008},
        {page.data(), 399, 2, 8, good, -4002, -4003},           /* rows shorter than the width */
        {rgbx.data(), 1600, 8, 32, good, -4003, -1008},         /* 4-byte pixels */
        {page.data(), 400, 2, 8, "/nonexistent.json", -4008, -1040},
        {page.data(), 400, 2, 8, malformed, -1, 0},
        {page.data(), 400, 2, 8, badCorners, -4002, -1024},
        {page.data(), 400, 2, 8, tooLarge, -4002, -1024},       /* a page size beyond 65535 */
        {blank.data(), 400, 2, 8, good, -4002, -1024},          /* no marks on the page */
        {page.data(), 400, 2, 8, good, 0, 0},
    };
    for (const Case& c : cases) {
        NIDATA n = Record(400, 500, c.bytesPerLine, c.mode, c.bits, 100);
        uint8_t* out = nullptr;
        long status = 12345;
        EXPECT_EQ(OMRCorrection(c.src, &out, &n, c.path.c_str(), &status), c.result) << c.path << int(c.mode);
        EXPECT_EQ(status, c.status) << c.path << int(c.mode);
        if (c.result != 0) EXPECT_EQ(out, nullptr);
        imva::FreeMemoryBlock(out);
    }
    /* Pages too small to hold a mark, read within their bytes. */
    for (auto [w, h] : {std::pair{3, 3}, std::pair{1, 700}, std::pair{0, 0}}) {
        std::vector<uint8_t> tiny(size_t(w) * h + 1, 10);
        NIDATA t = Record(w, h, w, 2, 8, 300);
        uint8_t* out = nullptr;
        long st = 0;
        EXPECT_EQ(OMRCorrection(tiny.data(), &out, &t, good.c_str(), &st), -4002) << w;
        EXPECT_EQ(st, -1024);
        EXPECT_EQ(out, nullptr);
    }
    NIDATA n = Record(400, 500, 400, 2, 8, 100);
    uint8_t* out = nullptr;
    EXPECT_EQ(OMRCorrection(page.data(), &out, &n, good.c_str(), nullptr), -4003);
    long status = 0;
    EXPECT_EQ(OMRCorrection(page.data(), &out, nullptr, good.c_str(), &status), -4003);
    EXPECT_EQ(status, -1013);
}

TEST(OmrCorrection, OutputThatNoScanPixelReachesIsWhite) {
    /* The scan misses the form's left 50 columns. */
    OmrTemplateSpec spec;
    spec.width = 400, spec.height = 500;
    spec.marks = {{70, 60}, {340, 60}, {70, 440}, {340, 440}};
    const std::string path = WriteTemplate(corrpages::OmrTemplateText(spec), "omr-cut.json");
    const std::vector<uint8_t> page = corrpages::RenderOmrPage(spec);
    double h[9];
    corrpages::OmrHomography(0, 1, 200, 250, -50, 0, 0, h);
    const std::vector<uint8_t> scan = corrpages::WarpOmrPage(page, spec, h, 400, 500, 1);
    NIDATA n = Record(400, 500, 400, 2, 8, 100);
    uint8_t* out = nullptr;
    long status = -1;
    ASSERT_EQ(OMRCorrection(scan.data(), &out, &n, path.c_str(), &status), 0);
    for (int y = 0; y < 500; ++y)
        for (int x = 0; x < 48; ++x) ASSERT_EQ(out[y * 400 + x], 255) << x << "," << y;
    EXPECT_LT(out[60 * 400 + 70], 128); /* the mark itself */
    imva::FreeMemoryBlock(out);
}

TEST(OmrGrid, ConfirmedMarksMakeTheGridLines) {
    /* Detected points already in template coordinates. */
    const double mx[] = {40, 361, 38, 359, 205, 10};
    const double my[] = {40, 41, 460, 459, 252, 200};
    struct Case {
        std::vector<imva::OMRPoint> sort;
        std::vector<int32_t> cols, rows;
    } cases[] = {
        /* The four corners and a mark nobody confirms. */
        {{{40, 40}, {360, 40}, {40, 460}, {360, 460}, {100, 300}}, {0, 40, 360, 400}, {0, 40, 460, 500}},
        /* An inner mark adds its column and row; one within 15 of it adds none. */
        {{{40, 40}, {360, 40}, {40, 460}, {360, 460}, {200, 250}, {212, 262}}, {0, 40, 200, 360, 400},
         {0, 40, 250, 460, 500}},
        /* A value below 15 averages into the leading 0. */
        {{{40, 40}, {360, 40}, {40, 460}, {360, 460}, {10, 200}}, {0, 40, 360, 400}, {0, 40, 200, 460, 500}},
    };
    for (const Case& c : cases) {
        imva::OMRPoint* grid = nullptr;
        int32_t columns = 0;
        const int32_t g = imva::OMRBuildGrid(400, 500, mx, my, 6, c.sort.data(), int32_t(c.sort.size()), &grid,
                                             &columns);
        ASSERT_EQ(g, int32_t(c.cols.size() * c.rows.size()));
        ASSERT_EQ(columns, int32_t(c.cols.size()));
        for (size_t r = 0; r < c.rows.size(); ++r)
            for (size_t k = 0; k < c.cols.size(); ++k) {
                EXPECT_EQ(grid[r * columns + k].x, c.cols[k]);
                EXPECT_EQ(grid[r * columns + k].y, c.rows[r]);
            }
        imva::FreeMemoryBlock(grid);
    }
    imva::OMRPoint* grid = nullptr;
    int32_t columns = 0;
    EXPECT_EQ(imva::OMRBuildGrid(400, 500, mx, my, 6, nullptr, 0, &grid, &columns), 0);
}

/* The merge rule of the grid lines, on the columns: template marks in
 * order, each confirmed by a detected point on it (the rows all 100). */
TEST(OmrGrid, ColumnsMergeWithinFifteen) {
    const struct {
        const char* what;
        std::vector<int32_t> marks, cols;
    } cases[] = {
        {"15 past the last: appended", {100, 115}, {0, 100, 115, 400}},
        {"14 past the last: averaged", {100, 114}, {0, 107, 400}},
        {"15 from the leading 0: appended", {15}, {0, 15, 400}},
        {"14 from the leading 0: averaged", {14}, {7, 400}},
        {"16 under the next: inserted", {100, 84}, {0, 84, 100, 400}},
        {"15 under the next: averaged into the last", {100, 85}, {0, 92, 400}},
        {"16 over the previous: inserted", {100, 200, 116}, {0, 100, 116, 200, 400}},
        {"15 over the previous: dropped", {100, 200, 115}, {0, 100, 200, 400}},
    };
    for (const auto& c : cases) {
        std::vector<imva::OMRPoint> sort;
        std::vector<double> mx, my;
        for (int32_t x : c.marks) sort.push_back({x, 100}), mx.push_back(x), my.push_back(100);
        imva::OMRPoint* grid = nullptr;
        int32_t columns = 0;
        const int32_t g = imva::OMRBuildGrid(400, 500, mx.data(), my.data(), int32_t(mx.size()), sort.data(),
                                             int32_t(sort.size()), &grid, &columns);
        ASSERT_EQ(g, int32_t(c.cols.size()) * 3) << c.what;
        std::vector<int32_t> cols;
        for (int32_t k = 0; k < columns; ++k) cols.push_back(grid[k].x);
        EXPECT_EQ(cols, c.cols) << c.what;
        EXPECT_EQ(grid[columns].y, 100) << c.what;
        imva::FreeMemoryBlock(grid);
    }
    /* A detected point confirms a mark within 15 after truncation. */
    for (const auto& [dx, confirmed] : {std::pair{15.9, true}, std::pair{16.0, false}, std::pair{-15.9, true},
                                        std::pair{-16.0, false}}) {
        const imva::OMRPoint mark = {200, 100};
        const double mx = 200 + dx, my = 100;
        imva::OMRPoint* grid = nullptr;
        int32_t columns = 0;
        imva::OMRBuildGrid(400, 500, &mx, &my, 1, &mark, 1, &grid, &columns);
        EXPECT_EQ(columns, confirmed ? 3 : 2) << dx;
        imva::FreeMemoryBlock(grid);
    }
}

TEST(OmrCorrection, AllocationFailuresEndCleanly) {
    OmrTemplateSpec spec;
    spec.width = 300, spec.height = 400;
    spec.marks = {{30, 30}, {270, 30}, {30, 370}, {270, 370}, {150, 30}};
    const std::string path = WriteTemplate(corrpages::OmrTemplateText(spec), "omr-alloc.json");
    const std::vector<uint8_t> page = corrpages::RenderOmrPage(spec);
    int n = 1;
    for (; n < 100; ++n) {
        NIDATA rec = Record(300, 400, 300, 2, 8, 100);
        uint8_t* out = nullptr;
        long status = 0;
        imva::SetAllocationFailure(uint64_t(n));
        const long result = OMRCorrection(page.data(), &out, &rec, path.c_str(), &status);
        const bool hit = imva::AllocationsCounted() >= uint64_t(n);
        imva::SetAllocationFailure(0);
        if (!hit) {
            EXPECT_EQ(result, 0);
            imva::FreeMemoryBlock(out);
            break;
        }
        /* The mark search goes on without its padded copy. */
        if (result == 0) {
            imva::FreeMemoryBlock(out);
            continue;
        }
        /* Without the grid's memory no grid is formed. */
        EXPECT_TRUE((result == -4001 && status == -1012) || (result == -4005 && status == -1009)) << n << " " << result;
        EXPECT_EQ(out, nullptr) << n;
    }
    EXPECT_GT(n, 5);
    EXPECT_LT(n, 100);
}

TEST(OmrWarp, CellTypesAndDegenerateCells) {
    std::vector<uint8_t> src(16 * 16, 100), dst(16 * 16, 0);
    const imva::OMRPoint p[4] = {{0, 0}, {15, 0}, {0, 15}, {15, 15}};
    EXPECT_EQ(imva::OMRWarpCell(src.data(), 16, 16, 16, 3, p, p, dst.data(), 16, 16), -4002);
    EXPECT_EQ(imva::OMRWarpCell(src.data(), 16, 16, 16, 2, p, p, dst.data(), 16, 16), 0);
    EXPECT_EQ(dst[5 * 16 + 15], 100); /* the last column, read without its right neighbour */
    const imva::OMRPoint point[4] = {{3, 3}, {3, 3}, {3, 3}, {3, 3}};
    EXPECT_EQ(imva::OMRWarpCell(src.data(), 16, 16, 16, 2, point, point, dst.data(), 16, 16), 0);
    const imva::OMRPoint far[4] = {{-50, -50}, {900, -50}, {-50, 900}, {900, 900}};
    EXPECT_EQ(imva::OMRWarpCell(src.data(), 16, 16, 16, 2, far, far, dst.data(), 16, 16), 0);
}

/* Cells whose longest side is the bottom (scanned upwards) or the right
 * (scanned leftwards), mapped onto themselves: each pixel written takes
 * the scan's value at its own place (within the half-pixel rounding of its
 * position), so the scan across steps towards the opposite side in the
 * source as in the destination. */
TEST(OmrWarp, CellsScannedUpwardsAndLeftwardsSampleWhereTheyWrite) {
    const struct {
        const char* driving;
        imva::OMRPoint q[4];
        int wx, wy; /* the scan's value: wx x + wy y */
    } cases[] = {
        {"bottom", {{4, 2}, {8, 2}, {0, 8}, {12, 8}}, 1, 16},
        {"right", {{2, 3}, {9, 0}, {2, 7}, {5, 12}}, 16, 1},
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> src(16 * 16), dst(16 * 16, 0);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) src[size_t(y) * 16 + x] = uint8_t(c.wx * x + c.wy * y);
        ASSERT_EQ(imva::OMRWarpCell(src.data(), 16, 16, 16, 2, c.q, c.q, dst.data(), 16, 16), 0) << c.driving;
        int written = 0;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) {
                const int v = dst[size_t(y) * 16 + x];
                if (v == 0) continue;
                ++written;
                EXPECT_NEAR(v, c.wx * x + c.wy * y, 10) << c.driving << " at " << x << "," << y;
            }
        EXPECT_GT(written, 20) << c.driving;
    }
}

}  // namespace
