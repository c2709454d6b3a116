/* USB transfers: a vendor control request announces the byte count, then
 * the bytes go over a bulk endpoint (whole, in halves or in quarters). */
#include "WmkDevice.h"

namespace {

constexpr int kDataTimeoutMs = 10000;
constexpr int kImageTimeoutMs = 8000;
constexpr int kUDiskCtrlAttempts = 10;

}  // namespace

int SendCtrlPackage(int code, int count) {
    for (int attempt = 0; attempt < kCtrlAttempts; ++attempt) {
        unsigned char reply[2] = {0, 0};
        if (pusb_control_msg(fdusb, kCtrlRequestType, code, count & 0xFFFF, 0, reply, 2, kCtrlTimeoutMs) >= 2)
            return 1;
    }
    return 0;
}

int SendCtrlPackageUDisk(int requestType, int request, int value, unsigned char* block) {
    for (int attempt = 0; attempt < kUDiskCtrlAttempts; ++attempt)
        if (pusb_control_msg(fdusb, requestType, request, value, 0, block, kCbwSize, kCtrlTimeoutMs) >= 2) return 1;
    return 0;
}

int BulkRecvPackage(unsigned char* buffer, int n, int timeoutMs) {
    pusb_endpoint_t ep = pusb_endpoint_open(fdusb, kEndpointIn);
    if (!ep) return -2;
    const int moved = pusb_endpoint_read(ep, buffer, n, timeoutMs);
    pusb_endpoint_close(ep);
    return moved == n ? 0 : -3;
}

int BulkSendPackage(const unsigned char* buffer, int n, int timeoutMs) {
    pusb_endpoint_t ep = pusb_endpoint_open(fdusb, OutEndpoint());
    if (!ep) return -2;
    const int moved = pusb_endpoint_write(ep, buffer, n, timeoutMs);
    pusb_endpoint_close(ep);
    return moved == n ? 0 : -3;
}

int USBGetData(unsigned char* buffer, int n) {
    if (!SendCtrlPackage(1, n)) return -1;
    return BulkRecvPackage(buffer, n, kDataTimeoutMs);
}

int USBDownData(const unsigned char* buffer, int n) {
    if (!SendCtrlPackage(0, n)) return -1;
    return BulkSendPackage(buffer, n, kDataTimeoutMs);
}

int USBDownData1(const unsigned char* buffer, int n) {
    if (!SendCtrlPackage(1, n)) return -1;
    return BulkSendPackage(buffer, n, kImageTimeoutMs);
}

int USBGetImage(unsigned char* buffer, int n) {
    if (!SendCtrlPackage(1, n)) return -1;
    const int half = n / 2;
    const int first = BulkRecvPackage(buffer, half, kImageTimeoutMs);
    if (first != 0) return first;
    return BulkRecvPackage(buffer + half, half, kImageTimeoutMs);
}

int USBDownImage(const unsigned char* buffer, int n) {
    if (!SendCtrlPackage(1, n)) return -1;
    const int quarter = n / 4;
    for (int i = 0; i < 4; ++i) {
        const int r = BulkSendPackage(buffer + i * quarter, quarter, kImageTimeoutMs);
        if (r != 0) return r;
    }
    return 0;
}
