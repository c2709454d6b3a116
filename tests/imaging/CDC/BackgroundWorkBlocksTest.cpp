/* The background routines' work blocks: each release is logged at the
 * memory level (9) before the routine's exit line, the measuring routines
 * name the routines they call, and a block that cannot be had is reported
 * (-9; the background zone then finds no background) with the blocks
 * already taken given back. */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "CDC/CDCGetBackground.h"
#include "TempDir.h"
#include "core/ImvaLifecycle.h"
#include "core/ImvaMemory.h"

using namespace imva;

namespace {

constexpr int kW = 200, kH = 30;

// One table row drives both tests: name is the prefix of the routine's log lines, and run makes
// one complete call and returns its status. The tests call run several times, with and without a
// failing block, so it sets up its own outputs on each call and its inner expectations must hold
// in both situations.
struct Routine {
    const char* name;
    std::vector<const char*> lines;  // logged at level 9, each once at least
    int blocks, failure;             // blocks taken in order; status when one fails
    std::function<int()> run;
};

/* Flat backgrounds: 200 x 30 pixels of gray 200 and of colour 230. */
const std::vector<uint8_t> kGray(size_t(kW) * kH, 200);
const std::vector<uint8_t> kColour(size_t(kW) * kH * 3, 230);

// The pointers refer into px, which has to outlive them and hold kH lines of stride bytes.
std::vector<const uint8_t*> Rows(const std::vector<uint8_t>& px, int stride) {
    std::vector<const uint8_t*> rows;
    for (int y = 0; y < kH; ++y) rows.push_back(px.data() + size_t(y) * stride);
    return rows;
}

std::vector<Routine> Routines() {
    return {
        {"cdcIsLinePairsBGImage", {"In: Free memory-pnLineMem=0x"}, 1, -9,
         [] {
             int flag = -1;
             const auto rows = Rows(kGray, kW);
             const int r = cdcIsLinePairsBGImage(rows.data(), 8, 1, 0, kW, kH, kW, 300, 300, &flag);
             // Also checked when the block fails: the flag must then read 0, not the -1 set above.
             EXPECT_EQ(flag, 0);
             return r;
         }},
        {"cdcCompensateLinePairsBg", {"In: Free memory-pnLineMem=0x"}, 1, -9,
         [] {
             const std::vector<int> old(kW, 200);
             std::vector<int> line(kW, -1);
             const auto rows = Rows(kGray, kW);
             const int r = cdcCompensateLinePairsBg(old.data(), line.data(), rows.data(), 8, 1, 0, kW, kH, kW, 300,
                                                    300, 24, 11);
             // Holds for both outcomes: the flat strip measures 200 like the old line, so nothing
             // moves, and with status -9 the old line is still handed on.
             EXPECT_EQ(line, old);
             return r;
         }},
        {"cdcGetBgCompensatedLine", {"In: Free memory-pnLineMem=0x"}, 1, -9,
         [] {
             // 50 dpi is the lowest resolution accepted; 49 is refused with -2 before any
             // measuring.
             std::vector<int> line(kW, 0);
             return cdcGetBgCompensatedLine(line.data(), kW, kGray.data(), 8, 1, 0, kH, kW, 50, 50, 220);
         }},
        {"cdcGetBackground",
         {"In: Free memory-pROI=0x", "In: Free memory-pBgPosY=0x", "In: Free memory-pBgPosAvgY=0x"},
         3, 103,
         [] {
             std::vector<uint8_t> out(kGray.size(), 0);
             int height = -1;
             const int r = cdcGetBackground(kGray.data(), out.data(), kW, kH, 8, 1, 0, kW, 100, 100, 20, kW, 18, 12,
                                            &height, nullptr);
             // The flat zone reaches the wanted 20 lines; when any of the three blocks fails the
             // status is 103 and the height 0.
             EXPECT_EQ(height, r == 1 ? 20 : 0);
             return r;
         }},
        {"cdcGetWBPoint", {"In: Free memory-pHistMem=0x"}, 1, -9,
         [] {
             // Colour input is needed here, as a one-channel image is left alone with status 1.
             int cb = -1, cr = -1;
             return cdcGetWBPoint(kColour.data(), 8, 3, 1, kW, kH, kW * 3, 100, 100, &cb, &cr);
         }},
        {"cdcGetBackgroundValue",
         {"In: Free memory-pBackgroundScaled=0x", "In: Free memory-pBGEdge=0x", "cdcResize\n", "cdcGetEdges\n",
          "cdcResizeChrominance\n", "cdcGetEdgesChrominance\n"},
         2, -9,
         [] {
             // Three channels bring in the chrominance routines as well. The newline in the
             // expected lines keeps "cdcResize" from being matched by "cdcResizeChrominance".
             CdcBgValue v{};
             return cdcGetBackgroundValue(0, 1, 1, 0, 0, kColour.data(), kColour.data(), nullptr, 8, 3, 1, kW,
                                          kW * 3, kW, kW * 3, kH, 100, 100, &v);
         }},
        {"cdcGetBackgroundValueSide", {"In: Free memory-pBackgroundScaled=0x", "cdcResize\n"}, 1, -9,
         [] {
             int valid = -1, l = -1, ld = -1, r = -1, rd = -1;
             return cdcGetBackgroundValueSide(kGray.data(), nullptr, 8, 1, 0, kW, kW, kH, 100, 100, 255, &valid, &l,
                                              &ld, &r, &rd);
         }},
    };
}

// Runs once with logging at the given level and returns that run's log alone, the routine's status
// going to *status. Logging is switched off again before the file is read, so nothing carries over
// into the next run.
std::string LogOf(uint32_t level, const std::function<int()>& run, int* status) {
    vexo_test::TempDir dir;
    SetDebugMode(level, dir.path().c_str());
    *status = run();
    SetDebugMode(0, "");
    return vexo_test::ReadFile(dir.file("DebugLog.Log"));
}

}  // namespace

TEST(BackgroundWorkBlocks, ReleasesAreLoggedAtTheMemoryLevelBeforeTheExitLine) {
    for (const Routine& r : Routines()) {
        int status = 0;
        const std::string log = LogOf(9, r.run, &status);
        EXPECT_EQ(status, 1) << r.name;
        const size_t exit = log.find(std::string(r.name) + " MSGOut: 1\n");
        // Must stop here: npos is the largest size_t, so the order check below would pass for any
        // position.
        ASSERT_NE(exit, std::string::npos) << r.name;
        for (const char* line : r.lines) {
            const size_t at = log.find(std::string(r.name) + " " + line);
            EXPECT_NE(at, std::string::npos) << r.name << ": " << line;
            EXPECT_LT(at, exit) << r.name << ": " << line;
        }
        /* one level lower: no release line */
        const std::string quieter = LogOf(8, r.run, &status);
        // Searched without the routine's name, so releases by the routines it calls must stay
        // silent too.
        EXPECT_EQ(quieter.find("Free memory"), std::string::npos) << r.name;
    }
}

TEST(BackgroundWorkBlocks, ABlockThatCannotBeHadIsReported) {
    for (const Routine& r : Routines()) {
        // Each block fails in turn, so for three blocks the runs fail with none, one and two
        // already taken.
        for (int nth = 1; nth <= r.blocks; ++nth) {
            int status = 0;
            // Makes the nth block request fail; 0 afterwards turns this off, so that the next run
            // starts undisturbed.
            SetAllocationFailure(uint64_t(nth));
            const std::string log = LogOf(1, r.run, &status);
            SetAllocationFailure(0);
            EXPECT_EQ(status, r.failure) << r.name << " block " << nth;
            // The error line has to appear even at level 1, under the name of the routine that
            // wanted the block; the size after the equals sign is left open.
            EXPECT_NE(log.find(std::string(r.name) + " Error!! - Memory allocated. AllocatedSize="), std::string::npos)
                << r.name << " block " << nth;
        }
    }
}
