/* The analysis pipeline: the area rules, the table-decided mode, and every
 * out-of-memory exit (a failure-hook sweep over a run, the template block
 * included): -4001 with its step's line, the degree 0.0 and nothing kept
 * but a template block that was built. */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "AO/AOContourPositionRecognition.h"
#include "AO/AOMain.h"
#include "AOTestSupport.h"
#include "core/ImvaDebug.h"
#include "core/ImvaMemory.h"
#include "OrientationRun.h"
#include "TextPage.h"
#include "Zek/Zek.h"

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

/* A run replayed as the pipeline's steps read, each window analysed by the
 * library's window recogniser: the windows' own ranges, then their
 * complements, then (mode bit 3, not 1-bit) the swept ranges, and the
 * vote table's winner when no window decided. */
struct Replayed {
    std::vector<int32_t> votes = std::vector<int32_t>(360, 0);
    double degree = 0;
    int32_t mark = 0;
    int passes = 0; /* the pass that decided, 0 for none */
};

Replayed Replay(const textpages::Packed& page, int32_t dpi, uint32_t mode) {
    Replayed r;
    const int32_t code = page.bitsPerPixel == 1 ? kAOPixel1 : kAOPixel8;
    const AOArea work = AOPWorkingArea(mode, AOArea{0, 0, 0, 0}, page.width, page.height);
    const AOArea excluded = AOPExcludedArea(mode, AOArea{0, 0, 0, 0});
    int32_t step = 1, count = 0;
    AOPWindow* windows = nullptr;
    EXPECT_EQ((mode & 9) ? AOPLayoutSeamWindows(page.width, page.height, dpi, work, excluded, &step, &windows, &count)
                         : AOPLayoutWindows(page.width, page.height, dpi, work, excluded, &step, &windows, &count),
              0);
    std::vector<uint8_t> raster(kAORasterBytes), trace(kAORasterBytes);
    std::vector<AOPoint> points(kAOPointCapacity);
    std::vector<AOContour> outerStore(kAOContourCapacity), innerStore(kAOContourCapacity);
    AOPointList pointList{points.data(), 0, kAOPointCapacity};
    AOContourList outer{outerStore.data(), 0, kAOContourCapacity}, inner{innerStore.data(), 0, kAOContourCapacity};
    std::vector<int32_t> projections(kAOCandidateCapacity), profile(kAOProfileLength);
    std::vector<int32_t> pathX(kAOPathCapacity), pathY(kAOPathCapacity), rotX(kAORotatedCapacity),
        rotY(kAORotatedCapacity);
    std::vector<AOPositionCandidate> positions(kAOCandidateCapacity);
    std::vector<AOSignatureCandidate> signatures(kAOCandidateCapacity);
    AOPClearSignatureMatches();
    AOPContext ctx{};
    ctx.image = page.data.data(), ctx.width = page.width, ctx.height = page.height;
    ctx.bytesPerLine = int32_t(page.bytesPerLine), ctx.XRes = dpi, ctx.pixelCode = code, ctx.step = step;
    ctx.workLeft = work.left, ctx.workTop = work.top, ctx.workRight = work.right, ctx.workBottom = work.bottom;
    ctx.exclLeft = excluded.left, ctx.exclTop = excluded.top, ctx.exclRight = excluded.right;
    ctx.exclBottom = excluded.bottom;
    ctx.minSize = int32_t(dpi / 25.4), ctx.maxSize = int32_t((dpi * 15) / 25.4);
    ctx.voteLimit = (mode & 1) ? 10000000 : 60;
    ctx.points = &pointList, ctx.outer = &outer, ctx.inner = &inner, ctx.trace = trace.data();
    ctx.offsets = kAONeighbourOffsets, ctx.raster = raster.data(), ctx.lineDirection = -1;
    ctx.positionCandidates = positions.data(), ctx.projections = projections.data(), ctx.profile = profile.data();
    ctx.profileLength = kAOProfileLength, ctx.templates = AOGetTemplateData(0);
    ctx.pathX = pathX.data(), ctx.pathY = pathY.data(), ctx.rotatedX = rotX.data(), ctx.rotatedY = rotY.data();
    ctx.signatureCandidates = signatures.data(), ctx.votes = r.votes.data(), ctx.result = &r.degree;
    ctx.successMark = &r.mark, ctx.windows = windows;
    auto pass = [&](int number, bool own, int32_t low, int32_t high, uint8_t invert) {
        for (int32_t i = 0; i < count && !r.passes; ++i) {
            AOPWindow& w = windows[i];
            if (number == 1)
                AOPWindowThreshold(page.data.data(), page.width, page.height, dpi, code, int32_t(page.bytesPerLine),
                                   step, w.left, w.top, w.right, w.bottom, w.histogram, &w.rangeLow, &w.rangeHigh);
            ctx.windowIndex = i, ctx.invert = invert;
            ctx.rangeLow = own ? w.rangeLow : low, ctx.rangeHigh = own ? w.rangeHigh : high;
            if (AOPRecognizeWindow(&ctx) == 0) r.passes = number;
        }
    };
    pass(1, true, 0, 0, 0);
    pass(2, true, 0, 0, 1);
    if ((mode & 8) && code != kAOPixel1) {
        const bool fine = dpi > 299;
        for (int32_t high = fine ? 8 : 6; high <= (fine ? 208 : 256); high += fine ? 8 : 5) pass(3, false, -1, high, 0);
        for (int32_t low = fine ? 212 : 247; low >= (fine ? 12 : 2); low -= fine ? 8 : 5) pass(4, false, low, 256, 0);
    }
    if (r.mark == 0) {
        int32_t angle = -1;
        r.degree = AOPPickAngle(r.votes.data(), &angle) != 0 ? double(angle) : -1.0;
    }
    FreeMemoryBlock(windows);
    return r;
}

double RunDegree(const textpages::Packed& page, int32_t dpi, uint32_t mode) {
    double degree = -2;
    EXPECT_EQ(AOP_Main(page.data.data(), page.width, page.height, dpi, page.bitsPerPixel == 1 ? kAOPixel1 : kAOPixel8,
                       int32_t(page.bytesPerLine), 0, mode, AOArea{0, 0, 0, 0}, AOArea{0, 0, 0, 0}, &degree),
              0);
    return degree;
}

/* Light text on a dark block inside white margins: in every window the
 * block is the dark side of the range, a blob far too big for a character,
 * and the margins the light side; only the complement of the windows' own
 * ranges, the light side, shows the text. */
TEST(Pipeline, TheInvertedPassReadsLightTextOnADarkBlock) {
    textpages::PageSpec spec;
    spec.dpi = 300;
    spec.widthInches = spec.heightInches = 3.5;
    spec.seed = 11;
    textpages::Page page = textpages::RenderPage(spec);
    for (int y = 0; y < page.height; ++y)
        for (int x = 0; x < page.width; ++x) {
            uint8_t* p = &page.rgb[(size_t(y) * page.width + x) * 3];
            const bool block = x >= 175 && x < 875 && y >= 175 && y < 875;
            for (int k = 0; k < 3; ++k) p[k] = block ? uint8_t(255 - p[k]) : 248;
        }
    for (const int q : {0, 1}) {
        const textpages::Packed p = textpages::Pack(textpages::Turn(page, q), textpages::Layout::Gray8);
        const Replayed replay = Replay(p, 300, 0);
        ASSERT_EQ(replay.passes, 2) << "turned " << q * 90 << ": the page must be read by the complements";
        EXPECT_EQ(RunDegree(p, 300, 0), replay.degree);
        aotest::Log log;
        int64_t angle = -2;
        ASSERT_EQ(AOEngineMain(p.data.data(), &angle, 8, p.width, p.height, p.bytesPerLine, 300, nullptr, nullptr, 0, 0,
                               0, 0, 0, 0),
                  0);
        EXPECT_EQ(angle, aotools::ExpectedAngle(q)) << "turned " << q * 90;
        EXPECT_EQ(log.Count("Recognition success."), 1);
    }
}

/* Pages without text, of bars and of stripes, in the plain, table and
 * sweep modes: the degree is what the passes give, a window's or the vote
 * table's winner. Long bars and stripes reach past a character's size and
 * leave the table empty (-1); short bars and dashes are voted on, and in
 * the table mode only the table decides. */
TEST(Pipeline, TextFreeBarsAndStripesAreDecidedAsThePassesRead) {
    struct Pattern {
        const char* what;
        int period, thick, length; /* pixels at 300 dpi, across and along */
        bool vertical, voted;
    } patterns[] = {{"long vertical bars", 240, 75, 1800, true, false},
                    {"short vertical bars", 60, 12, 90, true, true},
                    {"horizontal stripes", 45, 15, 1800, false, false},
                    {"horizontal dashes", 50, 10, 70, false, true}};
    for (const auto& pt : patterns) {
        textpages::PageSpec spec;
        spec.dpi = 300;
        spec.content = textpages::Content::Blank;
        spec.widthInches = spec.heightInches = 2;
        textpages::Page page = textpages::RenderPage(spec);
        for (int y = 0; y < page.height; ++y)
            for (int x = 0; x < page.width; ++x) {
                const int across = pt.vertical ? x : y, along = pt.vertical ? y : x;
                if (across % pt.period < pt.thick && along % (pt.length + 30) < pt.length)
                    std::memset(&page.rgb[(size_t(y) * page.width + x) * 3], 20, 3);
            }
        for (const uint32_t mode : {0u, 1u, 8u})
            for (const auto layout : {textpages::Layout::Gray8, textpages::Layout::Bits1}) {
                const textpages::Packed p = textpages::Pack(page, layout);
                const Replayed replay = Replay(p, 300, mode);
                const std::string what = std::string(pt.what) + ", mode " + std::to_string(mode) + ", " +
                                         std::to_string(textpages::BitsOf(layout)) + " bits";
                EXPECT_EQ(RunDegree(p, 300, mode), replay.degree) << what;
                EXPECT_EQ(replay.degree >= 0, pt.voted) << what;
                if (mode == 1) EXPECT_EQ(replay.passes, 0) << what;
            }
    }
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
