// The FormLinesRemoval export: its checks, its status table and the sizes
// it writes back.
#include <gtest/gtest.h>

#include <cstring>

#include "ImvaMemory.h"
#include "Imvara.h"
#include "RuledForm.h"

using namespace textpages;

namespace {

struct Call {
    NIDATA ni;
    RuledForm f;
    uint8_t* out = nullptr;
    long status = 99;
    Call() {
        RuledFormSpec s;
        s.dpi = 200;
        s.style = RuleStyle::Thick;
        f = MakeRuledForm(s);
        std::memset(&ni, 0, sizeof ni);
        ni.InImage.ScanMode = 1;
        ni.InImage.Pixel = uint32_t(f.width);
        ni.InImage.Line = uint32_t(f.height);
        ni.InImage.BytesPerLine = f.bytesPerLine;
        ni.InImage.XRes = ni.InImage.YRes = 200;
        ni.OutImage.FormLineRemoval.byteLineTypeBeRemoved = 1;
        ni.OutImage.FormLineRemoval.sLinePixelLengthIn300Dpi = -1;
    }
    ~Call() { imva::FreeMemoryBlock(out); }
    long Run(const uint8_t* src) { return FormLinesRemoval(src, &out, &ni, nullptr, &status); }
    long Run() { return Run(f.bits.data()); }
};

}  // namespace

TEST(FormLinesRemovalExport, CleansThePageAndWritesItsSizes) {
    Call c;
    ASSERT_EQ(c.Run(), 0);
    EXPECT_EQ(c.status, 0);
    ASSERT_NE(c.out, nullptr);
    EXPECT_EQ(uint32_t(c.ni.OutImage.ImageWidth), uint32_t(c.f.width)); /* the record is packed */
    EXPECT_EQ(uint32_t(c.ni.OutImage.ImageHeight), uint32_t(c.f.height));
    EXPECT_EQ(uint32_t(c.ni.OutImage.BW.BytesPerLine), c.f.bytesPerLine);
    const RuledScore s = ScoreRuledForm(c.f, c.out, c.f.bytesPerLine);
    EXPECT_GE(s.RuleRecall(), 0.9);
    EXPECT_GE(s.TextKept(), 0.98);
}

/* Line type 2 is horizontal only: the mask reaches the module. */
TEST(FormLinesRemovalExport, LineTypeSelectsTheKinds) {
    Call form, horizontal;
    horizontal.ni.OutImage.FormLineRemoval.byteLineTypeBeRemoved = 2;
    ASSERT_EQ(form.Run(), 0);
    ASSERT_EQ(horizontal.Run(), 0);
    const RuledScore a = ScoreRuledForm(form.f, form.out, form.f.bytesPerLine);
    const RuledScore b = ScoreRuledForm(horizontal.f, horizontal.out, horizontal.f.bytesPerLine);
    EXPECT_LT(b.ruleRemoved, a.ruleRemoved * 9 / 10) << "the vertical rules stay";
    EXPECT_GT(b.ruleRemoved, a.ruleRemoved / 2) << "the horizontal ones go";
}

TEST(FormLinesRemovalExport, Refusals) {
    struct Case {
        const char* what;
        void (*set)(NIDATA&);
        bool nullSource;
        long ret, status;
    };
    const Case cases[] = {
        {"no page", [](NIDATA&) {}, true, -4007, -1018},
        {"gray page", [](NIDATA& n) { n.InImage.ScanMode = 2; }, false, -4003, -1008},
        {"line type 0", [](NIDATA& n) { n.OutImage.FormLineRemoval.byteLineTypeBeRemoved = 0; }, false, -4005, -1007},
        {"line type 4", [](NIDATA& n) { n.OutImage.FormLineRemoval.byteLineTypeBeRemoved = 4; }, false, -4005, -1007},
        {"length -2", [](NIDATA& n) { n.OutImage.FormLineRemoval.sLinePixelLengthIn300Dpi = -2; }, false, -4005,
         -1007},
        {"no resolution", [](NIDATA& n) { n.InImage.XRes = 0; }, false, -4005, -1007},
        {"rows too short", [](NIDATA& n) { n.InImage.BytesPerLine = (n.InImage.Pixel + 7) / 8 - 1; }, false, -4005,
         -1007},
    };
    for (const Case& k : cases) {
        Call c;
        k.set(c.ni);
        EXPECT_EQ(c.Run(k.nullSource ? nullptr : c.f.bits.data()), k.ret) << k.what;
        EXPECT_EQ(c.status, k.status) << k.what;
        EXPECT_EQ(c.out, nullptr) << k.what;
    }
    Call c;
    EXPECT_EQ(FormLinesRemoval(c.f.bits.data(), &c.out, nullptr, nullptr, &c.status), -4003);
    EXPECT_EQ(FormLinesRemoval(c.f.bits.data(), &c.out, &c.ni, nullptr, nullptr), -4003);
    EXPECT_EQ(FormLinesRemoval(c.f.bits.data(), nullptr, &c.ni, nullptr, &c.status), -4005);
    EXPECT_EQ(c.status, -1007);
    c.ni.OutImage.FormLineRemoval.sLinePixelLengthIn300Dpi = 100;
    EXPECT_EQ(c.Run(), 0) << "a length of its own";
}
