/* The usbfs requests in process, on a plain file posing as a device file,
 * with the system's ioctl wrapped (this binary is linked with
 * --wrap=ioctl): a request that a signal interrupts is issued again only
 * when it is a bulk transfer or a URB; every other request gives its
 * failure at once; no device, no request. Against control and bulk
 * transfers answered here: the timed transfer's blocks, the USB transfers'
 * announcements and bulk steps, the mass-storage command block and control
 * transfer. */
#include <gtest/gtest.h>

#include <linux/usbdevice_fs.h>
#include <sys/ioctl.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "TempDir.h"
#include "WmkDevice.h"
#include "pusb-linux.h"

namespace {

int interruptions = 0;  // how many of the next requests a signal interrupts
int requests = 0;

/* While answering: USBDEVFS_CONTROL and USBDEVFS_BULK end here with the
 * next of their results (the last one repeats; kWhole moves the whole
 * block, a negative result fails with ETIMEDOUT), and each transfer is
 * kept, a bulk one with the bytes it carried out. */
constexpr int kWhole = 1 << 30;
bool answering = false;
std::vector<int> controlResults, bulkResults;
std::vector<usbdevfs_ctrltransfer> controls;
struct Bulk {
    unsigned ep, len, timeout;
    std::vector<unsigned char> out;
};
std::vector<Bulk> bulks;

int Next(const std::vector<int>& results, size_t done, unsigned len) {
    const int r = results[std::min(done, results.size()) - 1];
    if (r < 0) errno = ETIMEDOUT;
    return r < 0 ? -1 : std::min(r, int(len));
}

void Answer(std::vector<int> control, std::vector<int> bulk) {
    answering = true;
    controlResults = std::move(control);
    bulkResults = std::move(bulk);
    controls.clear();
    bulks.clear();
}

}  // namespace

extern "C" int __real_ioctl(int fd, unsigned long request, ...);
extern "C" int __wrap_ioctl(int fd, unsigned long request, ...) {
    va_list args;
    va_start(args, request);
    void* arg = va_arg(args, void*);
    va_end(args);
    ++requests;
    if (interruptions > 0) {
        --interruptions;
        errno = EINTR;
        return -1;
    }
    if (answering && request == USBDEVFS_CONTROL) {
        const auto* t = static_cast<usbdevfs_ctrltransfer*>(arg);
        controls.push_back(*t);
        return Next(controlResults, controls.size(), t->wLength);
    }
    if (answering && request == USBDEVFS_BULK) {
        const auto* t = static_cast<usbdevfs_bulktransfer*>(arg);
        const auto* data = static_cast<const unsigned char*>(t->data);
        bulks.push_back({t->ep, t->len, t->timeout, {}});
        if (!(t->ep & 0x80)) bulks.back().out.assign(data, data + t->len);
        return Next(bulkResults, bulks.size(), t->len);
    }
    return __real_ioctl(fd, request, arg);
}

namespace {

TEST(UsbfsRequests, OnlyBulkTransfersAreIssuedAgainAfterASignal) {
    vexo_test::TempDir dir;
    vexo_test::WriteFile(dir.file("001"), std::string(18, '\0'));
    pusb_device_t dev = pusb_open(dir.file("001").c_str());
    ASSERT_NE(dev, nullptr);
    pusb_endpoint_t ep = pusb_endpoint_open(dev, 0x02);
    ASSERT_NE(ep, nullptr);
    unsigned char bytes[4] = {1, 2, 3, 4};
    const struct {
        const char* what;
        int (*request)(pusb_device_t, pusb_endpoint_t, unsigned char*);
        int issued, error;
    } cases[] = {
        {"claim", [](pusb_device_t d, pusb_endpoint_t, unsigned char*) { return pusb_claim_interface(d, 0); }, 1, EINTR},
        {"control",
         [](pusb_device_t d, pusb_endpoint_t, unsigned char* b) { return pusb_control_msg(d, 0xC0, 1, 0, 0, b, 2, 500); },
         1, EINTR},
        {"reset", [](pusb_device_t d, pusb_endpoint_t, unsigned char*) { return pusb_reset(d); }, 1, EINTR},
        {"pass-through",
         [](pusb_device_t d, pusb_endpoint_t, unsigned char*) { return pusb_ioctl(d, 0, 0, nullptr); }, 1, EINTR},
        /* Issued again: the plain file then refuses the request itself. */
        {"timed bulk",
         [](pusb_device_t, pusb_endpoint_t e, unsigned char* b) { return pusb_endpoint_write(e, b, 4, 1000); }, 2, ENOTTY},
        {"URB", [](pusb_device_t, pusb_endpoint_t e, unsigned char* b) { return pusb_endpoint_read(e, b, 4, 0); }, 2,
         ENOTTY},
    };
    for (const auto& c : cases) {
        interruptions = 1;
        requests = 0;
        errno = 0;
        EXPECT_EQ(c.request(dev, ep, bytes), -1) << c.what;
        EXPECT_EQ(errno, c.error) << c.what;
        EXPECT_EQ(requests, c.issued) << c.what;
    }
    interruptions = 0;
    pusb_endpoint_close(ep);
    pusb_close(dev);
}

/* Up to ten attempts of the 31-byte block with index 0 and 500 ms, until
 * one moves at least 2 bytes: then 1, after ten failures 0. */
TEST(MassStorageControl, TriesTheBlockTenTimesUntilTwoBytesMove) {
    vexo_test::TempDir dir;
    vexo_test::WriteFile(dir.file("001"), std::string(18, '\0'));
    fdusb = pusb_open(dir.file("001").c_str());
    ASSERT_NE(fdusb, nullptr);
    unsigned char block[kCbwSize] = {'U', 'S', 'B', 'C'};
    const struct {
        std::vector<int> results;
        int result;
        size_t attempts;
    } kCases[] = {
        {{31}, 1, 1},
        {{-1, 1, 1, 2}, 1, 4},
        {{-1, -1, -1, -1, -1, -1, -1, -1, -1, 2}, 1, 10},
        {{-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 2}, 0, 10},
        {{1}, 0, 10},
    };
    for (const auto& c : kCases) {
        Answer(c.results, {kWhole});
        EXPECT_EQ(SendCtrlPackageUDisk(0x21, 0xFF, 0x1234, block), c.result) << c.attempts;
        ASSERT_EQ(controls.size(), c.attempts);
        for (const usbdevfs_ctrltransfer& t : controls) {
            EXPECT_EQ(t.bRequestType, 0x21);
            EXPECT_EQ(t.bRequest, 0xFF);
            EXPECT_EQ(t.wValue, 0x1234);
            EXPECT_EQ(t.wIndex, 0);
            EXPECT_EQ(t.wLength, 31);
            EXPECT_EQ(t.timeout, 500u);
            EXPECT_EQ(t.data, block);
        }
    }
    answering = false;
    pusb_close(fdusb);
    fdusb = nullptr;
}

/* Without a device record no request is issued: every call fails as a
 * failed request would, with -1. */
TEST(UsbfsRequests, NoDeviceNoRequest) {
    unsigned char b[4] = {};
    requests = 0;
    EXPECT_EQ(pusb_close(nullptr), -1);
    EXPECT_EQ(pusb_control_msg(nullptr, 0xC0, 1, 0, 0, b, 2, 500), -1);
    EXPECT_EQ(pusb_set_configuration(nullptr, 1), -1);
    EXPECT_EQ(pusb_connectInfo(nullptr, 1), -1);
    EXPECT_EQ(pusb_clr_halt(nullptr, 0x81), -1);
    EXPECT_EQ(pusb_connect(nullptr), -1);
    EXPECT_EQ(pusb_disconnect(nullptr), -1);
    EXPECT_EQ(pusb_reset(nullptr), -1);
    EXPECT_EQ(pusb_test(nullptr, 2, b, 4), -1);
    EXPECT_EQ(pusb_set_interface(nullptr, 0, 0), -1);
    EXPECT_EQ(pusb_claim_interface(nullptr, 0), -1);
    EXPECT_EQ(pusb_release_interface(nullptr, 0), -1);
    EXPECT_EQ(pusb_ioctl(nullptr, 0, 0, nullptr), -1);
    EXPECT_EQ(pusb_endpoint_open(nullptr, 0x81), nullptr);
    EXPECT_EQ(pusb_endpoint_read(nullptr, b, 4, 1000), -1);
    EXPECT_EQ(pusb_endpoint_write(nullptr, b, 4, 0), -1);
    EXPECT_EQ(requests, 0);
}

/* The device unit's transfers on a device file whose requests are answered
 * here (fptype 0: bulk OUT 0x02). */
class Answered : public ::testing::Test {
protected:
    void SetUp() override {
        vexo_test::WriteFile(dir_.file("001"), std::string(18, '\0'));
        fdusb = pusb_open(dir_.file("001").c_str());
        ASSERT_NE(fdusb, nullptr);
        fptype = 0;
    }
    void TearDown() override {
        answering = false;
        pusb_close(fdusb);
        fdusb = nullptr;
    }
    vexo_test::TempDir dir_;
};

/* Bulk requests as "EP:LEN@TIMEOUT". */
std::vector<std::string> BulkRequests() {
    std::vector<std::string> out;
    for (const Bulk& b : bulks) {
        char s[48];
        std::snprintf(s, sizeof s, "%02X:%u@%u", b.ep, b.len, b.timeout);
        out.push_back(s);
    }
    return out;
}

/* n bytes on ep in blocks of 4096. */
std::vector<std::string> Blocks(unsigned ep, int n, unsigned timeout, std::vector<std::string> into = {}) {
    for (int at = 0; at < n; at += kPusbBlock) {
        char s[48];
        std::snprintf(s, sizeof s, "%02X:%d@%u", ep, std::min(kPusbBlock, n - at), timeout);
        into.push_back(s);
    }
    return into;
}

/* A timed transfer goes in blocks of 4096 and ends at the first short
 * block, also one that moved nothing, with the total; a failed block ends
 * it with the failure. */
TEST_F(Answered, TimedTransfersEndAtAShortBlockWithTheTotal) {
    const struct {
        std::vector<int> blocks;
        int result;
        size_t requests;
    } kCases[] = {
        {{kWhole}, 10000, 3},
        {{kWhole, 0}, 4096, 2},
        {{kWhole, 100}, 4196, 2},
        {{0}, 0, 1},
        {{kWhole, kWhole, -1}, -1, 3},
    };
    std::vector<unsigned char> buffer(10000);
    pusb_endpoint_t ep = pusb_endpoint_open(fdusb, 0x81);
    ASSERT_NE(ep, nullptr);
    for (const auto& c : kCases) {
        Answer({kWhole}, c.blocks);
        EXPECT_EQ(pusb_endpoint_read(ep, buffer.data(), 10000, 700), c.result) << c.result;
        std::vector<std::string> issued = Blocks(0x81, 10000, 700);
        issued.resize(c.requests);
        EXPECT_EQ(BulkRequests(), issued) << c.result;
    }
    pusb_endpoint_close(ep);
}

/* Each USB transfer: one control request 0xC0 with its code and the count's
 * low 16 bits (index 0, 2 bytes, 500 ms), then its bulk steps; -1 when the
 * control request fails 100 times, -3 after a short bulk step. */
TEST_F(Answered, UsbTransfersAnnounceTheirBytesAndMoveThem) {
    std::vector<unsigned char> buffer(73728, 0x5A);
    const struct {
        const char* what;
        int (*transfer)(unsigned char*, int);
        int n, code;
        std::vector<std::string> bulk;
    } kCases[] = {
        {"USBGetData", USBGetData, 64, 1, Blocks(0x81, 64, 10000)},
        {"USBDownData", [](unsigned char* b, int n) { return USBDownData(b, n); }, 12, 0, Blocks(0x02, 12, 10000)},
        {"USBDownData1", [](unsigned char* b, int n) { return USBDownData1(b, n); }, 512, 1, Blocks(0x02, 512, 8000)},
        {"USBGetImage", USBGetImage, 73728, 1, Blocks(0x81, 36864, 8000, Blocks(0x81, 36864, 8000))},
        {"USBDownImage", [](unsigned char* b, int n) { return USBDownImage(b, n); }, 73728, 1,
         Blocks(0x02, 18432, 8000, Blocks(0x02, 18432, 8000, Blocks(0x02, 18432, 8000, Blocks(0x02, 18432, 8000))))},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        Answer({kWhole}, {kWhole});
        EXPECT_EQ(c.transfer(buffer.data(), c.n), 0);
        ASSERT_EQ(controls.size(), 1u);
        EXPECT_EQ(controls[0].bRequestType, 0xC0);
        EXPECT_EQ(controls[0].bRequest, c.code);
        EXPECT_EQ(controls[0].wValue, c.n & 0xFFFF);
        EXPECT_EQ(controls[0].wIndex, 0);
        EXPECT_EQ(controls[0].wLength, 2);
        EXPECT_EQ(controls[0].timeout, 500u);
        EXPECT_EQ(BulkRequests(), c.bulk);

        Answer({1}, {kWhole});
        EXPECT_EQ(c.transfer(buffer.data(), c.n), -1);
        EXPECT_EQ(controls.size(), 100u);
        EXPECT_TRUE(bulks.empty());

        Answer({kWhole}, {10});
        EXPECT_EQ(c.transfer(buffer.data(), c.n), -3);
        EXPECT_EQ(bulks.size(), 1u);
    }
}

/* Overwrites the stack below the caller with 0xEE, so that a block built
 * there afterwards shows any byte left unset. */
__attribute__((noinline)) void SpoilStack() {
    volatile unsigned char junk[8192];
    for (size_t i = 0; i < sizeof junk; ++i) junk[i] = 0xEE;
}

/* The command block: "USBC", the tag "Wemb", the length little-endian,
 * flags 0x80 both ways, unit 0, length 10, the command, zeros behind. */
TEST_F(Answered, TheCommandBlockCarriesLengthTagAndCommandWithZerosBehind) {
    std::vector<unsigned char> buffer(0x01020304);
    const auto block = [](std::vector<unsigned char> length, unsigned char command) {
        std::vector<unsigned char> b = {'U', 'S', 'B', 'C', 'W', 'e', 'm', 'b'};
        b.insert(b.end(), length.begin(), length.end());
        b.insert(b.end(), {0x80, 0x00, 0x0A, command});
        b.resize(kCbwSize, 0);
        return b;
    };
    Answer({kWhole}, {kWhole, -1});
    SpoilStack();
    EXPECT_EQ(UDiskGetData(buffer.data(), 0x01020304), -312);
    ASSERT_EQ(BulkRequests(), (std::vector<std::string>{"02:31@8000", "81:4096@10000"}));
    EXPECT_EQ(bulks[0].out, block({0x04, 0x03, 0x02, 0x01}, 0x85));

    Answer({kWhole}, {kWhole, kWhole, -1});
    SpoilStack();
    EXPECT_EQ(UDiskDownData(buffer.data(), 12), -303);
    ASSERT_EQ(BulkRequests(), (std::vector<std::string>{"02:31@10000", "02:12@10000", "81:13@10000"}));
    EXPECT_EQ(bulks[0].out, block({0x0C, 0x00, 0x00, 0x00}, 0x86));
}

}  // namespace
