/* The module's packages: built in memory, wrapped for the wire with the
 * head, the chip address and a 16-bit sum, sent and received over the
 * transport of gnDeviceType, and checked.
 *
 * In memory: identifier, length (content + 2, big-endian), content.
 * On the wire: EF 01, address (big-endian), identifier, length, content,
 * sum (big-endian, the low 16 bits of the sum of identifier, length and
 * content bytes); at most MAX_PACKAGE_SIZE bytes. A received package must
 * carry a right sum, on every transport; its chip address is not looked at,
 * so a module answers from whatever address it holds. */
#ifndef PELO_WMK_PACKAGE_H
#define PELO_WMK_PACKAGE_H

#include <cstdint>

#include "WmkSettings.h"

/* The package length (content + 5), or 0 for a missing buffer or content,
 * a content length outside 0..350, or an identifier other than CMD, DATA
 * and ENDDATA. */
int FillPackage(unsigned char* package, int id, int contentLength, const unsigned char* content);
int GetPackageLength(const unsigned char* package);         // length field + 3, 0 for none
int GetPackageContentLength(const unsigned char* package);  // the length field, 0 for none
/* -3 for a missing package or another identifier; 0 when id is not
 * RESPONSE; else the confirmation code. */
int VerifyResponsePackage(int id, const unsigned char* package);

/* Wraps a package for the wire: 1, or 0 (out length 0). */
int EnCode(uint32_t address, const unsigned char* package, int packageLength, unsigned char* out, int* outLength);
/* Unwraps a wire package: head, length field against the wire length, sum.
 * 1 with the package in out (wire length - 8 bytes), or 0. */
int DeCode(const unsigned char* wire, int wireLength, unsigned char* out, int* outLength);
/* Unwraps a package at the start of a USB or mass-storage transfer of
 * wireLength bytes: head, length within the transfer and the limit, sum. */
int DeCodeUSB(const unsigned char* wire, int wireLength, unsigned char* out, int* outLength);

/* Non-zero when the package went out to address. */
int SendPackage(uint32_t address, const unsigned char* package);
int SendPackageCom(uint32_t address, const unsigned char* package);
int SendPackageUSB(uint32_t address, const unsigned char* package);
int SendPackageUDisk(uint32_t address, const unsigned char* package);
/* Non-zero when a package that passed its checks is in out (which must hold
 * MAX_PACKAGE_SIZE bytes). length: the USB transfer size; timeout: serial
 * ticks. */
int GetPackage(unsigned char* out, int length, int timeout);
int GetPackageCom(unsigned char* out, int timeout);
int GetPackageUSB(unsigned char* out, int length);
int GetPackageUDisk(unsigned char* out, int length);

/* Where GetPackageCom takes its bytes from: the serial port, or for tests
 * and fuzzing any source with its own clock. get returns 1 with one byte. */
struct ByteSource {
    int (*get)(void* context, unsigned char* byte);
    uint32_t (*ticks)(void* context);
    void* context;
};
/* Synchronises on EF 01, takes the length and reads the rest, each within
 * timeout ticks: 1 with the raw package in wire (MAX_PACKAGE_SIZE bytes). */
int ReceivePackage(const ByteSource& source, unsigned char* wire, int* wireLength, int timeout);
/* GetPackageCom's work on any source: receive and unwrap. */
int GetPackageFrom(const ByteSource& source, unsigned char* out, int timeout);
/* The serial port on the tick clock. */
ByteSource SerialSource();

/* Clock ticks (sysconf(_SC_CLK_TCK) a second) of a monotonic clock;
 * elapsed time is the unsigned 32-bit difference of two readings. */
uint32_t GetTickCount();

/* A 256 x 288 8-bit grey bitmap, rows bottom-up: 1, or 0 when the file
 * cannot be created or written. MakeBMP is WriteBMP. */
int WriteBMP(const char* path, const unsigned char* pixels);
int MakeBMP(const char* path, const unsigned char* pixels);
/* The 73,728 pixel bytes behind the 1078-byte header: 1, or 0 when the
 * file is missing or shorter. The header is not checked. */
int GetDataFromBMP(const char* path, unsigned char* out);

#endif
