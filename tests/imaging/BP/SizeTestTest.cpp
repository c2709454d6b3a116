/* The Group 4 size blank test: the count is the coder's own, the verdict
 * turns exactly at the reference size, the gray threshold and the log. */
#include <gtest/gtest.h>

#include <cstdio>
#include <regex>
#include <string>

#include "BP/BPBlank.h"
#include "BP/BPG4.h"
#include "BP/BPG4Coder.h"
#include "BP/BPState.h"
#include "FreshProcess.h"
#include "core/ImvaDebug.h"
#include "core/ImvaMemory.h"
#include "PageGenerator.h"
#include "TempDir.h"

namespace {

using namespace imva;
using pagegen::Bilevel;

int Judge(const uint8_t* page, int64_t w, int64_t h, uint16_t mode, uint32_t bytesPerLine, uint32_t ref) {
    NIDATA ni{};
    ni.InImage.BytesPerLine = bytesPerLine;
    ni.OutImage.RefBlankSize = ref;
    return statistics2(page, &w, &h, 300, mode, &ni);
}

/* The coder's bits of a page, end block included. */
uint64_t CodeBits(const Bilevel& page) {
    G4BitWriter out;
    EXPECT_TRUE(G4CodePage(page.data.data(), page.bytesPerLine, page.width, page.height, out));
    return out.Finish();
}

TEST(G4SizeTest, TheVerdictTurnsAtTheCodersSize) {
    const Bilevel pages[] = {pagegen::Blank(300, 8, true),        pagegen::FromRuns(10, {{9, 1}, {10}}),
                             pagegen::Noise(257, 90, 0.1, 3, 2),  pagegen::Checkerboard(120, 60, 2),
                             pagegen::TextPage(640, 300, 100, 4), pagegen::Dither(333, 41)};
    for (const Bilevel& p : pages) {
        const uint32_t size = uint32_t(CodeBits(p) / 8 + 187);
        EXPECT_EQ(Judge(p.data.data(), p.width, p.height, 1, p.bytesPerLine, size), 0);
        EXPECT_EQ(Judge(p.data.data(), p.width, p.height, 1, p.bytesPerLine, size + 1), 1);
        /* The same page as 8-bit gray (set bits 200, clear 0): binarised at 128. */
        std::vector<uint8_t> gray(size_t(p.width) * p.height);
        for (int y = 0; y < p.height; ++y)
            for (int x = 0; x < p.width; ++x) gray[size_t(y) * p.width + x] = p.White(x, y) ? 200 : 0;
        EXPECT_EQ(Judge(gray.data(), p.width, p.height, 8, 0, size), 0);
        EXPECT_EQ(Judge(gray.data(), p.width, p.height, 8, 0, size + 1), 1);
    }
}

TEST(G4SizeTest, WorkedSizes) {
    /* All white, 8 lines: 8 + 24 bits, 32 / 8 + 187 = 191. */
    const Bilevel white = pagegen::Blank(40, 8, true);
    EXPECT_EQ(Judge(white.data.data(), 40, 8, 1, white.bytesPerLine, 191), 0);
    EXPECT_EQ(Judge(white.data.data(), 40, 8, 1, white.bytesPerLine, 192), 1);
    /* Nine white and one black: 11 bits, not the 4 of VL1 and V0. */
    const Bilevel first = pagegen::FromRuns(10, {{9, 1}});
    EXPECT_EQ(CodeBits(first), 11u + 24u);
    /* No lines: 190 bytes. */
    EXPECT_EQ(Judge(white.data.data(), 40, 0, 1, white.bytesPerLine, 191), 1);
    EXPECT_EQ(Judge(white.data.data(), 40, 0, 1, white.bytesPerLine, 190), 0);
}

std::string Log(const vexo_test::TempDir& dir, const char* name = "DebugLog.Log") {
    return vexo_test::ReadFile(dir.file(name));
}

TEST(G4SizeTest, CountingStopsOnceTheSizeIsPastTheReference) {
    if (vexo_test::RunInAFreshProcess()) return;  // the log's first message of the process
    vexo_test::TempDir dir;
    DebugVarInitilize(1, dir.path().c_str());
    const Bilevel page = pagegen::Noise(200, 50, 0.3, 9);
    EXPECT_EQ(Judge(page.data.data(), 200, 50, 1, page.bytesPerLine, 187), 0);
    EXPECT_NE(Log(dir).find("Stop to Count Size!"), std::string::npos);
    /* Below 187 nothing is counted: 190 bytes, not blank. */
    EXPECT_EQ(Judge(page.data.data(), 200, 50, 1, page.bytesPerLine, 186), 0);
    const std::string sizes = Log(dir, "BlankPage_G4Size.log");
    EXPECT_NE(sizes.find("Start time:"), std::string::npos);
    EXPECT_NE(sizes.find("G4Size =\t190\tpNi->OutImage.RefBlankSize =\t186\t(It is NOT Blank)\t\n"), std::string::npos);
    const Bilevel white = pagegen::Blank(40, 8, true);
    EXPECT_EQ(Judge(white.data.data(), 40, 8, 1, white.bytesPerLine, 192), 1);
    EXPECT_NE(Log(dir, "BlankPage_G4Size.log").find("G4Size =\t191\tpNi->OutImage.RefBlankSize =\t192\t(It is Blank)"),
              std::string::npos);
    SetDebugWord(0);
}

TEST(G4SizeTest, GrayThreshold) {
    vexo_test::TempDir dir;
    DebugVarInitilize(1, dir.path().c_str());
    struct {
        std::vector<int> levels, counts;
        int th;
    } cases[] = {
        {{0, 200}, {300, 7}, 128},      /* the walk stops at 199: t = 199, too high */
        {{5, 30, 255}, {100, 50, 50}, 128}, /* no level in 31..254 */
        /* A peak at 45 over a plateau down to 31: the walk stops at 30, t = 45 - 10. */
        {{45, 44, 43, 42, 41, 40, 39, 38, 37, 36, 35, 34, 33, 32, 31, 0},
         {200, 40, 40, 40, 40, 40, 40, 40, 40, 40, 40, 40, 40, 40, 40, 100},
         35},
        {{90, 60}, {200, 100}, 89}, /* the walk stops right below the peak */
    };
    for (auto& c : cases) {
        std::vector<int> counts(256, 0);
        int n = 0;
        for (size_t k = 0; k < c.levels.size(); ++k) counts[size_t(c.levels[k])] = c.counts[k], n += c.counts[k];
        const auto gray = pagegen::FromCounts(n, 1, counts, 5);
        vexo_test::WriteFile(dir.file("DebugLog.Log"), "");
        Judge(gray.data(), n, 1, 8, 0, 1 << 20);
        EXPECT_NE(Log(dir).find("TH_Bin =" + std::to_string(c.th) + " "), std::string::npos) << c.th;
    }
    SetDebugWord(0);
}

TEST(G4SizeTest, TheSizeRouteCopiesALargeOneBitPageToGrayFirst) {
    /* Without a content-area search the copy is still made, before the size
     * test, and held through it: one allocation more than the test alone,
     * and a failure of the last one is out of memory. */
    const Bilevel p = pagegen::TextPage(640, 300, 100, 4);
    BackgroundColor(255);
    NIDATA ni{};
    ni.InImage.ScanMode = 1;
    ni.InImage.BytesPerLine = p.bytesPerLine;
    ni.OutImage.RefBlankSize = 1u << 30; /* blank by its size */
    auto decide = [&] {
        return blank_page2(p.data.data(), int(p.bytesPerLine), int(p.width), int(p.height), 300, 1, &ni, 50.0, 1.0);
    };
    SetAllocationFailure(UINT64_MAX);
    EXPECT_EQ(Judge(p.data.data(), p.width, p.height, 1, p.bytesPerLine, 1u << 30), 1);
    const uint64_t measured = AllocationsCounted();
    SetAllocationFailure(UINT64_MAX);
    EXPECT_EQ(decide(), 1);
    EXPECT_EQ(AllocationsCounted(), measured + 1);
    for (const uint64_t n : {uint64_t(1), measured + 1}) {
        SetAllocationFailure(n);
        EXPECT_EQ(decide(), 2) << n;
    }
    SetAllocationFailure(0);
}

TEST(G4SizeTest, TheSizeRouteEndsWithTheClockReading) {
    /* Every answer of the size route ends with its time line, which gives
     * the millisecond clock as it stands, not the time since the entry:
     * a small page, a large one and a depth the decision does not take. */
    vexo_test::TempDir dir;
    DebugVarInitilize(9, dir.path().c_str());
    const Bilevel small = pagegen::Blank(150, 50, true), large = pagegen::TextPage(640, 300, 100, 4);
    const struct {
        const Bilevel* page;
        uint8_t bpp;
    } cases[] = {{&small, 1}, {&large, 1}, {&large, 3}};
    for (const auto& c : cases) {
        NIDATA ni{};
        ni.InImage.ScanMode = c.bpp;
        ni.InImage.BytesPerLine = c.page->bytesPerLine;
        ni.OutImage.RefBlankSize = 20000;
        std::remove(dir.file("DebugLog.Log").c_str());
        uint64_t before = 0, after = 0;
        MGetTickCount(&before);
        blank_page2(c.page->data.data(), int(c.page->bytesPerLine), int(c.page->width), int(c.page->height), 300,
                    c.bpp, &ni, 50.0, 1.0);
        MGetTickCount(&after);
        const std::string log = vexo_test::ReadFile(dir.file("DebugLog.Log"));
        const std::regex timeLine("\\[BPblankmain:\\d+\\] Time= (\\d+) ms");
        uint64_t last = 0;
        for (auto it = std::sregex_iterator(log.begin(), log.end(), timeLine); it != std::sregex_iterator(); ++it)
            last = std::stoull((*it)[1]);
        EXPECT_GE(last, before) << int(c.bpp) << " " << c.page->width;
        EXPECT_LE(last, after) << int(c.bpp) << " " << c.page->width;
    }
    SetDebugWord(0);
}

TEST(G4SizeTest, MemoryShortageIsReported) {
    const auto gray = pagegen::FromCounts(100, 10, std::vector<int>{0, 0, 500, 500}, 2);
    SetAllocationFailure(1);
    EXPECT_EQ(Judge(gray.data(), 100, 10, 8, 0, 5000), 2);
    SetAllocationFailure(0);
}

}  // namespace
