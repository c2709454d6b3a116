/* The region-analysis threshold (mode 10) end to end: pages with flat-colour
 * boxes, tinted cells and mixed contrast scored by ink precision and recall,
 * region by region; its paths (a plain page at one level, a one-colour
 * form read through one channel, few blocks, no output, the large-page
 * buffer), the record it hands back, its statuses and bad input. */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <numeric>
#include <random>
#include <regex>
#include <string>

#include "core/ImvaDebug.h"
#include "core/ImvaMemory.h"
#include "core/ImvaSettings.h"
#include "InkPages.h"
#include "TempDir.h"
#include "lThreshold/lThreshold.h"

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
    /* Four-byte pixels, also when the record counts four samples: the
     * region analysis takes the page by its depth. */
    for (Layout layout : {Layout::Rgbx32, Layout::Xrgb32})
        for (uint8_t samples : {3, 4}) {
            lttest::Scan s = RegionScan(page, layout);
            s.ni.InImage.SamplePerPixel = samples;
            const Outcome other = Threshold(s);
            ASSERT_EQ(other.r, 0) << int(layout) << " " << int(samples);
            EXPECT_EQ(other.out, rgb.out) << int(layout) << " " << int(samples);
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
    EXPECT_EQ(uint32_t(z.ni.OutImage.ImageWidth), 8u * uint32_t(page.width / 8));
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

/* The debug log of one call. */
std::string LogOf(lttest::Scan s, Outcome* o = nullptr) {
    vexo_test::TempDir dir;
    imva::DebugVarInitilize(1, dir.path().c_str());
    const Outcome r = Threshold(s);
    imva::SetDebugWord(0);
    if (o) *o = r;
    return vexo_test::ReadFile(dir.file("DebugLog.Log"));
}

/* The work buffer's size, from the log. */
uint64_t BufferOf(lttest::Scan s) {
    const std::string all = LogOf(s);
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

/* n levels lo .. hi in a seeded order, their counts rising linearly to
 * `peak` and falling linearly after it; the counts are exact, so the
 * histogram has one apex and no dip on either flank. */
std::vector<uint8_t> Triangle(size_t n, int lo, int peak, int hi, uint32_t seed) {
    std::vector<double> w;
    for (int v = lo; v <= hi; ++v)
        w.push_back(v <= peak ? double(v - lo + 1) / (peak - lo + 1) : double(hi - v + 1) / (hi - peak + 1));
    const double sum = std::accumulate(w.begin(), w.end(), 0.0);
    std::vector<uint8_t> levels;
    for (int v = lo; v <= hi; ++v) levels.insert(levels.end(), size_t(double(n) * w[size_t(v - lo)] / sum), uint8_t(v));
    levels.insert(levels.end(), n - levels.size(), uint8_t(peak));
    std::shuffle(levels.begin(), levels.end(), std::mt19937(seed));
    return levels;
}

/* Black text (levels 10 to 18, most at 14) on a dark mottled sheet whose
 * levels run from sheetPeak - 30 to sheetTop, most at sheetPeak, in grains
 * of grain x grain pixels, on a white backing; the rows are one pixel past
 * whole bytes. */
lttest::InkPage DarkSheet(int dpi, int grain, int sheetPeak, int sheetTop, uint32_t seed) {
    const int w = 4 * dpi + 1, h = 3 * dpi, m = dpi / 48 * 12;
    const pagegen::Rect sheet{m, m, (w - 2 * m) / 12 * 12, (h - 2 * m) / 12 * 12};
    pagegen::Canvas c(w, h, 245, seed);
    c.FillRect(sheet, 0, 0, 0);
    c.Paragraph({sheet.x + dpi / 4, sheet.y + dpi / 4, sheet.w - dpi / 2, sheet.h - dpi / 2}, std::max(8, dpi / 8),
                std::max(2, dpi / 60), 1);
    lttest::InkPage p{w, h, dpi, sheet, c.rgb(), std::vector<uint8_t>(size_t(w) * h)};
    size_t inked = 0;
    for (size_t i = 0; i < p.ink.size(); ++i) inked += p.ink[i] = p.rgb[3 * i] == 1;
    const std::vector<uint8_t> ink = Triangle(inked, 10, 14, 18, seed);
    const int gx = sheet.w / grain;
    const std::vector<uint8_t> grains =
        Triangle(size_t(gx) * size_t(sheet.h / grain), sheetPeak - 30, sheetPeak, sheetTop, seed + 1);
    size_t next = 0;
    for (int y = sheet.y; y < sheet.y + sheet.h; ++y)
        for (int x = sheet.x; x < sheet.x + sheet.w; ++x) {
            const size_t i = size_t(y) * w + x;
            const uint8_t v = p.ink[i] ? ink[next++] : grains[size_t((y - sheet.y) / grain) * gx + (x - sheet.x) / grain];
            std::fill_n(&p.rgb[3 * i], 3, v);
        }
    return p;
}

TEST(RegionThreshold, APlainDarkTextPageIsBinarisedAtOneLevel) {
    /* The page histogram holds the text (first peak 14, the main level) and
     * the sheet (second peak P1, its valley just past the sheet's top
     * level); the middle level lies halfway between them (63 for P1 = 113,
     * 64 for 114), and the mottling gives every cell an edge. One level binarises the page when
     * the middle level is at most 63 and the second valley above 127: 14,
     * raised by 5 when 14 plus the threshold stays below P1. */
    const struct {
        int dpi, grain, sheetPeak, sheetTop, sensitivity;
        int level; /* 0: not a plain page */
    } cases[] = {
        {150, 1, 90, 140, 20, 19}, {200, 2, 90, 140, 20, 19}, {300, 3, 90, 140, 20, 19},
        {150, 1, 113, 163, 20, 19}, /* middle level 63 */
        {150, 1, 114, 164, 20, 0},  /* middle level 64 */
        {150, 1, 90, 127, 20, 19},  /* the sheet's valley at 128 */
        {150, 1, 90, 126, 20, 0},   /* at 127 */
        {150, 1, 90, 140, 80, 14},  /* 14 + 80 is not below 90 */
    };
    for (const auto& c : cases) {
        const auto page = DarkSheet(c.dpi, c.grain, c.sheetPeak, c.sheetTop, 7);
        const std::string what = std::to_string(c.dpi) + " dpi, sheet " + std::to_string(c.sheetPeak) + ".." +
                                 std::to_string(c.sheetTop) + ", threshold " + std::to_string(c.sensitivity);
        for (Layout layout : {Layout::Gray8, Layout::Xrgb32}) {
            lttest::Scan s = RegionScan(page, layout);
            s.ni.OutImage.BW.DyThreshold = uint8_t(c.sensitivity);
            Outcome o;
            const std::string log = LogOf(s, &o);
            ASSERT_EQ(o.r, 0) << what;
            const bool plain = log.find("processmethod = 0x0x80000001") != std::string::npos;
            ASSERT_EQ(plain, c.level != 0) << what;
            const auto black = lttest::BlackOf(o.out.data(), s.ni.OutImage.BW.BytesPerLine, page.width, page.height);
            if (!plain) {
                const auto score = lttest::ScoreOf(black, page.ink, page.width, page.height, page.paper);
                EXPECT_GE(score.recall, 0.9) << what;
                continue;
            }
            EXPECT_NE(log.find("GraySubArea2BW,  absBlack=" + std::to_string(c.level) + ","), std::string::npos)
                << what;
            EXPECT_EQ(uint32_t(o.ni.OutImage.ImageWidth), 8u * s.ni.OutImage.BW.BytesPerLine);
            EXPECT_EQ(uint32_t(o.ni.OutImage.ImageHeight), uint32_t(page.height));
            /* Every pixel of the page against that one level. */
            size_t wrong = 0;
            for (size_t i = 0; i < black.size(); ++i) wrong += black[i] != (page.rgb[3 * i] < c.level);
            EXPECT_EQ(wrong, 0u) << what << " in layout " << int(layout);
            if (c.level == 19) EXPECT_EQ(black, page.ink) << what;
        }
    }
}

/* A form printed in one colour on white: a title band, label blocks, rules
 * and a frame, with the same scanner noise in all three channels; `rules`
 * marks the thin lines. With text, a line of black text fills one field. */
struct Form {
    lttest::InkPage page;
    std::vector<uint8_t> rules;
};

Form ColourForm(const uint8_t colour[3], bool text) {
    const int dpi = 200, w = 4 * dpi, h = 3 * dpi, m = dpi / 4, line = dpi / 50;
    pagegen::Canvas c(w, h, 245, 5);
    std::vector<pagegen::Rect> rules{{m, m, line, h - 2 * m}, {w - m - line, m, line, h - 2 * m},
                                     {w / 2, m + dpi / 2, line, h - 2 * m - dpi / 2}};
    c.FillRect({m, m, w - 2 * m, dpi / 4}, colour[0], colour[1], colour[2]);
    for (int i = 0; i < 4; ++i) {
        const int y = m + dpi / 2 + i * (h - 2 * m - dpi / 2) / 4;
        rules.push_back({m, y, w - 2 * m, line});
        c.FillRect({m, y + line, dpi / 2, dpi / 8}, colour[0], colour[1], colour[2]);
    }
    for (const auto& r : rules) c.FillRect(r, colour[0], colour[1], colour[2]);
    if (text) c.TextLines({m + dpi, m + dpi / 2 + dpi / 6, w / 2 - m - 2 * dpi / 3, dpi / 4}, 1, dpi / 8, dpi / 60, lttest::kInk);
    Form f{{w, h, dpi, {0, 0, w, h}, c.rgb(), std::vector<uint8_t>(size_t(w) * h)}, std::vector<uint8_t>(size_t(w) * h)};
    for (const auto& r : rules)
        for (int y = r.y; y < r.y + r.h; ++y) std::fill_n(&f.rules[size_t(y) * w + r.x], r.w, uint8_t(1));
    std::mt19937 rng(5);
    std::normal_distribution<double> noise(0.0, 3.0);
    for (size_t i = 0; i < f.page.ink.size(); ++i) {
        uint8_t* v = &f.page.rgb[3 * i];
        f.page.ink[i] = v[0] == lttest::kInk && v[1] == lttest::kInk;
        const double n = noise(rng);
        for (int ch = 0; ch < 3; ++ch) v[ch] = uint8_t(std::clamp(std::lround(v[ch] + n), 0L, 255L));
    }
    return f;
}

TEST(RegionThreshold, AOneColourFormIsReadThroughTheChannelThatDropsIt) {
    /* Red (220, 40, 40) on white: the red byte shows the form at 220 on
     * 245, the other two at 40, alike. The red byte is taken as the gray
     * value and the threshold grows by 5; the form drops out, where the
     * page's luminance (94) shows every rule. */
    const uint8_t red[3] = {220, 40, 40};
    const Form form = ColourForm(red, false);
    const int w = form.page.width, h = form.page.height;
    std::vector<uint8_t> first;
    for (Layout layout : {Layout::Rgb24, Layout::Rgbx32, Layout::Xrgb32}) {
        const Outcome o = Threshold(RegionScan(form.page, layout));
        ASSERT_EQ(o.r, 0);
        EXPECT_EQ(imva::LtValues().dyThreshold, 25) << int(layout);
        const auto black = lttest::BlackOf(o.out.data(), (w + 7) / 8, w, h);
        EXPECT_LE(std::count(black.begin(), black.end(), 1), w * h / 2000) << int(layout);
        if (first.empty()) first = o.out;
        EXPECT_EQ(o.out, first) << int(layout);
    }
    lttest::InkPage luminance = form.page;
    for (size_t i = 0; i < luminance.rgb.size(); i += 3) {
        const uint8_t* p = &form.page.rgb[i];
        std::fill_n(&luminance.rgb[i], 3, uint8_t((3 * p[0] + 6 * p[1] + p[2]) / 10));
    }
    const Outcome gray = Threshold(RegionScan(luminance));
    EXPECT_EQ(imva::LtValues().dyThreshold, 20);
    EXPECT_GE(lttest::ScoreOf(lttest::BlackOf(gray.out.data(), (w + 7) / 8, w, h), form.rules, w, h, {0, 0, w, h}).recall,
              0.9);

    /* Black text filled into the form is a third peak in every channel:
     * the page is read by its luminance and keeps both the text and the
     * rules. */
    const Form filled = ColourForm(red, true);
    const Outcome both = Threshold(RegionScan(filled.page, Layout::Rgb24));
    ASSERT_EQ(both.r, 0);
    EXPECT_EQ(imva::LtValues().dyThreshold, 20);
    const auto black = lttest::BlackOf(both.out.data(), (w + 7) / 8, w, h);
    EXPECT_GE(lttest::ScoreOf(black, filled.page.ink, w, h, {0, 0, w, h}).recall, 0.95);
    EXPECT_GE(lttest::ScoreOf(black, filled.rules, w, h, {0, 0, w, h}).recall, 0.9);
}

TEST(RegionThreshold, StatusesOfRefusedInput) {
    /* The block size of each resolution class is the smallest side taken. */
    const struct {
        uint16_t xres;
        uint32_t block;
    } classes[] = {{150, 8},  {199, 8},  {200, 12}, {249, 12}, {250, 16}, {349, 16},
                   {350, 18}, {449, 18}, {450, 20}, {749, 20}, {750, 20}, {1200, 20}};
    for (const auto& c : classes)
        for (const auto& [w, h, ok] : {std::tuple{c.block, c.block, true}, {c.block - 1, c.block, false},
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
