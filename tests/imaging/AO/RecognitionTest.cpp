/* The engine on generated pages: every script in four quarter turns (the
 * answers 11520 apart), decided by the recogniser the script calls for;
 * colour, inversion, low contrast and skew; pages without text; the
 * working and excluded areas; the gray sweeps of mode 8; and runs on two
 * threads at once. */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "OrientationRun.h"
#include "TempDir.h"
#include "TextPage.h"

namespace {

using namespace textpages;
using aotools::Decider;

textpages::Layout LayoutOf(int bits) {
    return bits == 1 ? Layout::Bits1 : bits == 8 ? Layout::Gray8 : bits == 24 ? Layout::Rgb24 : Layout::Rgbx32;
}

class Recognition : public ::testing::Test {
protected:
    void SetUp() override { aotools::CaptureDecisions(dir.path()); }
    vexo_test::TempDir dir;
};

struct Case {
    Script script;
    int dpi, bits;
    Decider decider;
    const char* name;
};

TEST_F(Recognition, FourQuarterTurnsOfEveryScript) {
    const Case cases[] = {
        {Script::Latin, 150, 1, Decider::Position, "Latin 150 dpi 1-bit"},
        {Script::Latin, 300, 24, Decider::Position, "Latin 300 dpi 24-bit"},
        {Script::Latin, 600, 8, Decider::Position, "Latin 600 dpi gray"},
        {Script::Digits, 200, 32, Decider::Position, "digits 200 dpi 32-bit"},
        {Script::Micr, 300, 8, Decider::Position, "MICR 300 dpi gray"},
        {Script::Ideographs, 200, 8, Decider::Signature, "ideographs 200 dpi gray"},
        {Script::Ideographs, 300, 1, Decider::Signature, "ideographs 300 dpi 1-bit"},
        {Script::Kana, 300, 24, Decider::Signature, "kana 300 dpi 24-bit"},
        {Script::Hangul, 200, 8, Decider::None, "hangul 200 dpi gray"},
    };
    for (const Case& c : cases) {
        PageSpec spec;
        spec.dpi = c.dpi;
        spec.script = c.script;
        spec.widthInches = 5;
        spec.heightInches = 5;
        spec.seed = 7;
        const Page upright = RenderPage(spec);
        for (int q = 0; q < 4; ++q) {
            const Packed p = Pack(Turn(upright, q), LayoutOf(c.bits), c.bits == 1 ? 3 : 0);
            const aotools::Outcome o = aotools::Run(p, c.dpi);
            EXPECT_EQ(o.status, 0);
            EXPECT_EQ(o.angle, aotools::ExpectedAngle(q)) << c.name << ", turned " << q * 90;
            if (c.decider != Decider::None)
                EXPECT_EQ(o.decider, c.decider) << c.name << ", turned " << q * 90 << ": decided by "
                                                << aotools::DeciderName(o.decider);
        }
    }
}

TEST_F(Recognition, LowContrastNeedsTheSweeps) {
    PageSpec spec;
    spec.dpi = 300;
    spec.widthInches = 5;
    spec.heightInches = 5;
    spec.ink = {165, 165, 165};
    spec.paper = {215, 215, 215};
    spec.seed = 21;
    const Packed p = Pack(Turn(RenderPage(spec), 1), Layout::Gray8);
    EXPECT_EQ(aotools::Run(p, 300, 0).angle, -1) << "mode 0";
    EXPECT_EQ(aotools::Run(p, 300, 6).angle, 11520) << "mode 6";
}

TEST_F(Recognition, ColourInversionContrastAndSkew) {
    struct Look {
        const char* name;
        Colour ink, paper;
        int darkBlocks;
        double skew;
        int bits, aoMode;
    };
    /* Text and paper both above the middle gray: the window's threshold,
     * iterated from 128, falls below both and the window finds no range;
     * only mode 8's sweeps see such a page. */
    const Look looks[] = {
        {"blue ink on cream paper", {30, 60, 160}, {240, 230, 200}, 0, 0, 24, 0},
        {"light text on dark blocks", {25, 25, 25}, {248, 248, 245}, 4, 0, 8, 0},
        {"low contrast, mode 6", {165, 165, 165}, {215, 215, 215}, 0, 0, 8, 6},
        {"skewed 3 degrees", {25, 25, 25}, {248, 248, 245}, 0, 3, 8, 0},
        {"skewed -3 degrees, 1-bit", {25, 25, 25}, {248, 248, 245}, 0, -3, 1, 0},
    };
    for (const Look& l : looks)
        for (const Script script : {Script::Latin, Script::Ideographs}) {
            PageSpec spec;
            spec.dpi = 300;
            spec.script = script;
            spec.widthInches = 5;
            spec.heightInches = 5;
            spec.ink = l.ink;
            spec.paper = l.paper;
            spec.darkBlocks = l.darkBlocks;
            spec.skew = l.skew;
            spec.seed = 21;
            const Page page = RenderPage(spec);
            for (const int q : {1, 2}) {
                const aotools::Outcome o = aotools::Run(Pack(Turn(page, q), LayoutOf(l.bits)), 300, l.aoMode);
                EXPECT_EQ(o.angle, aotools::ExpectedAngle(q))
                    << l.name << (script == Script::Latin ? ", Latin" : ", ideographs") << ", turned " << q * 90;
            }
        }
}

/* Blank paper, a halftone photograph and a rule grid have no orientation.
 * (Pure noise, and noisy pages in mode 8, whose sweeps cut the noise at
 * every level, can gather a few scattered signature matches, and the vote
 * table then names their winner: that is the pipeline's final decision.) */
TEST_F(Recognition, PagesWithoutTextHaveNoOrientation) {
    for (const Content content : {Content::Blank, Content::Halftone, Content::Rules})
        for (const int dpi : {200, 300}) {
            PageSpec spec;
            spec.dpi = dpi;
            spec.content = content;
            spec.widthInches = 6;
            spec.heightInches = 6;
            for (const int bits : {1, 8}) {
                const aotools::Outcome o = aotools::Run(Pack(RenderPage(spec), LayoutOf(bits)), dpi, 0);
                EXPECT_EQ(o.status, 0);
                EXPECT_EQ(o.angle, -1) << "content " << int(content) << ", " << dpi << " dpi, " << bits
                                       << " bits, decided by " << aotools::DeciderName(o.decider);
            }
        }
    PageSpec clean;
    clean.dpi = 200;
    clean.content = Content::Blank;
    clean.noise = 0;
    clean.widthInches = clean.heightInches = 6;
    EXPECT_EQ(aotools::Run(Pack(RenderPage(clean), Layout::Gray8), 200, 6).angle, -1)
        << "mode 8's sweeps find nothing on a blank page either";
}

/* Upright text inside a small working area, text turned by 180 degrees
 * around it: the whole page reads as turned, modes 2 and 3 as upright. */
TEST_F(Recognition, ModesTwoAndThreeDecideInsideTheWorkingArea) {
    for (const Script script : {Script::Latin, Script::Ideographs}) {
        PageSpec spec;
        spec.dpi = 300;
        spec.script = script;
        spec.widthInches = 6;
        spec.heightInches = 7;
        spec.seed = 5;
        const Rect area{100, 1250, 1000, 750}; /* away from the centre window, which decides first */
        const Packed p = Pack(AreaPage(spec, area, 30), Layout::Gray8);
        EXPECT_EQ(aotools::Run(p, 300, 0).angle, 23040) << "the turned text outweighs the area";
        for (const int mode : {2, 3})
            EXPECT_EQ(aotools::Run(p, 300, mode, area.x, area.y, area.x + area.w - 1, area.y + area.h - 1).angle, 0)
                << "mode " << mode;
    }
}

/* Text turned by 180 degrees inside a large excluded area, upright around
 * it: modes 4 and 5 ignore the excluded text. */
TEST_F(Recognition, ModesFourAndFiveIgnoreTheExcludedArea) {
    for (const Script script : {Script::Latin, Script::Ideographs}) {
        PageSpec spec;
        spec.dpi = 300;
        spec.script = script;
        spec.widthInches = 6;
        spec.heightInches = 7;
        spec.seed = 9;
        const Rect inner{300, 300, 1200, 1500};
        /* Turned as a whole: the area's text stands upright around an upside-down middle. */
        const Page page = Turn(AreaPage(spec, inner, 30), 2);
        const Rect excluded{page.width - inner.x - inner.w, page.height - inner.y - inner.h, inner.w, inner.h};
        const Packed p = Pack(page, Layout::Gray8);
        EXPECT_EQ(aotools::Run(p, 300, 0).angle, 23040) << "the excluded text outweighs the rest";
        for (const int mode : {4, 5})
            EXPECT_EQ(aotools::Run(p, 300, mode, excluded.x, excluded.y, excluded.x + excluded.w - 1,
                                   excluded.y + excluded.h - 1)
                          .angle,
                      0)
                << "mode " << mode;
    }
}

/* Pale text between dark bars: the window's own range picks the bars and
 * its complement the paper, so only the swept gray ranges of mode 8 see
 * the text; 1-bit pages have no gray to sweep. */
TEST_F(Recognition, ModeEightSweepsGrayRanges) {
    PageSpec spec;
    spec.dpi = 300;
    spec.script = Script::Latin;
    spec.widthInches = 6;
    spec.heightInches = 6;
    spec.ink = {195, 195, 195};
    spec.paper = {245, 245, 245};
    spec.seed = 4;
    Page page = RenderPage(spec);
    /* Dark bars across the page every 0.8 inch, 0.25 inch wide. */
    for (int y = 0; y < page.height; ++y)
        for (int x = 0; x < page.width; ++x)
            if ((x % 240) < 75) {
                uint8_t* p = &page.rgb[(size_t(y) * page.width + x) * 3];
                p[0] = p[1] = p[2] = 15;
            }
    for (const int q : {0, 3}) {
        const Page turned = Turn(page, q);
        EXPECT_EQ(aotools::Run(Pack(turned, Layout::Gray8), 300, 0).angle, -1) << "mode 0, turned " << q * 90;
        EXPECT_EQ(aotools::Run(Pack(turned, Layout::Gray8), 300, 6).angle, aotools::ExpectedAngle(q))
            << "mode 6 sweeps, turned " << q * 90;
        EXPECT_EQ(aotools::Run(Pack(turned, Layout::Rgb24), 300, 6).angle, aotools::ExpectedAngle(q));
        EXPECT_EQ(aotools::Run(Pack(turned, Layout::Bits1), 300, 6).angle, -1) << "1-bit: nothing to sweep";
    }
}

/* Runs on two threads at once give what they give one after the other. */
TEST_F(Recognition, RunsOnTwoThreadsDoNotMix) {
    std::vector<Packed> pages;
    for (const Script script : {Script::Latin, Script::Ideographs, Script::Kana, Script::Hangul}) {
        PageSpec spec;
        spec.dpi = 200;
        spec.script = script;
        spec.widthInches = 4;
        spec.heightInches = 4;
        spec.seed = 13;
        pages.push_back(Pack(Turn(RenderPage(spec), int(script) % 4), Layout::Gray8));
    }
    std::vector<int64_t> alone;
    for (const Packed& p : pages) alone.push_back(aotools::Run(p, 200).angle);
    std::vector<int64_t> together[2];
    std::thread a([&] {
        for (int r = 0; r < 3; ++r)
            for (const Packed& p : pages) together[0].push_back(aotools::Run(p, 200).angle);
    });
    std::thread b([&] {
        for (int r = 0; r < 3; ++r)
            for (auto it = pages.rbegin(); it != pages.rend(); ++it) together[1].push_back(aotools::Run(*it, 200).angle);
    });
    a.join();
    b.join();
    for (int r = 0; r < 3; ++r)
        for (size_t i = 0; i < pages.size(); ++i) {
            EXPECT_EQ(together[0][r * pages.size() + i], alone[i]) << i;
            EXPECT_EQ(together[1][r * pages.size() + i], alone[pages.size() - 1 - i]) << i;
        }
}

}  // namespace
