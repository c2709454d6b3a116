/*
 * Drives a USB scanner through libusb 0.1: lists the devices, opens the one that fits a record,
 * and moves command blocks, bulk data and button reports. Listing opens a supported device just
 * long enough to read its strings; Create then opens the wanted one anew and keeps it in handle_
 * until TerminateDevice. Both ways go through OpenScannerInterface, which picks the interface and
 * endpoints and claims the interface, with CloseHandle as its counterpart. The transfer methods
 * use the endpoints found there and need an open handle_.
 */
#include "CUsbIO.h"

#include <errno.h>
#include <usb.h>

#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "BuildGeneration.h"
#include "CDeviceDescription.h"
#include "OvrDrvStatus.h"
#include "dbg.h"

namespace ovrdrv {

using ovrshared::DbgPrintf;

namespace {

bool blLibusbInitialized = false;

/* Every device of every bus, in bus order. The bus list is made once. */
std::vector<struct usb_device*> ListDevices() {
    if (!blLibusbInitialized) {
        usb_init();
        blLibusbInitialized = true;
    }
    // The scan runs only while libusb has no bus list. Later calls walk the list already made, so
    // this function does not renew the usb_device entries that handles point at.
    if (!usb_get_busses()) {
        usb_find_busses();
        usb_find_devices();
    }
    std::vector<struct usb_device*> devices;
    int n = 0;
    for (struct usb_bus* bus = usb_get_busses(); bus; bus = bus->next) {
        // The pointers are cut to unsigned int to suit %x; they serve only as marks in the log.
        DbgPrintf(1, " LibUsbCreateListDeviceHandle find bus %x next %x ", unsigned(uintptr_t(bus)),
                  unsigned(uintptr_t(bus->next)));
        for (struct usb_device* dev = bus->devices; dev; dev = dev->next) {
            DbgPrintf(1, " LibUsbCreateListDeviceHandle find %d USB ID %04X:%04X device %x next %x ", n++,
                      dev->descriptor.idVendor, dev->descriptor.idProduct, unsigned(uintptr_t(dev)),
                      unsigned(uintptr_t(dev->next)));
            devices.push_back(dev);
        }
    }
    return devices;
}

// Accepts a handle in whatever state OpenScannerInterface left it: null, not opened, opened
// without a claim, or claimed. The release comes before the close because it needs the open
// device.
void CloseHandle(CUsbIO::LibUsbIoHandleStructure* h) {
    if (!h) return;
    if (h->handle) {
        if (h->claimed) usb_release_interface(h->handle, int(h->interfaceNumber));
        usb_close(h->handle);
    }
    delete h;
}

/* Chooses the scanner's interface and its endpoints, opens the device and
 * claims the interface. */
bool OpenScannerInterface(CUsbIO::LibUsbIoHandleStructure* h) {
    // On failure the structure may already hold an open device. Nothing is undone here; both
    // callers pass it to CloseHandle.
    DbgPrintf(1, "=>LibUsbInitializeOvraSCSIInterface");
    struct usb_device* dev = h->device;
    // Only the first configuration is considered, and it is absent when libusb could not read the
    // descriptors.
    if (!dev->config) return false;
    const struct usb_config_descriptor& config = dev->config[0];
    DbgPrintf(1, "=>LibUsb-0.1: num of interfaces: %d", int(config.bNumInterfaces));
    const struct usb_interface_descriptor* chosen = nullptr;
    for (int i = 0; i < config.bNumInterfaces && !chosen; ++i) {
        if (!config.interface || config.interface[i].num_altsetting < 1) continue;
        const struct usb_interface_descriptor* alt = &config.interface[i].altsetting[0];
        /* The later build takes a sole interface whatever its class. */
        if (!kEarlierBuild && config.bNumInterfaces == 1) {
            chosen = alt;
            break;
        }
        DbgPrintf(1, "=>LibUsb-0.1: checking interface[%d] class:0x%x", i, int(alt->bInterfaceClass));
        // Class 7 is the USB printer class. On a combined device with interface 0 of class 7 and
        // interface 1 of class 255, the loop passes over 0 and takes 1.
        if (alt->bInterfaceClass == 7) {
            DbgPrintf(1, "=>LibUsb-0.1: printer interface class founded.(MFP)");
            continue;
        }
        chosen = alt;
    }
    if (!chosen) return false;
    h->interfaceNumber = chosen->bInterfaceNumber;
    for (int e = 0; e < chosen->bNumEndpoints; ++e) {
        // An attributes byte of 0x0D gives type 1 in the later build, since 0x0D & 3 is 1, and -1
        // in the earlier one.
        const struct usb_endpoint_descriptor& ep = chosen->endpoint[e];
        /* The earlier build takes the attributes byte whole: an endpoint with
         * any bit above the transfer type is of no kind it uses. */
        const int type = kEarlierBuild && ep.bmAttributes > USB_ENDPOINT_TYPE_MASK
                             ? -1
                             : ep.bmAttributes & USB_ENDPOINT_TYPE_MASK;
        // The top bit of the address is the direction: 0x81 is endpoint 1 in, 0x02 is endpoint 2
        // out. If two endpoints are of the same kind, the later one replaces the earlier.
        const bool in = (ep.bEndpointAddress & USB_ENDPOINT_DIR_MASK) != 0;
        if (type == USB_ENDPOINT_TYPE_BULK && in) h->bulkIn = ep.bEndpointAddress;
        else if (type == USB_ENDPOINT_TYPE_BULK) h->bulkOut = ep.bEndpointAddress;
        else if (type == USB_ENDPOINT_TYPE_INTERRUPT && in) h->interruptIn = ep.bEndpointAddress;
        else if (type == USB_ENDPOINT_TYPE_CONTROL) h->controlPipe = ep.bEndpointAddress;
        /* The earlier build names every endpoint that is neither control nor
         * bulk an interrupt one. */
        static const char* const kTypes[4] = {"Control", kEarlierBuild ? "Interrupt" : "Isochronous", "Bulk",
                                              "Interrupt"};
        // The type may be -1 here, so it is tested before it serves as an index into kTypes.
        DbgPrintf(1, "LibUsbInitializeOvraSCSIInterface - End point %d Direction: %s Type: %s ", e,
                  in ? "In" : "Out", type < 0 ? "Interrupt" : kTypes[type]);
    }
    DbgPrintf(1, "LibUsbInitializeOvraSCSIInterface - Configuration Value = %d", int(config.bConfigurationValue));
    DbgPrintf(1, "LibUsbInitializeOvraSCSIInterface - Interface value  = %d", int(h->interfaceNumber));
    DbgPrintf(1, "LibUsbInitializeOvraSCSIInterface - Control Pipe Index = 0x%02X", unsigned(h->controlPipe));
    DbgPrintf(1, "LibUsbInitializeOvraSCSIInterface - Bulk In Pipe Index = 0x%02X", unsigned(h->bulkIn));
    DbgPrintf(1, "LibUsbInitializeOvraSCSIInterface - Bulk Out Pipe Index = 0x%02X", unsigned(h->bulkOut));
    DbgPrintf(1, "LibUsbInitializeOvraSCSIInterface - Interrupt in pipe index=0x%02X", unsigned(h->interruptIn));
    /* The earlier build ends every refusal after the interface choice with
     * its result line. */
    auto refused = [] {
        if (kEarlierBuild) DbgPrintf(1, "<=LibUsbInitializeOvraSCSIInterface %s", "false");
        return false;
    };
    // The structure starts zeroed, so 0 means not found. Both bulk endpoints are required for the
    // data transfers; without an interrupt endpoint only GetButtonStatus fails.
    if (!h->bulkIn || !h->bulkOut) {
        DbgPrintf(1, "Not all pipe found");
        return refused();
    }
    if (!h->interruptIn) DbgPrintf(1, "Warning: Interrupt End Point is missing...");
    h->handle = usb_open(dev);
    if (!h->handle) {
        DbgPrintf(1, "CUsbIO::LibUsbInitializeOvraSCSIInterface: Can not open usb device %04X:%04X",
                  dev->descriptor.idVendor, dev->descriptor.idProduct);
        return refused();
    }
    // An interface can be claimed only in a selected configuration, so this step stands before the
    // claim.
    if (config.bConfigurationValue == 0) {
        DbgPrintf(1, " usb_set_configuration config to 1");
        if (usb_set_configuration(h->handle, 1) < 0) {
            DbgPrintf(1, "CUsbIO::LibUsbInitializeOvraSCSIInterface: usb_set_configuration failure for "
                         "configuration value %d, errno = %d",
                      kEarlierBuild ? int(config.bConfigurationValue) : 1, errno);
            return refused();
        }
    }
    const int claim = usb_claim_interface(h->handle, int(h->interfaceNumber));
    if (claim < 0) {
        DbgPrintf(1, "CUsbIO::LibUsbInitializeOvraSCSIInterface: usb_claim_interface failure for interface %d, "
                     "errno = %d",
                  int(h->interfaceNumber), -claim);
        // A failed claim returns the negated errno, and EBUSY means the interface is already held.
        // The note made here is what CScannerManager::RefreshItemList uses to set deviceInUse_.
        if (claim == -EBUSY) {
            DbgPrintf(1, "  the interface is in use by another program");
            IoObject::NoteDeviceInUse();
        }
        return refused();
    }
    // Set only after the claim has succeeded, so CloseHandle does not release an interface that
    // was not taken.
    h->claimed = 1;
    DbgPrintf(1, "<=LibUsbInitializeOvraSCSIInterface %s", "true");
    return true;
}

/* A string descriptor into out (size bytes); false when it is missing. */
bool ReadString(usb_dev_handle* handle, int index, char* out, int size, const char* what) {
    std::memset(out, 0, size_t(size));
    // In a USB descriptor a string index of 0 means that there is no such string, so the device is
    // not asked.
    if (index == 0) return false;
    const int n = usb_get_string_simple(handle, index, out, size - 1);
    DbgPrintf(1, "sz%s: %s", what, n > 0 ? out : "");
    DbgPrintf(1, "%s length: %d", what, n);
    // A string of length 0 counts as missing too. The buffer is wiped again so that no partial
    // text is left behind.
    if (n < 1) {
        DbgPrintf(1, "Linux return errno: %d(%s)", -n, std::strerror(n < 0 ? -n : 0));
        DbgPrintf(1, "=>CUsbIO::GetDeviceString %s", "false");
        std::memset(out, 0, size_t(size));
        return false;
    }
    return true;
}

// A null pointer skips its string. Each read stands to the left of the && so that it runs even
// after an earlier one failed: without a vendor name the result is false, yet model and serial
// number are filled in. GetDeviceList ignores the result and keeps what was found.
bool GetDeviceString(CUsbIO::LibUsbIoHandleStructure* h, char* vendor, char* model, char* serial) {
    const struct usb_device_descriptor& d = h->device->descriptor;
    bool ok = true;
    if (vendor) ok = ReadString(h->handle, d.iManufacturer, vendor, 64, "VendorName") && ok;
    if (model) ok = ReadString(h->handle, d.iProduct, model, 64, "ModelName") && ok;
    if (serial) ok = ReadString(h->handle, d.iSerialNumber, serial, 128, "SerialNumber") && ok;
    return ok;
}

}  // namespace

CUsbIO::CUsbIO() {
    DbgPrintf(1, "=>CUsbIO::CUsbIO");
    // This name stands until InitializeDevice replaces it with the plain one.
    std::strcpy(szInterfaceName, "USB Unlink");
    std::strcpy(szInterfaceName2, "USB");
    DbgPrintf(1, "<=CUsbIO::CUsbIO");
}

CUsbIO::~CUsbIO() {
    DbgPrintf(1, "=>CUsbIO::~CUsbIO");
    CUsbIO::TerminateDevice();
    DbgPrintf(1, "<=CUsbIO::~CUsbIO");
}

// Hands out one record per USB device, supported or not, in an array the caller must delete. An
// unsupported device has only its link type and ids filled in. Without devices or memory the
// caller gets null and a count of 0.
void CUsbIO::GetDeviceList(OvraDrvDeviceInformation** records, uint32_t* count) {
    *records = nullptr;
    *count = 0;
    const std::vector<struct usb_device*> devices = ListDevices();
    DbgPrintf(1, " list device handle %x, count=%d", 0u, int(devices.size()));
    if (devices.empty()) {
        DbgPrintf(1, "Error catched");
        return;
    }
    // The empty parentheses zero the records, so strings that are not read below stay empty.
    OvraDrvDeviceInformation* list = new (std::nothrow) OvraDrvDeviceInformation[devices.size()]();
    if (!list) return;
    for (size_t i = 0; i < devices.size(); ++i) {
        OvraDrvDeviceInformation& r = list[i];
        r.Info.LinkType = LINK_USB;
        r.Info.Address.Usb.wVID = devices[i]->descriptor.idVendor;
        r.Info.Address.Usb.wPID = devices[i]->descriptor.idProduct;
        DbgPrintf(1, " device %d USB ID=%04X:%04X", int(i), r.Info.Address.Usb.wVID, r.Info.Address.Usb.wPID);
        // Devices outside the device table are left here, before they are opened or claimed.
        if (!MatchDefaultDeviceArray(&r)) continue;
        LibUsbIoHandleStructure* h = new (std::nothrow) LibUsbIoHandleStructure();
        if (!h) continue;
        h->device = devices[i];
        // A supported device that cannot be opened, for instance because its interface is busy,
        // keeps its record with the ids but without strings.
        if (OpenScannerInterface(h)) {
            GetDeviceString(h, r.Info.szVendorName, r.Info.szModelName, r.Info.szSerialScratch);
            std::memcpy(r.Info.szSerialNumber, r.Info.szSerialScratch, sizeof r.Info.szSerialNumber);
            r.Info.szSerialNumber[sizeof r.Info.szSerialNumber - 1] = '\0';
            r.Info.ScannerType = 0;
            r.Info.Reserved = 0;
            DbgPrintf(1, "Record device info VendorName = %s", r.Info.szVendorName);
            DbgPrintf(1, "Record device info ModelName = %s", r.Info.szModelName);
            DbgPrintf(1, "Record device info SerialNumber = %s", r.Info.szSerialNumber);
        }
        // The device is closed after success as well, because InitializeDevice has to claim the
        // same interface again.
        CloseHandle(h);
    }
    *records = list;
    *count = uint32_t(devices.size());
}

// Returns null when memory runs out or the device cannot be opened; the manager then drops the
// record. Otherwise the caller owns the object.
IoObject* CUsbIO::Create(const OvraDrvDeviceInformation* record) {
    CUsbIO* io = new (std::nothrow) CUsbIO();
    if (io && !io->InitializeDevice(record)) {
        delete io;
        io = nullptr;
    }
    return io;
}

bool CUsbIO::InitializeDevice(const OvraDrvDeviceInformation* info) {
    std::strcpy(szInterfaceName, "USB");
    const uint16_t vid = info->Info.Address.Usb.wVID, pid = info->Info.Address.Usb.wPID;
    // One byte longer than the field, so the text is terminated even when the field is full.
    char wanted[sizeof info->Info.szSerialNumber + 1] = {};
    std::memcpy(wanted, info->Info.szSerialNumber, sizeof info->Info.szSerialNumber);
    DbgPrintf(1, "CUsbIO::InitializeDevice: find USB device %04X:%04X serial number %s", vid, pid, wanted);
    // This also sets handle_ to null, without which the search loop below would not run.
    CUsbIO::TerminateDevice();
    const std::vector<struct usb_device*> devices = ListDevices();
    for (size_t i = 0; i < devices.size() && !handle_; ++i) {
        const struct usb_device_descriptor& d = devices[i]->descriptor;
        DbgPrintf(1, "CUsbIO::InitializeDevice  check device %d USB ID %04X:%04X", int(i), d.idVendor, d.idProduct);
        if (d.idVendor != vid || d.idProduct != pid) continue;
        LibUsbIoHandleStructure* h = new (std::nothrow) LibUsbIoHandleStructure();
        if (!h) break;
        h->device = devices[i];
        // The serial number can be read only from an open device, so each candidate is opened
        // first. With two scanners of equal ids and serial numbers A1 and B2, a record asking for
        // B2 opens the first, reads A1, closes it and keeps the second. A record without a serial
        // number takes the first candidate that opens.
        bool take = OpenScannerInterface(h);
        if (take && wanted[0]) {
            char serial[128];
            take = GetDeviceString(h, nullptr, nullptr, serial) && std::strcmp(serial, wanted) == 0;
        }
        if (take) handle_ = h;
        else CloseHandle(h);
    }
    if (!handle_) {
        dwStatus = int32_t(kNotFindScanner);
        CUsbIO::TerminateDevice();
        return false;
    }
    std::strcpy(szInterfaceName2, "USB");
    /* Bus and device names are short ("001/004"); a longer one is cut. */
    std::snprintf(address_, sizeof address_, "%.31s/%.31s",
                  handle_->device->bus ? handle_->device->bus->dirname : "", handle_->device->filename);
    DbgPrintf(1, "  Initialize device use handle %x", unsigned(uintptr_t(handle_)));
    IoObject::InitializeDevice(info);
    DbgPrintf(1, "<=CUsbIO::InitializeDevice ret=%d", 1);
    return true;
}

// May be called repeatedly: handle_ is null after the first call, and CloseHandle accepts that.
// The destructor depends on this.
bool CUsbIO::TerminateDevice() {
    CloseHandle(handle_);
    handle_ = nullptr;
    return IoObject::TerminateDevice();
}

// Answers true without contacting the device; ReadyForIo is the test for an open handle.
bool CUsbIO::CheckDevice() {
    DbgPrintf(1, "=>CUsbIO::CheckDevice");
    DbgPrintf(1, "  CheckDevice for handle %x", unsigned(uintptr_t(handle_)));
    DbgPrintf(1, "<=CUsbIO::CheckDevice ret=%d", 1);
    return true;
}

// SendCommandBlock, ReadData and WriteData use handle_ without a test of their own, so this must
// hold before they run.
bool CUsbIO::ReadyForIo() {
    if (handle_ && handle_->handle) return true;
    DbgPrintf(1, "NULL handle.");
    return false;
}

bool CUsbIO::SendCommandBlock(const uint8_t* block) {
    // The libusb call takes a writable buffer, hence the copy. Request type 0x40 marks a vendor
    // request from host to device, and a block sent only in part counts as failure.
    char bytes[kCommandBlockSize];
    std::memcpy(bytes, block, sizeof bytes);
    return usb_control_msg(handle_->handle, 0x40, 4, 0, 0, bytes, int(kCommandBlockSize), kTransferTimeoutMs) ==
           int(kCommandBlockSize);
}

bool CUsbIO::ReadData(uint8_t* data, uint32_t length) {
    uint32_t done = 0;
    // A bulk read may deliver less than asked. If 65536 bytes are wanted and the first read gives
    // 16384, the next asks for 49152 at data + 16384. The timeout applies to each read, not to the
    // sum, and a length of 0 succeeds without a transfer.
    while (done < length) {
        const int n = usb_bulk_read(handle_->handle, int(handle_->bulkIn), reinterpret_cast<char*>(data + done),
                                    int(length - done), kTransferTimeoutMs);
        // A read of 0 bytes ends the loop too, since it would make no progress. The buffer may be
        // partly filled by then.
        if (n <= 0) return false;
        done += uint32_t(n);
    }
    return true;
}

bool CUsbIO::WriteData(const uint8_t* data, uint32_t length) {
    // Unlike ReadData this makes a single call, and a short write is a failure. The const is cast
    // away only because the libusb signature lacks it.
    const int n = usb_bulk_write(handle_->handle, int(handle_->bulkOut),
                                 reinterpret_cast<char*>(const_cast<uint8_t*>(data)), int(length), kTransferTimeoutMs);
    return n == int(length);
}

bool CUsbIO::DoIo(uint8_t* block, uint8_t* data, uint32_t readLength, uint32_t writeLength) {
    return Exchange("CUsbIO", block, data, readLength, writeLength);
}

bool CUsbIO::GetButtonStatus(uint8_t* out) {
    DbgPrintf(1, "=>CUsbIO::GetButtonStatus");
    uint8_t report[8] = {};
    // Without an open device or an interrupt endpoint the loop is skipped, dwStatus becomes
    // kSystemError and the caller's buffer is left untouched.
    bool ok = handle_ && handle_->handle && handle_->interruptIn;
    for (int done = 0; ok && done < int(sizeof report);) {
        const int n = usb_interrupt_read(handle_->handle, int(handle_->interruptIn),
                                         reinterpret_cast<char*>(report + done), int(sizeof report) - done,
                                         kButtonTimeoutMs);
        // Tested before the general error check because this value is negative as well. The result
        // stays true, and if nothing was read the caller receives 7 zero bytes.
        if (n == -ETIMEDOUT) break;  // no report pending: nothing pressed
        if (n <= 0) ok = false;
        else done += n;
    }
    if (ok) std::memcpy(out, report, 7);
    else dwStatus = int32_t(kSystemError);
    DbgPrintf(1, "<=CUsbIO::GetButtonStatus");
    return ok;
}

}  // namespace ovrdrv
