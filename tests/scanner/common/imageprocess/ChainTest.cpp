/* The chain machinery: set-up, errors, buffers and the order of the stages. */
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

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
    // With no stage to write a buffer, the output pointer is the caller's own strip, valid just as
    // long as that strip is. There is no stage 0 either, so asking for its result fails and clears
    // both outputs.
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
        // The first entry is a valid stage, so the refusal comes from the second. The table's end
        // marker is tried as an id too: it must not match the closing row.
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
    // Stage 0's result is the mirror's own output, still 8 bytes, as padding writes to a separate
    // buffer.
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
    // Changing the caller's record after set-up must have no effect. At 128 the samples 128 and 0
    // fall on one side and 129 and 255 on the other, giving alternating bits; a threshold of 0
    // would put 128 with 129 and change the byte.
    record.bThreshold = 0;
    EXPECT_EQ(Strip(*chain, {128, 129, 0, 255, 128, 129, 0, 255}), (Bytes{0xAA}));
}

/* Stages of a test table that log their calls and fail where their record
 * says: init, reset, or the process call of that number (from 1). */
struct LoggingRecord {
    uint32_t name;
    // Process calls are counted from 1, so a failDoAt of 0 never fails.
    uint32_t failInit, failReset, failDoAt;
};

struct LoggingState : StagePrivate {
    uint32_t calls = 0;
};

// Shared by all logging stages, so the order of calls across a chain can be read from one list. A
// check clears it just before the calls it wants to see.
std::vector<std::string> g_calls;

void Called(const CImageProcess_StageInformation& s, const char* what) {
    g_calls.push_back(std::string(what) + char('A' + s.Parameter<LoggingRecord>().name));
}

void InitLogging(CImageProcess_StageInformation& s) {
    Called(s, "init ");
    // The state is attached before a possible failure, and the process call relies on finding it.
    s.pPrivateData = std::make_unique<LoggingState>();
    if (s.Parameter<LoggingRecord>().failInit) s.Fail(7, 2020);
}
void ResetLogging(CImageProcess_StageInformation& s) {
    Called(s, "reset ");
    if (s.Parameter<LoggingRecord>().failReset) s.Fail(5, 3004);
}
void DoLogging(CImageProcess_StageInformation& s) {
    Called(s, "do ");
    // The count rises before the comparison, so failDoAt = 2 fails the second strip. A third call
    // would count 3 and pass here, which means a lasting error has to be kept by the chain and not
    // by this stage. Reset does not restart the count.
    if (++s.Private<LoggingState>().calls == s.Parameter<LoggingRecord>().failDoAt) return s.Fail(178, 2007);
    if (!CImageProcess::ResizeStageBuffer(s, s.dwInputSize)) return;
    s.dwOutputSize = s.dwInputSize;
    // An empty strip skips the copy, since memcpy must not be given null pointers even for 0
    // bytes.
    if (s.dwInputSize) std::memcpy(s.pOutput, s.pInput, s.dwInputSize);
}

// The chain takes this table in place of its own when it is passed to Initialize. The
// kStageTableEnd row closes it, and the record size sits beside the id.
const CImageProcess_FunctionRow kLoggingTable[] = {
    {100, sizeof(LoggingRecord), InitLogging, ResetLogging, DoLogging},
    {kStageTableEnd, 0, nullptr, nullptr, nullptr},
};

using Calls = std::vector<std::string>;

TEST(StageChain, AFailingStageStopsTheChainAtItself) {
    const Bytes strip = {1, 2, 3, 4};
    const uint8_t* out = nullptr;
    uint32_t size = 0;
    {
        /* The second of three stages cannot start: the third is never set up. */
        const LoggingRecord records[3] = {{0, 0, 0, 0}, {1, 1, 0, 0}, {2, 0, 0, 0}};
        const CImageProcess_InitializeParameter list[3] = {{100, &records[0]}, {100, &records[1]}, {100, &records[2]}};
        g_calls.clear();
        CImageProcess chain;
        EXPECT_EQ(chain.Initialize(3, list, kLoggingTable), 0u);
        EXPECT_EQ(chain.dwStatus, 7u);
        EXPECT_EQ(chain.dwStatusLong, 2020u);
        EXPECT_EQ(g_calls, (Calls{"init A", "init B"}));
    }
    {
        /* The second stage's reset fails: the third is not reset. */
        const LoggingRecord records[3] = {{0, 0, 0, 0}, {1, 0, 1, 0}, {2, 0, 0, 0}};
        const CImageProcess_InitializeParameter list[3] = {{100, &records[0]}, {100, &records[1]}, {100, &records[2]}};
        CImageProcess chain;
        ASSERT_EQ(chain.Initialize(3, list, kLoggingTable), 1u);
        g_calls.clear();
        EXPECT_EQ(chain.Reset(), 0u);
        EXPECT_EQ(chain.dwStatus, 5u);
        EXPECT_EQ(chain.dwStatusLong, 3004u);
        EXPECT_EQ(g_calls, (Calls{"reset A", "reset B"}));
    }
    /* The second stage fails on its second strip: that strip stops there with
     * no output, and so does every later one, the error staying. */
    const LoggingRecord records[3] = {{0, 0, 0, 0}, {1, 0, 0, 2}, {2, 0, 0, 0}};
    const CImageProcess_InitializeParameter list[3] = {{100, &records[0]}, {100, &records[1]}, {100, &records[2]}};
    CImageProcess chain;
    ASSERT_EQ(chain.Initialize(3, list, kLoggingTable), 1u);
    ASSERT_EQ(chain.Reset(), 1u);
    g_calls.clear();
    ASSERT_EQ(chain.Process(strip.data(), 4, &out, &size), 1u);
    EXPECT_EQ(Bytes(out, out + size), strip);
    EXPECT_EQ(g_calls, (Calls{"do A", "do B", "do C"}));
    for (int strips = 0; strips < 2; ++strips) {
        SCOPED_TRACE(strips);
        g_calls.clear();
        // Values a failed call must overwrite: a stale pointer or size left here would look like
        // output to the caller.
        out = strip.data();
        size = 99;
        EXPECT_EQ(chain.Process(strip.data(), 4, &out, &size), 0u);
        EXPECT_EQ(out, nullptr);
        EXPECT_EQ(size, 0u);
        EXPECT_EQ(chain.dwStatus, 178u);
        EXPECT_EQ(chain.dwStatusLong, 2007u);
        ASSERT_FALSE(g_calls.empty());
        EXPECT_EQ(g_calls.front(), "do A");
        EXPECT_EQ(std::count(g_calls.begin(), g_calls.end(), "do C"), 0) << "the stages after it do not run";
    }
    // Stage 0 finished its part of the failed strip, so its 4 bytes can still be fetched, while
    // the failed stage hands back nothing.
    EXPECT_EQ(chain.GetStageResult(0, &size, &out), 1u);
    EXPECT_EQ(size, 4u);
    EXPECT_EQ(chain.GetStageResult(1, &size, &out), 0u);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(size, 0u);
}

}  // namespace
