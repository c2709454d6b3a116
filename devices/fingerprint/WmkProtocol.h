/* PeloFinger: one fingerprint module over USB, a serial port or a
 * mass-storage channel, driven through flat C functions.
 *
 * The module does the biometric work (capture, features, matching, the
 * template library in its flash); the library moves its packages and bulk
 * data. Results: 0 and positive values are the module's confirmation code
 * (0 success), negative values the library's own (see PeloErr2Str):
 *   -1 the command could not be sent (or a missing buffer, where noted),
 *   -2 no valid reply (time-out, wrong head, sum or address, too long),
 *   -3 the reply is not an acknowledge, -4 bad arguments,
 *   -5 .. -9 upload and file errors, -33/-34 and -301 .. -313 mass storage.
 * All state is process-wide: one module, one caller thread. Handles are
 * ignored; the module's chip address is passed on every call. Images are
 * 256 x 288: 73,728 bytes (8 bits a pixel) on USB and mass storage, 36,864
 * (4 bits, left pixel in the high nibble) on the serial port. */
#ifndef PELO_WMK_PROTOCOL_H
#define PELO_WMK_PROTOCOL_H

#include "serial.h"  // PELO_API

extern "C" {

/* Device and settings calls. deviceType 0 USB, 1 serial port (portName a
 * device path, speed = baudMultiplier x 9600), 2 mass storage; packageSize
 * 0..3 gives 32, 64, 128, 256 data bytes a package (others 128). 0 or -1. */
PELO_API int PeloOpenDeviceEx(void* handle, int deviceType, const char* portName, int baudMultiplier,
                              int packageSize);
PELO_API int PeloCloseDeviceEx(int handle);
/* The USB identity (kind 1..4) and usbfs tree (0 /proc/bus/usb, else
 * /dev/bus/usb) of the next USB or mass-storage open. */
PELO_API void Pelo_SETPATH(int kind, int pathStyle);
/* 1: command numbers are sent plus 0x30; anything else: as they are. */
PELO_API void Pelo_MODE(int mode);
/* Microseconds to wait after each package sent on the serial port. */
PELO_API void Pelo_Delaytime(int microseconds);
PELO_API int PeloSetCharLen(int length);
PELO_API int PeloGetCharLen(int* length);
PELO_API void Delay(int microseconds);
/* The text of a code in a buffer that the next call overwrites. */
PELO_API char* PeloErr2Str(int code);

/* Commands. */
PELO_API int PeloGetImage(int handle, unsigned int address);
PELO_API int PeloGenChar(int handle, unsigned int address, int bufferId);
PELO_API int PeloMatch(int handle, unsigned int address, int* score);
/* The search score is the module's, capped at 100, with 20 added below 70;
 * 0 when the module reports a failure. */
PELO_API int PeloSearch(int handle, unsigned int address, int bufferId, int startPage, int pageCount, int* pageId,
                        int* score);
PELO_API int PeloRegModule(int handle, unsigned int address);
PELO_API int PeloStoreChar(int handle, unsigned int address, int bufferId, int pageId);
PELO_API int PeloLoadChar(int handle, unsigned int address, int bufferId, int pageId);
PELO_API int PeloDelChar(int handle, unsigned int address, int pageId, int count);
PELO_API int PeloEmpty(int handle, unsigned int address);
PELO_API int PSWriteReg(unsigned int address, int reg, int value);
PELO_API int PeloReadParTable(int handle, unsigned int address, unsigned char* table16);
PELO_API int PeloEnroll(int handle, unsigned int address, int* pageId);
PELO_API int PeloIdentify(int handle, unsigned int address, int* pageId);
PELO_API int PeloSetPwd(int handle, unsigned int address, const unsigned char* password4);
PELO_API int PeloVfyPwd(int handle, unsigned int address, const unsigned char* password4);
PELO_API int PeloGetRandomData(int handle, unsigned int address, unsigned char* random4);
PELO_API int PeloSetChipAddr(int handle, unsigned int address, const unsigned char* newAddress4);
PELO_API int PeloWriteInfo(int handle, unsigned int address, int page, const unsigned char* data32);
PELO_API int PeloReadInfo(int handle, unsigned int address, int page, unsigned char* out32);
PELO_API int PSHighSpeedSearch(int handle, unsigned int address, int bufferId, int startPage, int pageCount,
                               int* pageId);
PELO_API int PeloTemplateNum(int handle, unsigned int address, int* count);
PELO_API int PeloDoUserDefine(int handle, unsigned int address, int first, int second);
PELO_API int PeloReadIndexTable(int handle, unsigned int address, int page, unsigned char* out32);
/* Registers 4 (the module's speed as a multiple of 9600), 5 (security
 * level), 6 (package size code; the local size follows when the module
 * confirms). */
PELO_API int PeloSetBaud(int handle, unsigned int address, int value);
PELO_API int PeloSetSecurLevel(int handle, unsigned int address, int value);
PELO_API int PeloSetPacketSize(int handle, unsigned int address, int code);

/* Bulk transfers. out and data hold the feature length (PeloGetCharLen),
 * an image, or the 512-byte information page. */
PELO_API int PeloUpChar(int handle, unsigned int address, int bufferId, unsigned char* out, int* length);
PELO_API int PeloDownChar(int handle, unsigned int address, int bufferId, const unsigned char* data, int length);
PELO_API int PeloUpImage(int handle, unsigned int address, unsigned char* out, int* length);
/* USB and mass storage: data holds the 73,728 bytes bottom row first (as
 * PeloGetImgDataFromBMP gives them); serial: length bytes as they are. */
PELO_API int PeloDownImage(int handle, unsigned int address, const unsigned char* data, int length);
PELO_API int PeloReadInfPage(int handle, unsigned int address, unsigned char* out512);
/* Sends a code image (1 to 73,728 bytes) with each byte pair swapped; the
 * caller's buffer is left as it was. */
PELO_API int PeloBurnCode(int handle, unsigned int address, int type, const unsigned char* image, int length);

/* Feature files (the raw feature bytes) and bitmap files (256 x 288 grey). */
PELO_API int PeloUpChar2File(int handle, unsigned int address, int bufferId, const char* path);
PELO_API int PeloDownCharFromFile(int handle, unsigned int address, int bufferId, const char* path);
PELO_API int PeloGetImgDataFromBMP(const char* path, unsigned char* out, int* length);
PELO_API int PeloImgData2BMP(const unsigned char* data, const char* path);
}

#endif
