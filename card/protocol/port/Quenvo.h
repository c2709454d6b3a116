/* The port-transport library: one byte transport over serial ports and USB
 * HID devices, up to 10 open ports named by handles. */
#ifndef QUENVO_H
#define QUENVO_H

#include <string>
#include <vector>

#include "SyncSerialPort.h"
#include "SyncUsbHidPort.h"

constexpr unsigned char kPortSerial = 1;
constexpr unsigned char kPortUsbHid = 2;
constexpr unsigned char kPortSocket = 3;
constexpr unsigned char kPortBluetooth = 4;
constexpr unsigned char kPortNone = 255;
constexpr int kPortSlots = 10;
constexpr int kPortNameSize = 1024;
constexpr int kPortBufferSize = 4096;  // the most one RecvBuff writes

/* One port slot. */
struct DeviceCommunication {
    long handle;
    unsigned char type;
    char name[kPortNameSize];
    CSyncSerialPort serialPort;
    CSyncUsbHidPort hidPort;

    DeviceCommunication();
    ~DeviceCommunication();
    void Free();
};

/* For a USB HID port, OpenPort writes the output report size (at most 5
 * digits) back into ExtendPara in decimal: ExtendPara must then hold this
 * many bytes, and no more are ever written. */
constexpr size_t kExtendParaSize = 8;

extern "C" {
QUENVO_API long OpenPort(const char* PortType, const char* PortPara, char* ExtendPara);
QUENVO_API long SendBuff(long PortHandle, unsigned char* Buffer, unsigned long SendLength);
QUENVO_API long RecvBuff(long PortHandle, unsigned char* Buffer);
QUENVO_API long ClosePort(long PortHandle);
}

/* BKDR hash of the text (multiplier 131), masked to 31 bits. */
QUENVO_API unsigned int BKDRHash(const char* text);
/* Appends the pieces of text between ";" to list (a last empty piece is dropped). */
QUENVO_API void ExtendParaSplit(const char* text, std::vector<std::string>& list);
/* count bytes as upper-case hex digits and a NUL. */
QUENVO_API void hex2asc(const unsigned char* bytes, int count, char* text);
/* count bytes from pairs of hex digits; short text is padded with "F". */
QUENVO_API void asc2hex(const char* text, int count, unsigned char* bytes);

#endif
