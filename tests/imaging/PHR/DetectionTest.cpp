/* Detection and removal on generated punched pages: recall and false
 * positives per backing, resolution and punch kind against the pages'
 * ground truth, the distractor pages, sensitivity, and the refusals. */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

#include "core/ImvaMemory.h"
#include "PHR/PHRMain.h"
#include "PunchPages.h"

namespace {

using namespace imva;
using pagegen::Edge;
using pagegen::Punch;

struct Found {
    int kind; /* 0 square, 1 circle, 2 ellipse, 3 double */
    int x0, y0, x1, y1;
};

std::vector<Found> Detect(const pagegen::PunchedPage& p, uint8_t backing, int mode, int sensitivity, int* status) {
    std::vector<uint8_t> px;
    if (mode == 2) {
        px.resize(size_t(p.width) * p.height);
        for (size_t i = 0; i < px.size(); ++i)
            px[i] = uint8_t((10 * p.rgb[3 * i] + 19 * p.rgb[3 * i + 1] + 3 * p.rgb[3 * i + 2]) >> 5);
    } else if (mode == 4) {
        px = p.rgb;
    } else {
        /* 8: R G B pad, 16: pad R G B */
        px.assign(size_t(p.width) * p.height * 4, 0x77);
        for (size_t i = 0; i < size_t(p.width) * p.height; ++i)
            for (int c = 0; c < 3; ++c) px[4 * i + c + (mode == 16)] = p.rgb[3 * i + c];
    }
    PHRHoleBoxList l{};
    *status = PHRDetectionMain(px.data(), p.width, p.height, uint16_t(p.dpi), uint8_t(mode), backing, backing, backing,
                               sensitivity, &l);
    std::vector<Found> out;
    if (*status != 0) return out;
    int32_t* arrays[4] = {l.pSquareHoles, l.pCircleHoles, l.pEllipseHoles, l.pDoublePunchHoles};
    const int counts[4] = {l.nSquareHoles, l.nCircleHoles, l.nEllipseHoles, l.nDoublePunchHoles};
    for (int k = 0; k < 4; ++k)
        for (int i = 0; i < counts[k]; ++i) {
            const int32_t* b = arrays[k] + (k == 3 ? 8 : 4) * i;
            Found f{k, b[0], b[1], b[2], b[3]};
            if (k == 3) f.x0 = std::min(b[0], b[4]), f.y0 = std::min(b[1], b[5]), f.x1 = std::max(b[2], b[6]), f.y1 = std::max(b[3], b[7]);
            out.push_back(f);
        }
    for (int32_t* a : arrays) FreeMemoryBlock(a);
    return out;
}

/* A found box matches a true hole when it holds the hole's centre and the
 * hole holds the found box's centre. */
bool Matches(const Found& f, const pagegen::TruthHole& t) {
    const int cx = (t.x0 + t.x1) / 2, cy = (t.y0 + t.y1) / 2, fx = (f.x0 + f.x1) / 2, fy = (f.y0 + f.y1) / 2;
    return f.x0 <= cx && cx <= f.x1 && f.y0 <= cy && cy <= f.y1 && t.x0 <= fx && fx <= t.x1 && t.y0 <= fy && fy <= t.y1;
}

struct Score {
    int truth = 0, hit = 0, falsePos = 0;
};

Score Judge(const std::vector<Found>& found, const std::vector<pagegen::TruthHole>& truth) {
    Score s;
    s.truth = int(truth.size());
    for (const auto& t : truth) {
        bool hit = false;
        for (const auto& f : found) hit |= Matches(f, t);
        s.hit += hit;
    }
    for (const auto& f : found) {
        bool any = false;
        for (const auto& t : truth) any |= Matches(f, t);
        s.falsePos += !any;
    }
    return s;
}

struct Tally {
    int truth = 0, hit = 0, falsePos = 0;
};

/* Runs a spec and reports its figures; returns the score. */
Score DetectPage(const pagegen::PunchSpec& spec, int mode, int sensitivity = 50) {
    const auto page = pagegen::MakePunchedPage(spec);
    int status = 0;
    const auto found = Detect(page, spec.backing, mode, sensitivity, &status);
    EXPECT_EQ(status, 0);
    return Judge(found, page.holes);
}

const char* KindName(Punch k) {
    switch (k) {
        case Punch::Round: return "round";
        case Punch::Square: return "square";
        case Punch::Slot: return "slot";
        case Punch::Double: return "double";
    }
    return "";
}

TEST(PHRDetection, GeneratedPunchedPages) {
    /* Rows of holes along each border; figures per backing and resolution. */
    struct Case {
        int dpi;
        Punch kind;
        Edge edge;
        int count;
        double pitch, size;
        int mode;
    };
    const Case cases[] = {
        {150, Punch::Round, Edge::Left, 2, 80, 6, 4},    {200, Punch::Round, Edge::Right, 2, 80, 6, 2},
        {300, Punch::Round, Edge::Top, 2, 80, 6, 16},    {600, Punch::Round, Edge::Left, 2, 80, 6, 2},
        {200, Punch::Round, Edge::Left, 6, 40, 6, 4},    {300, Punch::Round, Edge::Bottom, 4, 60, 5, 8},
        {200, Punch::Square, Edge::Left, 6, 40, 5, 4},   {300, Punch::Square, Edge::Top, 6, 30, 4, 2},
        {200, Punch::Slot, Edge::Left, 1, 80, 5, 4},     {300, Punch::Slot, Edge::Top, 1, 80, 5, 2},
        {200, Punch::Double, Edge::Left, 1, 80, 6, 4},   {300, Punch::Double, Edge::Right, 1, 80, 6, 2},
    };
    Tally all[2][5];
    for (const Case& c : cases)
        for (int b = 0; b < 2; ++b) {
            pagegen::PunchSpec spec;
            spec.dpi = c.dpi, spec.kind = c.kind, spec.edge = c.edge, spec.count = c.count;
            spec.pitchMm = c.pitch, spec.sizeMm = c.size;
            spec.backing = b == 0 ? 30 : 250;
            spec.paper = b == 0 ? 232 : 205;
            spec.seed = uint32_t(c.dpi + c.count);
            const Score s = DetectPage(spec, c.mode);
            printf("[ figures  ] %s backing %3d %3d dpi mode %2d: %d of %d holes, %d false\n", KindName(c.kind),
                   spec.backing, c.dpi, c.mode, s.hit, s.truth, s.falsePos);
            const int r = c.dpi == 150 ? 0 : c.dpi == 200 ? 1 : c.dpi == 300 ? 2 : 3;
            for (Tally* t : {&all[b][r], &all[b][4]}) t->truth += s.truth, t->hit += s.hit, t->falsePos += s.falsePos;
        }
    for (int b = 0; b < 2; ++b) {
        printf("[ figures  ] backing %s: recall %d/%d, %d false positives\n", b == 0 ? "dark" : "light",
               all[b][4].hit, all[b][4].truth, all[b][4].falsePos);
        EXPECT_EQ(all[b][4].falsePos, 0);
        /* A lone pair on a light backing scores below the final cut unless
         * its rim is sharp, so the light backing's recall is lower. */
        EXPECT_GE(all[b][4].hit * 10, all[b][4].truth * (b == 0 ? 8 : 6));
    }
}

TEST(PHRDetection, DistractorPagesGiveNoHole) {
    for (int dpi : {200, 300})
        for (uint8_t backing : {uint8_t(30), uint8_t(250)}) {
            pagegen::PunchSpec spec;
            spec.dpi = dpi, spec.backing = backing, spec.count = 0, spec.distractors = true;
            spec.paper = backing > 128 ? 205 : 232;
            const Score s = DetectPage(spec, 4);
            EXPECT_EQ(s.falsePos, 0) << dpi << " " << int(backing);
            printf("[ figures  ] distractors %d dpi backing %d: %d false\n", dpi, int(backing), s.falsePos);
        }
}

TEST(PHRDetection, SensitivityRaisesTheBar) {
    /* A lone round hole: kept at 0 and 50, and the cut at K = 2048 (level
     * 100) removes a hole without neighbours whose score is below it. */
    pagegen::PunchSpec spec;
    spec.dpi = 200, spec.count = 1;
    EXPECT_EQ(DetectPage(spec, 4, 0).hit, 1);
    EXPECT_EQ(DetectPage(spec, 4, 50).hit, 1);
    EXPECT_EQ(DetectPage(spec, 4, 100).hit, 0);
    EXPECT_EQ(DetectPage(spec, 4, 150).hit, 0) << "clamped to 100";
}

/* Square holes along the left edge and along the top, the top-left one in
 * both rows: five along the top (a row only with the corner hole), six down
 * the left side. Square holes are found only in rows, so every top hole is
 * a square only when the corner hole also joins the top row after it has
 * joined the left one. */
TEST(PHRDetection, ACornerHoleJoinsBothOfItsRows) {
    constexpr int kDpi = 200, kSide = 39, kAcross = 94;
    pagegen::PunchedPage page{1654, 2339, kDpi, {}, {}};
    pagegen::Canvas c(page.width, page.height, 30, 3);
    c.Paper({0, 0, page.width, page.height}, 232, 2.0);
    const auto square = [&](int cx, int cy) {
        const int x0 = cx - kSide / 2, y0 = cy - kSide / 2;
        c.FillRect({x0, y0, kSide, kSide}, 30, 30, 30);
        page.holes.push_back({Punch::Square, x0, y0, x0 + kSide - 1, y0 + kSide - 1});
    };
    for (int i = 0; i < 5; ++i) square(kAcross + 280 * i, kAcross);
    for (int i = 1; i < 6; ++i) square(kAcross, kAcross + 330 * i);
    page.rgb = c.rgb();
    int status = -1;
    const std::vector<Found> found = Detect(page, 30, 4, 50, &status);
    ASSERT_EQ(status, 0);
    for (const auto& t : page.holes) {
        int kind = -1;
        for (const Found& f : found)
            if (Matches(f, t)) kind = f.kind;
        EXPECT_EQ(kind, 0) << "hole at " << t.x0 << "," << t.y0;
    }
}

}  // namespace

namespace {

/* A small punched page: 200 dpi, two round holes on a dark backing. */
pagegen::PunchedPage SmallPunched() {
    pagegen::PunchSpec spec;
    spec.dpi = 200, spec.count = 2;
    return pagegen::MakePunchedPage(spec);
}

TEST(PHRRemoval, AllocationFailureSweep) {
    /* Every allocation of removal and detection may fail: the call reports
     * -4001 and leaves the caller's slot and record as they were, or (the
     * background mask's opening only, which the page does not need) gives
     * the same page as without the failure. Nothing is kept (the
     * sanitizer's leak check holds the last word). */
    const auto page = SmallPunched();
    uint8_t* clean = nullptr;
    SetAllocationFailure(1u << 30);
    ASSERT_EQ(PHRRemovalMain(page.rgb.data(), page.width, page.height, 200, 4, 30, 30, 30, 50, &clean), 0);
    const uint64_t total = AllocationsCounted();
    SetAllocationFailure(0);
    int failures = 0;
    for (uint64_t nth = 1; nth <= total; ++nth) {
        uint8_t* out = nullptr;
        SetAllocationFailure(nth);
        const int s = PHRRemovalMain(page.rgb.data(), page.width, page.height, 200, 4, 30, 30, 30, 50, &out);
        SetAllocationFailure(0);
        if (s == 0) {
            EXPECT_EQ(memcmp(out, clean, page.rgb.size()), 0) << nth;
            FreeMemoryBlock(out);
            continue;
        }
        ++failures;
        ASSERT_EQ(s, -4001) << nth;
        ASSERT_EQ(out, nullptr);
    }
    EXPECT_GE(failures, int(total) - 2) << "only the opening's scratch copies may fail unseen";
    FreeMemoryBlock(clean);
    for (uint64_t k = 1;; ++k) {
        PHRHoleBoxList l{};
        l.nCircleHoles = 77;
        SetAllocationFailure(k);
        const int s = PHRDetectionMain(page.rgb.data(), page.width, page.height, 200, 4, 30, 30, 30, 50, &l);
        SetAllocationFailure(0);
        if (s == 0) {
            EXPECT_EQ(l.nCircleHoles, 2);
            for (int32_t* a : {l.pSquareHoles, l.pCircleHoles, l.pEllipseHoles, l.pDoublePunchHoles}) FreeMemoryBlock(a);
            break;
        }
        ASSERT_EQ(s, -4001) << k;
        /* untouched before the hand-over, cleared when its arrays fail */
        ASSERT_TRUE(l.nCircleHoles == 77 || (l.nCircleHoles == 0 && l.pCircleHoles == nullptr)) << k;
    }
}

TEST(PHRRemoval, RefusalsAndTinyPages) {
    const auto page = SmallPunched();
    uint8_t* out = nullptr;
    EXPECT_EQ(PHRRemovalMain(page.rgb.data(), page.width, page.height, 200, 3, 30, 30, 30, 50, &out), -4003);
    EXPECT_EQ(PHRRemovalMain(page.rgb.data(), page.width, page.height, 0, 4, 30, 30, 30, 50, &out), -4003);
    EXPECT_EQ(PHRRemovalMain(page.rgb.data(), 0, page.height, 200, 4, 30, 30, 30, 50, &out), -4003);
    EXPECT_EQ(PHRRemovalMain(page.rgb.data(), page.width, page.height, 200, 4, 30, 30, 30, 50, nullptr), -4003);
    EXPECT_EQ(out, nullptr);
    /* Pages whose working grid is smaller than the 150-pixel band, down to
     * one pixel, are searched without a read past them and come back as
     * they were. */
    for (int side : {1, 2, 3, 40, 149, 151, 299, 301}) {
        std::vector<uint8_t> px(size_t(side) * side * 3);
        for (size_t i = 0; i < px.size(); ++i) px[i] = uint8_t(i * 37);
        uint8_t* o = nullptr;
        ASSERT_EQ(PHRRemovalMain(px.data(), side, side, 200, 4, 30, 30, 30, 50, &o), 0) << side;
        EXPECT_EQ(memcmp(o, px.data(), px.size()), 0) << side;
        FreeMemoryBlock(o);
    }
}

TEST(PHRRemoval, TwoThreadsGiveTheOneThreadResult) {
    const auto page = SmallPunched();
    uint8_t* alone = nullptr;
    ASSERT_EQ(PHRRemovalMain(page.rgb.data(), page.width, page.height, 200, 4, 30, 30, 30, 50, &alone), 0);
    uint8_t* got[2] = {nullptr, nullptr};
    int status[2] = {1, 1};
    std::thread a([&] { status[0] = PHRRemovalMain(page.rgb.data(), page.width, page.height, 200, 4, 30, 30, 30, 50, &got[0]); });
    std::thread b([&] { status[1] = PHRRemovalMain(page.rgb.data(), page.width, page.height, 200, 4, 30, 30, 30, 50, &got[1]); });
    a.join();
    b.join();
    for (int k = 0; k < 2; ++k) {
        ASSERT_EQ(status[k], 0);
        EXPECT_EQ(memcmp(got[k], alone, page.rgb.size()), 0);
        FreeMemoryBlock(got[k]);
    }
    FreeMemoryBlock(alone);
}

TEST(PHRRemoval, MarginAndMapping) {
    /* 300 dpi light: s = 1536, m = 14; (20, 30, 49, 59) -> (16, 31, 87, 102).
     * 100 dpi dark: m = 1.97 -> 1, raised to 3. Gray 70 is dark, 71 light. */
    EXPECT_EQ(PHRMargin(300, 200), 14);
    EXPECT_EQ(PHRMargin(100, 30), 3);
    EXPECT_EQ(PHRMargin(300, 70), 5);
    EXPECT_EQ(PHRMargin(300, 71), 14);
    const int32_t v[4] = {20, 30, 49, 59}, expect[4] = {16, 31, 87, 102};
    for (int k = 0; k < 4; ++k) EXPECT_EQ(PHRToImage(v[k], 300) + (k < 2 ? -14 : 14), expect[k]);
}

}  // namespace
