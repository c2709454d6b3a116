/* The background raster: its read at the background's width, each side of a
 * two-sided scan through its own stages, and a rear for which the model
 * gives none kept as read. */
#include <gtest/gtest.h>

#include "BackgroundJob.h"

using namespace ovrdrv;
using vexo_test::BackgroundJob;

namespace {

/* A model that gives stages for the front background and none for the rear. */
class FrontStagesOnly : public CScanner {
public:
    using CScanner::CScanner;
    uint32_t GetImageProcessVariable(uint32_t kind, uint32_t* count, CImageProcess_InitializeParameter** list) override {
        if (kind != 3) return CScanner::GetImageProcessVariable(kind, count, list);
        *count = 0;
        *list = nullptr;
        return 0;
    }
};

/* 66 pixels over a background of 64. The two reads differ by 100 in every
 * byte, so a rear scaled like the front is the front plus 100. */
template <class Model>
void ExpectTwoSides(bool rearAsRead) {
    BackgroundJob<Model> job(4, 66);
    uint32_t count = 0;
    CImageProcess_InitializeParameter* list = nullptr;
    job.model->GetImageProcessVariable(2, &count, &list);
    ASSERT_GT(count, 0u) << "the model gives no background stages";
    EXPECT_EQ(GetBackgroundToBuffer(&job.item), 1);
    ASSERT_EQ(job.io.reads.size(), 2u);
    EXPECT_EQ(job.io.types, (std::vector<uint16_t>{0x9B, 0x9B}));
    EXPECT_EQ(job.io.reads[1].size(), 128u);
    ASSERT_NE(job.item.pBackgroundFront, nullptr);
    ASSERT_EQ(job.item.pBackgroundRear, job.item.pBackgroundFront + job.side);
    EXPECT_EQ(job.item.blBackgroundHaveError, 0);
    const std::vector<uint8_t> front = job.Side(job.item.pBackgroundFront), rear = job.Side(job.item.pBackgroundRear);
    std::vector<uint8_t> scaled(front), asRead(job.io.reads[1]);
    for (uint8_t& b : scaled) b = uint8_t(b + 100);
    asRead.resize(job.side, 0);  // 128 bytes read into a side of 132
    ASSERT_NE(scaled, asRead);
    EXPECT_EQ(rear, rearAsRead ? asRead : scaled);
}

TEST(BackgroundRaster, EachSideTakesItsOwnStages) { ExpectTwoSides<CScanner>(false); }

TEST(BackgroundRaster, ARearWithoutStagesIsKeptAsRead) { ExpectTwoSides<FrontStagesOnly>(true); }

/* Without feature 19 the background is the sensor's width (inquiry bytes
 * 24-26, 2550 pixels) at the scan's resolution over the base resolution
 * (bytes 16-17, 300, most significant byte first), rounded down to the
 * boundary of 8: two lines of 2544 bytes, scaled to the scan's 64 pixels. */
TEST(BackgroundRaster, WithoutFeature19TheReadIsTheSensorsWidth) {
    BackgroundJob<> job(1, 64, false);
    EXPECT_EQ(GetBackgroundToBuffer(&job.item), 1);
    ASSERT_EQ(job.io.reads.size(), 1u);
    ASSERT_EQ(job.io.reads[0].size(), 2u * 2544);
    ASSERT_NE(job.item.pBackgroundFront, nullptr);
    EXPECT_EQ(job.item.blBackgroundHaveError, 0);
    const std::vector<uint8_t> front = job.Side(job.item.pBackgroundFront);
    EXPECT_EQ(front[0], job.io.reads[0][0]);
    EXPECT_EQ(front[64], job.io.reads[0][2544]);
}

}  // namespace
