/* The one-side erosion's work blocks: each release is logged at the memory
 * level (9), in order and before the exit line, the out-of-image block only
 * when the caller gives no out-of-image depth; a block that cannot be had is
 * reported (-9) with the blocks already taken given back and the page left
 * alone. */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CDC/CDCDocProcess.h"
#include "TempDir.h"
#include "core/ImvaLifecycle.h"
#include "core/ImvaMemory.h"

namespace {

const int kRgb[3] = {0, 1, 2};
constexpr int kW = 300, kH = 200;

/* A gray page of 230 with a dark band of 30 rows along its top side, at 200 dpi. */
std::vector<uint8_t> BandedPage() {
    std::vector<uint8_t> px(size_t(kW) * kH, 230);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < kW; ++x) px[size_t(y) * kW + x] = 20;
    return px;
}

imva::CdcSideErosion TopSide(std::vector<uint8_t>& px, const int* out) {
    imva::CdcSideErosion s;
    s.edge = px.data();
    s.offsets = kRgb;
    s.out = out;
    s.lines = kW;
    s.lineStep = 1;
    s.inStep = kW;
    s.extent = kH;
    s.M = 40, s.ML = 40, s.e1 = 2, s.K = 24, s.Q = 24, s.R14 = 28, s.b0 = 2, s.S4 = 8, s.c0 = 6, s.h2 = 4;
    s.G6 = 120, s.I1 = 200, s.d = 2, s.s4 = 8, s.r4 = 8, s.h2f = 4;
    return s;
}

std::string Eroded(uint32_t level, std::vector<uint8_t>& px, const int* out, int* status) {
    vexo_test::TempDir dir;
    imva::SetDebugMode(level, dir.path().c_str());
    *status = imva::cdcErodeDarkBorderIndep(TopSide(px, out));
    imva::SetDebugMode(0, "");
    return vexo_test::ReadFile(dir.file("DebugLog.Log"));
}

const char* const kReleases[] = {"pbyPLOIMem", "pnBorderMem", "pnDPadLineMem", "pnDoGetPadMem"};

}  // namespace

TEST(ErodeSideBlocks, ReleasesAreLoggedInOrderBeforeTheExitLine) {
    const std::vector<int> out(kW, 0);
    for (const bool given : {false, true}) {
        std::vector<uint8_t> px = BandedPage();
        int status = 0;
        const std::string log = Eroded(9, px, given ? out.data() : nullptr, &status);
        ASSERT_EQ(status, 1);
        EXPECT_GE(px[size_t(10) * kW + 150], 224); /* the band was repainted */
        const size_t exit = log.find("cdcErodeDarkBorderIndep MSGOut: 1\n");
        ASSERT_NE(exit, std::string::npos);
        size_t last = 0;
        for (const char* block : kReleases) {
            const size_t at = log.find(std::string("cdcErodeDarkBorderIndep In: Free memory-") + block + "=0x");
            if (given && std::string(block) == "pnBorderMem") {
                EXPECT_EQ(at, std::string::npos);
                continue;
            }
            ASSERT_NE(at, std::string::npos) << block << " given=" << given;
            EXPECT_GT(at, last) << block;
            EXPECT_LT(at, exit) << block;
            last = at;
        }
        /* one level lower: no release line */
        px = BandedPage();
        EXPECT_EQ(Eroded(8, px, nullptr, &status).find("Free memory"), std::string::npos);
    }
}

TEST(ErodeSideBlocks, ABlockThatCannotBeHadIsReported) {
    for (uint64_t nth = 1; nth <= 4; ++nth) {
        std::vector<uint8_t> px = BandedPage();
        const std::vector<uint8_t> before = px;
        int status = 0;
        imva::SetAllocationFailure(nth);
        const std::string log = Eroded(9, px, nullptr, &status);
        imva::SetAllocationFailure(0);
        EXPECT_EQ(status, -9) << nth;
        EXPECT_NE(log.find("cdcErodeDarkBorderIndep Error!! - Memory allocated. AllocatedSize="), std::string::npos)
            << nth;
        EXPECT_NE(log.find("cdcErodeDarkBorderIndep MSGOut: -9\n"), std::string::npos) << nth;
        /* the blocks taken before the failing one are given back */
        for (uint64_t k = 0; k < 4; ++k)
            EXPECT_EQ(log.find(std::string("In: Free memory-") + kReleases[k] + "=0x") != std::string::npos, k + 1 < nth)
                << nth << " " << kReleases[k];
        EXPECT_EQ(px, before) << nth;
    }
}
