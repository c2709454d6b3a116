/* The device table from sysfs, the usbfs root, opening a device's file by
 * ids and index, the interface requests and the configuration descriptor. */
#include <dirent.h>
#include <fcntl.h>
#include <linux/usbdevice_fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "Exports.h"
#include "UsbDevices.h"

namespace {

constexpr const char* kSysfsDevices = "/sys/bus/usb/devices";
constexpr int kTableSize = 28;
constexpr int kMaxConfigurations = 8;

/* The usbfs root found at the last enumeration, and whether its files are
 * named usbdevB.D. */
const char* usbfs_path = nullptr;
bool usbdev_names = false;

/* One handle per table entry is enough for one open device at a time and
 * keeps closed handles valid to close again. */
UsbHandle handles[kTableSize];

bool HasVisibleEntry(const char* folder, bool usbdevOnly) {
    DIR* d = opendir(folder);
    if (!d) return false;
    bool found = false;
    while (dirent* e = readdir(d)) {
        if (e->d_name[0] == '.') continue;
        int bus, device;
        if (!usbdevOnly || std::sscanf(e->d_name, "usbdev%d.%d", &bus, &device) == 2) {
            found = true;
            break;
        }
    }
    closedir(d);
    return found;
}

void find_usbfs_path() {
    usbdev_names = false;
    if (HasVisibleEntry("/dev/bus/usb", false))
        usbfs_path = "/dev/bus/usb";
    else if (HasVisibleEntry("/proc/bus/usb", false))
        usbfs_path = "/proc/bus/usb";
    else if (HasVisibleEntry("/dev", true)) {
        usbfs_path = "/dev";
        usbdev_names = true;
    } else {
        usbfs_path = nullptr;
    }
}

/* One decimal attribute of a sysfs device: 0..255, or -4 missing, -1
 * unreadable or negative, -2 too large. */
int ReadAttribute(const char* name, const char* attribute) {
    char path[4096 + 64];
    std::snprintf(path, sizeof path, "%s/%s/%s", kSysfsDevices, name, attribute);
    FILE* f = std::fopen(path, "r");
    if (!f) return errno == ENOENT ? -4 : -1;
    int value = -1;
    const int fields = std::fscanf(f, "%d", &value);
    std::fclose(f);
    if (fields != 1) return -4;
    if (value < 0) return -1;
    if (value > 255) return -2;
    return value;
}

/* The first 18 bytes of the device's "descriptors" attribute; a shorter
 * one is not stored, so the entry matches no ids. */
void ReadDescriptor(UsbDevEntry& entry) {
    char path[4096 + 64];
    std::snprintf(path, sizeof path, "%s/%s/descriptors", kSysfsDevices, entry.sysfs_name);
    FILE* f = std::fopen(path, "rb");
    if (!f) return;
    unsigned char descriptor[sizeof entry.descriptor];
    const size_t got = std::fread(descriptor, 1, sizeof descriptor, f);
    std::fclose(f);
    if (got < sizeof descriptor) return;
    std::memcpy(entry.descriptor, descriptor, sizeof descriptor);
    if (entry.descriptor[17] <= kMaxConfigurations) entry.num_configurations = entry.descriptor[17];
}

void AddDevice(const char* name) {
    const int bus = ReadAttribute(name, "busnum");
    if (bus < 0) return;
    const int device = ReadAttribute(name, "devnum");
    if (device < 0) return;
    const uint64_t key = static_cast<uint64_t>(bus) << 8 | static_cast<uint64_t>(device);
    for (const UsbDevEntry& e : usb_devs)
        if (e.used && e.key == key) return;
    for (UsbDevEntry& e : usb_devs) {
        if (e.used) continue;
        e.used = 1;
        e.busnum = static_cast<uint8_t>(bus);
        e.devnum = static_cast<uint8_t>(device);
        e.key = key;
        e.fd = -1;
        std::snprintf(e.sysfs_name, sizeof e.sysfs_name, "%s", name);
        ReadDescriptor(e);
        return;
    }
}

uint16_t VendorOf(const UsbDevEntry& e) { return static_cast<uint16_t>(e.descriptor[8] | e.descriptor[9] << 8); }
uint16_t ProductOf(const UsbDevEntry& e) { return static_cast<uint16_t>(e.descriptor[10] | e.descriptor[11] << 8); }

/* Builds the device file's path into UsbFileName; false without a root. */
bool BuildPath(const UsbDevEntry& e) {
    if (!usbfs_path) return false;
    if (usbdev_names)
        std::snprintf(UsbFileName, sizeof UsbFileName, "%s/usbdev%d.%d", usbfs_path, e.busnum, e.devnum);
    else
        std::snprintf(UsbFileName, sizeof UsbFileName, "%s/%03d/%03d", usbfs_path, e.busnum, e.devnum);
    return true;
}

int MapErrno(int error, int notFound, int invalid, int busy) {
    if (error == ENODEV) return -4;
    if (error == notFound) return -5;
    if (invalid && error == invalid) return -2;
    if (busy && error == busy) return -6;
    return -99;
}

/* Reads the first bytes of the configuration at the file's position: its
 * total length, or -1. */
int ConfigLength(int fd, int header) {
    unsigned char bytes[8];
    if (read(fd, bytes, static_cast<size_t>(header)) != header) return -1;
    struct {
        uint8_t length, type;
        uint16_t total;
    } config;
    fqx::usbi_parse_descriptor(bytes, "bbw", &config);
    return config.total;
}

/* Positions the file at configuration index. */
bool SeekToConfig(int fd, int index) {
    if (lseek(fd, 18, SEEK_SET) != 18) return false;
    for (int i = 0; i < index; ++i) {
        const int total = ConfigLength(fd, 6);
        if (total < 6 || lseek(fd, total - 6, SEEK_CUR) < 0) {
            std::printf("seek_to_next_config error\r");
            return false;
        }
    }
    return true;
}

}  // namespace

extern "C" {

FQX_EXPORT struct UsbDevEntry usb_devs[28];
FQX_EXPORT char UsbFileName[4096];

FQX_EXPORT int GetDevCount(uint16_t vendor, uint16_t product) {
    if (fqx::libusb_get_device_list() != 0) return 0;
    int count = 0;
    for (const UsbDevEntry& e : usb_devs)
        if (e.used && VendorOf(e) == vendor && ProductOf(e) == product) ++count;
    return count;
}

FQX_EXPORT int closeDevice(struct UsbHandle* handle) {
    if (!handle || !handle->open) return 0;
    fqx::libusb_release_interface(handle, 0);
    close(handle->fd);
    if (handle->entry >= 0 && usb_devs[handle->entry].key == (uint64_t{handle->busnum} << 8 | handle->devnum))
        usb_devs[handle->entry].fd = -1;
    handle->fd = -1;
    handle->open = false;
    return 0;
}

}  // extern "C"

namespace fqx {

int libusb_get_device_list() {
    std::memset(usb_devs, 0, sizeof usb_devs);
    find_usbfs_path();
    DIR* d = opendir(kSysfsDevices);
    if (!d) return -1;
    while (dirent* e = readdir(d)) {
        const char* name = e->d_name;
        const bool device = std::isdigit(static_cast<unsigned char>(name[0])) || std::strncmp(name, "usb", 3) == 0;
        if (device && !std::strchr(name, ':')) AddDevice(name);
    }
    closedir(d);
    return 0;
}

UsbHandle* libusb_open_device_with_vid_pid(void*, uint16_t vendor, uint16_t product, int index) {
    if (libusb_get_device_list() != 0) return nullptr;
    int match = 0;
    for (int i = 0; i < kTableSize; ++i) {
        UsbDevEntry& e = usb_devs[i];
        if (!e.used || VendorOf(e) != vendor || ProductOf(e) != product) continue;
        if (match++ != index) continue;
        if (!BuildPath(e)) return nullptr;
        const int fd = open(UsbFileName, O_RDWR | O_CLOEXEC);
        if (fd < 0) return nullptr;
        e.fd = fd;
        UsbHandle* h = nullptr;
        for (UsbHandle& candidate : handles)
            if (!candidate.open) {
                h = &candidate;
                break;
            }
        if (!h) {
            close(fd);
            return nullptr;
        }
        *h = UsbHandle{fd, e.busnum, e.devnum, i, 0, true};
        return h;
    }
    return nullptr;
}

int libusb_claim_interface(UsbHandle* handle, int interface) {
    unsigned number = static_cast<unsigned>(interface);
    if (ioctl(handle->fd, USBDEVFS_CLAIMINTERFACE, &number) == 0) return 0;
    return MapErrno(errno, ENOENT, 0, EBUSY);
}

int libusb_detach_kernel_driver(UsbHandle* handle, int interface) {
    usbdevfs_ioctl command{};
    command.ifno = interface;
    command.ioctl_code = USBDEVFS_DISCONNECT;
    command.data = nullptr;
    if (ioctl(handle->fd, USBDEVFS_IOCTL, &command) >= 0) return 0;
    return MapErrno(errno, ENODATA, EINVAL, 0);
}

void libusb_release_interface(UsbHandle* handle, int interface) {
    unsigned number = static_cast<unsigned>(interface);
    (void)ioctl(handle->fd, USBDEVFS_RELEASEINTERFACE, &number);
}

int libusb_set_configuration(UsbHandle* handle, int configuration) {
    unsigned value = static_cast<unsigned>(configuration);
    if (ioctl(handle->fd, USBDEVFS_SETCONFIGURATION, &value) == 0) return 0;
    return MapErrno(errno, EINVAL, 0, EBUSY);
}

int usbi_parse_descriptor(const unsigned char* source, const char* format, void* destination) {
    const unsigned char* sp = source;
    auto* dp = static_cast<unsigned char*>(destination);
    for (const char* f = format; *f; ++f) {
        if (*f == 'b') {
            *dp++ = *sp++;
        } else if (*f == 'w') {
            dp += reinterpret_cast<uintptr_t>(dp) & 1;
            const uint16_t word = static_cast<uint16_t>(sp[0] | sp[1] << 8);
            std::memcpy(dp, &word, sizeof word);
            dp += 2;
            sp += 2;
        }
    }
    return static_cast<int>(sp - source);
}

int libusb_get_config_descriptor(int fd, int index, unsigned char* buffer, int size, int* got) {
    *got = 0;
    if (index < 0) index = 0;
    if (!SeekToConfig(fd, index)) return -1;
    const int total = ConfigLength(fd, 8);
    if (total < 0 || !SeekToConfig(fd, index)) return -1;
    /* Never more than the caller's buffer holds. */
    const int wanted = total < size ? total : size;
    if (read(fd, buffer, static_cast<size_t>(wanted)) != wanted) return -1;
    *got = wanted;
    return 0;
}

}  // namespace fqx
