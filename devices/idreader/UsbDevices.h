/* The library's own thin layer over the Linux USB device files: the device
 * table from sysfs, opening a device by ids and index, interface requests,
 * control transfers and request blocks (URBs) with a time-out of their own,
 * and the HID requests. Results: 0 success; -1 input/output error; -2
 * invalid argument; -4 no such device; -5 not found; -6 busy; -11 table
 * full; -99 other; -110 time-out. */
#ifndef FQXRAROD_USB_DEVICES_H
#define FQXRAROD_USB_DEVICES_H

#include <cstdint>

#include "FqxRarod.h"

struct UsbHandle {
    int fd = -1;
    uint8_t busnum = 0, devnum = 0;
    int entry = -1;
    int report_descriptor_length = 0;
    bool open = false;
};

namespace fqx {

constexpr int kUsbTimeout = -110;
/* HID request results. */
constexpr int kHidDescriptorFailed = 13, kHidDescriptorShort = 14, kReportDescriptorShort = 15,
              kReportDescriptorLong = 16, kReportDescriptorFailed = 20;

int libusb_get_device_list();
UsbHandle* libusb_open_device_with_vid_pid(void* context, uint16_t vendor, uint16_t product, int index);
int libusb_claim_interface(UsbHandle* handle, int interface);
int libusb_detach_kernel_driver(UsbHandle* handle, int interface);
void libusb_release_interface(UsbHandle* handle, int interface);
int libusb_set_configuration(UsbHandle* handle, int configuration);
/* Configuration descriptor index into buffer (size bytes); *got: the bytes
 * of it read, at most size. 0 or -1. */
int libusb_get_config_descriptor(int fd, int index, unsigned char* buffer, int size, int* got);
/* Copies the fields of format ("b" a byte, "w" a little-endian word to the
 * next 2-byte-aligned place) from source to destination; the source bytes used. */
int usbi_parse_descriptor(const unsigned char* source, const char* format, void* destination);

int usb_control_msg(UsbHandle* handle, int requestType, int request, int value, int index, unsigned char* bytes,
                    int length, int timeoutMs);
int usb_bulk_write(UsbHandle* handle, int endpoint, const unsigned char* bytes, int length, int timeoutMs);
int usb_bulk_read(UsbHandle* handle, int endpoint, unsigned char* bytes, int length, int timeoutMs);
/* A count byte (the length), then the data: at most 255 bytes, more are refused (-2). */
int usb_interrupt_write(UsbHandle* handle, int endpoint, const unsigned char* bytes, int length, int timeoutMs);
int usb_interrupt_read(UsbHandle* handle, int endpoint, unsigned char* bytes, int length, int timeoutMs);
int hid_prepare_hid_descriptor(UsbHandle* handle);
int hid_prepare_report_descriptor(UsbHandle* handle);
int hid_set_output_report(UsbHandle* handle, const unsigned char* bytes, int length);
int hid_get_input_report(UsbHandle* handle, unsigned char* bytes, int length);

}  // namespace fqx

#endif
