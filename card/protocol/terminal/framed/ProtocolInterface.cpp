/* Command layer of the framed variant: one exported function per terminal
 * command, with its code, request layout, time-out and reply handling. */
#include <cstring>
#include <exception>
#include <utility>
#include <vector>

#include "Commands.h"
#include "Library.h"

thread_local unsigned char gStatusWords = 0;

ProtocolTransmit* Transmit() { return static_cast<ProtocolTransmit*>(Port()); }

namespace cmd {

long Run(unsigned long command, const unsigned char* data, long length, unsigned long timeOut, long capacity) {
    long r = Transmit()->DevTransmit(command, length, data, &gStatusWords, &gRecvDataLength, gRecvData, timeOut,
                                     capacity);
    return r != 0 ? r : gStatusWords;
}

long Run(const Command& command) { return Run(command.code, nullptr, 0, command.timeOut); }

long RunGA467(unsigned long command, const unsigned char* data, long length, unsigned long timeOut,
              long capacity) {
    long r = Transmit()->GA467Transmit(command, length, data, &gStatusWords, &gRecvDataLength, gRecvData,
                                       timeOut, capacity);
    return r != 0 ? r : gStatusWords;
}

namespace {

long CopyOut(long status, unsigned char* out, unsigned long* outLength) {
    if (status != kOk) return status;
    if (gRecvDataLength > 0) std::memcpy(out, gRecvData, (size_t)gRecvDataLength);
    if (outLength) *outLength = (unsigned long)gRecvDataLength;
    return status;
}

}  // namespace

long Copy(unsigned long command, unsigned long timeOut, unsigned char* out, unsigned long* outLength,
          long capacity, const unsigned char* data, long length) {
    return CopyOut(Run(command, data, length, timeOut, capacity), out, outLength);
}

long CopyGA467(unsigned long command, unsigned long timeOut, unsigned char* out, unsigned long* outLength,
               long capacity) {
    return CopyOut(RunGA467(command, nullptr, 0, timeOut, capacity), out, outLength);
}

long Copy(const Command& command, unsigned char* out, unsigned long* outLength, long capacity) {
    return Copy(command.code, command.timeOut, out, outLength, capacity);
}

long CopyGA467(const Command& command, unsigned char* out, unsigned long* outLength, long capacity) {
    return CopyGA467(command.code, command.timeOut, out, outLength, capacity);
}

long CopyCut(const Command& command, unsigned char* out, unsigned long* outLength, long capacity) {
    long status = Run(command);
    if (status == kOk) *outLength = CopyReplyCut(out, capacity);
    return status;
}

long Text(const Command& command, char* out, long capacity) {
    long status = Run(command);
    if (status == kOk) CopyReplyText(out, capacity);
    return status;
}

long KeybordGetInput(unsigned char first, unsigned char seconds, unsigned char* out, unsigned long* outLength,
                     long capacity) {
    unsigned char request[2] = {first, seconds};
    long status = Run(kKeybordGetInput, request, 2, PersonTimeOut(seconds));
    if (status == kOk) *outLength = CopyReplyCut(out, capacity);
    return status;
}

long MagRead(unsigned char seconds, unsigned char mask, unsigned char* out, unsigned long* outLength, long capacity) {
    unsigned char request[2] = {seconds, mask};
    return Copy(kMagRead, PersonTimeOut(seconds), out, outLength, capacity, request, 2);
}

}  // namespace cmd

using cmd::kDefaultTimeOut;
using cmd::kOk;

namespace {

long Status(unsigned long command, const unsigned char* data = nullptr, long length = 0,
            unsigned long timeOut = kDefaultTimeOut) {
    return cmd::Run(command, data, length, timeOut);
}

long CopyAll(unsigned long command, unsigned char* out, unsigned long* outLength,
             unsigned long timeOut = kDefaultTimeOut, const unsigned char* data = nullptr, long length = 0) {
    return cmd::Copy(command, timeOut, out, outLength, kMaxReplyData, data, length);
}

/* A fixed-size request: first byte, then the caller's bytes, zero-filled. */
long FixedRequest(unsigned long command, unsigned char first, const unsigned char* bytes, long count,
                  long size) {
    std::vector<unsigned char> request((size_t)size, 0);
    request[0] = first;
    if (bytes && count > 0) std::memcpy(request.data() + 1, bytes, (size_t)(count < size - 1 ? count : size - 1));
    return Status(command, request.data(), size);
}

unsigned long BE16(const unsigned char* p) { return (unsigned long)p[0] * 256 + p[1]; }

/* Reads fields out of the reply area; every read is checked against the
 * reply's length, so a short or lying reply gives -1 instead of an over-read. */
class ReplyReader {
public:
    bool Has(long offset, long count) const {
        return offset >= 0 && count >= 0 && offset + count <= gRecvDataLength;
    }
    bool Bytes(long offset, long count, unsigned char* out) const {
        if (!Has(offset, count)) return false;
        if (count > 0) std::memcpy(out, gRecvData + offset, (size_t)count);
        return true;
    }
    bool Text(long offset, long count, char* out) const {
        if (!Bytes(offset, count, reinterpret_cast<unsigned char*>(out))) return false;
        out[count] = '\0';
        return true;
    }
    bool Length16(long offset, unsigned long* out) const {
        if (!Has(offset, 2)) return false;
        *out = BE16(gRecvData + offset);
        return true;
    }
};

}  // namespace

// Terminal.

TELVANE_API long mTerminalGetVersion(char* Version) { return cmd::Text(cmd::kTerminalGetVersion, Version, kMaxReplyData + 1); }
TELVANE_API long mTerminalHeartBeat() { return Status(0x7F07, nullptr, 0, 500); }
TELVANE_API long mTerminalSetBaud(unsigned char Baud) { return Status(0x7F0B, &Baud, 1); }
TELVANE_API long mTerminalGetUserData(unsigned char* UserData, unsigned long* UserDataLen) {
    return CopyAll(0x7F0F, UserData, UserDataLen);
}
TELVANE_API long mTerminalSetUserData(long UserDataLen, const unsigned char* UserData) {
    return Status(0x7F10, UserData, UserDataLen);
}
TELVANE_API long mTerminalLineEncryptData(long DataLen, const unsigned char* Data, unsigned char* OutData,
                                          unsigned long* OutDataLen) {
    return CopyAll(0x2D00, OutData, OutDataLen, kDefaultTimeOut, Data, DataLen);
}
TELVANE_API long mTerminalLineDownloadKey(long KeyLen, const unsigned char* Key) { return Status(0x2D01, Key, KeyLen); }
TELVANE_API long mTerminalStartHeartBeat(unsigned long IntervalTimeSec) {
    unsigned char request[2] = {(unsigned char)(IntervalTimeSec >> 8), (unsigned char)IntervalTimeSec};
    return Status(0x7E50, request, 2);
}
TELVANE_API long mTerminalHeartBeatAIU(const unsigned char* UtcTime4, unsigned char CpuTemperature,
                                       unsigned long* FanSpeed) {
    unsigned char request[5] = {CpuTemperature, UtcTime4[0], UtcTime4[1], UtcTime4[2], UtcTime4[3]};
    long status = Status(0x7F07, request, 5);
    if (status != kOk) return status;
    if (!ReplyReader().Length16(0, FanSpeed)) return -1;
    return status;
}
TELVANE_API long mTerminalStopHeartBeat() { return Status(0x7E51); }
TELVANE_API long mTerminalGetExceptionInfo(unsigned char* Info, unsigned long* InfoLen) {
    return CopyAll(0x7E53, Info, InfoLen);
}
TELVANE_API long mTerminalWillRebootAIU() { return Status(0x7E54); }

// Keypad, voice, LEDs.

TELVANE_API long mKeybordGetInput(unsigned char First, unsigned char TimeOutSec, unsigned char* Input,
                                  unsigned long* InputLen) {
    return cmd::KeybordGetInput(First, TimeOutSec, Input, InputLen, kMaxReplyData);
}
TELVANE_API long mSoundPlayVoice(unsigned char VoiceCode) { return Status(0x2106, &VoiceCode, 1); }
TELVANE_API long mLedOnOff(unsigned char LedNo, unsigned char OnOff) {
    unsigned char request[2] = {LedNo, OnOff};
    return Status(0x2301, request, 2);
}
TELVANE_API long mLedBlink(unsigned char LedNo, unsigned long OnTimeMs, unsigned long OffTimeMs,
                           unsigned char BlinkCount, unsigned char FinalState) {
    unsigned char request[7] = {LedNo,
                                (unsigned char)(OnTimeMs / 256),
                                (unsigned char)(OnTimeMs % 256),
                                (unsigned char)(OffTimeMs / 256),
                                (unsigned char)(OffTimeMs % 256),
                                BlinkCount,
                                FinalState};
    return Status(0x2303, request, 7);
}

// ID-card security module.

TELVANE_API long mSamPowerOn() { return Status(0x2400); }
TELVANE_API long mSamPowerOff() { return Status(0x2401); }
TELVANE_API long mSamGetStatus(unsigned char* Status_, unsigned long* StatusLen) {
    return cmd::Copy(cmd::kSamGetStatus, Status_, StatusLen, kMaxReplyData);
}
TELVANE_API long mSamSetBaud(unsigned char Baud) { return Status(0x2403, &Baud, 1); }
TELVANE_API long mSamGetId(unsigned char* SamId, unsigned long* SamIdLen) {
    return cmd::Copy(cmd::kSamGetId, SamId, SamIdLen, kMaxReplyData);
}

// Contactless and contact front ends.

TELVANE_API long mRfGetChipInfo(char* Info) { return cmd::Text({0x2500, kDefaultTimeOut}, Info, kMaxReplyData + 1); }
TELVANE_API long mRfSelectChip(unsigned char Chip) { return Status(0x2501, &Chip, 1); }
TELVANE_API long mRfSelectTypeA() { return Status(0x2502); }
TELVANE_API long mRfSelectTypeB() { return Status(0x2503); }
TELVANE_API long mRfSelectAuto() { return Status(0x2504); }
TELVANE_API long mRfClose() { return Status(0x2505); }
TELVANE_API long mContactGetChipInfo(char* Info) {
    return cmd::Text({0x2700, kDefaultTimeOut}, Info, kMaxReplyData + 1);
}
TELVANE_API long mContactSelectSlot(unsigned char SlotIndex) { return Status(0x2701, &SlotIndex, 1); }

// M1 contactless memory card.

TELVANE_API long mM1FindCard(unsigned char* Data, unsigned long* DataLen) { return cmd::Copy(cmd::kM1FindCard, Data, DataLen, kMaxReplyData); }
TELVANE_API long mM1SelectCard(unsigned char* UID, unsigned long* UIDLen) { return CopyAll(0x1002, UID, UIDLen); }
TELVANE_API long mM1Authentication(unsigned char KeyType, unsigned char Block, const unsigned char* Key,
                                   const unsigned char* UID) {
    unsigned char request[12] = {KeyType, Block};
    std::memcpy(request + 2, Key, 6);
    std::memcpy(request + 8, UID, 4);
    return Status(0x1003, request, 12);
}
TELVANE_API long mM1ReadBlock(unsigned char Block, unsigned char* BlockData, unsigned long* BlockDataLen) {
    return CopyAll(0x1004, BlockData, BlockDataLen, kDefaultTimeOut, &Block, 1);
}
TELVANE_API long mM1WriteBlock(unsigned char Block, long BlockDataLen, const unsigned char* BlockData) try {
    return FixedRequest(0x1005, Block, BlockData, BlockDataLen, 17);
} catch (const std::exception&) {
    return kTelvaneFailed;
}
TELVANE_API long mM1Decrement(unsigned char Block, long ValueLen, const unsigned char* Value) try {
    return FixedRequest(0x1006, Block, Value, ValueLen, 5);
} catch (const std::exception&) {
    return kTelvaneFailed;
}
TELVANE_API long mM1Increment(unsigned char Block, long ValueLen, const unsigned char* Value) try {
    return FixedRequest(0x1007, Block, Value, ValueLen, 5);
} catch (const std::exception&) {
    return kTelvaneFailed;
}
TELVANE_API long mM1Transfer(unsigned char Block) { return Status(0x1008, &Block, 1); }
TELVANE_API long mM1Restore(unsigned char Block) { return Status(0x1009, &Block, 1); }
TELVANE_API long mM1Halt() { return Status(0x100A); }

// Contactless processor card.

TELVANE_API long mRfCpuFindTypeA(unsigned char* Data, unsigned long* DataLen) { return cmd::Copy(cmd::kRfCpuFindTypeA, Data, DataLen, kMaxReplyData); }
TELVANE_API long mRfCpuFindTypeB(unsigned char* Data, unsigned long* DataLen) { return cmd::Copy(cmd::kRfCpuFindTypeB, Data, DataLen, kMaxReplyData); }
TELVANE_API long mRfCpuApdu(long SendApduLen, const unsigned char* SendApdu, unsigned char* RecvApdu,
                            unsigned long* RecvApduLen) {
    return CopyAll(0x1102, RecvApdu, RecvApduLen, kDefaultTimeOut, SendApdu, SendApduLen);
}
TELVANE_API long mRfCpuGetType(unsigned char* Data, unsigned long* DataLen) { return CopyAll(0x1103, Data, DataLen); }
TELVANE_API long mRfCpuGetTypeARats(unsigned char* ATRS, unsigned long* ATRSLen) {
    return CopyAll(0x1104, ATRS, ATRSLen);
}

// Contact processor card.

TELVANE_API long mCpuCheckStatus(unsigned char* Data, unsigned long* DataLen) { return CopyAll(0x1200, Data, DataLen); }
TELVANE_API long mCpuPowerOn(unsigned char* ATRS, unsigned long* ATRSLen) { return CopyAll(0x1202, ATRS, ATRSLen); }
TELVANE_API long mCpuApdu(long SendApduLen, const unsigned char* SendApdu, unsigned char* RecvApdu,
                          unsigned long* RecvApduLen) {
    return CopyAll(0x1203, RecvApdu, RecvApduLen, kDefaultTimeOut, SendApdu, SendApduLen);
}
TELVANE_API long mCpuPowerOff() { return Status(0x1204); }
TELVANE_API long mCpuGetType(unsigned char* Data, unsigned long* DataLen) { return CopyAll(0x1205, Data, DataLen); }

// ID card through the terminal.

TELVANE_API long mIdFindCard() { return Status(0x1300); }
TELVANE_API long mIdSelectCard() { return Status(0x1301); }
TELVANE_API long mIdReadBaseMsg(unsigned char* Msg, unsigned long* MsgLen) {
    return cmd::Copy(cmd::kIdReadBaseMsg, Msg, MsgLen, kMaxReplyData);
}
TELVANE_API long mIdReadNewAppMsg(unsigned char* Msg, unsigned long* MsgLen) {
    return cmd::Copy(cmd::kIdReadNewAppMsg, Msg, MsgLen, kMaxReplyData);
}
TELVANE_API long mIdReadBaseFpMsg(unsigned char* Msg, unsigned long* MsgLen) {
    return cmd::Copy(cmd::kIdReadBaseFpMsg, Msg, MsgLen, kMaxReplyData);
}
TELVANE_API long mIdReadMngInfo(unsigned char* Info, unsigned long* InfoLen) { return CopyAll(0x1305, Info, InfoLen); }
TELVANE_API long mIdReadSn(unsigned char* SN, unsigned long* SNLen) {
    long status = Status(0x1306);
    if (status != kOk) return status;
    long n = gRecvDataLength < 8 ? gRecvDataLength : 8;
    std::memcpy(SN, gRecvData, (size_t)n);
    *SNLen = (unsigned long)n;
    return status;
}
TELVANE_API long mIdApdu(long SendApduLen, const unsigned char* SendApdu, unsigned char* RecvApdu,
                         unsigned long* RecvApduLen) {
    return CopyAll(0x1307, RecvApdu, RecvApduLen, kDefaultTimeOut, SendApdu, SendApduLen);
}

// Mobile-ID security module.

TELVANE_API long mMIdSamGetCert(unsigned char* Cert, unsigned long* CertLen) { return CopyAll(0x2B03, Cert, CertLen); }
TELVANE_API long mMIdSamEnable(long EnableDataLen, const unsigned char* EnableData) {
    return Status(0x2B04, EnableData, EnableDataLen);
}
TELVANE_API long mMIdSamDisable(long DisableDataLen, const unsigned char* DisableData) {
    return Status(0x2B05, DisableData, DisableDataLen);
}
TELVANE_API long mMIdSamGetEnableState(unsigned char* EnableState, unsigned long* RemainNum, char* EnableTime,
                                       char* DisableTime, unsigned char* SecondCert, unsigned long* SecondCertLen,
                                       unsigned char* EncryptCert, unsigned long* EncryptCertLen,
                                       unsigned char* SignCert, unsigned long* SignCertLen) {
    long status = Status(0x2B06);
    if (status != kOk) return status;
    ReplyReader r;
    unsigned long second = 0, encrypt = 0, sign = 0;
    if (!r.Has(0, 37) || !r.Length16(31, &second) || !r.Length16(33, &encrypt) || !r.Length16(35, &sign) ||
        !r.Has(37, (long)(second + encrypt + sign)))
        return -1;
    *EnableState = gRecvData[0];
    *RemainNum = BE16(gRecvData + 1);
    r.Text(3, 14, EnableTime);
    r.Text(17, 14, DisableTime);
    *SecondCertLen = second;
    *EncryptCertLen = encrypt;
    *SignCertLen = sign;
    r.Bytes(37, (long)second, SecondCert);
    r.Bytes(37 + (long)second, (long)encrypt, EncryptCert);
    r.Bytes(37 + (long)(second + encrypt), (long)sign, SignCert);
    return status;
}
TELVANE_API long mMIdSamAuthRequest(unsigned char* RequestData56) {
    return cmd::Copy(0x2B07, kDefaultTimeOut, RequestData56, nullptr, 56);
}
TELVANE_API long mMIdSamAuthConfirm(const unsigned char* ConfirmData89) { return Status(0x2B08, ConfirmData89, 89); }

namespace {

/* Head shared by the mobile-ID check replies: RemainAuthNum, SamId22. */
bool ReadCheckHead(const ReplyReader& r, unsigned char* RemainAuthNum, char* SamId22) {
    if (!r.Has(0, 23)) return false;
    *RemainAuthNum = gRecvData[0];
    return r.Text(1, 22, SamId22);
}

/* CheckDataLen at p, CheckData behind it; returns the offset after it or -1. */
long ReadCheckData(const ReplyReader& r, long p, unsigned char* CheckData, unsigned long* CheckDataLen) {
    unsigned long n = 0;
    if (!r.Length16(p, &n) || !r.Bytes(p + 2, (long)n, CheckData)) return -1;
    *CheckDataLen = n;
    return p + 2 + (long)n;
}

/* Hash32, Sign64, PHLen, FPLen, PH, FP from offset p. */
bool ReadPhotoFingerprint(const ReplyReader& r, long p, unsigned char* Hash32, unsigned char* Sign64,
                          unsigned char* PH, unsigned long* PHLen, unsigned char* FP, unsigned long* FPLen) {
    unsigned long ph = 0, fp = 0;
    if (!r.Has(p, 100) || !r.Length16(p + 96, &ph) || !r.Length16(p + 98, &fp) ||
        !r.Has(p + 100, (long)(ph + fp)))
        return false;
    r.Bytes(p, 32, Hash32);
    r.Bytes(p + 32, 64, Sign64);
    *PHLen = ph;
    *FPLen = fp;
    r.Bytes(p + 100, (long)ph, PH);
    r.Bytes(p + 100 + (long)ph, (long)fp, FP);
    return true;
}

long ReadChkData(unsigned long command, const unsigned char* Random16, unsigned char* RemainAuthNum,
                 char* SamId22, unsigned char* BeginAndValidTerm32, unsigned char* ShortCode16,
                 unsigned char* CheckData, unsigned long* CheckDataLen, long* after) {
    long status = Status(command, Random16, 16);
    if (status != kOk) return status;
    ReplyReader r;
    if (!ReadCheckHead(r, RemainAuthNum, SamId22) || !r.Bytes(39, 32, BeginAndValidTerm32) ||
        !r.Bytes(71, 16, ShortCode16))
        return -1;
    *after = ReadCheckData(r, 87, CheckData, CheckDataLen);
    return *after < 0 ? -1 : status;
}

long CheckCodes(unsigned long command, const unsigned char* Random16, unsigned char ShortCodeCount,
                const unsigned char* ShortCode, unsigned char LongCodeCount, const unsigned char* LongCode,
                unsigned char* RemainAuthNum, char* SamId22, unsigned char* BeginAndValidTerm32,
                unsigned char* MatchCode, unsigned long* MatchCodeLen, unsigned char* CheckData,
                unsigned long* CheckDataLen, long* after) {
    long s = ShortCodeCount, l = LongCodeCount, size = 18 + 16 * s + 64 * l;
    if (s > 150 || l > 20 || size > 3000) return -2;
    std::vector<unsigned char> request(4096, 0);
    std::memcpy(request.data(), Random16, 16);
    request[16] = ShortCodeCount;
    request[17] = LongCodeCount;
    if (s > 0) std::memcpy(request.data() + 18, ShortCode, (size_t)(16 * s));
    if (l > 0) std::memcpy(request.data() + 18 + 16 * s, LongCode, (size_t)(64 * l));
    long status = Status(command, request.data(), size);
    if (status != kOk) return status;
    ReplyReader r;
    if (!ReadCheckHead(r, RemainAuthNum, SamId22) || !r.Bytes(39, 32, BeginAndValidTerm32) || !r.Has(71, 1))
        return -1;
    long match = gRecvData[71];
    if (!r.Bytes(72, match, MatchCode)) return -1;
    *MatchCodeLen = (unsigned long)match;
    *after = ReadCheckData(r, 72 + match, CheckData, CheckDataLen);
    return *after < 0 ? -1 : status;
}

}  // namespace

TELVANE_API long mMIdReadChkData(const unsigned char* Random16, unsigned char* RemainAuthNum, char* SamId22,
                                 unsigned char* BeginAndValidTerm32, unsigned char* ShortCode16,
                                 unsigned char* CheckData, unsigned long* CheckDataLen, unsigned char* Sign64) {
    long after = 0;
    long status = ReadChkData(0x1320, Random16, RemainAuthNum, SamId22, BeginAndValidTerm32, ShortCode16,
                              CheckData, CheckDataLen, &after);
    if (status != kOk) return status;
    return ReplyReader().Bytes(after, 64, Sign64) ? status : -1;
}

TELVANE_API long mMIdReadChkDataPF(const unsigned char* Random16, unsigned char* RemainAuthNum, char* SamId22,
                                   unsigned char* BeginAndValidTerm32, unsigned char* ShortCode16,
                                   unsigned char* CheckData, unsigned long* CheckDataLen, unsigned char* Hash32,
                                   unsigned char* Sign64, unsigned char* PH, unsigned long* PHLen,
                                   unsigned char* FP, unsigned long* FPLen) {
    long after = 0;
    long status = ReadChkData(0x1321, Random16, RemainAuthNum, SamId22, BeginAndValidTerm32, ShortCode16,
                              CheckData, CheckDataLen, &after);
    if (status != kOk) return status;
    return ReadPhotoFingerprint(ReplyReader(), after, Hash32, Sign64, PH, PHLen, FP, FPLen) ? status : -1;
}

TELVANE_API long mMIdCheckShortLongCode(const unsigned char* Random16, unsigned char ShortCodeCount,
                                        const unsigned char* ShortCode, unsigned char LongCodeCount,
                                        const unsigned char* LongCode, unsigned char* RemainAuthNum, char* SamId22,
                                        unsigned char* BeginAndValidTerm32, unsigned char* MatchCode,
                                        unsigned long* MatchCodeLen, unsigned char* CheckData,
                                        unsigned long* CheckDataLen, unsigned char* Sign64) try {
    long after = 0;
    long status = CheckCodes(0x1322, Random16, ShortCodeCount, ShortCode, LongCodeCount, LongCode, RemainAuthNum,
                             SamId22, BeginAndValidTerm32, MatchCode, MatchCodeLen, CheckData, CheckDataLen, &after);
    if (status != kOk) return status;
    return ReplyReader().Bytes(after, 64, Sign64) ? status : -1;
} catch (const std::exception&) {
    return kTelvaneFailed;
}

TELVANE_API long mMIdCheckShortLongCodePF(const unsigned char* Random16, unsigned char ShortCodeCount,
                                          const unsigned char* ShortCode, unsigned char LongCodeCount,
                                          const unsigned char* LongCode, unsigned char* RemainAuthNum,
                                          char* SamId22, unsigned char* BeginAndValidTerm32,
                                          unsigned char* MatchCode, unsigned long* MatchCodeLen,
                                          unsigned char* CheckData, unsigned long* CheckDataLen,
                                          unsigned char* Hash32, unsigned char* Sign64, unsigned char* PH,
                                          unsigned long* PHLen, unsigned char* FP, unsigned long* FPLen) try {
    long after = 0;
    long status = CheckCodes(0x1323, Random16, ShortCodeCount, ShortCode, LongCodeCount, LongCode, RemainAuthNum,
                             SamId22, BeginAndValidTerm32, MatchCode, MatchCodeLen, CheckData, CheckDataLen, &after);
    if (status != kOk) return status;
    return ReadPhotoFingerprint(ReplyReader(), after, Hash32, Sign64, PH, PHLen, FP, FPLen) ? status : -1;
} catch (const std::exception&) {
    return kTelvaneFailed;
}

TELVANE_API long mMIdCheckProperty(const unsigned char* Random16, unsigned char PropertyCode,
                                   unsigned char PropertyValLen, const unsigned char* PropertyVal,
                                   unsigned char* RemainAuthNum, char* SamId22, unsigned char* CheckResult,
                                   unsigned char* CheckData, unsigned long* CheckDataLen, unsigned char* Sign64) {
    unsigned char request[512] = {0};
    std::memcpy(request, Random16, 16);
    request[16] = PropertyCode;
    if (PropertyValLen > 0) std::memcpy(request + 17, PropertyVal, PropertyValLen);
    long status = Status(0x1324, request, 17 + PropertyValLen);
    if (status != kOk) return status;
    ReplyReader r;
    long v = PropertyValLen;
    if (!ReadCheckHead(r, RemainAuthNum, SamId22) || !r.Bytes(40 + v, 1, CheckResult)) return -1;
    long after = ReadCheckData(r, 41 + v, CheckData, CheckDataLen);
    if (after < 0 || !r.Bytes(after, 64, Sign64)) return -1;
    return status;
}

// GA 467 group.

TELVANE_API long mSdtSamGetStatus() { return cmd::RunGA467(0x11FF, nullptr, 0, kDefaultTimeOut); }
TELVANE_API long mSdtSamGetId(unsigned char* SamId, unsigned long* SamIdLen) {
    return cmd::CopyGA467(0x12FF, kDefaultTimeOut, SamId, SamIdLen, kMaxReplyData);
}
TELVANE_API long mSdtFindCard(unsigned char* pucManaInfo) {
    return cmd::CopyGA467(0x2001, kDefaultTimeOut, pucManaInfo, nullptr, kMaxReplyData);
}
TELVANE_API long mSdtSelectCard(unsigned char* pucManaMsg) {
    return cmd::CopyGA467(0x2002, kDefaultTimeOut, pucManaMsg, nullptr, kMaxReplyData);
}
TELVANE_API long mSdtReadBaseMsg(unsigned char* Msg, unsigned long* MsgLen) {
    return cmd::CopyGA467(cmd::kSdtReadBaseMsg, Msg, MsgLen, kMaxReplyData);
}
TELVANE_API long mSdtReadBaseFpMsg(unsigned char* Msg, unsigned long* MsgLen) {
    return cmd::CopyGA467(cmd::kSdtReadBaseFpMsg, Msg, MsgLen, kMaxReplyData);
}
TELVANE_API long mSdtReadNewAppMsg(unsigned char* Msg, unsigned long* MsgLen) {
    return cmd::CopyGA467(cmd::kSdtReadNewAppMsg, Msg, MsgLen, kMaxReplyData);
}

// Magnetic stripe.

TELVANE_API long mMagRead(unsigned char TimeOutSec, unsigned char TrackMask, unsigned char* Data,
                          unsigned long* DataLen) {
    return cmd::MagRead(TimeOutSec, TrackMask, Data, DataLen, kMaxReplyData);
}
TELVANE_API long mMagWrite(unsigned char TimeOutSec, unsigned char B1, unsigned char B2, unsigned char Len1,
                           const char* Track1, unsigned char Len2, const char* Track2, unsigned char Len3,
                           const char* Track3) {
    unsigned char request[1024] = {TimeOutSec, B1, B2, Len1, Len2, Len3};
    long at = 6;
    for (auto track : {std::make_pair(Len1, Track1), std::make_pair(Len2, Track2), std::make_pair(Len3, Track3)}) {
        if (track.first > 0) std::memcpy(request + at, track.second, track.first);
        at += track.first;
    }
    return Status(0x1501, request, at, cmd::PersonTimeOut(TimeOutSec));
}
TELVANE_API long mMagCancel() { return Status(0x1502); }

// M0 contactless memory card.

TELVANE_API long mM0FindCard(unsigned char* Data, unsigned long* DataLen) { return cmd::Copy(cmd::kM0FindCard, Data, DataLen, kMaxReplyData); }
TELVANE_API long mM0AnticollionSelectCard(unsigned char* UID, unsigned long* UIDLen) {
    return CopyAll(0x1701, UID, UIDLen);
}
TELVANE_API long mM0Authentication(const unsigned char* Key) { return Status(0x1702, Key, 16); }
TELVANE_API long mM0ChangeKey(const unsigned char* Key) { return Status(0x1703, Key, 16); }
TELVANE_API long mM0ReadBlock(unsigned char Block, unsigned char* BlockData, unsigned long* BlockDataLen) {
    return CopyAll(0x1704, BlockData, BlockDataLen, kDefaultTimeOut, &Block, 1);
}
TELVANE_API long mM0WriteBlock(unsigned char Block, long BlockDataLen, const unsigned char* BlockData) try {
    return FixedRequest(0x1705, Block, BlockData, BlockDataLen, 5);
} catch (const std::exception&) {
    return kTelvaneFailed;
}
TELVANE_API long mM0Halt() { return Status(0x1706); }

// Fingerprint module.

TELVANE_API long mFpCapPic() { return Status(0x2202); }
TELVANE_API long mFpPicToChar(unsigned char Buffer) { return Status(0x2204, &Buffer, 1); }
TELVANE_API long mFpUploadChar(unsigned char Buffer, unsigned char* Feature, unsigned long* FeatureLen) {
    return CopyAll(0x2205, Feature, FeatureLen, kDefaultTimeOut, &Buffer, 1);
}
TELVANE_API long mFpDownloadChar(unsigned char Buffer, long FeatureLen, const unsigned char* Feature) try {
    return FixedRequest(0x2206, Buffer, Feature, FeatureLen, 513);
} catch (const std::exception&) {
    return kTelvaneFailed;
}
TELVANE_API long mFpMatchChar() { return Status(0x2208); }

// Raw exchanges and packet cutting.

TELVANE_API long mSetPacketCutting(long PacketSize, unsigned char LengthBytes, unsigned char ByteOrder) {
    Transmit()->SetPacketCutting(PacketSize, LengthBytes, ByteOrder);
    return 0;
}
TELVANE_API long mCommandTransmit(unsigned long Command, long CmdDataLength, const unsigned char* CmdData,
                                  unsigned char* StatusWords, long* RecvDataLength, unsigned char* RecvData,
                                  unsigned long TimeOut) {
    return Transmit()->DevTransmit(Command, CmdDataLength, CmdData, StatusWords, RecvDataLength, RecvData, TimeOut);
}
TELVANE_API long mGA467Transmit(unsigned long Command, long CmdDataLength, const unsigned char* CmdData,
                                unsigned char* StatusWords, long* RecvDataLength, unsigned char* RecvData,
                                unsigned long TimeOut) {
    return Transmit()->GA467Transmit(Command, CmdDataLength, CmdData, StatusWords, RecvDataLength, RecvData,
                                     TimeOut);
}
