/* The stroke votes for Chinese text on pages of rendered ideographs. */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "AO/AOChineseProc.h"
#include "AOTestSupport.h"
#include "core/ImvaMemory.h"
#include "TextFonts.h"
#include "TextPage.h"

using namespace imva;

namespace {

/* A gray page of glyphs in a grid with wide gaps, and one contour per
 * glyph: its ink box, with the box's corners as points. */
struct GlyphPage {
    int width = 0, height = 0;
    std::vector<uint8_t> gray;
    std::vector<AOContour> contours;
    std::vector<std::vector<AOPoint>> points;
    AOContourList list{nullptr, 0, 0};

    void Seal() {
        for (size_t k = 0; k < contours.size(); ++k) {
            contours[k].points = points[k].data();
            contours[k].pointCount = int32_t(points[k].size());
        }
        list = AOContourList{contours.data(), int32_t(contours.size()), int32_t(contours.size())};
    }
    void AddBox(int x0, int y0, int x1, int y1) {
        AOContour c{};
        c.minX = x0, c.maxX = x1, c.minY = y0, c.maxY = y1;
        contours.push_back(c);
        points.push_back({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}});
    }
};

GlyphPage RenderGrid(const std::string& face, const std::u32string& text, int size, int columns) {
    GlyphPage p;
    const int cell = size * 2;
    const int rows = (int(text.size()) + columns - 1) / columns;
    p.width = columns * cell, p.height = rows * cell;
    p.gray.assign(size_t(p.width * p.height), 250);
    textpages::GlyphRenderer r(face);
    if (!r.ok()) return p;
    for (size_t i = 0; i < text.size(); ++i) {
        textpages::Glyph g;
        if (!r.Render(text[i], size, &g) || g.width < 2 || g.height < 2) continue;
        const int ox = int(i % size_t(columns)) * cell + size / 2, oy = int(i / size_t(columns)) * cell + size / 2;
        int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;
        for (int y = 0; y < g.height; ++y)
            for (int x = 0; x < g.width; ++x) {
                const uint8_t cov = g.coverage[size_t(y * g.width + x)];
                if (cov == 0) continue;
                uint8_t& px = p.gray[size_t((oy + y) * p.width + ox + x)];
                px = uint8_t(250 - cov * 230 / 255);
                if (px < 128) x0 = std::min(x0, ox + x), y0 = std::min(y0, oy + y), x1 = std::max(x1, ox + x),
                              y1 = std::max(y1, oy + y);
            }
        if (x1 >= 0) p.AddBox(x0, y0, x1, y1);
    }
    p.Seal();
    return p;
}

/* The page turned clockwise by a quarter, with its boxes. */
GlyphPage TurnClockwise(const GlyphPage& s) {
    GlyphPage t;
    t.width = s.height, t.height = s.width;
    t.gray.assign(s.gray.size(), 0);
    for (int y = 0; y < s.height; ++y)
        for (int x = 0; x < s.width; ++x) t.gray[size_t(x * t.width + (s.height - 1 - y))] = s.gray[size_t(y * s.width + x)];
    for (const AOContour& c : s.contours) t.AddBox(s.height - 1 - c.maxY, c.minX, s.height - 1 - c.minY, c.maxX);
    t.Seal();
    return t;
}

std::array<int, 4> Votes(const GlyphPage& p, double angle = 0.0, int32_t* result = nullptr) {
    std::vector<int32_t> wide(360, 0);
    const int32_t r = AOChineseProc(p.gray.data(), 0, 0, 0, &p.list, p.width, p.height, p.width, 2, 0, angle, wide.data());
    if (result) *result = r;
    return {wide[0], wide[90], wide[180], wide[270]};
}

const std::u32string kText = U"国家的人民中华大学东西南北说话时间问题发展经济社会文化教育政府工作我们他们这里那里";

}  // namespace

/* A page turned clockwise by a quarter moves the largest stroke vote by
 * 90 degrees: the votes name the clockwise turn of the page. Small and
 * large glyphs (about 11 points at 150 and 600 dpi), gray and two-level. */
TEST(ChineseProc, VotesFollowTheQuarterTurn) {
    struct Case {
        const char* face;
        int size;
        bool twoLevel;
    };
    for (const Case c : {Case{"noto-sans-sc", 40, false}, Case{"wqy-zenhei", 24, true}, Case{"noto-serif-sc", 90, false},
                         Case{"wqy-zenhei", 46, false}}) {
        if (!textpages::FaceInstalled(c.face)) continue;
        GlyphPage t = RenderGrid(c.face, kText.substr(0, 24), c.size, 6);
        if (c.twoLevel)
            for (uint8_t& px : t.gray) px = px < 128 ? 0 : 255;
        for (int q = 0; q < 4; ++q) {
            int32_t result = -1;
            const std::array<int, 4> v = Votes(t, 0.0, &result);
            for (int k = 1; k < 4; ++k)
                EXPECT_GT(v[size_t(q)], v[size_t((q + k) % 4)]) << c.face << " " << c.size << " turn " << q * 90 << ": "
                                                               << v[0] << " " << v[1] << " " << v[2] << " " << v[3];
            t = TurnClockwise(t);
        }
    }
}

TEST(ChineseProc, EmptyListSkippedGlyphsAndTheStopAtNinetyFive) {
    aotest::Log log(2);
    GlyphPage empty = RenderGrid("wqy-zenhei", U"", 40, 4);
    empty.width = empty.height = 16;
    empty.gray.assign(256, 250);
    std::vector<int32_t> wide(360, 7);
    EXPECT_EQ(AOChineseProc(empty.gray.data(), 0, 0, 0, &empty.list, 16, 16, 16, 2, 0, 0.0, wide.data()), 0);
    EXPECT_EQ(wide[90], 7);
    EXPECT_EQ(log.Count("WideAngleArr[90]=7"), 1);

    /* boxes of 41 x 10 are skipped, 40 x 10 and 10 x 40 analysed */
    GlyphPage boxes;
    boxes.width = boxes.height = 120;
    boxes.gray.assign(120 * 120, 250);
    boxes.AddBox(5, 5, 46, 15);
    boxes.AddBox(5, 30, 45, 40);
    boxes.AddBox(60, 50, 70, 90);
    boxes.Seal();
    log.Clear();
    std::fill(wide.begin(), wide.end(), 0);
    AOChineseProc(boxes.gray.data(), 0, 0, 0, &boxes.list, 120, 120, 120, 2, 0, 0.0, wide.data());
    EXPECT_EQ(log.Count("#num 0 "), 0);
    EXPECT_EQ(log.Count("#num 1 "), 1);
    EXPECT_EQ(log.Count("#num 2 "), 1);

    /* entries at 95: the first glyph that votes ends the loop */
    GlyphPage p = RenderGrid("wqy-zenhei", kText.substr(0, 12), 40, 6);
    log.Clear();
    std::fill(wide.begin(), wide.end(), 95);
    int32_t result = AOChineseProc(p.gray.data(), 0, 0, 0, &p.list, p.width, p.height, p.width, 2, 0, 0.0, wide.data());
    EXPECT_GT(result, 0);
    const int analysed = log.Count("#num ");
    EXPECT_LT(analysed, 12);
    int over = 0;
    for (const int a : {0, 90, 180, 270}) over += wide[size_t(a)] > 95;
    EXPECT_EQ(over, 1);
}

/* The stop comes right after the addition that takes an entry past 95.
 * The entries are added in the order 0, 270, 180, 90. A first glyph
 * (upright or turned) that votes for an entry X and a later one Y: with X
 * brought from 90 to 96 its votes for Y are not added and the second glyph
 * is not analysed; brought to 95, all of them are. */
TEST(ChineseProc, TheLoopEndsAtTheAdditionThatPassesNinetyFive) {
    aotest::Log log(2);
    const int order[4] = {0, 270, 180, 90};
    GlyphPage p;
    std::vector<int32_t> first;
    int x = -1, y = -1;
    for (size_t k = 0; k + 1 < kText.size() && y < 0; ++k) {
        p = RenderGrid("wqy-zenhei", kText.substr(k, 2), 40, 2);
        if (p.contours.size() != 2) continue;
        for (int q = 0; q < 4; ++q) {
            const AOContourList one{p.contours.data(), 1, 1};
            first.assign(360, 0);
            AOChineseProc(p.gray.data(), 0, 0, 0, &one, p.width, p.height, p.width, 2, 0, 0.0, first.data());
            x = y = -1;
            for (const int a : order) {
                if (first[size_t(a)] <= 0) continue;
                if (x < 0) x = a;
                else if (y < 0) y = a;
            }
            if (y >= 0) break;
            p = TurnClockwise(p);
        }
    }
    ASSERT_GE(y, 0) << "no glyph votes for two entries";
    for (const int reached : {96, 95}) {
        std::vector<int32_t> wide(360, 0);
        wide[size_t(x)] = reached - first[size_t(x)];
        log.Clear();
        AOChineseProc(p.gray.data(), 0, 0, 0, &p.list, p.width, p.height, p.width, 2, 0, 0.0, wide.data());
        EXPECT_GE(wide[size_t(x)], reached) << reached;
        if (reached == 96) {
            EXPECT_EQ(wide[size_t(x)], 96);
            EXPECT_EQ(wide[size_t(y)], 0) << "the vote for " << y << " after the stop";
            EXPECT_EQ(log.Count("#num 1 "), 0);
        } else {
            EXPECT_GE(wide[size_t(y)], first[size_t(y)]);
            EXPECT_EQ(log.Count("#num 1 "), 1);
        }
    }
}

/* Angles: 300 is used as 30 degrees, 270 as 0 by the general path with the
 * threshold from the glyph's brightest pixel. On an upright page an angle
 * of 270 votes like 0. */
TEST(ChineseProc, TurnAngles) {
    GlyphPage p = RenderGrid("noto-sans-sc", kText.substr(0, 12), 40, 6);
    const std::array<int, 4> upright = Votes(p, 0.0), general = Votes(p, 270.0);
    EXPECT_EQ(std::max_element(general.begin(), general.end()) - general.begin(), 0);
    EXPECT_EQ(std::max_element(upright.begin(), upright.end()) - upright.begin(), 0);
    EXPECT_EQ(Votes(p, 300.0), Votes(p, 30.0));
}

/* Pages whose rows are shorter than the pixel code needs are not read;
 * a two-level page of a width that is no multiple of 8 and 24-bit pages
 * are read within their rows. */
TEST(ChineseProc, PageLayoutsAndRefusals) {
    GlyphPage p = RenderGrid("wqy-zenhei", kText.substr(0, 6), 40, 6);
    std::vector<int32_t> wide(360, 0);
    EXPECT_EQ(AOChineseProc(p.gray.data(), 0, 0, 0, &p.list, p.width, p.height, p.width - 1, 2, 0, 0.0, wide.data()), 0);
    EXPECT_EQ(AOChineseProc(p.gray.data(), 0, 0, 0, &p.list, p.width, p.height, p.width, 4, 0, 0.0, wide.data()), 0);
    EXPECT_EQ(AOChineseProc(nullptr, 0, 0, 0, &p.list, p.width, p.height, p.width, 2, 0, 0.0, wide.data()), 0);
    EXPECT_EQ(std::count(wide.begin(), wide.end(), 0), 360);

    std::vector<uint8_t> rgb(p.gray.size() * 3);
    for (size_t i = 0; i < p.gray.size(); ++i) rgb[3 * i] = rgb[3 * i + 1] = rgb[3 * i + 2] = p.gray[i];
    const std::array<int, 4> gray = Votes(p);
    AOChineseProc(rgb.data(), 0, 0, 0, &p.list, p.width, p.height, p.width * 3, 4, 0, 0.0, wide.data());
    EXPECT_EQ((std::array<int, 4>{wide[0], wide[90], wide[180], wide[270]}), gray);

    /* one bit, clear = black, the width cut to 477 (no multiple of 8), so
     * glyphs of the last column lie partly past the converted rows */
    const int w = 477, bpl = (w + 7) / 8;
    std::vector<uint8_t> bits(size_t(bpl * p.height), 0);
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < w; ++x)
            if (p.gray[size_t(y * p.width + x)] >= 128) bits[size_t(y * bpl + x / 8)] |= uint8_t(0x80 >> (x % 8));
    std::fill(wide.begin(), wide.end(), 0);
    AOChineseProc(bits.data(), 0, 0, 0, &p.list, w, p.height, bpl, 1, 0, 0.0, wide.data());
    EXPECT_GT(wide[0], 0);
}

/* Every allocation of a call failing in turn: no votes are lost track of,
 * nothing stays allocated, and the votes are those of a run without the
 * failing glyph. */
TEST(ChineseProc, EveryAllocationFailureReleasesItsBlocks) {
    GlyphPage p = RenderGrid("wqy-zenhei", kText.substr(0, 3), 40, 3);
    aotest::Log log(0xA0000000u); /* memory accounting */
    for (uint64_t nth = 1; nth < 40; ++nth) {
        MemoryUsage_Reset();
        std::vector<int32_t> wide(360, 0);
        SetAllocationFailure(nth);
        AOChineseProc(p.gray.data(), 0, 0, 0, &p.list, p.width, p.height, p.width, 2, 0, 0.0, wide.data());
        const uint64_t counted = AllocationsCounted();
        SetAllocationFailure(0);
        EXPECT_EQ(MemoryUsage_Current(), 0u) << "allocation " << nth;
        EXPECT_LE(wide[0] + wide[90] + wide[180] + wide[270], 9) << nth;
        if (counted < nth) break;
    }
}
