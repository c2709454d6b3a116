/* A MICR packet of a page: the record and the cheque line are kept with the
 * page, and the driver log names the record and the line's length but never
 * the line itself (it carries account numbers). */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "CExtPipe.h"
#include "ExportSession.h"
#include "PipePacket.h"
#include "ReadPipes.h"

using namespace ovrdrv_test;

TEST(OvrMicrLog, TheChequeLineIsKeptButNotLogged) {
    Session s(Link::Net);
    ASSERT_EQ(s.opened, 0);
    ASSERT_GT(ovrshared::gdwDebugLevel, 0u);
    std::vector<uint8_t> payload(ovrdrv::kMicrPayloadSize, 0);
    payload[0] = 7;   // record number
    payload[4] = 2;   // font type
    const std::string line = "C123456789C A987654321A 0042";
    std::memcpy(payload.data() + 24, line.data(), line.size());
    ovrshared::CExtPipe pipe(1 << 20, 1 << 20);
    ASSERT_EQ(pipe.Write(uint32_t(payload.size()), payload.data()), 1);
    ovrdrv::CScannerManagerScannerItem* item = s.item();
    ovrdrv::ReadMicr(item, &pipe);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(item->bMicrDataBuffer), line.size()), line);
    const std::string log = s.served.DriverLogText();
    EXPECT_NE(log.find("AP get micr data \r\n"), std::string::npos) << log;
    EXPECT_NE(log.find("RecordNo=7\r\n"), std::string::npos);
    EXPECT_NE(log.find("FontType=2\r\n"), std::string::npos);
    EXPECT_NE(log.find("Dump micr data (80 bytes)\r\n"), std::string::npos);
    EXPECT_EQ(log.find("123456789"), std::string::npos);
    EXPECT_EQ(log.find("31 32 33 34"), std::string::npos);
}
