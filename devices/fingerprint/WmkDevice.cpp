#include "WmkDevice.h"

#include <linux/usbdevice_fs.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include "WmkSettings.h"
#include "serial.h"

int SU_VENDOR = 0x2109;
int SU_PRODUCT = 0x7638;
int fptype = 0;
pusb_device_t fdusb = nullptr;

namespace {
constexpr int kDetachPauseUs = 10000;
}

void setfptype(int kind) {
    switch (kind) {
    case 1:
    case 3:
        SU_VENDOR = 0x2109;
        SU_PRODUCT = 0x7638;
        fptype = 0;
        break;
    case 2:
        SU_VENDOR = 0x2109;
        SU_PRODUCT = 0x7638;
        fptype = 1;
        break;
    case 4:
        SU_VENDOR = 0x0483;
        SU_PRODUCT = 0x5720;
        fptype = 1;
        break;
    default:
        fptype = 0;
        break;
    }
}

int OutEndpoint() { return fptype == 1 ? 0x01 : 0x02; }

int OpenUSB() {
    CloseUSB();
    fdusb = pusb_search_open(SU_VENDOR, SU_PRODUCT);
    return fdusb ? 1 : 0;
}

int CloseUSB() {
    if (!fdusb) return 0;
    pusb_close(fdusb);
    fdusb = nullptr;
    return 1;
}

int DeviceConnected() {
    if (!OpenUSB()) return -1;
    CloseUSB();
    return 0;
}

int OpenUDisk() {
    CloseUDisk();
    if (!OpenUSB()) return 0;
    pusb_ioctl(fdusb, 0, USBDEVFS_DISCONNECT, nullptr);
    usleep(kDetachPauseUs);
    pusb_claim_interface(fdusb, 0);
    return 1;
}

int CloseUDisk() {
    CloseUSB();
    return 1;
}

int OpenCom(const char* port, int multiplier) {
    g_nBaudRate = multiplier * 9600;
    if (OpenComPort(port, g_nBaudRate, 8, "1", 0) != 0) return 0;
    ClearComPort();
    return 1;
}

int CloseCom() {
    CloseComPort();
    return 1;
}

int ClearCom() { return ClearComPort(); }

int ClearComInput() { return DiscardComInput(); }

int GetByte(unsigned char* b) {
    if (!b) return 0;
    return ReadComPort(b, 1) == 1 ? 1 : 0;
}

int SendByte(unsigned char b) { return WriteComPort(&b, 1) == 1 ? 1 : 0; }

int dDelay(int microseconds) { return usleep(useconds_t(microseconds)); }
