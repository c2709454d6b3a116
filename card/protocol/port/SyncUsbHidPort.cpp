#include "SyncUsbHidPort.h"

#include <libusb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

constexpr int kReportBufferSize = 4096;
constexpr uint8_t kSetReportType = 0x21, kSetReport = 0x09;
constexpr uint8_t kGetReportType = 0xA1, kGetReport = 0x01;
constexpr uint16_t kOutputReport = 0x0200, kInputReport = 0x0100;

}  // namespace

CSyncUsbHidPort::CSyncUsbHidPort() = default;

CSyncUsbHidPort::~CSyncUsbHidPort() { CloseHid(); }

long CSyncUsbHidPort::OpenHid(long vendorId, long productId) {
    CloseHid();
    if (libusb_init(&context_) != 0) {
        context_ = nullptr;
        return -1;
    }
    libusb_device** list = nullptr;
    const ssize_t count = libusb_get_device_list(context_, &list);
    if (count < 0) {
        libusb_exit(context_);
        context_ = nullptr;
        return -1;
    }
    for (ssize_t i = 0; i < count; ++i) {
        libusb_device_descriptor d;
        if (libusb_get_device_descriptor(list[i], &d) != 0) continue;
        if (d.idVendor != vendorId || d.idProduct != productId) continue;
        libusb_config_descriptor* config = nullptr;
        if (libusb_get_config_descriptor(list[i], 0, &config) != 0) continue;
        if (config->bNumInterfaces > 0 && config->interface[0].num_altsetting > 0) {
            const libusb_interface_descriptor& alt = config->interface[0].altsetting[0];
            for (int e = 0; e < alt.bNumEndpoints; ++e) {
                const libusb_endpoint_descriptor& ep = alt.endpoint[e];
                if (ep.bEndpointAddress & 0x80) {
                    inEndpoint_ = ep.bEndpointAddress;
                    inputReportSize_ = ep.wMaxPacketSize;
                } else {
                    outEndpoint_ = ep.bEndpointAddress;
                    outputReportSize_ = ep.wMaxPacketSize;
                }
            }
        }
        libusb_free_config_descriptor(config);
    }
    handle_ = libusb_open_device_with_vid_pid(context_, uint16_t(vendorId), uint16_t(productId));
    libusb_free_device_list(list, 1);
    /* Reports larger than the report buffers cannot be served. */
    const bool sizesOk = inputReportSize_ <= kReportBufferSize && outputReportSize_ <= kReportBufferSize;
    if (!handle_ || !sizesOk) {
        if (handle_) libusb_close(handle_);
        handle_ = nullptr;
        libusb_exit(context_);
        context_ = nullptr;
        inputReportSize_ = outputReportSize_ = 0;
        return -1;
    }
    if (libusb_kernel_driver_active(handle_, interface_) == 1) libusb_detach_kernel_driver(handle_, interface_);
    if (libusb_claim_interface(handle_, interface_) != 0) {
        libusb_close(handle_);
        libusb_exit(context_);
        handle_ = nullptr;
        context_ = nullptr;
        inputReportSize_ = outputReportSize_ = 0;
        return -1;
    }
    std::srand(unsigned(std::time(nullptr)));
    return std::rand() % 255 + 1;
}

long CSyncUsbHidPort::WriteHid(const unsigned char* buffer, long length) {
    if (!handle_) return -2;
    if (length < 0 || length > outputReportSize_ || (length > 0 && !buffer)) return -3;
    unsigned char report[kReportBufferSize] = {};
    if (length > 0) std::memcpy(report, buffer, size_t(length));
    const int r = Transfer(false, report);
    return r < 0 ? -3 : r;
}

long CSyncUsbHidPort::WriteHidAll(const unsigned char* buffer, long length) {
    if (!handle_) return -2;
    if (length <= 0) return 0;
    if (outputReportSize_ <= 0) return -3;
    long sum = 0;
    for (long at = 0; at < length; at += outputReportSize_) {
        const long r = WriteHid(buffer + at, std::min<long>(outputReportSize_, length - at));
        if (r < 0) return r;
        sum += r;
    }
    return sum;
}

long CSyncUsbHidPort::ReadHid(unsigned char* buffer) {
    if (!handle_) return -2;
    unsigned char report[kReportBufferSize] = {};
    const int r = Transfer(true, report);
    if (r < 0) return -3;
    if (buffer) std::memcpy(buffer, report, size_t(r));
    return r;
}

int CSyncUsbHidPort::Transfer(bool input, unsigned char* report) {
    const int size = input ? inputReportSize_ : outputReportSize_;
    const unsigned timeout = unsigned(input ? readTimeout_ : writeTimeout_);
    if (controlMode_) {
        return libusb_control_transfer(handle_, input ? kGetReportType : kSetReportType, input ? kGetReport : kSetReport,
                                       input ? kInputReport : kOutputReport, 0, report, uint16_t(size), timeout);
    }
    int done = 0;
    const int r = libusb_bulk_transfer(handle_, uint8_t(input ? inEndpoint_ : outEndpoint_), report, size, &done, timeout);
    return r == 0 ? done : r;
}

void CSyncUsbHidPort::CloseHid() {
    if (handle_) {
        libusb_release_interface(handle_, interface_);
        libusb_close(handle_);
        libusb_exit(context_);
    }
    handle_ = nullptr;
    context_ = nullptr;
    inputReportSize_ = outputReportSize_ = 0;
    controlMode_ = 0;
    readTimeout_ = 1000;
    writeTimeout_ = 2000;
}
