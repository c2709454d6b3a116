/* The orientation detector's faster recogniser steps against their first
 * versions (tests/imaging/AO/reference), result for result: the position
 * descriptor and the template walk on random, traced and template-drawn
 * outlines at several line directions; the window threshold on every pixel
 * code, step and window place; the signature record searches on small and
 * wrapping magnitudes. */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "AO/AOContourPositionRecognition.h"
#include "AO/AOPixels.h"
#include "AO/AOPreprocess.h"
#include "AO/AOanalysis.h"
#include "reference/AOReference.h"

namespace {

using namespace imva;

using Outline = std::vector<AOPoint>;

/* Outlines of every kind the descriptor meets: random points, closed
 * eight-neighbour walks, ellipses and boxes, one point, a flat line. */
std::vector<Outline> Outlines() {
    // The fixed seed gives the same outlines on each run, so a mismatch reported by outline number
    // can be reproduced. Reordering the blocks below changes both those numbers and the random
    // draws.
    std::mt19937 rng(31);
    std::vector<Outline> all;
    for (const int32_t n : {1, 2, 5, 15, 16, 17, 100, 333, 999, 1000}) {
        Outline o(static_cast<size_t>(n));
        for (AOPoint& p : o) p = AOPoint{int32_t(rng() % 600), int32_t(rng() % 600)};
        all.push_back(o);
    }
    // The eight steps go round in order from (-1, -1), so neighbouring indices differ by a turn of
    // 45 degrees.
    static const int32_t dx[8] = {-1, 0, 1, 1, 1, 0, -1, -1}, dy[8] = {-1, -1, -1, 0, 1, 1, 1, 0};
    for (const int32_t n : {12, 80, 257, 640}) {
        Outline o;
        int32_t x = 300, y = 300, d = 0;
        for (int32_t i = 0; i < n; ++i) {
            // The direction turns by -1, 0 or 1 index per step. Adding 8 before the remainder
            // keeps it from going negative: from d = 0 a turn of -1 gives 7.
            d = (d + int32_t(rng() % 3) - 1 + 8) % 8;
            x += dx[d], y += dy[d];
            o.push_back(AOPoint{x, y});
        }
        all.push_back(o);
    }
    // Neighbouring points here can lie more than one pixel apart, unlike those of the walks: the
    // ellipse with half axes 9 and 40 starts with a vertical step of 40 * sin(6 degrees), cut to
    // 4.
    for (const auto& [a, b, n] : {std::tuple<double, double, int>{20, 30, 90}, {35, 12, 120}, {9, 40, 60}}) {
        Outline o;
        for (int i = 0; i < n; ++i) {
            const double t = 2 * 3.141592653589793 * i / n;
            o.push_back(AOPoint{int32_t(300 + a * std::cos(t)), int32_t(300 + b * std::sin(t))});
        }
        all.push_back(o);
    }
    // Each side stops one point short of its far corner and the next side starts there, so the 30
    // + 40 + 30 + 40 = 140 points hold no corner twice.
    Outline box;
    for (int i = 0; i < 30; ++i) box.push_back(AOPoint{100 + i, 100});
    for (int i = 0; i < 40; ++i) box.push_back(AOPoint{130, 100 + i});
    for (int i = 0; i < 30; ++i) box.push_back(AOPoint{130 - i, 140});
    for (int i = 0; i < 40; ++i) box.push_back(AOPoint{100, 140 - i});
    all.push_back(box);
    // Seven copies of one point give a bounding box without width or height; the flat line after
    // it has width but no height.
    all.push_back(Outline(7, AOPoint{42, 42}));
    Outline flat;
    for (int i = 0; i < 20; ++i) flat.push_back(AOPoint{50 + i, 77});
    all.push_back(flat);
    return all;
}

// Owns the buffers that the profile f only points into, so the vectors must not be resized after
// construction. Build it in place: a copied Descriptor would keep pointers into the buffers of the
// one it was copied from.
struct Descriptor {
    int32_t result = 0;
    AOContourProfile f{};
    std::vector<int32_t> rx = std::vector<int32_t>(kAORotatedCapacity),
                         ry = std::vector<int32_t>(kAORotatedCapacity),
                         px = std::vector<int32_t>(kAOPathCapacity), py = std::vector<int32_t>(kAOPathCapacity);
    // Build is either version's profile function, so both run through the same setup on
    // zero-filled buffers of their own.
    template <typename Build>
    Descriptor(Build build, const Outline& o, int32_t c, int32_t s) {
        f.rotatedX = rx.data(), f.rotatedY = ry.data(), f.pathX = px.data(), f.pathY = py.data();
        result = build(o.data(), int32_t(o.size()), c, s, &f);
    }
};

// The results must agree first; when both are 0 the profile is not compared at all. A failed
// ASSERT leaves only this helper, and the calling test goes on.
void ExpectSameDescriptor(const Descriptor& got, const Descriptor& want, const std::string& what) {
    ASSERT_EQ(got.result, want.result) << what;
    if (!want.result) return;
    ASSERT_EQ(got.f.pathCount, want.f.pathCount) << what;
    EXPECT_EQ(got.f.boxX, want.f.boxX) << what;
    EXPECT_EQ(got.f.boxY, want.f.boxY) << what;
    for (const auto side : {&AOContourProfile::top, &AOContourProfile::right, &AOContourProfile::bottom,
                            &AOContourProfile::left})
        EXPECT_EQ(0, std::memcmp(got.f.*side, want.f.*side, sizeof(want.f.*side))) << what;
    EXPECT_EQ(got.f.topCode, want.f.topCode) << what;
    EXPECT_EQ(got.f.rightCode, want.f.rightCode) << what;
    EXPECT_EQ(got.f.bottomCode, want.f.bottomCode) << what;
    EXPECT_EQ(got.f.leftCode, want.f.leftCode) << what;
    // Only the first pathCount points belong to the result, so the buffers may differ beyond them.
    // The ASSERT on pathCount above makes this length valid for both sides.
    const size_t n = size_t(want.f.pathCount);
    EXPECT_TRUE(std::equal(got.px.begin(), got.px.begin() + n, want.px.begin())) << what;
    EXPECT_TRUE(std::equal(got.py.begin(), got.py.begin() + n, want.py.begin())) << what;
}

/* A closed path of unit steps through the centres of a set's inner boxes in
 * order: the walk through it is meant to pass the template. */
void TemplatePath(const int32_t (*set)[22], std::vector<int32_t>* px, std::vector<int32_t>* py) {
    px->clear(), py->clear();
    for (int32_t j = 0; j < 22; ++j) {
        // The last box leads back to the first, which closes the path.
        const int32_t k = (j + 1) % 22;
        const int32_t x0 = (set[kAOInnerXLower][j] + set[kAOInnerXUpper][j]) / 2,
                      y0 = (set[kAOInnerYLower][j] + set[kAOInnerYUpper][j]) / 2;
        const int32_t x1 = (set[kAOInnerXLower][k] + set[kAOInnerXUpper][k]) / 2,
                      y1 = (set[kAOInnerYLower][k] + set[kAOInnerYUpper][k]) / 2;
        // Taking the longer axis as the number of steps keeps each step to at most one pixel in x
        // and in y. From (10,10) to (13,14), d is 4 and the points are (10,10), (10,11), (11,12),
        // (12,13); the end point is left to the next segment, which starts with it.
        const int32_t d = std::max(std::abs(x1 - x0), std::abs(y1 - y0));
        // Two boxes with the same centre give d = 0; the path still gets one point for that box,
        // and the conditionals below avoid the division by zero.
        for (int32_t i = 0; i < std::max(d, 1); ++i) {
            px->push_back(d ? x0 + i * (x1 - x0) / d : x0);
            py->push_back(d ? y0 + i * (y1 - y0) / d : y0);
        }
    }
}

TEST(RecognizerEquality, DescriptorAndTemplateWalkAsTheFirstVersion) {
    const AOPositionTemplate* templates = AOGetTemplateData(0);
    ASSERT_NE(templates, nullptr);
    // These counters prove that the comparisons had something to compare: two versions that reject
    // everything would agree as well.
    int32_t built = 0, passed = 0;
    auto walks = [&](const std::vector<int32_t>& px, const std::vector<int32_t>& py, int32_t count,
                     const std::string& what) {
        for (int32_t t = 0; t < kAOTemplates; ++t)
            for (int32_t set = 0; set < 4; ++set) {
                const int32_t got = AOMatchPositionTemplate(px.data(), py.data(), count, templates[t].sets[set]);
                ASSERT_EQ(got, imva_reference::AOMatchPositionTemplate(px.data(), py.data(), count,
                                                                       templates[t].sets[set]))
                    << what << ", template " << t << " set " << set;
                passed += got;
            }
    };
    const std::vector<Outline> outlines = Outlines();
    for (size_t o = 0; o < outlines.size(); ++o)
        for (const int32_t d : {0, 3, -3, 45, 90, 180, 271}) {
            const double r = d * 3.141592653589793 / 180;
            // Cosine and sine are passed as integers scaled by 1024 and cut toward zero: 45
            // degrees gives 724 and 724, 271 degrees gives 17 and -1023.
            const int32_t c = int32_t(std::cos(r) * 1024), s = int32_t(std::sin(r) * 1024);
            const std::string what = "outline " + std::to_string(o) + ", direction " + std::to_string(d);
            const Descriptor got(AOBuildContourProfile, outlines[o], c, s),
                want(imva_reference::AOBuildContourProfile, outlines[o], c, s);
            ExpectSameDescriptor(got, want, what);
            if (!got.result || got.f.pathCount < 1) continue;
            ++built;
            /* the whole path, and short ones that the eight-wide search leaves to its tail */
            for (const int32_t count : {got.f.pathCount, std::min(got.f.pathCount, 15), std::min(got.f.pathCount, 23)})
                walks(got.px, got.py, count, what + ", " + std::to_string(count) + " points");
        }
    std::vector<int32_t> px, py;
    for (int32_t t = 0; t < kAOTemplates; ++t)
        for (int32_t set = 0; set < 4; ++set) {
            TemplatePath(templates[t].sets[set], &px, &py);
            walks(px, py, int32_t(px.size()), "template path " + std::to_string(t) + "/" + std::to_string(set));
        }
    // There are 20 outlines, so more than 20 built profiles means that building succeeded in at
    // least two of the seven directions.
    EXPECT_GT(built, 20);
    EXPECT_GT(passed, 0);
}

TEST(RecognizerEquality, WindowThresholdOfEveryCodeStepAndWindow) {
    struct Page {
        int32_t code, width, height, bytesPerLine;
    } pages[] = {
        {kAOPixel1, 1203, 650, 160}, {kAOPixel8, 1203, 650, 0},  {kAOPixel8, 601, 1301, 0},
        {kAOPixel24, 1203, 650, 0},  {kAOPixel24, 333, 401, 0},  {kAOPixelRGBX, 701, 650, 0},
        {kAOPixelXRGB, 701, 650, 0},
    };
    std::mt19937 rng(5);
    for (const Page& p : pages)
        for (const bool smooth : {false, true}) {
            // A table entry of 0 stands for rows without padding. The 1-bit page sets its own
            // length: 1203 pixels need 151 bytes, and 160 leaves padding at the end of each row.
            const int32_t bpl = p.code == kAOPixel1 ? p.bytesPerLine : p.width * AOBytesPerPixel(p.code);
            std::vector<uint8_t> image(size_t(bpl) * p.height);
            /* noise, or dark print on a shaded page so that the range has a paper peak */
            for (size_t i = 0; i < image.size(); ++i)
                image[i] = smooth ? uint8_t(rng() % 13 == 0 ? 30 + rng() % 40 : 170 + (i / size_t(bpl)) % 60 + rng() % 9)
                                  : uint8_t(rng());
            for (const int32_t step : {1, 2, 3}) {
                // The window grows with the step, to 600, 1200 and 1800 pixels a side. At step 3
                // it is larger than all the pages, so even the window at the origin runs past
                // their right and lower edges.
                const int32_t size = 600 * step;
                // Corners are inclusive, hence the - 1. The windows start at the page's origin,
                // hang over its upper left corner, hang over its lower right corner, and cover 8
                // by 6 pixels inside it.
                const AOArea windows[] = {
                    {0, 0, size - 1, size - 1},
                    {-size / 2, -size / 3, size / 2 - 1, 2 * size / 3 - 1},
                    {p.width - size / 2, p.height - size / 4, p.width + size / 2 - 1, p.height + 3 * size / 4 - 1},
                    {p.width / 3, p.height / 5, p.width / 3 + 7, p.height / 5 + 5},
                };
                for (const AOArea& w : windows) {
                    const std::string what = "code " + std::to_string(p.code) + " width " + std::to_string(p.width) +
                                             (smooth ? " page" : " noise") + " step " + std::to_string(step) +
                                             " window " + std::to_string(w.left) + "," + std::to_string(w.top);
                    // Both sides start from zeros and are compared whatever the call returns, so
                    // an output written by just one version shows up as soon as the value is not
                    // 0.
                    int32_t gh[256] = {}, wh[256] = {}, gl = 0, gu = 0, wl = 0, wu = 0;
                    ASSERT_EQ(AOPWindowThreshold(image.data(), p.width, p.height, 300, p.code, bpl, step, w.left,
                                                 w.top, w.right, w.bottom, gh, &gl, &gu),
                              imva_reference::AOPWindowThreshold(image.data(), p.width, p.height, 300, p.code, bpl,
                                                                 step, w.left, w.top, w.right, w.bottom, wh, &wl, &wu))
                        << what;
                    EXPECT_EQ(0, std::memcmp(gh, wh, sizeof gh)) << what;
                    EXPECT_EQ(gl, wl) << what;
                    EXPECT_EQ(gu, wu) << what;
                }
            }
        }
}

TEST(RecognizerEquality, RecordSearchesOnSmallAndWrappingMagnitudes) {
    std::mt19937 rng(77);
    for (int32_t round = 0; round < 60; ++round) {
        /* magnitudes as the transform gives them, or across the whole 32-bit range so that sums wrap */
        const bool wide = round % 3 == 2;
        auto magnitude = [&]() { return wide ? int32_t(rng()) : int32_t(rng() % 10001); };
        // The counts repeat every 7 rounds and the wide magnitudes every 3, so 21 rounds pair each
        // count with both kinds, and 60 rounds cover that more than twice.
        const int32_t count = std::vector<int32_t>{0, 1, 7, 8, 9, 33, 200}[size_t(round) % 7];
        // One record more than count keeps the array non-empty at count 0. It is filled like the
        // others, so a search that runs one too far meets a plausible candidate.
        std::vector<AOSignatureRecord> records(size_t(count) + 1);
        for (AOSignatureRecord& r : records) {
            for (int32_t& m : r.magnitudes) m = magnitude();
            // The norm is drawn independently of the magnitudes; the test needs only that both
            // versions read the same value.
            r.normSquared = double(rng() % 100000000);
        }
        if (count > 3) records[3] = records[1]; /* a tie the searches must settle the same way */
        AOSignatureRecord query{};
        for (int32_t& m : query.magnitudes) m = magnitude();
        const std::string what = "round " + std::to_string(round);
        AOProjectionResult got{}, want{};
        EXPECT_EQ(AOBestRecordByProjection(records.data(), count, &query, &got),
                  imva_reference::AOBestRecordByProjection(records.data(), count, &query, &want))
            << what;
        EXPECT_EQ(got.index, want.index) << what;
        // Comparing bytes allows no tolerance: a residual that differs in its last bit fails.
        EXPECT_EQ(0, std::memcmp(&got.residual, &want.residual, sizeof got.residual)) << what;
        for (const int32_t capacity : {1, 3, 5}) {
            AONearestEntry gl[5] = {}, wl[5] = {};
            // Both counts start at -1, which no count of entries can be, so a version that alone
            // leaves its count unwritten is caught.
            int32_t gn = -1, wn = -1;
            AONearestRecordsL1(records.data(), count, &query, gl, capacity, &gn);
            imva_reference::AONearestRecordsL1(records.data(), count, &query, wl, capacity, &wn);
            // This has to stop the test on a mismatch, because gn bounds the loop over both lists.
            // Entries past it are not compared.
            ASSERT_EQ(gn, wn) << what;
            for (int32_t k = 0; k < gn; ++k) {
                EXPECT_EQ(gl[k].index, wl[k].index) << what << ", entry " << k;
                EXPECT_EQ(gl[k].distance, wl[k].distance) << what << ", entry " << k;
            }
        }
    }
}

}  // namespace
