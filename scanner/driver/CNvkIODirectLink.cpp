/* The transport over the direct network link, and its device listing from
 * the scanner service's device file and the remote device's descriptors. */
#include "CNvkIODirectLink.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "ByteOrder.h"
#include "CDeviceDescription.h"
#include "NuvikDeviceFile.h"
#include "OvrDrvStatus.h"
#include "dbg.h"

namespace ovrdrv {

using ovrshared::DbgPrintf;

namespace {

// Upper limit for a length that the remote device reports, tested before a buffer of that size is
// made.
constexpr uint32_t kMaxConfigurationSize = 4096;
// In seconds; passed to Connect for the listing and also when a device is opened.
constexpr int kListingTimeout = 3;

}  // namespace

// Walks the chained descriptors and takes the endpoints of the first interface whose class is not
// 7, the USB printer class. The next interface descriptor ends the search, even if it is another
// setting of the same interface.
LinkEndpoints FindLinkEndpoints(const uint8_t* config, uint32_t total) {
    LinkEndpoints e;
    bool inInterface = false, done = false;
    for (uint32_t at = 0; at + 2 <= total && !done;) {
        const uint8_t length = config[at], type = config[at + 1];
        // A length below 2 could keep the walk on the spot or break the chain, and one past the
        // end would read outside the buffer. What was found up to there is still returned.
        if (length < 2 || at + length > total) break;
        if (type == 4 && length >= 9) {
            if (inInterface) done = true;
            else inInterface = config[at + 5] != 7;
        } else if (type == 5 && length >= 7 && inInterface) {
            // The low two attribute bits give the transfer type, bit 7 of the address the
            // direction. Address 0x81 with type 2 gives bulkIn 1, 0x02 with type 2 gives bulkOut
            // 2, 0x83 with type 3 gives interruptIn 3.
            const uint8_t address = config[at + 2], attributes = config[at + 3] & 3;
            const bool in = address & 0x80;
            if (attributes == 2 && in) e.bulkIn = address & 0x0F;
            else if (attributes == 2) e.bulkOut = address & 0x0F;
            else if (attributes == 3 && in) e.interruptIn = address & 0x0F;
        }
        at += length;
    }
    return e;
}

// Reads the device descriptor, then the configuration twice: nine bytes to learn the total length,
// then all of it. The link takes no reply of another length than asked for, so the size has to be
// known first. On failure *endpoints is left as it was.
bool ReadLinkDescriptors(CNvkClient_DIRECTLINK& client, LinkEndpoints* endpoints) {
    const uint8_t deviceSetup[8] = {0x80, 0x06, 0x00, 0x01, 0, 0, 18, 0};
    uint8_t device[18];
    if (!client.GetDescriptor(deviceSetup, device, sizeof device)) return false;
    const uint8_t headSetup[8] = {0x80, 0x06, 0x00, 0x02, 0, 0, 9, 0};
    uint8_t head[9];
    if (!client.GetDescriptor(headSetup, head, sizeof head)) return false;
    // Low byte first: 0x20 and 0x01 give 288.
    const uint32_t total = uint32_t(head[2] | head[3] << 8);
    if (total < 9 || total > kMaxConfigurationSize) {
        DbgPrintf(1, " configuration descriptor length %d refused", int(total));
        return false;
    }
    const uint8_t fullSetup[8] = {0x80, 0x06, 0x00, 0x02, 0, 0, uint8_t(total), uint8_t(total >> 8)};
    std::vector<uint8_t> config(total);
    if (!client.GetDescriptor(fullSetup, config.data(), total)) return false;
    *endpoints = FindLinkEndpoints(config.data(), total);
    return true;
}

CNvkIO_DIRECTLINK::CNvkIO_DIRECTLINK() {
    std::strcpy(szInterfaceName, "virtual");
    std::strcpy(szInterfaceName2, "virtual");
}

CNvkIO_DIRECTLINK::~CNvkIO_DIRECTLINK() {
    CNvkIO_DIRECTLINK::TerminateDevice();
    delete client_;
}

// Lists at most one device, the one in the device file, and just when it answers on the link. Both
// outputs are cleared first, so on failure the caller sees a null list and a count of 0.
void CNvkIO_DIRECTLINK::GetDeviceList(OvraDrvDeviceInformation** records, uint32_t* count) {
    DbgPrintf(1, "=>CNvkIO_DIRECTLINK::GetDeviceList");
    if (records) *records = nullptr;
    if (count) *count = 0;
    NuvikDevice device;
    LinkEndpoints endpoints;
    bool ok = ReadNuvikDeviceFile(&device);
    if (ok) {
        // Lives in this block alone, so the listing's link is closed before the record is built
        // and does not stay open beside a later one.
        CNvkClient_DIRECTLINK client;
        ok = client.Connect(device.ipAddr.c_str(), device.port, device.vid, device.pid, device.serialNo.c_str(),
                            kListingTimeout) &&
             ReadLinkDescriptors(client, &endpoints);
    }
    // The parentheses set the fields to zero. It is an array of one, so whoever receives it has to
    // free it with delete[].
    OvraDrvDeviceInformation* r = ok ? new (std::nothrow) OvraDrvDeviceInformation[1]() : nullptr;
    if (r) {
        FillNuvikDeviceRecord(device, r);
        r->bBulkInEndpoint = endpoints.bulkIn;
        r->bBulkOutEndpoint = endpoints.bulkOut;
        r->bInterruptInEndpoint = endpoints.interruptIn;
        // InitializeDevice hands this to the client, where it becomes the largest piece of a bulk
        // read: 65536 or 131072 bytes.
        r->dwBulkMaxTransferSize = device.deviceType == 1 ? 0x10000 : 0x20000;
        LogNuvikDeviceRecord(*r);
        DbgPrintf(1, " device info endpoint address bulk in = %d", int(r->bBulkInEndpoint));
        DbgPrintf(1, " device info endpoint address bulk out = %d", int(r->bBulkOutEndpoint));
        DbgPrintf(1, " device info endpoint address interrupt in = %d", int(r->bInterruptInEndpoint));
        DbgPrintf(1, " device info bulk max transfer size = %d", int(r->dwBulkMaxTransferSize));
        /* Either output may be left out: only the other is written. */
        if (count) *count = 1;
        if (records) *records = r;
        else delete[] r;
    }
    DbgPrintf(1, "<=CNvkIO_DIRECTLINK::GetDeviceList");
}

IoObject* CNvkIO_DIRECTLINK::Create(const OvraDrvDeviceInformation* record) {
    CNvkIO_DIRECTLINK* io = new (std::nothrow) CNvkIO_DIRECTLINK();
    if (io && !io->InitializeDevice(record)) {
        delete io;
        io = nullptr;
    }
    return io;
}

// May be called again on the same object: the old link is closed and its client deleted first. The
// endpoints and the transfer limit come from the record, so the descriptors are not read again.
bool CNvkIO_DIRECTLINK::InitializeDevice(const OvraDrvDeviceInformation* info) {
    CNvkIO_DIRECTLINK::TerminateDevice();
    delete client_;
    client_ = new (std::nothrow) CNvkClient_DIRECTLINK();
    if (!client_) return false;
    // One byte longer than the field and filled with zeros, so a serial number that uses the whole
    // field still ends in a zero; the same goes for the address.
    char serial[sizeof info->Info.szSerialNumber + 1] = {};
    std::memcpy(serial, info->Info.szSerialNumber, sizeof info->Info.szSerialNumber);
    char address[sizeof info->szServerAddress + 1] = {};
    std::memcpy(address, info->szServerAddress, sizeof info->szServerAddress);
    if (!client_->Connect(address, info->wServerPort, info->Info.Address.Usb.wVID, info->Info.Address.Usb.wPID,
                          serial, kListingTimeout)) {
        delete client_;
        // Set to null so that the destructor does not delete the client again and the other
        // methods see that there is none.
        client_ = nullptr;
        dwStatus = int32_t(kNotFindScanner);
        return false;
    }
    client_->SetEndpointAddress(info->bBulkInEndpoint, info->bBulkOutEndpoint, info->bInterruptInEndpoint);
    client_->SetBulkMaxTransferSize(info->dwBulkMaxTransferSize);
    connected_ = 1;
    std::snprintf(address_, sizeof address_, "%.16s:%d", info->szServerAddress, int(info->wServerPort));
    return IoObject::InitializeDevice(info);
}

bool CNvkIO_DIRECTLINK::TerminateDevice() {
    // Tested first because Disconnect pauses for a second even without a socket. The client itself
    // stays until the destructor or the next InitializeDevice.
    if (client_ && client_->connected()) client_->Disconnect();
    connected_ = 0;
    return IoObject::TerminateDevice();
}

bool CNvkIO_DIRECTLINK::CheckDevice() { return true; }

// Passes the cancel on to the client's wait. It must not run at the same time as InitializeDevice
// or the destructor, which delete that client.
void CNvkIO_DIRECTLINK::CancelWaits() {
    if (client_) client_->CancelWaits();
}

void CNvkIO_DIRECTLINK::ResumeWaits() {
    if (client_) client_->ResumeWaits();
}

bool CNvkIO_DIRECTLINK::ReadyForIo() {
    // connected_ alone is not enough: when a transfer times out, the client closes its socket and
    // this flag stays set.
    if (connected_ && client_ && client_->connected()) return true;
    DbgPrintf(1, "Not connected.");
    return false;
}

bool CNvkIO_DIRECTLINK::SendCommandBlock(const uint8_t* block) {
    // Io sends from the buffer for commands and writes and does not change it, so the const may be
    // cast away.
    return client_->Io(kNvkCommand, const_cast<uint8_t*>(block), kCommandBlockSize);
}

bool CNvkIO_DIRECTLINK::ReadData(uint8_t* data, uint32_t length) { return client_->Io(kNvkBulkIn, data, length); }

bool CNvkIO_DIRECTLINK::WriteData(const uint8_t* data, uint32_t length) {
    return client_->Io(kNvkBulkOut, const_cast<uint8_t*>(data), length);
}

bool CNvkIO_DIRECTLINK::DoIo(uint8_t* block, uint8_t* data, uint32_t readLength, uint32_t writeLength) {
    return Exchange("CNvkIO_DIRECTLINK", block, data, readLength, writeLength);
}

// The state comes as a 20-byte bulk read, of which bytes 4 to 11 are handed on. out has to hold 8
// bytes and is all zeros after a failure.
bool CNvkIO_DIRECTLINK::GetButtonStatus(uint8_t* out) {
    std::memset(out, 0, 8);
    uint8_t answer[20] = {};
    // ReadyForIo comes first because it also rules out a null client_, which the call to Io would
    // use.
    if (!ReadyForIo() || !client_->Io(kNvkBulkIn, answer, sizeof answer)) {
        dwStatus = int32_t(kSystemError);
        return false;
    }
    std::memcpy(out, answer + 4, 8);
    return true;
}

}  // namespace ovrdrv
