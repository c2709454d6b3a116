/* The HID ID-card reader library Trm55hid: one desktop reader (USB
 * 0425:8159) with an ID-card module and its SAM, and a contactless-card
 * module, both reached through 64-byte HID reports: type-B packets (the
 * GA 467 frame) for ID cards and the SAM, type-A packets (55 AA ...) for
 * contactless cards; and the photo decoder.
 *
 * Every command is one exchange and returns the reader's status byte (type
 * B: SW3 as it came, 0x90 success; type A: 0x90, 0x9F for a search, the
 * version's status byte) or one of the library's own codes:
 *   -2 the request was not written whole      -3 no valid reply packet
 *   -5 the reply is shorter than it says      -6 checksum wrong
 *   -7 the reply's length is not the command's -8 type A: the reply's byte 3
 *                                               is not the command's echo
 * Callers provide the buffers at the sizes given; the library keeps no
 * state but the open device, and calls must not overlap. */
#ifndef TRM55HID_H
#define TRM55HID_H

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default)

/* folder: a usbfs bus folder ending in "/", such as "/dev/bus/usb/001/". 0
 * ok; -1 the folder cannot be read; -2 no reader in it (also for a folder
 * without the "/"); -5 the version read failed; -6 the reader's type is not
 * one the library drives. */
int Trm55HID_OpenDevice(const char* folder);
void Trm55HID_CloseDevice(void);

int Trm55HID_TypeBGetSAMStatus(void);
int Trm55HID_TypeBGetSAMID(unsigned char* id);          /* 16 bytes */
int Trm55HID_TypeBGetSAMIDStr(char* text);              /* 45 bytes */
int Trm55HID_TypeBFindCard(unsigned char* data);        /* 4 bytes */
int Trm55HID_TypeBSelectCard(unsigned char* data);      /* 8 bytes */
int Trm55HID_TypeBReadCardNo(unsigned char* number);    /* 8 bytes */
int Trm55HID_TypeBReadBaseMsg(unsigned char* data);     /* 1,333 bytes */
int Trm55HID_TypeBReadBaseFPMsg(unsigned char* data);   /* 2,389 bytes */
int Trm55HID_TypeBReadNewAppMsg(unsigned char* data);   /* 282 bytes: count (2, big-endian), data */
int Trm55HID_TypeBBeepLed(unsigned char beep, unsigned char led);

int Trm55HID_TypeAReadVersion(unsigned char* version);  /* 3 bytes */
int Trm55HID_TypeASearch(unsigned char* result);        /* 1 byte */
int Trm55HID_TypeAReadCID(unsigned char* id);           /* 4 bytes */
int Trm55HID_TypeAAuth(unsigned char p1, unsigned char p2, unsigned char p3, const unsigned char* key,
                       const unsigned char* id);
int Trm55HID_TypeAReadBlock(unsigned char p1, unsigned char p2, unsigned char* block);  /* 16 bytes */
int Trm55HID_TypeAWriteBlock(unsigned char p1, unsigned char p2, const unsigned char* block);
int Trm55HID_TypeAReadBlockEncy(unsigned char p1, unsigned char p2, unsigned char p3, const unsigned char* key,
                                unsigned char* block);
int Trm55HID_TypeAWriteBlockEncy(unsigned char p1, unsigned char p2, unsigned char p3, const unsigned char* key,
                                 const unsigned char* block);

/* Decodes a 1,024-byte photo record into a 102 x 126 24-bit BMP (38,862
 * bytes; the bytes that pad each row keep what the buffer held). 1 ok; -4
 * the record lacks its marks; -1 it does not decode. Nothing is written
 * unless 1. */
int Trm55HID_Dewlt(const unsigned char* record, unsigned char* bmp);
/* The decode alone: 1 with the picture's rows (R, G, B, top row first) in a
 * buffer handed over through rgb (the caller frees it), -4 or -1. */
int WltDecode(const unsigned char* record, unsigned char** rgb);
/* The decode's steps between the unmasking and the bitmap, on the decoder
 * context of the decode WltDecode runs (any other context is refused with
 * 0): the set-up from the stream head, and the output stage that writes the
 * picture rows. 1 done, 0 the stream is outside the format. */
int WltDecodeSetup(void* context);
int launchCallTyp1Fun(void* context);
void makeBitmap(int width, int height, const unsigned char* rows, unsigned char* out, int* size);
int GetFileExtension(const char* name, char* out);
int ReplaceFileExtension(const char* name, char* out, const char* tail);
void deleteStrStream(void* context);

/* The transport: the device file of the reader. */
int OpenHidDevice(const char* folder);
void CloseHidDevice(void);
int DisconnectDevice(int fd);
int ClaimIntf(int fd);
int ReleaseIntf(int fd);
int SetReport(const unsigned char* report, int length);
int GetReport(unsigned char* report, int length);

#pragma GCC visibility pop
#ifdef __cplusplus
}
#endif

#endif
