/* Dark-border erosion of a whole page: card-sized and small pages, the
 * mixed-document rule, the threshold from the largest colour, and generated
 * scans whose document lies off-centre on a dark backing. */
#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "CDC/CDCDocProcess.h"
#include "ScanGenerator.h"
#include "TempDir.h"
#include "core/ImvaLifecycle.h"

namespace {

const int kAll[4] = {1, 1, 1, 1};

int Erode(std::vector<uint8_t>& px, int channels, int w, int h, int res, double margin, const int* sides = kAll) {
    return imva::cdcErodeDarkBorder(0, 0, sides, 0, 0, nullptr, px.data(), 8, channels, 0, w, h, long(w) * channels,
                                    res, res, 0, nullptr, 0, 0, 0, 0, 0, margin, margin, margin, margin);
}

TEST(ErodeDarkBorder, CardSizedPagesAreLeftAloneAndSmallPagesAreProcessed) {
    /* 3 x 3.5 inch (10.5 square inches) at 100 dpi: card-sized. */
    std::vector<uint8_t> card(300 * 350, 20);
    EXPECT_EQ(Erode(card, 1, 300, 350, 100, 0.2), 2);
    EXPECT_EQ(card[0], 20);
    /* 3.5 x 3.5 inch (12.25): small, processed. */
    std::vector<uint8_t> small(350 * 350, 230);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 350; ++x) small[size_t(y) * 350 + x] = 20;
    EXPECT_EQ(Erode(small, 1, 350, 350, 100, 0.2), 1);
    EXPECT_GE(small[size_t(5) * 350 + 175], 200);
    /* Under 0.8 inch is too small; 1-bit pages are passed; other depths not. */
    std::vector<uint8_t> tiny(79 * 400, 20);
    EXPECT_EQ(Erode(tiny, 1, 79, 400, 100, 0.2), 2);
    EXPECT_EQ(imva::cdcErodeDarkBorder(0, 0, kAll, 0, 0, nullptr, tiny.data(), 1, 1, 0, 79, 400, 79, 100, 100, 0,
                                       nullptr, 0, 0, 0, 0, 0, 0.2, 0.2, 0.2, 0.2),
              1);
    EXPECT_EQ(imva::cdcErodeDarkBorder(0, 0, kAll, 0, 0, nullptr, tiny.data(), 16, 1, 0, 79, 400, 79, 100, 100, 0,
                                       nullptr, 0, 0, 0, 0, 0, 0.2, 0.2, 0.2, 0.2),
              -4);
    EXPECT_EQ(imva::cdcErodeDarkBorder(0, 0, nullptr, 0, 0, nullptr, tiny.data(), 8, 1, 0, 79, 400, 79, 100, 100, 0,
                                       nullptr, 0, 0, 0, 0, 0, 0.2, 0.2, 0.2, 0.2),
              -2);
    /* A resolution of 30 becomes 200: 350 pixels are then 1.75 inches, card-sized. */
    EXPECT_EQ(Erode(small, 1, 350, 350, 30, 0.2), 2);
}

BGPColorEntry Colour(int y, int weight, int ratio = 100) {
    BGPColorEntry e{};
    e.RGB[0] = e.RGB[1] = e.RGB[2] = y;
    e.lRegionSizeRatio = weight;
    e.lC1C2Ratio = ratio;
    return e;
}

TEST(ErodeDarkBorder, MixedDocumentRule) {
    struct Case {
        std::vector<BGPColorEntry> colours;
        bool small, mixed;
    } cases[] = {
        {{Colour(40, 60), Colour(220, 40)}, false, true},                 /* wg 60 */
        {{Colour(40, 59), Colour(220, 41)}, false, false},                /* wg 59 */
        {{Colour(40, 20, 150), Colour(220, 80)}, false, false},           /* dark but coloured: not dark gray */
        {{Colour(40, 30), Colour(50, 10, 150), Colour(80, 10), Colour(90, 10), Colour(220, 40)}, false, true},
        {{Colour(40, 29), Colour(50, 11, 150), Colour(80, 10), Colour(90, 10), Colour(220, 40)}, false, false},
        {{Colour(200, 5, 80), Colour(200, 5, 120), Colour(200, 5, 130), Colour(220, 85)}, true, true}, /* nc 3, wc 15 */
        {{Colour(200, 5, 80), Colour(200, 5, 120), Colour(200, 4, 130), Colour(220, 86)}, true, false},
        {{Colour(200, 5, 80), Colour(200, 5, 120), Colour(200, 5, 130), Colour(220, 85)}, false, false},
        {{Colour(150, 10), Colour(140, 10), Colour(130, 10), Colour(120, 10), Colour(110, 10), Colour(220, 50)},
         false, true}, /* five middle colours, wb 50 */
        {{Colour(150, 10), Colour(140, 10), Colour(130, 10), Colour(120, 9), Colour(110, 0), Colour(220, 61)},
         false, false}, /* wb 61 */
    };
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(imva::cdcIsMixedDocument(cases[i].colours.data(), int(cases[i].colours.size()), cases[i].small),
                  cases[i].mixed)
            << i;
}

TEST(ErodeDarkBorder, ThresholdFromTheLargestColour) {
    /* A neutral colour: YL is the lower bound of L. */
    auto first = [](int y, int lowL) {
        BGPColorEntry e = Colour(y, 80);
        e.LCCRangeL[0] = lowL, e.LCCRangeL[1] = 128, e.LCCRangeL[2] = 128;
        return e;
    };
    EXPECT_EQ(imva::cdcAdaptiveThreshold(first(200, 180)), 130); /* round(0.65 x 200) */
    EXPECT_EQ(imva::cdcAdaptiveThreshold(first(200, 120)), 114); /* round(0.95 x 120) */
    EXPECT_EQ(imva::cdcAdaptiveThreshold(first(97, 60)), 63);    /* YL 60 below 65: 0.65 x 97 */
    EXPECT_EQ(imva::cdcAdaptiveThreshold(first(96, 80)), 76);    /* dark first colour: 0.95 x YL */
    EXPECT_EQ(imva::cdcAdaptiveThreshold(first(96, 64)), -1);    /* YL 64: none */
    EXPECT_EQ(imva::cdcAdaptiveThreshold(first(255, 255)), 160); /* 166 capped */
}

/* A document off-centre on a dark backing leaves dark borders of different
 * depths on the four sides; the erosion repaints them with the document's
 * paper and keeps the document. */
TEST(ErodeDarkBorder, GeneratedScansWithDarkBordersOnEachSide) {
    for (int channels : {1, 3}) {
        scangen::PageSpec spec;
        spec.dpi = 100;
        spec.channels = channels;
        spec.backing = scangen::Backing::Dark;
        spec.scanWidth = 7.0, spec.scanHeight = 9.0;
        spec.docWidth = 6.7, spec.docHeight = 8.75;
        spec.centreX = 0.2 + 3.35, spec.centreY = 0.1 + 4.375; /* left 0.2, right 0.1, top 0.1, bottom 0.15 */
        scangen::Page page = scangen::Render(spec);
        const int w = page.width, h = page.height;
        std::vector<uint8_t> px = page.pixels;
        ASSERT_EQ(Erode(px, channels, w, h, 100, 0.3), 1) << channels;
        auto at = [&](int x, int y) { return int(px[size_t(y) * page.stride + size_t(x) * channels]); };
        /* Inside each border, away from the corners. */
        for (int x = 100; x < w - 100; x += 7) {
            EXPECT_GT(at(x, 4), 150) << channels << " top " << x;
            EXPECT_GT(at(x, h - 8), 150) << channels << " bottom " << x;
        }
        for (int y = 100; y < h - 100; y += 7) {
            EXPECT_GT(at(10, y), 150) << channels << " left " << y;
            EXPECT_GT(at(w - 5, y), 150) << channels << " right " << y;
        }
        /* The document's inside is untouched. */
        int changed = 0;
        for (int y = 100; y < h - 100; ++y)
            for (int x = 100; x < w - 100; ++x)
                changed += px[size_t(y) * page.stride + size_t(x) * channels] !=
                           page.pixels[size_t(y) * page.stride + size_t(x) * channels];
        EXPECT_EQ(changed, 0);
        /* With only the top side asked, the left border stays dark. */
        std::vector<uint8_t> topOnly = page.pixels;
        const int sides[4] = {1, 0, 0, 0};
        ASSERT_EQ(Erode(topOnly, channels, w, h, 100, 0.3, sides), 1);
        EXPECT_LT(int(topOnly[size_t(h / 2) * page.stride + 10 * channels]), 60);
        EXPECT_GT(int(topOnly[size_t(4) * page.stride + size_t(w / 2) * channels]), 150);
    }
}

/* With the infrared mask the document is where the mask is light (the
 * mask is smoothed at 100 dpi and scaled back to the page first): a mask
 * of the document's rectangle erodes the dark borders as the page alone
 * does, a mask light everywhere leaves them dark. */
TEST(ErodeDarkBorder, TheInfraredMaskMarksTheDocument) {
    scangen::PageSpec spec;
    spec.dpi = 200;
    spec.channels = 1;
    spec.backing = scangen::Backing::Dark;
    spec.scanWidth = 7.0, spec.scanHeight = 9.0;
    spec.docWidth = 6.6, spec.docHeight = 8.6;
    spec.centreX = 3.5, spec.centreY = 4.5; /* 0.2 in of backing on each side */
    const scangen::Page page = scangen::Render(spec);
    const int w = page.width, h = page.height;
    for (bool whole : {false, true}) {
        std::vector<uint8_t> mask(size_t(w) * h, 0);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (whole || (x >= 40 && x < w - 40 && y >= 40 && y < h - 40)) mask[size_t(y) * w + x] = 255;
        std::vector<uint8_t> px = page.pixels;
        ASSERT_EQ(imva::cdcErodeDarkBorder(0, 0, kAll, 0, 0, nullptr, px.data(), 8, 1, 0, w, h, page.stride, 200, 200,
                                           1, mask.data(), w, 0, 0, 0, 0, 0.3, 0.3, 0.3, 0.3),
                  1)
            << whole;
        auto at = [&](int x, int y) { return int(px[size_t(y) * page.stride + size_t(x)]); };
        for (int y = 200; y < h - 200; y += 9) {
            if (whole) {
                EXPECT_LT(at(10, y), 60) << "left " << y;
                EXPECT_LT(at(w - 10, y), 60) << "right " << y;
            } else {
                EXPECT_GT(at(10, y), 150) << "left " << y;
                EXPECT_GT(at(w - 10, y), 150) << "right " << y;
            }
        }
    }
}

/* The page at its stages and the cleaned infrared mask are dumped when the
 * debug word asks for images at their levels (7 and 8); the work blocks'
 * release is logged at level 9. */
TEST(ErodeDarkBorder, TheStagesAreDumpedWhenTheDebugWordAsksForThem) {
    scangen::PageSpec spec;
    spec.dpi = 100;
    spec.channels = 1;
    spec.backing = scangen::Backing::Dark;
    spec.scanWidth = 7.0, spec.scanHeight = 9.0;
    spec.docWidth = 6.6, spec.docHeight = 8.6;
    spec.centreX = 3.5, spec.centreY = 4.5;
    const scangen::Page page = scangen::Render(spec);
    const int w = page.width, h = page.height;
    const std::vector<uint8_t> ir(size_t(w) * h, 0);
    const char* stages[] = {"ImvaCDC_cdcErodeDarkBorder-In.tif", "ImvaCDC_cdcErodeDarkBorder-TB.tif",
                            "ImvaCDC_cdcErodeDarkBorder-Out.tif"};
    for (uint32_t level : {6u, 7u, 9u}) {
        vexo_test::TempDir dir;
        imva::SetDebugMode(0x40000000u | level, dir.path().c_str());
        std::vector<uint8_t> px = page.pixels;
        const int r = imva::cdcErodeDarkBorder(0, 0, kAll, 0, 0, nullptr, px.data(), 8, 1, 0, w, h, page.stride, 100,
                                               100, 1, ir.data(), w, 0, 0, 0, 0, 0.3, 0.3, 0.3, 0.3);
        imva::SetDebugMode(0, "");
        EXPECT_EQ(r, 1);
        for (const char* name : stages)
            EXPECT_EQ(std::filesystem::exists(dir.file(name)), level >= 7) << name << " " << level;
        EXPECT_EQ(std::filesystem::exists(dir.file("ImvaCDC_EC_IRImagePreprocess.tif")), level >= 8) << level;
        const std::string log = vexo_test::ReadFile(dir.file("DebugLog.Log"));
        for (const char* line : {"In: Free memory-pnBoderMem=0x", "In: Free memory-pIRMaskMem=0x"})
            EXPECT_EQ(log.find(line) != std::string::npos, level >= 9) << line << " " << level;
    }
}

/* The edge of a line where no dark band starts: one or two pixels rising
 * to the paper (a blend of the backing with it, lighter than the erosion's
 * threshold) take the paper behind them; what is within the brightness
 * margin of 8, falls, lies on paper that is not flat, or is a flat darker
 * edge of the document stays. Each profile starts a row on the left side
 * and a column on the top side of a plain 5 x 6 inch page. */
TEST(ErodeDarkBorder, BlendsAtTheEdgeTakeThePaperBehindThem) {
    struct Case {
        const char* what;
        std::vector<int> profile, want;
    } cases[] = {
        {"one blend", {200, 230, 230, 230}, {230, 230, 230, 230}},
        {"two rising", {170, 200, 230, 230}, {230, 230, 230, 230}},
        {"just beyond the margin", {221, 230, 230, 230}, {230, 230, 230, 230}},
        {"within the margin", {222, 230, 230, 230}, {222, 230, 230, 230}},
        {"falling", {200, 170, 230, 230}, {200, 170, 230, 230}},
        {"paper not flat", {200, 230, 230, 250}, {200, 230, 230, 250}},
        {"a flat darker edge", {180, 180, 180, 180}, {180, 180, 180, 180}},
    };
    const int w = 500, h = 600;
    std::vector<uint8_t> page(size_t(w) * h, 230);
    int k = 0;
    for (const Case& c : cases) {
        const int at = 200 + 20 * k++;
        for (size_t i = 0; i < c.profile.size(); ++i) {
            page[size_t(at) * w + i] = uint8_t(c.profile[i]);
            page[i * w + size_t(at)] = uint8_t(c.profile[i]);
        }
    }
    ASSERT_EQ(Erode(page, 1, w, h, 100, 0.2), 1);
    k = 0;
    for (const Case& c : cases) {
        const int at = 200 + 20 * k++;
        std::vector<int> left, top;
        for (size_t i = 0; i < c.want.size(); ++i) left.push_back(page[size_t(at) * w + i]), top.push_back(page[i * w + size_t(at)]);
        EXPECT_EQ(left, c.want) << c.what << ", left";
        EXPECT_EQ(top, c.want) << c.what << ", top";
    }
}

TEST(ErodeDarkBorder, MarginsAbove0_5InchErodeAs0_5Inch) {
    /* A left border of 0.7 inch on a white page, margins of 1 inch: the
     * strip tested for dark content is 1.16 inch (60 % dark, not a dark
     * strip), and the border is eroded as deep as a margin of 0.5 inch and
     * its 0.12-inch allowance reach; the rest of it stays. */
    std::vector<uint8_t> px(700 * 900, 230);
    for (int y = 0; y < 900; ++y)
        for (int x = 0; x < 70; ++x) px[size_t(y * 700 + x)] = 20;
    ASSERT_EQ(Erode(px, 1, 700, 900, 100, 1.0), 1);
    for (int y : {100, 450, 800}) {
        EXPECT_GT(px[size_t(y * 700 + 10)], 150) << y;
        EXPECT_GT(px[size_t(y * 700 + 60)], 150) << y;
        EXPECT_LT(px[size_t(y * 700 + 68)], 100) << y;
    }
}

}  // namespace
