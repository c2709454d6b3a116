/* The usbfs requests in process, on a plain file posing as a device file,
 * with the system's ioctl wrapped (this binary is linked with
 * --wrap=ioctl): a request that a signal interrupts is issued again only
 * when it is a bulk transfer or a URB; every other request gives its
 * failure at once. The mass-storage control transfer against control
 * transfers answered here. */
#include <gtest/gtest.h>

#include <linux/usbdevice_fs.h>
#include <sys/ioctl.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <string>
#include <vector>

#include "TempDir.h"
#include "WmkDevice.h"
#include "pusb-linux.h"

namespace {

int interruptions = 0;  // how many of the next requests a signal interrupts
int requests = 0;

/* While answering: USBDEVFS_CONTROL ends here with the next of these
 * results (the last one repeats), and each transfer is kept. */
bool answering = false;
std::vector<int> controlResults;
std::vector<usbdevfs_ctrltransfer> controls;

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
        controls.push_back(*static_cast<usbdevfs_ctrltransfer*>(arg));
        const size_t i = std::min(controls.size(), controlResults.size()) - 1;
        if (controlResults[i] < 0) errno = ETIMEDOUT;
        return controlResults[i];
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
    answering = true;
    for (const auto& c : kCases) {
        controlResults = c.results;
        controls.clear();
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

}  // namespace
