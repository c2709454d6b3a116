/* The backing's slivers along the sides of a page cropped with the plain pad
 * colour from a dark backing: which runs from the edge take the paper that
 * ends them (the backing's level, the step from it to the paper, at most
 * 0.03 inch deep) and which stay (print, a darker edge of the document, a
 * dark area deeper than the band), and the settings under which nothing is
 * painted. */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CDC/CDCPageFix.h"

using namespace imva;

namespace {

constexpr int kW = 40, kH = 12, kPaper = 240, kBacking = 22, kLumDiff = 13;

struct Records {
    CDC_BACKGROUND_INFO bg{};
    CDC_INPUT_INFO in{};
    CDC_INFO info{};
    Records() {
        bg.DoPadColor = 1;
        bg.nDoGetBackground[0] = 1;
        bg.backgroundVal[0] = kBacking;
        bg.backgroundLumDiff[0] = kLumDiff;
        in.XResolution = in.YResolution = 200; /* a band of round(0.03 x 200) = 6 pixels */
        info.DoCrop = 1;
        info.DoDeskew = 1;
    }
};

/* A gray page of paper whose rows start with the profile on the left; the
 * row after painting. */
std::vector<int> Painted(const Records& r, const std::vector<int>& profile) {
    std::vector<uint8_t> page(size_t(kW) * kH, kPaper);
    for (int y = 0; y < kH; ++y)
        for (size_t i = 0; i < profile.size(); ++i) page[size_t(y) * kW + i] = uint8_t(profile[i]);
    cdcPaintEdgeSlivers(cdcEdgeSliversOf(&r.bg, &r.in, &r.info), page.data(), kW, kH, kW, 1, 0);
    return std::vector<int>(page.begin() + kW * (kH / 2), page.begin() + kW * (kH / 2) + long(profile.size()));
}

std::vector<int> Paper(size_t n) { return std::vector<int>(n, kPaper); }

TEST(EdgeSlivers, RunsFromTheEdgeThatTakeThePaperAndThoseThatStay) {
    /* paper: at least twice the backing's difference (13) above it, level
     * within the margin of 8 with the next pixel and 8 brighter than the one
     * before */
    struct Case {
        const char* what;
        std::vector<int> profile, want;
    } cases[] = {
        {"backing, a step, paper", {22, 24, 120, 240}, Paper(4)},
        {"a step alone at the edge", {130, 240}, Paper(2)},
        {"a step of two rising pixels", {22, 90, 180, 240}, Paper(4)},
        {"a step of three (a JPEG page's)", {22, 72, 200, 225, 240}, Paper(5)},
        {"a step of four is no step: the run stays", {22, 60, 120, 180, 225, 240}, {22, 60, 120, 180, 225, 240}},
        {"paper overshooting the next pixel by 16", {22, 99, 255, 239, 240}, {255, 255, 255, 239, 240}},
        {"by 17 it is no paper", {22, 99, 255, 238, 240}, {22, 99, 255, 238, 240}},
        {"a step 9 below the paper", {22, 231, 240}, Paper(3)},
        {"a pixel 7 below the paper is the paper", {22, 233, 240}, {233, 233, 240}},
        {"the backing's level within its difference", {34, 34, 240}, Paper(3)},
        {"a level one beyond it is print", {35, 35, 240}, {35, 35, 240}},
        {"the band's depth of backing", {22, 22, 22, 22, 22, 22, 240}, Paper(7)},
        {"deeper than the band: a dark area, not a sliver", {22, 22, 22, 22, 22, 22, 22, 240},
         {22, 22, 22, 22, 22, 22, 22, 240}},
        {"no paper: too close to the backing", {22, 47, 47, 47}, {22, 47, 47, 47}},
        {"the document's darker edge (a sleeve)", {165, 165, 165, 240}, {165, 165, 165, 240}},
        {"print near the edge", {240, 30, 30, 240}, {240, 30, 30, 240}},
        {"a step that falls is no step: the run stays", {22, 180, 90, 240}, {22, 180, 90, 240}},
    };
    const Records r;
    for (const Case& c : cases) EXPECT_EQ(Painted(r, c.profile), c.want) << c.what;
}

TEST(EdgeSlivers, NothingIsPaintedOutsideTheCroppedPlainPadOnADarkBacking) {
    const std::vector<int> sliver = {22, 22, 120, 240};
    struct Case {
        const char* what;
        void (*change)(Records&);
    } cases[] = {
        {"a light backing", [](Records& r) { r.bg.backgroundVal[0] = 65; }},
        {"no background measured", [](Records& r) { r.bg.nDoGetBackground[0] = 0; }},
        {"not cropped", [](Records& r) { r.info.DoCrop = 0; }},
        {"cropped without deskew", [](Records& r) { r.info.DoDeskew = 0; }},
        {"a light level measured, the page inside the scan", [](Records& r) { r.bg.backgroundVal[0] = 243; }},
        {"the document's own background pad", [](Records& r) { r.bg.DoPadColor = 2; }},
        {"the dark-border erosion", [](Records& r) { r.info.DoErodeDarkBorder = 1; }},
        {"a fixed-size document", [](Records& r) { r.info.DetectDocType = 1; }},
    };
    for (const Case& c : cases) {
        Records r;
        c.change(r);
        EXPECT_EQ(Painted(r, sliver), sliver) << c.what;
    }
    /* the rear side's own background */
    Records rear;
    rear.in.IsRearSide = 1;
    EXPECT_EQ(Painted(rear, sliver), sliver);
    rear.bg.nDoGetBackground[1] = 1, rear.bg.backgroundVal[1] = kBacking, rear.bg.backgroundLumDiff[1] = kLumDiff;
    EXPECT_EQ(Painted(rear, sliver), Paper(4));
}

/* A page whose box reached past the scan (its paper measured) with the
 * paper's level measured as the background: the backing is any dark level
 * (up to 64), the paper at least twice the difference above it. */
TEST(EdgeSlivers, ABackingHiddenFromTheMeasurementIsAnyDarkLevel) {
    Records r;
    r.bg.backgroundVal[0] = 243;
    r.bg.backgroundLumDiff[0] = 10;
    r.bg.nDocColorValid = 1;
    struct Case {
        const char* what;
        std::vector<int> profile, want;
    } cases[] = {
        {"black, a step, paper", {0, 0, 58, 240}, Paper(4)},
        {"a blended pixel alone", {116, 240}, Paper(2)},
        {"the highest dark level", {64, 64, 240}, Paper(3)},
        {"a level above it is print", {65, 65, 240}, {65, 65, 240}},
        {"paper too dark to end a run", {0, 83, 83, 83}, {0, 83, 83, 83}},
        {"deeper than the band", {0, 0, 0, 0, 0, 0, 0, 240}, {0, 0, 0, 0, 0, 0, 0, 240}},
        {"print near the edge", {240, 30, 30, 240}, {240, 30, 30, 240}},
    };
    for (const Case& c : cases) EXPECT_EQ(Painted(r, c.profile), c.want) << c.what;
}

/* All four sides of a colour page, in its channel order: the columns and the
 * rows meet in the corners, each measured on the page as rendered. */
TEST(EdgeSlivers, EverySideOfAColourPage) {
    const Records r;
    constexpr int W = 20, H = 16;
    const uint8_t paper[3] = {kPaper, kPaper, kPaper}, dark[3] = {20, 22, 30};
    std::vector<uint8_t> page(size_t(W) * H * 3);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const bool edge = x < 2 || x >= W - 1 || y < 1 || y >= H - 2;
            for (int k = 0; k < 3; ++k) page[(size_t(y) * W + x) * 3 + k] = edge ? dark[k] : paper[k];
        }
    page[(size_t(8) * W + 5) * 3] = 10; /* print inside the page */
    cdcPaintEdgeSlivers(cdcEdgeSliversOf(&r.bg, &r.in, &r.info), page.data(), W, H, W * 3, 3, 3);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            for (int k = 0; k < 3; ++k)
                EXPECT_EQ(page[(size_t(y) * W + x) * 3 + k], x == 5 && y == 8 && k == 0 ? 10 : kPaper)
                    << x << "," << y << " channel " << k;
}

}  // namespace
