/* The module's command interface: settings, open and close, and the command
 * functions with their reply fields. */
#include "WmkProtocol.h"

#include <unistd.h>

#include <cstring>

#include "WmkCommand.h"
#include "WmkDevice.h"
#include "WmkPackage.h"

int gnDeviceType = kDeviceUsb;
int g_nPackageSize = 128;
int g_charlen = 512;
int Mode = 0;
int ttimes = 0;
int g_nBaudRate = 57600;

namespace {

constexpr int kVfyPwdTimeout = 1000;
constexpr int kReadInfoUsbLength = 512;
constexpr int kMaxScore = 100;
constexpr int kScoreFloor = 70;
constexpr int kScoreLift = 20;

bool BufferId(int id) { return id >= 1 && id <= 3; }

/* Reply values of 16 bits for the out pointers. */
void Put(int* out, int value) {
    if (out) *out = value;
}

/* A command with no reply data. */
int Simple(uint32_t address, int number, const unsigned char* params = nullptr, int n = 0) {
    Reply reply;
    return Exchange(address, number, params, n, reply);
}

/* The search's page id and score; the score as the interface reports it. */
int SearchCommand(uint32_t address, int number, int bufferId, int startPage, int pageCount, int* pageId,
                  int* score) {
    if (!BufferId(bufferId) || startPage < 0 || pageCount < 0) return -4;
    const unsigned char params[5] = {uint8_t(bufferId), uint8_t(startPage >> 8), uint8_t(startPage),
                                     uint8_t(pageCount >> 8), uint8_t(pageCount)};
    Reply reply;
    const int code = Exchange(address, number, params, sizeof params, reply);
    if (code == -1 || code == -2) return code;
    Put(pageId, reply.Word(0));
    if (score) {
        int s = reply.Word(2);
        if (code != 0) s = 0;
        else if (s > kMaxScore) s = kMaxScore;
        else if (s < kScoreFloor) s += kScoreLift;
        *score = s;
    }
    return code;
}

/* A command whose reply data byte 0-1 is the one value asked for. */
int WordCommand(uint32_t address, int number, int* value) {
    Reply reply;
    const int code = Exchange(address, number, nullptr, 0, reply);
    if (code == -1 || code == -2) return code;
    Put(value, reply.Word(0));
    return code;
}

}  // namespace

unsigned char CommandByte(int number) { return uint8_t((Mode + number) % 256); }

int SendCommand(uint32_t address, int number, const unsigned char* params, int n) {
    unsigned char content[1 + 64];
    content[0] = CommandByte(number);
    if (n > 0) std::memcpy(content + 1, params, size_t(n));
    unsigned char package[MAX_PACKAGE_SIZE + HEAD_LENGTH];
    if (!FillPackage(package, CMD, n + 1, content)) return 0;
    return SendPackage(address, package) ? 1 : 0;
}

int ReceiveAck(Reply& reply, int usbLength, int timeout) {
    std::memset(reply.package, 0, sizeof reply.package);
    if (!GetPackage(reply.package, usbLength, timeout)) return -2;
    return VerifyResponsePackage(RESPONSE, reply.package);
}

int Exchange(uint32_t address, int number, const unsigned char* params, int n, Reply& reply, int usbLength,
             int timeout) {
    if (!SendCommand(address, number, params, n)) return -1;
    return ReceiveAck(reply, usbLength, timeout);
}

int PackageSizeOf(int code) {
    switch (code) {
    case 0: return 32;
    case 1: return 64;
    case 3: return 256;
    default: return 128;
    }
}

extern "C" {

int PeloOpenDeviceEx(void* handle, int deviceType, const char* portName, int baudMultiplier, int packageSize) {
    (void)handle;
    gnDeviceType = deviceType;
    g_nPackageSize = PackageSizeOf(packageSize);
    switch (deviceType) {
    case kDeviceUsb: return OpenUSB() ? 0 : -1;
    case kDeviceSerial: return OpenCom(portName, baudMultiplier) ? 0 : -1;
    case kDeviceUDisk: return OpenUDisk() ? 0 : -1;
    default: return -1;
    }
}

int PeloCloseDeviceEx(int handle) {
    (void)handle;
    switch (gnDeviceType) {
    case kDeviceUsb: return CloseUSB();
    case kDeviceSerial: return CloseCom();
    case kDeviceUDisk: return CloseUDisk();
    default: return 0;
    }
}

void Pelo_SETPATH(int kind, int pathStyle) {
    setfptype(kind);
    usbsetpath(pathStyle);
}

void Pelo_MODE(int mode) { Mode = mode == 1 ? 0x30 : 0; }

void Pelo_Delaytime(int microseconds) { ttimes = microseconds; }

int PeloSetCharLen(int length) {
    g_charlen = length;
    return 0;
}

int PeloGetCharLen(int* length) {
    if (length) *length = g_charlen;
    return 0;
}

void Delay(int microseconds) { usleep(useconds_t(microseconds)); }

int PeloGetImage(int, unsigned int address) { return Simple(address, 1); }

int PeloGenChar(int, unsigned int address, int bufferId) {
    const unsigned char p[1] = {uint8_t(bufferId)};
    return Simple(address, 2, p, 1);
}

int PeloMatch(int, unsigned int address, int* score) { return WordCommand(address, 3, score); }

int PeloSearch(int, unsigned int address, int bufferId, int startPage, int pageCount, int* pageId, int* score) {
    return SearchCommand(address, 4, bufferId, startPage, pageCount, pageId, score);
}

int PeloRegModule(int, unsigned int address) { return Simple(address, 5); }

int PeloStoreChar(int, unsigned int address, int bufferId, int pageId) {
    if (!BufferId(bufferId) || pageId < 0) return -4;
    const unsigned char p[3] = {uint8_t(bufferId), uint8_t(pageId >> 8), uint8_t(pageId)};
    return Simple(address, 6, p, 3);
}

int PeloLoadChar(int, unsigned int address, int bufferId, int pageId) {
    if (!BufferId(bufferId) || pageId < 0) return -4;
    const unsigned char p[3] = {uint8_t(bufferId), uint8_t(pageId >> 8), uint8_t(pageId)};
    return Simple(address, 7, p, 3);
}

int PeloDelChar(int, unsigned int address, int pageId, int count) {
    if (pageId < 0 || count < 1) return -4;
    const unsigned char p[4] = {uint8_t(pageId >> 8), uint8_t(pageId), uint8_t(count >> 8), uint8_t(count)};
    return Simple(address, 12, p, 4);
}

int PeloEmpty(int, unsigned int address) { return Simple(address, 13); }

int PSWriteReg(unsigned int address, int reg, int value) {
    const unsigned char p[2] = {uint8_t(reg), uint8_t(value)};
    return Simple(address, 14, p, 2);
}

int PeloReadParTable(int, unsigned int address, unsigned char* table16) {
    if (!table16) return -2;
    Reply reply;
    const int code = Exchange(address, 15, nullptr, 0, reply);
    if (code == 0) std::memcpy(table16, reply.data(), 16);
    return code;
}

int PeloEnroll(int, unsigned int address, int* pageId) { return WordCommand(address, 16, pageId); }

int PeloIdentify(int, unsigned int address, int* pageId) { return WordCommand(address, 17, pageId); }

int PeloSetPwd(int, unsigned int address, const unsigned char* password4) { return Simple(address, 18, password4, 4); }

int PeloVfyPwd(int, unsigned int address, const unsigned char* password4) {
    Reply reply;
    return Exchange(address, 19, password4, 4, reply, 64, kVfyPwdTimeout);
}

int PeloGetRandomData(int, unsigned int address, unsigned char* random4) {
    if (!random4) return -1;
    Reply reply;
    const int code = Exchange(address, 20, nullptr, 0, reply);
    if (code == 0) std::memcpy(random4, reply.data(), 4);
    return code;
}

int PeloSetChipAddr(int, unsigned int address, const unsigned char* newAddress4) {
    if (!SendCommand(address, 21, newAddress4, 4)) return -1;
    Reply reply;
    return ReceiveAck(reply);
}

int PeloWriteInfo(int, unsigned int address, int page, const unsigned char* data32) {
    if (!data32) return -1;
    unsigned char p[33];
    p[0] = uint8_t(page);
    std::memcpy(p + 1, data32, 32);
    return Simple(address, 24, p, 33);
}

int PeloReadInfo(int, unsigned int address, int page, unsigned char* out32) {
    if (!out32) return -1;
    const unsigned char p[1] = {uint8_t(page)};
    Reply reply;
    const int code = Exchange(address, 25, p, 1, reply, kReadInfoUsbLength);
    if (code == 0) std::memcpy(out32, reply.data(), 32);
    return code;
}

int PSHighSpeedSearch(int, unsigned int address, int bufferId, int startPage, int pageCount, int* pageId) {
    return SearchCommand(address, 27, bufferId, startPage, pageCount, pageId, nullptr);
}

int PeloTemplateNum(int, unsigned int address, int* count) { return WordCommand(address, 29, count); }

int PeloDoUserDefine(int, unsigned int address, int first, int second) {
    const unsigned char p[2] = {uint8_t(first), uint8_t(second)};
    return Simple(address, 30, p, 2);
}

int PeloReadIndexTable(int, unsigned int address, int page, unsigned char* out32) {
    if (!out32) return -1;
    const unsigned char p[1] = {uint8_t(page)};
    Reply reply;
    const int code = Exchange(address, 31, p, 1, reply);
    if (code != -1 && code != -2) std::memcpy(out32, reply.data(), 32);
    return code;
}

int PeloSetBaud(int, unsigned int address, int value) { return PSWriteReg(address, 4, value); }

int PeloSetSecurLevel(int, unsigned int address, int value) { return PSWriteReg(address, 5, value); }

int PeloSetPacketSize(int, unsigned int address, int code) {
    const int r = PSWriteReg(address, 6, code);
    if (r == 0) g_nPackageSize = PackageSizeOf(code);
    return r;
}

}  // extern "C"
