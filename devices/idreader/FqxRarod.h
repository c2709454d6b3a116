/* The ID-card reader library FqxRarod: reads resident identity cards, foreign
 * permanent resident identity cards and residence cards for Hong Kong, Macau
 * and Taiwan residents through a reader with a security module (SAM) on a
 * serial port or on USB, and decodes the card's photo.
 *
 * Every function and table is exported with C linkage and no prefix; the
 * first group is what a caller is meant to use. All state is process-wide:
 * one reader, one caller thread, one photo at a time. Results are plain ints;
 * a reader command returns the reply's status byte (0x90 success; find card
 * 0x9F found, 0x80 none), 2 for a wrong check byte, or 0 or minus the bytes
 * received when no whole reply came in time. Caller-side text is GBK. */
#ifndef FQXRAROD_H
#define FQXRAROD_H

#include <setjmp.h>
#include <stdint.h>

#include "WltSteps.h"

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default)

/* ---- Caller interface ---- */
/* port: "usb" (any case) or a serial device path. 1 open; 0 failed; -2 the
 * serial reader's SAM did not answer its identity query with 0x90. */
int InitComm(const char* port);
/* As InitComm at the given speed (kept for later opens), asking the SAM
 * after every open: 1 ok, -1 open failed, -2 the SAM did not answer 0x90. */
int InitTtyDev(const char* port, int baud);
void CloseComm(void);
/* Find card, then select card; the select result. */
int Authenticate(void);
/* Reads the card: text out (at least 234 bytes), photo out (2,048 bytes:
 * the record as read and the prepared record) and BMP out (38,862 bytes),
 * both optional. 1 ok; 0 the photo did not decode; else the command result. */
int ReadCard(char* text, unsigned char* photo, unsigned char* bmp);
/* The same with the fingerprint data of the extended read. */
int ReadCardExt(char* text, unsigned char* photo, unsigned char* bmp);
/* The fingerprint data of the last extended read (at most 1,024 bytes);
 * returns its length. */
int GetFingerData(unsigned char* out);
/* Decodes a 1,024-byte photo record; out (39,886 bytes, optional) gets the
 * BMP and the prepared record. 1 ok, 0 failed. */
int WltToBmp(const unsigned char* record, unsigned char* out);
int ReadCardId(unsigned char* out);   /* 8 bytes */
/* out gets the reply data: at most 2,493 bytes (the reply buffer's room). */
int GetVer(unsigned char* out);
int GetSamdId(char* text);            /* up to 50 bytes; 1 ok, 0 not */
char* GetUsbPath(void);
int ReadACardId(unsigned char* out);  /* 9 bytes */
/* Raw exchanges, frames sent as given: a GA 467 frame (out gets the whole
 * reply frame, at most 2,500 bytes; returns its length) and a frame of the
 * 0xAA framing (out gets the whole reply frame, at most 260 bytes; returns
 * its status byte). 0 on failure, a reply with a wrong check byte included
 * (it is still copied). */
int TransDataCmd(const unsigned char* frame, int length, int timeoutMs, unsigned char* out);
int OtherCmd(const unsigned char* frame, int length, int timeoutMs, unsigned char* out);
/* Formats a base-message reply frame obtained elsewhere; returns 0. */
int GetCmdA03Data(const unsigned char* reply, char* text, unsigned char* bmp);
int* EnablePrintTag(int on);
char* g_ToStr(unsigned int value);
/* The whole read over USB: 0 ok; -3 no USB reader; -11 no card in time or
 * the photo did not decode. The BMP is appended to bmpPath. */
int ID_GetInfo(int unused1, intptr_t unused2, int unused3, int timeoutSeconds, const char* bmpPath,
               intptr_t unused6, intptr_t unused7, intptr_t unused8, char* text);

/* ---- Process-wide state ---- */
extern int m_iUsbType;                  /* 0 serial; 1, 2, 4, 5 the USB kinds */
extern int m_hComm;                     /* serial descriptor, -1 closed */
extern int g_iBaud;
extern unsigned char m_szData[2500];    /* the last reply frame, from byte 0 */
extern int m_iPos;
extern int m_iCmd;
extern unsigned char m_PeoInf[2610];    /* the person record of the last card */
extern int g_sexCode;
extern int g_nationCode;
extern unsigned char m_hexSamid[16];
extern char m_szSamid[50];
extern char g_szApp[71];
extern unsigned char g_szBmpData[39886];
extern char UsbFileName[4096];
extern int g_bPrintDebug;
extern char g_szInt[100];

/* ---- Commands and frames ---- */
int SendCmdData(const unsigned char* bytes, int n);
int RecvCmdResult(void);
int OtherRecvCmdResult(void);
unsigned char ChkSum(const unsigned char* bytes, int n);
int CheckNZero(const unsigned char* bytes, int n);
int SendCmd(const unsigned char* bytes, int n, int delayMs, int timeoutMs);
int ReadSamIdCmd(void);
int FindCardCmd(void);
int SelCardCmd(void);
int CloseRFCmd(void);
int OpenRFCmd(void);
int ReadCardIdCmd(void);
int ReadACardIdCmd(void);
int GetVerCmd(void);
int ReadCardCmd(void);
int ReadCardCmdExt(void);
int ReadAppCmd(void);

/* ---- Serial port ---- */
extern char g_szPort[250];
extern int name_arr[9];
extern int speed_arr[9];
int OpenPort(const char* port);
void ClosePort(void);
char* GetPortStr(int number);
void set_speed(int fd, int speed);
int set_Parity(int fd, int dataBits, int stopBits, int parity);
int SendData(const unsigned char* bytes, int count);
int RecvData(unsigned char* buffer, int size);
void Sleep(int ms);
unsigned int GetTickCount(void);

/* ---- Card text ---- */
/* Person record fields: offset and width. */
enum {
    PEO_NAME = 0, PEO_SEX = 31, PEO_NATION = 37, PEO_BIRTH = 48, PEO_ADDRESS = 57, PEO_NUMBER = 128,
    PEO_OFFICE = 147, PEO_VALID_FROM = 178, PEO_VALID_TO = 187, PEO_EXTRA = 196, PEO_PHOTO = 304,
    PEO_FP_LENGTH = 1584, PEO_FP_DATA = 1586
};
struct GuoJiPair {
    char numeric[4];
    char alpha3[4];
    char name[32];  /* GBK */
};
extern unsigned char Gbk2Gb13000Pairs[24068][4];  /* filled when the library is loaded */
extern const char* const Nation[58];
extern const char* const Nation1[7];
extern const struct GuoJiPair GuoJiPairs[239];
int SetBaseData(const unsigned char* text);
int SetBaseData1(const unsigned char* text);
int SetBaseData_wgr(const unsigned char* text);
int SetBaseData_gat(const unsigned char* text);
void fqx_wtoa1(const unsigned char* source, char* destination, int n);
char* fqx_TrimRight(char* text);
int fqx_ToInt(const char* text);
int SamID_Caculate(const unsigned char* id, char* text);

/* ---- Diagnostics and digests ---- */
/* The exception stack of callers that raise through exception_raise: they
 * push frames (sigsetjmp on context) onto Exception_stack themselves. */
struct Exception {
    const char* reason;  /* may be null */
};
struct ExceptionFrame {
    struct ExceptionFrame* prev;
    sigjmp_buf context;
    const char* file;
    int line;
    const struct Exception* exception;
};
extern struct ExceptionFrame* Exception_stack;
extern unsigned char Md5Buffer[32];
extern char BcdString[40];
extern const unsigned short ccitt_16Table[256];
extern unsigned char PADDING[64];
typedef struct {
    uint32_t state[4];
    uint32_t count[2];
    unsigned char buffer[64];
} MD5_CTX;
void print_buf1(const unsigned char* bytes, int count);
void print_buf(const unsigned char* bytes, int count);
void WriteLog(const char* path, const void* bytes, int count);
void exception_raise(const struct Exception* e, const char* file, int line);
void abort_without_exception(const struct Exception* e, const char* file, int line);
void handle_proc_sig(int signo);
unsigned short CRC16(const unsigned char* bytes, unsigned short count);
void MD5Init(MD5_CTX* context);
void MD5Update(MD5_CTX* context, const unsigned char* input, unsigned int length);
void MD5Final(unsigned char digest[16], MD5_CTX* context);
void MD5Transform(uint32_t state[4], const unsigned char block[64]);
void Encode(unsigned char* output, const uint32_t* input, unsigned int length);
void Decode(uint32_t* output, const unsigned char* input, unsigned int length);
void MD5_memcpy(unsigned char* output, const unsigned char* input, unsigned int length);
void MD5_memset(unsigned char* output, int value, unsigned int length);
unsigned char* Md5String(const unsigned char* bytes, int count);
unsigned char* Encrypt(const char* text);
unsigned char* Encrypt1(const unsigned char* bytes, int count);
char* HexToBcd(const unsigned char* bytes, int count);
char BinToTxt(int value);
unsigned int GetFileSize(const char* path);
int ReadFile(const char* path, void* buffer, int count, long offset);

/* ---- USB ---- */
/* The table of the USB devices sysfs lists, rebuilt by every count and open. */
struct UsbDevEntry {
    uint8_t used;
    uint8_t busnum;
    uint8_t devnum;
    uint8_t num_configurations;
    int fd;                        /* the open usbfs file, while open */
    int report_descriptor_length;  /* of the HID descriptor */
    uint64_t key;                  /* bus << 8 | device */
    char sysfs_name[4096];
    unsigned char descriptor[18];  /* the device descriptor */
};
/* An opened device: its own descriptor and numbers, valid across rebuilds. */
struct UsbHandle;
extern struct UsbDevEntry usb_devs[28];
extern struct UsbHandle* m_hid;
extern int out_ep;
extern int LCR_ENABLE_RX, LCR_ENABLE_TX, LCR_MARK_SPACE, LCR_PAR_EVEN, LCR_ENABLE_PAR, LCR_STOP_BITS_2, LCR_CS8,
    LCR_CS7, LCR_CS6, LCR_CS5;
/* The number of devices of these ids in the table, after a rebuild; 0 when
 * the rebuild failed. */
int GetDevCount(uint16_t vendor, uint16_t product);
int closeDevice(struct UsbHandle* handle);
int OpenUsbType1(int index);
int OpenUsbType2(int index);
int OpenUsbType3(int index);
int OpenUsbType4(int index);
int OpenUsbType5(int index);
struct UsbHandle* OpenHidUsb(void);
int InitUsb(void);
void CloseHidUsb(void);
void CloseUsb(void);
int SendData1(const unsigned char* bytes, int length);
int RecvData1(unsigned char* buffer, int length);
int controlOut(int request, int value, int index);
int setBaudRate(int baud);
int setParameters(int baud, int dataBits, int stopBits, int parity);

/* ---- Photo ---- */
extern unsigned char WltData[1021];
extern int32_t WltQmStateTable[457];
unsigned char* GetBMP(const unsigned char* record);
unsigned char* sss(const unsigned char* in, unsigned char* out);
int IsWltFileData(const unsigned char* record);
void UndisturbWltFileData(unsigned char* stream, const unsigned char* record);
unsigned char* UnZipWltToBmp(void);
void WltInitConstTables(void);
int readFile(const char* path, unsigned char* buffer, int n);
int writeFile(const char* path, const unsigned char* buffer, int n);
void Encode16Byte(void* data, unsigned int value);
void Decode16Byte(void* data, unsigned int value);
void CreateXXXFile(const char* name, const void* buffer, int length);
unsigned char* createBMPFile(int width, int height, unsigned char** rows);
void WltYCbCrToRgb(unsigned char y, unsigned char cb, unsigned char cr, unsigned char* r, unsigned char* g,
                   unsigned char* b);
void WltYCbCrRowToRgb(unsigned char* rgb, int n, const unsigned char* y, const unsigned char* cb,
                      const unsigned char* cr);
void split(uint32_t value, uint32_t* high, uint32_t* low);
void multiply(uint32_t a, uint32_t b, uint32_t* high, uint32_t* low);
void FillMemo(unsigned char* buffer, int value, int n);
int WltNoOpCallback(void* a, void* b, void* c, void* d);
void deleteStrStream(void* context);
/* One line of the mask decomposition (n even; direction 1 row, 2 column). */
void WltSplitMaskLine(const int64_t* in, int64_t* out, int n, int direction);
/* One line of the inverse transform: coefficients and mask in, samples and
 * the finer mask out; one run of inside samples. */
int WltSynthesizeLine(const int64_t* coefficients, const int64_t* mask, int64_t* samples, int64_t* maskOut, int n,
                      int direction);
int WltSynthesizeSegment(int64_t* out, const int64_t* low, const int64_t* high, int phase, int length);

#pragma GCC visibility pop
#ifdef __cplusplus
}
#endif

#endif
