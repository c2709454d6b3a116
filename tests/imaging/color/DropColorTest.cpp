/* The automatic dropout's page conversions: channel extraction, the
 * document's column range, the lighter merge, the white and black points of
 * the distance histogram and DoDropColor's list handling, darkening and
 * output on labelled forms in gray and black and white. */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "color/AutoDropout.h"
#include "FormPages.h"
#include "core/ImvaDebug.h"
#include "core/ImvaMemory.h"
#include "TempDir.h"

namespace {

using pagegen::Label;

NIDATA Record(int w, int h, uint16_t outMode) {
    NIDATA ni{};
    ni.InImage.ScanMode = 4, ni.InImage.BitsPerPixel = 24, ni.InImage.SamplePerPixel = 3;
    ni.InImage.Pixel = uint32_t(w), ni.InImage.Line = uint32_t(h), ni.InImage.BytesPerLine = uint32_t(w * 3);
    ni.InImage.XRes = ni.InImage.YRes = 200;
    ni.OutImage.OutMode = outMode;
    ni.OutImage.Gray.DropThreshold = 10;
    return ni;
}

TEST(DropColorConversions, ChannelsRangeAndMerge) {
    const std::vector<uint8_t> rgb = {10, 20, 30, 200, 100, 50};
    NIDATA ni = Record(2, 1, 2);
    uint8_t out[2];
    const struct {
        uint8_t filter;
        int wr, wg, wb;
        uint8_t a, b;
    } cases[] = {{0, 3, 6, 1, 18, 125}, {0, 1, 0, 0, 10, 200}, {0, 0, 0, 1, 30, 50}, {0, 0, 0, 0, 0, 0},
                 {1, 3, 6, 1, 10, 200}, {2, 3, 6, 1, 20, 100}, {3, 3, 6, 1, 30, 50}, {7, 0, 0, 0, 10, 200}};
    for (const auto& c : cases) {
        ni.OutImage.Gray.ColorFilter = c.filter;
        ASSERT_EQ(imva::AutoColorDropout_Color2Gray(out, rgb.data(), c.wr, c.wg, c.wb, &ni), 0);
        EXPECT_EQ(out[0], c.a) << int(c.filter) << " " << c.wr << c.wg << c.wb;
        EXPECT_EQ(out[1], c.b) << int(c.filter) << " " << c.wr << c.wg << c.wb;
    }
    /* An 8-bit page without an output copies nothing and keeps the size fields. */
    NIDATA g = Record(2, 1, 2);
    g.InImage.BitsPerPixel = 8, g.OutImage.ImageWidth = 77;
    ASSERT_EQ(imva::AutoColorDropout_Color2Gray(nullptr, rgb.data(), 1, 1, 1, &g), 0);
    EXPECT_EQ(uint32_t(g.OutImage.ImageWidth), 77u);

    /* Column range: a document over columns 5..14 of 20, background 255 around it. */
    std::vector<uint8_t> gray(20 * 3, 255);
    for (int y = 0; y < 3; ++y)
        for (int x = 5; x <= 14; ++x) gray[size_t(y) * 20 + x] = 100;
    int32_t xs = -1, xe = -1;
    imva::AutoColorDropout_SimpleCropGray(gray.data(), 20, 3, &xs, &xe);
    EXPECT_EQ(xs, 5);
    EXPECT_EQ(xe, 14);
    /* Narrower than a quarter of the width (columns 9..12 of 20: 3 < 5): the whole width. */
    std::fill(gray.begin(), gray.end(), 255);
    for (int x = 9; x <= 12; ++x) gray[size_t(20) + x] = 0;
    imva::AutoColorDropout_SimpleCropGray(gray.data(), 20, 3, &xs, &xe);
    EXPECT_EQ(xs, 0);
    EXPECT_EQ(xe, 19);
    std::fill(gray.begin(), gray.end(), 255);
    imva::AutoColorDropout_SimpleCropGray(gray.data(), 20, 3, &xs, &xe);
    EXPECT_EQ(xs, 0);
    EXPECT_EQ(xe, 19);
    /* Colour variant: background within 35 of InImage.BackgroundColor (strictly). */
    std::vector<uint8_t> colour(20 * 2 * 3, 200);
    for (int x = 3; x <= 16; ++x) colour[size_t(x) * 3 + 1] = 165;  // 200 - 35: not background
    NIDATA cn = Record(20, 2, 2);
    cn.InImage.BackgroundColor = 200;
    imva::AutoColorDropout_SimpleCrop(colour.data(), 20, 2, &xs, &xe, &cn);
    EXPECT_EQ(xs, 3);
    EXPECT_EQ(xe, 16);
    for (int x = 3; x <= 16; ++x) colour[size_t(x) * 3 + 1] = 166;
    imva::AutoColorDropout_SimpleCrop(colour.data(), 20, 2, &xs, &xe, &cn);
    EXPECT_EQ(xs, 0);
    EXPECT_EQ(xe, 19);

    const uint8_t a[4] = {244, 245, 100, 30}, b[4] = {100, 100, 244, 31};
    uint8_t m[4];
    uint8_t* mp = m;
    imva::AutoColorDropout_MergeLighter(a, 4, 1, b, &mp);
    EXPECT_EQ(std::vector<uint8_t>(m, m + 4), (std::vector<uint8_t>{244, 255, 244, 31}));
}

TEST(DropColorPoints, WhiteAndBlackPoints) {
    /* 1000 pixels: a fall from distance 0 that flattens out at once, ink at 200..203. */
    std::vector<int32_t> h(500, 0);
    h[0] = 400, h[1] = 200, h[2] = 80, h[3] = 20, h[4] = 10, h[5] = 5, h[6] = 3;
    h[200] = 100, h[201] = 100, h[202] = 60, h[203] = 18;
    int32_t Max = -1, min = -1;
    imva::DropColorPoints(h.data(), 1000, 240, &Max, &min);
    /* The top sum passes 1 (0.1 %) at 203; the run 400, 200, 80, 20 is
     * followed by 10, 5, 3, steps of at most 999. */
    EXPECT_EQ(Max, 203);
    EXPECT_EQ(min, 3);
    /* A steep step (2500 to 1000) is passed over; the next run flattens out. */
    std::vector<int32_t> steep(500, 0);
    const int32_t fall[8] = {9000, 6000, 4000, 2500, 1000, 600, 300, 100};
    std::copy(fall, fall + 8, steep.begin());
    steep[300] = 500;
    imva::DropColorPoints(steep.data(), 24000, 320, &Max, &min);
    EXPECT_EQ(Max, 300);
    EXPECT_EQ(min, 4);
    /* A valley: the run ends where the next bin rises, once 60 % lie below. */
    std::vector<int32_t> valley(500, 0);
    const int32_t v[6] = {500, 300, 200, 100, 150, 50};
    std::copy(v, v + 6, valley.begin());
    valley[250] = 100;
    imva::DropColorPoints(valley.data(), 1400, 300, &Max, &min);
    EXPECT_EQ(Max, 250);
    EXPECT_EQ(min, 3);
    /* No run: min 11; a Max at the cap is lowered by 4. */
    std::vector<int32_t> flat(500, 0);
    flat[0] = 900, flat[60] = 100;
    imva::DropColorPoints(flat.data(), 1000, 60, &Max, &min);
    EXPECT_EQ(Max, 56);
    EXPECT_EQ(min, 11);
}

/* The black point of a fall that flattens out: the three bins after the
 * falling run fall on, each step at most 999; a step of 1000, or two equal
 * bins, passes the run over, and the black point moves on to the next run
 * that qualifies (a run followed by an equal bin is a valley, taken once
 * 60 % lie below). */
TEST(DropColorPoints, EachStepOfAFlatteningFallIsAtMost999) {
    const struct {
        int32_t d1, d2, d3, min;
    } cases[] = {{999, 999, 999, 3}, {1000, 999, 999, 4}, {999, 1000, 999, 5},
                 {999, 999, 1000, 6}, {999, 0, 999, 4},    {999, 999, 0, 5}};
    for (const auto& c : cases) {
        std::vector<int32_t> h(500, 0);
        h[0] = 10000, h[1] = 8000, h[2] = 6000, h[3] = 5000;
        h[4] = h[3] - c.d1, h[5] = h[4] - c.d2, h[6] = h[5] - c.d3;
        for (int k = 7; k < 11; ++k) h[k] = h[k - 1] - 500;
        h[200] = 100;
        int64_t n = 0;
        for (int32_t v : h) n += v;
        int32_t Max = -1, min = -1;
        imva::DropColorPoints(h.data(), n, 240, &Max, &min);
        EXPECT_EQ(Max, 200);
        EXPECT_EQ(min, c.min) << c.d1 << " " << c.d2 << " " << c.d3;
    }
}

TEST(DropColorPoints, TheValleyNeedsSixtyPercentBelowAndTheWhitePointATenthOfAPercentAbove) {
    /* A valley at 3 (500, 300, 200, 100, then 150) under 1100 pixels: with
     * 1833 pixels 60 % is 1099 and the valley is the black point; with 1834
     * it is 1100, not exceeded, and no other run follows (min 11). */
    std::vector<int32_t> valley(500, 0);
    const int32_t v[6] = {500, 300, 200, 100, 150, 50};
    std::copy(v, v + 6, valley.begin());
    valley[250] = 100;
    /* A fall that flattens out gives min 3 whatever the share; 0.1 % of 1999
     * pixels is 1, of 2000 pixels 2: the 2 pixels at 250 pass the first and
     * not the second, which finds the white point at 240. */
    std::vector<int32_t> fall(500, 0);
    const int32_t f[7] = {400, 200, 80, 20, 10, 5, 3};
    std::copy(f, f + 7, fall.begin());
    fall[250] = 2, fall[240] = 5;
    /* The same fall further up (the blended edges of print on paper that
     * lies at distance 0 alone): a min above half of Max, 250 >> 1 = 125,
     * gives way to 11. */
    std::vector<int32_t> high(500, 0), higher(500, 0);
    std::copy(f, f + 7, high.begin() + 122);
    std::copy(f, f + 7, higher.begin() + 123);
    high[250] = higher[250] = 2;
    const struct {
        const std::vector<int32_t>* hist;
        int64_t pixels;
        int32_t max, min;
    } cases[] = {{&valley, 1833, 250, 3}, {&valley, 1834, 250, 11}, {&fall, 1999, 250, 3}, {&fall, 2000, 240, 3},
                 {&high, 1999, 250, 125}, {&higher, 1999, 250, 11}};
    for (const auto& c : cases) {
        int32_t Max = -1, min = -1;
        imva::DropColorPoints(c.hist->data(), c.pixels, 300, &Max, &min);
        EXPECT_EQ(Max, c.max) << c.pixels;
        EXPECT_EQ(min, c.min) << c.pixels;
    }
}

struct Dropped {
    long result;
    std::vector<uint8_t> out;
};

Dropped Drop(const std::vector<uint8_t>& page, int w, int h, std::vector<imva::DropColorEntry> list, const int* bg,
             const int* keep, NIDATA ni, int darken = 0) {
    Dropped d;
    /* Black and white into a buffer of exactly the width's whole bytes a row. */
    const size_t bytes = ni.OutImage.OutMode == 2 ? size_t(w) * h : size_t(w / 8) * h;
    d.out.assign(bytes, 0x5A);
    uint8_t* o = d.out.data();
    long status = 0;
    d.result = imva::DoDropColor(page.data(), w, h, 200, 0, nullptr, 0, list.data(), int32_t(list.size()), bg[0], bg[1],
                                 bg[2], keep[0], keep[1], keep[2], darken, &o, &ni, &status);
    return d;
}

imva::DropColorEntry Entry(uint8_t r, uint8_t g, uint8_t b) { return imva::DropColorEntry{r, g, b, 0, 0, 0, 0}; }

TEST(DoDropColor, ListCasesAndNothingToDrop) {
    std::vector<uint8_t> page(30 * 20 * 3, 250);
    const int bg[3] = {250, 250, 250}, black[3] = {20, 20, 20};
    const NIDATA ni = Record(30, 20, 2);
    EXPECT_EQ(Drop(page, 30, 20, {}, bg, black, ni).result, -4002);
    EXPECT_EQ(Drop(page, 30, 20, std::vector<imva::DropColorEntry>(7, Entry(200, 0, 0)), bg, black, ni).result, -4002);
    const Dropped same = Drop(page, 30, 20, {Entry(250, 250, 250), Entry(250, 250, 250)}, bg, black, ni);
    EXPECT_EQ(same.result, 1);
    EXPECT_EQ(same.out, std::vector<uint8_t>(same.out.size(), 0x5A)) << "nothing written";
    /* A keep colour on the line from the background through the drop colour:
     * nothing to drop (not an all-black page). */
    const int onLine[3] = {150, 200, 200};
    const Dropped line = Drop(page, 30, 20, {Entry(50, 150, 150)}, bg, onLine, ni);
    EXPECT_EQ(line.result, 1);
    EXPECT_EQ(line.out, std::vector<uint8_t>(line.out.size(), 0x5A));
    /* The background in the middle of the list leaves it; the rest move down. */
    std::vector<imva::DropColorEntry> list = {Entry(220, 40, 40), Entry(250, 250, 250), Entry(250, 250, 250),
                                              Entry(40, 40, 220)};
    uint8_t buf[600];
    uint8_t* o = buf;
    NIDATA rec = ni;
    long status = 0;
    ASSERT_EQ(imva::DoDropColor(page.data(), 30, 20, 200, 0, nullptr, 0, list.data(), 4, 250, 250, 250, 20, 20, 20, 0,
                                &o, &rec, &status),
              0);
    EXPECT_EQ(list[1].R, 40);
    EXPECT_EQ(list[1].B, 220);
}

/* The log lines that open each output path and, on the general path
 * without a label, mark its steps: in this order, and only there. */
TEST(DoDropColor, EachOutputPathWritesItsOwnLogLines) {
    const int w = 16, h = 8;
    std::vector<uint8_t> page(size_t(w) * h * 3, 250);
    for (int x = 0; x < w; ++x) page[size_t(3 * w + x) * 3 + 1] = page[size_t(3 * w + x) * 3 + 2] = 40;
    std::vector<uint8_t> label(size_t(w) * h, 0);
    const struct {
        const char* what;
        int mode;
        bool labelled;
        uint16_t outMode;
        std::vector<const char*> lines, absent;
    } cases[] = {
        {"general, gray", 0, false, 2, {"] 9 in: \n", "] 9-6 in: \n", "] 9-7 in: \n", "] DoDropColor <== Out: \n"},
         {"Max=", "] 9-1 in"}},
        {"general, black and white",
         0,
         false,
         1,
         {"] 9 in: \n", "] 9-1 in: \n", "] 9-2 in: \n", "] 9-3 in: \n", "] 9-4 in: \n", "] 9-5 in: \n",
          "] 9-6 in: \n", "] 9-7 in: \n"},
         {"Max="}},
        {"general with a label", 1, true, 2, {"] 9 in: \n"}, {"] 9-6 in", "Max="}},
        {"automatic", 5, true, 1, {"] DoDropColor.c in: Max="}, {"] 9 in", "] 9-1 in", "] 9-6 in"}},
    };
    for (const auto& c : cases) {
        vexo_test::TempDir dir;
        imva::DebugVarInitilize(1, dir.path().c_str());
        NIDATA ni = Record(w, h, c.outMode);
        std::vector<uint8_t> out(size_t(w) * h, 0);
        uint8_t* o = out.data();
        std::vector<imva::DropColorEntry> list = {Entry(250, 40, 40)};
        long status = 0;
        const long r = imva::DoDropColor(page.data(), w, h, 200, c.mode, c.labelled ? label.data() : nullptr, 254,
                                         list.data(), 1, 250, 250, 250, 0, 0, 0, 0, &o, &ni, &status);
        imva::SetDebugWord(0);
        EXPECT_EQ(r, 0) << c.what;
        const std::string log = vexo_test::ReadFile(dir.file("DebugLog.Log"));
        size_t at = 0;
        for (const char* line : c.lines) {
            const size_t found = log.find(line, at);
            EXPECT_NE(found, std::string::npos) << c.what << ": " << line << " in order";
            if (found != std::string::npos) at = found;
        }
        for (const char* line : c.absent) EXPECT_EQ(log.find(line), std::string::npos) << c.what << ": " << line;
    }
}

/* A labelled form with red ruling on cream paper: the ruling goes white,
 * the text keeps its darkness, in gray and in black and white. */
TEST(DoDropColor, RedRulingGoesWhiteAndTextStaysDark) {
    pagegen::FormSpec spec;
    spec.width = 850, spec.height = 1100, spec.dpi = 100, spec.paper = pagegen::PaperKind::Cream;
    spec.stamp = false, spec.signature = false, spec.prePrint = false;
    const pagegen::Form f = pagegen::MakeForm(spec);
    const pagegen::FormColours c = pagegen::ColoursOf(spec);
    const int bg[3] = {c.paper[0], c.paper[1], c.paper[2]}, keep[3] = {c.text[0], c.text[1], c.text[2]};
    const std::vector<imva::DropColorEntry> list = {Entry(c.ruling[0], c.ruling[1], c.ruling[2])};
    const Dropped gray = Drop(f.rgb, f.width, f.height, list, bg, keep, Record(f.width, f.height, 2));
    ASSERT_EQ(gray.result, 0);
    const double rulingWhite = pagegen::ShareGray(f, gray.out.data(), f.width, Label::Ruling, 245, 255);
    const double textDark = pagegen::ShareGray(f, gray.out.data(), f.width, Label::Text, 0, 100);
    const double paperWhite = pagegen::ShareGray(f, gray.out.data(), f.width, Label::Paper, 245, 255);
    std::printf("[ measure ] gray: ruling white %.1f%%, text dark %.1f%%, paper white %.1f%%\n", 100 * rulingWhite,
                100 * textDark, 100 * paperWhite);
    EXPECT_GE(rulingWhite, 0.9);
    EXPECT_GE(textDark, 0.95);
    EXPECT_GE(paperWhite, 0.99);
    /* Darkening: every value other than 255 and above 2 x 2 + 1 drops by 5. */
    NIDATA dark = Record(f.width, f.height, 2);
    dark.OutImage.Gray.DropThreshold = 0;
    const Dropped darker = Drop(f.rgb, f.width, f.height, list, bg, keep, dark, 2);
    ASSERT_EQ(darker.result, 0);
    for (size_t i = 0; i < gray.out.size(); ++i) {
        const int v = gray.out[i];
        ASSERT_EQ(darker.out[i], v != 255 && v > 5 ? v - 5 : v) << i;
    }
    const Dropped bw = Drop(f.rgb, f.width, f.height, list, bg, keep, Record(f.width, f.height, 1));
    ASSERT_EQ(bw.result, 0);
    const uint32_t bpl = uint32_t(f.width / 8);
    const double bwRuling = pagegen::ShareBits(f, bw.out.data(), bpl, Label::Ruling, true);
    const double bwText = pagegen::ShareBits(f, bw.out.data(), bpl, Label::Text, false);
    std::printf("[ measure ] black and white: ruling white %.1f%%, text black %.1f%%\n", 100 * bwRuling, 100 * bwText);
    EXPECT_GE(bwRuling, 0.9);
    EXPECT_GE(bwText, 0.9);
}

TEST(DoDropColor, OutOfMemoryReportsAndReleases) {
    std::vector<uint8_t> page(300 * 300 * 3, 240);
    const int bg[3] = {240, 240, 240}, keep[3] = {20, 20, 20};
    for (uint16_t mode : {uint16_t(2), uint16_t(1)})
        for (uint64_t nth : {1u, 2u}) {
            if (mode == 2 && nth == 2) continue;
            const uint32_t before = imva::MemoryUsage_Current();
            imva::SetAllocationFailure(nth);
            const Dropped d = Drop(page, 300, 300, {Entry(220, 40, 40)}, bg, keep, Record(300, 300, mode));
            imva::SetAllocationFailure(0);
            EXPECT_EQ(d.result, -4001) << mode << " " << nth;
            EXPECT_EQ(imva::MemoryUsage_Current(), before);
        }
    /* The distances are allocated before the list is compacted: without
     * them the background entry stays where the caller put it. */
    std::vector<imva::DropColorEntry> list = {Entry(240, 240, 240), Entry(220, 40, 40)};
    std::vector<uint8_t> out(size_t(300) * 300);
    uint8_t* o = out.data();
    NIDATA ni = Record(300, 300, 2);
    long status = 0;
    imva::SetAllocationFailure(1);
    const long r = imva::DoDropColor(page.data(), 300, 300, 200, 0, nullptr, 0, list.data(), 2, 240, 240, 240, 20, 20,
                                     20, 0, &o, &ni, &status);
    imva::SetAllocationFailure(0);
    EXPECT_EQ(r, -4001);
    EXPECT_EQ(list[0].R, 240);
    EXPECT_EQ(list[1].R, 220);
}

}  // namespace
