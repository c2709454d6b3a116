/* The fingerprint module on its three transports: which USB device to look
 * for, opening and closing, and the raw byte moves under the package layer.
 *
 * USB: a vendor control request (0xC0, code 0 or 1, value = the byte count's
 * low 16 bits) announces every bulk transfer; data from the module come from
 * endpoint 0x81, data to it go to 0x02 (fptype 0) or 0x01 (fptype 1).
 * Mass-storage channel: every transfer is wrapped in a 31-byte command block
 * ("USBC", tag "Wemb", length, flags 0x80, command 0x85 from / 0x86 to the
 * module) and answered by a 13-byte status block ("USBS").
 * Serial port: single bytes through the serial layer. */
#ifndef PELO_WMK_DEVICE_H
#define PELO_WMK_DEVICE_H

#include "pusb-linux.h"

extern int SU_VENDOR;
extern int SU_PRODUCT;
extern int fptype;
extern pusb_device_t fdusb;

constexpr int kEndpointIn = 0x81;
constexpr int kCtrlRequestType = 0xC0;
constexpr int kCtrlTimeoutMs = 500;
constexpr int kCtrlAttempts = 100;
constexpr int kCbwSize = 31;
constexpr int kCswSize = 13;
constexpr unsigned char kCbwFromModule = 0x85;
constexpr unsigned char kCbwToModule = 0x86;

/* Kinds 1 and 3: 2109:7638, fptype 0; 2: 2109:7638, fptype 1; 4: 0483:5720,
 * fptype 1; any other kind keeps the ids and sets fptype 0. */
void setfptype(int kind);
/* The bulk OUT endpoint of fptype. */
int OutEndpoint();

/* 1 when the device was found and opened (any open device is closed first). */
int OpenUSB();
/* 1 when a device was open. */
int CloseUSB();
/* 0 when the device can be opened (it is closed again), else -1. */
int DeviceConnected();
/* OpenUSB, then the kernel's driver detached from interface 0 and the
 * interface claimed: 1 when the device was found. */
int OpenUDisk();
/* Closes an open device: 1. */
int CloseUDisk();

int OpenCom(const char* port, int multiplier);
int CloseCom();
int ClearCom();
/* Discards what the module sent and was not read; what was written stays. */
int ClearComInput();
/* 1 when exactly one byte was read into *b within the serial wait. */
int GetByte(unsigned char* b);
int SendByte(unsigned char b);
int dDelay(int microseconds);

/* The vendor control request before a bulk transfer: 1 once one attempt
 * returned 2 bytes, 0 after 100 failures. */
int SendCtrlPackage(int code, int count);
/* A control transfer of the 31-byte block (10 attempts): 1 or 0. */
int SendCtrlPackageUDisk(int requestType, int request, int value, unsigned char* block);
/* Bulk steps on fdusb: 0 when exactly n bytes moved, -3 when fewer, -2 when
 * the endpoint record cannot be made. */
int BulkRecvPackage(unsigned char* buffer, int n, int timeoutMs);
int BulkSendPackage(const unsigned char* buffer, int n, int timeoutMs);

/* USB transfers: 0, -1 when the control request failed, else the bulk result. */
int USBGetData(unsigned char* buffer, int n);
int USBDownData(const unsigned char* buffer, int n);
int USBDownData1(const unsigned char* buffer, int n);
int USBGetImage(unsigned char* buffer, int n);
int USBDownImage(const unsigned char* buffer, int n);

/* Mass-storage transfers: UDiskGetData 0, -311 (command block not sent),
 * -312 (data not read), -313 (status block wrong); UDiskDownData 0, -301,
 * -302, -303; the image halves -33 / -34 when the first half failed. */
int UDiskGetData(unsigned char* buffer, int n);
int UDiskDownData(const unsigned char* buffer, int n);
int UDiskGetImage(unsigned char* buffer, int n);
int UDiskDownImage(const unsigned char* buffer, int n);

#endif
