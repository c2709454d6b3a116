#include "CDeviceDescription.h"

#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace ovrdrv {

namespace {

constexpr size_t kMaxText = 256;
constexpr size_t kMaxFields = 16;

/* At most size - 1 characters of text, the rest of the field cleared. */
void CopyText(char* out, size_t size, const char* text) {
    std::memset(out, 0, size);
    if (text) std::memcpy(out, text, strnlen(text, size - 1));
}

/* A field that may lack its terminator, as a terminated copy. */
template <size_t N>
const char* Terminated(const char (&field)[N], char (&out)[N + 1]) {
    std::memcpy(out, field, N);
    out[N] = '\0';
    return out;
}

uint16_t Number(const char* text) { return uint16_t(std::strtoul(text, nullptr, 0)); }

bool Same(const char* a, const char* b) { return strcasecmp(a, b) == 0; }

bool UsbLike(uint32_t type) { return type == LINK_USB || type == LINK_VIRTUAL; }

}  // namespace

CDeviceDescription::CDeviceDescription()
    : szModelClassName("?"), Address(), szSerialNumber(), dwInterfaceType(LINK_NONE), Create(nullptr) {}

CDeviceDescription::CDeviceDescription(uint32_t type, const char* name, CreateScannerFunction create, uint16_t vid,
                                       uint16_t pid)
    : CDeviceDescription(type, name, create, vid, pid, 0, 0) {}

CDeviceDescription::CDeviceDescription(uint32_t type, const char* name, CreateScannerFunction create, uint16_t vid,
                                       uint16_t pid, uint16_t vid2, uint16_t pid2)
    : CDeviceDescription() {
    if (name) CopyText(szModelClassName, sizeof szModelClassName, name);
    dwInterfaceType = type;
    Create = create;
    Address.Usb.wVID = vid;
    Address.Usb.wPID = pid;
    Address.Usb.wVID2 = vid2;
    Address.Usb.wPID2 = pid2;
}

CDeviceDescription::CDeviceDescription(uint32_t type, const char* name, CreateScannerFunction create,
                                       const char* vendor, const char* product)
    : CDeviceDescription() {
    if (name) CopyText(szModelClassName, sizeof szModelClassName, name);
    dwInterfaceType = type;
    Create = create;
    if (vendor) CopyText(Address.Scsi.szScsiVendor, sizeof Address.Scsi.szScsiVendor, vendor);
    if (product) CopyText(Address.Scsi.szScsiProduct, sizeof Address.Scsi.szScsiProduct, product);
}

CDeviceDescription::CDeviceDescription(const char* text) : CDeviceDescription() {
    char copy[kMaxText + 1] = {};
    if (text) std::memcpy(copy, text, strnlen(text, kMaxText));
    const char* fields[kMaxFields] = {copy};
    size_t count = 1;
    for (char* p = copy; *p && count < kMaxFields; ++p) {
        if (*p != ':') continue;
        *p = '\0';
        fields[count++] = p + 1;
    }
    auto field = [&](size_t i) { return i < count ? fields[i] : ""; };
    char* vendor = Address.Scsi.szScsiVendor;
    char* product = Address.Scsi.szScsiProduct;
    const size_t vendorSize = sizeof Address.Scsi.szScsiVendor, productSize = sizeof Address.Scsi.szScsiProduct;
    if (Same(field(0), "usb") || Same(field(0), "virtual")) {
        dwInterfaceType = Same(field(0), "usb") ? LINK_USB : LINK_VIRTUAL;
        Address.Usb.wVID = Number(field(1));
        Address.Usb.wPID = Number(field(2));
        CopyText(szSerialNumber, sizeof szSerialNumber, field(3));
    } else if (Same(field(0), "scsi")) {
        dwInterfaceType = LINK_SCSI;
        CopyText(vendor, vendorSize, field(1));
        CopyText(product, productSize, field(2));
        CopyText(szSerialNumber, sizeof szSerialNumber, field(3));
    } else if (Same(field(0), "tcpip")) {
        dwInterfaceType = LINK_TCPIP;
        CopyText(vendor, vendorSize, field(3));
        CopyText(product, productSize, field(4));
        CopyText(szSerialNumber, sizeof szSerialNumber, field(5));
    } else if (Same(field(0), "dualusb")) {
        dwInterfaceType = LINK_DUALUSB;
        Address.Usb.wVID = Number(field(1));
        Address.Usb.wPID = Number(field(2));
        Address.Usb.wVID2 = Number(field(3));
        Address.Usb.wPID2 = Number(field(4));
        CopyText(szSerialNumber, sizeof szSerialNumber, field(5));
    }
}

bool CDeviceDescription::CheckMatch(const OvraDrvDeviceInformation* device) const {
    const DeviceInformation& f = device->Info;
    char serial[sizeof f.szSerialNumber + 1], mine[sizeof szSerialNumber + 1];
    Terminated(f.szSerialNumber, serial);
    Terminated(szSerialNumber, mine);
    if (serial[0] && mine[0] && std::strcmp(serial, mine) != 0) return false;
    const auto& fu = f.Address.Usb;
    const auto& mu = Address.Usb;
    switch (f.LinkType) {
    case LINK_USB:
    case LINK_VIRTUAL:
        return UsbLike(dwInterfaceType) && fu.wVID == mu.wVID && fu.wPID == mu.wPID;
    case LINK_DUALUSB:
        return dwInterfaceType == LINK_DUALUSB && fu.wVID == mu.wVID && fu.wPID == mu.wPID &&
               fu.wVID2 == mu.wVID2 && fu.wPID2 == mu.wPID2;
    case LINK_SCSI:
    case LINK_FIREWIRE: {
        if (dwInterfaceType != LINK_SCSI && dwInterfaceType != LINK_FIREWIRE) return false;
        char fv[9], fp[121], mv[9], mp[121];
        return Same(Terminated(f.Address.Scsi.szScsiVendor, fv), Terminated(Address.Scsi.szScsiVendor, mv)) ||
               Same(Terminated(f.Address.Scsi.szScsiProduct, fp), Terminated(Address.Scsi.szScsiProduct, mp));
    }
    case LINK_TCPIP: {
        if (dwInterfaceType != LINK_TCPIP && dwInterfaceType != LINK_VIRTUAL) return false;
        if (Address.bytes[0] == 0) return true;
        char vendor[sizeof f.szVendorName + 1], mv[9];
        return Same(Terminated(f.szVendorName, vendor), Terminated(Address.Scsi.szScsiVendor, mv));
    }
    default:
        return false;
    }
}

bool CDeviceDescription::CheckMatch(const CDeviceDescription* other) const {
    OvraDrvDeviceInformation device = {};
    device.Info.LinkType = other->dwInterfaceType;
    device.Info.Address = other->Address;
    return CheckMatch(&device);
}

int CDeviceDescription::GetDescriptionString(char* out, size_t size) const {
    if (!out || size == 0) return 0;
    char vendor[9], product[121];
    Terminated(Address.Scsi.szScsiVendor, vendor);
    Terminated(Address.Scsi.szScsiProduct, product);
    const auto& u = Address.Usb;
    int n;
    switch (dwInterfaceType) {
    case LINK_NONE: n = std::snprintf(out, size, "None"); break;
    case LINK_USB: n = std::snprintf(out, size, "USB %04X:%04X", u.wVID, u.wPID); break;
    case LINK_SCSI: n = std::snprintf(out, size, "SCSI %s %s", vendor, product); break;
    case LINK_FIREWIRE: n = std::snprintf(out, size, "Firewire %s %s", vendor, product); break;
    case LINK_DUALUSB:
        n = std::snprintf(out, size, "Dual USB %04X:%04X+%04X:%04X", u.wVID, u.wPID, u.wVID2, u.wPID2);
        break;
    case LINK_TCPIP: n = std::snprintf(out, size, "TCPIP %s %s", vendor, product); break;
    case LINK_VIRTUAL: n = std::snprintf(out, size, "Virtual USB %04X:%04X", u.wVID, u.wPID); break;
    default: n = std::snprintf(out, size, "???"); break;
    }
    if (n < 0) return 0;
    return size_t(n) < size ? n : int(size - 1);
}

char* CDeviceDescription::FillDeviceName(DeviceInformation* info) {
    char* out = info->szDeviceName;
    const size_t size = sizeof info->szDeviceName;
    char vendor[65], model[65], serial[129], scsiVendor[9], scsiProduct[121];
    Terminated(info->szVendorName, vendor);
    Terminated(info->szModelName, model);
    Terminated(info->szSerialNumber, serial);
    Terminated(info->Address.Scsi.szScsiVendor, scsiVendor);
    Terminated(info->Address.Scsi.szScsiProduct, scsiProduct);
    const auto& u = info->Address.Usb;
    const uint32_t a = info->Address.TcpIp.dwAddress;
    int n;
    switch (info->LinkType) {
    case LINK_USB: n = std::snprintf(out, size, "usb:0x%04X:0x%04X", u.wVID, u.wPID); break;
    case LINK_SCSI:
    case LINK_FIREWIRE: n = std::snprintf(out, size, "scsi:%s:%s", scsiVendor, scsiProduct); break;
    case LINK_DUALUSB:
        n = std::snprintf(out, size, "dualusb:0x%04X:0x%04X:0x%04X:0x%04X", u.wVID, u.wPID, u.wVID2, u.wPID2);
        break;
    case LINK_TCPIP:
        n = std::snprintf(out, size, "tcpip:%d.%d.%d.%d:%d:%s:%s", int(a & 0xFF), int(a >> 8 & 0xFF),
                          int(a >> 16 & 0xFF), int(a >> 24), int(info->Address.TcpIp.wPort), vendor, model);
        break;
    case LINK_VIRTUAL: n = std::snprintf(out, size, "virtual:0x%04X:0x%04X", u.wVID, u.wPID); break;
    default:
        std::snprintf(out, size, "???");
        return nullptr;
    }
    if (!serial[0] || n < 0 || size_t(n) >= size - 1) return nullptr;
    std::snprintf(out + n, size - size_t(n), ":%s", serial);
    return out + n + 1;
}

bool MatchDefaultDeviceArray(const OvraDrvDeviceInformation* device) { return MatchingRow(device) != nullptr; }

const CDeviceDescription* MatchingRow(const OvraDrvDeviceInformation* device) {
    for (const CDeviceDescription* row = DeviceConfigurationArray; row->dwInterfaceType != LINK_NONE; ++row)
        if (row->CheckMatch(device)) return row;
    return nullptr;
}

}  // namespace ovrdrv
