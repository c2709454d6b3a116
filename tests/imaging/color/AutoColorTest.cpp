/* Automatic colour detection: the run-weighted count against its limit,
 * neutral pages, the colour copy, converted pages coded once, background
 * mode, short pages and memory shortage. */
#include <gtest/gtest.h>
#include <omp.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <string>

#include "color/Color.h"
#include "ColorPages.h"
#include "G4Support.h"
#include "core/ImvaDebug.h"
#include "core/ImvaMemory.h"
#include "Imvara.h"
#include "TempDir.h"

namespace {

using colortest::Page;

struct Detected {
    long result, status;
    std::vector<uint8_t> out;
    NIDATA ni;
    uint8_t* coded = nullptr;
};

Detected Detect(const Page& p, NIDATA ni, size_t outBytes) {
    Detected d{0, 0, {}, {}};
    uint8_t* out = outBytes ? static_cast<uint8_t*>(imva::AllocateMemory(nullptr, uint32_t(outBytes), 0)) : nullptr;
    if (out) memset(out, 0x33, outBytes);
    uint8_t* const given = out;
    d.result = AutoColorDetection(p.data.data(), outBytes ? &out : nullptr, &ni, nullptr, &d.status);
    d.ni = ni;
    if (out == given && out) d.out.assign(out, out + outBytes);
    if (out != given) d.coded = out;
    else imva::FreeMemoryBlock(out);
    return d;
}

NIDATA Decide(const Page& p, uint8_t threshold, uint16_t mode = 0) {
    NIDATA ni = colortest::Record(p, mode);
    ni.OutImage.ACThreshold = threshold;
    return ni;
}

/* A white page 12 x 5 (limit 60 / 4 = 15) with red pixels in row 2 at the given columns. */
Page Row(std::initializer_list<int> columns) {
    Page p = colortest::Uniform(12, 5, 255, 255, 255);
    for (int x : columns) {
        uint8_t* px = &p.data[size_t(2) * p.bpl + size_t(x) * 3];
        px[0] = 255, px[1] = 0, px[2] = 0;
    }
    return p;
}

TEST(AutoColor, TheWeightedRunCountMeetsItsLimit) {
    /* A run of k colour pixels weighs 2 + 3 + ... + k; a lone pixel weighs 0, a pair 2. */
    EXPECT_EQ(Detect(Row({1, 2, 3, 4, 5}), Decide(Row({}), 20), 0).status, -1001);     /* 14 */
    EXPECT_EQ(Detect(Row({1, 2, 3, 4, 5, 6}), Decide(Row({}), 20), 0).status, -1002);  /* 20 */
    EXPECT_EQ(Detect(Row({1, 2, 3, 4, 5, 7}), Decide(Row({}), 20), 0).status, -1001);  /* 14 + 0 */
    EXPECT_EQ(Detect(Row({1, 2, 3, 4, 5, 7, 8}), Decide(Row({}), 20), 0).status, -1002); /* 14 + 2 */
    /* The first and last columns are never scanned. */
    EXPECT_EQ(Detect(Row({0, 1, 2, 3, 4, 5, 11}), Decide(Row({}), 20), 0).status, -1001);
}

/* The weighted count of a block of bw x bh colour pixels on white paper,
 * counted as the scan reads: a pixel's run counter is its left neighbour's
 * counter of this row + 1 + half its own counter of the row above. */
uint32_t BlockWeight(int bw, int bh) {
    std::vector<uint16_t> counter(size_t(bw) + 1, 0);
    uint32_t weighted = 0;
    for (int y = 0; y < bh; ++y)
        for (int x = 1; x <= bw; ++x) {
            counter[x] = uint16_t(counter[x - 1] + 1 + counter[x] / 2);
            if (counter[x] >= 2) weighted += counter[x];
        }
    return weighted;
}

TEST(AutoColor, RunCountersCarryHalfTheRowAbove) {
    /* Blocks whose weight reaches the limit only with the rows above carried:
     * a block 2 wide weighs 2 in its first row and 3 in every later one. On
     * pages sized so that a quarter of their pixels is the weight (colour)
     * and the weight + 1 (not colour). */
    const struct {
        int bw, bh;
        uint32_t weight;
    } cases[] = {{2, 3, 8}, {2, 6, 17}, {3, 7, 62}, {1, 9, 0}, {4, 5, 92}, {6, 3, 124}};
    for (const auto& c : cases) {
        ASSERT_EQ(BlockWeight(c.bw, c.bh), c.weight) << c.bw << "x" << c.bh;
        if (c.weight == 0) continue;
        for (uint32_t limit : {c.weight, c.weight + 1}) {
            /* A page of at least the block and the scan's margins whose quarter is the limit. */
            int w = 0, h = 0;
            for (int tw = c.bw + 2; tw <= 4 * int(limit) && !w; ++tw)
                for (int th = c.bh + 4; th <= 4 * int(limit) && !w; ++th)
                    if (uint32_t(tw * th / 4) == limit) w = tw, h = th;
            ASSERT_GT(w, 0) << c.bw << "x" << c.bh << " limit " << limit;
            Page p = colortest::Uniform(w, h, 255, 255, 255);
            for (int y = 2; y < 2 + c.bh; ++y)
                for (int x = 1; x <= c.bw; ++x) {
                    uint8_t* px = &p.data[size_t(y) * p.bpl + size_t(x) * 3];
                    px[0] = 200, px[1] = 20, px[2] = 30;
                }
            EXPECT_EQ(Detect(p, Decide(p, 50), 0).status, limit == c.weight ? -1002 : -1001)
                << c.bw << "x" << c.bh << " on " << w << "x" << h;
        }
    }
}

TEST(AutoColor, PlainModeLimitsOnEachSide) {
    /* A 20 x 20 block of one colour on white paper (the paper's saturation
     * smooths to level 1, so its value is taken as 1): the block is colour
     * when its saturation s and value v pass the plain limits. Threshold
     * 37: T1 25, Vhi 50, Slo 20; threshold 20: T1 10. */
    const struct {
        uint8_t threshold, r, g, b;
        bool colour;
    } cases[] = {
        {37, 102, 75, 75, true},    /* s 26, v 40: above T1 */
        {37, 102, 76, 76, false},   /* s 25 */
        {37, 131, 102, 102, true},  /* s 22, v 51: above Vhi and Slo */
        {37, 130, 101, 101, false}, /* v 50 */
        {37, 255, 201, 201, true},  /* s 21, v 100 */
        {37, 255, 204, 204, false}, /* s 20 */
        {20, 77, 68, 68, true},     /* s 11, v 30 */
        {20, 77, 69, 69, false},    /* s 10 */
        {21, 77, 69, 69, false},    /* T1 still 10 at 21 */
        {26, 255, 226, 226, true},  /* s 11, v 100: Slo still 10 at 26 */
        {26, 255, 229, 229, false}, /* s 10 */
    };
    for (const auto& c : cases) {
        Page p = colortest::Uniform(40, 40, 255, 255, 255);
        for (int y = 10; y < 30; ++y)
            for (int x = 10; x < 30; ++x) {
                uint8_t* px = &p.data[size_t(y) * p.bpl + size_t(x) * 3];
                px[0] = c.r, px[1] = c.g, px[2] = c.b;
            }
        EXPECT_EQ(Detect(p, Decide(p, c.threshold), 0).status, c.colour ? -1002 : -1001)
            << int(c.threshold) << ": " << int(c.r) << "," << int(c.g) << "," << int(c.b);
    }
}

TEST(AutoColor, BackgroundModeIsLeftForPlainOnNearlyNeutralLightPaper) {
    /* A tinted paper of hue 30 (a row of pixels one step up in hue and
     * saturation makes the paper's own levels the dominant ones) with a
     * 30 x 30 mark of hue 40, saturation 20 and value 60. Asked for
     * background mode, the page keeps plain mode when the paper's value is
     * above 69 and its saturation at most 6, or its value above 79 and its
     * saturation at most 9: the mark is then colour. In background mode
     * its hue lies near the paper's and it is too pale to count. */
    const struct {
        uint8_t paper[3], sprinkle[3];
        int32_t sat, val;
        bool plain;
    } cases[] = {
        {{192, 186, 180}, {213, 205, 196}, 6, 75, true},
        {{179, 173, 167}, {213, 205, 196}, 6, 70, true},
        {{176, 170, 164}, {213, 205, 196}, 6, 69, false},
        {{192, 185, 178}, {189, 181, 172}, 7, 75, false},
        {{204, 194, 184}, {155, 147, 138}, 9, 80, true},
        {{202, 192, 182}, {155, 147, 138}, 9, 79, false},
        {{204, 193, 182}, {153, 145, 136}, 10, 80, false},
    };
    for (const auto& c : cases) {
        Page p = colortest::Uniform(120, 120, c.paper[0], c.paper[1], c.paper[2]);
        auto paint = [&p](int x0, int x1, int y0, int y1, const uint8_t rgb[3]) {
            for (int y = y0; y < y1; ++y)
                for (int x = x0; x < x1; ++x) std::memcpy(&p.data[size_t(y) * p.bpl + size_t(x) * 3], rgb, 3);
        };
        paint(0, 100, 110, 111, c.sprinkle);
        const uint8_t mark[3] = {153, 143, 122};
        paint(40, 70, 40, 70, mark);
        NIDATA ni = Decide(p, 37, 0x4000);
        std::vector<uint16_t> hsv(size_t(3) * 120 * 120);
        int32_t hue = 0, sat = 0, val = 0;
        imva::AutoColor_DominantColor(p.data.data(), hsv.data(), &ni, &hue, &sat, &val, 3);
        ASSERT_EQ(hue, 30);
        ASSERT_EQ(sat, c.sat);
        ASSERT_EQ(val, c.val);
        EXPECT_EQ(Detect(p, ni, 0).status, c.plain ? -1002 : -1001) << c.sat << " " << c.val;
        EXPECT_EQ(Detect(p, Decide(p, 37, 0), 0).status, -1002) << c.sat << " " << c.val;
    }
}

TEST(AutoColor, NeutralAndShortPagesAreNeverColour) {
    std::mt19937 rng(2);
    Page gray = colortest::Uniform(200, 150, 0, 0, 0);
    for (size_t i = 0; i < gray.data.size(); i += 3) gray.data[i] = gray.data[i + 1] = gray.data[i + 2] = uint8_t(rng());
    for (uint8_t t : {1, 37, 99}) EXPECT_EQ(Detect(gray, Decide(gray, t), 0).status, -1001);
    const Page red4 = colortest::Uniform(50, 4, 255, 0, 0);
    EXPECT_EQ(Detect(red4, Decide(red4, 20), 0).status, -1001);
    const Page red5 = colortest::Uniform(50, 5, 255, 0, 0);
    EXPECT_EQ(Detect(red5, Decide(red5, 20), 0).status, -1002);
}

pagegen::Form Letter(bool stamp) {
    pagegen::FormSpec s;
    s.width = 850, s.height = 1100, s.stamp = stamp, s.signature = false;
    pagegen::Form f = pagegen::MakeForm(s);
    /* Without the stamp the page is made neutral: black text, gray ruling. */
    if (!stamp)
        for (size_t i = 0; i < f.rgb.size(); i += 3) {
            const uint8_t v = uint8_t((f.rgb[i] + f.rgb[i + 1] + f.rgb[i + 2]) / 3);
            f.rgb[i] = f.rgb[i + 1] = f.rgb[i + 2] = v;
        }
    return f;
}

TEST(AutoColor, AStampedPageIsColourAndComesBackAsAnExactCopy) {
    const Page p = colortest::FromForm(pagegen::PackForm(Letter(true), pagegen::FormLayout::Rgb24));
    for (uint8_t t : {0, 37, 100}) {
        const Detected d = Detect(p, Decide(p, t, 2), p.data.size());
        EXPECT_EQ(d.result, 0);
        EXPECT_EQ(d.status, -1002);
        EXPECT_EQ(d.out, p.data);
        EXPECT_EQ(uint32_t(d.ni.OutImage.ImageWidth), 850u);
    }
}

TEST(AutoColor, OtherPagesComeBackGrayOrBlackAndWhiteCodedOnce) {
    const Page p = colortest::FromForm(pagegen::PackForm(Letter(false), pagegen::FormLayout::Rgb24));
    /* Gray: the gray-quality export's page, and the decision's status. */
    NIDATA g = Decide(p, 37, 2);
    g.OutImage.Gray.Mode = 0;
    const Detected gray = Detect(p, g, size_t(p.w) * p.h);
    EXPECT_EQ(gray.result, 0);
    EXPECT_EQ(gray.status, -1001);
    std::vector<uint8_t> direct(size_t(p.w) * p.h);
    uint8_t* d = direct.data();
    long st = 0;
    NIDATA g2 = Decide(p, 37, 2);
    g2.OutImage.Gray.Mode = 0;
    ASSERT_EQ(GrayQuality(p.data.data(), &d, &g2, nullptr, &st), 0);
    EXPECT_EQ(gray.out, direct);
    vexo_test::TempDir dir;
    for (uint8_t bwMode : {0, 1}) {
        NIDATA b = Decide(p, 37, 1);
        b.OutImage.BW.Mode = bwMode;
        const size_t bytes = size_t(b.OutImage.BW.BytesPerLine) * p.h;
        const Detected raw = Detect(p, b, bytes);
        EXPECT_EQ(raw.status, -1001);
        ASSERT_EQ(raw.result, 0);
        b.OutImage.BW.Compression = 1;
        const Detected coded = Detect(p, b, bytes);
        ASSERT_EQ(coded.result, 0) << int(bwMode);
        EXPECT_EQ(coded.status, -1001);
        ASSERT_NE(coded.coded, nullptr);
        const auto& o = coded.ni.OutImage.BW;
        const uint32_t len = uint32_t(o.G4SizeHighByte) << 16 | uint32_t(o.G4SizeMedianByte) << 8 | o.G4SizeLowByte;
        const std::string path = dir.file("auto" + std::to_string(bwMode) + ".tif");
        FILE* f = fopen(path.c_str(), "wb");
        fwrite(coded.coded, 1, len, f);
        fclose(f);
        imva::FreeMemoryBlock(coded.coded);
        int w = 0, h = 0;
        std::vector<uint8_t> rows;
        ASSERT_TRUE(g4test::DecodeTiffFile(path, &w, &h, &rows)) << int(bwMode);
        EXPECT_EQ(rows, raw.out) << int(bwMode);
        EXPECT_EQ(h, p.h);
    }
    /* With no output only the decision is made. */
    EXPECT_EQ(Detect(p, Decide(p, 37, 2), 0).status, -1001);
}

TEST(AutoColor, BackgroundModeLetsATintedPaperPassAsNotColour) {
    const Page tinted = colortest::Uniform(200, 200, 200, 230, 250);
    EXPECT_EQ(Detect(tinted, Decide(tinted, 37, 0), 0).status, -1002);
    EXPECT_EQ(Detect(tinted, Decide(tinted, 37, 0x4000), 0).status, -1001);
    /* A clearly coloured mark on that paper is still colour. */
    Page marked = tinted;
    for (int y = 50; y < 150; ++y)
        for (int x = 50; x < 150; ++x) {
            uint8_t* px = &marked.data[size_t(y) * marked.bpl + size_t(x) * 3];
            px[0] = 220, px[1] = 30, px[2] = 40;
        }
    EXPECT_EQ(Detect(marked, Decide(marked, 37, 0x4000), 0).status, -1002);
}

TEST(AutoColor, ThreadCountsAgreeAndTheRecordKeepsItsFields) {
    for (bool stamp : {true, false}) {
        const Page p = colortest::FromForm(pagegen::PackForm(Letter(stamp), pagegen::FormLayout::Rgb24));
        NIDATA ni = Decide(p, 37, 2);
        ni.OutImage.Gray.Mode = 0;
        omp_set_num_threads(1);
        const Detected one = Detect(p, ni, p.data.size());
        omp_set_num_threads(8);
        const Detected eight = Detect(p, ni, p.data.size());
        EXPECT_EQ(one.status, eight.status);
        EXPECT_EQ(one.out, eight.out);
        NIDATA allowed = ni;
        allowed.OutImage.ImageWidth = eight.ni.OutImage.ImageWidth;
        allowed.OutImage.ImageHeight = eight.ni.OutImage.ImageHeight;
        EXPECT_EQ(colortest::RecordDiff(allowed, eight.ni), "") << stamp;
        EXPECT_EQ(uint32_t(eight.ni.OutImage.ImageHeight), uint32_t(p.h));
    }
}

TEST(AutoColor, RefusalsAndMemoryShortage) {
    const Page p = colortest::Uniform(40, 40, 200, 30, 30);
    NIDATA ni = Decide(p, 30);
    long status = 0;
    EXPECT_EQ(AutoColorDetection(nullptr, nullptr, &ni, nullptr, &status), -4007);
    EXPECT_EQ(status, -1018);
    EXPECT_EQ(AutoColorDetection(p.data.data(), nullptr, nullptr, nullptr, &status), -4003);
    EXPECT_EQ(status, -1007);
    NIDATA gray = ni;
    gray.InImage.ScanMode = 2, gray.InImage.BitsPerPixel = 8;
    EXPECT_EQ(AutoColorDetection(p.data.data(), nullptr, &gray, nullptr, &status), -4003);
    EXPECT_EQ(status, -1004);
    NIDATA bits32 = ni;
    bits32.InImage.BitsPerPixel = 32;
    {
        /* The depth is refused after the sensitivity was logged. */
        vexo_test::TempDir dir;
        imva::DebugVarInitilize(1, dir.path().c_str());
        EXPECT_EQ(AutoColorDetection(p.data.data(), nullptr, &bits32, nullptr, &status), -4003);
        imva::SetDebugWord(0);
        EXPECT_EQ(status, -1008);
        EXPECT_NE(vexo_test::ReadFile(dir.file("DebugLog.Log")).find("AutoColorDetection ACThreshold=30"),
                  std::string::npos);
    }
    NIDATA shortRows = ni;
    shortRows.InImage.BytesPerLine = 119;
    EXPECT_EQ(AutoColorDetection(p.data.data(), nullptr, &shortRows, nullptr, &status), -4003);
    /* The column counters, the debug copy (the memory accounting turns the
     * debug word on; without its copy the call goes on), the records and the
     * pixel flags. */
    for (uint64_t n = 1; n <= 4; ++n) {
        imva::SetDebugWord(imva::kDebugMemory);
        const uint32_t before = imva::MemoryUsage_Current();
        imva::SetAllocationFailure(n);
        const long r = AutoColorDetection(p.data.data(), nullptr, &ni, nullptr, &status);
        imva::SetAllocationFailure(0);
        EXPECT_EQ(r, n == 2 ? 0 : -4005) << n;
        EXPECT_EQ(status, n == 2 ? -1002 : -1012) << n;
        EXPECT_EQ(imva::MemoryUsage_Current(), before);
        imva::SetDebugWord(0);
    }
}

}  // namespace
