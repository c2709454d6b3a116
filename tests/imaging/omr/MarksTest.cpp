/* OMR mark detection against OpenCV's connected components, the reading
 * order with its corner picks, and the corner transform against OpenCV's
 * perspective transform. */
#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "primitives/ImvaGeometry.h"
#include "omr/OMRInternal.h"

namespace {

struct Found {
    std::vector<imva::OMRMark> marks;
};

Found Detect(std::vector<uint8_t> image, int w, int h, uint8_t threshold, int minArea) {
    std::vector<int32_t> labels(size_t(w) + 2);
    std::vector<imva::OMRComponent> records(size_t(w) * h / 8 + 2);
    Found f;
    f.marks.resize(records.size());
    const int32_t n = imva::OMRFindMarks(image.data(), labels.data(), records.data(), int32_t(records.size()), w, h,
                                         threshold, false, minArea, f.marks.data(), int32_t(f.marks.size()));
    f.marks.resize(size_t(n));
    return f;
}

TEST(OmrMarks, SolidBlocksAgainstConnectedComponents) {
    const int w = 400, h = 300;
    cv::Mat page(h, w, CV_8U, cv::Scalar(240));
    /* Blocks of 9 x 9 and more, a thin stroke, a block on the border, and
     * an L-shaped mark. */
    cv::rectangle(page, cv::Rect(30, 40, 20, 20), 10, cv::FILLED);
    cv::rectangle(page, cv::Rect(100, 40, 9, 9), 10, cv::FILLED);
    cv::rectangle(page, cv::Rect(200, 50, 8, 30), 10, cv::FILLED);   /* 8 wide: gone */
    cv::rectangle(page, cv::Rect(0, 150, 30, 30), 10, cv::FILLED);   /* on the border */
    cv::rectangle(page, cv::Rect(250, 150, 40, 12), 10, cv::FILLED);
    cv::rectangle(page, cv::Rect(250, 150, 12, 50), 10, cv::FILLED);
    cv::rectangle(page, cv::Rect(320, 220, 31, 25), 10, cv::FILLED);
    cv::line(page, cv::Point(20, 280), cv::Point(380, 100), 10, 3);
    std::vector<uint8_t> image(page.data, page.data + w * h);
    const Found f = Detect(image, w, h, 128, 1);

    /* The reference: the 8-connected components of OpenCV's 9 x 9 erosion
     * of the dark pixels (outside the page counts as dark), less those on
     * the border; a mark sits at the middle of its component's box. */
    cv::Mat dark = page < 128, eroded, labels, stats, centroids;
    cv::erode(dark, eroded, cv::getStructuringElement(cv::MORPH_RECT, cv::Size(9, 9)), cv::Point(-1, -1), 1,
              cv::BORDER_CONSTANT, cv::Scalar(255));
    const int n = cv::connectedComponentsWithStats(eroded, labels, stats, centroids, 8);
    std::vector<cv::Point> want;
    for (int i = 1; i < n; ++i) {
        const int x = stats.at<int>(i, cv::CC_STAT_LEFT), y = stats.at<int>(i, cv::CC_STAT_TOP);
        const int x1 = x + stats.at<int>(i, cv::CC_STAT_WIDTH) - 1, y1 = y + stats.at<int>(i, cv::CC_STAT_HEIGHT) - 1;
        if (x == 0 || y == 0 || x1 == w - 1 || y1 == h - 1) continue;
        want.push_back({(x + x1) >> 1, (y + y1) >> 1});
    }
    ASSERT_EQ(want.size(), 4u);
    ASSERT_EQ(f.marks.size(), want.size());
    for (const cv::Point& p : want) {
        const bool hit = std::any_of(f.marks.begin(), f.marks.end(),
                                     [&](const imva::OMRMark& m) { return m.cx == p.x && m.cy == p.y; });
        EXPECT_TRUE(hit) << p.x << "," << p.y;
    }
    /* The boxes: the block's surviving core grown by 7. */
    for (const imva::OMRMark& m : f.marks)
        if (m.cx == 39 && m.cy == 49) EXPECT_EQ(m.x0, 34 - 7);
}

TEST(OmrMarks, AreaFilterWithoutAMinimum) {
    /* With fewer than three components nothing is dropped; with six, those
     * below half the mean of the middle third go. */
    imva::OMRComponent r[8] = {};
    r[1].area = 100, r[2].area = 5;
    EXPECT_EQ(imva::OMRFilterComponents(r, 3, 0), 2);
    imva::OMRComponent s[7] = {};
    const int areas[6] = {400, 300, 200, 120, 90, 10};
    for (int i = 0; i < 6; ++i) s[i + 1].area = areas[i];
    /* t = 2: mean of ranks 2 and 3 (200, 120) = 160, limit 80. */
    EXPECT_EQ(imva::OMRFilterComponents(s, 7, 0), 5);
    EXPECT_EQ(s[6].area, 0);
    EXPECT_EQ(s[5].area, 90);
    EXPECT_EQ(imva::OMRFilterComponents(s, 7, 100), 4);
}

TEST(OmrMarks, ReadingOrderDuplicatesAndCorners) {
    auto mark = [](int x, int y) { return imva::OMRMark{x - 5, y - 5, x + 5, y + 5, x, y}; };
    const imva::OMRMark marks[] = {mark(500, 110), mark(100, 100), mark(300, 95), mark(110, 112),
                                   mark(100, 500), mark(510, 505), mark(300, 300)};
    imva::OMRPoint points[11];
    const int32_t count = imva::OMRSortMarks(marks, 7, points, 11);
    ASSERT_EQ(count, 4 + 6); /* (110, 112) is within 15 of (100, 100) */
    const int order[6][2] = {{100, 100}, {300, 95}, {500, 110}, {300, 300}, {100, 500}, {510, 505}};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(points[4 + i].x, order[i][0]) << i;
        EXPECT_EQ(points[4 + i].y, order[i][1]) << i;
    }
    const int corners[4][2] = {{100, 100}, {500, 110}, {100, 500}, {510, 505}};
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(points[k].x, corners[k][0]) << k;
        EXPECT_EQ(points[k].y, corners[k][1]) << k;
    }
}

/* Two marks: within 15 in both x and y they are one entry; marks whose y
 * differ by at most 15 form a row, listed left to right, and the search
 * along a row passes entries up to 14 below the new mark. */
TEST(OmrMarks, TwoMarksFifteenAndSixteenApart) {
    auto mark = [](int x, int y) { return imva::OMRMark{x - 5, y - 5, x + 5, y + 5, x, y}; };
    const struct {
        int first[2], second[2];
        std::vector<std::pair<int, int>> listed;
    } cases[] = {
        {{100, 100}, {115, 115}, {{100, 100}}},
        {{100, 100}, {85, 115}, {{100, 100}}},
        {{100, 100}, {116, 100}, {{100, 100}, {116, 100}}},
        {{100, 100}, {100, 116}, {{100, 100}, {100, 116}}},
        {{100, 116}, {100, 100}, {{100, 100}, {100, 116}}},
        {{100, 115}, {100, 100}, {{100, 115}}},
        {{100, 100}, {84, 115}, {{84, 115}, {100, 100}}},
        {{100, 100}, {84, 116}, {{100, 100}, {84, 116}}},
        {{50, 114}, {100, 100}, {{50, 114}, {100, 100}}},
        {{50, 115}, {100, 100}, {{100, 100}, {50, 115}}},
    };
    for (const auto& c : cases) {
        const imva::OMRMark marks[] = {mark(c.first[0], c.first[1]), mark(c.second[0], c.second[1])};
        imva::OMRPoint points[8];
        const int32_t count = imva::OMRSortMarks(marks, 2, points, 8);
        std::vector<std::pair<int, int>> listed;
        for (int32_t i = 4; i < count; ++i) listed.push_back({points[i].x, points[i].y});
        EXPECT_EQ(listed, c.listed) << c.first[0] << "," << c.first[1] << " then " << c.second[0] << ","
                                    << c.second[1];
    }
}

TEST(OmrMarks, AnalysisThresholdNeverBelow128) {
    std::vector<uint8_t> dark(64 * 64, 40), out(64 * 64);
    for (int i = 0; i < 64 * 20; ++i) dark[i] = 90;
    int32_t w = 0, h = 0;
    uint8_t t = 0;
    imva::OMRMakeAnalysisImage(dark.data(), 64, 64, 64, 1, false, out.data(), &w, &h, &t);
    EXPECT_EQ(t, 128);
    EXPECT_EQ(w, 64);
    /* Half resolution: every second pixel of every second row, (b0 + b1) / 2. */
    std::vector<uint8_t> rgb(10 * 4 * 3);
    for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = uint8_t(i);
    imva::OMRMakeAnalysisImage(rgb.data(), 10, 4, 30, 3, true, out.data(), &w, &h, &t);
    EXPECT_EQ(w, 5);
    EXPECT_EQ(h, 2);
    EXPECT_EQ(out[1], (6 + 7) / 2);
    EXPECT_EQ(out[5], (60 + 61) / 2);
    /* Full-resolution colour: (3 c0 + 6 c1 + c2) / 10. */
    imva::OMRMakeAnalysisImage(rgb.data(), 10, 4, 30, 3, false, out.data(), &w, &h, &t);
    EXPECT_EQ(out[1], (3 * 3 + 6 * 4 + 5) / 10);
    const uint8_t bright[3] = {100, 200, 50};
    imva::OMRMakeAnalysisImage(bright, 1, 1, 3, 3, false, out.data(), &w, &h, &t);
    EXPECT_EQ(out[0], 155);
    /* The rounds stop once the threshold moves by 4 or less: 24 pixels of
     * 100, one of 170 and 19 of 250 start at 166, move by 5 to 171 (the
     * 170 changes class) and then by 3 to 174. */
    std::vector<uint8_t> levels(44, 100);
    levels[24] = 170;
    for (int i = 25; i < 44; ++i) levels[size_t(i)] = 250;
    imva::OMRMakeAnalysisImage(levels.data(), 44, 1, 44, 1, false, out.data(), &w, &h, &t);
    EXPECT_EQ(t, 174);
    /* A page of no pixels or no lines: the start value divides by at least
     * 1, both means are 0, and the threshold is its floor of 128. */
    for (const auto& size : {std::pair<int32_t, int32_t>{0, 4}, {10, 0}, {0, 0}}) {
        w = h = -1, t = 0;
        EXPECT_EQ(imva::OMRMakeAnalysisImage(rgb.data(), size.first, size.second, 30, 1, false, out.data(), &w, &h, &t), 0);
        EXPECT_EQ(t, 128) << size.first << " x " << size.second;
        EXPECT_EQ(w, size.first);
        EXPECT_EQ(h, size.second);
    }
}

TEST(OmrTransform, AgreesWithOpenCv) {
    const int quads[][16] = {
        {60, 60, 740, 60, 60, 940, 740, 940, 71, 52, 752, 77, 45, 931, 730, 960},
        {0, 0, 100, 0, 0, 100, 100, 100, 10, 5, 120, 8, 3, 110, 130, 140},
        {100, 200, 900, 180, 120, 1300, 950, 1290, 90, 210, 905, 200, 100, 1330, 960, 1300},
    };
    for (const auto& q : quads) {
        double h[9];
        imva::ImvaPerspectiveMatrix(q[0], q[1], q[2], q[3], q[4], q[5], q[6], q[7], q[8], q[9], q[10], q[11], q[12],
                                    q[13], q[14], q[15], h);
        std::vector<cv::Point2f> from, to;
        for (int k = 0; k < 4; ++k) from.push_back(cv::Point2f(float(q[2 * k]), float(q[2 * k + 1])));
        for (int k = 0; k < 4; ++k) to.push_back(cv::Point2f(float(q[8 + 2 * k]), float(q[9 + 2 * k])));
        const cv::Mat m = cv::getPerspectiveTransform(from, to);
        for (int y = 0; y <= 1000; y += 250)
            for (int x = 0; x <= 800; x += 200) {
                double tx, ty;
                imva::OMRTransform(h, x, y, &tx, &ty);
                std::vector<cv::Point2d> in = {cv::Point2d(x, y)}, out;
                cv::perspectiveTransform(in, out, m);
                EXPECT_NEAR(tx, out[0].x, 1e-6 * (1 + std::fabs(tx)));
                EXPECT_NEAR(ty, out[0].y, 1e-6 * (1 + std::fabs(ty)));
            }
    }
}

}  // namespace
