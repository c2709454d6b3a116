/* Image uploads from the emulated module under umockdev-wrapper, through
 * PeloFinger and through bare usbfs requests that move the same bytes.
 *   finger_upload_client usb|udisk COUNT OUT
 * writes "library_us bare_us" (the mean time of one upload) to OUT, or
 * "failed STEP" and exits 1. */
#include <fcntl.h>
#include <linux/usbdevice_fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "WmkProtocol.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kImage = 73728;
const unsigned char kUpImage[] = {0xEF, 0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0x01, 0x00, 0x03, 0x0A, 0x00, 0x0E};
const char kNode[] = "/dev/bus/usb/001/002";

int Bulk(int fd, unsigned ep, unsigned char* data, unsigned length) {
    usbdevfs_bulktransfer b = {ep, length, 5000, data};
    return ioctl(fd, USBDEVFS_BULK, &b);
}

bool Control(int fd, int code, int value) {
    unsigned char reply[2];
    usbdevfs_ctrltransfer c = {0xC0, uint8_t(code), uint16_t(value), 0, 2, 500, reply};
    return ioctl(fd, USBDEVFS_CONTROL, &c) == 2;
}

/* The vendor channel: announce and send the command, announce and read the
 * image in one transfer. */
bool BareUsb(int fd, unsigned char* image) {
    unsigned char command[sizeof kUpImage];
    std::memcpy(command, kUpImage, sizeof command);
    return Control(fd, 0, sizeof command) && Bulk(fd, 0x02, command, sizeof command) == int(sizeof command) &&
           Control(fd, 1, kImage) && Bulk(fd, 0x81, image, kImage) == kImage;
}

/* The mass-storage channel: each half in one command block, data and status. */
bool Transfer(int fd, unsigned char* data, unsigned length, bool toModule) {
    unsigned char cbw[31] = {'U', 'S', 'B', 'C', 'W', 'e', 'm', 'b', uint8_t(length), uint8_t(length >> 8),
                             uint8_t(length >> 16), uint8_t(length >> 24), 0x80, 0, 10,
                             uint8_t(toModule ? 0x86 : 0x85)};
    unsigned char csw[13];
    return Bulk(fd, 0x01, cbw, 31) == 31 && Bulk(fd, toModule ? 0x01 : 0x81, data, length) == int(length) &&
           Bulk(fd, 0x81, csw, 13) == 13 && csw[12] == 0;
}

bool BareUDisk(int fd, unsigned char* image) {
    unsigned char command[sizeof kUpImage];
    std::memcpy(command, kUpImage, sizeof command);
    return Transfer(fd, command, sizeof command, true) && Transfer(fd, image, kImage / 2, false) &&
           Transfer(fd, image + kImage / 2, kImage / 2, false);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) return 2;
    const bool udisk = std::strcmp(argv[1], "udisk") == 0;
    const int count = std::atoi(argv[2]);
    FILE* out = std::fopen(argv[3], "w");
    if (!out || count < 1) return 2;
    std::vector<unsigned char> image(kImage);

    Pelo_SETPATH(udisk ? 4 : 1, 1);
    if (PeloOpenDeviceEx(nullptr, udisk ? 2 : 0, nullptr, 0, 2) != 0) {
        std::fprintf(out, "failed open\n");
        return 1;
    }
    int length = 0;
    auto start = Clock::now();
    for (int i = 0; i < count; ++i) {
        if (PeloUpImage(0, 0xFFFFFFFF, image.data(), &length) != 0) {
            std::fprintf(out, "failed library\n");
            return 1;
        }
    }
    const double library = std::chrono::duration<double, std::micro>(Clock::now() - start).count() / count;
    PeloCloseDeviceEx(0);

    const int fd = open(kNode, O_RDWR);
    if (fd < 0) {
        std::fprintf(out, "failed node\n");
        return 1;
    }
    start = Clock::now();
    for (int i = 0; i < count; ++i) {
        if (!(udisk ? BareUDisk(fd, image.data()) : BareUsb(fd, image.data()))) {
            std::fprintf(out, "failed bare\n");
            return 1;
        }
    }
    const double bare = std::chrono::duration<double, std::micro>(Clock::now() - start).count() / count;
    close(fd);
    std::fprintf(out, "%.1f %.1f\n", library, bare);
    std::fclose(out);
    return 0;
}
