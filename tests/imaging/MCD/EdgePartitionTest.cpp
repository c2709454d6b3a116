/* The first stages of the edge partition: contact points, edge fits,
 * contacts on the full-resolution image and the skew decision. */
#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <regex>
#include <string>
#include <opencv2/imgproc.hpp>
#include <vector>

#include "MCD/MCDBoundary.h"
#include "TempDir.h"
#include "core/ImvaDebug.h"
#include "MCD/MCDEdgePartition.h"

namespace {

using namespace imva;

/* A record of one document with its box, and the label image it lives in. */
struct Doc {
    cv::Mat label;
    std::vector<int> ints[9];
    std::vector<double> theta, corners[4];
    MCDCandidates c;
    MCDEdgeInputs in;
    NIDATA ni{};
    Doc(int w, int h, int x0, int y0, int x1, int y1, int value = 7) : label(h, w, CV_8U, cv::Scalar(255)) {
        for (auto& v : ints) v.assign(1, 0);
        theta.assign(1, 0);
        for (auto& v : corners) v.assign(4, 0);
        c.area_color = ints[0].data(), c.min_x = ints[1].data(), c.min_y = ints[2].data();
        c.max_x = ints[3].data(), c.max_y = ints[4].data(), c.str_x = ints[5].data(), c.str_y = ints[6].data();
        c.end_x = ints[7].data(), c.end_y = ints[8].data(), c.theta = theta.data();
        c.point_x = corners[0].data(), c.point_y = corners[1].data(), c.slope = corners[2].data();
        c.intercept = corners[3].data(), c.count = 1;
        c.area_color[0] = value;
        c.min_x[0] = x0, c.min_y[0] = y0, c.max_x[0] = x1, c.max_y[0] = y1;
        in.label_image = label.data;
        in.label_width = w, in.label_height = h;
        in.resolution_x = in.resolution_y = 100;
        in.ni = &ni;
    }
};

TEST(MCDEdgeContacts, UprightRectangleTouchesItsBoxAlongItsEdges) {
    Doc d(100, 70, 20, 10, 80, 50);
    cv::rectangle(d.label, cv::Point(20, 10), cv::Point(80, 50), cv::Scalar(7));
    d.label.at<uint8_t>(12, 21) = 9;  // another document's outline inside the box
    MCDEdgeState s(d.in, d.c, 0);
    ASSERT_EQ(MCDEdgeContacts(s), 0);
    const int expectPt[8][2] = {{20, 10}, {80, 10}, {80, 10}, {80, 50}, {80, 50}, {20, 50}, {20, 50}, {20, 10}};
    const int got[8][2] = {{s.pt_x[0], s.pt_y[0]}, {s.pt2_x[0], s.pt2_y[0]}, {s.pt_x[1], s.pt_y[1]},
                           {s.pt2_x[1], s.pt2_y[1]}, {s.pt_x[2], s.pt_y[2]}, {s.pt2_x[2], s.pt2_y[2]},
                           {s.pt_x[3], s.pt_y[3]}, {s.pt2_x[3], s.pt2_y[3]}};
    for (int k = 0; k < 8; ++k) {
        EXPECT_EQ(got[k][0], expectPt[k][0]) << k;
        EXPECT_EQ(got[k][1], expectPt[k][1]) << k;
    }
    const int widths[12] = {0, 0, 60, 0, 0, 40, 0, 0, 60, 0, 0, 40};
    for (int k = 0; k < 12; ++k) EXPECT_EQ(s.edge_width[k], widths[k]) << k;
}

TEST(MCDEdgeContacts, WholeMaskTakesEveryLabelAndAMissingContactFails) {
    Doc d(100, 70, 20, 10, 80, 50);
    cv::rectangle(d.label, cv::Point(20, 10), cv::Point(80, 50), cv::Scalar(7));
    d.label.at<uint8_t>(10, 15) = 255;
    d.label.at<uint8_t>(11, 20) = 9;
    d.in.whole_mask = 1;
    d.label.at<uint8_t>(10, 20) = 255;  // the corner pixel of label 7 goes; label 9 below it counts
    MCDEdgeState s(d.in, d.c, 0);
    ASSERT_EQ(MCDEdgeContacts(s), 0);
    EXPECT_EQ(s.pt_x[0], 21);
    EXPECT_EQ(s.pt_x[3], 20);
    EXPECT_EQ(s.pt2_y[3], 11);

    Doc lower(100, 70, 20, 10, 80, 50);
    cv::rectangle(lower.label, cv::Point(20, 31), cv::Point(80, 50), cv::Scalar(7));  // lower half only
    MCDEdgeState f(lower.in, lower.c, 0);
    EXPECT_EQ(MCDEdgeContacts(f), -1);
    EXPECT_EQ(lower.c.str_x[0], -1000);
    EXPECT_EQ(lower.c.str_y[0], -1000);
    EXPECT_EQ(lower.c.end_x[0], -10000);
    EXPECT_EQ(lower.c.end_y[0], -10000);
}

/* A filled rotated rectangle traced by boundary following, then measured. */
struct Traced {
    cv::Mat eroded, label;
    MCDCandidates c;
    MCDEdgeInputs in;
    NIDATA ni{};
    explicit Traced(double degrees, cv::Size2f size = {400, 300}) {
        eroded = cv::Mat(480, 560, CV_8U, cv::Scalar(0));
        const cv::RotatedRect r(cv::Point2f(280, 240), size, float(degrees));
        cv::Point2f p[4];
        r.points(p);
        std::vector<cv::Point> poly;
        for (auto q : p) poly.push_back(cv::Point(cvRound(q.x), cvRound(q.y)));
        cv::fillConvexPoly(eroded, poly, cv::Scalar(255));
        label = cv::Mat(eroded.size(), CV_8U);
        cv::Mat bright(eroded.rows - 2, eroded.cols - 2, CV_8U, cv::Scalar(255));
        MCDBoundaryInputs b;
        b.erosion = eroded.data;
        b.label_width = eroded.cols, b.label_height = eroded.rows;
        b.label_image = label.data;
        b.resolution_x = b.resolution_y = 100;
        b.ratio_x = b.ratio_y = 3;
        b.scale_image = bright.data, b.scale_width = bright.cols, b.scale_height = bright.rows;
        b.ni = &ni;
        MCDTimer e, st;
        EXPECT_EQ(MCDFindCandidates(b, c, false, e, st), 0);
        EXPECT_EQ(c.count, 1);
        in.label_image = label.data;
        in.label_width = label.cols, in.label_height = label.rows;
        in.resolution_x = in.resolution_y = 300;
        in.ni = &ni;
    }
    ~Traced() { MCDReleaseCandidates(c); }
};

/* The plan of each edge from the twelve edge widths alone (no document
 * pixel to sample): a run is usable from 41 on, and ties between a run's two
 * extents go the way each rule gives them. */
TEST(MCDEdgeFits, EachEdgeTakesItsPlanByTheWidths) {
    struct Case {
        std::vector<std::pair<int, int>> widths;  // index, value; the others 0
        const char* plans;                        // edges 0 to 3, "-" for none
    } cases[] = {
        {{}, "----"},
        {{{0, 41}, {1, 41}}, "Ac--Ac"},           /* edge 0 tie: columns; edge 3 likewise */
        {{{0, 42}, {1, 41}}, "Ar--Ar"},
        {{{0, 40}, {1, 41}}, "Ac--Ac"},
        {{{0, 40}, {1, 40}, {2, 41}}, "B---"},
        {{{2, 41}, {3, 41}, {4, 41}}, "BCc--"},    /* edge 1 tie: columns */
        {{{2, 41}, {3, 41}, {4, 42}}, "BCr--"},
        {{{3, 42}, {4, 41}}, "Cc---"},            /* edge 0 tie the other way: rows */
        {{{3, 41}, {4, 41}}, "Cr---"},
        {{{3, 40}, {4, 41}}, "Cr---"},
        {{{5, 41}, {6, 41}, {7, 41}}, "-DEr-"},    /* edge 2 tie: rows */
        {{{5, 41}, {6, 41}, {7, 42}}, "-DEc-"},
        {{{6, 41}, {7, 40}}, "-Er--"},
        {{{6, 41}, {7, 41}}, "-Ec--"},
        {{{8, 41}, {9, 41}, {10, 41}}, "--FGc"},   /* edge 3 tie: columns */
        {{{9, 41}, {10, 41}}, "--Gr-"},           /* edge 2 tie: rows */
        {{{9, 42}, {10, 41}}, "--Gc-"},
        {{{10, 41}, {11, 41}}, "--GrH"},
        {{{11, 40}}, "----"},
    };
    for (const Case& k : cases) {
        Doc d(100, 70, 20, 10, 80, 50);
        MCDEdgeState s(d.in, d.c, 0);
        for (const auto& [i, v] : k.widths) s.edge_width[i] = v;
        MCDEdgeFits(s);
        std::string got;
        for (const char* p : s.plan) got += *p ? p : "-";
        EXPECT_EQ(got, k.plans) << k.widths.size();
    }
}

TEST(MCDEdgeFits, UprightRectangleUsesTheContactsAndFitsExactLines) {
    Traced t(0);
    MCDEdgeState s(t.in, t.c, 0);
    ASSERT_EQ(MCDEdgeContacts(s), 0);
    MCDEdgeFits(s);
    EXPECT_EQ(std::string(s.plan[0]) + s.plan[1] + s.plan[2] + s.plan[3], "BDFH");
    EXPECT_EQ(s.slope[0], 0);
    EXPECT_EQ(s.slope[1], 1000);
    EXPECT_EQ(s.slope[2], 0);
    EXPECT_EQ(s.slope[3], 1000);
    EXPECT_EQ(s.intercept[0], s.min_y);
    EXPECT_EQ(s.intercept[1], s.max_x);
    EXPECT_EQ(s.intercept[2], s.max_y);
    EXPECT_EQ(s.intercept[3], s.min_x);
}

TEST(MCDEdgeFits, SkewedRectangleUsesTheCornerRunsAlongTheirLongerExtent) {
    for (auto [degrees, plans] : {std::pair{4.0, "ArCcErGc"}, {-4.0, "AcCrEcGr"}}) {
        Traced t(degrees);
        MCDEdgeState s(t.in, t.c, 0);
        ASSERT_EQ(MCDEdgeContacts(s), 0);
        MCDEdgeFits(s);
        EXPECT_EQ(std::string(s.plan[0]) + s.plan[1] + s.plan[2] + s.plan[3], plans) << degrees;
        /* The fitted lines follow the rectangle's edges: slopes tan and -1 / tan of the angle. */
        const double t4 = std::tan(degrees * M_PI / 180);
        for (int k = 0; k < 4; ++k) {
            const bool steep = std::fabs(s.slope[k]) > 1;
            const double want = steep ? -1 / t4 : t4;
            EXPECT_NEAR(std::atan(s.slope[k]), std::atan(want), 0.01) << degrees << " edge " << k;
        }
    }
}

TEST(MCDEdgeContactsOnRaw, SixEdgePixelsInARowMarkThePaper) {
    Doc d(100, 70, 20, 10, 80, 50);
    d.in.resolution_x = d.in.resolution_y = 254;  // one millimetre is 10 pixels
    cv::Mat raw(70, 100, CV_8U, cv::Scalar(0));
    cv::rectangle(raw, cv::Rect(30, 10, 50, 40), cv::Scalar(255), cv::FILLED);
    cv::rectangle(raw, cv::Rect(22, 5, 5, 2), cv::Scalar(255), cv::FILLED);  // a speck five pixels wide
    d.in.raw_image = raw.data, d.in.raw_width = 100, d.in.raw_height = 70;
    d.in.ratio_x = d.in.ratio_y = 1;
    MCDEdgeState s(d.in, d.c, 0);
    for (int k = 0; k < 4; ++k) s.pt_x[k] = s.pt2_x[k] = 50, s.pt_y[k] = s.pt2_y[k] = 30;
    s.pt_x[0] = 30, s.pt_y[0] = 10;
    s.pt_x[1] = 5, s.pt_y[1] = 60;  // a window of pure background
    MCDEdgeContactsOnRaw(s);
    EXPECT_EQ(s.pt_x[0], 35);
    EXPECT_EQ(s.pt_y[0], 10);
    EXPECT_EQ(s.pt_x[1], 5);
    EXPECT_EQ(s.pt_y[1], 60);
}

/* The skew decision on given fits. */
struct Fits {
    double slope[4], error[4];
};

struct Decided {
    double angle;
    int flags[4];
    int maybeWrong;
    bool upright;
};

Decided Decide(const Fits& f) {
    Doc d(100, 70, 20, 10, 80, 50);
    MCDEdgeState s(d.in, d.c, 0);
    for (int k = 0; k < 4; ++k) s.slope[k] = f.slope[k], s.error[k] = f.error[k];
    s.pt_y[0] = 12, s.pt2_y[0] = 11, s.pt_y[1] = 13;
    MCDEdgeSkewDecision(s);
    return {s.angle, {s.flag_theta_is_right[0], s.flag_theta_is_right[1], s.flag_theta_is_right[2],
                      s.flag_theta_is_right[3]},
            s.AngleMaybeWrong, s.uprightBox};
}

double H(double a) { return -std::tan(a); }      // slope of an edge at angle a, near horizontal
double V(double a) { return 1 / std::tan(a); }   // the same, near vertical

TEST(MCDEdgeSkewDecision, WorkedRows) {
    struct Case {
        const char* what;
        Fits f;
        double angle;
        int flags[4];
        int maybeWrong;
        bool upright;
    };
    const double a4 = (0.0501 + 0.0503 + 0.0507) / 3;
    const double c01 = (0.05 / 60 + 0.052 / 15) / (1 / 60.0 + 1 / 15.0);
    const Case cases[] = {
        {"clean skew", {{H(0.05), V(0.05), H(0.05), V(0.05)}, {1, 2, 3, 4}}, 0.05, {1, 1, 1, 1}, 0, false},
        {"errors above 45", {{H(0.05), V(0.05), H(0.05), V(0.05)}, {46, 50, 60, 70}}, 0, {0, 0, 0, 0}, 0, true},
        {"upright box", {{0, 1000, 0, 1000}, {1, 1, 1, 1}}, 0, {0, 0, 0, 0}, 0, true},
        {"two upright, others disagree, poor", {{0, 1000, H(0.03), V(0.04)}, {1, 1, 17, 20}}, 0, {0, 0, 0, 0}, 0, true},
        {"two upright, others disagree", {{0, 1000, H(0.03), V(0.04)}, {1, 1, 10, 20}}, 0.03, {0, 0, 1, 0}, 0, false},
        {"set A triple", {{H(0.05), V(0.0501), H(0.0503), V(0.0507)}, {60, 10, 10, 10}}, a4, {0, 1, 1, 1}, 0, false},
        {"set B, one good edge", {{H(0.05), V(0.05), H(0.05), H(0.08)}, {7.9, 9, 9, 3}}, 0.05, {1, 0, 0, 0}, 0, false},
        {"set B, three edges", {{H(0.05), V(0.05), H(0.05), H(0.08)}, {9, 9, 9, 3}}, 0.05, {1, 1, 1, 0}, 0, false},
        {"set B, opposite pair", {{H(0.15), V(0.18), H(0.15), H(0.3)}, {0.3, 49.9, 49.9, 30}}, 0.15, {1, 0, 1, 0}, 0,
         false},
        {"set C", {{H(0.05), V(0.052), H(0.2), V(0.2)}, {60, 15, 30, 30}}, c01, {1, 1, 0, 0}, 0, false},
        {"set C needs an error under 16: the edge of least error", {{H(0.05), V(0.052), H(0.2), V(0.2)}, {60, 16, 30, 30}},
         0.052, {0, 1, 0, 0}, 1, false},
        {"no right corner", {{H(0.05), H(0.1), H(0.2), H(0.3)}, {17, 30, 30, 30}}, 0.05, {1, 0, 0, 0}, 1, false},
        {"no right corner, poor", {{H(0.05), H(0.1), H(0.2), H(0.3)}, {25, 25, 25, 25}}, 0, {0, 0, 0, 0}, 0, true},
    };
    for (const Case& c : cases) {
        const Decided d = Decide(c.f);
        EXPECT_NEAR(d.angle, c.angle, 1e-12) << c.what;
        for (int k = 0; k < 4; ++k) EXPECT_EQ(d.flags[k], c.flags[k]) << c.what << " flag " << k;
        EXPECT_EQ(d.maybeWrong, c.maybeWrong) << c.what;
        EXPECT_EQ(d.upright, c.upright) << c.what;
    }
}

TEST(MCDEdgeSkewDecision, SmallErrorsWeighAsHalfAndTheUprightBoxComesFromTheContacts) {
    const Decided d = Decide({{H(0.05), V(0.052), H(0.05), V(0.052)}, {0.3, 0.5, 1, 1}});
    EXPECT_NEAR(d.angle, (0.05 / 0.5 + 0.052 / 0.5 + 0.05 + 0.052) / 6, 1e-12);

    Doc doc(100, 70, 20, 10, 80, 50);
    MCDEdgeState s(doc.in, doc.c, 0);
    const int px[4] = {21, 80, 78, 20}, py[4] = {12, 14, 50, 47}, p2x[4] = {79, 81, 22, 19}, p2y[4] = {11, 49, 51, 13};
    for (int k = 0; k < 4; ++k) {
        s.pt_x[k] = px[k], s.pt_y[k] = py[k], s.pt2_x[k] = p2x[k], s.pt2_y[k] = p2y[k];
        s.slope[k] = k % 2 ? 1000 : 0, s.error[k] = 1;
    }
    doc.c.theta[0] = 0.3;
    MCDEdgeSkewDecision(s);
    EXPECT_TRUE(s.uprightBox);
    EXPECT_EQ(doc.c.theta[0], 0);
    EXPECT_EQ(s.intercept[0], 11);  // smallest of pt_y[0], pt2_y[0], pt_y[1]
    EXPECT_EQ(s.intercept[1], 81);  // largest of pt_x[1], pt2_x[1], pt_x[2]
    EXPECT_EQ(s.intercept[2], 51);  // largest of pt_y[2], pt2_y[2], pt_y[3]
    EXPECT_EQ(s.intercept[3], 19);  // smallest of pt_x[3], pt2_x[3], pt_x[0]
}

}  // namespace

namespace {

TEST(MCDRangeOfCorners, WorkedRanges) {
    struct Case {
        const char* what;
        double cx[4], cy[4], T;
        int range[4];
    };
    const Case cases[] = {
        {"skewed 140 x 88", {52.47, 192.0, 187.56, 48.03}, {42.85, 50.0, 136.57, 129.41}, 0.0512, {55, 40, 195, 128}},
        {"upright box", {189, 189, 50, 50}, {46, 133, 133, 46}, 0, {50, 46, 190, 134}},
        {"end 99.5, start 10.49", {99.5, 99.5, 10.49, 10.49}, {10.49, 99.5, 99.5, 10.49}, 0, {10, 10, 101, 101}},
        {"end at the last column", {199, 199, 10, 10}, {10, 99.2, 99.2, 10}, 0, {10, 10, 199, 100}},
        {"no side pair", {10, 30, 60, 90}, {5, 5, 80, 80}, 0, {10, 5, 91, 81}},
    };
    for (const Case& c : cases) {
        int r[4];
        MCDRangeOfCorners(c.cx, c.cy, c.T, 5, 199, 149, &r[0], &r[1], &r[2], &r[3]);
        for (int k = 0; k < 4; ++k) EXPECT_EQ(r[k], c.range[k]) << c.what << " " << k;
    }
}

TEST(MCDEdgeRange, ExactRectangleAtTheAngleAndItsCorners) {
    Doc d(100, 70, 20, 10, 80, 50);
    cv::Mat raw(70 * 3, 100 * 3, CV_8U, cv::Scalar(0));
    d.in.raw_image = raw.data, d.in.raw_width = raw.cols, d.in.raw_height = raw.rows;
    d.in.ratio_x = d.in.ratio_y = 3;
    d.in.resolution_x = d.in.resolution_y = 300;
    MCDEdgeState s(d.in, d.c, 0);
    /* Contact points of a rectangle turned by 0.05 (full resolution). */
    const double a = 0.05, ca = std::cos(a), sa = std::sin(a);
    const double X0 = 80, Y0 = 50, Wd = 150, Hd = 90;
    const double corner[4][2] = {{X0, Y0}, {X0 + Wd * ca, Y0 - Wd * sa}, {X0 + Wd * ca + Hd * sa, Y0 - Wd * sa + Hd * ca},
                                 {X0 + Hd * sa, Y0 + Hd * ca}};
    /* top contact at the highest corner (1), right at 2, bottom at 3, left at 0 */
    const int top = 1, right = 2, bottom = 3, left = 0;
    const int ends[4] = {top, right, bottom, left};
    for (int k = 0; k < 4; ++k) {
        s.pt_x[k] = s.pt2_x[k] = int(corner[ends[k]][0]);
        s.pt_y[k] = s.pt2_y[k] = int(corner[ends[k]][1]);
    }
    s.angle = a;
    s.flag_theta_is_right[0] = 1;
    s.slope[0] = -0.05;
    EXPECT_FALSE(MCDEdgeRange(s));
    EXPECT_DOUBLE_EQ(s.slope[0], -std::tan(a));
    EXPECT_DOUBLE_EQ(s.slope[2], -std::tan(a));
    EXPECT_DOUBLE_EQ(s.slope[1], 1 / std::tan(a));
    EXPECT_DOUBLE_EQ(s.slope[3], 1 / std::tan(a));
    EXPECT_DOUBLE_EQ(d.c.theta[0], -a);
    /* The corners form a rectangle: opposite sides equally long, diagonals equal. */
    const double* px = d.c.point_x;
    const double* py = d.c.point_y;
    const auto len = [&](int i, int j) { return std::hypot(px[i] - px[j], py[i] - py[j]); };
    EXPECT_NEAR(len(0, 1), len(2, 3), 1e-6);
    EXPECT_NEAR(len(1, 2), len(3, 0), 1e-6);
    EXPECT_NEAR(len(0, 2), len(1, 3), 1e-6);
    /* The box is carried to the full resolution (nothing to trim on a black image). */
    EXPECT_EQ(d.c.min_x[0], 60);
    EXPECT_EQ(d.c.max_y[0], 150);
}

/* At a small angle each intercept is the extreme over its set of contact
 * points: the left edge's over the right and left contacts and the bottom
 * contact's second end. That end, put left of the left contact, decides it. */
TEST(MCDEdgeRange, SmallAnglesTakeEachInterceptOverItsWholeSet) {
    Doc d(100, 70, 20, 10, 80, 50);
    cv::Mat raw(70 * 3, 100 * 3, CV_8U, cv::Scalar(0));
    d.in.raw_image = raw.data, d.in.raw_width = raw.cols, d.in.raw_height = raw.rows;
    d.in.ratio_x = d.in.ratio_y = 3;
    d.in.resolution_x = d.in.resolution_y = 300;
    const int px[4] = {200, 232, 90, 80}, py[4] = {48, 100, 142, 60}, p2x[4] = {100, 233, 70, 81}, p2y[4] = {49, 70, 141, 120};
    for (const double a : {0.01, 0.02}) {
        MCDEdgeState s(d.in, d.c, 0);
        for (int k = 0; k < 4; ++k) s.pt_x[k] = px[k], s.pt_y[k] = py[k], s.pt2_x[k] = p2x[k], s.pt2_y[k] = p2y[k];
        s.angle = a;
        s.flag_theta_is_right[0] = 1;
        s.slope[0] = -a;
        MCDEdgeRange(s);
        const auto c = [&](int x, int y) { return y - s.slope[3] * x; };
        double best = c(px[1], py[1]);
        for (const double v : {c(p2x[1], p2y[1]), c(px[3], py[3]), c(p2x[3], p2y[3])}) best = std::max(best, v);
        const double withEnd = std::max(best, c(p2x[2], p2y[2]));
        ASSERT_NE(withEnd, best) << a;
        EXPECT_DOUBLE_EQ(s.intercept[3], withEnd) << a;
    }
}

/* At small angles the perpendicular edges are steep and a corner on a steep
 * edge takes the x of a contact point by that edge's slope. Corner 3 (left
 * edge 3 and top edge 0): a steep edge 3 takes the left contact's upper end
 * (slope above 0) or the top contact's left end (below 0); a steep edge 0
 * the bottom contact's left end or the left contact's lower end. */
TEST(MCDEdgeRange, ACornerOnASteepEdgeTakesTheXOfItsContactPoint) {
    Doc d(100, 70, 20, 10, 80, 50);
    cv::Mat raw(70 * 3, 100 * 3, CV_8U, cv::Scalar(0));
    d.in.raw_image = raw.data, d.in.raw_width = raw.cols, d.in.raw_height = raw.rows;
    d.in.ratio_x = d.in.ratio_y = 3;
    d.in.resolution_x = d.in.resolution_y = 300;
    const int px[4] = {71, 232, 226, 64}, py[4] = {50, 52, 140, 138}, p2x[4] = {228, 233, 67, 62}, p2y[4] = {49, 139, 141, 53};
    struct Case {
        double angle, fitted; /* the fitted slope of edge 0, the trusted one */
        bool edge3Steep;
        int x;                /* corner 3's x */
    };
    const Case cases[] = {
        {0.005, -0.005, true, p2x[3]},  /* edges 1 and 3 at +200 */
        {-0.005, 0.005, true, px[0]},   /* edges 1 and 3 at -200 */
        {0.005, 200, false, p2x[2]},    /* edges 0 and 2 at +200 */
        {-0.005, -200, false, px[3]},   /* edges 0 and 2 at -200 */
    };
    for (const Case& c : cases) {
        MCDEdgeState s(d.in, d.c, 0);
        for (int k = 0; k < 4; ++k) s.pt_x[k] = px[k], s.pt_y[k] = py[k], s.pt2_x[k] = p2x[k], s.pt2_y[k] = p2y[k];
        s.angle = c.angle;
        s.flag_theta_is_right[0] = 1;
        s.slope[0] = c.fitted;
        MCDEdgeRange(s);
        const int steep = c.edge3Steep ? 3 : 0, other = c.edge3Steep ? 0 : 3;
        ASSERT_GE(std::fabs(s.slope[steep]), 130) << c.angle << " " << c.fitted;
        ASSERT_LT(std::fabs(s.slope[other]), 130) << c.angle << " " << c.fitted;
        /* Read before the trim and the range, which leave the corners alone. */
        EXPECT_EQ(d.c.point_x[3], c.x) << c.angle << " " << c.fitted;
        EXPECT_DOUBLE_EQ(d.c.point_y[3], s.intercept[other] + c.x * s.slope[other]) << c.angle << " " << c.fitted;
    }
}

TEST(MCDEdgeRange, Option20OnALightLidAnswersTheClampedBox) {
    Doc d(100, 70, 2, 10, 80, 68);
    d.ni.InImage.BackgroundColor = 255;
    d.in.option = 20;
    cv::Mat raw(70, 100, CV_8U, cv::Scalar(0));
    d.in.raw_image = raw.data, d.in.raw_width = 100, d.in.raw_height = 70;
    d.in.ratio_x = d.in.ratio_y = 1;
    MCDEdgeState s(d.in, d.c, 0);
    s.pt_x[0] = 10;
    EXPECT_TRUE(MCDEdgeRange(s));
    EXPECT_EQ(d.c.theta[0], 0);
    EXPECT_EQ(d.c.str_x[0], 0);  // 2 is within 5 pixels of the border
    EXPECT_EQ(d.c.str_y[0], 10);
    EXPECT_EQ(d.c.end_x[0], 80);
    EXPECT_EQ(d.c.end_y[0], 69);
}

}  // namespace

namespace {

TEST(MCDEdgeIdCard, ASingleCardAt60DpiIsWidenedToTheCardSize) {
    Doc d(100, 70, 20, 10, 80, 50);
    d.in.resolution_x = d.in.resolution_y = 60;
    d.in.is_id_card = 1, d.in.id_card_flag = 1, d.in.whole_mask = 1;
    d.c.str_x[0] = 39, d.c.str_y[0] = 27, d.c.end_x[0] = 230, d.c.end_y[0] = 140;
    d.c.theta[0] = 0.047583;
    MCDEdgeState s(d.in, d.c, 0);
    ASSERT_TRUE(MCDEdgeIdCard(s));
    EXPECT_EQ(d.c.str_x[0], 33);
    EXPECT_EQ(d.c.str_y[0], 20);
    EXPECT_EQ(d.c.end_x[0], 236);
    EXPECT_EQ(d.c.end_y[0], 147);
    const double corners[4][2] = {{32, 21}, {25, 148}, {234, 31}, {228, 158}};
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(d.c.point_x[k], corners[k][0]) << k;
        EXPECT_EQ(d.c.point_y[k], corners[k][1]) << k;
    }
    EXPECT_EQ(d.c.min_x[0], 25);
    EXPECT_EQ(d.c.max_y[0], 158);
    EXPECT_DOUBLE_EQ(d.c.theta[0], 0.047583);

    /* Not a single page: no widening. */
    Doc many(100, 70, 20, 10, 80, 50);
    many.in.resolution_x = many.in.resolution_y = 60;
    many.in.is_id_card = 1, many.in.id_card_flag = 1, many.in.whole_mask = 0;
    many.c.str_x[0] = 39, many.c.str_y[0] = 27, many.c.end_x[0] = 230, many.c.end_y[0] = 140;
    MCDEdgeState m(many.in, many.c, 0);
    EXPECT_FALSE(MCDEdgeIdCard(m));
    EXPECT_EQ(many.c.str_x[0], 39);
}

TEST(MCDEdgeSamples, SourceRectangleOfTheFineVariant) {
    for (int dpi : {150, 100}) {
        Doc d(120, 90, 24, 22, 96, 68);
        cv::Mat raw(180, 240, CV_8U, cv::Scalar(0));
        d.in.raw_image = raw.data, d.in.raw_width = 240, d.in.raw_height = 180;
        d.in.ratio_x = d.in.ratio_y = 2;
        d.in.resolution_x = d.in.resolution_y = uint16_t(dpi);
        MCDEdgeState s(d.in, d.c, 0);
        s.work_step = 5;
        MCDEdgeSamples(s);
        if (dpi == 150) {
            EXPECT_EQ(s.SrcStrX, 42);
            EXPECT_EQ(s.SrcStrY, 38);
            EXPECT_EQ(s.SrcEndX, 198);
            EXPECT_EQ(s.SrcEndY, 142);
        } else {
            EXPECT_EQ(s.SrcStrX, 38);
            EXPECT_EQ(s.SrcStrY, 34);
            EXPECT_EQ(s.SrcEndX, 202);
            EXPECT_EQ(s.SrcEndY, 146);
        }
        EXPECT_EQ(s.samples, 0);  // nothing brighter than the gray limit on a black page
    }
}

/* The fine scan's test shortens to two bright pixels (or a step) only on
 * a line's last four pixels: with four pixels still to come the full test
 * holds, and two bright pixels followed by dark ones are no sample. */
TEST(MCDEdgeSamples, TheShortTestHoldsOnlyOnTheLastFourPixelsOfALine) {
    for (const int lastBright : {200, 202}) {
        Doc d(120, 90, 24, 22, 96, 68);
        cv::Mat raw(180, 240, CV_8U, cv::Scalar(0));
        d.in.raw_image = raw.data, d.in.raw_width = 240, d.in.raw_height = 180;
        d.in.ratio_x = d.in.ratio_y = 2;
        d.in.resolution_x = d.in.resolution_y = 150;
        MCDEdgeState s(d.in, d.c, 0);
        s.work_step = 5;
        s.diff_gradient = 40;
        /* Row 80 is scanned from column 38 to 202; columns 199 up are never scanned themselves. */
        raw(cv::Rect(199, 80, lastBright - 198, 1)).setTo(200);
        MCDEdgeSamples(s);
        if (lastBright == 200) {
            EXPECT_EQ(s.samples, 0);
        } else {
            /* Four bright pixels after column 198, a step into them: the sample is the first. */
            ASSERT_EQ(s.samples, 1);
            EXPECT_EQ(s.sample_x[0], 199);
            EXPECT_EQ(s.sample_y[0], 80);
        }
    }
}

}  // namespace

namespace {

/* The upright path: an edge whose fit lies inside the box and whose contact
 * ends reach the image border moves onto the inner end when the strip
 * between the ends is background. */
TEST(MCDEdgeRange, UprightEdgeMovesOntoTheInnerContactOverBackground) {
    struct Case {
        int strip;        // gray between the fitted right edge and the box
        int topEnd;       // y of the right end of the upper contact
        int background;   // background_in
        double fitted;    // the right edge's fitted intercept
        bool moves;
    } cases[] = {
        {0, 1, 0, 72, true},     {29, 1, 0, 72, true},    {30, 1, 0, 72, false},  // all three lines below 30
        {200, 1, 0, 72, false},  {0, 11, 0, 72, true},    {0, 12, 0, 72, false},  // within 3 mm (11.8 px) of the top
        {59, 1, 40, 72, true},   {60, 1, 40, 72, false},                          // at most background_in + 19
        {0, 1, 200, 72, false},                                                   // a light lid: nothing moves
        {0, 1, 0, 76, true},     {0, 1, 0, 77, false},                            // the fit 0.8 mm (3 px) inside the box
    };
    for (const Case& k : cases) {
        Doc d(100, 200, 20, 0, 80, 150);
        cv::Mat raw(200, 100, CV_8U, cv::Scalar(0));
        raw(cv::Rect(20, 0, 51, 151)).setTo(200);
        raw(cv::Rect(71, 0, 10, 151)).setTo(k.strip);
        d.in.raw_image = raw.data, d.in.raw_width = 100, d.in.raw_height = 200;
        d.in.background_in = uint8_t(k.background);
        MCDEdgeState s(d.in, d.c, 0);
        s.angle = 0;
        const double slope[4] = {0, 1000, 0, 1000}, intercept[4] = {0, k.fitted, 150, 20};
        for (int e = 0; e < 4; ++e) s.slope[e] = slope[e], s.intercept[e] = intercept[e];
        const int pts[8][2] = {{20, 0}, {80, k.topEnd}, {80, 5}, {70, 150}, {70, 150}, {20, 150}, {20, 150}, {20, 0}};
        for (int e = 0; e < 4; ++e) {
            s.pt_x[e] = pts[2 * e][0], s.pt_y[e] = pts[2 * e][1];
            s.pt2_x[e] = pts[2 * e + 1][0], s.pt2_y[e] = pts[2 * e + 1][1];
        }
        MCDEdgeRange(s);
        const std::string what = "strip " + std::to_string(k.strip) + " end " + std::to_string(k.topEnd) + " bg " +
                                 std::to_string(k.background) + " fit " + std::to_string(k.fitted);
        EXPECT_EQ(d.c.intercept[1], k.moves ? 70 : k.fitted) << what;
        EXPECT_EQ(s.pt2_x[0], k.moves ? 70 : 80) << what;
        EXPECT_EQ(s.pt_x[2], 70) << what;
        /* The other edges lie on their box sides and stay. */
        EXPECT_EQ(d.c.intercept[3], 20) << what;
        EXPECT_EQ(d.c.intercept[0], 0) << what;
    }
}

/* A nearly upright document measured with samples on four straight sides
 * (one every 5 pixels) plus the given extra samples. */
struct Searched {
    Doc d;
    cv::Mat raw;
    MCDEdgeState s;
    Searched(int w, int h, cv::Rect doc, const std::vector<cv::Point>& extra, double marginLeft = 0)
        : d(w, h, doc.x, doc.y, doc.x + doc.width, doc.y + doc.height),
          raw(h, w, CV_8U, cv::Scalar(0)),
          s((init(w, h, marginLeft), d.in), d.c, 0) {
        const int x0 = doc.x, y0 = doc.y, x1 = doc.x + doc.width, y1 = doc.y + doc.height;
        d.c.str_x[0] = x0, d.c.str_y[0] = y0, d.c.end_x[0] = x1, d.c.end_y[0] = y1;
        s.SrcStrX = x0, s.SrcStrY = y0, s.SrcEndX = x1, s.SrcEndY = y1;
        s.diff_gradient = 40;
        for (int y = y0 + 10; y <= y1 - 10; y += 5) add(x0, y), add(x1, y);
        for (int x = x0 + 10; x <= x1 - 10; x += 5) add(x, y0), add(x, y1);
        for (const cv::Point& p : extra) add(p.x, p.y);
    }
    void init(int w, int h, double marginLeft) {
        d.in.raw_image = raw.data, d.in.raw_width = w, d.in.raw_height = h;
        d.in.whole_mask = 1;
        d.in.margin_left = marginLeft;
    }
    void add(int x, int y) {
        s.sample_x[s.samples] = x, s.sample_y[s.samples] = y;
        ++s.samples;
    }
};

/* Check block 1: the left side moves out onto a tab of paper whose samples
 * the side modes outvoted, when the tab is bright enough. */
TEST(MCDEdgeRotationSearch, SideMovesOutOntoBrightSamplesOfASingleDocument) {
    struct Case {
        int tab;  // gray of the tab
        int angleOnly, wholeMask;
        int left;
    } cases[] = {
        {200, 0, 1, 30}, {200, 0, 2, 30},  // a single document: the tab counts
        {200, 1, 1, 40},                   // detection only: no move
        {40, 0, 1, 40},                    // the tab's edge pixel not above the gray limit
        {80, 0, 1, 40}, {81, 0, 1, 30},    // the paper inside above 80 for a move of at most 100
    };
    for (const Case& k : cases) {
        Searched t(200, 150, cv::Rect(40, 20, 130, 110), {{30, 60}, {30, 62}, {30, 64}});
        t.raw(cv::Rect(40, 20, 131, 111)).setTo(200);
        t.raw(cv::Rect(30, 58, 12, 13)).setTo(k.tab);  // the 35 pixels inside lie on the tab
        t.d.in.angle_only = k.angleOnly, t.d.in.whole_mask = uint8_t(k.wholeMask);
        MCDEdgeRotationSearch(t.s);
        EXPECT_EQ(t.d.c.str_x[0], k.left) << k.tab << " " << k.angleOnly << " " << k.wholeMask;
        EXPECT_EQ(t.d.c.str_y[0], 20);
        EXPECT_EQ(t.d.c.end_x[0], 170);
        EXPECT_EQ(t.d.c.end_y[0], 130);
        EXPECT_EQ(t.d.c.theta[0], 0);
    }
}

/* Check block 2: a document in the left margin strip runs off the image
 * when the border column is bright along it and dark beyond it; a side that
 * reached past background into the strip goes back to the measured range. */
TEST(MCDEdgeRotationSearch, SideAtTheLeftBorder) {
    struct Case {
        int paperFrom;  // first bright column of the document
        int side;       // where the left samples lie
        int measured;   // the left end of the measured range
        int left;
    } cases[] = {
        {0, 5, 5, 0},     // the border column is paper along the document: the side goes to the border
        {3, 5, 5, 5},     // the border column is background: it stays
        {20, 2, 20, 20},  // column 12 between the two is background: back to the measured range
        {2, 2, 20, 2},    // column 12 is paper: the side found stays
    };
    for (const Case& k : cases) {
        Searched t(200, 150, cv::Rect(k.side, 20, 170 - k.side, 110), {}, 10);
        t.raw(cv::Rect(k.paperFrom, 20, 171 - k.paperFrom, 111)).setTo(200);
        t.d.c.str_x[0] = k.measured;
        MCDEdgeRotationSearch(t.s);
        EXPECT_EQ(t.d.c.str_x[0], k.left) << k.paperFrom << " " << k.side << " " << k.measured;
        EXPECT_EQ(t.d.c.end_x[0], 170);
    }
}

/* Check block 2: a border column bright along the document and beyond it
 * marks a bright border; with the measured range inside the margin strip as
 * well, the side found stays (the mark sends a side back to the measured
 * range only where that range reaches the strip's inner line). */
TEST(MCDEdgeRotationSearch, ABrightBorderColumnLeavesASideInsideTheStrip) {
    Searched t(200, 150, cv::Rect(5, 20, 165, 110), {}, 10);
    t.raw(cv::Rect(5, 20, 166, 111)).setTo(200);
    t.raw(cv::Rect(0, 0, 1, 150)).setTo(200);
    t.d.c.str_x[0] = 3;
    MCDEdgeRotationSearch(t.s);
    EXPECT_EQ(t.d.c.str_x[0], 5);
    EXPECT_EQ(t.d.c.end_x[0], 170);
}

/* The outlier step: twelve samples 20 pixels left of the left side (more
 * than 8 % of them, beyond the side by more than a millimetre) take the side
 * out onto them. Only the samples held are walked: the unused entries of the
 * sample arrays would take the side to column 0 and the border check back to
 * the measured range. */
TEST(MCDEdgeRotationSearch, ManySamplesBeyondASideTakeItOutOntoThem) {
    std::vector<cv::Point> tab;
    for (int y = 40; y < 100; y += 5) tab.emplace_back(20, y);
    Searched t(200, 150, cv::Rect(40, 20, 130, 110), tab);
    t.d.in.angle_only = 1;  /* no check block 1 */
    MCDEdgeRotationSearch(t.s);
    EXPECT_EQ(t.d.c.theta[0], 0);
    EXPECT_EQ(t.d.c.str_x[0], 20);
    EXPECT_EQ(t.d.c.str_y[0], 20);
    EXPECT_EQ(t.d.c.end_x[0], 170);
    EXPECT_EQ(t.d.c.end_y[0], 130);
}

/* Without outline samples no rotation lines anything up: a single
 * document keeps its measured rotation and range (the last candidate of the
 * band would tilt it by up to 0.03). With samples on a straight upright
 * outline, candidates of equal counts keep the one at the measured
 * rotation. */
TEST(MCDEdgeRotationSearch, NoSamplesOrEqualCountsKeepTheMeasuredRotation) {
    Searched none(200, 150, cv::Rect(40, 20, 130, 110), {});
    none.s.samples = 0;
    none.d.c.theta[0] = 0.05;
    MCDEdgeRotationSearch(none.s);
    EXPECT_DOUBLE_EQ(none.d.c.theta[0], 0.05);
    EXPECT_EQ(none.d.c.str_x[0], 40);
    EXPECT_EQ(none.d.c.end_y[0], 130);
    Searched upright(200, 150, cv::Rect(40, 20, 130, 110), {});
    upright.raw(cv::Rect(40, 20, 131, 111)).setTo(200);
    MCDEdgeRotationSearch(upright.s);
    EXPECT_EQ(upright.d.c.theta[0], 0);
    EXPECT_EQ(upright.d.c.str_x[0], 40);
    EXPECT_EQ(upright.d.c.end_x[0], 170);
}

/* The search logs its band, the band's magnitudes twice, and the sides a
 * line each. */
TEST(MCDEdgeRotationSearch, TheBandAndTheSidesAreLoggedALineEach) {
    vexo_test::TempDir dir;
    DebugVarInitilize(3u, dir.path().c_str());
    Searched t(200, 150, cv::Rect(40, 20, 130, 110), {});
    t.raw(cv::Rect(40, 20, 131, 111)).setTo(200);
    MCDEdgeRotationSearch(t.s);
    DebugVarInitilize(0, "");
    const std::string log = vexo_test::ReadFile(dir.file("DebugLog.Log"));
    EXPECT_NE(log.find("\n fabs(RotateAngleStr)=0.030000\n  fabs(RotateAngleEnd)=0.030000\n \n"), std::string::npos);
    EXPECT_NE(log.find("\n abs(RotateAngleStr)=0.030000\n  abs(RotateAngleEnd)=0.030000\n \n"), std::string::npos);
    /* After the outlier step and after each check block: four sides, each under its own position. */
    for (const char* side : {"OriStrX=40", "OriStrY=20", "OriEndX=170", "OriEndY=130"}) {
        const std::regex line(std::string("\\]  \n  ") + side + "\n  ");
        EXPECT_EQ(std::distance(std::sregex_iterator(log.begin(), log.end(), line), std::sregex_iterator()), 3) << side;
    }
}

}  // namespace

namespace {

/* On a light lid the outline samples are the first pixels outside the lid's
 * band of levels, here a darker card on a lighter lid; the dark lid's test
 * (brighter than the limit) would take the lid itself. */
TEST(MCDEdgeSamples, OnALightLidTheSamplesLieOnTheOutline) {
    for (bool light : {true, false}) {
        Doc d(120, 90, 20, 15, 100, 75);
        d.ni.InImage.BackgroundColor = light ? 150 : 0;
        cv::Mat raw(180, 240, CV_8U, cv::Scalar(220));
        raw(cv::Rect(40, 30, 160, 120)).setTo(120);
        d.in.raw_image = raw.data, d.in.raw_width = 240, d.in.raw_height = 180;
        d.in.ratio_x = d.in.ratio_y = 2;
        d.in.resolution_x = d.in.resolution_y = 150;
        d.c.str_x[0] = 40, d.c.str_y[0] = 30, d.c.end_x[0] = 200, d.c.end_y[0] = 150;
        MCDEdgeState s(d.in, d.c, 0);
        s.diff_gradient = 200, s.diff_gradient_upper = 240;
        MCDEdgeSamples(s);
        ASSERT_GT(s.samples, 20) << light;
        int onOutline = 0;
        for (int i = 0; i < s.samples; ++i) {
            const int x = s.sample_x[i], y = s.sample_y[i];
            onOutline += std::abs(x - 40) <= 1 || std::abs(x - 199) <= 1 || std::abs(y - 30) <= 1 || std::abs(y - 149) <= 1;
        }
        if (light)
            EXPECT_EQ(onOutline, s.samples);
        else
            EXPECT_LT(onOutline, s.samples / 2);
    }
}

}  // namespace

namespace {

/* Check block 1 on a light lid: a side moves out by more than 10 pixels onto
 * a sample whose paper inside lies strictly within the lid's band; on a
 * dark lid the paper must be bright instead. */
TEST(MCDEdgeRotationSearch, LightLidSideMovesOntoPaperInsideTheBand) {
    struct Case {
        bool light;
        int tab, at;  // gray of the tab and its left edge
        int left;
    } cases[] = {
        {true, 220, 28, 28}, {true, 239, 28, 28}, {true, 240, 28, 40}, {true, 200, 28, 40},  // strictly inside
        {true, 220, 30, 40},                                                                 // a move of 10
        {false, 250, 28, 28}, {true, 250, 28, 40},
    };
    for (const Case& k : cases) {
        Searched t(200, 150, cv::Rect(40, 20, 130, 110), {{k.at, 60}, {k.at, 62}, {k.at, 64}});
        t.raw(cv::Rect(40, 20, 131, 111)).setTo(200);
        t.raw(cv::Rect(k.at, 58, 12, 13)).setTo(k.tab);
        if (k.light) t.s.light = true, t.s.diff_gradient = 200, t.s.diff_gradient_upper = 240;
        MCDEdgeRotationSearch(t.s);
        EXPECT_EQ(t.d.c.str_x[0], k.left) << k.light << " " << k.tab << " " << k.at;
        EXPECT_EQ(t.d.c.end_x[0], 170);
    }
}

}  // namespace
