/* The interface's settings in process: the open's speed, package size and
 * device type, the commands with no module open, and the error texts. */
#include <gtest/gtest.h>

#include <pty.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

#include "WmkDevice.h"
#include "WmkProtocol.h"
#include "WmkSettings.h"

namespace {

TEST(OpenDevice, SetsTheSpeedAndThePackageSize) {
    const struct {
        int multiplier, sizeCode;
        speed_t speed;
        int packageSize;
    } kCases[] = {
        {6, 0, B57600, 32}, {12, 1, B115200, 64}, {1, 2, B9600, 128}, {2, 3, B19200, 256},
        {3, 5, B9600, 128},   // 28,800 is not in the speed table
        {4, -1, B38400, 128}, // 4 x 9600
    };
    for (const auto& c : kCases) {
        int master, slave;
        char name[256] = {};
        ASSERT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
        ASSERT_EQ(PeloOpenDeviceEx(nullptr, 1, name, c.multiplier, c.sizeCode), 0) << c.multiplier;
        termios t;
        tcgetattr(slave, &t);
        EXPECT_EQ(cfgetospeed(&t), c.speed) << c.multiplier;
        EXPECT_EQ(g_nPackageSize, c.packageSize) << c.sizeCode;
        EXPECT_EQ(g_nBaudRate, c.multiplier * 9600);
        EXPECT_EQ(PeloCloseDeviceEx(0), 1);
        close(master);
        close(slave);
    }
}

TEST(OpenDevice, AnUnknownTypeFailsAndStaysStored) {
    EXPECT_EQ(PeloOpenDeviceEx(nullptr, 3, "/dev/null", 6, 2), -1);
    EXPECT_EQ(gnDeviceType, 3);
    EXPECT_EQ(PeloGetImage(0, 0xFFFFFFFF), -1);
    EXPECT_EQ(PeloCloseDeviceEx(0), 0);
    /* A serial port that cannot be opened: the type stays, commands fail at
     * the send. */
    EXPECT_EQ(PeloOpenDeviceEx(nullptr, 1, "/nonexistent/tty", 6, 2), -1);
    EXPECT_EQ(gnDeviceType, 1);
    EXPECT_EQ(PeloEmpty(0, 0xFFFFFFFF), -1);
}

TEST(OpenDevice, UsbWithoutAnyDeviceFails) {
    /* No module on this machine's buses. */
    Pelo_SETPATH(4, 1);
    EXPECT_EQ(PeloOpenDeviceEx(nullptr, 0, nullptr, 0, 2), -1);
    EXPECT_EQ(PeloOpenDeviceEx(nullptr, 2, nullptr, 0, 2), -1);
    EXPECT_EQ(PeloGetImage(0, 0xFFFFFFFF), -1);
    EXPECT_EQ(PeloCloseDeviceEx(0), 1);  // the mass-storage close reports 1 also with nothing open
}

/* With no module open on any transport every command fails at the send
 * with -1 and writes none of its out values, the bulk commands before any
 * data moves. */
TEST(ClosedModule, EveryCommandFailsAtTheSendAndWritesNothing) {
    ASSERT_EQ(fdusb, nullptr);
    constexpr int kUntouched = -77;
    constexpr unsigned char kFill = 0xEE;
    constexpr unsigned a = 0xFFFFFFFF;
    for (const int type : {kDeviceUsb, kDeviceSerial, kDeviceUDisk}) {
        gnDeviceType = type;
        g_nPackageSize = 128;
        int v = kUntouched, w = kUntouched;
        std::vector<unsigned char> buf(73728, kFill);
        unsigned char* b = buf.data();
        const struct {
            const char* what;
            int result;
        } kCalls[] = {
            {"GetImage", PeloGetImage(0, a)},
            {"GenChar", PeloGenChar(0, a, 1)},
            {"Match", PeloMatch(0, a, &v)},
            {"Search", PeloSearch(0, a, 1, 0, 10, &v, &w)},
            {"RegModule", PeloRegModule(0, a)},
            {"StoreChar", PeloStoreChar(0, a, 1, 1)},
            {"LoadChar", PeloLoadChar(0, a, 1, 1)},
            {"UpChar", PeloUpChar(0, a, 1, b, &v)},
            {"DownChar", PeloDownChar(0, a, 1, b, 512)},
            {"UpImage", PeloUpImage(0, a, b, &v)},
            {"DownImage", PeloDownImage(0, a, b, 73728)},
            {"DelChar", PeloDelChar(0, a, 1, 1)},
            {"Empty", PeloEmpty(0, a)},
            {"WriteReg", PSWriteReg(a, 5, 3)},
            {"ReadParTable", PeloReadParTable(0, a, b)},
            {"Enroll", PeloEnroll(0, a, &v)},
            {"Identify", PeloIdentify(0, a, &v)},
            {"SetPwd", PeloSetPwd(0, a, b)},
            {"VfyPwd", PeloVfyPwd(0, a, b)},
            {"GetRandomData", PeloGetRandomData(0, a, b)},
            {"SetChipAddr", PeloSetChipAddr(0, a, b)},
            {"ReadInfPage", PeloReadInfPage(0, a, b)},
            {"WriteInfo", PeloWriteInfo(0, a, 1, b)},
            {"ReadInfo", PeloReadInfo(0, a, 1, b)},
            {"BurnCode", PeloBurnCode(0, a, 1, b, 100)},
            {"HighSpeedSearch", PSHighSpeedSearch(0, a, 1, 0, 10, &v)},
            {"TemplateNum", PeloTemplateNum(0, a, &v)},
            {"DoUserDefine", PeloDoUserDefine(0, a, 1, 2)},
            {"ReadIndexTable", PeloReadIndexTable(0, a, 0, b)},
            {"SetBaud", PeloSetBaud(0, a, 6)},
            {"SetSecurLevel", PeloSetSecurLevel(0, a, 3)},
            {"SetPacketSize", PeloSetPacketSize(0, a, 1)},
        };
        for (const auto& c : kCalls) EXPECT_EQ(c.result, -1) << c.what << " on type " << type;
        EXPECT_EQ(v, kUntouched) << type;
        EXPECT_EQ(w, kUntouched) << type;
        EXPECT_EQ(std::count(buf.begin(), buf.end(), kFill), long(buf.size())) << type;
        EXPECT_EQ(g_nPackageSize, 128) << type;
    }
}

TEST(Settings, TheUsbKindChoosesIdsAndEndpoints) {
    const struct {
        int kind, vendor, product, type, out;
    } kCases[] = {
        {1, 0x2109, 0x7638, 0, 0x02}, {2, 0x2109, 0x7638, 1, 0x01}, {3, 0x2109, 0x7638, 0, 0x02},
        {4, 0x0483, 0x5720, 1, 0x01},
        {5, 0x0483, 0x5720, 0, 0x02},  // another kind keeps the ids of the last
        {0, 0x0483, 0x5720, 0, 0x02},
    };
    for (const auto& c : kCases) {
        setfptype(c.kind);
        EXPECT_EQ(SU_VENDOR, c.vendor) << c.kind;
        EXPECT_EQ(SU_PRODUCT, c.product) << c.kind;
        EXPECT_EQ(fptype, c.type) << c.kind;
        EXPECT_EQ(OutEndpoint(), c.out) << c.kind;
    }
}

TEST(Settings, ModeCharLenAndDelay) {
    Pelo_MODE(1);
    EXPECT_EQ(Mode, 0x30);
    Pelo_MODE(2);
    EXPECT_EQ(Mode, 0);
    EXPECT_EQ(PeloSetCharLen(768), 0);
    int length = 0;
    EXPECT_EQ(PeloGetCharLen(&length), 0);
    EXPECT_EQ(length, 768);
    Pelo_Delaytime(1500);
    EXPECT_EQ(ttimes, 1500);
}

TEST(Err2Str, GivesEachCodesTextAndUnknownOutsideTheTable) {
    const struct {
        int code;
        const char* text;
    } kCases[] = {
        {-10, "Unknown error"},
        {-9, "Allocate memory error"},
        {-7, "Specified file is not exisit"},
        {-4, "Buffer ID outside or Invalid flash templet ID"},
        {-2, "Receive package error"},
        {-1, "Send package error"},
        {0, "Execute success"},
        {1, "Receive package error"},
        {7, "Too little fingerprint character point "},
        {14, "Module can't receive succedent package"},
        {16, "Delete templet failed "},
        {28, "Specify notepad page error "},
        {31, "Fingerprint library is full"},
        {32, "Unknown error"},
        {-313, "Unknown error"},
    };
    for (const auto& c : kCases) EXPECT_STREQ(PeloErr2Str(c.code), c.text) << c.code;
    /* One buffer, overwritten by every call. */
    char* first = PeloErr2Str(2);
    EXPECT_EQ(PeloErr2Str(3), first);
    EXPECT_STREQ(first, "Enroll finger print image error");
}

}  // namespace
