/* A single NVM tag written with a type the driver does not know sends
 * nothing and fails with the item's last status, as a failed command does:
 * -2999 when no status was set, else that status. */
#include <gtest/gtest.h>

#include "ExportSession.h"

using namespace ovrdrv_test;

TEST(NvmTagType, AnUnknownTypeGivesTheItemsStatus) {
    for (const int32_t before : {0, -2041}) {
        Session s(Link::Net);
        ASSERT_EQ(s.opened, 0);
        s.item()->dwStatus = before;
        uint32_t value = 5;
        const size_t mark = s.Mark();
        for (const long type : {0L, 7L})
            EXPECT_EQ(OvrWriteNVMData(kApp, &s.handle, 4, type, &value, 1), before ? before : -2999) << type;
        EXPECT_EQ(s.Mark(), mark);
        s.item()->dwStatus = 0;
        EXPECT_EQ(OvrWriteNVMData(kApp, &s.handle, 4, 3, &value, 1), 0);
    }
}
