/* The labels the object analysis gives small pages, each holding one
 * object: kept whole, removed whole, or removed in part. */
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "FLR/FLRAnalysis.h"
#include "FLRListFixture.h"
#include "FLR/FLRRecords.h"
#include "TempDir.h"
#include "core/ImvaLifecycle.h"
#include "Zek/Zek.h"

namespace {

using namespace imva;
using flrtest::Page;

struct Labelled {
    Page page;
    Labelled(int w, int h) : page(w, h, 128) { page.image.wXResolution = page.image.wYResolution = 200; }
    int Run(uint8_t kinds, int32_t userLength = -1) {
        FLRParams p;
        FLRFillParams(&p, 200);
        const FLRLineOptions options{kinds, userLength};
        const int s = FLRAnalyseObjects(&page.image, &p, &options);
        EXPECT_EQ(ZekTrackedBlocks(kZekModuleFormLines), 0u);
        return s;
    }
    /* Label -> pixel count inside a box. */
    std::map<int, int> Count(int x0, int x1, int y0, int y1) {
        std::map<int, int> m;
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) ++m[page.At(x, y)];
        return m;
    }
};

/* A square frame of 3-pixel rules, 160 pixels outside. */
void Frame(Page& p) {
    for (int k = 0; k < 3; ++k) {
        p.Fill(20, 179, 20 + k, 20 + k, 0);
        p.Fill(20, 179, 177 + k, 177 + k, 0);
        p.Fill(20 + k, 20 + k, 20, 179, 0);
        p.Fill(177 + k, 177 + k, 20, 179, 0);
    }
}

using Counts = std::map<int, int>;

}  // namespace

/* Objects under 14 mm both ways (110 pixels at 200 dpi) are kept as they
 * are; a thin one of 110 is a line, removed when its kind is asked for and
 * kept as a recognised line otherwise. */
TEST(FLRObjectLabels, SmallObjectsKeptThinOnesAreLines) {
    struct Case {
        bool horizontal;
        int length;
        uint8_t kinds, label;
    };
    const Case cases[] = {{true, 109, 3, 16}, {true, 110, 3, 64},  {true, 110, 2, 32},
                          {false, 109, 3, 16}, {false, 110, 3, 64}, {false, 110, 1, 32}};
    for (const Case& c : cases) {
        const int w = c.horizontal ? c.length + 40 : 40, h = c.horizontal ? 40 : c.length + 40;
        Labelled a(w, h);
        if (c.horizontal) a.page.Fill(20, 20 + c.length - 1, 19, 20, 0);
        else a.page.Fill(19, 20, 20, 20 + c.length - 1, 0);
        ASSERT_EQ(a.Run(c.kinds), 0);
        EXPECT_EQ(a.Count(0, w - 1, 0, h - 1), (Counts{{c.label, 2 * c.length}, {128, w * h - 2 * c.length}}))
            << (c.horizontal ? "horizontal " : "vertical ") << c.length << " kinds " << int(c.kinds);
    }
}

/* A frame is a two-dimensional object: its rules go, by kind. A solid
 * blob of the same extent is kept whole. */
TEST(FLRObjectLabels, FramesGoByKindBlobsStay) {
    Labelled both(200, 200);
    Frame(both.page);
    ASSERT_EQ(both.Run(3), 0);
    EXPECT_EQ(both.Count(0, 199, 0, 199), (Counts{{64, 4 * 3 * 157}, {128, 200 * 200 - 4 * 3 * 157}}));

    Labelled across(200, 200);
    Frame(across.page);
    ASSERT_EQ(across.Run(1), 0);
    EXPECT_EQ(across.Count(23, 176, 20, 22), (Counts{{64, 3 * 154}})) << "top rule";
    EXPECT_EQ(across.Count(20, 22, 23, 176), (Counts{{32, 3 * 154}})) << "left rule";

    Labelled blob(200, 200);
    blob.page.Fill(40, 159, 40, 159, 0);
    ASSERT_EQ(blob.Run(3), 0);
    EXPECT_EQ(blob.Count(0, 199, 0, 199), (Counts{{16, 120 * 120}, {128, 200 * 200 - 120 * 120}}));
}

/* A rule with a stroke crossing it and a blob sitting on it: the rule goes
 * except under the stroke and the blob, which stay whole. */
TEST(FLRObjectLabels, TextTouchingARuleIsKept) {
    Labelled a(300, 80);
    a.page.Fill(20, 279, 39, 41, 0);
    a.page.Fill(100, 102, 10, 70, 0);
    a.page.Fill(180, 200, 20, 38, 0);
    ASSERT_EQ(a.Run(3), 0);
    EXPECT_EQ(a.Count(20, 99, 39, 41), (Counts{{64, 3 * 80}}));
    EXPECT_EQ(a.Count(103, 179, 39, 41), (Counts{{64, 3 * 77}}));
    EXPECT_EQ(a.Count(201, 279, 39, 41), (Counts{{64, 3 * 79}}));
    EXPECT_EQ(a.Count(100, 102, 10, 70), (Counts{{16, 3 * 61}})) << "the stroke, across the rule too";
    EXPECT_EQ(a.Count(180, 200, 20, 41), (Counts{{16, 21 * 22}})) << "the blob and the rule under it";
}

/* Four parallel rules joined at one end, 14 pixels apart: a group with
 * four candidate lines is left as it is (label 1) and logged with the
 * axis it was counted on; the page goes on. */
TEST(FLRObjectLabels, FourCandidateLinesLeaveTheGroupAsItIs) {
    const int length = 600, rules = 4, ink = rules * 2 * length + 2 * (14 * (rules - 1) + 2 - rules * 2);
    for (const bool horizontal : {true, false}) {
        const int w = horizontal ? length + 60 : 120, h = horizontal ? 120 : length + 60;
        Labelled a(w, h);
        for (int k = 0; k < rules; ++k) {
            if (horizontal) a.page.Fill(30, 30 + length - 1, 20 + 14 * k, 21 + 14 * k, 0);
            else a.page.Fill(20 + 14 * k, 21 + 14 * k, 30, 30 + length - 1, 0);
        }
        if (horizontal) a.page.Fill(30, 31, 20, 21 + 14 * (rules - 1), 0);
        else a.page.Fill(20, 21 + 14 * (rules - 1), 30, 31, 0);
        vexo_test::TempDir dir;
        SetDebugMode(1, dir.path().c_str());
        const int s = a.Run(3);
        SetDebugMode(0, dir.path().c_str());
        ASSERT_EQ(s, 0);
        EXPECT_EQ(a.Count(0, w - 1, 0, h - 1), (Counts{{1, ink}, {128, w * h - ink}}));
        const std::string log = vexo_test::ReadFile(dir.file("DebugLog.Log"));
        const std::string line = horizontal ? "\n flr_s_Object.iNumOfCandidateLines_ProjectToVerAxis  = 4\n "
                                            : "\n flr_s_Object.iNumOfCandidateLines_ProjectToHorAxis = 4\n ";
        EXPECT_NE(log.find(line), std::string::npos) << log;
        EXPECT_NE(log.find("\n Return ERROR = -4000\n"), std::string::npos);
    }
}
