/* No C++ exception leaves the driver: an export whose C++ memory runs out
 * fails with the status pair of exhausted memory (152/2006). */
#include <gtest/gtest.h>

#include "FailingNew.h"
#include "OvrLLD.h"
#include "dbg.h"
#include "ovrobj.h"

namespace {

TEST(ExportGuard, AMemoryShortageInAnExportFillsTheStatusPair) {
    /* The device list without a started driver sets up its own log, which
     * takes C++ memory first. */
    ovrshared::TerminateDbg();
    ovrlld::SetStatusPair(0, 0);
    ovrlld::DeviceInformation* list = nullptr;
    uint32_t count = 7;
    bool thrown = false;
    uint32_t result = 1;
    vexo_test::FailNewAt(1);
    try {
        result = GetDeviceList(&list, &count, 1);
    } catch (...) {
        thrown = true;
    }
    vexo_test::FailNewAt(0);
    EXPECT_FALSE(thrown);
    EXPECT_EQ(result, 0u);
    EXPECT_EQ(ovrlld::dwStatus, 152u);
    EXPECT_EQ(ovrlld::dwStatusLong, 2006u);
    DestroyDeviceList(list);
    ovrshared::TerminateDbg();
}

/* The driver's start under a memory shortage at each of its C++
 * allocations in turn: it fails with 0 and the pair of exhausted memory,
 * until it has memory enough and starts. */
TEST(ExportGuard, TheDriverStartFailsWithZeroAtEachShortage) {
    int failures = 0;
    for (uint64_t nth = 1; nth < 200; ++nth) {
        ovrshared::TerminateDbg();
        ovrlld::SetStatusPair(0, 0);
        vexo_test::FailNewAt(nth);
        const uint32_t result = InitializeDriver();
        vexo_test::FailNewAt(0);
        if (result == 1) break;
        ++failures;
        EXPECT_EQ(result, 0u) << nth;
        EXPECT_EQ(ovrlld::dwStatus, 152u) << nth;
        EXPECT_EQ(ovrlld::dwStatusLong, 2006u) << nth;
    }
    EXPECT_GT(failures, 0);
    TerminateDriver();
    ovrshared::TerminateDbg();
}

}  // namespace
