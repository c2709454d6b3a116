/* The chain machinery: set-up, errors, buffers and the order of the stages. */
#include "StageRun.h"

using namespace ovrshared;
using namespace ovrshared_test;

namespace {

TEST(StageChain, EmptyChainHandsBackTheInput) {
    CImageProcess chain;
    ASSERT_EQ(chain.Initialize(0, nullptr), 1u);
    const Bytes strip = {1, 2, 3};
    const uint8_t* out = nullptr;
    uint32_t size = 0;
    ASSERT_EQ(chain.Process(strip.data(), 3, &out, &size), 1u);
    EXPECT_EQ(out, strip.data());
    EXPECT_EQ(size, 3u);
    EXPECT_EQ(chain.GetStageResult(0, &size, &out), 0u);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(size, 0u);
}

TEST(StageChain, UnknownOrUnimplementedStagesAreRefused) {
    const CImageProcess_Parameter_Pixel pixel = {10};
    for (uint32_t id : {1u, 24u, 40u, uint32_t(kStageTableEnd)}) {
        CImageProcess chain;
        const CImageProcess_InitializeParameter list[2] = {{kStageNoProcessing, &pixel}, {id, &pixel}};
        EXPECT_EQ(chain.Initialize(2, list), 0u) << id;
        EXPECT_EQ(chain.dwStatus, 151u);
        EXPECT_EQ(chain.dwStatusLong, 2005u);
    }
}

TEST(StageChain, StagesRunInOrderWithoutCopies) {
    /* Mirror, then pad: the padding lands on the mirrored line. */
    const CImageProcess_Parameter_HorizontalMirror mirror = {4, 1};
    const CImageProcess_Parameter_LeftRightPadding pad = {4, 1, 2, 9};
    const CImageProcess_InitializeParameter list[2] = {{kStageHorizontalMirror, &mirror},
                                                       {kStageLeftRightPadding, &pad}};
    CImageProcess chain;
    ASSERT_EQ(chain.Initialize(2, list), 1u);
    chain.Reset();
    EXPECT_EQ(Strip(chain, {1, 2, 3, 4, 5, 6, 7, 8}), (Bytes{9, 4, 3, 2, 1, 9, 9, 9, 8, 7, 6, 5, 9, 9}));
    uint32_t size = 0;
    const uint8_t* first = nullptr;
    ASSERT_EQ(chain.GetStageResult(0, &size, &first), 1u);
    EXPECT_EQ(size, 8u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(first) % 16, 0u);
    /* A strip of the same size reuses the buffers; an empty strip gives 0 bytes. */
    Strip(chain, {1, 2, 3, 4, 5, 6, 7, 8});
    const uint8_t* again = nullptr;
    chain.GetStageResult(0, &size, &again);
    EXPECT_EQ(again, first);
    EXPECT_TRUE(Strip(chain, {}).empty());
}

TEST(StageChain, RecordsAreCopiedAtSetUp) {
    CImageProcess_Parameter_G8ToLineart record = {8, 128};
    auto chain = OneStage(kStageG8ToLineart, record);
    record.bThreshold = 0;
    EXPECT_EQ(Strip(*chain, {128, 129, 0, 255, 128, 129, 0, 255}), (Bytes{0xAA}));
}

}  // namespace
