/* Outline tracing, labelling and the candidate boxes of boundary following,
 * against OpenCV's connected components. */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <opencv2/imgproc.hpp>
#include <random>
#include <set>
#include <tuple>
#include <vector>

#include "MCD/MCDBoundary.h"

namespace {

using namespace imva;

using BoxSet = std::set<std::tuple<int, int, int, int>>;

struct Labelled {
    int status = -1;
    MCDCandidates c;
    cv::Mat label;
    BoxSet boxes;
    ~Labelled() { MCDReleaseCandidates(c); }
};

/* Candidates of a framed eroded image; at 30 dpi and ratio 1 an outline must
 * be longer than 150 steps, and the 7-mm border strip is 8 pixels. */
void Find(const cv::Mat& eroded, Labelled& out, const cv::Mat* scale = nullptr, uint8_t single = 0) {
    out.label = cv::Mat(eroded.size(), CV_8U, cv::Scalar(0));
    cv::Mat bright(eroded.rows - 2, eroded.cols - 2, CV_8U, cv::Scalar(255));
    const cv::Mat& s = scale ? *scale : bright;
    NIDATA ni{};
    MCDBoundaryInputs in;
    in.erosion = eroded.data;
    in.label_width = eroded.cols;
    in.label_height = eroded.rows;
    in.label_image = out.label.data;
    in.resolution_x = in.resolution_y = 30;
    in.scale_image = s.data;
    in.scale_width = s.cols;
    in.scale_height = s.rows;
    in.single_doc = single;
    in.ni = &ni;
    MCDTimer entry, step;
    out.status = MCDFindCandidates(in, out.c, false, entry, step);
    for (int i = 0; i < out.c.count; ++i)
        out.boxes.insert({out.c.min_x[i], out.c.min_y[i], out.c.max_x[i], out.c.max_y[i]});
}

/* Random rotated rectangles, apart from each other and from the frame. */
cv::Mat RandomRectangles(int w, int h, int count, std::mt19937& rng) {
    cv::Mat m(h, w, CV_8U, cv::Scalar(0));
    std::vector<cv::Rect> taken;
    for (int tries = 0; tries < 400 && int(taken.size()) < count; ++tries) {
        const float rw = 45 + rng() % 120, rh = 40 + rng() % 100, a = float(rng() % 360);
        const cv::Point2f c(float(20 + rng() % (w - 40)), float(20 + rng() % (h - 40)));
        const cv::RotatedRect r(c, cv::Size2f(rw, rh), a);
        const cv::Rect b = r.boundingRect();
        if (b.x < 4 || b.y < 4 || b.br().x > w - 4 || b.br().y > h - 4) continue;
        const cv::Rect grown(b.x - 4, b.y - 4, b.width + 8, b.height + 8);
        if (std::any_of(taken.begin(), taken.end(), [&](const cv::Rect& t) { return (t & grown).area() > 0; })) continue;
        taken.push_back(b);
        cv::Point2f p[4];
        r.points(p);
        std::vector<cv::Point> poly;
        for (auto q : p) poly.push_back(cv::Point(cvRound(q.x), cvRound(q.y)));
        cv::fillConvexPoly(m, poly, cv::Scalar(255), cv::LINE_8);
    }
    return m;
}

cv::Mat Eroded(const cv::Mat& mark) {
    cv::Mat dil(mark.size(), CV_8U), ero(mark.size(), CV_8U);
    MCDDilation(mark.data, mark.cols, mark.rows, dil.data);
    MCDErosion(dil.data, mark.cols, mark.rows, ero.data);
    return ero;
}

TEST(MCDFindCandidates, BoxesEqualEightConnectedComponentsOnRandomRectangles) {
    std::mt19937 rng(2024);
    for (int page = 0; page < 25; ++page) {
        const cv::Mat eroded = Eroded(RandomRectangles(420, 380, 1 + page % 8, rng));
        cv::Mat cc, stats, centroids;
        const int n = cv::connectedComponentsWithStats(eroded, cc, stats, centroids, 8, CV_32S);
        /* A component counts when its outer border, followed pixel by pixel,
         * takes more than 150 steps. */
        std::vector<std::vector<cv::Point>> contours;
        cv::findContours(eroded.clone(), contours, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_NONE);
        std::vector<size_t> steps(size_t(n), 0);
        for (const auto& c : contours) steps[size_t(cc.at<int>(c[0]))] = c.size();
        BoxSet expect;
        for (int k = 1; k < n; ++k) {
            const int x = stats.at<int>(k, cv::CC_STAT_LEFT), y = stats.at<int>(k, cv::CC_STAT_TOP);
            const int w = stats.at<int>(k, cv::CC_STAT_WIDTH), h = stats.at<int>(k, cv::CC_STAT_HEIGHT);
            if (steps[size_t(k)] > 150) expect.insert({x, y, x + w - 1, y + h - 1});
        }
        Labelled got;
        Find(eroded, got);
        ASSERT_EQ(got.status, 0) << page;
        EXPECT_EQ(got.boxes, expect) << page;
        /* Labels lie on outlines: each labelled pixel is a document pixel with a background neighbour. */
        for (int y = 1; y < eroded.rows - 1; ++y)
            for (int x = 1; x < eroded.cols - 1; ++x) {
                if (got.label.at<uint8_t>(y, x) == 255) continue;
                ASSERT_EQ(eroded.at<uint8_t>(y, x), 255);
                const bool edge = !eroded.at<uint8_t>(y - 1, x) || !eroded.at<uint8_t>(y + 1, x) ||
                                  !eroded.at<uint8_t>(y, x - 1) || !eroded.at<uint8_t>(y, x + 1) ||
                                  !eroded.at<uint8_t>(y - 1, x - 1) || !eroded.at<uint8_t>(y - 1, x + 1) ||
                                  !eroded.at<uint8_t>(y + 1, x - 1) || !eroded.at<uint8_t>(y + 1, x + 1);
                ASSERT_TRUE(edge) << x << "," << y;
            }
    }
}

TEST(MCDFindCandidates, HolesShortOutlinesAndEmptyPages) {
    cv::Mat m(200, 240, CV_8U, cv::Scalar(0));
    cv::rectangle(m, cv::Rect(20, 20, 150, 120), cv::Scalar(255), cv::FILLED);
    cv::rectangle(m, cv::Rect(50, 50, 60, 50), cv::Scalar(0), cv::FILLED);  // a hole: its outline is traced too
    cv::rectangle(m, cv::Rect(190, 30, 20, 20), cv::Scalar(255), cv::FILLED);  // 80 steps: too short
    m.at<uint8_t>(180, 100) = 255;                                             // isolated pixel
    Labelled got;
    Find(m, got);
    ASSERT_EQ(got.status, 0);
    EXPECT_EQ(got.boxes, (BoxSet{{20, 20, 169, 139}}));
    EXPECT_EQ(got.label.at<uint8_t>(180, 100), 255);
    EXPECT_EQ(got.label.at<uint8_t>(30, 190), 255);

    for (auto size : {cv::Size(240, 200), cv::Size(4, 200)}) {
        Labelled none;
        Find(cv::Mat(size, CV_8U, cv::Scalar(size.width == 4 ? 255 : 0)), none);
        EXPECT_EQ(none.status, 1);
        EXPECT_EQ(none.c.min_x, nullptr);
        EXPECT_EQ(none.c.area_color, nullptr);
    }
}

TEST(MCDFindCandidates, DarkStripsAlongTheBorderGoUnlessTheirMiddleRowIsBright) {
    cv::Mat m(200, 240, CV_8U, cv::Scalar(0));
    cv::rectangle(m, cv::Rect(2, 40, 5, 100), cv::Scalar(255), cv::FILLED);  // columns 2 to 6: inside 8 pixels
    cv::rectangle(m, cv::Rect(60, 40, 100, 100), cv::Scalar(255), cv::FILLED);
    cv::Mat dark(198, 238, CV_8U, cv::Scalar(40));
    Labelled gone;
    Find(m, gone, &dark);
    EXPECT_EQ(gone.boxes, (BoxSet{{60, 40, 159, 139}}));
    /* Middle row of the strip: label row (40 + 139) / 2 = 89, scale row 88, columns 1 to 4. */
    dark.at<uint8_t>(88, 3) = 41;
    Labelled kept;
    Find(m, kept, &dark);
    EXPECT_EQ(kept.boxes, (BoxSet{{2, 40, 6, 139}, {60, 40, 159, 139}}));
}

TEST(MCDFindCandidates, SingleDocumentJoinsAllBoxes) {
    cv::Mat m(200, 240, CV_8U, cv::Scalar(0));
    cv::rectangle(m, cv::Rect(20, 20, 50, 50), cv::Scalar(255), cv::FILLED);
    cv::rectangle(m, cv::Rect(100, 30, 50, 60), cv::Scalar(255), cv::FILLED);
    cv::rectangle(m, cv::Rect(40, 120, 150, 50), cv::Scalar(255), cv::FILLED);
    Labelled got;
    Find(m, got, nullptr, 1);  // the minimum outline is then 30 steps
    ASSERT_EQ(got.status, 0);
    EXPECT_EQ(got.boxes, (BoxSet{{20, 20, 189, 169}}));
}

TEST(MCDFindCandidates, AtMost254OutlinesAreTraced) {
    /* 300 squares of 40 steps each; with the single-document flag every
     * outline over 30 steps counts, and the 255th is never labelled. */
    cv::Mat m(20 * 16 + 10, 20 * 20 + 10, CV_8U, cv::Scalar(0));
    for (int k = 0; k < 300; ++k)
        cv::rectangle(m, cv::Rect(5 + (k % 20) * 20, 5 + (k / 20) * 20, 11, 11), cv::Scalar(255), cv::FILLED);
    cv::Mat label(m.size(), CV_8U);
    Labelled got;
    Find(m, got, nullptr, 1);
    ASSERT_EQ(got.status, 0);
    /* Square 254 (row 12, column 14) carries no label. */
    EXPECT_EQ(got.label.at<uint8_t>(5 + 12 * 20, 5 + 14 * 20), 255);
    EXPECT_NE(got.label.at<uint8_t>(5 + 12 * 20, 5 + 13 * 20), 255);
}

/* Find with the inputs changed by `change` (the single-document flag set). */
void FindWith(const cv::Mat& eroded, Labelled& out, const std::function<void(MCDBoundaryInputs&)>& change) {
    out.label = cv::Mat(eroded.size(), CV_8U, cv::Scalar(0));
    const cv::Mat bright(eroded.rows - 2, eroded.cols - 2, CV_8U, cv::Scalar(255));
    NIDATA ni{};
    MCDBoundaryInputs in;
    in.erosion = eroded.data;
    in.label_width = eroded.cols, in.label_height = eroded.rows;
    in.label_image = out.label.data;
    in.resolution_x = in.resolution_y = 30;
    in.scale_image = bright.data, in.scale_width = bright.cols, in.scale_height = bright.rows;
    in.single_doc = 1;
    in.ni = &ni;
    change(in);
    MCDTimer entry, step;
    out.status = MCDFindCandidates(in, out.c, false, entry, step);
    for (int i = 0; i < out.c.count; ++i)
        out.boxes.insert({out.c.min_x[i], out.c.min_y[i], out.c.max_x[i], out.c.max_y[i]});
}

/* Option 20 on a dark lid: once a box has an ID card's size, boxes of at
 * most 26 by 26 are specks and go before the single document is joined. */
TEST(MCDFindCandidates, SpecksBesideAnIdCardGo) {
    struct Case {
        int cardWidth, speckWidth, option;
        bool speckKept;
    } cases[] = {
        {433, 27, 20, false},  /* card 432 across, speck 26 */
        {433, 28, 20, true},   /* speck 27 across */
        {434, 27, 20, true},   /* 433 across is no card */
        {433, 27, 0, true},    /* only option 20 */
    };
    for (const Case& k : cases) {
        cv::Mat m(320, 600, CV_8U, cv::Scalar(0));
        cv::rectangle(m, cv::Rect(20, 20, k.cardWidth, 251), cv::Scalar(255), cv::FILLED);
        cv::rectangle(m, cv::Rect(520, 100, k.speckWidth, 20), cv::Scalar(255), cv::FILLED);
        Labelled got;
        FindWith(m, got, [&](MCDBoundaryInputs& in) { in.option = k.option; });
        ASSERT_EQ(got.status, 0);
        const int right = k.speckKept ? 520 + k.speckWidth - 1 : 20 + k.cardWidth - 1;
        EXPECT_EQ(got.boxes, (BoxSet{{20, 20, right, 270}})) << k.cardWidth << " " << k.speckWidth << " " << k.option;
    }
}

/* One ID card wanted: boxes 434 or more across or down go, then the
 * reference box takes in the next ones while their union's perimeter is at
 * most 1614. */
TEST(MCDFindCandidates, OneIdCardKeepsTheBoxesOfACardSizedUnion) {
    struct Case {
        int otherX;
        std::tuple<int, int, int, int> box;
    } cases[] = {
        {340, {20, 150, 439, 349}},  /* union 419 x 199: perimeter 1236 */
        {700, {20, 150, 319, 349}},  /* union 779 x 199: too large, and the other box is smaller */
    };
    for (const Case& k : cases) {
        cv::Mat m(400, 840, CV_8U, cv::Scalar(0));
        cv::rectangle(m, cv::Rect(20, 20, 500, 100), cv::Scalar(255), cv::FILLED);  /* 499 across: goes */
        cv::rectangle(m, cv::Rect(20, 150, 300, 200), cv::Scalar(255), cv::FILLED);
        cv::rectangle(m, cv::Rect(k.otherX, 150, 100, 100), cv::Scalar(255), cv::FILLED);
        Labelled got;
        FindWith(m, got, [](MCDBoundaryInputs& in) { in.is_id_card = 1; });
        ASSERT_EQ(got.status, 0);
        EXPECT_EQ(got.boxes, BoxSet{k.box}) << k.otherX;
    }
}

/* A box takes in every pixel of its outline, also the first one met in
 * raster order when that lies above the start point: here the outline's top
 * pixel is in column W - 3, where no trace starts. */
TEST(MCDFindCandidates, ABoxHoldsAnOutlinePixelAboveItsStartPoint) {
    cv::Mat m(80, 100, CV_8U, cv::Scalar(0));
    cv::rectangle(m, cv::Rect(50, 20, 48, 41), cv::Scalar(255), cv::FILLED);
    m.at<uint8_t>(19, 97) = 255;
    Labelled got;
    Find(m, got);
    ASSERT_EQ(got.status, 0);
    EXPECT_EQ(got.boxes, (BoxSet{{50, 19, 97, 60}}));
}

}  // namespace
