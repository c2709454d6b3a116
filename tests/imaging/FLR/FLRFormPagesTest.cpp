// Form-line removal end to end on generated ruled forms whose rules are
// known: rules removed and text kept, line-free pages unchanged, the label
// picture only in debug mode, the same result from two threads at once.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "FLR/FLRMain.h"
#include "core/ImvaDebug.h"
#include "core/ImvaMemory.h"
#include "RuledForm.h"
#include "Zek/Zek.h"

using namespace imva;
using namespace textpages;

namespace {

struct Cleaned {
    long status = 0;
    std::vector<uint8_t> page;
    uint16_t stride = 0;
};

Cleaned Clean(const RuledForm& f, uint8_t kinds = 3, int16_t length = -1) {
    uint8_t* out = nullptr;
    Cleaned c;
    c.status = FLRmain(f.bits.data(), f.width, f.height, int32_t(f.bytesPerLine), uint16_t(f.dpi), &out, &c.stride,
                       kinds, length);
    if (out) c.page.assign(out, out + size_t(f.bytesPerLine) * f.height);
    FreeMemoryBlock(out);
    return c;
}

RuledForm Form(RuleStyle style, int dpi, bool table = true, bool cjk = false, uint32_t seed = 1) {
    RuledFormSpec s;
    s.style = style;
    s.dpi = dpi;
    s.table = table;
    s.cjk = cjk;
    s.seed = seed;
    return MakeRuledForm(s);
}

/* A temporary debug folder, restored to none afterwards. */
struct DebugFolder {
    std::string path;
    DebugFolder() {
        char t[] = "/tmp/flr-debug-XXXXXX";
        path = mkdtemp(t);
        path += "/";
        SetFixedFolder(path.c_str());
    }
    ~DebugFolder() {
        SetDebugWord(0);
        SetFixedFolder("");
        std::remove((path + "0000__Result.tif").c_str());
        rmdir(path.c_str());
    }
    bool Has(const char* name) const {
        struct stat st;
        return stat((path + name).c_str(), &st) == 0;
    }
};

}  // namespace

/* Per style and resolution, the share of rule pixels removed and of text
 * pixels kept, measured on the page's truth. No paper pixel ever turns
 * black. Dashes are 18 mm long: a piece shorter than the 14 mm object size
 * is kept as a small object, whatever its shape. */
TEST(FLRFormPages, RulesRemovedAndTextKept) {
    struct Case {
        RuleStyle style;
        int dpi;
        bool cjk;
        double minRemoved;
    };
    const Case cases[] = {
        {RuleStyle::Thin, 200, false, 0.95},   {RuleStyle::Thin, 300, false, 0.75},
        {RuleStyle::Thick, 200, false, 0.95},  {RuleStyle::Thick, 300, false, 0.93},
        {RuleStyle::Skewed, 200, false, 0.95}, {RuleStyle::Skewed, 300, false, 0.95},
        {RuleStyle::Broken, 200, false, 0.75}, {RuleStyle::Broken, 300, false, 0.5},
        {RuleStyle::Double, 200, false, 0.93}, {RuleStyle::Double, 300, false, 0.88},
        {RuleStyle::Thin, 300, true, 0.6},
    };
    for (const Case& c : cases) {
        const RuledForm f = Form(c.style, c.dpi, true, c.cjk);
        const Cleaned out = Clean(f);
        ASSERT_EQ(out.status, 0);
        EXPECT_EQ(out.stride, f.bytesPerLine);
        const RuledScore s = ScoreRuledForm(f, out.page.data(), out.stride);
        const std::string what = "style " + std::to_string(int(c.style)) + " at " + std::to_string(c.dpi) +
                                 (c.cjk ? " dpi, CJK" : " dpi");
        EXPECT_GE(s.RuleRecall(), c.minRemoved) << what;
        EXPECT_GE(s.TextKept(), c.cjk ? 0.97 : 0.98) << what;
        EXPECT_EQ(s.paperInked, 0u) << what;
    }
    EXPECT_EQ(ZekTrackedBlocks(kZekModuleFormLines), 0u);
}

/* Horizontal only keeps the vertical rules; vertical only keeps the
 * horizontal ones. */
TEST(FLRFormPages, LineKindsSelectTheRules) {
    const RuledForm f = Form(RuleStyle::Thick, 200);
    auto rulePixels = [&](const Cleaned& c, bool horizontal, uint64_t* removed) {
        uint64_t n = 0;
        *removed = 0;
        for (const RuleTruth& r : f.rules) {
            if (r.horizontal != horizontal) continue;
            /* The middle half of each rule, clear of the crossings (the
             * pixels they share belong to both kinds). */
            const int len = horizontal ? r.x1 - r.x0 : r.y1 - r.y0;
            for (int i = len / 4; i < 3 * len / 4; ++i) {
                const int x = horizontal ? r.x0 + i : r.x0, y = horizontal ? r.y0 : r.y0 + i;
                bool crossing = false;
                for (const RuleTruth& o : f.rules)
                    if (o.horizontal != horizontal && std::abs((horizontal ? x - o.x0 : y - o.y0)) <= 2 * o.thickness)
                        crossing = true;
                if (crossing) continue;
                if (f.truth[size_t(y) * f.width + x] != Truth::Rule) continue;
                ++n;
                *removed += (c.page[size_t(y) * c.stride + x / 8] >> (7 - x % 8)) & 1;
            }
        }
        return n;
    };
    uint64_t removed = 0;
    const Cleaned hor = Clean(f, 1), ver = Clean(f, 2);
    ASSERT_EQ(hor.status, 0);
    ASSERT_EQ(ver.status, 0);
    uint64_t n = rulePixels(hor, false, &removed);
    ASSERT_GT(n, 500u);
    EXPECT_EQ(removed, 0u) << "vertical rules stay when only horizontal ones go";
    n = rulePixels(hor, true, &removed);
    EXPECT_GE(removed * 100, n * 95);
    n = rulePixels(ver, true, &removed);
    EXPECT_EQ(removed, 0u) << "horizontal rules stay when only vertical ones go";
    n = rulePixels(ver, false, &removed);
    EXPECT_GE(removed * 100, n * 95);
}

/* A page without rules (text only, and a blank one) comes back bit for
 * bit in its pixels; the bits after each row's last pixel come back white
 * even when the input held black there. */
TEST(FLRFormPages, LineFreePagesComeBackUnchanged) {
    for (bool text : {true, false}) {
        RuledFormSpec s;
        s.rules = false;
        s.dpi = 200;
        s.widthMm = 101; /* 795 pixels: five pad bits a row */
        if (!text) s.face = "missing-face";
        RuledForm f = MakeRuledForm(s);
        ASSERT_NE(f.width % 8, 0);
        for (int y = 0; y < f.height; ++y) f.bits[size_t(y) * f.bytesPerLine + f.bytesPerLine - 1] &= 0xF8;
        const Cleaned out = Clean(f);
        ASSERT_EQ(out.status, 0);
        uint64_t differ = 0, black = 0;
        for (int y = 0; y < f.height; ++y) {
            for (int x = 0; x < f.width; ++x) {
                const bool in = f.Black(x, y);
                black += in;
                differ += in != !((out.page[size_t(y) * out.stride + x / 8] >> (7 - x % 8)) & 1);
            }
            EXPECT_EQ(out.page[size_t(y) * out.stride + f.bytesPerLine - 1] & 0x07, 0x07) << "row " << y;
        }
        EXPECT_EQ(differ, 0u);
        EXPECT_EQ(black > 0, text);
    }
}

/* The label picture is written only when the debug word asks for debug
 * images, and then only into the debug folder. */
TEST(FLRFormPages, LabelPictureOnlyInDebugMode) {
    const RuledForm f = Form(RuleStyle::Thin, 200);
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    const std::string here = std::string(cwd) + "/0000__Result.tif";
    std::remove(here.c_str());
    {
        DebugFolder folder;
        SetDebugWord(0);
        ASSERT_EQ(Clean(f).status, 0);
        EXPECT_FALSE(folder.Has("0000__Result.tif"));
        SetDebugWord(kDebugImages | 1);
        ASSERT_EQ(Clean(f).status, 0);
        EXPECT_TRUE(folder.Has("0000__Result.tif"));
        SetFixedFolder("");
        ASSERT_EQ(Clean(f).status, 0);
    }
    struct stat st;
    EXPECT_NE(stat(here.c_str(), &st), 0) << "nothing lands in the working folder";
    EXPECT_EQ(ZekTrackedBlocks(kZekModuleFormLines), 0u);
}

/* Two pages in two threads at once give what each gives alone. */
TEST(FLRFormPages, TwoThreadsGiveTheSameResult) {
    const RuledForm a = Form(RuleStyle::Skewed, 200, true, false, 3), b = Form(RuleStyle::Double, 200, true, false, 4);
    const Cleaned aloneA = Clean(a), aloneB = Clean(b);
    Cleaned ta, tb;
    std::thread t1([&] { ta = Clean(a); });
    std::thread t2([&] { tb = Clean(b); });
    t1.join();
    t2.join();
    EXPECT_EQ(ta.page, aloneA.page);
    EXPECT_EQ(tb.page, aloneB.page);
    EXPECT_EQ(ZekTrackedBlocks(kZekModuleFormLines), 0u);
}

/* Refusals come before any allocation; the caller's page pointer stays
 * as it was. A caller's output page is used as it is. */
TEST(FLRFormPages, Refusals) {
    const RuledForm f = Form(RuleStyle::Thin, 200);
    uint8_t* out = nullptr;
    uint16_t stride = 0;
    const uint8_t* src = f.bits.data();
    const int32_t w = f.width, h = f.height, bpl = int32_t(f.bytesPerLine);
    EXPECT_EQ(FLRmain(nullptr, w, h, bpl, 200, &out, &stride, 3, -1), -4);
    EXPECT_EQ(FLRmain(src, w, h, bpl, 200, nullptr, &stride, 3, -1), -4);
    EXPECT_EQ(FLRmain(src, w, h, bpl, 200, &out, nullptr, 3, -1), -4) << "no stride slot";
    EXPECT_EQ(FLRmain(src, w, h, bpl, 0, &out, &stride, 3, -1), -4) << "no resolution";
    EXPECT_EQ(FLRmain(src, w, h, (w + 7) / 8 - 1, 200, &out, &stride, 3, -1), -4) << "rows shorter than the width";
    EXPECT_EQ(FLRmain(src, 0, h, bpl, 200, &out, &stride, 3, -1), -4);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(ZekTrackedBlocks(kZekModuleFormLines), 0u);

    std::vector<uint8_t> mine(f.bits.size(), 0);
    uint8_t* given = mine.data();
    ASSERT_EQ(FLRmain(src, w, h, bpl, 200, &given, &stride, 3, -1), 0);
    EXPECT_EQ(given, mine.data());
    EXPECT_EQ(mine, Clean(f).page);
}
