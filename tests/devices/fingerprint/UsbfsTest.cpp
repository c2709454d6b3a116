/* The usbfs layer against the emulated USB module: the tree searched, the
 * timed transfer in blocks of 4096 bytes, the untimed one as one URB, and
 * the endpoint numbers. */
#include <gtest/gtest.h>

#include "FingerRig.h"

using namespace finger_test;

namespace {

std::string Joined(const Line& words) {
    std::string s;
    for (const std::string& w : words) s += (s.empty() ? "" : " ") + w;
    return s;
}

/* The image upload's command package: the module then has 73,728 bytes for
 * endpoint 0x81. */
const char kUpImage[] = "EF01FFFFFFFF0100030A000E";

std::vector<std::string> InSizes(FingerModule& m) {
    std::vector<std::string> out;
    for (const std::string& l : LogLines(m, "bulk 81 ")) out.push_back(l.substr(8));
    return out;
}

TEST(Usbfs, TheProcTreeOfPathStyleZeroIsAbsentHere) {
    Rig rig({Channel::Usb, 1});
    const std::vector<Line> lines =
        rig.Run({"setpath", "1", "0", "open", "0", "-", "0", "2", "setpath", "1", "1", "open", "0", "-", "0", "2",
                 "close"},
                false);
    ASSERT_EQ(rig.status(), 0);
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(Joined(lines[1]), "open -1");
    EXPECT_EQ(Joined(lines[3]), "open 0");
    EXPECT_EQ(Joined(lines[4]), "close 1");
}

TEST(Usbfs, TimedReadsGoInBlocksOf4096AndEndAtAShortBlock) {
    vexo_finger_emu::ModuleOptions o;
    o.faults = {vexo_finger_emu::ParseFault("cut:16000@2/data:1")};
    Rig rig({Channel::Usb, 1}, o);
    const std::vector<Line> lines =
        rig.Run({"setpath", "1", "1", "pusb-open", "2109", "7638", "pusb-write", "02", kUpImage, "1000", "pusb-read",
                 "81", "10000", "1000", "pusb-read", "01", "4096", "1000", "pusb-write", "02", kUpImage, "1000",
                 "pusb-read", "81", "10000", "1000", "pusb-read", "81", "10000", "1000", "pusb-close"},
                false);
    ASSERT_EQ(rig.status(), 0);
    ASSERT_EQ(lines.size(), 9u);
    EXPECT_EQ(Joined(lines[1]), "pusb-open 0");
    EXPECT_EQ(Joined(lines[2]), "pusb-write 12");
    EXPECT_EQ(Joined(lines[3]), "pusb-read 10000");
    /* A record made for endpoint 0x01 reads from 0x81. */
    EXPECT_EQ(Joined(lines[4]), "pusb-read 4096");
    /* The second upload stops after 16,000 bytes: a read of 10,000, then one
     * whose second block comes short (1,904 bytes) and ends it at 6,000. */
    EXPECT_EQ(Joined(lines[6]), "pusb-read 10000");
    EXPECT_EQ(Joined(lines[7]), "pusb-read 6000");
    EXPECT_EQ(InSizes(rig.module()), (std::vector<std::string>{"4096", "4096", "1808", "4096", "4096", "4096", "1808",
                                                               "4096", "4096"}));
}

TEST(Usbfs, ATimeOutOfZeroMovesTheWholeLengthInOneUrb) {
    Rig rig({Channel::Usb, 1});
    const std::vector<Line> lines = rig.Run({"setpath", "1", "1", "pusb-open", "2109", "7638", "pusb-write", "02",
                                             kUpImage, "0", "pusb-read", "81", "20000", "0", "pusb-close"},
                                            false);
    ASSERT_EQ(rig.status(), 0);
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(Joined(lines[2]), "pusb-write 12");
    EXPECT_EQ(Joined(lines[3]), "pusb-read 20000");
    EXPECT_EQ(InSizes(rig.module()), std::vector<std::string>{"20000"});
}

TEST(Usbfs, WritesToAnEndpointTheDeviceLacksFail) {
    Rig rig({Channel::Usb, 1});  // bulk OUT 0x02
    const std::vector<Line> lines = rig.Run(
        {"setpath", "1", "1", "pusb-open", "2109", "7638", "pusb-write", "01", kUpImage, "1000", "pusb-close"}, false);
    ASSERT_EQ(rig.status(), 0);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_LT(std::stoi(lines[2][1]), 0);
    EXPECT_EQ(LogLines(rig.module(), "bulk 01 12 refused").size(), 1u);
}

TEST(Usbfs, TheSearchTakesOnlyTheIdsAskedFor) {
    Rig rig({Channel::Usb, 4});  // 0483:5720
    const std::vector<Line> lines =
        rig.Run({"setpath", "1", "1", "pusb-open", "2109", "7638", "pusb-open", "0483", "5720", "pusb-close"}, false);
    ASSERT_EQ(rig.status(), 0);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(Joined(lines[1]), "pusb-open -1");
    EXPECT_EQ(Joined(lines[2]), "pusb-open 0");
}

}  // namespace
