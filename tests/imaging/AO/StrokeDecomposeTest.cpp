/* The anticlockwise stroke decomposition of thin-line images. */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "AO/AOStroke.h"

using namespace imva;

namespace {

/* A thin-line image of C columns and R rows (stride C + 1), all one label. */
struct Lines {
    int32_t C, R, S;
    std::vector<uint8_t> scan, label;
    Lines(int32_t columns, int32_t rows)
        : C(columns), R(rows), S(columns + 1), scan(size_t(S) * size_t(R), 0), label(scan.size(), 1) {}
    uint8_t& At(int32_t r, int32_t c) { return scan[size_t(r) * size_t(S) + size_t(c)]; }
    void Line(int32_t r0, int32_t c0, int32_t r1, int32_t c1) {
        const int32_t n = std::max(std::abs(r1 - r0), std::abs(c1 - c0));
        for (int32_t k = 0; k <= n; ++k)
            At(r0 + (n ? (r1 - r0) * k / n : 0), c0 + (n ? (c1 - c0) * k / n : 0)) = 255;
    }
};

struct Decomposed {
    std::vector<Stroke> strokes = std::vector<Stroke>(kStrokeRecords);
    AOWord word;
    int32_t count = -1;
    explicit Decomposed(Lines& l) {
        std::memset(strokes.data(), 0, strokes.size() * sizeof(Stroke));
        StrokeDecomposeMaxDist(l.label.data(), l.scan.data(), strokes.data(), &count, &word, l.C, l.R, l.S);
    }
};

}  // namespace

TEST(StrokeDecompose, IsolatedPixelAndFirstRow) {
    Lines l(20, 20);
    l.At(5, 5) = 255;  /* no neighbour */
    l.At(0, 9) = 255;  /* first row: the trace ends before its first step */
    l.At(1, 9) = 255;
    const Decomposed d(l);
    EXPECT_EQ(d.count, 0);
    EXPECT_EQ(l.At(5, 5), 20);
    EXPECT_EQ(l.At(0, 9), 20);
    /* the pixel below is a seed of its own, with nothing to step to */
    EXPECT_EQ(l.At(1, 9), 20);
}

/* From its left end a horizontal line runs right until a pixel lies below,
 * then the trace turns down. */
TEST(StrokeDecompose, HorizontalTurnsDown) {
    Lines l(30, 30);
    l.Line(5, 3, 5, 12);
    l.Line(6, 12, 10, 12);
    const Decomposed d(l);
    ASSERT_GE(d.count, 1);
    const Stroke& s = d.strokes[0];
    ASSERT_EQ(s.point_count, 15);
    for (int k = 0; k < 10; ++k) {
        EXPECT_EQ(s.list_x[k], 5);
        EXPECT_EQ(s.list_y[k], 3 + k);
    }
    EXPECT_EQ(s.list_x[14], 10);
    EXPECT_EQ(s.list_y[14], 12);
    for (int c = 4; c <= 12; ++c) EXPECT_EQ(l.At(5, c), 128);
    EXPECT_EQ(l.At(5, 3), 60);
}

/* A vertical stroke that a first trace leaves behind (it stops after the
 * first pixel of another label), continued by the next trace from the
 * pixel below its end: the earlier stroke takes the points and the count
 * does not grow. */
TEST(StrokeDecompose, ContinuesAnEarlierStroke) {
    Lines l(30, 40);
    l.Line(2, 10, 20, 10);
    for (int r = 5; r < 40; ++r)
        for (int c = 0; c < l.S; ++c) l.label[size_t(r) * size_t(l.S) + size_t(c)] = 2;
    const Decomposed d(l);
    ASSERT_EQ(d.count, 1);
    const Stroke& s = d.strokes[0];
    EXPECT_EQ(s.point_count, 19);
    EXPECT_EQ(s.list_x[0], 2);
    EXPECT_EQ(s.list_x[18], 20);
    EXPECT_EQ(s.max_x, 20);
    EXPECT_EQ(s.min_x, 2);
}

namespace {

/* One trace from the seed at (row, column) with no earlier strokes. */
int32_t TraceOnce(Lines& l, int32_t row, int32_t column, Stroke* s) {
    AOWord word;
    InitialAOWord(&word);
    std::memset(s, 0, sizeof(*s));
    return strokeConnectByUnClockEx(l.label.data(), &l.At(row, column), row, column, l.C, l.R, l.S, s, 0, &word);
}

}  // namespace

/* A diagonal step onto a label-0 pixel ends the stroke without it; a
 * straight step onto another label takes the pixel and ends. */
TEST(StrokeDecompose, LabelChanges) {
    std::vector<Stroke> s(1);
    Lines l(30, 30);
    l.Line(2, 2, 8, 8);
    l.label[size_t(6) * size_t(l.S) + 6] = 0;
    EXPECT_EQ(TraceOnce(l, 2, 2, &s[0]), 1);
    EXPECT_EQ(s[0].point_count, 4); /* (2,2) .. (5,5) */
    EXPECT_EQ(l.At(5, 5), 128);
    EXPECT_EQ(l.At(6, 6), 255);

    Lines v(30, 30);
    v.Line(2, 4, 9, 4);
    v.label[size_t(6) * size_t(v.S) + 4] = 3;
    EXPECT_EQ(TraceOnce(v, 2, 4, &s[0]), 1);
    EXPECT_EQ(s[0].point_count, 5); /* (2,4) .. (6,4) */
    EXPECT_EQ(v.At(6, 4), 128);
    EXPECT_EQ(v.At(7, 4), 255);
}

/* A stroke holds 200 points: a diagonal of 240 pixels becomes a stroke of
 * 200 and one of 40, never a joined one past the record. */
TEST(StrokeDecompose, TwoHundredPointCap) {
    Lines l(250, 250);
    l.Line(1, 1, 240, 240);
    const Decomposed d(l);
    ASSERT_EQ(d.count, 2);
    EXPECT_EQ(d.strokes[0].point_count, 200);
    EXPECT_EQ(d.strokes[1].point_count, 40);
}

/* More line pieces than the array holds: the scan stops at 1000 strokes
 * and leaves the caller's image to the caller. */
TEST(StrokeDecompose, ThousandStrokes) {
    Lines l(100, 80);
    int pieces = 0;
    for (int r = 1; r + 1 < 80; r += 3)
        for (int c = 1; c < 100; c += 2) l.At(r, c) = l.At(r + 1, c) = 255, ++pieces;
    ASSERT_GT(pieces, kStrokeRecords);
    const Decomposed d(l);
    EXPECT_EQ(d.count, kStrokeRecords);
    EXPECT_EQ(d.strokes[999].point_count, 2);
}

TEST(StrokeDecompose, LineFitRange) {
    const uint8_t a[] = {9, 1, 2, 3, 9}, b[] = {0, 2, 4, 6, 0};
    double slope = 0, intercept = 0;
    EXPECT_EQ(LineFitLeastSquaresRange(a, b, 1, 3, 1, 3, &slope, &intercept), 0);
    EXPECT_DOUBLE_EQ(slope, 2.0);
    EXPECT_NEAR(intercept, 0.0, 1e-12);
    EXPECT_EQ(LineFitLeastSquaresRange(a, b, 3, 1, 1, 3, &slope, &intercept), 90);
    EXPECT_EQ(slope, 1000.0);
    const uint8_t same[] = {4, 4, 4};
    EXPECT_EQ(LineFitLeastSquaresRange(same, b, 0, 2, 1, 3, &slope, &intercept), 90);
}

/* A trace of eight points below an earlier stroke of eight: only the slope
 * test decides, by the earlier stroke's orientation. A vertical one is
 * continued; a horizontal one is not, the new trace not starting along a
 * row. */
TEST(StrokeDecompose, SlopeTestByOrientation) {
    for (const uint8_t ori : {kStrokeVertical, kStrokeHorizontal}) {
        Lines l(30, 30);
        l.Line(10, 10, 17, 10);
        l.At(9, 10) = 128; /* the earlier stroke's last pixel, taken */
        std::vector<Stroke> s(2);
        std::memset(s.data(), 0, s.size() * sizeof(Stroke));
        for (int k = 0; k < 8; ++k) s[0].list_x[k] = uint8_t(2 + k), s[0].list_y[k] = 10;
        s[0].point_count = 8;
        s[0].max_x = 9, s[0].min_x = 2, s[0].max_y = s[0].min_y = 10;
        s[0].ori = ori;
        s[1].stroke_no = 1;
        AOWord word;
        InitialAOWord(&word);
        const int32_t r =
            strokeConnectByUnClockEx(l.label.data(), &l.At(10, 10), 10, 10, l.C, l.R, l.S, &s[1], 1, &word);
        if (ori == kStrokeVertical) {
            EXPECT_EQ(r, 0);
            EXPECT_EQ(s[0].point_count, 16);
            EXPECT_EQ(s[0].max_x, 17);
            EXPECT_EQ(l.At(10, 10), 128);
        } else {
            EXPECT_EQ(r, 1);
            EXPECT_EQ(s[0].point_count, 8);
            EXPECT_EQ(s[1].point_count, 8);
        }
    }
}
