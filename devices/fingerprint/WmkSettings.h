/* The fingerprint library's process-wide settings and protocol constants. */
#ifndef PELO_WMK_SETTINGS_H
#define PELO_WMK_SETTINGS_H

/* Package identifiers. */
constexpr int CMD = 1;
constexpr int DATA = 2;
constexpr int ENDDATA = 8;
constexpr int RESPONSE = 7;

constexpr int PACKET_HEAD = 0xEF01;
constexpr int MAX_PACKAGE_SIZE = 350;
constexpr int HEAD_LENGTH = 3;
/* Reply time-out in ticks of GetTickCount (100 a second). */
constexpr int TIMEOUT = 100;

/* Transports of gnDeviceType. */
constexpr int kDeviceUsb = 0;
constexpr int kDeviceSerial = 1;
constexpr int kDeviceUDisk = 2;

/* Image and page sizes. */
constexpr int kImageWidth = 256;
constexpr int kImageHeight = 288;
constexpr int kImageBytes = kImageWidth * kImageHeight;  // 8 bits a pixel (USB, mass storage)
constexpr int kImageBytesSerial = kImageBytes / 2;        // 4 bits a pixel (serial port)
constexpr int kInfPageBytes = 512;

extern int gnDeviceType;
extern int g_nPackageSize;
extern int g_charlen;
extern int Mode;
extern int ttimes;
extern int g_nBaudRate;
extern char g_sErrorString[128];

#endif
