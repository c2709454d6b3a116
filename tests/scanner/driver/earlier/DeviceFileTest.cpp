/* The earlier build's reader of the scanner service's device file (through
 * JsonLookup): which files give a device and what its fields read, and
 * where its messages go. */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "DriverTestSupport.h"
#include "NuvikDeviceFile.h"
#include "OvrDrv.h"
#include "TempDir.h"

using ovrdrv::NuvikDevice;

namespace {

bool ReadFile(const std::string& text, NuvikDevice* d) {
    static vexo_test::TempDir home;
    setenv("HOME", home.path().c_str(), 1);
    std::system(("mkdir -p '" + home.path() + "/Documents/Nuvik'").c_str());
    FILE* f = std::fopen((home.path() + "/Documents/Nuvik/Nuvik.json").c_str(), "wb");
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
    return ovrdrv::ReadNuvikDeviceFile(d);
}

std::string File(const std::string& vid, const std::string& serial = "\"AB12\"", const std::string& sep = "\n ") {
    return "{" + sep + "\"VendorName\": \"VEXO\"," + sep + "\"ProductName\": \"Rm120\"," + sep + "\"SerialNo\": " +
           serial + "," + sep + "\"VID\": " + vid + "," + sep + "\"PID\": \"2D2A\"," + sep +
           "\"IpAddr\": \"127.0.0.1\"," + sep + "\"ScSiPort\": 70000," + sep + "\"DeviceType\": 1\n}\n";
}

}  // namespace

TEST(EarlierDeviceFile, HexadecimalIdsEvenAsNumbersAndTheLowBitsOfThePort) {
    const struct {
        std::string vid;
        uint16_t want;
    } cases[] = {{"\"0x1A2B\"", 0x1A2B}, {"\"1A2B\"", 0x1A2B}, {"1592", 0x1592}, {"\"0638\"", 0x0638}};
    for (const auto& c : cases) {
        NuvikDevice d;
        ASSERT_TRUE(ReadFile(File(c.vid), &d)) << c.vid;
        EXPECT_EQ(d.vid, c.want) << c.vid;
        EXPECT_EQ(d.pid, 0x2D2A);
        EXPECT_EQ(d.port, 4464);  // 70000 in 16 bits
        EXPECT_EQ(d.deviceType, 1);
        EXPECT_EQ(d.serialNo, "AB12");
        EXPECT_EQ(d.ipAddr, "127.0.0.1");
    }
}

TEST(EarlierDeviceFile, FilesThatGiveNoDevice) {
    const std::string refused[] = {
        "",                                    // empty
        "{}",                                  // VendorName missing
        "\n\n",                                // no document
        File("\"0638\"", "\"AB12\"", "\n\t"),  // tabs are not white space here
        File("\"0638\"", "\"AB12\"", "\r\n "),  // nor carriage returns
        File("\"0638\"", "\"\""),              // an empty serial number
        File("\"0638\"", "\"../x\""),          // a serial number that names a path
        File("\"0638\"", "\"" + std::string(128, 'S') + "\""),  // longer than its record field
        [] {  // an address that is not IPv4
            std::string t = File("\"0638\"");
            return t.replace(t.find("127.0.0.1"), 9, "localhost");
        }(),
        File("\"0638\"") + std::string(ovrdrv::kMaxFileSize + 1 - File("\"0638\"").size(), ' '),  // over 64 KiB
    };
    for (const std::string& text : refused) {
        NuvikDevice d;
        EXPECT_FALSE(ReadFile(text, &d)) << text;
    }
    NuvikDevice whole;
    EXPECT_TRUE(ReadFile(File("\"0638\"") + std::string(ovrdrv::kMaxFileSize - File("\"0638\"").size(), ' '), &whole))
        << "a file of 64 KiB";
    unsetenv("HOME");
    NuvikDevice d;
    EXPECT_FALSE(ovrdrv::ReadNuvikDeviceFile(&d));
}

/* A front end may write the scanned image to the standard output: the
 * reader's messages and the lookup's own go to the driver log. */
TEST(EarlierDeviceFile, TheMessagesGoToTheDriverLogNotTheStandardOutput) {
    vexo_test::TempDir dir;
    ovrdrv_test::EnableDriverLog(dir);
    unsetenv("HOME");  // no device file for the driver start's device lists
    ASSERT_EQ(OvrInitializeDriver(0), 0);
    testing::internal::CaptureStdout();
    NuvikDevice d;
    const bool read = ReadFile("{}", &d);
    const std::string out = testing::internal::GetCapturedStdout();
    OvrTerminateDriver(0);
    EXPECT_FALSE(read);
    EXPECT_EQ(out, "");
    const std::string log = ovrdrv_test::DriverLog(dir);
    EXPECT_NE(log.find("GetCheck: key not found...VendorName"), std::string::npos) << log;
    EXPECT_NE(log.find(" jsonParser Error Get - VendorName"), std::string::npos) << log;
}
