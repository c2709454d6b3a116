/* The page pipes a device item owns name their storage mode in the driver
 * log when they are built: "  !!! disk mode" when the item's disk-mode limit
 * is below the pipe's minimum, "  !!! memory mode" otherwise. The pipes of
 * the process-wide limits do not. */
#include <gtest/gtest.h>

#include <string>

#include "CExtPipe.h"
#include "ExportSession.h"

using namespace ovrdrv_test;
using ovrshared::CExtPipe;

namespace {

constexpr int64_t kMiB = 1 << 20;

size_t Count(const std::string& text, const std::string& line) {
    size_t n = 0;
    for (size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1)) ++n;
    return n;
}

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
    EXPECT_EQ(Count(log, "  !!! disk mode\r\n"), 1u);
    EXPECT_EQ(Count(log, "  !!! memory mode\r\n"), 1u);
}
