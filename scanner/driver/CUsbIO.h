/* The transport of a scanner on the local USB bus, over libusb-0.1: the
 * command block goes out as a vendor control transfer (request 4), the data
 * phase and the 3-byte status travel over the bulk endpoints; the button
 * state comes from the interrupt endpoint. The bus is scanned once per
 * process. Every transfer has a time-out (kTransferTimeoutMs), so a scanner
 * that stops answering fails the exchange instead of blocking for ever. */
#ifndef OVRDRV_CUSBIO_H
#define OVRDRV_CUSBIO_H

#include "IoObject.h"

struct usb_device;
struct usb_dev_handle;

namespace ovrdrv {

class CUsbIO : public IoObject {
public:
    static constexpr int kTransferTimeoutMs = 30000;
    static constexpr int kButtonTimeoutMs = 70;

    CUsbIO();
    ~CUsbIO() override;

    /* One record per device of every bus; the caller frees them with delete[]. */
    static void GetDeviceList(OvraDrvDeviceInformation** records, uint32_t* count);
    /* A new transport opened on the record's device, or null. */
    static IoObject* Create(const OvraDrvDeviceInformation* record);

    bool InitializeDevice(const OvraDrvDeviceInformation* info) override;
    bool TerminateDevice() override;
    bool CheckDevice() override;
    bool DoIo(uint8_t* block, uint8_t* data, uint32_t readLength, uint32_t writeLength) override;
    bool GetButtonStatus(uint8_t* out) override;
    const char* AddressText() override { return address_; }

    struct LibUsbIoHandleStructure {
        struct usb_device* device = nullptr;
        struct usb_dev_handle* handle = nullptr;
        uint8_t claimed = 0;
        uint32_t interfaceNumber = 0;
        uint32_t controlPipe = 0, bulkIn = 0, bulkOut = 0, interruptIn = 0;
    };

protected:
    bool ReadyForIo() override;
    bool SendCommandBlock(const uint8_t* block) override;
    bool ReadData(uint8_t* data, uint32_t length) override;
    bool WriteData(const uint8_t* data, uint32_t length) override;

private:
    char address_[64] = "";
    LibUsbIoHandleStructure* handle_ = nullptr;
};

}  // namespace ovrdrv

#endif
