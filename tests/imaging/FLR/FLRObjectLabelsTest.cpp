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

constexpr int kRules = 4, kLadderInk = flrtest::LadderInk(kRules);
using flrtest::kRuleLength;

/* The library log of one run of f. */
template <typename F>
std::string LogOf(F f) {
    vexo_test::TempDir dir;
    SetDebugMode(1, dir.path().c_str());
    f();
    SetDebugMode(0, dir.path().c_str());
    return vexo_test::ReadFile(dir.file("DebugLog.Log"));
}

/* A group with four candidate lines is left as it is (label 1) and logged
 * with the axis it was counted on; the page goes on. */
TEST(FLRObjectLabels, FourCandidateLinesLeaveTheGroupAsItIs) {
    for (const bool horizontal : {true, false}) {
        const int w = horizontal ? kRuleLength + 60 : 120, h = horizontal ? 120 : kRuleLength + 60;
        Labelled a(w, h);
        flrtest::Ladder(a.page, kRules, horizontal, 0);
        int s = -1;
        const std::string log = LogOf([&] { s = a.Run(3); });
        ASSERT_EQ(s, 0);
        EXPECT_EQ(a.Count(0, w - 1, 0, h - 1), (Counts{{1, kLadderInk}, {128, w * h - kLadderInk}}));
        /* With the analysis's source lines of the count, the error and the end. */
        const std::string line = horizontal
                                     ? "[FLRanalysis.c:809]\n flr_s_Object.iNumOfCandidateLines_ProjectToVerAxis  = 4\n "
                                     : "[FLRanalysis.c:1104]\n flr_s_Object.iNumOfCandidateLines_ProjectToHorAxis = 4\n ";
        EXPECT_NE(log.find(line), std::string::npos) << log;
        EXPECT_NE(log.find(horizontal ? "[FLRanalysis.c:810]\n Return ERROR = -4000\n"
                                      : "[FLRanalysis.c:1105]\n Return ERROR = -4000\n"),
                  std::string::npos);
        EXPECT_NE(log.find("[FLRanalysis.c:1375]\n Return Zek_SUCCESS!\n"), std::string::npos);
    }
}

/* The same group met by the whole-object analysis under the object's
 * second skew candidate (0), and by the partial-object analysis as a piece:
 * both log the count with their own record's name and try the next angle;
 * the whole object keeps its labels, the piece is kept (16). */
TEST(FLRObjectLabels, FourCandidateLinesUnderTheNextSkew) {
    const uint64_t group = 0xf10a7;
    for (const bool horizontal : {true, false}) {
        for (const bool whole : {true, false}) {
            const int w = horizontal ? kRuleLength + 60 : 120, h = horizontal ? 120 : kRuleLength + 60;
            Page page(w, h, 128);
            page.image.wXResolution = page.image.wYResolution = 200;
            flrtest::Ladder(page, kRules, horizontal, 1);
            const FLRLineOptions options{3, -1};
            flrtest::Analysis an(group, kRules, horizontal);
            FLRObject& o = an.object;
            int s = -1;
            int32_t pieces = 0;
            const zek_s_Rect box = an.Box();
            const std::string log = LogOf([&] {
                s = whole ? FLRAnalyseWholeObject(&page.image, &an.work, &an.params, o.iLeft, o.iTop, &o, 1, &options,
                                                  &an.buffers)
                          : FLRAnalysePartialObject(&page.image, &an.work, &an.params, &options, &box, 1, 2, &o, 1,
                                                    &pieces, &an.buffers);
            });
            ASSERT_EQ(s, 0);
            const std::string record = whole ? "flr_sp_TheWholeObj->" : "flr_s_PartialObject.";
            /* The analysis's source lines of the count and of the error. */
            const int at = whole ? (horizontal ? 1726 : 1835) : (horizontal ? 2458 : 2561);
            const std::string file = "\n[FLRanalysis.c:";
            const std::string line = file + std::to_string(at) + "]\n " + record + "iNumOfCandidateLines_ProjectTo" +
                                     (horizontal ? "VerAxis" : "HorAxis") + " = 4\n ";
            EXPECT_NE(log.find(line), std::string::npos) << line << log;
            EXPECT_NE(log.find(file + std::to_string(at + 1) + "]\n Return ERROR = -4000\n"), std::string::npos);
            if (!whole) {
                /* Bare markers: one after the piece's fill, one more when it
                 * is taken as a horizontal group, after the entry line. */
                int markers = 0;
                for (size_t at = log.find("]\n \n["); at != std::string::npos; at = log.find("]\n \n[", at + 1))
                    ++markers;
                EXPECT_EQ(markers, horizontal ? 2 : 1) << log;
                EXPECT_NE(log.find(file + "2095]\n\n"), std::string::npos);
                EXPECT_NE(log.find(file + "2128]\n \n["), std::string::npos);
                EXPECT_EQ(log.find(file + "2369]\n \n[") != std::string::npos, horizontal);
            }
            Counts labels;
            for (uint8_t v : page.pixels) ++labels[v];
            EXPECT_EQ(labels, (Counts{{whole ? 1 : 16, kLadderInk}, {128, w * h - kLadderInk}}))
                << (whole ? "whole " : "partial ") << horizontal;
        }
    }
}
