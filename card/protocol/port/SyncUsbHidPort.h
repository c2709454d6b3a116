/* A USB HID device reached through libusb-1.0: whole reports, either on the
 * interface's IN and OUT endpoints or as HID class requests on the control
 * endpoint. */
#ifndef QUENVO_SYNC_USB_HID_PORT_H
#define QUENVO_SYNC_USB_HID_PORT_H

#include "SyncSerialPort.h"

struct libusb_context;
struct libusb_device_handle;

class CSyncUsbHidPort {
public:
    CSyncUsbHidPort();
    virtual ~CSyncUsbHidPort();
    CSyncUsbHidPort(const CSyncUsbHidPort&) = delete;
    CSyncUsbHidPort& operator=(const CSyncUsbHidPort&) = delete;

    /* Opens the first device with these ids and claims interface 0; a
     * handle from 1 to 255, or -1. */
    QUENVO_API long OpenHid(long vendorId, long productId);
    /* One output report: the bytes transferred, -2 closed, -3 too long or failed. */
    QUENVO_API long WriteHid(const unsigned char* buffer, long length);
    /* The buffer cut into output reports; the sum of the counts or the first failure. */
    QUENVO_API long WriteHidAll(const unsigned char* buffer, long length);
    /* One input report into buffer: its size, -2 closed, -3 failed or timed out. */
    QUENVO_API long ReadHid(unsigned char* buffer);
    QUENVO_API void CloseHid();

    void setControlMode(bool on) { controlMode_ = on ? 1 : 0; }
    void setTimeouts(int ms) { readTimeout_ = writeTimeout_ = ms; }
    bool isOpen() const { return handle_ != nullptr; }
    int outputReportSize() const { return outputReportSize_; }
    int inputReportSize() const { return inputReportSize_; }
    bool controlMode() const { return controlMode_ == 1; }
    int readTimeout() const { return readTimeout_; }
    int writeTimeout() const { return writeTimeout_; }

private:
    /* One whole report in the port's mode (HID class request on the control
     * endpoint, or a transfer on the IN or OUT endpoint): the bytes moved or
     * a libusb error. */
    int Transfer(bool input, unsigned char* report);

    libusb_device_handle* handle_ = nullptr;
    libusb_context* context_ = nullptr;
    int interface_ = 0;
    unsigned char controlMode_ = 0;
    int inputReportSize_ = 0;
    int outputReportSize_ = 0;
    int outEndpoint_ = 0;
    int inEndpoint_ = 0;
    int readTimeout_ = 1000;
    int writeTimeout_ = 2000;
};

#endif
