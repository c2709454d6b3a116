/* The region-analysis threshold (mode 10) end to end: pages with flat-colour
 * boxes, tinted cells and mixed contrast scored by ink precision and recall,
 * region by region; its paths (few blocks, no output, the large-page
 * buffer), the record it hands back, its statuses and bad input. */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <regex>
#include <string>

#include "ImvaDebug.h"
#include "ImvaMemory.h"
#include "ImvaProduct.h"
#include "InkPages.h"
#include "TempDir.h"
#include "lThreshold.h"

namespace {

using lttest::Kind;
using pagegen::Layout;

struct Outcome {
    int64_t r, status;
    std::vector<uint8_t> out;
    NIDATA ni;
};

lttest::Scan RegionScan(const lttest::InkPage& p, Layout layout = Layout::Gray8) {
    lttest::Scan s = lttest::ScanOf(p, layout);
    s.ni.OutImage.BW.Mode = 10;
    return s;
}

Outcome Threshold(lttest::Scan s) {
    Outcome o{0, 0, std::vector<uint8_t>(size_t(s.ni.OutImage.BW.BytesPerLine) * s.ni.InImage.Line, 0xA5), {}};
    o.r = imva::DoScanEye(o.out.data(), s.page.data.data(), &s.ni, int32_t(s.ni.InImage.Line), &o.status, 0);
    o.ni = s.ni;
    return o;
}

lttest::Score ScoreOf(const Outcome& o, const lttest::InkPage& p, pagegen::Rect area) {
    return lttest::ScoreOf(lttest::BlackOf(o.out.data(), (p.width + 7) / 8, p.width, p.height), p.ink, p.width,
                           p.height, area);
}

TEST(RegionThreshold, FindsTheInkOfTextBoxesCellsAndMixedContrast) {
    struct Case {
        Kind kind;
        int dpi;
        double precision, recall;
    } cases[] = {
        {Kind::Text, 150, 0.98, 0.98},         {Kind::Text, 200, 0.98, 0.98},
        {Kind::Text, 300, 0.98, 0.98},         {Kind::Text, 600, 0.98, 0.98},
        {Kind::DarkBacking, 300, 0.98, 0.98},  {Kind::LowContrast, 300, 0.98, 0.95},
        {Kind::Shaded, 300, 0.93, 0.98},       {Kind::TintedCells, 300, 0.95, 0.98},
        {Kind::MixedContrast, 300, 0.94, 0.98}, {Kind::MixedContrast, 400, 0.94, 0.98},
        /* The box edges are edges too: parts of them come out as lines. */
        {Kind::FlatBoxes, 300, 0.65, 0.98},    {Kind::FlatBoxes, 200, 0.65, 0.98},
    };
    for (const Case& c : cases) {
        const auto page = lttest::MakeInkPage(c.kind, c.dpi, 11);
        const Outcome o = Threshold(RegionScan(page));
        ASSERT_EQ(o.r, 0);
        const auto score = ScoreOf(o, page, page.paper);
        EXPECT_GE(score.precision, c.precision) << int(c.kind) << " at " << c.dpi;
        EXPECT_GE(score.recall, c.recall) << int(c.kind) << " at " << c.dpi;
    }
}

TEST(RegionThreshold, EachPanelOfAMixedPageKeepsItsOwnLevel) {
    /* The darkest panel's paper (150) is darker than the lightest panel's
     * ink (120): no single level reads all three; mode 1's does not. */
    const auto page = lttest::MakeInkPage(Kind::MixedContrast, 300, 4);
    const Outcome region = Threshold(RegionScan(page));
    const Outcome global = Threshold(lttest::ScanOf(page, Layout::Gray8));
    ASSERT_EQ(region.r, 0);
    ASSERT_EQ(global.r, 0);
    const int dpi = page.dpi, pw = (page.width - dpi / 2) / 3;
    double worst = 1.0;
    for (int i = 0; i < 3; ++i) {
        const pagegen::Rect panel{dpi / 4 + i * pw, dpi / 4, pw - dpi / 10, page.height - dpi / 2};
        const auto s = ScoreOf(region, page, panel);
        EXPECT_GE(s.precision, 0.9) << "panel " << i;
        EXPECT_GE(s.recall, 0.97) << "panel " << i;
        worst = std::min(worst, ScoreOf(global, page, panel).precision);
    }
    EXPECT_LT(worst, 0.9);
}

TEST(RegionThreshold, TintedCellsAreNotTakenForInk) {
    const auto page = lttest::MakeInkPage(Kind::TintedCells, 300, 6);
    const Outcome region = Threshold(RegionScan(page));
    const Outcome global = Threshold(lttest::ScanOf(page, Layout::Gray8));
    const auto r = ScoreOf(region, page, page.paper), g = ScoreOf(global, page, page.paper);
    EXPECT_GE(r.precision, 0.95);
    EXPECT_GT(r.precision, g.precision);
}

TEST(RegionThreshold, BlankPaperStaysWhite) {
    for (int dpi : {200, 300}) {
        const auto page = lttest::MakeInkPage(Kind::Blank, dpi, 3);
        const Outcome o = Threshold(RegionScan(page));
        ASSERT_EQ(o.r, 0);
        EXPECT_LE(ScoreOf(o, page, page.paper).black, size_t(page.width) * page.height / 10000) << dpi;
    }
}

TEST(RegionThreshold, ABlankSheetOnADarkBackingStaysWhiteOnBlack) {
    /* The sheet is found on the backing and holds nothing dark: every
     * pixel comes out as it stands against the middle level, in every
     * layout. */
    const int w = 600, h = 450, dpi = 200;
    pagegen::Canvas c(w, h, 40, 9);
    c.Paper({60, 60, w - 120, h - 120}, 220, 2.0);
    lttest::InkPage p{w, h, dpi, {60, 60, w - 120, h - 120}, c.rgb(), std::vector<uint8_t>(size_t(w) * h)};
    for (Layout layout : {Layout::Gray8, Layout::Rgb24, Layout::Xrgb32}) {
        const Outcome o = Threshold(RegionScan(p, layout));
        ASSERT_EQ(o.r, 0);
        const auto black = lttest::BlackOf(o.out.data(), (w + 7) / 8, w, h);
        for (int i = 0; i < w * h; ++i) {
            const uint8_t* v = &p.rgb[3 * size_t(i)];
            const bool dark = layout == Layout::Gray8 ? v[1] < 128 : (3 * v[0] + 6 * v[1] + v[2]) / 10 < 128;
            ASSERT_EQ(black[size_t(i)], dark) << i << " " << int(layout);
        }
    }
}

TEST(RegionThreshold, OnePageInEveryLayoutGivesOneResult) {
    const auto page = lttest::MakeInkPage(Kind::TintedCells, 200, 5, 3.0, 2.0);
    /* Tinted cells are colour: the gray page is their luminance. */
    lttest::InkPage gray = page;
    for (size_t i = 0; i < gray.rgb.size(); i += 3) {
        const uint8_t* p = &page.rgb[i];
        gray.rgb[i] = gray.rgb[i + 1] = gray.rgb[i + 2] = uint8_t((3 * p[0] + 6 * p[1] + p[2]) / 10);
    }
    const Outcome rgb = Threshold(RegionScan(page, Layout::Rgb24));
    ASSERT_EQ(rgb.r, 0);
    for (Layout layout : {Layout::Rgbx32, Layout::Xrgb32}) {
        const Outcome other = Threshold(RegionScan(page, layout));
        ASSERT_EQ(other.r, 0);
        EXPECT_EQ(other.out, rgb.out) << int(layout);
    }
    const auto score = ScoreOf(rgb, page, page.paper);
    EXPECT_GE(score.precision, 0.9);
    EXPECT_GE(score.recall, 0.97);
}

TEST(RegionThreshold, TheRecordIsHandedBackAsItCame) {
    const auto page = lttest::MakeInkPage(Kind::Text, 300, 2, 2.0, 1.0);
    lttest::Scan s = RegionScan(page);
    s.ni.InImage.BackgroundColor = 200;
    const std::vector<uint8_t> input = s.page.data;
    const Outcome o = Threshold(s);
    ASSERT_EQ(o.r, 0);
    EXPECT_EQ(uint32_t(o.ni.InImage.Pixel), uint32_t(page.width));
    EXPECT_EQ(uint32_t(o.ni.InImage.Line), uint32_t(page.height));
    EXPECT_EQ(int(o.ni.InImage.BackgroundColor), 200);
    EXPECT_EQ(uint32_t(o.ni.OutImage.ImageWidth), 8u * s.ni.OutImage.BW.BytesPerLine);
    EXPECT_EQ(uint32_t(o.ni.OutImage.ImageHeight), uint32_t(page.height));
    EXPECT_EQ(s.page.data, input);
    /* A zero line length becomes the whole bytes of the width. */
    lttest::Scan z = RegionScan(page);
    z.ni.OutImage.BW.BytesPerLine = 0;
    int64_t status = 0;
    std::vector<uint8_t> out(size_t(page.width) * page.height);
    ASSERT_EQ(imva::DoScanEye(out.data(), z.page.data.data(), &z.ni, 0, &status, 0), 0);
    EXPECT_EQ(int(z.ni.OutImage.BW.BytesPerLine), page.width / 8);
    /* A zero threshold takes the product's default. */
    lttest::Scan d = RegionScan(page);
    d.ni.OutImage.BW.DyThreshold = 0;
    int64_t fallback = 0;
    imva::GetProductSetting(nullptr, nullptr, 40, &fallback);
    ASSERT_EQ(Threshold(d).r, 0);
    EXPECT_EQ(imva::LtValues().dyThreshold, int32_t(uint8_t(fallback)));
    /* Without the black-and-white output bit nothing is written. */
    lttest::Scan n = RegionScan(page);
    n.ni.OutImage.OutMode = 0;
    const Outcome none = Threshold(n);
    ASSERT_EQ(none.r, 0);
    EXPECT_EQ(uint32_t(none.ni.OutImage.ImageWidth), uint32_t(page.width));
    EXPECT_TRUE(std::all_of(none.out.begin(), none.out.end(), [](uint8_t v) { return v == 0xA5; }));
}

TEST(RegionThreshold, APageOfFewBlocksIsBinarisedWithoutBlockRecords) {
    /* 60 x 60 at 300 dpi: 10 x 11 blocks, fewer than 128. */
    lttest::InkPage p{60, 60, 300, {0, 0, 60, 60}, std::vector<uint8_t>(60 * 60 * 3, 230), std::vector<uint8_t>(60 * 60)};
    for (int y = 20; y < 40; ++y)
        for (int x = 20; x < 40; ++x) {
            std::fill_n(&p.rgb[3 * size_t(y * 60 + x)], 3, uint8_t(20));
            p.ink[size_t(y * 60 + x)] = 1;
        }
    const Outcome o = Threshold(RegionScan(p));
    ASSERT_EQ(o.r, 0);
    const auto score = ScoreOf(o, p, p.paper);
    EXPECT_GE(score.recall, 0.9);
    EXPECT_GE(score.precision, 0.9);
}

/* The work buffer's size, from the log. */
uint64_t BufferOf(lttest::Scan s) {
    vexo_test::TempDir dir;
    imva::DebugVarInitilize(1, dir.path().c_str());
    Threshold(s);
    imva::SetDebugWord(0);
    const std::string all = vexo_test::ReadFile(dir.file("DebugLog.Log"));
    std::smatch m;
    if (!std::regex_search(all, m, std::regex("memory allocated : (\\d+) Bytes"))) return 0;
    return std::stoull(m[1]);
}

TEST(RegionThreshold, TheWorkBufferFollowsItsTwoSizingRules) {
    /* 100 x 100 at 300 dpi: border 8, factor 3, 16 x 17 blocks; the first
     * rule gives 92,280 bytes. 2100 x 2100 at 150 dpi: border 4, factor 1;
     * the first rule would pass 50 MiB, the second gives 37,748,050 bytes,
     * too few for the block records, which add 84 bytes a row. */
    const struct {
        int side, dpi;
        uint64_t bytes;
    } cases[] = {{100, 300, 92280}, {2100, 150, 37748050 + 84 * 2108}};
    for (const auto& c : cases) {
        lttest::InkPage p{c.side, c.side, c.dpi, {0, 0, c.side, c.side},
                          std::vector<uint8_t>(size_t(c.side) * c.side * 3, 230), {}};
        EXPECT_EQ(BufferOf(RegionScan(p)), c.bytes) << c.side;
    }
}

TEST(RegionThreshold, StatusesOfRefusedInput) {
    /* The block size of each resolution class is the smallest side taken. */
    const struct {
        uint16_t xres;
        uint32_t block;
    } classes[] = {{150, 8},  {199, 8},  {200, 12}, {249, 12}, {250, 16}, {349, 16},
                   {350, 18}, {449, 18}, {450, 20}, {749, 20}, {750, 20}, {1200, 20}};
    for (const auto& c : classes)
        for (const auto [w, h, ok] : {std::tuple{c.block, c.block, true}, {c.block - 1, c.block, false},
                                      {c.block, c.block - 1, false}}) {
            lttest::InkPage p{int(w), int(h), c.xres, {0, 0, int(w), int(h)},
                              std::vector<uint8_t>(size_t(w) * h * 3, 200), {}};
            for (size_t i = 0; i < p.rgb.size(); i += 11) p.rgb[i] = 10;
            lttest::Scan s = RegionScan(p);
            s.ni.InImage.XRes = c.xres;
            const Outcome o = Threshold(s);
            EXPECT_EQ(o.r, ok ? 0 : -4005) << c.xres << ": " << w << "x" << h;
            if (!ok) EXPECT_EQ(o.status, -1007) << c.xres;
        }
    const auto page = lttest::MakeInkPage(Kind::Text, 200, 7, 1.0, 1.0);
    const struct {
        const char* what;
        void (*edit)(NIDATA&);
        int64_t result, status;
    } cases[] = {
        {"16-bit gray", [](NIDATA& n) { n.InImage.BitsPerPixel = 16; }, -4002, -1008},
        {"rows shorter than the width", [](NIDATA& n) { n.InImage.BytesPerLine -= 1; }, -4002, -1008},
        {"zero width", [](NIDATA& n) { n.InImage.Pixel = 0; }, -4005, -1007},
        {"zero height", [](NIDATA& n) { n.InImage.Line = 0; }, -4005, -1007},
        {"beyond 4 GiB", [](NIDATA& n) { n.InImage.Pixel = n.InImage.Line = n.InImage.BytesPerLine = 100000; }, -4001, -1012},
    };
    for (const auto& c : cases) {
        lttest::Scan s = RegionScan(page);
        c.edit(s.ni);
        /* Refused before a pixel is read: the page behind is 1 x 1 inch. */
        const Outcome o = Threshold(s);
        EXPECT_EQ(o.r, c.result) << c.what;
        EXPECT_EQ(o.status, c.status) << c.what;
    }
    lttest::Scan s = RegionScan(page);
    int64_t status = 0;
    EXPECT_EQ(imva::DoScanEye(nullptr, s.page.data.data(), &s.ni, 0, &status, 0), -4007);
    EXPECT_EQ(status, -1018);
}

}  // namespace
