/* Transfers over the mass-storage channel: a bulk-only command block with
 * the module's vendor command, the data, then the status block. */
#include <cstdint>
#include <cstring>

#include "WmkDevice.h"

namespace {

constexpr int kSendTimeoutMs = 8000;
constexpr int kTimeoutMs = 10000;
const unsigned char kTag[4] = {'W', 'e', 'm', 'b'};

void CommandBlock(unsigned char* cbw, int n, unsigned char command) {
    std::memset(cbw, 0, kCbwSize);
    std::memcpy(cbw, "USBC", 4);
    std::memcpy(cbw + 4, kTag, 4);
    const unsigned length = unsigned(n);
    cbw[8] = uint8_t(length);
    cbw[9] = uint8_t(length >> 8);
    cbw[10] = uint8_t(length >> 16);
    cbw[11] = uint8_t(length >> 24);
    cbw[12] = 0x80;
    cbw[13] = 0;
    cbw[14] = 10;
    cbw[15] = command;
}

}  // namespace

int UDiskGetData(unsigned char* buffer, int n) {
    unsigned char cbw[kCbwSize];
    CommandBlock(cbw, n, kCbwFromModule);
    if (BulkSendPackage(cbw, kCbwSize, kSendTimeoutMs) != 0) return -311;
    if (BulkRecvPackage(buffer, n, kTimeoutMs) != 0) return -312;
    unsigned char csw[kCswSize] = {};
    BulkRecvPackage(csw, kCswSize, kTimeoutMs);
    /* From the module: the "S" of "USBS", the status and the tag. */
    if (csw[3] != 'S' || csw[12] != 0 || std::memcmp(csw + 4, kTag, 4) != 0) return -313;
    return 0;
}

int UDiskDownData(const unsigned char* buffer, int n) {
    unsigned char cbw[kCbwSize];
    CommandBlock(cbw, n, kCbwToModule);
    if (BulkSendPackage(cbw, kCbwSize, kTimeoutMs) != 0) return -301;
    if (BulkSendPackage(buffer, n, kTimeoutMs) != 0) return -302;
    unsigned char csw[kCswSize] = {};
    BulkRecvPackage(csw, kCswSize, kTimeoutMs);
    /* To the module: "USBS", the tag and a residue field that repeats the
     * transfer length, i.e. the command block's first 12 bytes with "S"
     * for "C". */
    if (csw[3] != 'S' || csw[12] != 0) return -303;
    csw[3] = 'C';
    if (std::memcmp(csw, cbw, 12) != 0) return -303;
    return 0;
}

int UDiskGetImage(unsigned char* buffer, int n) {
    const int half = n / 2;
    if (UDiskGetData(buffer, half) != 0) return -33;
    return UDiskGetData(buffer + half, half);
}

int UDiskDownImage(const unsigned char* buffer, int n) {
    const int half = n / 2;
    if (UDiskDownData(buffer, half) != 0) return -34;
    return UDiskDownData(buffer + half, half);
}
