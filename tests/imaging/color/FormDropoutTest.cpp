/* Dropout and keep on labelled forms in every colour layout: the dropped
 * ruling turns white and the text stays dark (keep: the kept colour stays
 * and the others turn white). Each case prints its shares. */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "ColorPages.h"
#include "Imvara.h"

namespace {

using colortest::Page;
using colortest::Record;
using pagegen::FormLayout;
using pagegen::Label;
using pagegen::PaperKind;
using pagegen::RulingColour;

// Fractions from 0 to 1, each measured over the pixels of one label. Score fills them by position,
// so the order of the fields must match its return lists.
struct Shares {
    double rulingWhite, textDark, paperWhite, stampDark;
};

// Selects the export that Call runs. The four differ in what they take as fourth argument.
enum class Via { Drop, Drop2, Drop3, Keep };

// Provides the output buffer itself: one byte per pixel for gray, otherwise rows of
// BW.BytesPerLine, which must therefore be set before the call. For Drop3, extra must point to a
// CustomColorStructure; Drop and Keep ignore it and pass null. The record is taken by value, so
// what an export writes into it does not reach the caller.
std::vector<uint8_t> Call(const Page& p, NIDATA ni, void* extra, Via via) {
    const bool gray = ni.OutImage.OutMode == 2;
    const size_t bytes = gray ? size_t(p.w) * p.h : size_t(ni.OutImage.BW.BytesPerLine) * p.h;
    std::vector<uint8_t> out(bytes, 0x33);
    uint8_t* o = out.data();
    long status = 0;
    const uint8_t* s = p.data.data();
    const long r = via == Via::Keep    ? AdvColorKeep(s, &o, &ni, nullptr, &status)
                   : via == Via::Drop3 ? AdvColorDrop3(s, &o, &ni, static_cast<CustomColorStructure*>(extra), &status)
                   : via == Via::Drop  ? AdvColorDrop(s, &o, &ni, nullptr, &status)
                                       : AdvColorDrop2(s, &o, &ni, extra, &status);
    EXPECT_EQ(r, 0);
    return out;
}

// Measures the output against the form's labels, so the caller must pass the same form the page
// was packed from. In gray, white means 250 to 255 and dark text 0 to 80. The stamp counts as dark
// up to 160, because a coloured mark turns into a middle gray rather than black.
Shares Score(const pagegen::Form& f, const std::vector<uint8_t>& out, const NIDATA& ni) {
    if (ni.OutImage.OutMode == 2) {
        const uint32_t bpl = uint32_t(f.width);
        return {pagegen::ShareGray(f, out.data(), bpl, Label::Ruling, 250, 255),
                pagegen::ShareGray(f, out.data(), bpl, Label::Text, 0, 80),
                pagegen::ShareGray(f, out.data(), bpl, Label::Paper, 250, 255),
                pagegen::ShareGray(f, out.data(), bpl, Label::Stamp, 0, 160)};
    }
    // In 1-bit output the last argument picks the side: true counts white pixels, false dark ones.
    const uint32_t bpl = ni.OutImage.BW.BytesPerLine;
    return {pagegen::ShareBits(f, out.data(), bpl, Label::Ruling, true), pagegen::ShareBits(f, out.data(), bpl, Label::Text, false),
            pagegen::ShareBits(f, out.data(), bpl, Label::Paper, true), pagegen::ShareBits(f, out.data(), bpl, Label::Stamp, false)};
}

void Report(const std::string& name, const Shares& s) {
    printf("%-46s ruling white %6.2f %%  text dark %6.2f %%  paper white %6.2f %%  stamp dark %6.2f %%\n", name.c_str(),
           100 * s.rulingWhite, 100 * s.textDark, 100 * s.paperWhite, 100 * s.stampDark);
}

// The width of 851 is no multiple of 8 (106 * 8 = 848), so the last byte of a 1-bit row is only
// partly used. The seed follows from the ruling alone, so a form's seed stays the same from run to
// run.
pagegen::FormSpec Spec(RulingColour ruling) {
    pagegen::FormSpec s;
    s.width = 851, s.height = 1100, s.dpi = 100, s.ruling = ruling, s.seed = 3 + int(ruling);
    return s;
}

// These names are looked up by the enum's numeric value, so their order must follow the enums in
// the page generator.
const char* kRulings[] = {"red", "green", "blue"};
const char* kPapers[] = {"white", "cream", "tinted"};
const char* kLayouts[] = {"gray", "RGB", "BGR", "RGBx", "xRGB"};

TEST(FormDropout, AFilterColourDropsItsRuling) {
    for (RulingColour ruling : {RulingColour::Red, RulingColour::Green, RulingColour::Blue}) {
        const auto spec = Spec(ruling);
        const auto form = pagegen::MakeForm(spec);
        // Three rulings, three layouts and three outputs (gray, plain 1-bit, dynamic 1-bit) make
        // 27 cases. The form is made once per ruling and only repacked, so the layouts are
        // compared on the same content.
        for (FormLayout layout : {FormLayout::Rgb24, FormLayout::Rgbx32, FormLayout::Xrgb32})
            for (auto [mode, bwMode] : {std::pair{2, 0}, std::pair{1, 0}, std::pair{1, 1}}) {
                const Page p = colortest::FromForm(pagegen::PackForm(form, layout, layout == FormLayout::Rgb24 ? 5 : 0));
                NIDATA ni = Record(p, uint16_t(mode));
                ni.OutImage.Gray.Mode = 0, ni.OutImage.BW.Mode = uint8_t(bwMode);
                auto& adv = mode == 2 ? ni.OutImage.Gray.AdvDrop : ni.OutImage.BW.AdvDrop;
                // The reference picks the record that belongs to the output mode; the two lines
                // below choose the same way. The filter number is the ruling's index plus one: red
                // 1, green 2, blue 3.
                adv = 1;
                (mode == 2 ? ni.OutImage.Gray.ColorFilter : ni.OutImage.BW.ColorFilter) = uint8_t(int(ruling) + 1);
                (mode == 2 ? ni.OutImage.Gray.DropThreshold : ni.OutImage.BW.DropThreshold) = 40;
                const Shares s = Score(form, Call(p, ni, nullptr, Via::Drop2), ni);
                // The shares are printed before they are checked, so a failing case still shows
                // its numbers.
                Report(std::string("filter ") + kRulings[int(ruling)] + " " + kLayouts[int(layout)] +
                           (mode == 2 ? " gray" : bwMode ? " bw dynamic" : " bw"), s);
                EXPECT_GE(s.rulingWhite, 0.98);
                EXPECT_GE(s.textDark, 0.98);
                EXPECT_GE(s.paperWhite, 0.98);
            }
    }
}

TEST(FormDropout, AnExactColourDropsItsRuling) {
    for (RulingColour ruling : {RulingColour::Red, RulingColour::Green, RulingColour::Blue})
        for (PaperKind paper : {PaperKind::White, PaperKind::Cream, PaperKind::Tinted}) {
            auto spec = Spec(ruling);
            spec.paper = paper;
            const auto form = pagegen::MakeForm(spec);
            // The colours are taken from the finished spec, after the paper is set, so they belong
            // to the same spec the form was made from.
            const auto c = pagegen::ColoursOf(spec);
            const Page p = colortest::FromForm(pagegen::PackForm(form, FormLayout::Rgb24));
            for (auto [mode, bwMode] : {std::pair{2, 0}, std::pair{1, 0}, std::pair{1, 1}}) {
                NIDATA ni = Record(p, uint16_t(mode));
                ni.OutImage.Gray.Mode = 0, ni.OutImage.BW.Mode = uint8_t(bwMode);
                auto& g = ni.OutImage.Gray;
                auto& bw = ni.OutImage.BW;
                // Filter 4 takes the colour from the drop values instead of naming red, green or
                // blue. Both records get the same settings, so the output mode alone decides which
                // one counts.
                g.AdvDrop = bw.AdvDrop = 1, g.ColorFilter = bw.ColorFilter = 4;
                g.RDropValue = bw.RDropValue = c.ruling[0], g.GDropValue = bw.GDropValue = c.ruling[1];
                g.BDropValue = bw.BDropValue = c.ruling[2], g.DropTolerance = bw.DropTolerance = 20;
                const Shares s = Score(form, Call(p, ni, nullptr, Via::Drop), ni);
                Report(std::string("exact ") + kRulings[int(ruling)] + " on " + kPapers[int(paper)] +
                           (mode == 2 ? " gray" : bwMode ? " bw dynamic" : " bw"), s);
                /* Neutral paper and text (hue 0, or the text's slight blue) must
                 * not fall into the ruling's hue window. */
                EXPECT_GE(s.rulingWhite, 0.98);
                EXPECT_GE(s.textDark, 0.98);
                EXPECT_GE(s.paperWhite, 0.98);
            }
        }
}

TEST(FormDropout, ListedColoursDropByTheirRangesInGrayAndBlackAndWhite) {
    for (RulingColour ruling : {RulingColour::Red, RulingColour::Green, RulingColour::Blue}) {
        const auto spec = Spec(ruling);
        const auto form = pagegen::MakeForm(spec);
        const auto c = pagegen::ColoursOf(spec);
        for (FormLayout layout : {FormLayout::Rgb24, FormLayout::Xrgb32}) {
            const Page p = colortest::FromForm(pagegen::PackForm(form, layout, layout == FormLayout::Rgb24 ? 1 : 0));
            for (auto [mode, bwMode] : {std::pair{2, 0}, std::pair{1, 0}, std::pair{1, 1}}) {
                NIDATA ni = Record(p, uint16_t(mode));
                ni.OutImage.Gray.Mode = 0, ni.OutImage.BW.Mode = uint8_t(bwMode);
                ni.OutImage.Gray.AdvDrop = ni.OutImage.BW.AdvDrop = 1;
                ni.OutImage.Gray.ColorFilter = ni.OutImage.BW.ColorFilter = 4;
                CustomDropColor colours[3] = {};
                // The stamp and the signature are listed beside the ruling. Their shares are not
                // checked here; what counts is that three ranges at once still leave the text dark
                // and the paper white.
                const uint8_t* list[3] = {c.ruling, c.stamp, c.signature};
                for (int k = 0; k < 3; ++k) {
                    colours[k].Drop_R = list[k][0], colours[k].Drop_G = list[k][1], colours[k].Drop_B = list[k][2];
                    colours[k].Tolerance = 40, colours[k].BackgroundLevel = 255;
                }
                CustomColorStructure custom{};
                // The structure only points at the local array, so the array must outlive the
                // call.
                custom.DropColor = colours, custom.DropNum = 3;
                const Shares s = Score(form, Call(p, ni, &custom, Via::Drop3), ni);
                Report(std::string("listed ") + kRulings[int(ruling)] + " " + kLayouts[int(layout)] +
                           (mode == 2 ? " gray" : bwMode ? " bw dynamic" : " bw"), s);
                EXPECT_GE(s.rulingWhite, 0.98);
                EXPECT_GE(s.textDark, 0.98);
                EXPECT_GE(s.paperWhite, 0.98);
                // The count is input: the export must leave it as the caller set it.
                EXPECT_EQ(custom.DropNum, 3);
            }
        }
    }
}

TEST(FormDropout, KeepLeavesTheColourAndTheTextAndWhitensTheOtherColours) {
    /* Keep blue on a red-ruled form: the signature and the text stay, the
     * ruling and the stamp go. */
    const auto spec = Spec(RulingColour::Red);
    const auto form = pagegen::MakeForm(spec);
    for (FormLayout layout : {FormLayout::Rgb24}) {
        const Page p = colortest::FromForm(pagegen::PackForm(form, layout));
        for (auto [mode, bwMode] : {std::pair{2, 0}, std::pair{1, 0}, std::pair{1, 1}}) {
            NIDATA ni = Record(p, uint16_t(mode));
            ni.OutImage.BW.Mode = uint8_t(bwMode);
            (mode == 2 ? ni.OutImage.Gray.ColorFilter : ni.OutImage.BW.ColorFilter) = 3;
            const auto out = Call(p, ni, nullptr, Via::Keep);
            // Score has no share for the signature and measures the stamp as dark, which is the
            // wrong side here. The two values below are therefore measured separately, the
            // signature as kept (0 to 160 in gray) and the stamp as white (250 to 255).
            const Shares s = Score(form, out, ni);
            const double sig = mode == 2 ? pagegen::ShareGray(form, out.data(), uint32_t(p.w), Label::Signature, 0, 160)
                                         : pagegen::ShareBits(form, out.data(), ni.OutImage.BW.BytesPerLine, Label::Signature, false);
            const double stamp = mode == 2 ? pagegen::ShareGray(form, out.data(), uint32_t(p.w), Label::Stamp, 250, 255)
                                           : pagegen::ShareBits(form, out.data(), ni.OutImage.BW.BytesPerLine, Label::Stamp, true);
            Report(std::string("keep blue ") + (mode == 2 ? "gray" : bwMode ? "bw dynamic" : "bw"), s);
            printf("%-46s signature kept %6.2f %%  stamp white %6.2f %%\n", "", 100 * sig, 100 * stamp);
            EXPECT_GE(s.rulingWhite, 0.98);
            EXPECT_GE(stamp, 0.98);
            EXPECT_GE(sig, 0.98);
            EXPECT_GE(s.textDark, 0.98);
            EXPECT_GE(s.paperWhite, 0.98);
        }
    }
}

// Neutral colours are the hard case for red: a pixel with equal channels has no hue of its own and
// is commonly given hue 0, which is also pure red. A test by hue alone would keep the paper, so
// the paper's white share is the check that matters most.
TEST(FormDropout, KeepingRedWhitensTheNeutralPaper) {
    /* Keep red on a blue-ruled form: the stamp and the text stay; the
     * paper, the ruling and the signature turn white. */
    const auto spec = Spec(RulingColour::Blue);
    const auto form = pagegen::MakeForm(spec);
    const Page p = colortest::FromForm(pagegen::PackForm(form, FormLayout::Rgb24));
    for (auto [mode, bwMode] : {std::pair{2, 0}, std::pair{1, 0}, std::pair{1, 1}}) {
        NIDATA ni = Record(p, uint16_t(mode));
        ni.OutImage.BW.Mode = uint8_t(bwMode);
        (mode == 2 ? ni.OutImage.Gray.ColorFilter : ni.OutImage.BW.ColorFilter) = 1;
        const auto out = Call(p, ni, nullptr, Via::Keep);
        const Shares s = Score(form, out, ni);
        // The signature is measured on the white side this time, since blue has to go. The stamp
        // needs no extra measurement, because Score's dark share already says whether the red was
        // kept.
        const double sig = mode == 2 ? pagegen::ShareGray(form, out.data(), uint32_t(p.w), Label::Signature, 250, 255)
                                     : pagegen::ShareBits(form, out.data(), ni.OutImage.BW.BytesPerLine, Label::Signature, true);
        Report(std::string("keep red ") + (mode == 2 ? "gray" : bwMode ? "bw dynamic" : "bw"), s);
        printf("%-46s signature white %6.2f %%\n", "", 100 * sig);
        EXPECT_GE(s.stampDark, 0.98);
        EXPECT_GE(s.textDark, 0.98);
        EXPECT_GE(s.rulingWhite, 0.98);
        EXPECT_GE(s.paperWhite, 0.98);
        EXPECT_GE(sig, 0.98);
    }
}

}  // namespace
