// The FormLinesRemoval export: its checks, its status table, the sizes it
// writes back and the numbering of its debug dumps.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "core/ImvaLifecycle.h"
#include "core/ImvaMemory.h"
#include "Imvara.h"
#include "RuledForm.h"
#include "TempDir.h"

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

namespace {

/* A white page of width x 60 pixels holding one black horizontal rule,
 * 3 pixels thick, `length` pixels long from x = 20. */
struct OneRule {
    int width, height = 60;
    uint32_t bytesPerLine;
    std::vector<uint8_t> bits;
    explicit OneRule(int length) : width(length + 40), bytesPerLine(uint32_t((length + 40 + 7) / 8)) {
        bits.assign(size_t(bytesPerLine) * height, 0xFF);
        for (int y = 29; y < 32; ++y)
            for (int x = 20; x < 20 + length; ++x) bits[size_t(y) * bytesPerLine + x / 8] &= uint8_t(~(0x80 >> (x % 8)));
    }
};

/* Black pixels left in the rule's rows after removal at the given
 * resolution and length at 300 dpi. */
int InkLeft(int length, uint16_t dpi, int16_t lengthAt300) {
    const OneRule r(length);
    NIDATA ni;
    std::memset(&ni, 0, sizeof ni);
    ni.InImage.ScanMode = 1;
    ni.InImage.Pixel = uint32_t(r.width);
    ni.InImage.Line = uint32_t(r.height);
    ni.InImage.BytesPerLine = r.bytesPerLine;
    ni.InImage.XRes = ni.InImage.YRes = dpi;
    ni.OutImage.FormLineRemoval.byteLineTypeBeRemoved = 1;
    ni.OutImage.FormLineRemoval.sLinePixelLengthIn300Dpi = lengthAt300;
    uint8_t* out = nullptr;
    long status = 99;
    EXPECT_EQ(FormLinesRemoval(r.bits.data(), &out, &ni, nullptr, &status), 0);
    int ink = 0;
    if (out)
        for (int y = 0; y < r.height; ++y)
            for (int x = 0; x < r.width; ++x) ink += !((out[size_t(y) * r.bytesPerLine + x / 8] >> (7 - x % 8)) & 1);
    imva::FreeMemoryBlock(out);
    return ink;
}

}  // namespace

/* The shortest line to remove is given at 300 dpi and scaled to the page's
 * resolution with the quotient truncated: 400 becomes 800 at 600 dpi and
 * 266 (not 267) at 200 dpi. A rule as long as the scaled length stays, one
 * pixel longer goes; without a length of the caller's both go. (Lengths
 * below 14 mm never reach the line analysis, so the rules here are longer.) */
TEST(FormLinesRemovalExport, CallersLengthIsScaledToThePage) {
    struct Case {
        uint16_t dpi;
        int length;
        bool kept;
    };
    const Case cases[] = {{200, 265, true}, {200, 266, true}, {200, 267, false}, {200, 268, false},
                          {600, 799, true}, {600, 800, true}, {600, 801, false}};
    for (const Case& k : cases) {
        EXPECT_EQ(InkLeft(k.length, k.dpi, 400), k.kept ? 3 * k.length : 0) << k.dpi << " dpi, " << k.length;
        EXPECT_EQ(InkLeft(k.length, k.dpi, -1), 0) << k.dpi << " dpi, " << k.length;
    }
}

namespace {

bool Exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

/* Spends a little over five seconds of the process's processor time, on
 * several threads, so that the next page starts the dump numbering again. */
void SpendFiveSecondsOfProcessorTime() {
    const std::clock_t until = std::clock() + std::clock_t(5.2 * CLOCKS_PER_SEC);
    std::vector<std::thread> burners;
    for (int i = 0; i < 8; ++i)
        burners.emplace_back([until] {
            volatile uint64_t spin = 0;
            while (std::clock() < until) ++spin;
        });
    for (auto& t : burners) t.join();
}

}  // namespace

TEST(FormLinesRemovalExport, ThePageLineGivesTheDebugWordAndThePage) {
    vexo_test::TempDir dir;
    imva::SetDebugMode(1, dir.path().c_str());
    {
        Call c;
        ASSERT_EQ(c.Run(), 0);
    }
    imva::SetDebugMode(0, dir.path().c_str());
    const std::string log = vexo_test::ReadFile(dir.file("DebugLog.Log"));
    EXPECT_TRUE(std::regex_search(log, std::regex("\\[FLR\\]\\(\\d+\\):nDebugLevel= \\d+  siCurrentPage=\\d+\n"))) << log;
}

TEST(FormLinesRemovalExport, DumpsAreNumberedByPageAndRestartAfterFiveSecondsOfProcessorTime) {
    vexo_test::TempDir dir;
    auto dump = [&](int n, const char* side) {
        char name[32];
        snprintf(name, sizeof name, "FLR_%04d_%s.tif", n, side);
        return dir.file(name);
    };
    /* Dumps of an earlier run: the first page removes 1, 2 and 3 and stops
     * at the missing 4; 5 stays. */
    for (int n : {1, 2, 3, 5}) vexo_test::WriteFile(dump(n, "IN"), "old");
    vexo_test::WriteFile(dump(1, "OUT"), "old");
    vexo_test::WriteFile(dump(2, "OUT"), "old");
    imva::SetDebugMode(0x40000001u, dir.path().c_str());
    SpendFiveSecondsOfProcessorTime();
    {
        Call c;
        ASSERT_EQ(c.Run(), 0);
    }
    {
        Call c;
        ASSERT_EQ(c.Run(), 0);
    }
    const std::string old = "old";
    for (int n : {1, 2}) {
        ASSERT_TRUE(Exists(dump(n, "IN")) && Exists(dump(n, "OUT"))) << n;
        EXPECT_NE(vexo_test::ReadFile(dump(n, "IN")), old) << n;
        EXPECT_NE(vexo_test::ReadFile(dump(n, "OUT")), old) << n;
    }
    EXPECT_FALSE(Exists(dump(0, "IN")));
    EXPECT_FALSE(Exists(dump(3, "IN")));
    EXPECT_EQ(vexo_test::ReadFile(dump(5, "IN")), old);
    EXPECT_FALSE(Exists(dump(3, "OUT")));
    /* After the pause the next page is page 1 again and the run's dumps go. */
    SpendFiveSecondsOfProcessorTime();
    {
        Call c;
        ASSERT_EQ(c.Run(), 0);
    }
    imva::SetDebugMode(0, dir.path().c_str());
    EXPECT_TRUE(Exists(dump(1, "IN")));
    EXPECT_TRUE(Exists(dump(1, "OUT")));
    EXPECT_FALSE(Exists(dump(2, "IN")));
    EXPECT_FALSE(Exists(dump(2, "OUT")));
    EXPECT_EQ(vexo_test::ReadFile(dump(5, "IN")), old);
}
