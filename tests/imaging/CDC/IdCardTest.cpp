/* The ID-card check of the laminator cut: its patterns' worked values, the
 * size gate on plain pages, and generated laminated cards (front and rear,
 * upright, turned by 180 degrees and on their side) found where the
 * generator put them. */
#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "CDC/CDCCommon.h"
#include "CDC/CDCIdCard.h"
#include "CDC/CDCPageFix.h"
#include "core/ImvaMemory.h"
#include "ScanGenerator.h"

namespace {

using scangen::IdCard;

/* A card in a laminating sleeve off the page's centre by (dx, dy) inches,
 * the page cut to the sleeve; angle 0 or 180 lies landscape, 90 or -90
 * portrait. */
scangen::PageSpec Laminated(IdCard face, double angle, int dpi, double sleeve = 0.17, double dx = 0.06,
                            double dy = -0.04) {
    scangen::PageSpec s;
    s.dpi = dpi;
    s.idCard = face;
    s.docWidth = 3.14, s.docHeight = 1.89;
    const bool upright = std::fabs(std::remainder(angle, 180.0)) < 45;
    s.scanWidth = (upright ? 3.14 : 1.89) + 2 * sleeve, s.scanHeight = (upright ? 1.89 : 3.14) + 2 * sleeve;
    s.centreX = s.scanWidth / 2 + dx, s.centreY = s.scanHeight / 2 + dy;
    s.angle = angle;
    s.sleeve = sleeve + 0.1;
    s.backing = scangen::Backing::Dark;
    return s;
}

struct Box {
    int x, y, w, h;
};

/* The card's bounding box on the scan from the generator's ground truth. */
Box TruthBox(const scangen::PageSpec& s) {
    const scangen::Truth t = scangen::Ground(s);
    double x0 = 1e9, y0 = 1e9, x1 = -1e9, y1 = -1e9;
    for (const scangen::Point& c : t.corners)
        x0 = std::min(x0, c.x), y0 = std::min(y0, c.y), x1 = std::max(x1, c.x), y1 = std::max(y1, c.y);
    return {int(std::lround(x0)), int(std::lround(y0)), int(std::lround(x1 - x0)), int(std::lround(y1 - y0))};
}

struct Found {
    int status, got, type;
    Box box;
};

Found Check(const scangen::Page& p, int dpi, int withBorder, int channels = 3, int sequence = 1) {
    Found f{};
    f.status = imva::cdcTaiwanIDCard(p.pixels.data(), channels, sequence, p.width, p.height, p.stride, dpi, dpi,
                                     withBorder, &f.got, &f.type, &f.box.x, &f.box.y, &f.box.w, &f.box.h);
    return f;
}

/* The patterns' worked values: the sum of their absolute weights, their
 * thresholds (share x 4 lines x sum), and the weight on each side of every
 * range boundary (positions in hundredths of an inch at 100 dpi). */
TEST(IdCard, PatternsHoldTheirWorkedWeightsAndThresholds) {
    struct Case {
        imva::CdcIdTemplate which;
        int sum, threshold;
        std::vector<std::pair<int, int>> weights; /* position, weight */
    } cases[] = {
        {imva::kIdFront1, 264, 792,
         {{9, 0}, {10, -1}, {33, -1}, {34, 4}, {57, 4}, {58, -1}, {105, -1}, {106, 1}, {139, 1}, {140, -1},
          {201, -1}, {202, 0}}},
        {imva::kIdFront2, 302, 664, {{9, 0}, {10, 4}, {57, 4}, {58, -1}, {105, -1}, {106, 0}, {139, 0}, {140, -1},
                                     {201, -1}, {202, 0}}},
        {imva::kIdFront3, 340, 748, {{19, 0}, {20, -1}, {219, -1}, {220, 2}, {289, 2}, {290, 0}}},
        {imva::kIdRear1, 562, 1574,
         {{9, 0}, {10, -1}, {25, -1}, {26, 2}, {186, 2}, {187, -4}, {205, -4}, {206, 2}, {279, 2}, {280, 0}}},
        {imva::kIdRear2, 710, 1988, {{9, 0}, {10, -1}, {25, -1}, {26, 2}, {186, 2}, {187, -4}, {279, -4}, {280, 0}}},
    };
    for (const Case& c : cases) {
        std::vector<int> w(314, 99);
        EXPECT_EQ(imva::cdcIdCardTemplate(c.which, 100, 314, w.data()), c.threshold) << c.which;
        int sum = 0;
        for (int v : w) sum += std::abs(v);
        EXPECT_EQ(sum, c.sum) << c.which;
        for (auto [at, weight] : c.weights) EXPECT_EQ(w[at], weight) << c.which << " at " << at;
    }
}

/* The size gate on the 100-dpi size: the page may be 4 pixels smaller than
 * the card (314 x 189) and must stay below the card plus its border (32 + 4,
 * with the widened border 32 + 10) plus 10 pixels on each side. A plain
 * tinted page of a passing size is checked and holds no card. (A 100-dpi
 * page reduces to one pixel less each way.) */
TEST(IdCard, TheSizeGateKeepsPagesOfTheCardsSizeWithItsMargin) {
    struct Case {
        int w, h, withBorder, status;
    } cases[] = {
        {309, 200, 0, 106}, {310, 200, 0, 1}, {405, 200, 0, 1}, {406, 200, 0, 106},
        {350, 184, 0, 106}, {350, 185, 0, 1}, {350, 280, 0, 1}, {350, 281, 0, 106},
        {417, 200, 1, 1},   {418, 200, 1, 106}, {350, 292, 1, 1}, {350, 293, 1, 106},
        /* portrait: the long side along y */
        {200, 309, 0, 106}, {200, 310, 0, 1}, {200, 405, 0, 1}, {200, 406, 0, 106},
    };
    for (const Case& c : cases) {
        scangen::Page p;
        p.width = c.w + 1, p.height = c.h + 1, p.stride = 3 * p.width;
        p.pixels.assign(size_t(p.stride) * p.height, 0);
        for (size_t i = 0; i < p.pixels.size(); i += 3) p.pixels[i] = 200, p.pixels[i + 1] = 226, p.pixels[i + 2] = 236;
        const Found f = Check(p, 100, c.withBorder);
        EXPECT_EQ(f.status, c.status) << c.w << " x " << c.h << " border " << c.withBorder;
        EXPECT_EQ(f.got, 0);
        EXPECT_EQ(f.box.w, p.width);
        EXPECT_EQ(f.box.h, p.height);
    }
}

/* A gray page, or a colour page with a gray channel sequence, is no colour
 * card: 106 and the whole page without a check. Bad arguments fail. */
TEST(IdCard, GrayPagesAndBadArgumentsAreRefused) {
    const scangen::Page p = scangen::Render(Laminated(IdCard::Front, 0, 100));
    EXPECT_EQ(Check(p, 100, 0, 1, 0).status, 106);
    EXPECT_EQ(Check(p, 100, 0, 3, 0).status, 106);
    const Found low = Check(p, 49, 0);
    EXPECT_EQ(low.status, -4);
    EXPECT_EQ(low.got, 0);
    EXPECT_EQ(low.box.w, p.width);
    int got, type, x, y, w, h;
    EXPECT_EQ(imva::cdcTaiwanIDCard(nullptr, 3, 1, 10, 10, 30, 100, 100, 0, &got, &type, &x, &y, &w, &h), -2);
    EXPECT_EQ(imva::cdcTaiwanIDCard(p.pixels.data(), 3, 1, p.width, p.height, p.stride, 100, 100, 0, &got, nullptr,
                                    &x, &y, &w, &h),
              -2);
}

/* Generated laminated cards: the front by its red print, the rear by its
 * dark print bands, upright, turned by 180 degrees and on either side; the
 * box is the card's on the page (the card lies off the page's centre, so a
 * box mapped back through the wrong corner misses it by about 20 pixels). A
 * blank card is no ID card. */
TEST(IdCard, GeneratedCardsAreFoundWithTheirSideAndBox) {
    for (IdCard face : {IdCard::Front, IdCard::Rear, IdCard::None})
        for (double angle : {0.0, 180.0, 90.0, -90.0}) {
            const scangen::PageSpec spec = Laminated(face, angle, 200);
            const scangen::Page p = scangen::Render(spec);
            const Found f = Check(p, 200, 0);
            const Box t = TruthBox(spec);
            SCOPED_TRACE(testing::Message() << "face " << int(face) << ", angle " << angle);
            ASSERT_EQ(f.status, 1);
            EXPECT_EQ(f.type, int(face));
            EXPECT_EQ(f.got, face != IdCard::None);
            if (face == IdCard::None) {
                EXPECT_EQ(f.box.x, 0);
                EXPECT_EQ(f.box.y, 0);
                EXPECT_EQ(f.box.w, p.width);
                EXPECT_EQ(f.box.h, p.height);
                continue;
            }
            EXPECT_NEAR(f.box.x, t.x, 4);
            EXPECT_NEAR(f.box.y, t.y, 4);
            EXPECT_NEAR(f.box.w, t.w, 4);
            EXPECT_NEAR(f.box.h, t.h, 4);
        }
}

/* The colour marks take a chrominance above 9, or above 6 when the side's
 * page background was found at a level of 63 or less: a card's ground
 * tinted to a chrominance of 7 is found only then, one of 10 always, one of
 * 9 never without it. */
TEST(IdCard, AFaintTintCountsOnADarkPageBackground) {
    const scangen::Page card = scangen::Render(Laminated(IdCard::Front, 0, 100));
    auto tinted = [&](uint8_t r, uint8_t g, uint8_t b) {
        scangen::Page p = card;
        for (size_t i = 0; i < p.pixels.size(); i += 3)
            if (std::abs(p.pixels[i] - scangen::kIdCardGround[0]) < 6 &&
                std::abs(p.pixels[i + 2] - scangen::kIdCardGround[2]) < 6)
                p.pixels[i] = r, p.pixels[i + 1] = g, p.pixels[i + 2] = b;
        return p;
    };
    const scangen::Page c7 = tinted(212, 222, 229), c9 = tinted(208, 222, 229), c10 = tinted(208, 222, 231);
    struct Case {
        const scangen::Page* page;
        int found, level, got;
    } cases[] = {{&c7, 0, 0, 0}, {&c7, 1, 63, 1}, {&c7, 1, 64, 0}, {&c7, 1, 20, 1},
                 {&c9, 1, 64, 0}, {&c10, 1, 64, 1}, {&c10, 0, 0, 1}};
    for (const Case& c : cases) {
        imva::cdcSetPageBackground(c.found, c.level);
        EXPECT_EQ(Check(*c.page, 100, 0).got, c.got) << (c.page == &c7 ? 7 : c.page == &c9 ? 9 : 10) << ": "
                                                      << c.found << ", " << c.level;
    }
    imva::cdcResetPageBackground();
}

/* With the widened border the box grows by round(0.1 x resolution) on each
 * side and may reach past the page; the laminator core reports it so, and
 * clamps it into the page when asked to check the box. */
TEST(IdCard, TheWidenedBorderGrowsTheBoxPastThePage) {
    const scangen::PageSpec spec = Laminated(IdCard::Front, 0, 200, 0.06, 0, 0);
    const scangen::Page p = scangen::Render(spec);
    const Found plain = Check(p, 200, 0), wide = Check(p, 200, 1);
    ASSERT_EQ(plain.got, 1);
    ASSERT_EQ(wide.got, 1);
    EXPECT_EQ(wide.box.x, plain.box.x - 20);
    EXPECT_EQ(wide.box.y, plain.box.y - 20);
    EXPECT_EQ(wide.box.w, plain.box.w + 40);
    EXPECT_EQ(wide.box.h, plain.box.h + 40);
    ASSERT_LT(wide.box.x, 0);
    for (long checkBox : {0L, 1L}) {
        long got = 0, type = 0, x = 0, y = 0, w = 0, h = 0;
        ASSERT_EQ(imva::ImvaLaminatorFixedSize(p.pixels.data(), 8, 3, 1, p.width, p.height, p.stride, 200, 200, 0,
                                               &got, &type, &x, &y, &w, &h, checkBox, 3, 0, 0, 0, 0),
                  1);
        EXPECT_EQ(got, 1);
        EXPECT_EQ(type, 1);
        if (!checkBox) {
            EXPECT_EQ(x, wide.box.x);
            EXPECT_EQ(y, wide.box.y);
            EXPECT_EQ(w, wide.box.w);
            EXPECT_EQ(h, wide.box.h);
        } else {
            EXPECT_EQ(x, 0);
            EXPECT_EQ(y, 0);
            EXPECT_EQ(w, std::min<long>(wide.box.x + wide.box.w, p.width));
            EXPECT_EQ(h, std::min<long>(wide.box.y + wide.box.h, p.height));
        }
    }
}

/* The laminator cut of the ID-card types writes the card's box of the page,
 * row by row; a page with no card comes back whole; types 1 and 3 differ by
 * the widened border; the result does not depend on the thread count. */
TEST(IdCard, TheLaminatorCutWritesTheCardOutOfItsSleeve) {
    const scangen::PageSpec spec = Laminated(IdCard::Rear, 180, 200);
    const scangen::Page p = scangen::Render(spec);
    const Box t = TruthBox(spec);
    std::vector<uint8_t> first;
    for (int threads : {1, 8}) {
        omp_set_num_threads(threads);
        for (long type : {1L, 3L}) {
            long found = 0, kind = 0, x = 0, y = 0, w = 0, h = 0;
            ASSERT_EQ(imva::ImvaLaminatorFixedSize(p.pixels.data(), 8, 3, 1, p.width, p.height, p.stride, 200, 200, 0,
                                                   &found, &kind, &x, &y, &w, &h, 0, type, 0, 0, 0, 0),
                      1);
            EXPECT_EQ(kind, 2);
            uint8_t* out = nullptr;
            long status = 7, ow = 0, oh = 0;
            ASSERT_EQ(imva::cdcLaminatorFixedSize(p.pixels.data(), &out, 24, 1, p.width, p.height, p.stride, 1, 0, 0,
                                                  &ow, &oh, 200, 200, type, 0, 0, 0, 0, 0, 0, 0, &status),
                      0);
            EXPECT_EQ(status, 0);
            const long cx = std::max(x, 0L), cy = std::max(y, 0L);
            EXPECT_EQ(ow, std::min(cx + w, long(p.width)) - cx);
            EXPECT_EQ(oh, std::min(cy + h, long(p.height)) - cy);
            if (type == 1) {
                EXPECT_NEAR(ow, t.w, 4);
                EXPECT_NEAR(oh, t.h, 4);
            }
            for (long r = 0; r < oh; r += 37)
                ASSERT_EQ(0, memcmp(out + r * ow * 3, p.pixels.data() + (cy + r) * p.stride + cx * 3, size_t(ow) * 3))
                    << "row " << r;
            std::vector<uint8_t> cut(out, out + ow * oh * 3);
            imva::FreeMemoryBlock(out);
            if (threads == 1 && type == 1) first = cut;
            if (threads == 8 && type == 1) EXPECT_EQ(cut, first);
        }
    }
    omp_set_num_threads(omp_get_num_procs());
    /* no card on the page: the whole page */
    const scangen::Page blank = scangen::Render(Laminated(IdCard::None, 0, 200));
    uint8_t* out = nullptr;
    long status = 7, ow = 0, oh = 0;
    ASSERT_EQ(imva::cdcLaminatorFixedSize(blank.pixels.data(), &out, 24, 1, blank.width, blank.height, blank.stride, 1,
                                          0, 0, &ow, &oh, 200, 200, 1, 0, 0, 0, 0, 0, 0, 0, &status),
              0);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(ow, blank.width);
    EXPECT_EQ(oh, blank.height);
    imva::FreeMemoryBlock(out);
}

}  // namespace

namespace {

/* The geometry-only twin of the laminator cut: the box the cut would write
 * (x and y raised to 0, cut to the page), the whole page for a gray page,
 * and the entries' status pairs for bad arguments. */
TEST(IdCard, TheGeometryTwinReportsTheCutsBox) {
    const scangen::Page p = scangen::Render(Laminated(IdCard::Front, 180, 200, 0.06, 0, 0));
    struct Case {
        long type, bits, stride;
        bool src, outs;
        long result, status;
    } cases[] = {
        {1, 24, 0, true, true, 0, 0},      {3, 24, 0, true, true, 0, 0},      {1, 8, 0, true, true, 0, 0},
        {1, 16, 0, true, true, -4002, -1006}, {1, 24, -1, true, true, -4003, -1007},
        {1, 24, 0, false, true, -4003, -1013}, {1, 24, 0, true, false, -4003, -1013},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << ", bits " << c.bits);
        long got = 9, x = 9, y = 9, w = 9, h = 9, status = 9;
        const long stride = c.bits == 8 ? p.width : p.stride + c.stride;
        const long r = imva::cdcGetLaminatorFixedSize(c.src ? p.pixels.data() : nullptr, c.bits, c.bits == 8 ? 0 : 1,
                                                      p.width, p.height, stride, &got, &x, &y, &w,
                                                      c.outs ? &h : nullptr, 200, 200, c.type, 0, 0, 0, 0, &status);
        EXPECT_EQ(r, c.result);
        EXPECT_EQ(status, c.status);
        if (r != 0) continue;
        if (c.bits == 8) {
            EXPECT_EQ(got, 0);
            EXPECT_EQ(w, p.width);
            EXPECT_EQ(h, p.height);
            continue;
        }
        long found, kind, cx, cy, cw, ch;
        ASSERT_EQ(imva::ImvaLaminatorFixedSize(p.pixels.data(), 8, 3, 1, p.width, p.height, p.stride, 200, 200, 0,
                                               &found, &kind, &cx, &cy, &cw, &ch, 0, c.type, 0, 0, 0, 0),
                  1);
        EXPECT_EQ(got, 1);
        EXPECT_EQ(x, std::max(cx, 0L));
        EXPECT_EQ(y, std::max(cy, 0L));
        EXPECT_EQ(w, std::min(std::max(cx, 0L) + cw, long(p.width)) - x);
        EXPECT_EQ(h, std::min(std::max(cy, 0L) + ch, long(p.height)) - y);
        if (c.type == 3) EXPECT_LT(cx, 0); /* the widened box reached past the page */
    }
    long got, x, y, w, h;
    EXPECT_EQ(imva::cdcGetLaminatorFixedSize(p.pixels.data(), 24, 1, p.width, p.height, p.stride, &got, &x, &y, &w, &h,
                                             200, 200, 1, 0, 0, 0, 0, nullptr),
              -4003);
}

}  // namespace
