/* The SDT compatibility family: the classic ID-card reader interface with
 * the success code 0x90 (0x9F for a found card), each call optionally
 * opening and closing the reader around itself. */
#include <cstdio>
#include <exception>
#include <vector>

#include "DeviceState.h"
#include "FrontLibrary.h"

extern "C" {
long SamGetStatus();
long SamGetId(unsigned char*, long*);
long SamGetIdStr(char*);
long SdtSamGetStatus();
long SdtSamGetId(unsigned char*, long*);
long SdtSamGetIdStr(char*);
}

namespace {

constexpr long kOk = 0x90;
constexpr long kFound = 0x9F;
constexpr long kOpenFailed = 1;
constexpr long kFileError = 9;

unsigned int BaudRate = 115200;

bool WriteWhole(const char* path, const unsigned char* data, long length) {
    FILE* f = path ? std::fopen(path, "wb") : nullptr;
    if (!f) return false;
    const bool ok = length <= 0 || std::fwrite(data, 1, size_t(length), f) == size_t(length);
    return std::fclose(f) == 0 && ok;
}

}  // namespace

CARDEON_API int SDT_OpenPort(int) try {
    return OpenDevice("AUTO", "", "") > 0 ? kOk : kOpenFailed;
} catch (const std::exception&) {
    return kFrontFailed;
}
CARDEON_API int SDT_ClosePort(int Port) { return CloseDevice(Port) == 0 ? kOk : kOpenFailed; }

namespace {

/* Runs op between an optional open and close; its 0 becomes success. */
template <typename Op>
long Around(int Port, int IfOpen, long success, Op op) {
    if (IfOpen) {
        const int opened = SDT_OpenPort(Port);
        if (opened != kOk) return opened;
    }
    const long result = op();
    if (IfOpen) SDT_ClosePort(Port);
    return result == 0 ? success : result;
}

}  // namespace

CARDEON_API int SDT_GetSAMStatus(int Port, int IfOpen) try {
    return int(Around(Port, IfOpen, kOk, [] { return GA467 ? SdtSamGetStatus() : SamGetStatus(); }));
} catch (const std::exception&) {
    return kFrontFailed;
}

CARDEON_API int SDT_GetSAMID(int Port, unsigned char* SamId, int IfOpen) try {
    return int(Around(Port, IfOpen, kOk, [&] {
        long length = 0;
        return GA467 ? SdtSamGetId(SamId, &length) : SamGetId(SamId, &length);
    }));
} catch (const std::exception&) {
    return kFrontFailed;
}

CARDEON_API int SDT_GetSAMIDToStr(int Port, char* SamIdStr, int IfOpen) try {
    return int(Around(Port, IfOpen, kOk, [&] { return GA467 ? SdtSamGetIdStr(SamIdStr) : SamGetIdStr(SamIdStr); }));
} catch (const std::exception&) {
    return kFrontFailed;
}

CARDEON_API int SDT_StartFindIDCard(int Port, unsigned char* ManaInfo, int IfOpen) try {
    return int(Around(Port, IfOpen, kFound, [&] { return GA467 ? SdtFindCard(ManaInfo) : IdFindCard(); }));
} catch (const std::exception&) {
    return kFrontFailed;
}

CARDEON_API int SDT_SelectIDCard(int Port, unsigned char* ManaMsg, int IfOpen) try {
    return int(Around(Port, IfOpen, kOk, [&] { return GA467 ? SdtSelectCard(ManaMsg) : IdSelectCard(); }));
} catch (const std::exception&) {
    return kFrontFailed;
}

CARDEON_API int SDT_ReadBaseMsg(int Port, unsigned char* CHMsg, long* CHMsgLen, unsigned char* PHMsg,
                                long* PHMsgLen, int IfOpen) try {
    return int(Around(Port, IfOpen, kOk, [&] {
        return GA467 ? SdtReadBaseMsg(CHMsg, CHMsgLen, PHMsg, PHMsgLen) : IdReadBaseMsg(CHMsg, CHMsgLen, PHMsg, PHMsgLen);
    }));
} catch (const std::exception&) {
    return kFrontFailed;
}

CARDEON_API int SDT_ReadBaseFPMsg(int Port, unsigned char* CHMsg, long* CHMsgLen, unsigned char* PHMsg,
                                  long* PHMsgLen, unsigned char* FPMsg, long* FPMsgLen, int IfOpen) try {
    return int(Around(Port, IfOpen, kOk, [&] {
        return GA467 ? SdtReadBaseFpMsg(CHMsg, CHMsgLen, PHMsg, PHMsgLen, FPMsg, FPMsgLen)
                     : IdReadBaseFpMsg(CHMsg, CHMsgLen, PHMsg, PHMsgLen, FPMsg, FPMsgLen);
    }));
} catch (const std::exception&) {
    return kFrontFailed;
}

CARDEON_API int SDT_ReadNewAppMsg(int Port, unsigned char* AppMsg, long* AppMsgLen, int IfOpen) try {
    return int(Around(Port, IfOpen, kOk,
                      [&] { return GA467 ? SdtReadNewAppMsg(AppMsg, AppMsgLen) : IdReadNewAppMsg(AppMsg, AppMsgLen); }));
} catch (const std::exception&) {
    return kFrontFailed;
}

/* The messages are read into areas sized for what the protocol library can
 * hand over, and written with exactly their lengths. */
CARDEON_API int SDT_ReadBaseMsgToFile(int Port, const char* CHMsgFile, long*, const char* PHMsgFile, long*,
                                      int IfOpen) try {
    std::vector<unsigned char> ch(kIdMessagePartMax), ph(kIdMessagePartMax);
    long chLen = 0, phLen = 0;
    const int r = SDT_ReadBaseMsg(Port, ch.data(), &chLen, ph.data(), &phLen, IfOpen);
    if (r != kOk) return r;
    if (!WriteWhole(CHMsgFile, ch.data(), chLen) || !WriteWhole(PHMsgFile, ph.data(), phLen)) return kFileError;
    return kOk;
} catch (const std::exception&) {
    return kFrontFailed;
}

CARDEON_API int SDT_ReadBaseFPMsgToFile(int Port, const char* CHMsgFile, long*, const char* PHMsgFile, long*,
                                        const char* FPMsgFile, long*, int IfOpen) try {
    std::vector<unsigned char> ch(kIdMessagePartMax), ph(kIdMessagePartMax), fp(kIdMessagePartMax);
    long chLen = 0, phLen = 0, fpLen = 0;
    const int r = SDT_ReadBaseFPMsg(Port, ch.data(), &chLen, ph.data(), &phLen, fp.data(), &fpLen, IfOpen);
    if (r != kOk) return r;
    if (!WriteWhole(CHMsgFile, ch.data(), chLen) || !WriteWhole(PHMsgFile, ph.data(), phLen) ||
        !WriteWhole(FPMsgFile, fp.data(), fpLen))
        return kFileError;
    return kOk;
} catch (const std::exception&) {
    return kFrontFailed;
}

CARDEON_API int SDT_ReadMngInfo(int, unsigned char*, int) { return kOk; }
CARDEON_API int SDT_GetCOMBaud(int, unsigned int* Baud) {
    if (Baud) *Baud = BaudRate;
    return kOk;
}
CARDEON_API int SDT_SetCOMBaud(int, unsigned int, unsigned int NewBaud) {
    BaudRate = NewBaud;
    return kOk;
}
CARDEON_API int SDT_ResetSAM(int, int) { return kOk; }
CARDEON_API int SDT_SetMaxRFByte(int, unsigned char, int) { return kOk; }
