/* The background read when memory runs out: a raster or a stage chain that
 * cannot be allocated leaves no raster (size 0, no error), a stage that
 * cannot set itself up leaves a zeroed raster with the error set; either
 * way the step completes, reads nothing and the next call reads again. */
#include <gtest/gtest.h>

#include <vector>

#include "BackgroundJob.h"
#include "FailingNew.h"

using namespace ovrdrv;
using vexo_test::BackgroundJob;

namespace {

TEST(BackgroundGuard, AChainThatCannotBeAllocatedLeavesNoRaster) {
    enum Outcome { kNoRaster, kZeroed };
    /* The nothrow allocations of a two-sided read in turn: the raster, the
     * front chain and its scale stage's state, the rear chain and its. */
    const struct {
        const char* name;
        uint64_t nth;
        Outcome outcome;
    } cases[] = {
        {"raster", 1, kNoRaster},      {"front chain", 2, kNoRaster}, {"front stage", 3, kZeroed},
        {"rear chain", 4, kNoRaster},  {"rear stage", 5, kZeroed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BackgroundJob<> job(4, 66);
        vexo_test::FailNothrowNewAt(c.nth);
        EXPECT_EQ(GetBackgroundToBuffer(&job.item), 1);
        vexo_test::FailNothrowNewAt(0);
        CScannerManagerScannerItem& it = job.item;
        EXPECT_TRUE(job.io.reads.empty());
        EXPECT_EQ(it.blIsBackgroundComplete, 1);
        EXPECT_EQ(it.dwBackgroundResolution, 300u);
        EXPECT_EQ(it.dwBackgroundMethod, 4u);
        if (c.outcome == kNoRaster) {
            EXPECT_EQ(it.pBackgroundFront, nullptr);
            EXPECT_EQ(it.pBackgroundRear, nullptr);
            EXPECT_EQ(it.dwBackgroundSizeOneSide, 0u);
            EXPECT_EQ(it.blBackgroundHaveError, 0);
        } else {
            ASSERT_NE(it.pBackgroundFront, nullptr);
            EXPECT_EQ(it.dwBackgroundSizeOneSide, job.side);
            EXPECT_EQ(std::vector<uint8_t>(it.pBackgroundFront, it.pBackgroundFront + 2 * job.side),
                      std::vector<uint8_t>(2 * job.side, 0));
            EXPECT_EQ(it.blBackgroundHaveError, 1);
        }
        EXPECT_EQ(GetBackgroundToBuffer(&job.item), 1);
        EXPECT_EQ(job.io.reads.size(), 2u);
        EXPECT_NE(it.pBackgroundFront, nullptr);
        EXPECT_EQ(it.dwBackgroundSizeOneSide, job.side);
        EXPECT_EQ(it.blBackgroundHaveError, 0);
    }
}

}  // namespace
