/* No C++ exception leaves the driver (both builds): an export whose C++
 * memory runs out answers KESTO_ALLOCATE_MEMORY_FAILED. */
#include <gtest/gtest.h>

#include "FailingNew.h"
#include "OvrDrv.h"
#include "OvrDrvStatus.h"

namespace {

TEST(ExportGuard, AMemoryShortageInTheDriverStartIsTheMemoryCode) {
    long result = 0;
    bool thrown = false;
    vexo_test::FailNewAt(1);
    try {
        result = OvrInitializeDriver(0);
    } catch (...) {
        thrown = true;
    }
    vexo_test::FailNewAt(0);
    EXPECT_FALSE(thrown);
    EXPECT_EQ(result, ovrdrv::kAllocateMemoryFailed);
    OvrTerminateDriver(0);
}

}  // namespace
