/* The page pipes a device item owns name their storage mode in the driver
 * log when they are built: "  !!! disk mode" when the item's disk-mode limit
 * is below the pipe's minimum, "  !!! memory mode" otherwise; at debug level
 * 2 they trace each read. The pipes of the process-wide limits do neither. */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CExtPipe.h"
#include "ExportSession.h"

using namespace ovrdrv_test;
using ovrshared::CExtPipe;

namespace {

constexpr int64_t kMiB = 1 << 20;
}  // namespace

TEST(PipeModeLog, AnItemsPipeNamesItsMode) {
    Session s(Link::Net);
    ASSERT_EQ(s.opened, 0);
    {
        CExtPipe disk({2, 16 * kMiB}, 20 * kMiB, 30 * kMiB);
        ASSERT_TRUE(disk.IsFileMode());
        CExtPipe memory({2, int64_t(1) << 40}, 4 * kMiB, 30 * kMiB);
        ASSERT_FALSE(memory.IsFileMode());
        CExtPipe processWide(4 * kMiB, 30 * kMiB);
    }
    const std::string log = s.served.DriverLogText();
    EXPECT_EQ(Occurrences(log, "  !!! disk mode\r\n"), 1u);
    EXPECT_EQ(Occurrences(log, "  !!! memory mode\r\n"), 1u);
}

TEST(PipeModeLog, AnItemsPipeTracesItsReads) {
    Served served(Link::Net, vexo_emu::gen2::SentrelD110());
    vexo_test::WriteFile(served.dir().file("tmp/DrvLog/Debug.conf"),
                         "DebugLevel 2\nBufferedLog 0\nSavePath " + served.dir().path() + "/log/\n");
    ovrdrv::pTransportTable = TransportTable(Link::Net);
    ASSERT_EQ(OvrInitializeDriver(kApp), 0);
    {
        const std::vector<uint8_t> data(100, 7);
        std::vector<uint8_t> out(100);
        CExtPipe memory({2, int64_t(1) << 40}, 4 * kMiB, 30 * kMiB);
        ASSERT_EQ(memory.Write(100, data.data()), 1);
        ASSERT_EQ(memory.Read(100, out.data()), 1);
        memory.SetNoWaitRead(true);
        EXPECT_EQ(memory.Read(1, out.data()), 0);
        CExtPipe disk({2, 16 * kMiB}, 20 * kMiB, 30 * kMiB);
        ASSERT_EQ(disk.Write(100, data.data()), 1);
        ASSERT_EQ(disk.Read(100, out.data()), 1);
        CExtPipe processWide(4 * kMiB, 30 * kMiB);
        ASSERT_EQ(processWide.Write(100, data.data()), 1);
        ASSERT_EQ(processWide.Read(100, out.data()), 1);
    }
    OvrTerminateDriver(kApp);
    ovrdrv::pTransportTable = ovrdrv::IoObjects;
    const std::string log = served.DriverLogText();
    EXPECT_EQ(Occurrences(log, " Read==>\r\n"), 3u);
    EXPECT_EQ(Occurrences(log, " Read<==\r\n"), 3u);
    EXPECT_EQ(Occurrences(log, " Read Total="), 3u);
    EXPECT_EQ(Occurrences(log, " Read after read free space Total="), 2u);
    EXPECT_EQ(Occurrences(log, " Read write wait size=0\r\n"), 2u);
    EXPECT_EQ(Occurrences(log, "Not enough data for read package header!!\r\n"), 1u);
    EXPECT_EQ(Occurrences(log, " Read file from offset 0 size=100\r\n"), 1u);
    EXPECT_EQ(Occurrences(log, "+0 size=100\r\n"), 1u);  // the copy from the memory block
}
