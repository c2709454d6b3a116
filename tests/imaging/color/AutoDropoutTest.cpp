/* The automatic colour dropout: its tables (drop threshold, reduction,
 * infrared level, gray stretch), the choice of drop colours, and the whole
 * dropout on red, green and blue ruled forms in fast and quality mode, gray
 * and black and white, with and without an infrared page. */
#include <gtest/gtest.h>
#include <malloc.h>
#include <omp.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "color/AutoDropout.h"
#include "ColorPages.h"
#include "FormPages.h"
#include "core/ImvaDebug.h"
#include "core/ImvaMemory.h"
#include "TempDir.h"

namespace {

using colortest::Page;
using pagegen::Label;
using pagegen::RulingColour;

// The drop rows read: threshold asked for, threshold stored back, dy, and the darkening returned.
// Up to 11 the rows follow dy = 30 - t; from 13 to 20 they follow 41 - 2t, so 14 gives 13. Above
// 20 the threshold is held at 20 and the row for 20 repeats.
TEST(AutoDropoutTables, DropThresholdReductionAndInfraredLevel) {
    const struct {
        int t, stored, dy, darken;
    } drop[] = {{0, 0, 30, 0},   {3, 3, 27, 3},   {9, 9, 21, 9},   {10, 10, 20, 10}, {11, 11, 19, 11},
                {13, 13, 15, 11}, {14, 14, 13, 12}, {19, 19, 3, 14}, {20, 20, 1, 15},  {21, 20, 1, 15},
                {25, 20, 1, 15}, {255, 20, 1, 15}};
    for (const auto& c : drop) {
        // No row expects -1, so an output the call leaves unwritten fails the comparison.
        int32_t stored = -1, dy = -1;
        EXPECT_EQ(imva::AutoColorDropout_DropThreshold(c.t, &stored, &dy), c.darken) << c.t;
        EXPECT_EQ(stored, c.stored) << c.t;
        EXPECT_EQ(dy, c.dy) << c.t;
    }
    // The rows agree with the width / 300 in whole numbers and at least 1: 599 gives 1, 600 gives
    // 2, 6299 gives 20. At 6600 the quotient would be 22, and the factor is 10 instead.
    const struct {
        int w, h, k;
    } red[] = {{2480, 3508, 8}, {200, 150, 1}, {599, 900, 1}, {600, 900, 2}, {6299, 7000, 20}, {6600, 7000, 10}};
    for (const auto& c : red) EXPECT_EQ(imva::AutoColorDropout_ReductionFactor(c.w, c.h), c.k) << c.w << "x" << c.h;
    // Whole division at factor 8 drops the last 4 of 3508 rows, since 438 x 8 = 3504.
    EXPECT_EQ(2480 / 8, 310);
    EXPECT_EQ(3508 / 8, 438);

    int64_t h[256] = {};
    // A count of 9 at level 128 is low enough to give 128 at once, and the 500 at level 200 plays
    // no part. One more pixel at 128 moves the answer up to 138.
    h[128] = 9, h[200] = 500;
    EXPECT_EQ(imva::AutoColorDropout_IRLevel(h), 128);
    h[128] = 10, h[200] = 0;
    EXPECT_EQ(imva::AutoColorDropout_IRLevel(h), 138); /* the tenth low level after 128 */
    // The tens stand at 129, 134, 139 and so on, which leaves at most four empty levels between
    // them.
    for (int v = 129; v <= 255; v += 5) h[v] = 10;     /* no run of ten: the first level of at most 19 */
    h[128] = 30;
    h[129] = 25;
    h[130] = 19;
    EXPECT_EQ(imva::AutoColorDropout_IRLevel(h), 130);
    // A count of 20 is one above the fallback limit of 19, so no level from 128 up qualifies and
    // the result is 0.
    for (int v = 128; v <= 255; ++v) h[v] = 20;
    EXPECT_EQ(imva::AutoColorDropout_IRLevel(h), 0);
}

TEST(AutoDropoutTables, GrayStretchBelowTheBackground) {
    /* Background (235, 230, 220): T = 215, k = trunc(255 / 215 x 1024) = 1214. */
    std::vector<uint8_t> g = {255, 216, 215, 200, 100, 0};
    imva::AutoColorDropout_Stretch(g.data(), int64_t(g.size()), 215);
    // Below T a level v becomes 255 - ((T - v) x k >> 10): 200 gives 255 - 17 = 238 and 100 gives
    // 255 - 136 = 119. Because k is truncated, black ends at 255 - 254 = 1 and not at 0.
    EXPECT_EQ(g, (std::vector<uint8_t>{255, 255, 255, 238, 119, 1}));
    std::vector<uint8_t> dark = {0, 50, 200};
    // T = 0 leaves 255 / T without a value; the whole row is then expected white, level 0
    // included.
    imva::AutoColorDropout_Stretch(dark.data(), 3, 0);
    EXPECT_EQ(dark, (std::vector<uint8_t>{255, 255, 255}));
}

/* Buffers under and past the size cleared over the threads, their last
 * block short, come back zero where a freed dirty block of the same size was
 * just given back; a failed allocation is null. */
TEST(AutoDropoutTables, ZeroedBuffersAreZeroOnOneThreadAndEight) {
    for (int t : {1, 8}) {
        omp_set_num_threads(t);
        // The sizes are one byte, exactly 1 MiB, one byte more, and three blocks of 1 MiB with 17
        // bytes left over for the short last one.
        for (uint64_t n : {uint64_t(1), uint64_t(1) << 20, (uint64_t(1) << 20) + 1, 3 * (uint64_t(1) << 20) + 17}) {
            auto* dirty = static_cast<uint8_t*>(imva::AllocateMemory(nullptr, uint32_t(n), 0));
            ASSERT_NE(dirty, nullptr);
            // Dirtying and freeing a block just before the call makes it likely that the allocator
            // hands the same memory back, so bytes the clearing misses would still read 0xAB.
            std::memset(dirty, 0xAB, n);
            imva::FreeMemoryBlock(dirty);
            uint8_t* p = imva::AutoColorDropout_ZeroedBuffer(n);
            ASSERT_NE(p, nullptr);
            // The bytes are copied out so that the block can be released before the comparison.
            const std::vector<uint8_t> got(p, p + n);
            imva::FreeMemoryBlock(p);
            EXPECT_EQ(got, std::vector<uint8_t>(n, 0)) << n << " bytes, " << t << " threads";
        }
    }
    // The thread count outlives the test, so it is put back for the tests that follow.
    omp_set_num_threads(omp_get_num_procs());
    EXPECT_EQ(imva::AutoColorDropout_ZeroedBuffer(0), nullptr);
    // Setting n makes the n-th allocation from here fail, and 0 turns this off again. It must be
    // turned off before the next test allocates.
    imva::SetAllocationFailure(1);
    EXPECT_EQ(imva::AutoColorDropout_ZeroedBuffer(uint64_t(1) << 21), nullptr);
    imva::SetAllocationFailure(0);
}

// cls is the colour class, 3 red, 4 green and 5 blue as the cases below use it; 0 and 6 stand for
// entries of none of these. Fields not named here stay zero.
BGPColorInfo Entry(uint8_t r, uint8_t g, uint8_t b, int cls, int share) {
    BGPColorInfo e{};
    e.RGB[0] = r, e.RGB[1] = g, e.RGB[2] = b, e.lFeatureType = cls, e.lRegionSizeRatio = share;
    return e;
}

// Pass 2 runs only when pass 1 finds nothing: in the first case (79, 10, 10) would satisfy pass 2
// but is not taken. In the second, (59, 10, 10) of class red misses R >= 60 yet enters by its lead
// of 49, while (120, 100, 100) leads by 20, one short of 21.
TEST(AutoDropoutChoice, PassesFixedSetsAndTheVote) {
    using imva::ACDDropSet;
    // The result is flattened to R, G, B of each chosen colour followed by the quality flag. The
    // flag starts true, so a 0 at the end shows that the choice fell back to the fixed set and a
    // single pass.
    auto pick = [](std::vector<BGPColorInfo> list, int cls) {
        ACDDropSet s{};
        s.quality = true;
        imva::AutoColorDropout_SelectClass(list.data(), int32_t(list.size()), cls, &s);
        std::vector<int> rgb;
        for (int i = 0; i < s.count; ++i) rgb.insert(rgb.end(), {s.colours[i].R, s.colours[i].G, s.colours[i].B});
        rgb.push_back(s.quality);
        return rgb;
    };
    /* Pass 1: class red with R >= 80 and a share >= 2; the others wait for pass 2. */
    EXPECT_EQ(pick({Entry(200, 40, 40, 3, 5), Entry(79, 10, 10, 3, 5), Entry(200, 40, 40, 3, 1), Entry(150, 20, 20, 6, 9)}, 3),
              (std::vector<int>{200, 40, 40, 1}));
    /* Pass 2: class red with R >= 60, or any entry whose R leads both others and one by 21. */
    EXPECT_EQ(pick({Entry(79, 10, 10, 3, 5), Entry(59, 10, 10, 3, 5), Entry(120, 100, 110, 0, 0), Entry(120, 100, 100, 0, 0),
                    Entry(59, 10, 10, 0, 0)},
                   3),
              (std::vector<int>{79, 10, 10, 59, 10, 10, 59, 10, 10, 1}));
    /* Pass 2 for green: G 60 of class green; G 100 over R 80, B 100 does not lead. */
    EXPECT_EQ(pick({Entry(10, 60, 10, 4, 3), Entry(80, 100, 100, 0, 0)}, 4), (std::vector<int>{10, 60, 10, 1}));
    /* Nothing: the fixed set, one pass. */
    EXPECT_EQ(pick({}, 5), (std::vector<int>{100, 170, 180, 10, 41, 110, 34, 106, 168, 8, 30, 80, 19, 70, 140, 0}));
    // A gray entry leads in no channel, so even a share of 50 does not keep the fixed set away.
    EXPECT_EQ(pick({Entry(100, 100, 100, 0, 50)}, 4),
              (std::vector<int>{10, 80, 10, 47, 120, 30, 30, 160, 40, 30, 100, 35, 190, 200, 25, 0}));
    EXPECT_EQ(pick({Entry(100, 100, 100, 0, 50)}, 3),
              (std::vector<int>{255, 29, 19, 226, 158, 143, 162, 44, 31, 192, 59, 40, 120, 20, 15, 0}));
    /* At most five colours. */
    std::vector<BGPColorInfo> many(7, Entry(200, 30, 30, 3, 4));
    // Five colours of three channels and the flag make 16 values. The seven entries are identical,
    // so equal colours are not merged but each take a place.
    EXPECT_EQ(pick(many, 3).size(), 16u);

    // The sums stand for red, green and blue, classes 3, 4 and 5. The largest sum wins over the
    // dominant class, as 50 against 40 gives 3 although 4 dominates; on a tie, all zeros included,
    // the dominant class stays.
    const struct {
        int32_t sum[3];
        int dominant, chosen;
    } vote[] = {{{50, 40, 0}, 4, 3}, {{40, 40, 0}, 4, 4}, {{0, 10, 30}, 3, 5}, {{20, 20, 20}, 5, 5}, {{0, 0, 0}, 3, 3}};
    for (const auto& v : vote) EXPECT_EQ(imva::AutoColorDropout_VoteClass(v.sum, v.dominant), v.chosen);
}

// Both thresholds are set, so the record serves either output mode. By the table above, 10 is
// stored unchanged and gives dy 20.
NIDATA Record(const Page& p, uint16_t outMode, int dpi) {
    NIDATA ni = colortest::Record(p, outMode);
    ni.InImage.XRes = ni.InImage.YRes = uint16_t(dpi);
    ni.OutImage.BW.DropThreshold = 10, ni.OutImage.Gray.DropThreshold = 10;
    return ni;
}

// What one run leaves behind: the return code, the separate status output, a copy of the page
// (empty if none was given out) and the record as the engine changed it.
struct Dropped {
    long result;
    long status;
    std::vector<uint8_t> out;
    NIDATA ni;
};

// Runs the engine with a null output pointer, so that it allocates the page itself; the page is
// copied and released here, and callers have nothing to free. A colour list is needed for mode 4
// and must end in white.
Dropped Drop(const Page& p, uint16_t outMode, int mode, int speed, const uint8_t* ir, int dpi = 100,
             const uint8_t* colours = nullptr) {
    Dropped r{};
    r.ni = Record(p, outMode, dpi);
    // The mode is passed as an argument and also stored in the half of the record that belongs to
    // the output mode.
    if (outMode == 1) r.ni.OutImage.BW.ColorFilter = uint8_t(mode);
    else r.ni.OutImage.Gray.ColorFilter = uint8_t(mode);
    uint8_t* out = nullptr;
    uint32_t w = 0, h = 0;
    r.result = imva::AutoColorDropoutMain(p.data.data(), p.w, p.h, ir, uint16_t(dpi), mode, speed, colours, &out, &w,
                                          &h, &r.ni, &r.status);
    if (out) {
        // Black and white rows hold only the whole bytes of the width: 850 pixels give 106 bytes,
        // and the last 2 columns are not in the page.
        const size_t n = outMode == 1 ? size_t(p.w / 8) * p.h : size_t(p.w) * p.h;
        r.out.assign(out, out + n);
        imva::FreeMemoryBlock(out);
    }
    return r;
}

// Stamp, signature and pre-print are off, which leaves the ruling as the colour to be dropped. The
// seed is fixed for each ruling colour, so a form is the same from run to run; tests that need
// another size or the marks change the returned copy.
pagegen::FormSpec Spec(RulingColour ruling) {
    pagegen::FormSpec s;
    s.width = 850, s.height = 1100, s.dpi = 100;
    s.ruling = ruling;
    s.stamp = false, s.signature = false, s.prePrint = false;
    s.seed = 11 + int(ruling);
    return s;
}

// Both are shares from 0 to 1: ruling pixels that turned white, and text pixels that stayed dark.
struct Shares {
    double ruling, text;
};

// In gray, white means 250 to 255 and dark means 0 to 100, so a pixel between them counts for
// neither share. In black and white a set bit is white.
Shares Score(const pagegen::Form& f, const Dropped& r, uint16_t outMode) {
    if (outMode == 2)
        return {pagegen::ShareGray(f, r.out.data(), uint32_t(f.width), Label::Ruling, 250, 255),
                pagegen::ShareGray(f, r.out.data(), uint32_t(f.width), Label::Text, 0, 100)};
    // This must be the row length the engine writes, or the bits would be compared with labels of
    // other pixels.
    const uint32_t bpl = uint32_t(f.width) / 8;
    return {pagegen::ShareBits(f, r.out.data(), bpl, Label::Ruling, true),
            pagegen::ShareBits(f, r.out.data(), bpl, Label::Text, false)};
}

TEST(AutoDropoutForms, RuledFormsLoseTheirRulingAndKeepTheText) {
    const char* names[] = {"red", "green", "blue"};
    for (RulingColour ruling : {RulingColour::Red, RulingColour::Green, RulingColour::Blue}) {
        const auto form = pagegen::MakeForm(Spec(ruling));
        const Page p = colortest::FromForm(pagegen::PackForm(form, pagegen::FormLayout::Rgb24));
        // The ruling colours number from 0 and the modes from 1, so red, green and blue map to
        // modes 1, 2 and 3. Mode 5 lets the engine choose the colour.
        const int own = 1 + int(ruling);
        for (int mode : {own, 5})
            for (int speed : {2, 0})
                for (uint16_t outMode : {uint16_t(2), uint16_t(1)}) {
                    const Dropped r = Drop(p, outMode, mode, speed, nullptr);
                    const std::string what = std::string(names[int(ruling)]) + " mode " + std::to_string(mode) +
                                             (speed ? " fast" : " quality") + (outMode == 2 ? " gray" : " bw");
                    ASSERT_EQ(r.result, 0) << what;
                    const Shares s = Score(form, r, outMode);
                    printf("%-28s ruling white %6.2f %%  text dark %6.2f %%\n", what.c_str(), 100 * s.ruling,
                           100 * s.text);
                    /* The fixed shades of fast mode lie too far from these
                     * rulings (33 levels off the nearest line for red):
                     * measured only; the fixed-shade test below holds them. */
                    if (!(speed && mode == own)) {
                        EXPECT_GE(s.ruling, 0.95) << what;
                    }
                    // The text is checked on every run, also where the ruling is only measured: a
                    // dropout that whitened the whole page would pass the ruling check alone.
                    EXPECT_GE(s.text, 0.90) << what;
                    // For black and white the record gives the width in whole bytes: 850 becomes
                    // 106 x 8 = 848.
                    EXPECT_EQ(uint32_t(r.ni.OutImage.ImageWidth), uint32_t(outMode == 1 ? p.w / 8 * 8 : p.w)) << what;
                    EXPECT_EQ(r.ni.OutImage.BW.BWThreshold, 128) << what;
                }
    }
}

TEST(AutoDropoutForms, FastModeDropsRulingInItsFixedShades) {
    // Each shade is a member of the fixed set listed in the choice test: the fourth red, the third
    // green and the third blue. Changing those sets means changing these too.
    const uint8_t shades[3][3] = {{192, 59, 40}, {30, 160, 40}, {34, 106, 168}};
    for (RulingColour ruling : {RulingColour::Red, RulingColour::Green, RulingColour::Blue}) {
        auto form = pagegen::MakeForm(Spec(ruling));
        // The ruling is repainted through the labels, one per pixel against three bytes of colour,
        // and before the form is packed, since the page is made from these bytes.
        for (size_t i = 0; i < form.label.size(); ++i)
            if (form.label[i] == Label::Ruling) std::memcpy(&form.rgb[3 * i], shades[int(ruling)], 3);
        const Page p = colortest::FromForm(pagegen::PackForm(form, pagegen::FormLayout::Rgb24));
        for (uint16_t outMode : {uint16_t(2), uint16_t(1)}) {
            const Dropped r = Drop(p, outMode, 1 + int(ruling), 2, nullptr);
            ASSERT_EQ(r.result, 0);
            const Shares s = Score(form, r, outMode);
            printf("fixed shade %d %-4s ruling white %6.2f %%  text dark %6.2f %%\n", int(ruling),
                   outMode == 2 ? "gray" : "bw", 100 * s.ruling, 100 * s.text);
            EXPECT_GE(s.ruling, 0.95);
            EXPECT_GE(s.text, 0.90);
        }
    }
}

TEST(AutoDropoutForms, AnInfraredPageMarksTheDocument) {
    const auto form = pagegen::MakeForm(Spec(RulingColour::Red));
    const Page p = colortest::FromForm(pagegen::PackForm(form, pagegen::FormLayout::Rgb24));
    /* 255 outside the document (the outer 40 columns), darker inside. */
    std::vector<uint8_t> ir(size_t(p.w) * p.h, 255);
    // On the 850-pixel page columns 40 to 809 get 150, which leaves 40 columns of 255 on either
    // side.
    for (int y = 0; y < p.h; ++y)
        for (int x = 40; x < p.w - 40; ++x) ir[size_t(y) * p.w + x] = 150;
    for (int speed : {2, 0})
        for (uint16_t outMode : {uint16_t(2), uint16_t(1)}) {
            const Dropped r = Drop(p, outMode, 1, speed, ir.data());
            ASSERT_EQ(r.result, 0);
            const Shares s = Score(form, r, outMode);
            printf("red with infrared %-10s ruling white %6.2f %%  text dark %6.2f %%\n",
                   outMode == 2 ? "gray" : "bw", 100 * s.ruling, 100 * s.text);
            // Fast mode 1 works with the fixed red shades, which this form's ruling does not
            // match, so only quality mode is held to the ruling limit.
            if (speed == 0) {
                EXPECT_GE(s.ruling, 0.95);
            }
            EXPECT_GE(s.text, 0.90);
        }
    /* An infrared page that marks every pixel leaves no background level:
     * the estimate is made without it, as if there were no infrared page. */
    const std::vector<uint8_t> all(size_t(p.w) * p.h, 255);
    const Dropped marked = Drop(p, 2, 5, 0, all.data()), plain = Drop(p, 2, 5, 0, nullptr);
    ASSERT_EQ(marked.result, 0);
    EXPECT_EQ(marked.out, plain.out);
}

TEST(AutoDropoutMain, RefusalsShortcutAndEstimateFailure) {
    const Page p = colortest::Uniform(40, 30, 200, 100, 50);
    // 0 and 6 lie just outside the modes 1 to 5. The record's threshold is still expected to read
    // 128 after the refusal.
    for (int mode : {0, 6}) {
        const Dropped r = Drop(p, 2, mode, 0, nullptr);
        EXPECT_EQ(r.result, -4002);
        EXPECT_TRUE(r.out.empty());
        EXPECT_EQ(r.ni.OutImage.BW.BWThreshold, 128);
    }
    {
        Dropped r{};
        r.ni = Record(p, 3, 100);
        uint8_t* out = nullptr;
        uint32_t w, h;
        EXPECT_EQ(imva::AutoColorDropoutMain(p.data.data(), 40, 30, nullptr, 100, 1, 0, nullptr, &out, &w, &h, &r.ni,
                                             &r.status),
                  -4002);
        // With both the output mode and the width refused, the code is that of the output mode.
        // Once the mode is valid, the same zero width gives -4007, so the order of the two checks
        // is part of what is tested.
        EXPECT_EQ(imva::AutoColorDropoutMain(p.data.data(), 0, 30, nullptr, 100, 1, 0, nullptr, &out, &w, &h, &r.ni,
                                             &r.status),
                  -4002);
        r.ni.OutImage.OutMode = 2;
        // Memory use is compared around the failing call, since a page allocated before the
        // estimate fails must be given back.
        const uint32_t before = imva::MemoryUsage_Current();
        EXPECT_EQ(imva::AutoColorDropoutMain(p.data.data(), 0, 30, nullptr, 100, 1, 0, nullptr, &out, &w, &h, &r.ni,
                                             &r.status),
                  -4007);
        EXPECT_EQ(out, nullptr);
        EXPECT_EQ(imva::MemoryUsage_Current(), before);
        /* No room for the output: -4001 before the size is given out. */
        w = h = 77;
        imva::SetAllocationFailure(1);
        EXPECT_EQ(imva::AutoColorDropoutMain(p.data.data(), 40, 30, nullptr, 100, 1, 0, nullptr, &out, &w, &h, &r.ni,
                                             &r.status),
                  -4001);
        imva::SetAllocationFailure(0);
        EXPECT_EQ(out, nullptr);
        EXPECT_EQ(w, 77u);
        EXPECT_EQ(h, 77u);
    }
    /* Single channels of the page for gray output, whatever the mode; the red bit wins. */
    const struct {
        // The four values share 0x41 and differ in three bits: 0x04 selects red (200), 0x08 green
        // (100) and 0x10 blue (50). 0x5D has all three set and gives red.
        uint8_t adv, value;
    } shortcut[] = {{0x45, 200}, {0x49, 100}, {0x51, 50}, {0x5D, 200}};
    for (const auto& c : shortcut)
        for (int mode : {2, 5}) {
            Dropped r{};
            r.ni = Record(p, 2, 100);
            r.ni.OutImage.Gray.AdvDrop = c.adv;
            uint8_t* out = nullptr;
            uint32_t w, h;
            ASSERT_EQ(imva::AutoColorDropoutMain(p.data.data(), 40, 30, nullptr, 100, mode, 0, nullptr, &out, &w, &h,
                                                 &r.ni, &r.status),
                      0);
            EXPECT_EQ(std::vector<uint8_t>(out, out + 40 * 30), std::vector<uint8_t>(40 * 30, c.value)) << int(c.adv);
            imva::FreeMemoryBlock(out);
        }
}

/* The background lines: both before the estimate (nothing estimated yet,
 * all zeros), then both again with the estimate; and the "out" line of the
 * single-channel shortcut only. */
TEST(AutoDropoutMain, LogsTheBackgroundAroundTheEstimateAndOutOnlyOnTheShortcut) {
    const Page p = colortest::Uniform(40, 30, 200, 100, 50);
    vexo_test::TempDir dir;
    imva::DebugVarInitilize(1, dir.path().c_str());
    const Dropped r = Drop(p, 2, 1, 2, nullptr);
    // Logging is switched off before the checks, so that a failed assertion cannot leave it on for
    // later tests.
    imva::SetDebugWord(0);
    ASSERT_EQ(r.result, 0);
    const std::string log = vexo_test::ReadFile(dir.file("DebugLog.Log"));
    // Each search starts one past the previous hit, which checks the order as well as the
    // presence. The third and fourth patterns would also match the zero lines, but starting behind
    // them they must find a second pair.
    size_t at = 0;
    for (const char* line : {"] BackGround_R_temp=0 ,BackGround_G_temp=0  ,BackGround_B_temp=0 in: \n",
                             "] BackGround_R=0 ,BackGround_G=0  ,BackGround_B=0 in: \n",
                             "] BackGround_R_temp=", "] BackGround_R="}) {
        const size_t found = log.find(line, at);
        EXPECT_NE(found, std::string::npos) << line;
        // A missing line leaves the position alone, so the remaining lines are still looked for.
        if (found != std::string::npos) at = found + 1;
    }
    /* Only the single-channel shortcut says "out". */
    EXPECT_EQ(log.find("] AutoColorDropout out: \n"), std::string::npos);
    // A second directory keeps the shortcut's log apart from the one just checked.
    vexo_test::TempDir again;
    imva::DebugVarInitilize(1, again.path().c_str());
    Dropped s{};
    s.ni = Record(p, 2, 100);
    s.ni.OutImage.Gray.AdvDrop = 0x45;
    uint8_t* out = nullptr;
    uint32_t w = 0, h = 0;
    EXPECT_EQ(imva::AutoColorDropoutMain(p.data.data(), 40, 30, nullptr, 100, 1, 0, nullptr, &out, &w, &h, &s.ni,
                                         &s.status),
              0);
    imva::SetDebugWord(0);
    imva::FreeMemoryBlock(out);
    EXPECT_NE(vexo_test::ReadFile(again.file("DebugLog.Log")).find("] AutoColorDropout out: \n"), std::string::npos);
}

/* Every route of the engine to a page of its own: fixed and detected
 * shades, the automatic choice, custom groups (their list ends in white) and
 * the stretches of a page with nothing to drop. */
struct DropRoute {
    const char* route;
    // The route only refers to the page, so the caller's pages must outlive the list. The test of
    // row lengths also tells the two pages apart by this address.
    const Page& page;
    int mode, speed;
    std::vector<uint8_t> colours; /* custom mode */
};
// The ruling colour comes from the form itself, so the custom groups match what is printed. Routes
// outside mode 4 carry just the white end mark.
std::vector<DropRoute> DropRoutes(const Page& ruled, const Page& barred, const pagegen::FormColours& c) {
    const uint8_t r = c.ruling[0], g = c.ruling[1], b = c.ruling[2];
    return {
        {"fixed red shades, one pass", ruled, 1, 2, {255, 255, 255}},
        {"detected red, two passes", ruled, 1, 0, {255, 255, 255}},
        {"automatic choice, two passes", ruled, 5, 0, {255, 255, 255}},
        {"one custom group", ruled, 4, 0, {r, g, b, 255, 255, 255}},
        {"two custom groups merged", ruled, 4, 0, {r, g, b, 30, 50, 170, 255, 255, 255}},
        {"nothing to drop: the gray stretch", barred, 5, 0, {255, 255, 255}},
        {"gray custom colour: the stretch", barred, 4, 0, {128, 128, 128, 255, 255, 255}},
        {"the background as custom colour: the fallback stretch", barred, 4, 0, {190, 200, 210, 255, 255, 255}},
    };
}

TEST(AutoDropoutMain, BlackAndWhiteRowsAreTheWholeBytesOfTheWidthOnEveryRoute) {
    /* 301 pixels wide: rows of 301 / 8 = 37 bytes, 296 pixels, into a
     * caller's buffer of exactly 37 bytes a row, whichever way the page is
     * made; the record says so and the text stays black. */
    pagegen::FormSpec spec = Spec(RulingColour::Red);
    // 301 = 37 x 8 + 5, so the five rightmost columns have no place in the output.
    spec.width = 301, spec.height = 330;
    const auto form = pagegen::MakeForm(spec);
    const Page ruled = colortest::FromForm(pagegen::PackForm(form, pagegen::FormLayout::Rgb24));
    const Page barred = colortest::Barred(190, 200, 210, 301);
    for (const DropRoute& r : DropRoutes(ruled, barred, pagegen::ColoursOf(spec))) {
        const Page& p = r.page;
        NIDATA ni = Record(p, 1, 100);
        // The row length starts at 0, so the 37 checked below must have been written by the
        // engine.
        ni.OutImage.BW.ColorFilter = uint8_t(r.mode), ni.OutImage.BW.BytesPerLine = 0;
        std::vector<uint8_t> colours = r.colours;
        std::vector<uint8_t> exact(size_t(37) * p.h, 0x5A);
        // A pointer that is not null asks the engine to fill the caller's buffer; it must come
        // back unchanged. The vector owns the memory, so nothing is released here.
        uint8_t* out = exact.data();
        uint32_t w = 0, h = 0;
        long status = 0;
        ASSERT_EQ(imva::AutoColorDropoutMain(p.data.data(), p.w, p.h, nullptr, 100, r.mode, r.speed, colours.data(),
                                             &out, &w, &h, &ni, &status),
                  0)
            << r.route;
        EXPECT_EQ(out, exact.data()) << r.route;
        EXPECT_EQ(uint32_t(ni.OutImage.BW.BytesPerLine), 37u) << r.route;
        EXPECT_EQ(uint32_t(ni.OutImage.ImageWidth), 296u) << r.route;
        EXPECT_EQ(uint32_t(ni.OutImage.ImageHeight), uint32_t(p.h)) << r.route;
        // The ruled page has labels to score the text by. The barred page has none and is checked
        // at single pixels.
        if (&p == &ruled) {
            EXPECT_GE(pagegen::ShareBits(form, exact.data(), 37, Label::Text, false), 0.9) << r.route;
        } else {
            /* A bar ends at column 289, the paper runs on to column 295. */
            for (int x : {30, 150, 289}) EXPECT_FALSE(colortest::Bit(exact, 37, x, 41)) << r.route << " " << x;
            // Row 10 is paper and row 41 crosses a bar. Column 295 is the last bit of byte 36, the
            // last one in the row, so it shows that the row is filled to its end.
            for (int x : {10, 150, 295}) EXPECT_TRUE(colortest::Bit(exact, 37, x, 10)) << r.route << " " << x;
            EXPECT_TRUE(colortest::Bit(exact, 37, 295, 41)) << r.route;
        }
    }
}

/* Blocks of the host's allocator come filled with one byte value. */
uint8_t g_fill = 0;
// The allocator hook receives only a size, so the fill value has to come from a global. A null
// from malloc is passed on unfilled.
void* Filled(size_t n) {
    void* p = std::malloc(n);
    if (p) std::memset(p, g_fill, n);
    return p;
}
size_t Usable(void* p) { return malloc_usable_size(p); }

TEST(AutoDropoutMain, GrayPagesTheEngineAllocatesHaveEveryByteWritten) {
    /* The same page whatever the engine's fresh blocks held, on every route
     * to a gray page: a byte left unwritten would show the fill. */
    pagegen::FormSpec spec = Spec(RulingColour::Red);
    spec.width = 301, spec.height = 330, spec.stamp = true, spec.signature = true;
    const Page ruled = colortest::FromForm(pagegen::PackForm(pagegen::MakeForm(spec), pagegen::FormLayout::Rgb24));
    const Page barred = colortest::Barred(190, 200, 210, 301);
    for (const DropRoute& r : DropRoutes(ruled, barred, pagegen::ColoursOf(spec))) {
        std::vector<uint8_t> pages[2];
        for (int k = 0; k < 2; ++k) {
            // Two fills are needed, because a byte left unwritten could match the right value
            // under one of them; under 0x00 and 0xFF it must differ between the two pages.
            g_fill = k ? 0xFF : 0x00;
            ASSERT_EQ(imva::SetAllocFunctions(Filled, std::free, std::realloc, Usable), 1);
            const Dropped d = Drop(r.page, 2, r.mode, r.speed, nullptr, 100, r.mode == 4 ? r.colours.data() : nullptr);
            // The default functions return before the assertion, which would otherwise leave the
            // test with the filling ones installed. Drop has already released the page, so it is
            // freed by the same set that allocated it.
            imva::SetAllocFunctions(nullptr, nullptr, nullptr, nullptr);
            ASSERT_EQ(d.result, 0) << r.route;
            pages[k] = d.out;
        }
        // The size is checked as well, since two empty pages would also be equal.
        EXPECT_EQ(pages[0].size(), size_t(301) * r.page.h) << r.route;
        EXPECT_EQ(pages[0], pages[1]) << r.route;
    }
}

TEST(AutoDropoutMain, EveryAllocationFailureGivesItsStatusAndReleasesWhatItTook) {
    const auto form = pagegen::MakeForm([] {
        auto s = Spec(RulingColour::Blue);
        s.width = 320, s.height = 340;
        return s;
    }());
    const Page p = colortest::FromForm(pagegen::PackForm(form, pagegen::FormLayout::Rgb24));
    std::vector<uint8_t> ir(size_t(p.w) * p.h, 140);
    const struct {
        uint16_t outMode;
        int mode, speed;
    } runs[] = {{2, 5, 0}, {1, 3, 0}, {1, 3, 2}};
    for (const auto& c : runs) {
                const uint16_t outMode = c.outMode;
                const int mode = c.mode, speed = c.speed;
                const uint32_t start = imva::MemoryUsage_Current();
                // A failure set far beyond the number of allocations lets the run succeed while
                // they are counted. That total then bounds the loop, which fails each of them
                // once.
                imva::SetAllocationFailure(1000000);
                const Dropped ok = Drop(p, outMode, mode, speed, ir.data());
                const uint64_t total = imva::AllocationsCounted();
                imva::SetAllocationFailure(0);
                ASSERT_EQ(ok.result, 0);
                for (uint64_t nth = 1; nth <= total; ++nth) {
                    imva::SetAllocationFailure(nth);
                    const Dropped r = Drop(p, outMode, mode, speed, ir.data());
                    imva::SetAllocationFailure(0);
                    // Only a negative result is required, not one code. The output must be empty
                    // and memory use back at its start, so each exit has to release what was taken
                    // before it.
                    EXPECT_LT(r.result, 0) << outMode << " " << mode << " " << speed << " " << nth;
                    EXPECT_TRUE(r.out.empty()) << nth;
                    EXPECT_EQ(imva::MemoryUsage_Current(), start) << outMode << " " << mode << " " << speed << " " << nth;
                }
            }
}

TEST(AutoDropoutMain, OneAndEightThreadsGiveTheSamePages) {
    pagegen::FormSpec spec = Spec(RulingColour::Green);
    spec.width = 400, spec.height = 420, spec.stamp = true, spec.signature = true;
    const auto form = pagegen::MakeForm(spec);
    const Page p = colortest::FromForm(pagegen::PackForm(form, pagegen::FormLayout::Rgb24));
    std::vector<uint8_t> ir(size_t(p.w) * p.h, 255);
    for (int y = 0; y < p.h; ++y)
        for (int x = 30; x < p.w - 30; ++x) ir[size_t(y) * p.w + x] = 140;
    // Green, red and blue followed by the white end mark: three groups for mode 4. The list is
    // passed in the other modes too.
    const uint8_t colours[] = {55, 190, 75, 205, 30, 40, 30, 50, 170, 255, 255, 255};
    for (int mode : {1, 2, 3, 4, 5})
        for (int speed : {2, 0})
            for (uint16_t outMode : {uint16_t(2), uint16_t(1)}) {
                // Modes 3 and 5 run with the infrared page and the others without, so both ways
                // are compared across thread counts.
                const uint8_t* plane = mode == 3 || mode == 5 ? ir.data() : nullptr;
                omp_set_num_threads(1);
                const Dropped one = Drop(p, outMode, mode, speed, plane, 100, colours);
                omp_set_num_threads(8);
                const Dropped eight = Drop(p, outMode, mode, speed, plane, 100, colours);
                ASSERT_EQ(one.result, 0) << mode << " " << speed << " " << outMode;
                EXPECT_EQ(eight.result, 0);
                // Without this, two empty pages would pass as equal.
                EXPECT_FALSE(one.out.empty());
                EXPECT_EQ(one.out, eight.out) << mode << " " << speed << " " << outMode;
            }
    omp_set_num_threads(omp_get_num_procs());
}

}  // namespace
