/* The automatic dropout's custom colours (mode 4, called directly): the
 * colours' chroma coordinates, gray-out and groups on worked values, and the
 * whole dropout of one, two and three groups on labelled forms, the gray
 * stretch of gray-only colours and of colours equal to the background. */
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "color/AutoDropout.h"
#include "ColorPages.h"
#include "FormPages.h"
#include "core/ImvaMemory.h"

namespace {

using colortest::Page;
using pagegen::Label;
using pagegen::RulingColour;

struct Grouped {
    long result;
    /* Per colour read: its group (0 red .. 3 other, -1 gray) and its R, G, B after the gray-out. */
    std::vector<std::vector<int>> colours;
    bool gray;
};

Grouped Group(std::vector<uint8_t> list, imva::ACDBackground bg) {
    list.insert(list.end(), {255, 255, 255});
    NIDATA ni{};
    ni.OutImage.BW.DropThreshold = 15, ni.OutImage.Gray.DropThreshold = 3;
    imva::ACDDropSet set{};
    Grouped g{imva::AutoColorDropout_CustomColors(list.data(), &ni, &bg, &set), {}, set.custom.gray};
    EXPECT_EQ(ni.OutImage.BW.DropThreshold, 10);
    EXPECT_EQ(ni.OutImage.Gray.DropThreshold, 10);
    EXPECT_EQ(set.keepLabel, 254);
    EXPECT_EQ(set.mask, nullptr);
    for (int k = 0; k < 4; ++k)
        for (int i = 0; i < set.custom.count[k]; ++i) {
            const auto& e = set.custom.group[k][i];
            EXPECT_EQ(e.lClass, imva::kAcdRed + k);
            g.colours.push_back({k, e.R, e.G, e.B, e.C1, e.C2, e.lC1C2Ratio});
        }
    return g;
}

imva::ACDBackground Bg(int r, int g, int b) {
    imva::ACDBackground bg = imva::AutoColorDropout_Background(r, g, b);
    return bg;
}

TEST(AutoDropoutCustom, ColoursGroupedByTheirChroma) {
    const auto neutral = Bg(240, 240, 240);
    const struct {
        std::vector<uint8_t> in;
        std::vector<std::vector<int>> groups; /* group, R, G, B, C1, C2, ratio */
        bool gray;
    } cases[] = {
        /* C1 213, C2 85: red, unchanged. */
        {{200, 30, 30}, {{0, 200, 30, 30, 213, 85, 250}}, false},
        /* C1 255 lies beyond the red range: another colour. */
        {{255, 0, 0}, {{3, 255, 0, 0, 255, 64, 398}}, false},
        /* Neutral (C1 140, C2 129, ratio 108) but not gray: red raised by 20, at most 255. */
        {{250, 240, 225}, {{0, 255, 240, 225, 140, 129, 108}}, false},
        {{230, 220, 205}, {{0, 250, 220, 205, 140, 129, 108}}, false},
        /* C2 0: the ratio is the largest value, never neutral. */
        {{255, 0, 255}, {{3, 255, 0, 255, 128, 0, INT_MAX}}, false},
        /* Ratio 92 is below the neutral band: blue. */
        {{190, 200, 210}, {{2, 190, 200, 210, 118, 128, 92}}, false},
        /* Neutral with channel spreads 10, 5, 15: gray; with 10, 10, 20: red raised. */
        {{150, 140, 135}, {}, true},
        {{150, 140, 130}, {{0, 170, 140, 130, 138, 128, 107}}, false},
        /* A neutral tint led by green; one led by blue whose spread is 20 (not below it). */
        {{140, 160, 130}, {{1, 140, 180, 130, 133, 140, 95}}, false},
        {{146, 140, 160}, {{2, 146, 140, 180, 121, 121, 100}}, false},
        /* Red range C1 143 against 142. */
        {{180, 100, 150}, {{0, 180, 100, 150, 143, 95, 150}}, false},
        {{178, 100, 150}, {{3, 178, 100, 150, 142, 96, 147}}, false},
        /* Green, blue, and the other colour each in their group, in list order. */
        {{55, 190, 75, 205, 30, 40, 30, 50, 170},
         {{0, 205, 30, 40, 210, 81, 259}, {1, 55, 190, 75, 118, 190, 62}, {2, 30, 50, 170, 58, 103, 56}},
         false},
        /* An empty list: one white colour, which is gray. */
        {{}, {}, true},
    };
    for (const auto& c : cases) {
        const Grouped g = Group(c.in, neutral);
        ASSERT_EQ(g.result, 0);
        EXPECT_EQ(g.colours, c.groups) << int(c.in.empty() ? 0 : c.in[0]);
        EXPECT_EQ(g.gray, c.gray) << int(c.in.empty() ? 0 : c.in[0]);
    }
    /* Five colours are taken, six refused. */
    std::vector<uint8_t> five;
    for (int i = 0; i < 5; ++i) five.insert(five.end(), {200, 30, 30});
    EXPECT_EQ(Group(five, neutral).result, 0);
    five.insert(five.end(), {200, 30, 30});
    EXPECT_EQ(Group(five, neutral).result, -4003);
}

TEST(AutoDropoutCustom, ShadesOfTheBackgroundTurnGray) {
    /* A light red background (C1 153, C2 115): chroma within 11 of it is
     * grayed out with the colour's mean, as is a colour on the line from the
     * background towards black; one level further it is a red colour. */
    const auto light = Bg(250, 200, 200);
    EXPECT_EQ(Group({230, 158, 180}, light).colours, (std::vector<std::vector<int>>{}));
    EXPECT_TRUE(Group({230, 158, 180}, light).gray);
    EXPECT_EQ(Group({230, 156, 180}, light).colours, (std::vector<std::vector<int>>{{0, 230, 156, 180, 153, 103, 148}}));
    EXPECT_TRUE(Group({150, 120, 120}, light).gray);
    EXPECT_TRUE(Group({250, 200, 200}, light).gray);
    /* A dark background (120, 90, 60; C1 158, C2 128): a near chroma turns
     * gray only below the mean level 126. */
    const auto dark = Bg(120, 90, 60);
    EXPECT_TRUE(Group({150, 120, 105}, dark).gray);
    EXPECT_EQ(Group({151, 120, 107}, dark).colours, (std::vector<std::vector<int>>{{0, 151, 120, 107, 150, 123, 121}}));
    EXPECT_EQ(Group({180, 150, 130}, dark).colours, (std::vector<std::vector<int>>{{0, 180, 150, 130, 153, 125, 122}}));
    /* On a neutral background nothing turns gray: the background colour itself stays. */
    EXPECT_EQ(Group({190, 200, 205}, Bg(190, 200, 205)).colours.size(), 1u);
    EXPECT_FALSE(Group({190, 200, 205}, Bg(190, 200, 205)).gray);
}

struct Dropped {
    long result;
    std::vector<uint8_t> out;
};

Dropped Drop(const Page& p, uint16_t outMode, int mode, std::vector<uint8_t> colours, bool terminate = true) {
    NIDATA ni = colortest::Record(p, outMode);
    ni.InImage.XRes = ni.InImage.YRes = 100;
    ni.OutImage.BW.DropThreshold = 10, ni.OutImage.Gray.DropThreshold = 10;
    (outMode == 1 ? ni.OutImage.BW.ColorFilter : ni.OutImage.Gray.ColorFilter) = uint8_t(mode);
    if (terminate) colours.insert(colours.end(), {255, 255, 255});
    uint8_t* out = nullptr;
    uint32_t w = 0, h = 0;
    long status = 0;
    Dropped r{imva::AutoColorDropoutMain(p.data.data(), p.w, p.h, nullptr, 100, mode, 0, colours.data(), &out, &w, &h,
                                         &ni, &status),
              {}};
    if (out) {
        r.out.assign(out, out + (outMode == 1 ? size_t(p.w / 8) * p.h : size_t(p.w) * p.h));
        imva::FreeMemoryBlock(out);
    }
    return r;
}

pagegen::Form Form(RulingColour ruling, bool marks) {
    pagegen::FormSpec s;
    s.width = 640, s.height = 720, s.dpi = 100;
    s.ruling = ruling;
    s.stamp = marks, s.signature = marks, s.prePrint = false;
    s.seed = 31 + int(ruling);
    return pagegen::MakeForm(s);
}

double White(const pagegen::Form& f, const Dropped& r, uint16_t outMode, Label l) {
    return outMode == 2 ? pagegen::ShareGray(f, r.out.data(), uint32_t(f.width), l, 250, 255)
                        : pagegen::ShareBits(f, r.out.data(), uint32_t(f.width) / 8, l, true);
}

double Dark(const pagegen::Form& f, const Dropped& r, uint16_t outMode) {
    return outMode == 2 ? pagegen::ShareGray(f, r.out.data(), uint32_t(f.width), Label::Text, 0, 100)
                        : pagegen::ShareBits(f, r.out.data(), uint32_t(f.width) / 8, Label::Text, false);
}

TEST(AutoDropoutCustom, FormsLoseTheGivenColoursAndKeepTheText) {
    const pagegen::Form red = Form(RulingColour::Red, false), green = Form(RulingColour::Green, true);
    pagegen::Form magenta = Form(RulingColour::Blue, false);
    const uint8_t violet[3] = {200, 60, 200}; /* C1 128, C2 58: another colour */
    for (size_t i = 0; i < magenta.label.size(); ++i)
        if (magenta.label[i] == Label::Ruling) std::memcpy(&magenta.rgb[3 * i], violet, 3);
    const struct {
        const char* what;
        const pagegen::Form& form;
        std::vector<uint8_t> colours;
        std::vector<Label> dropped;
    } cases[] = {
        {"one red group", red, {225, 60, 55}, {Label::Ruling}},
        {"one other colour", magenta, {200, 60, 200}, {Label::Ruling}},
        {"red and blue groups", green, {205, 30, 40, 30, 50, 170}, {Label::Stamp, Label::Signature}},
        {"red, green and blue groups", green, {55, 190, 75, 205, 30, 40, 30, 50, 170},
         {Label::Ruling, Label::Stamp, Label::Signature}},
    };
    for (const auto& c : cases) {
        const Page p = colortest::FromForm(pagegen::PackForm(c.form, pagegen::FormLayout::Rgb24));
        for (uint16_t outMode : {uint16_t(2), uint16_t(1)}) {
            const Dropped r = Drop(p, outMode, 4, c.colours);
            const std::string what = std::string(c.what) + (outMode == 2 ? " gray" : " bw");
            ASSERT_EQ(r.result, 0) << what;
            for (Label l : c.dropped) {
                const double white = White(c.form, r, outMode, l);
                printf("custom %-32s label %d white %6.2f %%\n", what.c_str(), int(l), 100 * white);
                EXPECT_GE(white, 0.95) << what << " label " << int(l);
            }
            const double dark = Dark(c.form, r, outMode);
            printf("custom %-32s text dark %6.2f %%\n", what.c_str(), 100 * dark);
            EXPECT_GE(dark, 0.90) << what;
        }
    }
    /* The red group alone leaves the blue signature dark. */
    const Page p = colortest::FromForm(pagegen::PackForm(green, pagegen::FormLayout::Rgb24));
    const Dropped r = Drop(p, 2, 4, {205, 30, 40});
    ASSERT_EQ(r.result, 0);
    EXPECT_LT(White(green, r, 2, Label::Signature), 0.05);
}

using colortest::Barred;

TEST(AutoDropoutCustom, GrayColoursAndTheBackgroundGiveTheGrayStretch) {
    /* Gray colours only, and a colour that equals the background (every
     * drop line empty: the fallback), give the automatic mode's stretch of
     * the same page, in gray and in black and white. */
    const Page p = Barred(190, 200, 210);
    for (uint16_t outMode : {uint16_t(2), uint16_t(1)}) {
        const Dropped automatic = Drop(p, outMode, 5, {});
        ASSERT_EQ(automatic.result, 0);
        for (const auto& colours : {std::vector<uint8_t>{128, 128, 128}, std::vector<uint8_t>{},
                                    std::vector<uint8_t>{128, 128, 128, 70, 72, 74}, std::vector<uint8_t>{190, 200, 210}}) {
            const Dropped r = Drop(p, outMode, 4, colours);
            ASSERT_EQ(r.result, 0) << colours.size();
            EXPECT_EQ(r.out, automatic.out) << outMode << " " << colours.size();
        }
    }
    /* T = 210 - 20 = 190, k = trunc(255 / 190 x 1024) = 1374: the paper
     * (gray 199) is white, the bars (20) become 255 - (170 x 1374 >> 10) = 27. */
    const Dropped g = Drop(p, 2, 4, {128, 128, 128});
    EXPECT_EQ(g.out[0], 255);
    EXPECT_EQ(g.out[size_t(40) * 320 + 100], 27);
}

TEST(AutoDropoutCustom, RefusalsAndAllocationFailures) {
    const Page small = Barred(240, 240, 240);
    const uint32_t before = imva::MemoryUsage_Current();
    std::vector<uint8_t> six;
    for (int i = 0; i < 6; ++i) six.insert(six.end(), {200, 30, 30});
    const Dropped refused = Drop(small, 2, 4, six);
    EXPECT_EQ(refused.result, -4003);
    EXPECT_TRUE(refused.out.empty());
    EXPECT_EQ(imva::MemoryUsage_Current(), before);
    /* Ten colours without an end mark: reading stops after the tenth. */
    std::vector<uint8_t> ten;
    for (int i = 0; i < 10; ++i) ten.insert(ten.end(), {200, 30, 30});
    EXPECT_EQ(Drop(small, 2, 4, ten, false).result, -4003);

    const pagegen::Form form = [] {
        pagegen::FormSpec s;
        s.width = 320, s.height = 340, s.ruling = RulingColour::Green, s.prePrint = false;
        return pagegen::MakeForm(s);
    }();
    const Page p = colortest::FromForm(pagegen::PackForm(form, pagegen::FormLayout::Rgb24));
    const struct {
        uint16_t outMode;
        std::vector<uint8_t> colours;
    } runs[] = {{2, {55, 190, 75}}, {1, {55, 190, 75, 205, 30, 40, 30, 50, 170}}, {2, {205, 30, 40, 30, 50, 170}},
                {2, {55, 190, 75, 205, 30, 40, 30, 50, 170}}, {1, {128, 128, 128}}};
    for (const auto& c : runs) {
        const uint32_t start = imva::MemoryUsage_Current();
        imva::SetAllocationFailure(1000000);
        const Dropped ok = Drop(p, c.outMode, 4, c.colours);
        const uint64_t total = imva::AllocationsCounted();
        imva::SetAllocationFailure(0);
        ASSERT_EQ(ok.result, 0);
        for (uint64_t nth = 1; nth <= total; ++nth) {
            imva::SetAllocationFailure(nth);
            const Dropped r = Drop(p, c.outMode, 4, c.colours);
            imva::SetAllocationFailure(0);
            EXPECT_EQ(r.result, -4001) << c.colours.size() << " " << nth;
            EXPECT_TRUE(r.out.empty()) << nth;
            EXPECT_EQ(imva::MemoryUsage_Current(), start) << c.colours.size() << " " << nth;
        }
    }
}

}  // namespace
