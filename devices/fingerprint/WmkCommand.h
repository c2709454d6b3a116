/* One command exchange with the module: the command package out, the
 * acknowledge package back. */
#ifndef PELO_WMK_COMMAND_H
#define PELO_WMK_COMMAND_H

#include <cstdint>

#include "WmkSettings.h"

/* A received package: identifier, length, content (code, reply data). The
 * buffer is zeroed before each receive. */
struct Reply {
    unsigned char package[MAX_PACKAGE_SIZE] = {};
    const unsigned char* data() const { return package + HEAD_LENGTH + 1; }
    /* Reply data bytes k and k+1 as a big-endian number. */
    int Word(int k) const { return data()[k] << 8 | data()[k + 1]; }
};

/* The command byte of a command number under Mode. */
unsigned char CommandByte(int number);
/* Sends the command package (command byte, params): 1 when it went out. */
int SendCommand(uint32_t address, int number, const unsigned char* params, int n);
/* The acknowledge: -2 when no valid package came, -3 when it is not an
 * acknowledge, else its confirmation code. usbLength: the transfer size on
 * USB and mass storage; timeout: ticks on the serial port. */
int ReceiveAck(Reply& reply, int usbLength = 64, int timeout = TIMEOUT);
/* SendCommand then ReceiveAck: -1, -2, -3 or the code. */
int Exchange(uint32_t address, int number, const unsigned char* params, int n, Reply& reply, int usbLength = 64,
             int timeout = TIMEOUT);

/* The package size of a size code: 0 32, 1 64, 3 256, others 128 (2 too). */
int PackageSizeOf(int code);

#endif
