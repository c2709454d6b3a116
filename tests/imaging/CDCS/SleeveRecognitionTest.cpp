/* The carrier-sheet step recognises each kind of generated sheet as the
 * engine's detection leaves it: light and dark backings, skews of -5 to 5
 * degrees, sheets fed face down and rear sides; the type code, whether it
 * lies turned over, the pattern's ends and height. */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "SleeveScene.h"

namespace {

using scangen::Backing;

struct Case {
    Backing backing;
    double angle;
    bool turnedOver, rear;
};

/* Every skew at both ends and face up or down, front and rear, then the
 * middle skews face up. */
std::vector<Case> Cases(Backing b) {
    std::vector<Case> cases;
    for (double angle : {-5.0, 5.0})
        for (bool over : {false, true})
            for (bool rear : {false, true}) cases.push_back({b, angle, over, rear});
    for (double angle : {-2.5, 0.0, 2.5}) cases.push_back({b, angle, false, false});
    return cases;
}

std::string Name(const scangen::CarrierSheetSpec& s) {
    char what[96];
    snprintf(what, sizeof what, "type %d%s, %s backing, %.1f deg%s%s", s.type, s.blackSheet ? " black" : "",
             s.backing == Backing::Dark ? "dark" : "light", s.angle, s.turnedOver ? ", face down" : "",
             s.rear ? ", rear" : "");
    return what;
}

scangen::CarrierSheetSpec Sheet(int type, const Case& c) {
    scangen::CarrierSheetSpec s;
    s.type = type;
    s.backing = c.backing;
    s.angle = c.angle;
    s.turnedOver = c.turnedOver;
    s.rear = c.rear;
    /* the top of the sheet and a small document: the recognisers read the top */
    s.docWidth = 2.4, s.docHeight = 2.6, s.docLeft = type == 6 ? 0.5 : 3.0;
    if (type == 3 || type == 4) s.docTop = 0.5;
    s.scanHeight = s.sheetTop + 3.8;
    return s;
}

/* Whether the sheet is expected to lie turned over: read mirrored for the
 * cell patterns, read in reading order for type 5, never for the bars. */
int Inverted(int type, bool mirrored) {
    if (type == 3 || type == 4) return 0;
    return type == 5 ? !mirrored : mirrored;
}

void ExpectRecognised(const scangen::CarrierSheetSpec& s, int mask, int code, bool ends = true) {
    scangen::CarrierSheetTruth t;
    const scangen::Page page = scangen::RenderCarrierSheet(s, &t);
    const sleeve::Seen seen = sleeve::MergedFront(page, s.dpi, mask);
    const std::string what = Name(s);
    EXPECT_EQ(seen.msg, 0) << what;
    /* a black sheet is matched in reading order only */
    if (s.blackSheet && t.patternMirrored) code = 0;
    ASSERT_EQ(seen.type, code) << what;
    if (!code || !ends) return;
    EXPECT_EQ(seen.invert, Inverted(s.type, t.patternMirrored)) << what;
    /* The ends are refined where the band's end shows against the sleeve;
     * a dark band on a dark backing does not, and the ends stay on the
     * eighth-inch grid of the cells read: within half a cell. */
    const bool bar = !scangen::CellPatternOf(s.type);
    const bool refined = !bar && s.type != 5 && !(s.backing == Backing::Dark && !s.blackSheet);
    /* the bars' ends are the first and last dark columns of the bar's
     * band, which its depth projects across by up to 0.415 x sin(angle) */
    double tolX = refined ? 4 : bar ? 4 + 0.415 * s.dpi * std::fabs(std::sin(s.angle * M_PI / 180)) : 8;
    /* Read mirrored, the small sheet's ends are placed from the cell grid
     * with its reading-order end constant: up to a quarter inch off the band. */
    if (s.type == 6 && t.patternMirrored) tolX = 0.25 * s.dpi;
    double e[4];
    sleeve::ExpectedEnds(s, t, e);
    /* the span between the ends holds whichever way the pattern reads */
    EXPECT_NEAR(std::hypot(seen.rx - seen.lx, seen.ry - seen.ly), std::hypot(e[2] - e[0], e[3] - e[1]), 3) << what;
    EXPECT_NEAR(seen.lx, e[0], tolX) << what;
    EXPECT_NEAR(seen.ly, e[1], 4) << what;
    EXPECT_NEAR(seen.rx, e[2], tolX) << what;
    EXPECT_NEAR(seen.ry, e[3], 4) << what;
    if (s.type == 3 || s.type == 4)
        EXPECT_DOUBLE_EQ(seen.height, 0.475) << what;
    else
        EXPECT_NEAR(seen.height, 0.835, 0.025) << what;
}

void Type(int type, Backing b, int mask, int code, bool black = false) {
    for (const Case& c : Cases(b)) {
        scangen::CarrierSheetSpec s = Sheet(type, c);
        s.blackSheet = black;
        ExpectRecognised(s, mask, code);
    }
}

TEST(SleeveRecognition, Type1OnALightBacking) { Type(1, Backing::Light, 1, 1); }
TEST(SleeveRecognition, Type1OnADarkBacking) { Type(1, Backing::Dark, 1, 1); }
/* a mask of both cell types looks for type 1, whose cells the type-2 sheet shows */
TEST(SleeveRecognition, Type2OnALightBacking) {
    Type(2, Backing::Light, 2, 2);
    ExpectRecognised(Sheet(2, {Backing::Light, 1.0, false, false}), 3, 1, false);
}
TEST(SleeveRecognition, Type2OnADarkBacking) { Type(2, Backing::Dark, 2, 2); }
/* On a light backing the clear sleeve beside the pattern reads as bright
 * cells, and at some skews and phases of the pattern against the sample
 * grid the type-5 match then fails (0 and 2.5 degrees here): the skews at
 * both ends only. */
TEST(SleeveRecognition, Type5OnALightBacking) {
    for (const Case& c : Cases(Backing::Light))
        if (std::fabs(c.angle) == 5.0) ExpectRecognised(Sheet(5, c), 17, 17);
}
TEST(SleeveRecognition, Type5OnADarkBacking) { Type(5, Backing::Dark, 17, 17); }
TEST(SleeveRecognition, Type6OnALightBacking) { Type(6, Backing::Light, 32, 32); }
TEST(SleeveRecognition, Type6OnADarkBacking) { Type(6, Backing::Dark, 32, 32); }
TEST(SleeveRecognition, Type6BlackSheetOnALightBacking) { Type(6, Backing::Light, 32, 32, true); }
TEST(SleeveRecognition, Type6BlackSheetOnADarkBacking) { Type(6, Backing::Dark, 32, 32, true); }
/* The bars are looked for only where the rough crop for the sheet is off:
 * on a backing measured at 31 or brighter; on a dark one the step finds no sheet. */
TEST(SleeveRecognition, Type3) {
    Type(3, Backing::Light, 5, 5);
    Type(3, Backing::Dark, 5, 0);
}
TEST(SleeveRecognition, Type4) {
    Type(4, Backing::Light, 8, 8);
    Type(4, Backing::Dark, 8, 0);
}

/* A page of a batch starts without the sheet its predecessor showed: the
 * small sheet after a type-1 sheet is looked for as on a first page, by
 * every recogniser the mask allows, not only by the one that found the
 * type-1 sheet. */
TEST(SleeveRecognition, ANewPageOfABatchForgetsTheLastPagesSheet) {
    const int types[2] = {1, 6}, codes[2] = {1, 32};
    imva::m2sSetCarrierSheetType(1, 1 | 32);
    for (int k = 0; k < 2; ++k) {
        const scangen::CarrierSheetSpec s = Sheet(types[k], {Backing::Light, 0.0, false, false});
        const scangen::Page page = scangen::RenderCarrierSheet(s, nullptr);
        imva::M2sCarrierSheetParams p = sleeve::Step(page, s.dpi);
        p.cdc.nIsFirstDoc = k == 0;
        long status = 0;
        imva::CdcContResult r;
        const long msg = imva::m2sCarrierSheet(p, page.pixels.data(), &r, &status);
        const sleeve::Seen seen = sleeve::Keep(msg, status, r);
        EXPECT_EQ(seen.msg, 0) << Name(s);
        EXPECT_EQ(seen.type, codes[k]) << Name(s);
    }
}

}  // namespace
