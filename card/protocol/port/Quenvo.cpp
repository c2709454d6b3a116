#include "Quenvo.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <map>

namespace {

constexpr unsigned int kHashCOM = 1160213, kHashcom = 1713589;
constexpr unsigned int kHashUSB = 1469624, kHashusb = 2023000;
constexpr unsigned int kHashSKT = 1434272, kHashskt = 1987648;
constexpr unsigned int kHashBTH = 1143702, kHashbth = 1697078;
constexpr size_t kUsbParaLength = 8;
constexpr size_t kExtendBytes = 1024;  // bytes written once after a serial open

DeviceCommunication device_comm[kPortSlots];
std::map<long, DeviceCommunication*> device_map;

unsigned char PortTypeOf(const char* portType) {
    char prefix[4] = {};
    std::strncpy(prefix, portType, 3);
    switch (BKDRHash(prefix)) {
    case kHashCOM: case kHashcom: return kPortSerial;
    case kHashUSB: case kHashusb: return kPortUsbHid;
    case kHashSKT: case kHashskt: return kPortSocket;
    case kHashBTH: case kHashbth: return kPortBluetooth;
    default: return kPortNone;
    }
}

DeviceCommunication* FindByName(const std::string& name, long minimum) {
    for (DeviceCommunication& d : device_comm)
        if (d.handle >= minimum && name == d.name) return &d;
    return nullptr;
}

DeviceCommunication* FreeSlot() {
    for (DeviceCommunication& d : device_comm)
        if (d.handle == -1) return &d;
    return nullptr;
}

void Claim(DeviceCommunication& slot, long handle, unsigned char type, const std::string& name) {
    slot.handle = handle;
    slot.type = type;
    std::memset(slot.name, 0, sizeof slot.name);
    std::memcpy(slot.name, name.data(), name.size());
    device_map[handle] = &slot;
}

long OpenSerial(const char* portType, const char* portPara, const char* extendPara) {
    const std::string name = portType;
    if (DeviceCommunication* open = FindByName(name, 0)) return open->handle;
    if (extendPara && std::strlen(extendPara) / 2 > kExtendBytes) return -2;
    DeviceCommunication* slot = FreeSlot();
    if (!slot) return -1;
    long fd = slot->serialPort.OpenPort(portType + 3, portPara ? std::atol(portPara) : 0);
    if (fd < 1) {
        slot->serialPort.ClosePort();
        return -1;
    }
    /* A descriptor equal to the handle of an open HID port (those are drawn,
     * not allocated) moves to a number of its own. */
    while (fd > 0 && device_map.count(fd)) fd = slot->serialPort.Renumber();
    if (fd < 1) return -1;
    Claim(*slot, fd, kPortSerial, name);
    if (extendPara && std::strlen(extendPara) >= 2) {
        const int n = int(std::strlen(extendPara) / 2);
        unsigned char bytes[kExtendBytes] = {};
        asc2hex(extendPara, n, bytes);
        slot->serialPort.WritePort(bytes, n);
    }
    return fd;
}

long OpenUsb(const char* portType, const char* portPara, char* extendPara) {
    if (!portPara || std::strlen(portPara) != kUsbParaLength) return -2;
    const std::string name = std::string(portType) + portPara;
    if (name.size() >= size_t(kPortNameSize)) return -2;
    if (DeviceCommunication* open = FindByName(name, 1)) return open->handle;
    const std::string ids = portPara;
    char* end = nullptr;
    const long vendor = std::strtol(ids.substr(0, 4).c_str(), &end, 16);
    const long product = std::strtol(ids.substr(4, 4).c_str(), &end, 16);
    DeviceCommunication* slot = FreeSlot();
    if (!slot) return -1;
    long handle = slot->hidPort.OpenHid(vendor, product);
    if (handle < 1) return -1;
    /* Handles are drawn at random: draw again until no open port has it. */
    while (device_map.count(handle)) handle = std::rand() % 255 + 1;
    Claim(*slot, handle, kPortUsbHid, name);
    if (extendPara && *extendPara) {
        std::vector<std::string> items;
        ExtendParaSplit(extendPara, items);
        for (const std::string& item : items) {
            if (item.empty()) continue;
            const char c = item[0];
            if ((c == 'M' || c == 'm') && item.size() > 1) {
                const char mode = item[1];
                if (mode == 'C' || mode == 'c') slot->hidPort.setControlMode(true);
                else if (mode == 'I' || mode == 'i') slot->hidPort.setControlMode(false);
            } else if (c == 'T' || c == 't') {
                slot->hidPort.setTimeouts(std::atoi(item.c_str() + 1));
            }
        }
    }
    if (extendPara) std::snprintf(extendPara, kExtendParaSize, "%d", slot->hidPort.outputReportSize());
    return handle;
}

/* The slot of a handle, or null. */
DeviceCommunication* SlotOf(long handle) {
    auto it = device_map.find(handle);
    return it == device_map.end() ? nullptr : it->second;
}

void Release(long handle) {
    auto it = device_map.find(handle);
    if (it == device_map.end()) return;
    it->second->Free();
    device_map.erase(it);
}

long MapResult(long handle, long r) {
    if (r == -1 || r == -3) return -1;
    if (r == -2) {
        Release(handle);
        return -3;
    }
    return r;
}

}  // namespace

DeviceCommunication::DeviceCommunication() : handle(-1), type(kPortNone), name{} {}

DeviceCommunication::~DeviceCommunication() {
    Free();
    hidPort.CloseHid();
    serialPort.ClosePort();
}

void DeviceCommunication::Free() {
    handle = -1;
    type = kPortNone;
    std::memset(name, 0, sizeof name);
}

long OpenPort(const char* PortType, const char* PortPara, char* ExtendPara) try {
    if (!PortType || std::strlen(PortType) < 3) return -2;
    if (std::strlen(PortType) >= size_t(kPortNameSize)) return -2;
    long handle;
    switch (PortTypeOf(PortType)) {
    case kPortSerial: handle = OpenSerial(PortType, PortPara, ExtendPara); break;
    case kPortUsbHid: handle = OpenUsb(PortType, PortPara, ExtendPara); break;
    case kPortSocket:
    case kPortBluetooth: return -1;
    default: return -2;
    }
    return handle;
} catch (const std::exception&) {
    return -1;
}

long SendBuff(long PortHandle, unsigned char* Buffer, unsigned long SendLength) {
    DeviceCommunication* slot = SlotOf(PortHandle);
    if (!slot) return -3;
    const long r = slot->type == kPortSerial ? slot->serialPort.WritePort(Buffer, long(SendLength))
                                             : slot->hidPort.WriteHidAll(Buffer, long(SendLength));
    return MapResult(PortHandle, r);
}

long RecvBuff(long PortHandle, unsigned char* Buffer) {
    DeviceCommunication* slot = SlotOf(PortHandle);
    if (!slot) return -3;
    const long r = slot->type == kPortSerial ? slot->serialPort.ReadPort(Buffer) : slot->hidPort.ReadHid(Buffer);
    return MapResult(PortHandle, r);
}

long ClosePort(long PortHandle) {
    DeviceCommunication* slot = SlotOf(PortHandle);
    if (!slot) return -3;
    if (slot->type == kPortSerial) slot->serialPort.ClosePort();
    else slot->hidPort.CloseHid();
    Release(PortHandle);
    return 0;
}

unsigned int BKDRHash(const char* text) {
    unsigned int h = 0;
    for (const char* p = text; p && *p; ++p) h = h * 131 + static_cast<unsigned char>(*p);
    return h & 0x7FFFFFFF;
}

void ExtendParaSplit(const char* text, std::vector<std::string>& list) {
    if (!text) return;
    std::string piece;
    for (const char* p = text; *p; ++p) {
        if (*p == ';') {
            list.push_back(piece);
            piece.clear();
        } else {
            piece += *p;
        }
    }
    if (!piece.empty()) list.push_back(piece);
}

void hex2asc(const unsigned char* bytes, int count, char* text) {
    for (int i = 0; i < count; ++i) std::sprintf(text + 2 * i, "%02X", bytes[i]);
    text[2 * (count > 0 ? count : 0)] = '\0';
}

void asc2hex(const char* text, int count, unsigned char* bytes) {
    if (count <= 0) return;
    std::string digits = text ? text : "";
    if (digits.size() < size_t(2 * count)) digits.append(size_t(2 * count) - digits.size(), 'F');
    for (int i = 0; i < count; ++i) {
        const char pair[3] = {digits[2 * i], digits[2 * i + 1], '\0'};
        bytes[i] = static_cast<unsigned char>(std::strtoul(pair, nullptr, 16));
    }
}
