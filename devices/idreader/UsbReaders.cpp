/* The five USB reader kinds: opening and setting up each, choosing the first
 * reader whose SAM answers, moving the command frames' bytes, closing, and
 * the line set-up of the USB-serial converter. */
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "Exports.h"
#include "UsbDevices.h"

namespace {

using namespace fqx;

struct Kind {
    int kind;  /* m_iUsbType while it is the current reader */
    uint16_t vendor, product;
};
constexpr Kind kKinds[5] = {{1, 0x10C4, 0x8468}, {2, 0x10C4, 0xEA80}, {2, 0x2109, 0x7638}, {4, 0x0400, 0xC35A},
                            {5, 0x1A86, 0x7523}};
/* The kinds the automatic search tries, in order. */
constexpr int kSearched[4] = {0, 1, 3, 4};

constexpr int kReport = 64;
constexpr int kSendTimeoutMs = 200;
constexpr int kReceiveTimeoutMs = 2000;
constexpr int kConfigBuffer = 200;

void Close() {
    closeDevice(m_hid);
    m_hid = nullptr;
}

/* Every OUT endpoint of the first interface, the last one kept; within the
 * bytes read, endpoint descriptors of 7 bytes from byte 18. */
void FindOutEndpoint() {
    unsigned char config[kConfigBuffer] = {};
    int got = 0;
    if (libusb_get_config_descriptor(m_hid->fd, 0, config, sizeof config, &got) != 0 || got < 18) return;
    const int endpoints = config[9 + 4];
    for (int i = 0; i < endpoints; ++i) {
        const int at = 18 + 7 * i;
        if (at + 7 > got) break;
        if (!(config[at + 2] & 0x80)) out_ep = config[at + 2];
    }
}

int SetUp(int which) {
    switch (which) {
    case 0: {
        const int result = hid_prepare_hid_descriptor(m_hid);
        if (result != 0) return result;
        hid_prepare_report_descriptor(m_hid);
        return 0;
    }
    case 1: {
        hid_prepare_hid_descriptor(m_hid);
        unsigned char enable[2] = {0x41, 0x01};
        return usb_control_msg(m_hid, 0x21, 0x09, 0x0341, 0, enable, sizeof enable, 0) < 1 ? -3 : 0;
    }
    case 3: FindOutEndpoint(); return 0;
    case 4:
        FindOutEndpoint();
        setParameters(115200, 8, 1, 0);
        return 0;
    default: return 0;
    }
}

int Open(int which, int index) {
    const Kind& k = kKinds[which];
    m_iUsbType = k.kind;
    m_hid = libusb_open_device_with_vid_pid(nullptr, k.vendor, k.product, index);
    if (!m_hid) return -1;
    bool claimed = libusb_claim_interface(m_hid, 0) == 0;
    for (int tries = 0; !claimed && tries < 3; ++tries) {
        if (libusb_detach_kernel_driver(m_hid, 0) != 0) {
            Close();
            return -3;
        }
        claimed = libusb_claim_interface(m_hid, 0) == 0;
    }
    if (!claimed) {
        Close();
        return -2;
    }
    const int result = SetUp(which);
    if (result != 0) Close();
    return result;
}

}  // namespace

extern "C" {

FQX_EXPORT struct UsbHandle* m_hid = nullptr;
FQX_EXPORT int out_ep = 1;
FQX_EXPORT int LCR_ENABLE_RX = 0x80;
FQX_EXPORT int LCR_ENABLE_TX = 0x40;
FQX_EXPORT int LCR_MARK_SPACE = 0x20;
FQX_EXPORT int LCR_PAR_EVEN = 0x10;
FQX_EXPORT int LCR_ENABLE_PAR = 0x08;
FQX_EXPORT int LCR_STOP_BITS_2 = 0x04;
FQX_EXPORT int LCR_CS8 = 0x03;
FQX_EXPORT int LCR_CS7 = 0x02;
FQX_EXPORT int LCR_CS6 = 0x01;
FQX_EXPORT int LCR_CS5 = 0x00;

FQX_EXPORT int OpenUsbType1(int index) { return Open(0, index); }
FQX_EXPORT int OpenUsbType2(int index) { return Open(1, index); }
FQX_EXPORT int OpenUsbType3(int index) { return Open(2, index); }
FQX_EXPORT int OpenUsbType4(int index) { return Open(3, index); }
FQX_EXPORT int OpenUsbType5(int index) { return Open(4, index); }

FQX_EXPORT void CloseHidUsb(void) { Close(); }
FQX_EXPORT void CloseUsb(void) { Close(); }

FQX_EXPORT struct UsbHandle* OpenHidUsb(void) {
    Close();
    for (int which : kSearched) {
        const int count = GetDevCount(kKinds[which].vendor, kKinds[which].product);
        for (int i = 0; i < count; ++i) {
            if (Open(which, i) != 0) continue;
            if (ReadSamIdCmd() == 0x90) return m_hid;
            Close();
        }
    }
    return nullptr;
}

FQX_EXPORT int InitUsb(void) {
    if (OpenHidUsb()) return 1;
    CloseHidUsb();
    return 0;
}

FQX_EXPORT int controlOut(int request, int value, int index) {
    return usb_control_msg(m_hid, 0x40, request, value, index, nullptr, 0, 100);
}

FQX_EXPORT int setBaudRate(int baud) {
    if (baud <= 0) return -1;
    unsigned factor = 1532620800u / static_cast<unsigned>(baud);
    int divisor = 3;
    while (factor > 0xFFF0 && divisor > 0) {
        factor >>= 3;
        --divisor;
    }
    factor = 0x10000 - factor;
    int result = controlOut(0x9A, 0x1312, static_cast<int>((factor & 0xFF00) | static_cast<unsigned>(divisor) | 0x80));
    if (result < 0) return result;
    result = controlOut(0x9A, 0x0F2C, static_cast<int>(factor & 0xFF));
    return result < 0 ? result : 0;
}

FQX_EXPORT int setParameters(int baud, int dataBits, int stopBits, int parity) {
    setBaudRate(baud);
    int control = LCR_ENABLE_RX | LCR_ENABLE_TX;
    switch (dataBits) {
    case 5: control |= LCR_CS5; break;
    case 6: control |= LCR_CS6; break;
    case 7: control |= LCR_CS7; break;
    case 8: control |= LCR_CS8; break;
    default: return -1;
    }
    switch (parity) {
    case 0: break;
    case 1: control |= LCR_ENABLE_PAR; break;
    case 2: control |= LCR_ENABLE_PAR | LCR_PAR_EVEN; break;
    case 3: control |= LCR_ENABLE_PAR | LCR_MARK_SPACE; break;
    case 4: control |= LCR_ENABLE_PAR | LCR_PAR_EVEN | LCR_MARK_SPACE; break;
    default: return -1;
    }
    switch (stopBits) {
    case 1: break;
    case 2: control |= LCR_STOP_BITS_2; break;
    default: return -1;
    }
    const int result = controlOut(0x9A, 0x2518, control);
    return result < 0 ? result : 0;
}

FQX_EXPORT int SendData1(const unsigned char* bytes, int length) {
    if (!m_hid || !m_hid->open) return 0;
    switch (m_iUsbType) {
    case 1: return hid_set_output_report(m_hid, bytes, length);
    case 2: {
        /* The data bytes moved, the count byte in front of them not counted. */
        const int moved = usb_interrupt_write(m_hid, 0x02, bytes, length, kSendTimeoutMs);
        return moved > 0 ? moved - 1 : moved;
    }
    case 4: return usb_bulk_write(m_hid, out_ep, bytes, length, kSendTimeoutMs);
    case 5: {
        const int moved = usb_bulk_write(m_hid, out_ep, bytes, length, kSendTimeoutMs);
        if (moved < 1) {
            std::fprintf(stderr, "error usb_bulk_write URB: %s", std::strerror(errno));
            std::printf("usb_bulk_write error: %d \n", moved);
        }
        return moved;
    }
    default: return 0;
    }
}

FQX_EXPORT int RecvData1(unsigned char* buffer, int length) {
    if (!m_hid || !m_hid->open) return 0;
    switch (m_iUsbType) {
    case 1: return hid_get_input_report(m_hid, buffer, length);
    case 2: {
        unsigned char report[kReport] = {};
        const int got = usb_interrupt_read(m_hid, 0x81, report, sizeof report, kReceiveTimeoutMs);
        if (got <= 0) return 0;
        /* The count byte, kept within the report and the caller's buffer. */
        int n = report[0];
        if (n > got - 1) n = got - 1;
        if (n > length) n = length;
        std::memcpy(buffer, report + 1, static_cast<size_t>(n));
        return n;
    }
    case 4: return usb_bulk_read(m_hid, 0x81, buffer, length, kReceiveTimeoutMs);
    case 5: return usb_bulk_read(m_hid, 0x82, buffer, length, kReceiveTimeoutMs);
    default: return 0;
    }
}

}  // extern "C"
