/* The USB transport on libusb-1.0: a 10-byte command block on the bulk OUT
 * pipe, an optional data phase, one status byte on the bulk IN pipe; button
 * reports on the interrupt IN pipe. Every transfer has a bounded time-out. */
#ifndef OVRLLD_CUSBIO_H
#define OVRLLD_CUSBIO_H

#include <cstdint>

#include "IoObject.h"

struct libusb_context;
struct libusb_device;
struct libusb_device_handle;

namespace ovrlld {

/* One opened device. */
struct LibUsbIoHandleStructure {
    libusb_device* pDevice;
    libusb_device_handle* pHandle;
    bool blClaimed;
    int32_t nInterface;
    int32_t nControlPipe;
    int32_t nBulkInPipe;
    int32_t nBulkOutPipe;
    int32_t nInterruptInPipe;  // 0 when the device has none
};

class CUsbIO : public IoObject {
public:
    /* Bulk transfers wait at most this long when SetTimeout left 0: far
     * longer than a working scanner takes to feed a sheet and deliver its
     * first lines, short enough that a device that stopped answering fails
     * the call instead of freezing the caller. */
    static constexpr uint32_t kDefaultTransferTimeoutMs = 10000;
    static constexpr uint32_t kInterruptTimeoutMs = 70;

    CUsbIO();
    ~CUsbIO() override;

    /* Finds the device of the record's ids (and serial number, when the
     * record has one), opens and claims it. 2019 when none matches. */
    bool InitializeDevice(const OvraDrvDeviceInformation* info) override;
    bool TerminateDevice() override;
    bool CheckDevice() override;
    bool DoIo(const uint8_t* block, uint8_t* data, uint32_t readLength, uint32_t writeLength) override;
    /* The first 7 bytes of an 8-byte interrupt report; zeros when no report
     * arrives within 70 ms. A failed pipe gives false with 2023. */
    bool GetButtonStatus(uint8_t* buffer) override;

    /* A transport bound to the device, or null. */
    static IoObject* Create(const OvraDrvDeviceInformation* info);
    /* One record per device on the bus (delete[] by the caller); the strings
     * are read only for devices of the device table. */
    static bool GetDeviceList(OvraDrvDeviceInformation** array, uint32_t* count);
    /* Resets every attached device of the device table, waiting
     * dwResetUSBTimeout microseconds (3 s when 0) after each. */
    static void ResetMatchedDevice();

    /* The process-wide context. Every user takes a reference and gives it
     * back; the context ends with the last one, never under an open device. */
    static libusb_context* pContext;
    static bool blLibusbInitialized;
    static bool LibUsb_InitializeLibUsb();
    static void LibUsb_ExitLibUsb();

    static LibUsbIoHandleStructure* LibUsb_CreateDeviceHandle(libusb_device* device);
    static void LibUsb_CloseDeviceHandle(LibUsbIoHandleStructure* handle);
    /* Finds the endpoints of interface 0, opens, configures and claims. */
    static bool LibUsb_InitializeInterface(LibUsbIoHandleStructure* handle);
    static bool LibUsb_GetDeviceString(LibUsbIoHandleStructure* handle, char* vendor, char* model, char* serial);
    static const char* LibUsb_GetUSBSpeed(LibUsbIoHandleStructure* handle);

    LibUsbIoHandleStructure* pUsbHandle;

private:
    /* Exactly length bytes or false; a stalled pipe is cleared. */
    bool LibUsb_WriteFile(const uint8_t* data, uint32_t length);
    /* *shortRead tells a transfer that ended early from a failed one. */
    bool LibUsb_ReadFile(uint8_t* data, uint32_t length, bool* shortRead);
    bool LibUsb_Interrupt_Read(uint8_t* data, uint32_t length, bool* timedOut);
    unsigned TransferTimeout(uint32_t configured) const;

    bool blHoldsContext;
};

}  // namespace ovrlld

#endif
