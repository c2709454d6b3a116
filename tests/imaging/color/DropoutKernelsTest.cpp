/* The dropout, keep and custom-colour entries on tiny pages with exact
 * values: filter colours, exact colours and their hue windows, the
 * saturated-primary case, row walks, layouts, output modes, the
 * gray-then-threshold route, list cleaning and merges. */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "color/Color.h"
#include "ColorPages.h"
#include "core/ImvaConvert.h"
#include "core/ImvaDebug.h"
#include "core/ImvaMemory.h"
#include "lThreshold/lThreshold.h"

namespace {

using colortest::Page;
using colortest::Record;

uint8_t Y(int r, int g, int b) { return uint8_t((3 * r + 6 * g + b) / 10); }

std::vector<uint8_t> Gray(const Page& p, NIDATA ni, long* result = nullptr, long* status = nullptr) {
    std::vector<uint8_t> out(size_t(ni.InImage.Pixel) * ni.InImage.Line, 0x33);
    long st = 5;
    const long r = imva::DoAdvColorDrop(p.data.data(), out.data(), &ni, &st);
    if (result) *result = r;
    if (status) *status = st;
    return out;
}

std::vector<uint8_t> Keep(const Page& p, NIDATA ni) {
    std::vector<uint8_t> out(ni.OutImage.OutMode & 2 ? size_t(p.w) * p.h : size_t(ni.OutImage.BW.BytesPerLine) * p.h);
    long st = 5;
    EXPECT_EQ(imva::DoAdvColorKeep(p.data.data(), out.data(), &ni, &st), 0);
    EXPECT_EQ(st, 0);
    return out;
}

std::vector<uint8_t> Bits(const Page& p, NIDATA ni) {
    std::vector<uint8_t> out(size_t(ni.OutImage.BW.BytesPerLine) * p.h, 0x33);
    long st = 5;
    EXPECT_EQ(imva::DoAdvColorDrop(p.data.data(), out.data(), &ni, &st), 0);
    return out;
}

NIDATA Exact(const Page& p, uint16_t mode, uint8_t r, uint8_t g, uint8_t b, uint8_t tol) {
    NIDATA ni = Record(p, mode);
    auto& o = ni.OutImage;
    o.Gray.AdvDrop = o.BW.AdvDrop = 1;
    o.Gray.ColorFilter = o.BW.ColorFilter = 4;
    o.Gray.RDropValue = o.BW.RDropValue = r;
    o.Gray.GDropValue = o.BW.GDropValue = g;
    o.Gray.BDropValue = o.BW.BDropValue = b;
    o.Gray.DropTolerance = o.BW.DropTolerance = tol;
    return ni;
}

TEST(DropoutGray, FilterColourDropsOnlyWhereTheChannelLeadsByTheMargin) {
    const Page p = colortest::Rgb(3, 1, {200, 150, 150, 200, 170, 150, 150, 200, 150});
    NIDATA ni = Record(p, 2);
    ni.OutImage.Gray.AdvDrop = 1, ni.OutImage.Gray.ColorFilter = 1, ni.OutImage.Gray.DropThreshold = 40;
    /* Margins 50 and 50 drop; 30 to green keeps Y (600 + 1020 + 150) / 10 = 177. */
    EXPECT_EQ(Gray(p, ni), (std::vector<uint8_t>{255, 177, 180}));
    ni.OutImage.Gray.ColorFilter = 2;
    EXPECT_EQ(Gray(p, ni), (std::vector<uint8_t>{165, 177, 255}));
    /* Any mode but 0 to 4 acts as blue. */
    ni.OutImage.Gray.ColorFilter = 5;
    EXPECT_EQ(Gray(p, ni), (std::vector<uint8_t>{165, 177, 180}));
}

TEST(DropoutGray, ASaturatedPrimaryAtToleranceZeroGivesItsRawChannel) {
    const Page p = colortest::Rgb(3, 1, {10, 20, 30, 200, 5, 5, 90, 250, 40});
    for (auto [r, g, b, expect] : {std::tuple{255, 0, 0, std::vector<uint8_t>{10, 200, 90}},
                                   std::tuple{0, 255, 0, std::vector<uint8_t>{20, 5, 250}},
                                   std::tuple{0, 0, 255, std::vector<uint8_t>{30, 5, 40}}}) {
        NIDATA ni = Exact(p, 2, uint8_t(r), uint8_t(g), uint8_t(b), 0);
        ni.OutImage.Gray.BackgroundLevel = 0; /* no level table here */
        EXPECT_EQ(Gray(p, ni), expect);
    }
    /* Yellow at tolerance 0 takes the general rule: only its own hue drops. */
    const Page y = colortest::Rgb(2, 1, {200, 200, 0, 200, 100, 0});
    NIDATA yellow = Exact(y, 2, 255, 255, 0, 0);
    yellow.OutImage.Gray.BackgroundColor = 7;
    EXPECT_EQ(Gray(y, yellow), (std::vector<uint8_t>{7, 120}));
}

TEST(DropoutGray, AnExactColourWindowWrapsAndLeavesNeutralsOutside) {
    const Page p = colortest::Rgb(5, 1, {0, 0, 0, 255, 255, 255, 128, 128, 128, 200, 50, 50, 60, 200, 60});
    NIDATA ni = Exact(p, 2, 200, 50, 50, 20);
    ni.OutImage.Gray.BackgroundColor = 77;
    /* Black, white and gray have hue 0 (tested as 360, inside 340..380) but
     * no saturation: they keep their gray, as in black-and-white output. */
    EXPECT_EQ(Gray(p, ni), (std::vector<uint8_t>{0, 255, 128, 77, 144}));
    /* With black-and-white output neutrals are not dropped (S 0 is not above 20). */
    NIDATA bw = Exact(p, 1, 200, 50, 50, 20);
    const auto bits = Bits(p, bw);
    /* tp = 128 x 100 / 255 = 50: black 0, white 1, gray (V 50) 0, red 1, green (V 78) 1, padding 1. */
    EXPECT_EQ(bits[0], 0b01011111);
    /* The wrap: reference hue 350, tolerance 20. */
    const Page w = colortest::Rgb(2, 1, {250, 21, 0, 250, 63, 0});
    NIDATA wrap = Exact(w, 2, 250, 0, 42, 20);
    wrap.OutImage.Gray.BackgroundColor = 9;
    EXPECT_EQ(Gray(w, wrap), (std::vector<uint8_t>{9, Y(250, 63, 0)}));
}

TEST(DropoutGray, APixelNeedsSaturationAbove20ToMatchAChromaticColour) {
    /* Hue 0 at saturation 0, 20 and 21. */
    const Page p = colortest::Rgb(3, 1, {128, 128, 128, 200, 160, 160, 200, 158, 158});
    const uint8_t y20 = Y(200, 160, 160);
    /* References of saturation 75 and 5 are chromatic; 4 is near gray and
     * matches every pixel of its hue, dropping all but the one of value 59
     * or less (the gray, V 50). */
    for (auto [r, g, b, expect] : {std::tuple{200, 50, 50, std::vector<uint8_t>{128, y20, 77}},
                                   std::tuple{200, 190, 190, std::vector<uint8_t>{128, y20, 77}},
                                   std::tuple{200, 192, 192, std::vector<uint8_t>{128, 77, 77}}}) {
        NIDATA ni = Exact(p, 2, uint8_t(r), uint8_t(g), uint8_t(b), 20);
        ni.OutImage.Gray.BackgroundColor = 77;
        EXPECT_EQ(Gray(p, ni), expect) << r << "," << g << "," << b;
        /* Keep in black and white: matched pixels black, the rest (not dark) white. */
        NIDATA bw = Exact(p, 1, uint8_t(r), uint8_t(g), uint8_t(b), 20);
        EXPECT_EQ(Keep(p, bw)[0], b == 192 ? 0b00011111 : 0b11011111) << r << "," << g << "," << b;
    }
}

TEST(DropoutGray, ALowSaturationColourKeepsItsDarkPixels) {
    /* Values 0, 78, 39, 59 and 60: the last drops. */
    const Page p = colortest::Rgb(5, 1, {0, 0, 0, 200, 200, 200, 100, 100, 100, 152, 152, 152, 153, 153, 153});
    NIDATA ni = Exact(p, 2, 128, 126, 126, 30);
    ni.OutImage.Gray.BackgroundColor = 240;
    EXPECT_EQ(Gray(p, ni), (std::vector<uint8_t>{0, 240, 100, 152, 240}));
}

TEST(DropoutGray, RowsWalkTheLineLengthAndFillShortRowsWhite) {
    std::vector<uint8_t> rgb;
    for (int i = 0; i < 4 * 2; ++i) rgb.insert(rgb.end(), {uint8_t(10 * i), uint8_t(10 * i), uint8_t(10 * i)});
    /* Rows of 4 pixels, the output 3 wide: the surplus pixel is skipped. */
    Page wide = colortest::Rgb(4, 2, rgb);
    NIDATA ni = Record(wide, 2);
    ni.OutImage.Gray.AdvDrop = 1;
    ni.InImage.Pixel = 3;
    EXPECT_EQ(Gray(wide, ni), (std::vector<uint8_t>{0, 10, 20, 40, 50, 60}));
    /* Rows of 4 pixels, the output 6 wide: the end of each row is white. */
    ni.InImage.Pixel = 6;
    EXPECT_EQ(Gray(wide, ni), (std::vector<uint8_t>{0, 10, 20, 30, 255, 255, 40, 50, 60, 70, 255, 255}));
    /* Padded rows are walked by their line length, also when the padding
     * is no whole pixel. */
    for (int pad : {1, 3}) {
        Page padded = colortest::Rgb(3, 2, {1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5, 5, 5, 6, 6, 6}, pad);
        NIDATA kernel = Record(padded, 2);
        kernel.OutImage.Gray.AdvDrop = 1;
        EXPECT_EQ(Gray(padded, kernel), (std::vector<uint8_t>{1, 2, 3, 4, 5, 6})) << pad;
    }
}

TEST(DropoutGray, FourBytePixelsReadTheirColourBytesByTheScanMode) {
    Page p{2, 1, 8, 16, 32, {99, 200, 150, 150, 99, 10, 10, 10}};
    NIDATA ni = Record(p, 2);
    ni.OutImage.Gray.AdvDrop = 1, ni.OutImage.Gray.ColorFilter = 1, ni.OutImage.Gray.DropThreshold = 40;
    EXPECT_EQ(Gray(p, ni), (std::vector<uint8_t>{255, 10}));
    p.scanMode = 8;
    p.data = {200, 150, 150, 99, 10, 10, 10, 99};
    ni.InImage.ScanMode = 8;
    EXPECT_EQ(Gray(p, ni), (std::vector<uint8_t>{255, 10}));
}

TEST(DropoutEntry, ThePlainConversionReadsFourBytePixelsAndPaddedRows) {
    /* Without the kernel the page is converted by the filter channel; a
     * 4-byte pixel or a padded row must not be read as packed 3-byte pixels. */
    const Page four{2, 1, 8, 16, 32, {99, 200, 100, 50, 99, 10, 20, 30}};
    const Page padded = colortest::Rgb(2, 2, {200, 100, 50, 10, 20, 30, 1, 2, 3, 40, 50, 60}, 2);
    struct Case {
        const Page* page;
        uint8_t filter;
        std::vector<uint8_t> gray;
    } cases[] = {
        {&four, 0, {Y(200, 100, 50), Y(10, 20, 30)}},
        {&four, 2, {100, 20}},
        {&padded, 0, {Y(200, 100, 50), Y(10, 20, 30), Y(1, 2, 3), Y(40, 50, 60)}},
        {&padded, 3, {50, 30, 3, 60}},
    };
    for (const Case& c : cases) {
        NIDATA ni = Record(*c.page, 2);
        ni.OutImage.Gray.AdvDrop = 0, ni.OutImage.Gray.ColorFilter = c.filter;
        long r = 1, st = 1;
        EXPECT_EQ(Gray(*c.page, ni, &r, &st), c.gray) << c.page->bits << " " << int(c.filter);
        EXPECT_EQ(r, 0);
        EXPECT_EQ(st, 0);
    }
}

TEST(DropoutEntry, OutputModesAndStatus) {
    const Page p = colortest::Uniform(8, 2, 100, 100, 100);
    NIDATA ni = Record(p, 3);
    /* Bit 1 wins: a gray page. */
    long r = 1, st = 1;
    EXPECT_EQ(Gray(p, ni, &r, &st), std::vector<uint8_t>(16, 100));
    EXPECT_EQ(r, 0);
    EXPECT_EQ(st, 0);
    NIDATA none = Record(p, 0);
    EXPECT_EQ(Gray(p, none, &r, &st), std::vector<uint8_t>(16, 0x33));
    EXPECT_EQ(r, 0);
    EXPECT_EQ(st, 0);
    long status = 1;
    EXPECT_EQ(imva::DoAdvColorDrop(p.data.data(), nullptr, &ni, &status), -4001);
    EXPECT_EQ(status, -4001);
    /* The black-and-white kernel's work image. */
    NIDATA bw = Record(p, 1);
    std::vector<uint8_t> out(2, 0x33);
    imva::SetAllocationFailure(1);
    EXPECT_EQ(imva::DoAdvColorDrop(p.data.data(), out.data(), &bw, &status), -4001);
    imva::SetAllocationFailure(0);
    EXPECT_EQ(status, -4001);
    EXPECT_EQ(out, std::vector<uint8_t>(2, 0x33));
    /* With ColorFilter 0 the kernel is a fixed threshold of the luminance. */
    EXPECT_EQ(Bits(p, bw), std::vector<uint8_t>(2, 0x00));
    bw.OutImage.BW.BWThreshold = 100;
    EXPECT_EQ(Bits(p, bw), std::vector<uint8_t>(2, 0xFF));
}

TEST(DropoutEntry, BlackAndWhiteThroughTheDocumentStretchAndTheDynamicThreshold) {
    const auto form = pagegen::MakeForm([] {
        pagegen::FormSpec s;
        s.width = 400, s.height = 300;
        return s;
    }());
    const Page p = colortest::FromForm(pagegen::PackForm(form, pagegen::FormLayout::Rgb24));
    for (uint8_t adv : {0, 1}) {
        NIDATA ni = Record(p, 1);
        ni.OutImage.BW.Mode = 1, ni.OutImage.BW.AdvDrop = adv, ni.OutImage.BW.ColorFilter = 1;
        ni.OutImage.BW.DropThreshold = 40;
        const NIDATA before = ni;
        std::vector<uint8_t> out(size_t(ni.OutImage.BW.BytesPerLine) * p.h);
        long status = 7;
        ASSERT_EQ(imva::DoAdvColorDrop(p.data.data(), out.data(), &ni, &status), 0);
        /* The route by hand: the gray image with the black-and-white settings, stretched, thresholded. */
        NIDATA g = before;
        g.OutImage.Gray.Mode = 0, g.OutImage.Gray.ColorFilter = 1, g.OutImage.Gray.DropThreshold = 40;
        g.OutImage.Gray.BackgroundLevel = 255, g.OutImage.Gray.BackgroundColor = 255;
        g.OutImage.ImageHeight = uint32_t(p.h);
        std::vector<uint8_t> gray(size_t(p.w) * p.h);
        if (adv)
            imva::DropOutGray(p.data.data(), gray.data(), &g);
        else
            imva::Color2Gray(gray.data(), p.data.data(), &g);
        g.InImage.ScanMode = 2, g.InImage.BitsPerPixel = 8, g.InImage.SamplePerPixel = 1, g.InImage.BytesPerLine = uint32_t(p.w);
        imva::GrayDocument(gray.data(), gray.data(), &g, 0, 100, 100, 100, 0);
        std::vector<uint8_t> expect(out.size());
        int64_t st = 0;
        ASSERT_EQ(imva::DoScanEye(expect.data(), gray.data(), &g, p.h, &st, 0), 0);
        EXPECT_EQ(out, expect) << int(adv);
        /* Every borrowed field is back; the output size describes the 1-bit page. */
        NIDATA allowed = before;
        allowed.OutImage.ImageWidth = ni.OutImage.ImageWidth, allowed.OutImage.ImageHeight = ni.OutImage.ImageHeight;
        /* The dynamic threshold records its strength and the page's background. */
        allowed.OutImage.BW.DyThreshold = ni.OutImage.BW.DyThreshold;
        allowed.InImage.BackgroundColor = ni.InImage.BackgroundColor;
        EXPECT_EQ(colortest::RecordDiff(allowed, ni), "");
        EXPECT_EQ(uint32_t(ni.OutImage.ImageHeight), uint32_t(p.h));
    }
}

TEST(ColourKeep, KeepsTheColourAndDarkPixelsOnly) {
    const Page p = colortest::Rgb(4, 1, {220, 30, 40, 40, 60, 200, 20, 20, 20, 128, 128, 128});
    NIDATA red = Exact(p, 2, 255, 0, 0, 20);
    red.OutImage.Gray.BackgroundColor = 250;
    /* Mid gray has hue 0 but no saturation: not red, not dark, background. */
    EXPECT_EQ(Keep(p, red), (std::vector<uint8_t>{88, 250, 20, 250}));
    NIDATA blue = Exact(p, 2, 0, 0, 255, 20);
    blue.OutImage.Gray.BackgroundColor = 250;
    const Page q = colortest::Rgb(4, 1, {128, 128, 128, 60, 60, 60, 40, 60, 200, 220, 30, 40});
    EXPECT_EQ(Keep(q, blue), (std::vector<uint8_t>{250, 60, Y(40, 60, 200), 250}));
    /* Black and white: kept pixels black, the rest white. */
    NIDATA bw = Exact(p, 1, 255, 0, 0, 20);
    EXPECT_EQ(Keep(p, bw)[0], 0b01011111);
    /* A filter colour reaching the kernel directly drops as in colour dropout; no finishing runs. */
    const Page gp = colortest::Rgb(2, 1, {10, 200, 30, 200, 10, 30});
    NIDATA green = Record(gp, 2);
    green.OutImage.Gray.AdvDrop = 1, green.OutImage.Gray.ColorFilter = 2, green.OutImage.Gray.Mode = 0;
    EXPECT_EQ(Keep(gp, green), (std::vector<uint8_t>{255, Y(200, 10, 30)}));
}

CustomDropColor Colour(uint8_t r, uint8_t g, uint8_t b, uint8_t tol, uint8_t level) {
    CustomDropColor c;
    std::memset(&c, 0xAB, sizeof c);
    c.Drop_R = r, c.Drop_G = g, c.Drop_B = b, c.Tolerance = tol, c.BackgroundLevel = level;
    return c;
}

std::vector<uint8_t> Custom(const Page& p, NIDATA ni, CustomColorStructure* list, long* result = nullptr) {
    std::vector<uint8_t> out(ni.OutImage.OutMode & 2 ? size_t(p.w) * p.h : size_t(ni.OutImage.BW.BytesPerLine) * p.h, 0x33);
    uint8_t* o = out.data();
    long st = 9;
    const long r = imva::DoAdvColorDrop_CustomMode(p.data.data(), &o, list, &ni, &st);
    if (result) *result = r;
    return out;
}

TEST(CustomDropout, CleansTheListAndWritesItBack) {
    const Page p = colortest::Rgb(2, 1, {180, 40, 40, 30, 60, 170});
    NIDATA ni = Record(p, 2);
    ni.OutImage.Gray.AdvDrop = 1, ni.OutImage.Gray.ColorFilter = 4;
    CustomDropColor colours[3] = {Colour(0, 0, 0, 50, 255), Colour(30, 60, 170, 50, 255), Colour(1, 2, 3, 4, 5)};
    CustomColorStructure list{};
    list.DropColor = colours;
    list.DropNum = 2;
    const auto out = Custom(p, ni, &list);
    EXPECT_EQ(list.DropNum, 1);
    EXPECT_EQ(colours[0].Drop_R, 30);
    EXPECT_EQ(colours[0].Drop_B, 170);
    EXPECT_EQ(colours[0].Tolerance, 50);
    EXPECT_EQ(colours[1].Drop_R, 0);
    EXPECT_EQ(colours[1].BackgroundLevel, 0);
    EXPECT_EQ(colours[0].Reserved[0], 0xAB);   /* the reserved bytes are not touched */
    EXPECT_EQ(colours[2].Drop_R, 1);           /* nor entries beyond DropNum */
    EXPECT_EQ(out, (std::vector<uint8_t>{Y(180, 40, 40), 255}));
    /* Every entry empty: DropNum 0 and the plain conversion. */
    CustomDropColor empty[2] = {Colour(0, 0, 0, 9, 9), Colour(0, 0, 0, 9, 9)};
    CustomColorStructure none{};
    none.DropColor = empty, none.DropNum = 2;
    /* The plain conversion takes the red byte for the custom filter value 4. */
    EXPECT_EQ(Custom(p, ni, &none), (std::vector<uint8_t>{180, 30}));
    EXPECT_EQ(none.DropNum, 0);
}

TEST(CustomDropout, MergesTwoColoursByTheLighterValueAndTheWhiteBit) {
    const Page p = colortest::Rgb(3, 1, {180, 40, 40, 30, 50, 170, 20, 20, 20});
    NIDATA ni = Record(p, 2);
    ni.OutImage.Gray.AdvDrop = 1, ni.OutImage.Gray.ColorFilter = 4;
    CustomDropColor colours[2] = {Colour(200, 30, 30, 50, 255), Colour(30, 50, 170, 50, 230)};
    CustomColorStructure list{};
    list.DropColor = colours, list.DropNum = 2;
    EXPECT_EQ(Custom(p, ni, &list), (std::vector<uint8_t>{255, 230, 255 * 20 / 230}));
    /* Black and white: red only in the first colour's image, blue only in the second's. */
    const Page q = colortest::Rgb(8, 1, {180, 40, 40, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 30, 50, 170});
    NIDATA bw = Record(q, 1);
    bw.OutImage.BW.AdvDrop = 1, bw.OutImage.BW.ColorFilter = 4, bw.OutImage.BW.BWThreshold = 250;
    list.DropNum = 1;
    EXPECT_EQ(Custom(q, bw, &list)[0], 0x80);
    list.DropNum = 2;
    EXPECT_EQ(Custom(q, bw, &list)[0], 0x81);
    /* A listed colour's background level caps its level table and fills its dropped pixels. */
    CustomDropColor level[1] = {Colour(200, 30, 30, 50, 200)};
    CustomColorStructure one{};
    one.DropColor = level, one.DropNum = 1;
    const Page r = colortest::Rgb(3, 1, {180, 40, 40, 210, 210, 210, 100, 100, 100});
    EXPECT_EQ(Custom(r, ni, &one), (std::vector<uint8_t>{200, 255, 255 * 100 / 200}));
    EXPECT_EQ(ni.OutImage.Gray.BackgroundLevel, 255);
}

/* Black and white with two colours: the work images (allocations 1 and 2)
 * and each kernel's own image (3 and 4). When the first kernel finds no
 * room, the call fails although the second kernel would succeed: its work
 * image would otherwise enter the merge unwritten. */
TEST(CustomDropout, AFailingFirstKernelFailsTheCallThoughTheLastOneSucceeds) {
    const Page q = colortest::Rgb(8, 1, {180, 40, 40, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 30, 50, 170});
    NIDATA bw = Record(q, 1);
    bw.OutImage.BW.AdvDrop = 1, bw.OutImage.BW.ColorFilter = 4, bw.OutImage.BW.BWThreshold = 250;
    CustomDropColor colours[2] = {Colour(200, 30, 30, 50, 255), Colour(30, 50, 170, 50, 230)};
    for (uint64_t nth : {3u, 4u}) {
        CustomColorStructure list{};
        list.DropColor = colours, list.DropNum = 2;
        const uint32_t before = imva::MemoryUsage_Current();
        imva::SetAllocationFailure(nth);
        long r = 0;
        Custom(q, bw, &list, &r);
        imva::SetAllocationFailure(0);
        EXPECT_EQ(r, -4001) << nth;
        EXPECT_EQ(imva::MemoryUsage_Current(), before) << nth;
    }
}

TEST(CustomDropout, AWorkImageShortageReleasesTheOthersAndKeepsTheRecord) {
    const Page p = colortest::Uniform(16, 4, 180, 40, 40);
    NIDATA ni = Record(p, 2);
    ni.OutImage.Gray.AdvDrop = 1, ni.OutImage.Gray.ColorFilter = 4;
    CustomDropColor colours[3] = {Colour(200, 30, 30, 50, 255), Colour(30, 50, 170, 50, 230), Colour(10, 200, 30, 50, 255)};
    for (uint64_t n = 1; n <= 3; ++n) {
        CustomColorStructure list{};
        list.DropColor = colours, list.DropNum = 3;
        imva::SetDebugWord(imva::kDebugMemory);
        const uint32_t before = imva::MemoryUsage_Current();
        const NIDATA saved = ni;
        imva::SetAllocationFailure(n);
        long r = 0;
        const auto out = Custom(p, ni, &list, &r);
        imva::SetAllocationFailure(0);
        EXPECT_EQ(r, -4001) << n;
        EXPECT_EQ(imva::MemoryUsage_Current(), before) << n;
        imva::SetDebugWord(0);
        EXPECT_EQ(colortest::RecordDiff(saved, ni), "");
    }
}

}  // namespace
