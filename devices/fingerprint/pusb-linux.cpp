#include "pusb-linux.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/usbdevice_fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>

struct pusb_device {
    int fd;
};

struct pusb_endpoint {
    int fd;
    int ep;  // the low 4 bits of the endpoint number
};

namespace {

int setpath = 0;

constexpr int kDescriptorSize = 18;
constexpr int kTestBlockTimeoutMs = 1000;

/* The descriptor of the device file when it is the device asked for, else -1. */
int test_file(const char* path, int vendorId, int productId) {
    const int fd = open(path, O_RDWR);
    if (fd < 0) return -1;
    unsigned char d[kDescriptorSize];
    const ssize_t n = read(fd, d, sizeof d);
    if (n == kDescriptorSize && d[0] == kDescriptorSize && (d[8] | d[9] << 8) == vendorId &&
        (d[10] | d[11] << 8) == productId)
        return fd;
    close(fd);
    return -1;
}

int usbfs_search(const char* folder, int vendorId, int productId) {
    DIR* dir = opendir(folder);
    if (!dir) return -1;
    int found = -1;
    while (found < 0) {
        const dirent* entry = readdir(dir);
        if (!entry) break;
        if (std::strlen(entry->d_name) != 3 || !std::isdigit((unsigned char)entry->d_name[0])) continue;
        char path[PATH_MAX];
        if (std::snprintf(path, sizeof path, "%s/%s", folder, entry->d_name) >= static_cast<int>(sizeof path)) continue;
        struct stat st;
        if (stat(path, &st) != 0) continue;
        if (S_ISDIR(st.st_mode)) found = usbfs_search(path, vendorId, productId);
        else found = test_file(path, vendorId, productId);
    }
    closedir(dir);
    return found;
}

pusb_device_t make_device(int fd) {
    pusb_device_t dev = new (std::nothrow) pusb_device;
    if (!dev) {
        close(fd);
        return nullptr;
    }
    dev->fd = fd;
    return dev;
}

/* Bulk requests and URBs are issued again when a signal interrupts them;
 * every other request answers as it comes. */
int BulkIoctl(int fd, unsigned long request, void* arg) {
    int r;
    do r = ioctl(fd, request, arg);
    while (r < 0 && errno == EINTR);
    return r;
}

/* Timed bulk transfer in blocks of kPusbBlock bytes. */
int pusb_endpoint_rw(int fd, int ep, unsigned char* buffer, int length, int timeoutMs) {
    int total = 0;
    while (total < length) {
        const int block = std::min(kPusbBlock, length - total);
        usbdevfs_bulktransfer bulk;
        bulk.ep = unsigned(ep);
        bulk.len = unsigned(block);
        bulk.timeout = unsigned(timeoutMs);
        bulk.data = buffer + total;
        const int r = BulkIoctl(fd, USBDEVFS_BULK, &bulk);
        if (r < 0) return r;
        total += r;
        if (r < block) break;
    }
    return total;
}

/* Untimed bulk transfer: one URB for the whole length, waited for. */
int pusb_endpoint_rw_no_timeout(int fd, int ep, unsigned char* buffer, int length) {
    usbdevfs_urb urb;
    std::memset(&urb, 0, sizeof urb);
    urb.type = USBDEVFS_URB_TYPE_BULK;
    urb.endpoint = (unsigned char)ep;
    urb.buffer = buffer;
    urb.buffer_length = length;
    int r = BulkIoctl(fd, USBDEVFS_SUBMITURB, &urb);
    if (r < 0) return r;
    void* reaped = nullptr;
    r = BulkIoctl(fd, USBDEVFS_REAPURB, &reaped);
    if (r < 0) return r;
    return urb.status < 0 ? urb.status : urb.actual_length;
}

int Transfer(pusb_endpoint_t ep, int address, unsigned char* buffer, int length, int timeoutMs) {
    if (!ep) return -1;
    if (timeoutMs != 0) return pusb_endpoint_rw(ep->fd, address, buffer, length, timeoutMs);
    return pusb_endpoint_rw_no_timeout(ep->fd, address, buffer, length);
}

}  // namespace

extern "C" {

void usbsetpath(int style) { setpath = style; }

pusb_device_t pusb_search_open(int vendorId, int productId) {
    const int fd = usbfs_search(setpath ? "/dev/bus/usb" : "/proc/bus/usb", vendorId, productId);
    return fd < 0 ? nullptr : make_device(fd);
}

pusb_device_t pusb_open(const char* path) {
    const int fd = path ? open(path, O_RDWR) : -1;
    return fd < 0 ? nullptr : make_device(fd);
}

int pusb_close(pusb_device_t dev) {
    if (!dev) return -1;
    const int r = close(dev->fd);
    delete dev;
    return r;
}

int pusb_control_msg(pusb_device_t dev, int requestType, int request, int value, int index, unsigned char* buffer,
                     int length, int timeoutMs) {
    if (!dev) return -1;
    usbdevfs_ctrltransfer ctrl;
    ctrl.bRequestType = uint8_t(requestType);
    ctrl.bRequest = uint8_t(request);
    ctrl.wValue = uint16_t(value);
    ctrl.wIndex = uint16_t(index);
    ctrl.wLength = uint16_t(length);
    ctrl.timeout = unsigned(timeoutMs);
    ctrl.data = buffer;
    return ioctl(dev->fd, USBDEVFS_CONTROL, &ctrl);
}

int pusb_set_configuration(pusb_device_t dev, int configuration) {
    if (!dev) return -1;
    unsigned int c = unsigned(configuration);
    return ioctl(dev->fd, USBDEVFS_SETCONFIGURATION, &c);
}

int pusb_connectInfo(pusb_device_t dev, int number) {
    if (!dev) return -1;
    usbdevfs_connectinfo info;
    info.devnum = unsigned(number);
    info.slow = 0;
    return ioctl(dev->fd, USBDEVFS_CONNECTINFO, &info);
}

int pusb_clr_halt(pusb_device_t dev, unsigned int endpoint) {
    if (!dev) return -1;
    return ioctl(dev->fd, USBDEVFS_CLEAR_HALT, &endpoint);
}

int pusb_connect(pusb_device_t dev) { return dev ? ioctl(dev->fd, USBDEVFS_CONNECT, nullptr) : -1; }

int pusb_disconnect(pusb_device_t dev) { return dev ? ioctl(dev->fd, USBDEVFS_DISCONNECT, nullptr) : -1; }

int pusb_reset(pusb_device_t dev) { return dev ? ioctl(dev->fd, USBDEVFS_RESET, nullptr) : -1; }

int pusb_test(pusb_device_t dev, int endpoint, unsigned char* buffer, int length) {
    if (!dev) return -1;
    return pusb_endpoint_rw(dev->fd, endpoint & 0x0F, buffer, length, kTestBlockTimeoutMs);
}

int pusb_set_interface(pusb_device_t dev, int interface, int alternate) {
    if (!dev) return -1;
    usbdevfs_setinterface s;
    s.interface = unsigned(interface);
    s.altsetting = unsigned(alternate);
    return ioctl(dev->fd, USBDEVFS_SETINTERFACE, &s);
}

pusb_endpoint_t pusb_endpoint_open(pusb_device_t dev, int endpoint) {
    if (!dev) return nullptr;
    pusb_endpoint_t ep = new (std::nothrow) pusb_endpoint;
    if (!ep) return nullptr;
    ep->fd = dev->fd;
    ep->ep = endpoint & 0x0F;
    return ep;
}

int pusb_endpoint_write(pusb_endpoint_t ep, const unsigned char* buffer, int length, int timeoutMs) {
    return Transfer(ep, ep ? ep->ep : 0, const_cast<unsigned char*>(buffer), length, timeoutMs);
}

int pusb_endpoint_read(pusb_endpoint_t ep, unsigned char* buffer, int length, int timeoutMs) {
    return Transfer(ep, ep ? ep->ep | 0x80 : 0, buffer, length, timeoutMs);
}

int pusb_endpoint_close(pusb_endpoint_t ep) {
    delete ep;
    return 0;
}

int pusb_claim_interface(pusb_device_t dev, int interface) {
    if (!dev) return -1;
    unsigned int i = unsigned(interface);
    return ioctl(dev->fd, USBDEVFS_CLAIMINTERFACE, &i);
}

int pusb_release_interface(pusb_device_t dev, int interface) {
    if (!dev) return -1;
    unsigned int i = unsigned(interface);
    return ioctl(dev->fd, USBDEVFS_RELEASEINTERFACE, &i);
}

int pusb_ioctl(pusb_device_t dev, int interface, int request, void* data) {
    if (!dev) return -1;
    usbdevfs_ioctl command;
    command.ifno = interface;
    command.ioctl_code = request;
    command.data = data;
    return ioctl(dev->fd, USBDEVFS_IOCTL, &command);
}

}  // extern "C"
