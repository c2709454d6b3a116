/* The supported-device table, device text names and device matching. */
#include "CDeviceDescription.h"

#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "RmModels.h"

namespace ovrlld {

namespace {

constexpr size_t kMaxTextName = 256;
constexpr size_t kMaxFields = 16;

/* At most size - 1 characters of src, always terminated. */
void CopyText(char* dst, size_t size, const char* src) {
    std::memset(dst, 0, size);
    if (!src) return;
    size_t n = strnlen(src, size - 1);
    std::memcpy(dst, src, n);
}

/* A fixed-size text field that may lack its terminator. */
template <size_t N>
const char* Field(const char (&text)[N], char (&out)[N + 1]) {
    std::memcpy(out, text, N);
    out[N] = '\0';
    return out;
}

uint16_t Number(const char* text) { return uint16_t(std::strtoul(text, nullptr, 0)); }

bool SameText(const char* a, const char* b) { return strcasecmp(a, b) == 0; }

}  // namespace

CDeviceDescription::CDeviceDescription()
    : szName("?"), Address(), szSerialNumber(), dwLinkType(LINK_NONE), pfnCreate(nullptr) {}

CDeviceDescription::CDeviceDescription(uint32_t linkType, const char* name, CreateScannerFunction create,
                                       uint16_t vid, uint16_t pid)
    : CDeviceDescription(linkType, name, create, vid, pid, 0, 0) {}

CDeviceDescription::CDeviceDescription(uint32_t linkType, const char* name, CreateScannerFunction create,
                                       uint16_t vid, uint16_t pid, uint16_t vid2, uint16_t pid2)
    : CDeviceDescription() {
    dwLinkType = linkType;
    pfnCreate = create;
    CopyText(szName, sizeof szName, name ? name : "?");
    Address.Usb.wVID = vid;
    Address.Usb.wPID = pid;
    Address.Usb.wVID2 = vid2;
    Address.Usb.wPID2 = pid2;
}

CDeviceDescription::CDeviceDescription(uint32_t linkType, const char* name, CreateScannerFunction create,
                                       const char* vendor, const char* product)
    : CDeviceDescription() {
    dwLinkType = linkType;
    pfnCreate = create;
    CopyText(szName, sizeof szName, name ? name : "?");
    CopyText(Address.Scsi.szScsiVendor, sizeof Address.Scsi.szScsiVendor, vendor);
    CopyText(Address.Scsi.szScsiProduct, sizeof Address.Scsi.szScsiProduct, product);
}

CDeviceDescription::CDeviceDescription(const char* textName) : CDeviceDescription() {
    char text[kMaxTextName + 1] = {};
    if (textName) std::memcpy(text, textName, strnlen(textName, kMaxTextName));
    /* Up to 16 fields; further separators belong to the last one. */
    const char* fields[kMaxFields] = {};
    size_t count = 1;
    fields[0] = text;
    for (char* p = text; *p && count < kMaxFields; ++p) {
        if (*p != ':') continue;
        *p = '\0';
        fields[count++] = p + 1;
    }
    auto f = [&](size_t i) { return i < count ? fields[i] : ""; };
    char* first = Address.Scsi.szScsiVendor;
    char* second = Address.Scsi.szScsiProduct;
    const size_t firstSize = sizeof Address.Scsi.szScsiVendor, secondSize = sizeof Address.Scsi.szScsiProduct;

    if (SameText(f(0), "usb")) {
        dwLinkType = LINK_USB;
        Address.Usb.wVID = Number(f(1));
        Address.Usb.wPID = Number(f(2));
        CopyText(szSerialNumber, sizeof szSerialNumber, f(3));
    } else if (SameText(f(0), "scsi")) {
        dwLinkType = LINK_SCSI;
        CopyText(first, firstSize, f(1));
        CopyText(second, secondSize, f(2));
        CopyText(szSerialNumber, sizeof szSerialNumber, f(3));
    } else if (SameText(f(0), "tcpip")) {
        dwLinkType = LINK_TCPIP;
        CopyText(first, firstSize, f(3));
        CopyText(second, secondSize, f(4));
        CopyText(szSerialNumber, sizeof szSerialNumber, f(5));
    } else if (SameText(f(0), "dualusb")) {
        dwLinkType = LINK_DUALUSB;
        Address.Usb.wVID = Number(f(1));
        Address.Usb.wPID = Number(f(2));
        Address.Usb.wVID2 = Number(f(3));
        Address.Usb.wPID2 = Number(f(4));
        CopyText(szSerialNumber, sizeof szSerialNumber, f(5));
    } else if (SameText(f(0), "virtual")) {
        dwLinkType = LINK_VIRTUAL;
        CopyText(first, firstSize, f(2));
        CopyText(second, secondSize, f(3));
        CopyText(szSerialNumber, sizeof szSerialNumber, f(4));
    } else {
        dwLinkType = LINK_NONE;
        CopyText(szSerialNumber, sizeof szSerialNumber, f(0));
    }
}

bool CDeviceDescription::CheckMatch(const OvraDrvDeviceInformation* device) const {
    const DeviceInformation& f = device->Info;
    char serial[sizeof f.szSerialNumber + 1], mine[sizeof szSerialNumber + 1];
    Field(f.szSerialNumber, serial);
    Field(szSerialNumber, mine);
    if (mine[0] && serial[0] && !std::strstr(mine, serial)) return false;

    char fFirst[9], fSecond[25], dFirst[9], dSecond[25];
    Field(f.Address.Scsi.szScsiVendor, fFirst);
    Field(f.Address.Scsi.szScsiProduct, fSecond);
    Field(Address.Scsi.szScsiVendor, dFirst);
    Field(Address.Scsi.szScsiProduct, dSecond);
    const auto& fu = f.Address.Usb;
    const auto& du = Address.Usb;
    switch (f.LinkType) {
    case LINK_USB:
        return dwLinkType == LINK_USB && fu.wVID == du.wVID && fu.wPID == du.wPID;
    case LINK_DUALUSB:
        return dwLinkType == LINK_DUALUSB && fu.wVID == du.wVID && fu.wPID == du.wPID && fu.wVID2 == du.wVID2 &&
               fu.wPID2 == du.wPID2;
    case LINK_SCSI:
    case LINK_FIREWIRE:
        return (dwLinkType == LINK_SCSI || dwLinkType == LINK_FIREWIRE) &&
               (SameText(fFirst, dFirst) || SameText(fSecond, dSecond));
    case LINK_TCPIP: {
        if (dwLinkType != LINK_TCPIP && dwLinkType != LINK_VIRTUAL) return false;
        char vendor[sizeof f.szVendorName + 1];
        return dFirst[0] == '\0' || SameText(Field(f.szVendorName, vendor), dFirst);
    }
    case LINK_VIRTUAL:
        return dwLinkType == LINK_VIRTUAL && SameText(fFirst, dFirst);
    default:
        return false;
    }
}

bool CDeviceDescription::CheckMatch(const CDeviceDescription& other) const {
    OvraDrvDeviceInformation device = {};
    device.Info.Address = other.Address;
    device.Info.LinkType = other.dwLinkType;
    return CheckMatch(&device);
}

uint32_t CDeviceDescription::GetDescriptionString(char* target, size_t size) const {
    if (!target || size == 0) return 0;
    char first[9], second[25];
    Field(Address.Scsi.szScsiVendor, first);
    Field(Address.Scsi.szScsiProduct, second);
    const auto& u = Address.Usb;
    int n;
    switch (dwLinkType) {
    case LINK_USB: n = std::snprintf(target, size, "USB %04X:%04X", u.wVID, u.wPID); break;
    case LINK_SCSI: n = std::snprintf(target, size, "SCSI %s %s", first, second); break;
    case LINK_FIREWIRE: n = std::snprintf(target, size, "Firewire %s %s", first, second); break;
    case LINK_TCPIP: n = std::snprintf(target, size, "TCPIP %s %s", first, second); break;
    case LINK_VIRTUAL: n = std::snprintf(target, size, "Virtual %s", first); break;
    case LINK_DUALUSB:
        n = std::snprintf(target, size, "Dual USB %04X:%04X+%04X:%04X", u.wVID, u.wPID, u.wVID2, u.wPID2);
        break;
    case LINK_NONE: n = std::snprintf(target, size, "None"); break;
    default: n = std::snprintf(target, size, "???"); break;
    }
    return n < 0 ? 0 : uint32_t(size_t(n) < size ? size_t(n) : size - 1);
}

bool CDeviceDescription::FillDeviceName(DeviceInformation* info) {
    char* out = info->szDeviceName;
    const size_t size = sizeof info->szDeviceName;
    char first[9], second[25], vendor[65], model[65], serial[129];
    Field(info->Address.Scsi.szScsiVendor, first);
    Field(info->Address.Scsi.szScsiProduct, second);
    Field(info->szVendorName, vendor);
    Field(info->szModelName, model);
    Field(info->szSerialNumber, serial);
    const auto& u = info->Address.Usb;
    const uint32_t a = info->Address.TcpIp.dwAddress;
    int n;
    switch (info->LinkType) {
    case LINK_USB: n = std::snprintf(out, size, "usb:0x%04X:0x%04X", u.wVID, u.wPID); break;
    case LINK_SCSI:
    case LINK_FIREWIRE: n = std::snprintf(out, size, "scsi:%s:%s", first, second); break;
    case LINK_TCPIP:
        n = std::snprintf(out, size, "tcpip:%d.%d.%d.%d:%d:%s:%s", int(a >> 24), int(a >> 16 & 0xFF),
                          int(a >> 8 & 0xFF), int(a & 0xFF), int(info->Address.TcpIp.wPort), vendor, model);
        break;
    case LINK_VIRTUAL: n = std::snprintf(out, size, "virtual::%s:%s", first, second); break;
    case LINK_DUALUSB:
        n = std::snprintf(out, size, "dualusb:0x%04X:0x%04X:0x%04X:0x%04X", u.wVID, u.wPID, u.wVID2, u.wPID2);
        break;
    default:
        std::snprintf(out, size, "???");
        return false;
    }
    if (serial[0] && n >= 0 && size_t(n) < size - 1) std::snprintf(out + n, size - size_t(n), ":%s", serial);
    return true;
}

const CDeviceDescription DeviceConfigurationArray[] = {
    CDeviceDescription(LINK_USB, "CRm140", &CRm140::Create, kOvrVendorId, kRm140ProductId),
    CDeviceDescription(),
};

bool MatchDefaultDeviceArray(const OvraDrvDeviceInformation* device) {
    for (const CDeviceDescription* row = DeviceConfigurationArray; row->dwLinkType != LINK_NONE; ++row)
        if (row->CheckMatch(device)) return true;
    return false;
}

}  // namespace ovrlld
