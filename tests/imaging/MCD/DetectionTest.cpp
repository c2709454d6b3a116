/* Boundary following with the edge partition on generated flatbed pages:
 * every document found, its skew angle and crop range against the truth. */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <omp.h>
#include <opencv2/imgproc.hpp>
#include <random>
#include <vector>

#include "FlatbedPage.h"
#include "core/ImvaMemory.h"
#include "MCD/MCDInternal.h"

namespace {

using namespace imva;

struct Truth {
    cv::RotatedRect r;  // at 300 dpi
};

cv::Mat Page(int w, int h, const std::vector<Truth>& docs, uint32_t seed) {
    std::vector<cv::RotatedRect> r;
    for (const Truth& t : docs) r.push_back(t.r);
    return mcdtest::FlatbedPage(w, h, r, seed);
}

struct Found {
    int status = -1;
    MCDCandidates c;
    ~Found() { MCDReleaseCandidates(c); }
};

/* The detection road of the engine at 300 dpi: scale to 100 dpi, cut 2-mm
 * margins, mark, dilate, erode, follow the boundaries (with the inputs of
 * the last step changed by `change` when given). */
void Detect(const cv::Mat& page, Found& f, double docDist = 12.7,
            const std::function<void(MCDBoundaryInputs&)>& change = {}) {
    uint8_t* scale = nullptr;
    long sw = 0, sh = 0, memory = 0, maxMemory = 0;
    double rx = 0, ry = 0;
    ASSERT_EQ(MCDScaleImage(page.data, page.cols, page.rows, 300, 300, &scale, &sw, &sh, &rx, &ry, &memory), 0);
    uint8_t* area = nullptr;
    long rw = 0, rh = 0;
    double ml = 0, mt = 0, mr = 0, mb = 0;
    ASSERT_EQ(MCDReduceTestArea(scale, sw, sh, &area, &rw, &rh, 300, 300, 2.0 / rx, 2.0 / ry, 2.0 / rx, 2.0 / ry, &ml,
                                &mt, &mr, &mb),
              0);
    NIDATA ni{};
    std::vector<uint8_t> mark(size_t((rw + 2) * (rh + 2)), 0), dil(mark.size()), ero(mark.size()), label(mark.size());
    int threshold = 0, upper = 0, lower = 0;
    ASSERT_EQ(MCDMarkBackground(area, rw, rh, mark.data(), 0, 0, &threshold, &ni, &upper, &lower, 0), 0);
    MCDDilation(mark.data(), rw + 2, rh + 2, dil.data());
    MCDErosion(dil.data(), rw + 2, rh + 2, ero.data());
    MCDBoundaryInputs in;
    in.erosion = ero.data();
    in.label_width = int(rw + 2), in.label_height = int(rh + 2);
    in.label_image = label.data();
    in.ratio_x = rx, in.ratio_y = ry;
    in.margin_left = ml, in.margin_top = mt, in.margin_right = mr, in.margin_bottom = mb;
    in.resolution_x = in.resolution_y = 300;
    in.between_two_doc_dist_mm = docDist;
    in.gray = page.data, in.xsize = page.cols, in.ysize = page.rows;
    in.memory = &memory, in.max_memory = &maxMemory;
    in.scale_image = scale, in.scale_width = int(sw), in.scale_height = int(sh);
    in.mark_threshold = threshold;
    in.ni = &ni;
    if (change) change(in);
    f.status = MCDBoundaryFollowingAlgorithm(in, f.c);
    FreeMemoryBlock(scale);
    FreeMemoryBlock(area);
}

TEST(MCDDetection, EveryDocumentIsFoundWithItsAngleAndRange) {
    std::mt19937 rng(33);
    for (int page = 0; page < 6; ++page) {
        /* Up to three cards and photos on an 8.5 x 7 inch area, apart from each other. */
        std::vector<Truth> docs;
        const int W = 2550, H = 2100;
        for (int tries = 0; tries < 2000 && int(docs.size()) < 1 + page % 3; ++tries) {
            const float w = 700 + rng() % 400, h = 600 + rng() % 200;
            const float a = float(int(rng() % 200) - 100) / 10.0f;  // -10 to 10 degrees
            const cv::RotatedRect r(cv::Point2f(float(400 + rng() % (W - 800)), float(400 + rng() % (H - 800))),
                                    cv::Size2f(w, h), a);
            const cv::Rect b = r.boundingRect();
            if (b.x < 60 || b.y < 60 || b.br().x > W - 60 || b.br().y > H - 60) continue;
            const cv::Rect grown(b.x - 80, b.y - 80, b.width + 160, b.height + 160);
            bool clash = false;
            for (const Truth& t : docs) clash = clash || (t.r.boundingRect() & grown).area() > 0;
            if (!clash) docs.push_back({r});
        }
        const cv::Mat img = Page(W, H, docs, uint32_t(page));
        Found f;
        Detect(img, f);
        ASSERT_EQ(f.status, 0) << page;
        ASSERT_EQ(f.c.count, int(docs.size())) << page;
        for (const Truth& t : docs) {
            /* The document whose box centre is nearest the truth's centre. */
            int best = -1;
            double bestD = 1e9;
            for (int i = 0; i < f.c.count; ++i) {
                const double cx = (f.c.min_x[i] + f.c.max_x[i]) / 2.0, cy = (f.c.min_y[i] + f.c.max_y[i]) / 2.0;
                const double d = std::hypot(cx - t.r.center.x, cy - t.r.center.y);
                if (d < bestD) bestD = d, best = i;
            }
            ASSERT_LT(bestD, 10) << page;
            /* OpenCV's angle turns clockwise on the page; theta undoes the skew. */
            const double deg = f.c.theta[best] * 180 / M_PI;
            const double truth = t.r.angle;
            EXPECT_NEAR(deg, truth, 0.3) << page << " doc " << best;
            /* The range in the deskewed frame has the document's size. A lone
             * document takes the range of the rotation search; beside others
             * the measured range stands, whose edges go through the innermost
             * of three contact points and can lie up to 40 pixels inside. */
            const double wRange = f.c.end_x[best] - f.c.str_x[best], hRange = f.c.end_y[best] - f.c.str_y[best];
            const double tol = docs.size() == 1 ? 6 : 40;
            EXPECT_NEAR(wRange, t.r.size.width, tol) << page;
            EXPECT_NEAR(hRange, t.r.size.height, tol) << page;
        }
    }
}

TEST(MCDDetection, PiecesOfOneDocumentSplitByADarkBandMerge) {
    /* A 900 x 700 document at 2 degrees crossed by a 5-mm dark band (59 pixels). */
    const cv::RotatedRect doc(cv::Point2f(1200, 1000), cv::Size2f(900, 700), 2.0f);
    cv::Mat img = Page(2550, 2100, {{doc}}, 10);
    const cv::RotatedRect band(cv::Point2f(1200, 1000), cv::Size2f(960, 59), 2.0f);
    cv::Point2f p[4];
    band.points(p);
    std::vector<cv::Point> poly;
    for (auto q : p) poly.push_back(cv::Point(cvRound(q.x), cvRound(q.y)));
    cv::fillConvexPoly(img, poly, cv::Scalar(12));
    Found merged, apart;
    Detect(img, merged, 12.7);
    Detect(img, apart, 0);
    ASSERT_EQ(apart.status, 0);
    EXPECT_EQ(apart.c.count, 2);
    ASSERT_EQ(merged.status, 0);
    ASSERT_EQ(merged.c.count, 1);
    EXPECT_NEAR(merged.c.end_y[0] - merged.c.str_y[0], 700, 40);
    EXPECT_NEAR(merged.c.end_x[0] - merged.c.str_x[0], 900, 40);
}

TEST(MCDDetection, AStraightLoneDocumentStaysStraight) {
    /* Alone on the page its angle and range come from the rotation search,
     * which must neither tilt an upright document nor lose a skewed one. */
    for (float degrees : {0.0f, 5.0f}) {
        const cv::Mat img = Page(2550, 2100, {{cv::RotatedRect(cv::Point2f(1200, 1000), cv::Size2f(1010, 640), degrees)}}, 11);
        Found f;
        Detect(img, f);
        ASSERT_EQ(f.status, 0);
        ASSERT_EQ(f.c.count, 1);
        if (degrees == 0)
            EXPECT_EQ(f.c.theta[0], 0);
        else
            EXPECT_NEAR(f.c.theta[0] * 180 / M_PI, degrees, 0.2);
        EXPECT_NEAR(f.c.end_x[0] - f.c.str_x[0], 1010, 6) << degrees;
        EXPECT_NEAR(f.c.end_y[0] - f.c.str_y[0], 640, 6) << degrees;
    }
}

TEST(MCDDetection, OneAndEightThreadsGiveTheSameRecord) {
    const std::vector<Truth> docs = {{cv::RotatedRect(cv::Point2f(700, 700), cv::Size2f(1000, 640), 3.5f)},
                                     {cv::RotatedRect(cv::Point2f(1800, 1500), cv::Size2f(800, 700), -6.0f)}};
    const cv::Mat img = Page(2550, 2100, docs, 5);
    Found one, eight;
    omp_set_num_threads(1);
    Detect(img, one);
    omp_set_num_threads(8);
    Detect(img, eight);
    ASSERT_EQ(one.status, 0);
    ASSERT_EQ(one.c.count, eight.c.count);
    const int n = one.c.count;
    for (auto m : {&MCDCandidates::min_x, &MCDCandidates::min_y, &MCDCandidates::max_x, &MCDCandidates::max_y,
                   &MCDCandidates::str_x, &MCDCandidates::str_y, &MCDCandidates::end_x, &MCDCandidates::end_y})
        EXPECT_EQ(std::vector<int>(one.c.*m, one.c.*m + n), std::vector<int>(eight.c.*m, eight.c.*m + n));
    EXPECT_EQ(std::vector<double>(one.c.theta, one.c.theta + n), std::vector<double>(eight.c.theta, eight.c.theta + n));
    EXPECT_EQ(std::vector<double>(one.c.point_x, one.c.point_x + 4 * n),
              std::vector<double>(eight.c.point_x, eight.c.point_x + 4 * n));
    EXPECT_EQ(std::vector<double>(one.c.point_y, one.c.point_y + 4 * n),
              std::vector<double>(eight.c.point_y, eight.c.point_y + 4 * n));
}

TEST(MCDDetection, DocumentsOf10MmOrLessAreDropped) {
    /* A lone document (all outlines taken) of 130 x 400 pixels, and one of
     * 400 x 130. Its measured width W at 300 dpi sets the resolutions at
     * which 10 mm comes to W - 1 pixels (kept) and to W pixels (dropped):
     * 10 mm at R dpi is (int)(R * 10 / 25.4). The crop adjustment is applied
     * only when it leaves more than 10 mm: shrunk to 119 pixels it is, to
     * 118 the document keeps its measured size. */
    const auto tenMm = [](int r) { return int(r * 10 / 25.4); };
    for (bool across : {true, false}) {
        const cv::Size2f size = across ? cv::Size2f(130, 400) : cv::Size2f(400, 130);
        const cv::Mat img = Page(1200, 1000, {{cv::RotatedRect(cv::Point2f(600.5f, 500.5f), size, 0.0f)}}, 3);
        const auto extent = [across](const MCDCandidates& c) {
            return across ? c.end_x[0] - c.str_x[0] : c.end_y[0] - c.str_y[0];
        };
        const auto run = [&](Found& f, int res, int shrink) {
            Detect(img, f, 12.7, [&](MCDBoundaryInputs& in) {
                in.single_doc = 1;
                (across ? in.resolution_x : in.resolution_y) = uint16_t(res);
                (across ? in.adj_left : in.adj_top) = -shrink;
            });
        };
        Found measured;
        run(measured, 300, 0);
        ASSERT_EQ(measured.status, 0) << across;
        ASSERT_EQ(measured.c.count, 1) << across;
        const int W = extent(measured.c);
        ASSERT_GT(W, 125) << across;
        int kept = 300, dropped = 300;
        while (tenMm(kept + 1) < W) ++kept;
        while (tenMm(dropped) < W) ++dropped;
        ASSERT_EQ(tenMm(kept), W - 1);
        Found atKept, atDropped;
        run(atKept, kept, 0);
        run(atDropped, dropped, 0);
        ASSERT_EQ(atKept.status, 0) << across << " at " << kept << " dpi";
        ASSERT_EQ(atKept.c.count, 1) << across;
        EXPECT_EQ(extent(atKept.c), W) << across;
        EXPECT_EQ(atDropped.status, 1) << across << " at " << dropped << " dpi";
        EXPECT_EQ(atDropped.c.count, 0) << across;
        for (auto [target, expected] : {std::pair{119, 119}, {118, W}}) {
            Found adjusted;
            run(adjusted, 300, W - target);
            ASSERT_EQ(adjusted.status, 0) << across << " to " << target;
            ASSERT_EQ(adjusted.c.count, 1) << across << " to " << target;
            EXPECT_EQ(extent(adjusted.c), expected) << across << " to " << target;
        }
    }
}

/* A crop adjustment that widens a document past the page is clamped to the
 * page turned by the document's angle (here 0: the page itself). */
TEST(MCDDetection, AWideningCropAdjustmentStopsAtThePage) {
    const cv::Mat img = Page(1200, 1000, {{cv::RotatedRect(cv::Point2f(600.5f, 500.5f), cv::Size2f(400, 300), 0.0f)}}, 3);
    Found f;
    Detect(img, f, 12.7, [](MCDBoundaryInputs& in) {
        in.single_doc = 1;
        in.adj_left = 1000, in.adj_right = 5000, in.adj_top = 20, in.adj_bottom = 2000;
    });
    ASSERT_EQ(f.status, 0);
    ASSERT_EQ(f.c.count, 1);
    ASSERT_EQ(f.c.theta[0], 0);
    EXPECT_EQ(f.c.str_x[0], 0);
    EXPECT_EQ(f.c.end_x[0], 1200);
    EXPECT_NEAR(f.c.str_y[0], 350 - 20, 4);
    EXPECT_EQ(f.c.end_y[0], 1000);
}

}  // namespace
