/* The analysis pipeline: the area rules, the table-decided mode, and every
 * out-of-memory exit (a failure-hook sweep over a run, the template block
 * included): -4001 with its step's line, the degree 0.0 and nothing kept
 * but a template block that was built. */
#include <gtest/gtest.h>

#include <vector>

#include "AOContourPositionRecognition.h"
#include "AOMain.h"
#include "AOTestSupport.h"
#include "ImvaDebug.h"
#include "ImvaMemory.h"
#include "TextPage.h"
#include "ZekMemory.h"

namespace {

using namespace imva;

TEST(Pipeline, WorkingAreaRules) {
    const struct {
        uint32_t mode;
        AOArea in, out;
    } cases[] = {
        {0, {50, 50, 10, 10}, {0, 0, 1999, 2999}},            /* no area bit: the whole page */
        {2, {50, 50, 10, 10}, {0, 0, 1999, 2999}},            /* reversed: the whole span */
        {2, {100, 200, 100000, 300}, {100, 200, 1999, 300}},  /* right past the page */
        {2, {-5, 200, 900, 3000}, {0, 200, 900, 2999}},       /* left before, bottom past */
        {2, {2500, 10, 2600, 20}, {0, 10, 1999, 20}},         /* both outside: clipped apart */
        {3, {10, 20, 30, 40}, {10, 20, 30, 40}},
        {8, {10, 20, 30, 40}, {0, 0, 1999, 2999}},
    };
    for (const auto& c : cases) {
        const AOArea a = AOPWorkingArea(c.mode, c.in, 2000, 3000);
        EXPECT_EQ(a.left, c.out.left) << c.mode;
        EXPECT_EQ(a.top, c.out.top);
        EXPECT_EQ(a.right, c.out.right);
        EXPECT_EQ(a.bottom, c.out.bottom);
    }
}

TEST(Pipeline, ExcludedAreaRules) {
    const struct {
        uint32_t mode;
        AOArea in, out;
    } cases[] = {
        {0, {300, 300, 100, 400}, {0, 0, 0, 0}},
        {4, {300, 300, 100, 400}, {0, 300, 0, 400}},       /* left beyond right: both 0 */
        {5, {10, 500, 20, 100}, {10, 0, 20, 0}},           /* top beyond bottom: both 0 */
        {4, {-50, 10, 90000, 20}, {-50, 10, 90000, 20}},   /* not clipped to the page */
        {4, {7, 7, 7, 7}, {7, 7, 7, 7}},
    };
    for (const auto& c : cases) {
        const AOArea e = AOPExcludedArea(c.mode, c.in);
        EXPECT_EQ(e.left, c.out.left) << c.mode;
        EXPECT_EQ(e.top, c.out.top);
        EXPECT_EQ(e.right, c.out.right);
        EXPECT_EQ(e.bottom, c.out.bottom);
    }
}

textpages::Packed SmallLatinPage(int quarters, textpages::Layout layout = textpages::Layout::Gray8) {
    textpages::PageSpec spec;
    spec.dpi = 300;
    spec.widthInches = 3.5;
    spec.heightInches = 3.5;
    spec.seed = 11;
    return textpages::Pack(textpages::Turn(textpages::RenderPage(spec), quarters), layout);
}

/* Mode 1: no window can end the run; the vote table decides at the end. */
TEST(Pipeline, TheTableModeDecidesAfterAllPasses) {
    aotest::Log log;
    const textpages::Packed page = SmallLatinPage(1);
    int64_t angle = -2;
    ASSERT_EQ(AOEngineMain(page.data.data(), &angle, 8, page.width, page.height, page.bytesPerLine, 300, nullptr,
                           nullptr, 0, 1, 0, 0, 0, 0),
              0);
    EXPECT_EQ(angle, 11520);
    EXPECT_EQ(log.Count("Recognition success."), 0);
    EXPECT_EQ(log.Count("All process done."), 1);
    log.Clear();
    ASSERT_EQ(AOEngineMain(page.data.data(), &angle, 8, page.width, page.height, page.bytesPerLine, 300, nullptr,
                           nullptr, 0, 0, 0, 0, 0, 0),
              0);
    EXPECT_EQ(angle, 11520);
    EXPECT_EQ(log.Count("Recognition success."), 1) << "mode 0 stops at the first decisive window";
    EXPECT_EQ(log.Count("All process done."), 0);
}

/* Every allocation of a run fails once in turn, the template block's
 * included (freed before each run, so that each run builds it). The
 * allocations before the windows are analysed end the run with -4001 and
 * the line of their step; a failure inside a window's signature work only
 * skips that candidate. Nothing may stay allocated but the template block. */
TEST(Pipeline, EveryOutOfMemoryExitReleasesWhatItTook) {
    const textpages::Packed page = SmallLatinPage(0);
    for (const int aoMode : {0, 6}) {
        AOGetTemplateData(1);
        aotest::Log log(0xA0000001u); /* errors and memory accounting */
        MemoryUsage_Reset();
        const std::string layoutLine = aoMode == 6 ? "2686" : "2695";
        int exits = 0;
        bool pastExits = false;
        for (uint64_t nth = 1; nth < 60; ++nth) {
            AOGetTemplateData(1); /* every run builds the block again: the same allocations each time */
            log.Clear();
            int64_t angle = 4242;
            SetAllocationFailure(nth);
            const int64_t result = AOEngineMain(page.data.data(), &angle, 8, page.width, page.height,
                                                page.bytesPerLine, 300, nullptr, nullptr, 0, aoMode, 0, 0, 0, 0);
            const uint64_t counted = AllocationsCounted();
            SetAllocationFailure(0);
            const bool templates = AOGetTemplateData(2) != nullptr;
            EXPECT_EQ(ZekTrackedBlocks(kZekModuleOrientation), 0u) << "allocation " << nth;
            ZekFreeAllModules(); /* the registry's thread record stays until then */
            EXPECT_EQ(MemoryUsage_Current(), templates ? uint32_t(sizeof(AOPositionTemplate) * kAOTemplates + 24) : 0u)
                << "allocation " << nth << " left blocks behind";
            if (counted < nth) break;
            const std::string text = log.Text();
            if (result == 0) {
                pastExits = true;
                EXPECT_EQ(angle, 0) << "allocation " << nth;
                continue;
            }
            ASSERT_FALSE(pastExits) << "an exit after the run's buffers were all obtained: " << nth;
            ++exits;
            ASSERT_EQ(result, -4001) << "allocation " << nth;
            EXPECT_EQ(angle, 4242) << "Angle untouched";
            int lines = 0;
            for (const std::string line : {"2671", "2710", "2735", layoutLine.c_str()})
                lines += log.Count("[AOPreprocess:" + line + "] Allocate memory failed.\n");
            EXPECT_EQ(lines, 1) << "allocation " << nth << ":\n" << text;
            EXPECT_NE(text.find("[AOPreprocess:2991] AODegree = 0.000000"), std::string::npos);
            EXPECT_NE(text.find("[AO_D] \tAODegree = 0.000000"), std::string::npos);
            if (!templates) {
                EXPECT_EQ(log.Count("[AOContourPositionRecognition:429] Allocate memory failed."),
                          log.Count("[AOPreprocess:2710]"))
                    << "allocation " << nth;
            }
        }
        EXPECT_EQ(exits, 15) << "seven run buffers, the windows, the templates and six recogniser buffers";
        AOGetTemplateData(1);
        EXPECT_EQ(MemoryUsage_Current(), 0u);
    }
}

}  // namespace
