#include "WmkPackage.h"

#include <time.h>
#include <unistd.h>

#include <cstring>

#include "WmkDevice.h"

namespace {

constexpr int kWireHead = 9;  // EF 01, address, identifier, length
constexpr int kUsbReceiveBuffer = 1024;

int Length(const unsigned char* package) { return package[1] << 8 | package[2]; }

int SerialGet(void*, unsigned char* byte) { return GetByte(byte); }
uint32_t SerialTicks(void*) { return GetTickCount(); }

/* Wire form of a package for sending: 1 when it fits MAX_PACKAGE_SIZE. */
int Wrap(uint32_t address, const unsigned char* package, unsigned char* wire, int* wireLength) {
    if (!package) return 0;
    const int length = GetPackageLength(package);
    if (length > MAX_PACKAGE_SIZE) return 0;
    if (!EnCode(address, package, length, wire, wireLength)) return 0;
    return *wireLength <= MAX_PACKAGE_SIZE;
}

}  // namespace

int FillPackage(unsigned char* package, int id, int contentLength, const unsigned char* content) {
    if (!package || !content || contentLength < 0 || contentLength > MAX_PACKAGE_SIZE) return 0;
    if (id != CMD && id != DATA && id != ENDDATA) return 0;
    package[0] = uint8_t(id);
    package[1] = uint8_t((contentLength + 2) >> 8);
    package[2] = uint8_t(contentLength + 2);
    std::memcpy(package + HEAD_LENGTH, content, size_t(contentLength));
    return contentLength + 5;
}

int GetPackageLength(const unsigned char* package) { return package ? Length(package) + 3 : 0; }

int GetPackageContentLength(const unsigned char* package) { return package ? Length(package) : 0; }

int VerifyResponsePackage(int id, const unsigned char* package) {
    if (!package || package[0] != id) return -3;
    if (id != RESPONSE) return 0;
    return package[HEAD_LENGTH];
}

int EnCode(uint32_t address, const unsigned char* package, int packageLength, unsigned char* out, int* outLength) {
    if (outLength) *outLength = 0;
    if (!package || !out || !outLength || packageLength < 5 || packageLength >= 347) return 0;
    out[0] = 0xEF;
    out[1] = 0x01;
    out[2] = uint8_t(address >> 24);
    out[3] = uint8_t(address >> 16);
    out[4] = uint8_t(address >> 8);
    out[5] = uint8_t(address);
    unsigned sum = 0;
    const int body = packageLength - 2;  // identifier, length field, content
    for (int i = 0; i < body; ++i) {
        out[6 + i] = package[i];
        sum += package[i];
    }
    out[6 + body] = uint8_t(sum >> 8);
    out[7 + body] = uint8_t(sum);
    *outLength = packageLength + 6;
    return 1;
}

int DeCode(const unsigned char* wire, int wireLength, unsigned char* out, int* outLength) {
    if (outLength) *outLength = 0;
    if (!wire || !out || !outLength) return 0;
    if (wireLength < kWireHead + 2 || wireLength > MAX_PACKAGE_SIZE) return 0;
    if (wire[0] != 0xEF || wire[1] != 0x01) return 0;
    if ((wire[7] << 8 | wire[8]) + kWireHead != wireLength) return 0;
    const int body = wireLength - 8;
    unsigned sum = 0;
    for (int i = 0; i < body; ++i) {
        out[i] = wire[6 + i];
        sum += wire[6 + i];
    }
    if ((sum & 0xFFFF) != unsigned(wire[wireLength - 2] << 8 | wire[wireLength - 1])) return 0;
    *outLength = body;
    return 1;
}

int DeCodeUSB(const unsigned char* wire, int wireLength, unsigned char* out, int* outLength) {
    if (outLength) *outLength = 0;
    if (!wire || !out || !outLength || wireLength < kWireHead + 2) return 0;
    if (wire[0] != 0xEF || wire[1] != 0x01) return 0;
    const int length = wire[7] << 8 | wire[8];
    const int total = length + kWireHead;
    if (length < 2 || total > wireLength || total > MAX_PACKAGE_SIZE) return 0;
    const int body = length + 1;  // identifier, length field, content
    unsigned sum = 0;
    for (int i = 0; i < body; ++i) {
        out[i] = wire[6 + i];
        sum += wire[6 + i];
    }
    if ((sum & 0xFFFF) != unsigned(wire[total - 2] << 8 | wire[total - 1])) return 0;
    *outLength = body;
    return 1;
}

int SendPackage(uint32_t address, const unsigned char* package) {
    switch (gnDeviceType) {
    case kDeviceUsb: return SendPackageUSB(address, package);
    case kDeviceSerial: return SendPackageCom(address, package);
    case kDeviceUDisk: return SendPackageUDisk(address, package);
    default: return 0;
    }
}

int SendPackageCom(uint32_t address, const unsigned char* package) {
    unsigned char wire[MAX_PACKAGE_SIZE + 8];
    int n = 0;
    if (!Wrap(address, package, wire, &n)) return 0;
    /* Stale input goes; output is not flushed, since that would cut off the
     * package sent just before, which may not have left yet. */
    ClearComInput();
    for (int i = 0; i < n; ++i)
        if (!SendByte(wire[i])) return 0;
    if (ttimes > 0) dDelay(ttimes);
    return 1;
}

int SendPackageUSB(uint32_t address, const unsigned char* package) {
    unsigned char wire[MAX_PACKAGE_SIZE + 8];
    int n = 0;
    if (!Wrap(address, package, wire, &n)) return 0;
    return USBDownData(wire, n) == 0;
}

int SendPackageUDisk(uint32_t address, const unsigned char* package) {
    unsigned char wire[MAX_PACKAGE_SIZE + 8];
    int n = 0;
    if (!Wrap(address, package, wire, &n)) return 0;
    return UDiskDownData(wire, n) == 0;
}

int GetPackage(unsigned char* out, int length, int timeout) {
    switch (gnDeviceType) {
    case kDeviceUsb: return GetPackageUSB(out, length);
    case kDeviceSerial: return GetPackageCom(out, timeout);
    case kDeviceUDisk: return GetPackageUDisk(out, length);
    default: return 0;
    }
}

int ReceivePackage(const ByteSource& source, unsigned char* wire, int* wireLength, int timeout) {
    *wireLength = 0;
    unsigned char window[kWireHead] = {};
    uint32_t start = source.ticks(source.context);
    /* The time-out holds after every read, also after the one that
     * completes the head. */
    for (bool head = false; !head;) {
        unsigned char b;
        if (source.get(source.context, &b)) {
            std::memmove(window, window + 1, kWireHead - 1);
            window[kWireHead - 1] = b;
            head = window[0] == 0xEF && window[1] == 0x01;
        }
        if (source.ticks(source.context) - start > uint32_t(timeout)) return 0;
    }
    const int length = window[7] << 8 | window[8];
    /* A length field of 0 never completes: the receive runs into its
     * time-out or the size limit. */
    const int total = length == 0 ? MAX_PACKAGE_SIZE + 1 : length + kWireHead;
    if (length != 0 && total > MAX_PACKAGE_SIZE) return 0;
    std::memcpy(wire, window, kWireHead);
    int count = kWireHead;
    start = source.ticks(source.context);
    while (count < total) {
        if (count >= MAX_PACKAGE_SIZE) return 0;
        unsigned char b;
        if (source.get(source.context, &b)) wire[count++] = b;
        if (source.ticks(source.context) - start > uint32_t(timeout)) return 0;
    }
    *wireLength = count;
    return 1;
}

int GetPackageFrom(const ByteSource& source, unsigned char* out, int timeout) {
    if (!out) return 0;
    unsigned char wire[MAX_PACKAGE_SIZE];
    int n = 0, decoded = 0;
    if (!ReceivePackage(source, wire, &n, timeout)) return 0;
    return DeCode(wire, n, out, &decoded);
}

ByteSource SerialSource() { return {SerialGet, SerialTicks, nullptr}; }

int GetPackageCom(unsigned char* out, int timeout) { return GetPackageFrom(SerialSource(), out, timeout); }

int GetPackageUSB(unsigned char* out, int length) {
    if (!out || length < 1 || length > kUsbReceiveBuffer) return 0;
    unsigned char wire[kUsbReceiveBuffer];
    if (USBGetData(wire, length) != 0) return 0;
    int decoded = 0;
    return DeCodeUSB(wire, length, out, &decoded);
}

int GetPackageUDisk(unsigned char* out, int length) {
    if (!out || length < 1 || length > kUsbReceiveBuffer) return 0;
    unsigned char wire[kUsbReceiveBuffer];
    if (UDiskGetData(wire, length) != 0) return 0;
    int decoded = 0;
    return DeCodeUSB(wire, length, out, &decoded);
}

uint32_t GetTickCount() {
    static const long perSecond = sysconf(_SC_CLK_TCK);
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return uint32_t(uint64_t(now.tv_sec) * uint64_t(perSecond) + uint64_t(now.tv_nsec) * uint64_t(perSecond) / 1000000000u);
}
