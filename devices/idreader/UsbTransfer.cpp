/* Control transfers, URB transfers with a time-out of their own, bulk and
 * interrupt operations over them, and the HID requests. */
#include <linux/usbdevice_fs.h>
#include <sys/ioctl.h>
#include <sys/select.h>
#include <sys/time.h>

#include <cerrno>
#include <cstring>

#include "UsbDevices.h"

namespace {

constexpr int kChunk = 16384;
constexpr int kStaging = 512;
constexpr int kMaxCountByte = 255;
constexpr int kReportScratch = 500;
constexpr int kHidTimeoutMs = 5000;
constexpr unsigned char kUrbBulk = USBDEVFS_URB_TYPE_BULK;
constexpr unsigned char kUrbInterrupt = USBDEVFS_URB_TYPE_INTERRUPT;

bool Passed(const timeval& deadline) {
    timeval now;
    gettimeofday(&now, nullptr);
    return timercmp(&now, &deadline, >);
}

/* Waits at most 1 ms for the file to become writable. */
void Pause(int fd) {
    fd_set writable;
    FD_ZERO(&writable);
    FD_SET(fd, &writable);
    timeval wait{0, 1000};
    select(fd + 1, nullptr, &writable, nullptr, &wait);
}

/* Submits length bytes in chunks of at most 16384 and reaps each, polling
 * every millisecond until the deadline (none with a time-out of 0). A chunk
 * not reaped in time is discarded and reaped, so that its completion never
 * ends a later transfer. */
int usb_urb_transfer(UsbHandle* handle, int endpoint, unsigned char type, unsigned char* bytes, int length,
                     int timeoutMs) {
    timeval deadline;
    gettimeofday(&deadline, nullptr);
    deadline.tv_sec += timeoutMs / 1000;
    deadline.tv_usec += (timeoutMs % 1000) * 1000;
    if (deadline.tv_usec > 1000000) {
        deadline.tv_usec -= 1000000;
        ++deadline.tv_sec;
    }
    const int fd = handle->fd;
    int done = 0;
    for (;;) {
        const int requested = length - done < kChunk ? length - done : kChunk;
        usbdevfs_urb urb{};
        urb.type = type;
        urb.endpoint = static_cast<unsigned char>(endpoint);
        urb.buffer = bytes + done;
        urb.buffer_length = requested;
        if (ioctl(fd, USBDEVFS_SUBMITURB, &urb) < 0) return -1;
        bool reaped = false, late = false;
        int error = 0;
        while (urb.usercontext == nullptr) {
            usbdevfs_urb* completed = nullptr;
            if (ioctl(fd, USBDEVFS_REAPURBNDELAY, &completed) >= 0) {
                if (completed == &urb) {
                    reaped = true;
                    break;
                }
                /* Another transfer's completion: marked done for its waiter. */
                if (completed) completed->usercontext = reinterpret_cast<void*>(1);
                continue;
            }
            if (errno != EAGAIN) {
                error = errno;
                break;
            }
            Pause(fd);
            if (timeoutMs != 0 && Passed(deadline)) {
                late = true;
                break;
            }
        }
        const bool finished = reaped || urb.usercontext != nullptr;
        if (!finished) {
            const int result = late ? fqx::kUsbTimeout : urb.status ? urb.status : -error;
            ioctl(fd, USBDEVFS_DISCARDURB, &urb);
            usbdevfs_urb* completed = nullptr;
            ioctl(fd, USBDEVFS_REAPURB, &completed);
            return result;
        }
        done += urb.actual_length;
        if (done >= length || urb.actual_length < requested) return done;
    }
}

}  // namespace

namespace fqx {

int usb_control_msg(UsbHandle* handle, int requestType, int request, int value, int index, unsigned char* bytes,
                    int length, int timeoutMs) {
    usbdevfs_ctrltransfer control{};
    control.bRequestType = static_cast<uint8_t>(requestType);
    control.bRequest = static_cast<uint8_t>(request);
    control.wValue = static_cast<uint16_t>(value);
    control.wIndex = static_cast<uint16_t>(index);
    control.wLength = static_cast<uint16_t>(length);
    control.timeout = static_cast<uint32_t>(timeoutMs);
    control.data = bytes;
    return ioctl(handle->fd, USBDEVFS_CONTROL, &control);
}

int usb_bulk_write(UsbHandle* handle, int endpoint, const unsigned char* bytes, int length, int timeoutMs) {
    return usb_urb_transfer(handle, endpoint, kUrbBulk, const_cast<unsigned char*>(bytes), length, timeoutMs);
}

int usb_bulk_read(UsbHandle* handle, int endpoint, unsigned char* bytes, int length, int timeoutMs) {
    return usb_urb_transfer(handle, endpoint, kUrbBulk, bytes, length, timeoutMs);
}

int usb_interrupt_write(UsbHandle* handle, int endpoint, const unsigned char* bytes, int length, int timeoutMs) {
    /* The count byte says how many follow: longer data cannot be told. */
    if (length < 0 || length > kMaxCountByte) return -2;
    unsigned char staging[kStaging] = {};
    staging[0] = static_cast<unsigned char>(length);
    std::memcpy(staging + 1, bytes, static_cast<size_t>(length));
    return usb_urb_transfer(handle, endpoint, kUrbInterrupt, staging, length + 1, timeoutMs);
}

int usb_interrupt_read(UsbHandle* handle, int endpoint, unsigned char* bytes, int length, int timeoutMs) {
    return usb_urb_transfer(handle, endpoint | 0x81, kUrbInterrupt, bytes, length, timeoutMs);
}

int hid_prepare_hid_descriptor(UsbHandle* handle) {
    unsigned char descriptor[9] = {};
    const int got = usb_control_msg(handle, 0x81, 6, 0x2100, 0, descriptor, sizeof descriptor, kHidTimeoutMs);
    if (got < 0) return kHidDescriptorFailed;
    if (got < 9) return kHidDescriptorShort;
    handle->report_descriptor_length = descriptor[7] | descriptor[8] << 8;
    if (handle->entry >= 0) usb_devs[handle->entry].report_descriptor_length = handle->report_descriptor_length;
    return 0;
}

int hid_prepare_report_descriptor(UsbHandle* handle) {
    const int length = handle->report_descriptor_length;
    if (length > kReportScratch) return kReportDescriptorLong;
    unsigned char scratch[kReportScratch] = {};
    const int got = usb_control_msg(handle, 0x81, 6, 0x2200, 0, scratch, length, kHidTimeoutMs);
    if (got < 0) return kReportDescriptorFailed;
    if (got < length) return kReportDescriptorShort;
    return 0;
}

int hid_set_output_report(UsbHandle* handle, const unsigned char* bytes, int length) {
    const int moved = usb_control_msg(handle, 0x21, 0x09, 0x0200, 0, const_cast<unsigned char*>(bytes), length, 0);
    return moved < 0 ? 0 : moved;
}

int hid_get_input_report(UsbHandle* handle, unsigned char* bytes, int length) {
    return usb_control_msg(handle, 0xA1, 0x01, 0x0100, 0, bytes, length, kHidTimeoutMs);
}

}  // namespace fqx
