/* The USB transport on libusb-1.0. */
#include "CUsbIO.h"

#include <libusb.h>
#include <cerrno>
#include <chrono>
#include <algorithm>
#include <cstring>
#include <mutex>
#include <new>
#include <thread>

#include "CDeviceDescription.h"
#include "dbg.h"

namespace ovrlld {

using namespace ovrshared;

namespace {

constexpr uint32_t kLogLevel = 1;
constexpr uint8_t kStatusGood = 0;
constexpr uint8_t kStatusCheckCondition = 2;
constexpr uint8_t kRequestSenseCode = 0x03;
constexpr uint32_t kButtonReportSize = 8;
constexpr uint32_t kButtonStateSize = 7;
constexpr uint32_t kDefaultResetWaitUs = 3000000;

std::mutex gContextMutex;
int gContextUsers = 0;

/* Fills the ids and link type of a found-device record. */
void RecordIds(OvraDrvDeviceInformation& record, const libusb_device_descriptor& d) {
    std::memset(&record, 0, sizeof record);
    record.Info.LinkType = LINK_USB;
    record.Info.Address.Usb.wVID = d.idVendor;
    record.Info.Address.Usb.wPID = d.idProduct;
}

}  // namespace

libusb_context* CUsbIO::pContext = nullptr;
bool CUsbIO::blLibusbInitialized = false;

bool CUsbIO::LibUsb_InitializeLibUsb() {
    std::lock_guard<std::mutex> lock(gContextMutex);
    if (!blLibusbInitialized) {
        int r = libusb_init(&pContext);
        if (r < 0) {
            DbgPrintf(kLogLevel, "Libusb return error code: %d", r);
            pContext = nullptr;
            return false;
        }
        blLibusbInitialized = true;
    }
    ++gContextUsers;
    return true;
}

void CUsbIO::LibUsb_ExitLibUsb() {
    std::lock_guard<std::mutex> lock(gContextMutex);
    if (gContextUsers > 0 && --gContextUsers == 0 && blLibusbInitialized) {
        libusb_exit(pContext);
        pContext = nullptr;
        blLibusbInitialized = false;
    }
}

LibUsbIoHandleStructure* CUsbIO::LibUsb_CreateDeviceHandle(libusb_device* device) {
    LibUsbIoHandleStructure* h = new LibUsbIoHandleStructure();
    h->pDevice = libusb_ref_device(device);
    return h;
}

void CUsbIO::LibUsb_CloseDeviceHandle(LibUsbIoHandleStructure* handle) {
    if (!handle) return;
    if (handle->pHandle) {
        if (handle->blClaimed) libusb_release_interface(handle->pHandle, handle->nInterface);
        libusb_close(handle->pHandle);
    }
    if (handle->pDevice) libusb_unref_device(handle->pDevice);
    delete handle;
}

bool CUsbIO::LibUsb_InitializeInterface(LibUsbIoHandleStructure* h) {
    DbgPrintf(kLogLevel, "=>LibUsb_InitializeInterface");
    libusb_config_descriptor* config = nullptr;
    bool ret = false;
    int r = libusb_get_active_config_descriptor(h->pDevice, &config);
    if (r < 0 || !config) {
        DbgPrintf(kLogLevel, "Get Error code = %d", r);
        DbgPrintf(kLogLevel, "<=LibUsb_InitializeInterface %s", "false");
        return false;
    }
    do {
        if (config->bNumInterfaces < 1 || config->interface[0].num_altsetting < 1) {
            DbgPrintf(kLogLevel, "Not all pipe found");
            break;
        }
        const libusb_interface_descriptor& alt = config->interface[0].altsetting[0];
        h->nInterface = alt.bInterfaceNumber;
        const int configValue = config->bConfigurationValue;
        for (int i = 0; i < alt.bNumEndpoints; ++i) {
            const libusb_endpoint_descriptor& ep = alt.endpoint[i];
            const int type = ep.bmAttributes & 3;
            const bool in = (ep.bEndpointAddress & LIBUSB_ENDPOINT_IN) != 0;
            const char* typeText = type == LIBUSB_TRANSFER_TYPE_CONTROL     ? "Control"
                                   : type == LIBUSB_TRANSFER_TYPE_BULK      ? "Bulk"
                                   : type == LIBUSB_TRANSFER_TYPE_INTERRUPT ? "Interrupt"
                                                                            : "X";
            DbgPrintf(kLogLevel, "LibUsb_InitializeInterface - End point %d Direction: %s Type: %s ", i,
                      in ? "In" : "Out", typeText);
            if (type == LIBUSB_TRANSFER_TYPE_CONTROL) h->nControlPipe = ep.bEndpointAddress;
            else if (type == LIBUSB_TRANSFER_TYPE_BULK && in) h->nBulkInPipe = ep.bEndpointAddress;
            else if (type == LIBUSB_TRANSFER_TYPE_BULK) h->nBulkOutPipe = ep.bEndpointAddress;
            else if (type == LIBUSB_TRANSFER_TYPE_INTERRUPT && in) h->nInterruptInPipe = ep.bEndpointAddress;
        }
        DbgPrintf(kLogLevel, "LibUsb_InitializeInterface - Configuration Value = %d", configValue);
        DbgPrintf(kLogLevel, "LibUsb_InitializeInterface - Interface value  = %d", h->nInterface);
        DbgPrintf(kLogLevel, "LibUsb_InitializeInterface - Control Pipe Index = 0x%02X", h->nControlPipe);
        DbgPrintf(kLogLevel, "LibUsb_InitializeInterface - Bulk In Pipe Index = 0x%02X", h->nBulkInPipe);
        DbgPrintf(kLogLevel, "LibUsb_InitializeInterface - Bulk Out Pipe Index = 0x%02X", h->nBulkOutPipe);
        DbgPrintf(kLogLevel, "LibUsb_InitializeInterface - Interrupt in pipe index=0x%02X", h->nInterruptInPipe);
        if (h->nBulkInPipe == 0 || h->nBulkOutPipe == 0) {
            DbgPrintf(kLogLevel, "Not all pipe found");
            break;
        }
        if (h->nInterruptInPipe == 0) DbgPrintf(kLogLevel, "Warning: Interrupt End Point is missing...");
        if (!h->pHandle && libusb_open(h->pDevice, &h->pHandle) < 0) {
            h->pHandle = nullptr;
            DbgPrintf(kLogLevel, "CUsbIO::LibUsb_InitializeInterface: Can not open usb device");
            break;
        }
        int current = 0;
        r = libusb_get_configuration(h->pHandle, &current);
        DbgPrintf(kLogLevel, "  libusb_get_configuration(%d) config return %d", current, r);
        if (r == 0 && current == 0 && libusb_set_configuration(h->pHandle, 1) < 0) {
            DbgPrintf(kLogLevel,
                      "CUsbIO::LibUsb_InitializeInterface: usb_set_configuration failure for configuration value %d",
                      1);
            break;
        }
        r = libusb_claim_interface(h->pHandle, h->nInterface);
        if (r < 0) {
            DbgPrintf(kLogLevel, "CUsbIO::LibUsb_InitializeInterface: usb_claim_interface failure for interface %d",
                      h->nInterface);
            if (r == LIBUSB_ERROR_BUSY) {
                DbgPrintf(kLogLevel, "  the interface is in use by another program");
                NoteDeviceInUse();
            }
            break;
        }
        h->blClaimed = true;
        ret = true;
    } while (false);
    libusb_free_config_descriptor(config);
    DbgPrintf(kLogLevel, "<=LibUsb_InitializeInterface %s", ret ? "true" : "false");
    return ret;
}

bool CUsbIO::LibUsb_GetDeviceString(LibUsbIoHandleStructure* h, char* vendor, char* model, char* serial) {
    DbgPrintf(kLogLevel, "=>CUsbIO::LibUsb_GetDeviceString");
    libusb_device_descriptor d;
    bool ret = true;
    int r = libusb_get_device_descriptor(h->pDevice, &d);
    if (r < 0) {
        DbgPrintf(kLogLevel, "Linux return errno: %d(%s)", errno, std::strerror(errno));
        ret = false;
    } else {
        struct {
            char* buffer;
            int size;
            uint8_t index;
            const char* name;
        } const strings[] = {
            {vendor, 64, d.iManufacturer, "szVendorName(%d): %s"},
            {model, 64, d.iProduct, "szModelName(%d): %s"},
            {serial, 128, d.iSerialNumber, "szSerialNumber(%d): %s"},
        };
        for (const auto& s : strings) {
            if (!s.buffer) continue;
            std::memset(s.buffer, 0, size_t(s.size));
            r = libusb_get_string_descriptor_ascii(h->pHandle, s.index, reinterpret_cast<unsigned char*>(s.buffer),
                                                   s.size);
            if (r < 0) {
                DbgPrintf(kLogLevel, "Libusb return error code: %d", r);
                s.buffer[0] = '\0';
                ret = false;
                continue;
            }
            s.buffer[s.size - 1] = '\0';
            DbgPrintf(kLogLevel, s.name, r, s.buffer);
        }
    }
    DbgPrintf(kLogLevel, "<=CUsbIO::LibUsb_GetDeviceString %s", ret ? "true" : "false");
    return ret;
}

const char* CUsbIO::LibUsb_GetUSBSpeed(LibUsbIoHandleStructure*) { return "USB"; }

CUsbIO::CUsbIO() : pUsbHandle(nullptr), blHoldsContext(false) {
    std::strcpy(szPortType, "USB");
    std::strcpy(szPortAddress, "USB Unlink");
}

CUsbIO::~CUsbIO() {
    DbgPrintf(kLogLevel, "=>CUsbIO::~CUsbIO");
    CUsbIO::TerminateDevice();
    DbgPrintf(kLogLevel, "<=CUsbIO::~CUsbIO");
}

bool CUsbIO::InitializeDevice(const OvraDrvDeviceInformation* info) {
    DbgPrintf(kLogLevel, "=>CUsbIO::InitializeDevice");
    if (dwResetUSB) ResetMatchedDevice();
    /* Re-binding releases what an earlier binding holds. */
    CUsbIO::TerminateDevice();
    if (info != &DeviceInfo) std::memcpy(&DeviceInfo, info, sizeof DeviceInfo);
    const uint16_t vid = DeviceInfo.Info.Address.Usb.wVID, pid = DeviceInfo.Info.Address.Usb.wPID;
    char wanted[sizeof DeviceInfo.Info.szSerialNumber + 1] = {};
    std::memcpy(wanted, DeviceInfo.Info.szSerialNumber, sizeof DeviceInfo.Info.szSerialNumber);
    DbgPrintf(kLogLevel, "CUsbIO::InitializeDevice: find target USB device %04X:%04X serial number %s", vid, pid,
              wanted);

    bool ret = false;
    LibUsbIoHandleStructure* taken = nullptr;
    if (LibUsb_InitializeLibUsb()) {
        blHoldsContext = true;
        libusb_device** list = nullptr;
        ssize_t n = libusb_get_device_list(pContext, &list);
        DbgPrintf(kLogLevel, " list device count=%d", int(n));
        for (ssize_t i = 0; i < n && !taken; ++i) {
            libusb_device_descriptor d;
            if (libusb_get_device_descriptor(list[i], &d) < 0) break;
            DbgPrintf(kLogLevel, "CUsbIO::InitializeDevice  check device %d USB ID %04X:%04X", int(i), d.idVendor,
                      d.idProduct);
            if (d.idVendor != vid || d.idProduct != pid) continue;
            LibUsbIoHandleStructure* h = LibUsb_CreateDeviceHandle(list[i]);
            bool take = false;
            if (LibUsb_InitializeInterface(h)) {
                char serial[128];
                take = wanted[0] == '\0' ||
                       (LibUsb_GetDeviceString(h, nullptr, nullptr, serial) && std::strcmp(serial, wanted) == 0);
            }
            if (take) taken = h;
            else LibUsb_CloseDeviceHandle(h);
        }
        if (n >= 0) libusb_free_device_list(list, 1);
        if (!taken) dwErrorCode = kLongNotFindScanner;
    }
    if (taken) {
        pUsbHandle = taken;
        /* A program that died in the middle of an exchange leaves the scanner
         * in it: the kernel only releases the interface. Clearing the halt of
         * both bulk pipes starts them afresh, so that the first command of
         * this binding is not taken for the rest of that exchange. */
        libusb_clear_halt(taken->pHandle, uint8_t(taken->nBulkOutPipe));
        libusb_clear_halt(taken->pHandle, uint8_t(taken->nBulkInPipe));
        DbgPrintf(kLogLevel, "  Initialize device use handle %x", unsigned(reinterpret_cast<uintptr_t>(taken)));
        std::strncpy(szPortAddress, LibUsb_GetUSBSpeed(taken), sizeof szPortAddress - 1);
        szPortAddress[sizeof szPortAddress - 1] = '\0';
        ret = IoObject::InitializeDevice(&DeviceInfo);
    }
    if (!ret) CUsbIO::TerminateDevice();
    DbgPrintf(kLogLevel, "<=CUsbIO::InitializeDevice ret=%d", ret);
    return ret;
}

bool CUsbIO::TerminateDevice() {
    DbgPrintf(kLogLevel, "=>CUsbIO::TerminateDevice");
    if (pUsbHandle) {
        LibUsb_CloseDeviceHandle(pUsbHandle);
        pUsbHandle = nullptr;
    }
    if (blHoldsContext) {
        blHoldsContext = false;
        LibUsb_ExitLibUsb();
    }
    std::strcpy(szPortAddress, "USB Unlink");
    IoObject::TerminateDevice();
    DbgPrintf(kLogLevel, "<=CUsbIO::TerminateDevice");
    return true;
}

bool CUsbIO::CheckDevice() {
    DbgPrintf(kLogLevel, "=>CUsbIO::CheckDevice");
    DbgPrintf(kLogLevel, "  CheckDevice for handle %x", unsigned(reinterpret_cast<uintptr_t>(pUsbHandle)));
    DbgPrintf(kLogLevel, "<=CUsbIO::CheckDevice ret=%d", 1);
    return true;
}

unsigned CUsbIO::TransferTimeout(uint32_t configured) const {
    return configured ? configured : kDefaultTransferTimeoutMs;
}

bool CUsbIO::LibUsb_WriteFile(const uint8_t* data, uint32_t length) {
    const int pipe = pUsbHandle->nBulkOutPipe;
    int done = 0;
    int r = libusb_bulk_transfer(pUsbHandle->pHandle, uint8_t(pipe), const_cast<uint8_t*>(data), int(length), &done,
                                 TransferTimeout(dwOutputTimeout));
    if (r < 0) {
        DbgPrintf(kLogLevel, "LibUsb_WriteFile: Write command to pipe error error=%d", r);
        if (r == LIBUSB_ERROR_PIPE) libusb_clear_halt(pUsbHandle->pHandle, uint8_t(pipe));
        return false;
    }
    DbgPrintf(kLogLevel, "LibUsb_WriteFile : Write data return = %d", done);
    return uint32_t(done) == length;
}

bool CUsbIO::LibUsb_ReadFile(uint8_t* data, uint32_t length, bool* shortRead) {
    *shortRead = false;
    if (length == 0) return true;
    const int pipe = pUsbHandle->nBulkInPipe;
    /* One data phase may come in several transfers: read on until the length
     * is complete, each transfer bounded by the time-out. A transfer that
     * times out without a byte ends the phase short. */
    uint32_t done = 0;
    while (done < length) {
        int got = 0;
        int r = libusb_bulk_transfer(pUsbHandle->pHandle, uint8_t(pipe), data + done, int(length - done), &got,
                                     TransferTimeout(dwInputTimeout));
        DbgPrintf(kLogLevel, "LibUsb_ReadFile : Read data transferred return = %d", got);
        done += uint32_t(std::max(got, 0));
        if (r == LIBUSB_ERROR_TIMEOUT && got > 0) continue;
        if (r < 0) {
            DbgPrintf(kLogLevel, "LibUsb_ReadFile : Read data from pipe error. error = %d", r);
            if (r == LIBUSB_ERROR_PIPE) libusb_clear_halt(pUsbHandle->pHandle, uint8_t(pipe));
            *shortRead = r == LIBUSB_ERROR_TIMEOUT && done > 0;
            return false;
        }
        if (got == 0) break;
    }
    *shortRead = done != length;
    return !*shortRead;
}

bool CUsbIO::DoIo(const uint8_t* block, uint8_t* data, uint32_t readLength, uint32_t writeLength) {
    DbgPrintf(kLogLevel, "=>CUsbIO::DoIo code=0x%02X", block[0]);
    bool ret = false;
    do {
        if (!pUsbHandle || !pUsbHandle->pHandle) break;
        if (!LibUsb_WriteFile(block, kCommandBlockSize)) {
            DbgPrintf(kLogLevel, "DoIo: Write command error");
            break;
        }
        bool shortRead = false;
        if (readLength) {
            if (!LibUsb_ReadFile(data, readLength, &shortRead)) {
                DbgPrintf(kLogLevel, "DoIo : Read data error");
                break;
            }
        } else if (writeLength) {
            if (!LibUsb_WriteFile(data, writeLength)) {
                DbgPrintf(kLogLevel, " DoIO: Write data error");
                break;
            }
        }
        uint8_t status = 0xFF;
        if (!LibUsb_ReadFile(&status, 1, &shortRead)) {
            DbgPrintf(kLogLevel, "DoIO: Read status from error");
            break;
        }
        if (status == kStatusGood) {
            ret = true;
        } else if (status == kStatusCheckCondition) {
            if (block[0] != kRequestSenseCode) {
                ret = RequestSense();
                DbgPrintf(kLogLevel, "<=CUsbIO::DoIo ret=%d", ret);
                return ret;
            }
            ret = true;
        } else {
            DbgPrintf(kLogLevel, "Status return %d, undefined value", status);
        }
    } while (false);
    if (!ret) dwErrorCode = kLongSystemError;
    DbgPrintf(kLogLevel, "<=CUsbIO::DoIo ret=%d", ret);
    return ret;
}

bool CUsbIO::LibUsb_Interrupt_Read(uint8_t* data, uint32_t length, bool* timedOut) {
    *timedOut = false;
    uint32_t got = 0;
    while (got < length) {
        int done = 0;
        int r = libusb_interrupt_transfer(pUsbHandle->pHandle, uint8_t(pUsbHandle->nInterruptInPipe), data + got,
                                          int(length - got), &done, kInterruptTimeoutMs);
        DbgPrintf(kLogLevel, "LibUsbReadFile : Read interrupt return = %d", done);
        if (r < 0) {
            DbgPrintf(kLogLevel, "LibUsbReadFile : Read interrupt from pipe error. error = %d", r);
            *timedOut = r == LIBUSB_ERROR_TIMEOUT;
            return false;
        }
        if (done <= 0) return false;  // an empty report ends the read
        got += uint32_t(done);
    }
    return true;
}

bool CUsbIO::GetButtonStatus(uint8_t* buffer) {
    DbgPrintf(kLogLevel, "=>CUsbIO::GetButtonStatus");
    uint8_t report[kButtonReportSize] = {};
    bool ret = false;
    if (pUsbHandle && pUsbHandle->pHandle && pUsbHandle->nInterruptInPipe) {
        bool timedOut = false;
        /* No report within the time-out means no button state changed. */
        ret = LibUsb_Interrupt_Read(report, sizeof report, &timedOut) || timedOut;
        if (!ret) std::memset(report, 0, sizeof report);
    }
    if (!ret) dwErrorCode = kLongSystemError;
    std::memcpy(buffer, report, kButtonStateSize);
    DbgPrintf(kLogLevel, "<=CUsbIO::GetButtonStatus");
    return ret;
}

IoObject* CUsbIO::Create(const OvraDrvDeviceInformation* info) {
    CUsbIO* io = new CUsbIO();
    if (!io->InitializeDevice(info)) {
        delete io;
        return nullptr;
    }
    return io;
}

bool CUsbIO::GetDeviceList(OvraDrvDeviceInformation** array, uint32_t* count) {
    DbgPrintf(kLogLevel, "=>CUsbIO::GetDeviceList");
    *array = nullptr;
    *count = 0;
    bool ret = false;
    if (!LibUsb_InitializeLibUsb()) {
        DbgPrintf(kLogLevel, "Get Error code = %d", int(kLongSystemError));
        DbgPrintf(kLogLevel, "<=CUsbIO::GetDeviceList");
        return false;
    }
    libusb_device** list = nullptr;
    ssize_t n = libusb_get_device_list(pContext, &list);
    DbgPrintf(kLogLevel, " list device count=%d", int(n));
    OvraDrvDeviceInformation* records = nullptr;
    try {
        if (n < 0) throw int(n);
        if (n == 0) throw std::bad_alloc();
        records = new OvraDrvDeviceInformation[size_t(n)];
        for (ssize_t i = 0; i < n; ++i) {
            OvraDrvDeviceInformation& rec = records[i];
            libusb_device_descriptor d;
            int r = libusb_get_device_descriptor(list[i], &d);
            if (r < 0) throw r;
            RecordIds(rec, d);
            DbgPrintf(kLogLevel, " device %d USB ID=%04X:%04X", int(i), d.idVendor, d.idProduct);
            if (!MatchDefaultDeviceArray(&rec)) {
                DbgPrintf(kLogLevel, "Not match.");
                continue;
            }
            LibUsbIoHandleStructure* h = LibUsb_CreateDeviceHandle(list[i]);
            if (LibUsb_InitializeInterface(h)) {
                LibUsb_GetDeviceString(h, rec.Info.szVendorName, rec.Info.szModelName, rec.Info.szSerialNumber);
                rec.Info.ScannerType = 0;
                DbgPrintf(kLogLevel, "Record device info VendorName = %s", rec.Info.szVendorName);
                DbgPrintf(kLogLevel, "Record device info ModelName = %s", rec.Info.szModelName);
                DbgPrintf(kLogLevel, "Record device info SerialNumber = %s", rec.Info.szSerialNumber);
            } else {
                DbgPrintf(kLogLevel, "initialize fail.");
            }
            LibUsb_CloseDeviceHandle(h);
        }
        *array = records;
        *count = uint32_t(n);
        ret = true;
    } catch (int code) {
        DbgPrintf(kLogLevel, "Get Error code = %d", code);
    } catch (const std::bad_alloc&) {
        DbgPrintf(kLogLevel, "Error catched");
    }
    if (!ret) delete[] records;
    if (n >= 0) libusb_free_device_list(list, 1);
    LibUsb_ExitLibUsb();
    DbgPrintf(kLogLevel, "<=CUsbIO::GetDeviceList");
    return ret;
}

void CUsbIO::ResetMatchedDevice() {
    DbgPrintf(kLogLevel, "=>CUsbIO::ResetMatchedDevice");
    if (!LibUsb_InitializeLibUsb()) {
        DbgPrintf(kLogLevel, "Get Error code = %d", int(kLongSystemError));
        DbgPrintf(kLogLevel, "<=CUsbIO::ResetMatchedDevice");
        return;
    }
    libusb_device** list = nullptr;
    ssize_t n = libusb_get_device_list(pContext, &list);
    DbgPrintf(kLogLevel, " list device count=%d", int(n));
    for (ssize_t i = 0; i < n; ++i) {
        libusb_device_descriptor d;
        int r = libusb_get_device_descriptor(list[i], &d);
        if (r < 0) {
            DbgPrintf(kLogLevel, "Get Error code = %d", r);
            break;
        }
        OvraDrvDeviceInformation rec;
        RecordIds(rec, d);
        if (!MatchDefaultDeviceArray(&rec)) continue;
        libusb_device_handle* handle = nullptr;
        r = libusb_open(list[i], &handle);
        if (r < 0) {
            DbgPrintf(kLogLevel, "Get Error code = %d", r);
            break;
        }
        DbgPrintf(kLogLevel, " Reset device %d USB ID=%04X:%04X", int(i), d.idVendor, d.idProduct);
        libusb_reset_device(handle);
        libusb_close(handle);
        std::this_thread::sleep_for(std::chrono::microseconds(dwResetUSBTimeout ? dwResetUSBTimeout : kDefaultResetWaitUs));
    }
    if (n >= 0) libusb_free_device_list(list, 1);
    LibUsb_ExitLibUsb();
    DbgPrintf(kLogLevel, "<=CUsbIO::ResetMatchedDevice");
}

}  // namespace ovrlld
