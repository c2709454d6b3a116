/* The device list of both builds when memory runs out: wherever the
 * enumeration or the list building fails, the list is null, the count 0
 * and the result the memory code, never a success; nothing is left
 * allocated (LeakSanitizer checks at the end). */
#include <gtest/gtest.h>

#include <type_traits>

#include "FailingNew.h"
#include "OvrDrv.h"
#include "OvrDrvStatus.h"

namespace {

// The count is 32 bits wide in the earlier build and a long in the later one.
template <typename Count>
Count CountOf(long (*)(DWORD, DEVLIST**, Count*));
using DeviceCount = decltype(CountOf(&OvrGetDeviceList));

TEST(ExportGuard, EveryMemoryShortageInTheDeviceListIsTheMemoryCode) {
    bool listed = false;
    for (uint64_t nth = 1; nth < 1000 && !listed; ++nth) {
        SCOPED_TRACE(nth);
        DEVLIST* list = nullptr;
        DeviceCount count = 7;
        vexo_test::FailNewAt(nth);
        const long result = OvrGetDeviceList(0, &list, &count);
        vexo_test::FailNewAt(0);
        if (result == 0) {
            listed = true;  // the nth allocation came after the list was made
            EXPECT_GT(nth, 1u);
            if (list) OvrMemFree(0, list);
            continue;
        }
        EXPECT_EQ(result, ovrdrv::kAllocateMemoryFailed);
        EXPECT_EQ(count, DeviceCount(0));
        EXPECT_EQ(list, nullptr);
    }
    EXPECT_TRUE(listed);
    OvrTerminateDriver(0);
}

}  // namespace
