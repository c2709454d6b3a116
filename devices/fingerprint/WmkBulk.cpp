/* The data phases of the bulk commands: one raw transfer on USB and the
 * mass-storage channel, a train of data packages on the serial port. */
#include <algorithm>
#include <cstring>
#include <exception>
#include <vector>

#include "WmkBulk.h"
#include "WmkCommand.h"
#include "WmkDevice.h"
#include "WmkPackage.h"
#include "WmkProtocol.h"

namespace {

constexpr int kJoinLimitTicks = 101;
constexpr int kBurnGoOn = 0xF0;
constexpr int kMaxCodeImage = kImageBytes;

unsigned char imageBuffer[kImageBytes];

bool BufferId(int id) { return id >= 1 && id <= 3; }

/* Sends length bytes as DATA packages of g_nPackageSize and one ENDDATA
 * package with the rest: 0, or -1 when a package did not go out. */
int SplitPackages(uint32_t address, const unsigned char* data, int length) {
    unsigned char package[MAX_PACKAGE_SIZE + HEAD_LENGTH];
    int at = 0;
    for (; length - at > g_nPackageSize; at += g_nPackageSize) {
        if (!FillPackage(package, DATA, g_nPackageSize, data + at) || !SendPackage(address, package)) return -1;
    }
    if (!FillPackage(package, ENDDATA, length - at, data + at) || !SendPackage(address, package)) return -1;
    return 0;
}

/* The acknowledge before a serial data phase: -2 when none came, else the
 * code (-3 for another package). */
int Acknowledge() {
    Reply reply;
    return ReceiveAck(reply);
}

}  // namespace

int JoinPackages(const ByteSource& source, unsigned char* out, int capacity, int* length, int ackError, int limitCode) {
    const uint32_t start = source.ticks(source.context);
    int result = 0, total = 0;
    for (;;) {
        Reply p;
        if (!GetPackageFrom(source, p.package, TIMEOUT)) return -2;
        const int n = GetPackageContentLength(p.package) - 2;
        if (n < 0) return -2;
        if (p.package[0] == RESPONSE && p.package[HEAD_LENGTH] != 0) result = ackError;
        if (total + n > capacity) return -2;
        std::memcpy(out + total, p.package + HEAD_LENGTH, size_t(n));
        total += n;
        if (limitCode && source.ticks(source.context) - start >= uint32_t(kJoinLimitTicks)) return limitCode;
        if (p.package[0] == ENDDATA) {
            if (length) *length = total;
            return result;
        }
    }
}

extern "C" {

int PeloUpChar(int, unsigned int address, int bufferId, unsigned char* out, int* length) {
    if (!BufferId(bufferId) || !out || !length) return -4;
    const unsigned char p[1] = {uint8_t(bufferId)};
    if (!SendCommand(address, 8, p, 1)) return -1;
    switch (gnDeviceType) {
    case kDeviceUsb:
        *length = g_charlen;
        return USBGetData(out, g_charlen);
    case kDeviceUDisk:
        *length = g_charlen;
        return UDiskGetData(out, g_charlen);
    default: {
        const int ack = Acknowledge();
        if (ack == -2) return -2;
        if (ack != 0) return -5;
        /* The end package sets the length, also for an upload that an
         * error acknowledge spoilt or that brought no bytes. */
        const int r = JoinPackages(SerialSource(), out, g_charlen, length, -3, -4);
        if (r != 0) return r;
        return *length == 0 ? -5 : 0;
    }
    }
}

int PeloDownChar(int, unsigned int address, int bufferId, const unsigned char* data, int length) {
    if (!BufferId(bufferId) || !data || length < 1) return -4;
    const unsigned char p[1] = {uint8_t(bufferId)};
    if (!SendCommand(address, 9, p, 1)) return -1;
    if (gnDeviceType == kDeviceUsb || gnDeviceType == kDeviceUDisk) {
        /* The module takes g_charlen bytes; a shorter feature goes with zeros
         * behind it rather than with whatever lies beyond the caller's bytes.
         * A feature length of 0 or less moves nothing. */
        const int size = std::max(g_charlen, 0);
        std::vector<unsigned char> feature;
        try {
            feature.assign(size_t(size), 0);
        } catch (const std::exception&) {
            return -9;
        }
        if (size > 0) std::memcpy(feature.data(), data, size_t(std::min(length, size)));
        return gnDeviceType == kDeviceUsb ? USBDownData1(feature.data(), g_charlen)
                                          : UDiskDownData(feature.data(), g_charlen);
    }
    const int ack = Acknowledge();
    if (ack != 0) return ack;
    return SplitPackages(address, data, length);
}

int PeloUpImage(int, unsigned int address, unsigned char* out, int* length) {
    if (!out) return -1;
    if (!SendCommand(address, 10, nullptr, 0)) return -1;
    switch (gnDeviceType) {
    case kDeviceUsb:
        if (length) *length = kImageBytes;
        return USBGetImage(out, kImageBytes);
    case kDeviceUDisk:
        if (length) *length = kImageBytes;
        return UDiskGetImage(out, kImageBytes);
    default: {
        const int ack = Acknowledge();
        if (ack != 0) return ack;
        return JoinPackages(SerialSource(), out, kImageBytesSerial, length, -2, 0);
    }
    }
}

int PeloDownImage(int, unsigned int address, const unsigned char* data, int length) {
    if (!data) return -2;
    if (!SendCommand(address, 11, nullptr, 0)) return -1;
    if (gnDeviceType == kDeviceUsb || gnDeviceType == kDeviceUDisk) {
        /* The module takes rows top to bottom; the caller's come bottom-up. */
        for (int r = 0; r < kImageHeight; ++r)
            std::memcpy(imageBuffer + r * kImageWidth, data + (kImageHeight - 1 - r) * kImageWidth, kImageWidth);
        return gnDeviceType == kDeviceUsb ? USBDownImage(imageBuffer, kImageBytes)
                                          : UDiskDownImage(imageBuffer, kImageBytes);
    }
    const int ack = Acknowledge();
    if (ack != 0) return ack;
    return SplitPackages(address, data, length);
}

int PeloReadInfPage(int, unsigned int address, unsigned char* out512) {
    if (!SendCommand(address, 22, nullptr, 0)) return -1;
    switch (gnDeviceType) {
    case kDeviceUsb: return USBGetData(out512, kInfPageBytes);
    case kDeviceUDisk: return UDiskGetData(out512, kInfPageBytes);
    default: {
        const int ack = Acknowledge();
        if (ack != 0) return ack;
        int n = 0;
        const int r = JoinPackages(SerialSource(), out512, kInfPageBytes, &n, -3, -2);
        if (r != 0) return r;
        return n == 0 ? -2 : 0;
    }
    }
}

int PeloBurnCode(int, unsigned int address, int type, const unsigned char* image, int length) {
    if (!image) return -2;
    if (length < 1 || length > kMaxCodeImage) return -4;
    const unsigned char p[1] = {uint8_t(type)};
    if (!SendCommand(address, 26, p, 1)) return -1;
    /* The module takes the code with each byte pair swapped; the swap goes
     * into a copy, zero-filled to an image for the USB image phase. */
    std::memset(imageBuffer, 0, sizeof imageBuffer);
    std::memcpy(imageBuffer, image, size_t(length));
    for (int i = 0; i + 1 < length; i += 2) std::swap(imageBuffer[i], imageBuffer[i + 1]);
    if (gnDeviceType == kDeviceUsb) USBDownImage(imageBuffer, kImageBytes);
    else if (gnDeviceType == kDeviceUDisk) UDiskDownImage(imageBuffer, kImageBytes);
    const int ack = Acknowledge();
    if (ack == -2) return -2;
    if (ack != 0 && ack != kBurnGoOn) return ack;
    return SplitPackages(address, imageBuffer, length);
}

}  // extern "C"
