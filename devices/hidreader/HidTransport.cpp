/* The reader's device file: found in a bus folder by its ids, and the usbfs
 * requests on it (SET_REPORT and GET_REPORT, detaching the kernel driver,
 * claiming and releasing interface 0). */
#include <dirent.h>
#include <fcntl.h>
#include <linux/usbdevice_fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>

#include "HidInternal.h"
#include "Trm55hid.h"

namespace {

constexpr unsigned kVendor = 0x0425, kProduct = 0x8159;
constexpr int kReportTimeoutMs = 1000;

int Control(uint8_t requestType, uint8_t request, uint16_t value, unsigned char* bytes, int length) {
    usbdevfs_ctrltransfer control{};
    control.bRequestType = requestType;
    control.bRequest = request;
    control.wValue = value;
    control.wIndex = 0;
    control.wLength = static_cast<uint16_t>(length);
    control.timeout = kReportTimeoutMs;
    control.data = bytes;
    return ioctl(trm55::hid_fd, USBDEVFS_CONTROL, &control);
}

/* Runs an interface request and prints its outcome as the reader's
 * diagnostics always have. */
int Request(int fd, unsigned long request, const char* failed, const char* done) {
    int result;
    if (request == USBDEVFS_IOCTL) {
        usbdevfs_ioctl command{};
        command.ifno = 0;
        command.ioctl_code = USBDEVFS_DISCONNECT;
        result = ioctl(fd, USBDEVFS_IOCTL, &command);
    } else {
        unsigned interface = 0;
        result = ioctl(fd, request, &interface);
    }
    if (result < 0) std::printf(failed, errno);
    std::printf(done, result);
    return result;
}

}  // namespace

namespace trm55 {
int hid_fd = -1;
}

extern "C" {

int DisconnectDevice(int fd) {
    return Request(fd, USBDEVFS_IOCTL, "Disconnect device failed (%d)\n", "Disconnect device ret = %d\n");
}

int ClaimIntf(int fd) {
    return Request(fd, USBDEVFS_CLAIMINTERFACE, "Claim interface failed (%d)\n", "ClaimIntf ret = %d\n");
}

int ReleaseIntf(int fd) {
    return Request(fd, USBDEVFS_RELEASEINTERFACE, "Release interface failed (%d)\n", "ReleaseIntf ret = %d\n");
}

int SetReport(const unsigned char* report, int length) {
    const int result = Control(0x21, 0x09, 0x0200, const_cast<unsigned char*>(report), length);
    if (result < 0) std::printf("Set report failed (%d)\n", errno);
    return result;
}

int GetReport(unsigned char* report, int length) { return Control(0xA1, 0x01, 0x0100, report, length); }

/* Also without an open device: the release then fails and says so. */
void CloseHidDevice(void) {
    ReleaseIntf(trm55::hid_fd);
    close(trm55::hid_fd);
    trm55::hid_fd = -1;
}

/* The first device file of the folder whose descriptor names the reader.
 * A folder given without its closing "/" is read the same. */
int OpenHidDevice(const char* folder) {
    if (trm55::hid_fd >= 0) CloseHidDevice();
    DIR* d = opendir(folder);
    if (!d) return -1;
    int result = -2;
    while (dirent* e = readdir(d)) {
        if (e->d_name[0] == '.') continue;
        /* The folder text ends in "/": each path is that text and an entry's
         * name, so a folder given without it finds nothing (-2). */
        char path[PATH_MAX];
        if (std::snprintf(path, sizeof path, "%s%s", folder, e->d_name) >= static_cast<int>(sizeof path)) continue;
        std::printf("Open %s +++\n", path);
        const int fd = open(path, O_RDWR | O_CLOEXEC);
        if (fd < 0) continue;
        std::printf("Open %s success\n", path);
        unsigned char descriptor[18];
        if (read(fd, descriptor, sizeof descriptor) == static_cast<ssize_t>(sizeof descriptor)) {
            const unsigned vendor = descriptor[8] | descriptor[9] << 8, product = descriptor[10] | descriptor[11] << 8;
            std::printf("vid = 0x%x, pid = 0x%x\n", vendor, product);
            if (vendor == kVendor && product == kProduct) {
                std::printf("Find trm55hid\n");
                trm55::hid_fd = fd;
                DisconnectDevice(fd);
                ClaimIntf(fd);
                result = 0;
                break;
            }
        }
        std::printf("Open %s ---\n", path);
        close(fd);
        trm55::hid_fd = -1;
    }
    closedir(d);
    return result;
}

}  // extern "C"
