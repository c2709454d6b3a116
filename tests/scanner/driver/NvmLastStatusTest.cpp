/* NVM steps that fail without a failed command of their own give the
 * item's last status, -2999 when none was set: a single tag written with a
 * type the driver does not know (nothing is sent), and a record header of
 * an unknown NVM version. */
#include <gtest/gtest.h>

#include "ExportSession.h"
#include "NvmAccess.h"

using namespace ovrdrv_test;

TEST(NvmLastStatus, AnUnknownTypeGivesTheItemsStatus) {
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

TEST(NvmLastStatus, AnUnknownRecordVersionGivesTheItemsStatus) {
    Profile p = vexo_emu::gen2::SentrelD110();
    p.SetInquiryBit(89, 4, false);  // the opening reads no record
    p.nvm[2] = 3;
    for (const int32_t before : {0, -2041}) {
        Session s(Link::Net, p);
        ASSERT_EQ(s.opened, 0);
        s.item()->dwStatus = before;
        uint8_t record[ovrdrv::kNvmReadBuffer];
        uint8_t version = 0;
        uint16_t length = 0;
        EXPECT_EQ(ovrdrv::InternalReadNVMData_Full(s.item(), record, &version, &length), before ? before : -2999);
    }
}
