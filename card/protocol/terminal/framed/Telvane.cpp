/* Exported terminal interface of the framed variant: the card, terminal,
 * keypad, SAM, ID-card, mobile-ID, memory-card, processor-card, stripe and
 * fingerprint functions on top of the command layer. */
#include <cstdio>
#include <cstring>
#include <exception>
#include <vector>

#include "Commands.h"
#include "Library.h"
#include "Replies.h"
#include "SlotMap.h"
#include "TelvaneApi.h"

using cmd::kOk;

namespace {

/* 0x90 becomes 0; everything else is returned as it is. */
long Result(long status) { return status == kOk ? 0 : status; }

/* The PIN pad that KeybordGetInputPassword opens as a device of its own: the
 * USB HID device with this vendor and product id (PortPara). */
const char kPinPadPortType[] = "USB";
const char kPinPadPortPara[] = "4C4A0102";

/* Selects contactless type B on the current device unless it already is. */
long SelectTypeB(SlotInfo* slot) {
    if (slot->RfCardType == 'B') return kOk;
    long status = mRfSelectTypeB();
    if (status == kOk) slot->RfCardType = 'B';
    return status;
}

enum class CardKind { Contact, TypeA, TypeB, Invalid };

CardKind KindOf(unsigned char Slot) {
    if ((Slot >= 1 && Slot <= 5) || (Slot >= 17 && Slot <= 21)) return CardKind::Contact;
    if (Slot == 'A' || Slot == 'a') return CardKind::TypeA;
    if (Slot == 'B' || Slot == 'b') return CardKind::TypeB;
    return CardKind::Invalid;
}

/* Selects the card that Slot names, skipping what the slot entry already
 * holds: 0x90, a failing status, -3 without entry (looked at first), -2 for
 * an unknown slot. */
long RouteSlot(unsigned char Slot, CardKind* kind, SlotInfo** entry) {
    SlotInfo* slot = CurrentSlot();
    if (!slot) return -3;
    *kind = KindOf(Slot);
    if (*kind == CardKind::Invalid) return -2;
    *entry = slot;
    if (*kind == CardKind::TypeB) return SelectTypeB(slot);
    if (*kind == CardKind::TypeA) {
        if (slot->RfCardType == 'A') return kOk;
        long status = mRfSelectTypeA();
        if (status == kOk) slot->RfCardType = 'A';
        return status;
    }
    if (slot->ContactSlot == Slot) return kOk;
    long status = mContactSelectSlot((unsigned char)(Slot <= 5 ? Slot - 1 : Slot - 16));
    if (status == kOk) slot->ContactSlot = Slot;
    return status;
}

long ReadSdtReply(const cmd::Command& command, std::vector<unsigned char>& area, unsigned long* length) {
    area.assign(kIdReplyArea, 0);
    return cmd::CopyGA467(command, area.data(), length, kIdReplyArea);
}

}  // namespace

long ReadIdReply(IdMessage message, std::vector<unsigned char>& area, unsigned long* length) {
    const cmd::Command& command = message == IdMessage::Base                  ? cmd::kIdReadBaseMsg
                                  : message == IdMessage::BaseWithFingerprint ? cmd::kIdReadBaseFpMsg
                                                                              : cmd::kIdReadNewAppMsg;
    area.assign(kIdReplyArea, 0);
    return cmd::Copy(command, area.data(), length, kIdReplyArea);
}

// Raw exchanges.

TELVANE_API long CommandTransmit(unsigned long Command, long CmdDataLength, const unsigned char* CmdData,
                                 unsigned char* StatusWords, long* RecvDataLength, unsigned char* RecvData,
                                 unsigned long TimeOut) {
    BANNER("CommandTransmit(Command = %04lX, CmdDataLength = %ld, CmdData, StatusWords, RecvDataLength, "
           "RecvData, TimeOut = %lu)",
           Command, CmdDataLength, TimeOut);
    DUMP_MASKED("CmdData = ", CmdDataLength);
    return mCommandTransmit(Command, CmdDataLength, CmdData, StatusWords, RecvDataLength, RecvData, TimeOut);
}

TELVANE_API long GA467Transmit(unsigned long Command, long CmdDataLength, const unsigned char* CmdData,
                               unsigned char* StatusWords, long* RecvDataLength, unsigned char* RecvData,
                               unsigned long TimeOut) {
    BANNER("GA467Transmit(Command = %04lX, CmdDataLength = %ld, CmdData, StatusWords, RecvDataLength, "
           "RecvData, TimeOut = %lu)",
           Command, CmdDataLength, TimeOut);
    DUMP_MASKED("CmdData = ", CmdDataLength);
    return mGA467Transmit(Command, CmdDataLength, CmdData, StatusWords, RecvDataLength, RecvData, TimeOut);
}

TELVANE_API long GetLastRecvData(unsigned char* LastRecvData) {
    BANNER("GetLastRecvData(LastRecvData)");
    return mGetLastRecvData(LastRecvData);
}

TELVANE_API long GetLibraryInfo(char* Version, char* Description) {
    std::strcpy(Version, ".18");
    // "Sarnoq" and the GB18030 words for "standard protocol".
    std::strcpy(Description, "Sarnoq\xB1\xEA\xD7\xBC\xD0\xAD\xD2\xE9");
    return 0;
}

// Terminal.

namespace {

/* The version text "$TYPE=model$$SOFTVER=firmware$$HARDVER=hardware$". */
long ReadVersion(char* text) {
    return cmd::Text(cmd::kTerminalGetVersion, text, 256);
}

}  // namespace

TELVANE_API long TerminalGetModel(char* TerminalModel) {
    BANNER("TerminalGetModel(TerminalModel)");
    char text[256];
    long status = ReadVersion(text);
    if (status != kOk) return status;
    std::sscanf(text, "$TYPE=%255[^$]$", TerminalModel);
    return 0;
}

TELVANE_API long TerminalGetFirmVersion(char* FirmVersion, char* HardwareVersion) {
    BANNER("TerminalGetFirmVersion(FirmVersion, HardwareVersion)");
    char text[256];
    long status = ReadVersion(text);
    if (status != kOk) return status;
    std::sscanf(text, "$TYPE=%*[^$]$$SOFTVER=%255[^$]$$HARDVER=%255[^$]$", FirmVersion, HardwareVersion);
    return 0;
}

TELVANE_API long TerminalLineEncryptData(long DataLen, const unsigned char* Data, unsigned char* OutData,
                                         unsigned long* OutDataLen) {
    BANNER("TerminalLineEncryptData(DataLen = %ld, Data, OutData, OutDataLen)", DataLen);
    DUMP_MASKED("Data = ", DataLen);
    if (DataLen != 8) return -2;
    return Result(mTerminalLineEncryptData(DataLen, Data, OutData, OutDataLen));
}

TELVANE_API long TerminalLineDownloadKey(long KeyLen, const unsigned char* Key) {
    BANNER("TerminalLineDownloadKey(KeyLen = %ld, Key)", KeyLen);
    DUMP_MASKED("Key = ", KeyLen);
    if (KeyLen != 16) return -2;
    return Result(mTerminalLineDownloadKey(KeyLen, Key));
}

TELVANE_API long TerminalStartHeartBeat(unsigned long IntervalTimeSec) {
    BANNER("TerminalStartHeartBeat(IntervalTimeSec = %lu)", IntervalTimeSec);
    return Result(mTerminalStartHeartBeat(IntervalTimeSec));
}

TELVANE_API long TerminalHeartBeatAIU(const unsigned char* UtcTime4, unsigned char CpuTemperature,
                                      unsigned long* FanSpeed) {
    BANNER("TerminalHeartBeatAIU(UtcTime4, CpuTemperature = %d, FanSpeed)", CpuTemperature);
    DUMP("UtcTime4 = ", UtcTime4, 4);
    return Result(mTerminalHeartBeatAIU(UtcTime4, CpuTemperature, FanSpeed));
}

TELVANE_API long TerminalStopHeartBeat() {
    BANNER("TerminalStopHeartBeat()");
    return Result(mTerminalStopHeartBeat());
}

TELVANE_API long TerminalGetExceptionInfo(unsigned char* ExceptionInfo, unsigned long* ExceptionInfoLen) {
    BANNER("TerminalGetExceptionInfo(ExceptionInfo, ExceptionInfoLen)");
    return Result(mTerminalGetExceptionInfo(ExceptionInfo, ExceptionInfoLen));
}

TELVANE_API long TerminalWillRebootAIU() {
    BANNER("TerminalWillRebootAIU()");
    return Result(mTerminalWillRebootAIU());
}

// Keypad, voice prompts and LEDs.

TELVANE_API long KeybordGetInput(unsigned char TimeOutSec, char* InputData) {
    BANNER("KeybordGetInput(TimeOutSec = %d, InputData)", TimeOutSec);
    unsigned char area[256] = {0};
    unsigned long length = 0;
    long status = cmd::KeybordGetInput(32, TimeOutSec, area, &length, 255);
    if (status != kOk) return status;
    std::memcpy(InputData, area, length);
    InputData[length] = '\0';
    return 0;
}

TELVANE_API long SoundPlayVoice(unsigned char VoiceCode) {
    BANNER("SoundPlayVoice(VoiceCode = %d)", VoiceCode);
    return Result(mSoundPlayVoice(VoiceCode));
}

TELVANE_API long LedOnOff(unsigned char LedNo, unsigned char OnOff) {
    BANNER("LedOnOff(LedNo = %d, OnOff = %d)", LedNo, OnOff);
    return Result(mLedOnOff(LedNo, OnOff));
}

TELVANE_API long LedBlink(unsigned char LedNo, unsigned long OnTimeMs, unsigned long OffTimeMs,
                          unsigned char BlinkCount, unsigned char FinalState) {
    BANNER("LedBlink(LedNo = %d, OnTimeMs = %lu, OffTimeMs = %lu, BlinkCount = %d, FinalState= %d)", LedNo,
           OnTimeMs, OffTimeMs, BlinkCount, FinalState);
    return Result(mLedBlink(LedNo, OnTimeMs, OffTimeMs, BlinkCount, FinalState));
}

TELVANE_API long KeybordGetInputPassword(unsigned char VoiceCode, char* Password, unsigned char TimeOutSec) try {
    BANNER("KeybordGetInputPassword(VoiceCode = %d, Password, TimeOutSec = %d)", VoiceCode, TimeOutSec);
    static const unsigned char kPrompt[5] = {0, 1, 4, 3, 5};
    if (VoiceCode < 1 || VoiceCode > 4) return -2;
    long result = OpenDevice(kPinPadPortType, kPinPadPortPara, "");
    if (result > 0) {
        result = SoundPlayVoice(kPrompt[VoiceCode]);
        if (result == 0) result = KeybordGetInput(TimeOutSec, Password);
    }
    CloseDevice();
    return result;
} catch (const std::exception&) {
    return kTelvaneFailed;
}

// Security module.

TELVANE_API long SamGetStatus() {
    BANNER("SamGetStatus()");
    return Result(cmd::Run(cmd::kSamGetStatus));
}

TELVANE_API long SamGetId(unsigned char* SamId, unsigned long* SamIdLen) {
    BANNER("SamGetId(SamId, SamIdLen)");
    unsigned char area[128] = {0};
    unsigned long length = 0;
    long status = cmd::CopyCut(cmd::kSamGetId, area, &length, sizeof area);
    if (status != kOk) return status;
    return ParseSamIdReply(area, (long)length, SamId, SamIdLen);
}

TELVANE_API long SdtSamGetStatus() {
    BANNER("SdtSamGetStatus()");
    return Result(mSdtSamGetStatus());
}

TELVANE_API long SdtSamGetId(unsigned char* SamId, unsigned long* SamIdLen) {
    BANNER("SdtSamGetId(SamId, SamIdLen)");
    return Result(mSdtSamGetId(SamId, SamIdLen));
}

TELVANE_API long SdtSamGetIdStr(char* SamIdStr) try {
    BANNER("SdtSamGetIdStr(SamIdStr)");
    std::vector<unsigned char> id(kMaxReplyData);
    unsigned long length = 0;
    long result = SdtSamGetId(id.data(), &length);
    if (result != 0) return result;
    if (length < 16) return -1;
    FormatSamId(id.data(), SamIdStr);
    return 0;
} catch (const std::exception&) {
    return kTelvaneFailed;
}

// ID card through the terminal's command set.

TELVANE_API long IdFindCard() {
    BANNER("IdFindCard()");
    SlotInfo* slot = CurrentSlot();
    if (!slot) return -3;
    long status = SelectTypeB(slot);
    if (status != kOk) return status;
    return Result(mIdFindCard());
}

TELVANE_API long IdSelectCard() {
    BANNER("IdSelectCard()");
    return Result(mIdSelectCard());
}

TELVANE_API long IdReadSn(unsigned char* SN, unsigned long* SNLen) {
    BANNER("IdReadSn(SN, SNLen)");
    return Result(mIdReadSn(SN, SNLen));
}

TELVANE_API long IdApdu(long SendApduLen, const unsigned char* SendApdu, unsigned char* RecvApdu,
                        unsigned long* RecvApduLen) {
    BANNER("IdApdu(SendApduLen = %ld, SendApdu, RecvApdu, RecvApduLen)", SendApduLen);
    DUMP_MASKED("SendApdu = ", SendApduLen);
    SlotInfo* slot = CurrentSlot();
    if (!slot) return -3;
    long status = SelectTypeB(slot);
    if (status != kOk) return status;
    return Result(mIdApdu(SendApduLen, SendApdu, RecvApdu, RecvApduLen));
}

// ID card through the GA 467 command set.

TELVANE_API long SdtFindCard(unsigned char* pucManaInfo) {
    BANNER("SdtFindCard(pucManaInfo)");
    long status = mSdtFindCard(pucManaInfo);
    return status == 0x9F ? 0 : status;
}

TELVANE_API long SdtSelectCard(unsigned char* pucManaMsg) {
    BANNER("SdtSelectCard(pucManaMsg)");
    return Result(mSdtSelectCard(pucManaMsg));
}

TELVANE_API long SdtReadBaseMsg(unsigned char* pucCHMsg, unsigned long* puiCHMsgLen, unsigned char* pucPHMsg,
                                unsigned long* puiPHMsgLen) try {
    BANNER("SdtReadBaseMsg(pucCHMsg, puiCHMsgLen, pucPHMsg, puiPHMsgLen)");
    std::vector<unsigned char> area;
    unsigned long length = 0;
    long status = ReadSdtReply(cmd::kSdtReadBaseMsg, area, &length);
    if (status != kOk) return status;
    return SplitBaseMessage(area.data(), (long)length, 0, pucCHMsg, puiCHMsgLen, pucPHMsg, puiPHMsgLen);
} catch (const std::exception&) {
    return kTelvaneFailed;
}

TELVANE_API long SdtReadBaseFpMsg(unsigned char* pucCHMsg, unsigned long* puiCHMsgLen, unsigned char* pucPHMsg,
                                  unsigned long* puiPHMsgLen, unsigned char* pucFPMsg, unsigned long* puiFPMsgLen) try {
    BANNER("SdtReadBaseFpMsg(pucCHMsg, puiCHMsgLen, pucPHMsg, puiPHMsgLen, pucFPMsg, puiFPMsgLen)");
    std::vector<unsigned char> area;
    unsigned long length = 0;
    long status = ReadSdtReply(cmd::kSdtReadBaseFpMsg, area, &length);
    if (status != kOk) return status;
    return SplitBaseMessage(area.data(), (long)length, 0, pucCHMsg, puiCHMsgLen, pucPHMsg, puiPHMsgLen, pucFPMsg,
                            puiFPMsgLen);
} catch (const std::exception&) {
    return kTelvaneFailed;
}

TELVANE_API long SdtReadNewAppMsg(unsigned char* pucAppMsg, unsigned long* puiAppMsgLen) try {
    BANNER("SdtReadNewAppMsg(pucAppMsg, puiAppMsgLen)");
    std::vector<unsigned char> area;
    unsigned long length = 0;
    long status = ReadSdtReply(cmd::kSdtReadNewAppMsg, area, &length);
    if (status != kOk) return status;
    return CopyAppendedAddress(area.data(), (long)length, 0, pucAppMsg, puiAppMsgLen);
} catch (const std::exception&) {
    return kTelvaneFailed;
}

// Mobile-ID security module.

TELVANE_API long MIdSamGetCert(unsigned char* Cert, unsigned long* CertLen) {
    BANNER("MIdSamGetCert(Cert, CertLen)");
    return Result(mMIdSamGetCert(Cert, CertLen));
}

TELVANE_API long MIdSamEnable(long EnableDataLen, const unsigned char* EnableData) {
    BANNER("MIdSamEnable(EnableDataLen = %ld, EnableData)", EnableDataLen);
    DUMP_MASKED("EnableData = ", EnableDataLen);
    return Result(mMIdSamEnable(EnableDataLen, EnableData));
}

TELVANE_API long MIdSamDisable(long DisableDataLen, const unsigned char* DisableData) {
    BANNER("MIdSamDisable(DisableDataLen = %ld, DisableData)", DisableDataLen);
    DUMP_MASKED("DisableData = ", DisableDataLen);
    return Result(mMIdSamDisable(DisableDataLen, DisableData));
}

TELVANE_API long MIdSamGetEnableState(unsigned char* EnableState, unsigned long* RemainNum, char* EnableTime,
                                      char* DisableTime, unsigned char* SecondCert, unsigned long* SecondCertLen,
                                      unsigned char* EncryptCert, unsigned long* EncryptCertLen,
                                      unsigned char* SignCert, unsigned long* SignCertLen) {
    BANNER("MIdSamGetEnableState(EnableState, RemainNum, EnableTime, DisableTime, SecondCert, SecondCertLen, "
           "EncryptCert, EncryptCertLen, SignCert, SignCertLen)");
    return Result(mMIdSamGetEnableState(EnableState, RemainNum, EnableTime, DisableTime, SecondCert, SecondCertLen,
                                        EncryptCert, EncryptCertLen, SignCert, SignCertLen));
}

TELVANE_API long MIdSamAuthRequest(unsigned char* RequestData56) {
    BANNER("MIdSamAuthRequest(RequestData56)");
    return Result(mMIdSamAuthRequest(RequestData56));
}

TELVANE_API long MIdSamAuthConfirm(const unsigned char* ConfirmData89) {
    BANNER("MIdSamAuthConfirm(ConfirmData89)");
    DUMP_MASKED("ConfirmData89 = ", 89);
    return Result(mMIdSamAuthConfirm(ConfirmData89));
}

TELVANE_API long MIdReadChkData(const unsigned char* Random16, unsigned char* RemainAuthNum, char* SamId22,
                                unsigned char* BeginAndValidTerm32, unsigned char* ShortCode16,
                                unsigned char* CheckData, unsigned long* CheckDataLen, unsigned char* Sign64) {
    BANNER("MIdReadChkData(Random16, RemainAuthNum, SamId22, BeginAndValidTerm32, ShortCode16, CheckData, "
           "CheckDataLen, Sign64)");
    DUMP("Random16 = ", Random16, 16);
    return Result(mMIdReadChkData(Random16, RemainAuthNum, SamId22, BeginAndValidTerm32, ShortCode16, CheckData,
                                  CheckDataLen, Sign64));
}

TELVANE_API long MIdReadChkDataPF(const unsigned char* Random16, unsigned char* RemainAuthNum, char* SamId22,
                                  unsigned char* BeginAndValidTerm32, unsigned char* ShortCode16,
                                  unsigned char* CheckData, unsigned long* CheckDataLen, unsigned char* Hash32,
                                  unsigned char* Sign64, unsigned char* PH, unsigned long* PHLen, unsigned char* FP,
                                  unsigned long* FPLen) {
    BANNER("MIdReadChkDataPF(Random16, RemainAuthNum, SamId22, BeginAndValidTerm32, ShortCode16, CheckData, "
           "CheckDataLen, Hash32, Sign64, PH, PHLen, FP, FPLen)");
    DUMP("Random16 = ", Random16, 16);
    return Result(mMIdReadChkDataPF(Random16, RemainAuthNum, SamId22, BeginAndValidTerm32, ShortCode16, CheckData,
                                    CheckDataLen, Hash32, Sign64, PH, PHLen, FP, FPLen));
}

TELVANE_API long MIdCheckShortLongCode(const unsigned char* Random16, unsigned char ShortCodeCount,
                                       const unsigned char* ShortCode, unsigned char LongCodeCount,
                                       const unsigned char* LongCode, unsigned char* RemainAuthNum, char* SamId22,
                                       unsigned char* BeginAndValidTerm32, unsigned char* MatchCode,
                                       unsigned long* MatchCodeLen, unsigned char* CheckData,
                                       unsigned long* CheckDataLen, unsigned char* Sign64) try {
    BANNER("MIdCheckShortLongCode(Random16, ShortCodeCount = %d, ShortCode, LongCodeCount = %d, LongCode, "
           "RemainAuthNum, SamId22, BeginAndValidTerm32, MatchCode, MatchCodeLen,  CheckData, CheckDataLen, Sign64)",
           ShortCodeCount, LongCodeCount);
    DUMP("Random16 = ", Random16, 16);
    DUMP_MASKED("Shortcode = ", 16 * ShortCodeCount);
    DUMP_MASKED("Longcode = ", 64 * LongCodeCount);
    return Result(mMIdCheckShortLongCode(Random16, ShortCodeCount, ShortCode, LongCodeCount, LongCode, RemainAuthNum,
                                         SamId22, BeginAndValidTerm32, MatchCode, MatchCodeLen, CheckData,
                                         CheckDataLen, Sign64));
} catch (const std::exception&) {
    return kTelvaneFailed;
}

TELVANE_API long MIdCheckShortLongCodePF(const unsigned char* Random16, unsigned char ShortCodeCount,
                                         const unsigned char* ShortCode, unsigned char LongCodeCount,
                                         const unsigned char* LongCode, unsigned char* RemainAuthNum, char* SamId22,
                                         unsigned char* BeginAndValidTerm32, unsigned char* MatchCode,
                                         unsigned long* MatchCodeLen, unsigned char* CheckData,
                                         unsigned long* CheckDataLen, unsigned char* Hash32, unsigned char* Sign64,
                                         unsigned char* PH, unsigned long* PHLen, unsigned char* FP,
                                         unsigned long* FPLen) try {
    BANNER("MIdCheckShortLongCodePF(Random16, ShortCodeCount = %d, ShortCode, LongCodeCount = %d, LongCode, "
           "RemainAuthNum, SamId22, BeginAndValidTerm32, MatchCode, MatchCodeLen, CheckData, CheckDataLen, Hash32, "
           "Sign64, PH, PHLen, FP, FPLen)",
           ShortCodeCount, LongCodeCount);
    DUMP("Random16 = ", Random16, 16);
    DUMP_MASKED("ShortCode = ", 16 * ShortCodeCount);
    DUMP_MASKED("LongCode = ", 64 * LongCodeCount);
    return Result(mMIdCheckShortLongCodePF(Random16, ShortCodeCount, ShortCode, LongCodeCount, LongCode,
                                           RemainAuthNum, SamId22, BeginAndValidTerm32, MatchCode, MatchCodeLen,
                                           CheckData, CheckDataLen, Hash32, Sign64, PH, PHLen, FP, FPLen));
} catch (const std::exception&) {
    return kTelvaneFailed;
}

TELVANE_API long MIdCheckProperty(const unsigned char* Random16, unsigned char PropertyCode,
                                  unsigned char PropertyValLen, const unsigned char* PropertyVal,
                                  unsigned char* RemainAuthNum, char* SamId22, unsigned char* CheckResult,
                                  unsigned char* CheckData, unsigned long* CheckDataLen, unsigned char* Sign64) {
    BANNER("MIdCheckProperty(Random16, PropertyCode, PropertyValLen = %d, PropertyVal, RemainAuthNum, SamId22, "
           "CheckResult, CheckData, CheckDataLen, Sign64)",
           PropertyValLen);
    DUMP("Random16 = ", Random16, 16);
    DUMP_MASKED("PropertyVal = ", PropertyValLen);
    return Result(mMIdCheckProperty(Random16, PropertyCode, PropertyValLen, PropertyVal, RemainAuthNum, SamId22,
                                    CheckResult, CheckData, CheckDataLen, Sign64));
}

// Contactless memory cards.

TELVANE_API long M1FindCard(unsigned char* UID, unsigned long* UIDLen) try {
    BANNER("M1FindCard(UID, UIDLen)");
    long status = mRfSelectTypeA();
    if (status != kOk) return status;
    handle_slot_map[CurrentHandle].RfCardType = kNone;
    status = cmd::Run(cmd::kM1FindCard);
    if (status != kOk) return status;
    return Result(mM1SelectCard(UID, UIDLen));
} catch (const std::exception&) {
    return kTelvaneFailed;
}

TELVANE_API long M1Authentication(unsigned char KeyType, unsigned char SecAddr, const unsigned char* Key,
                                  const unsigned char* UID) {
    BANNER("M1Authentication(KeyType = %d, SecAddr = %d, Key, UID)", KeyType, SecAddr);
    DUMP_MASKED("Key = ", 6);
    DUMP_MASKED("UID = ", 4);
    unsigned char type;
    if (KeyType == 'A' || KeyType == 'a')
        type = 0;
    else if (KeyType == 'B' || KeyType == 'b')
        type = 1;
    else
        return -2;
    if (SecAddr > 15) return -2;
    return Result(mM1Authentication(type, (unsigned char)(SecAddr * 4 + 3), Key, UID));
}

TELVANE_API long M1Halt() {
    BANNER("M1Halt()");
    return Result(mM1Halt());
}

TELVANE_API long M0FindCard(unsigned char* UID, unsigned long* UIDLen) {
    BANNER("M0FindCard(UID, UIDLen)");
    long status = cmd::Run(cmd::kM0FindCard);
    if (status != kOk) return status;
    return Result(mM0AnticollionSelectCard(UID, UIDLen));
}

TELVANE_API long M0Authentication(const unsigned char* Key) {
    BANNER("M0Authentication(Key)");
    DUMP_MASKED("Key = ", 16);
    return Result(mM0Authentication(Key));
}

TELVANE_API long M0ReadBlock(unsigned char BlockAddr, unsigned char* BlockData, unsigned long* BlockDataLen) {
    BANNER("M0ReadBlock(BlockAddr = %d, BlockData, BlockDataLen)", BlockAddr);
    if (BlockAddr > 48) return -2;
    return Result(mM0ReadBlock(BlockAddr, BlockData, BlockDataLen));
}

TELVANE_API long M0WriteBlock(unsigned char BlockAddr, long BlockDataLen, const unsigned char* BlockData) try {
    BANNER("M0WriteBlock(BlockAddr = %d, BlockDataLen = %ld, BlockData)", BlockAddr, BlockDataLen);
    DUMP_MASKED("BlockData = ", BlockDataLen);
    if (BlockAddr > 48 || BlockDataLen != 4) return -2;
    return Result(mM0WriteBlock(BlockAddr, BlockDataLen, BlockData));
} catch (const std::exception&) {
    return kTelvaneFailed;
}

TELVANE_API long M0Halt() {
    BANNER("M0Halt()");
    return Result(mM0Halt());
}

// Processor cards with slot routing.

TELVANE_API long CpuPowerOn(unsigned char Slot, unsigned char* ATRS, unsigned long* ATRSLen) {
    BANNER("CpuPowerOn(Slot = %d, ATRS, ATRSLen)", Slot);
    CardKind kind;
    SlotInfo* slot = nullptr;
    long status = RouteSlot(Slot, &kind, &slot);
    if (status != kOk) return status;
    if (kind == CardKind::Contact) return Result(mCpuPowerOn(ATRS, ATRSLen));
    if (kind == CardKind::TypeA) {
        status = cmd::Run(cmd::kRfCpuFindTypeA);
        if (status != kOk) return status;
        return Result(mRfCpuGetTypeARats(ATRS, ATRSLen));
    }
    status = cmd::Run(cmd::kRfCpuFindTypeB);
    if (status != kOk) return status;
    *ATRSLen = 0;
    return 0;
}

TELVANE_API long CpuApdu(unsigned char Slot, long SendApduLen, const unsigned char* SendApdu, unsigned char* RecvApdu,
                         unsigned long* RecvApduLen) {
    BANNER("CpuApdu(Slot = %d, SendApduLen = %ld, SendApdu, RecvApdu, RecvApduLen)", Slot, SendApduLen);
    DUMP_MASKED("SendApdu = ", SendApduLen);
    CardKind kind;
    SlotInfo* slot = nullptr;
    long status = RouteSlot(Slot, &kind, &slot);
    if (status != kOk) return status;
    if (kind == CardKind::Contact) return Result(mCpuApdu(SendApduLen, SendApdu, RecvApdu, RecvApduLen));
    return Result(mRfCpuApdu(SendApduLen, SendApdu, RecvApdu, RecvApduLen));
}

TELVANE_API long CpuPowerOff(unsigned char Slot) {
    BANNER("CpuPowerOff(Slot = %d)", Slot);
    CardKind kind;
    SlotInfo* slot = nullptr;
    long status = RouteSlot(Slot, &kind, &slot);
    if (status != kOk) return status;
    if (kind == CardKind::Contact) {
        status = mCpuPowerOff();
        if (status == kOk) slot->ContactSlot = kNone;
    } else {
        status = mRfClose();
        if (status == kOk) slot->RfCardType = kNone;
    }
    return Result(status);
}

// Magnetic stripe.

namespace {

long TrackMask(unsigned char Tracks) {
    switch (Tracks) {
        case 1: return 1;
        case 2: return 2;
        case 3: return 4;
        case 12: return 3;
        case 13: return 5;
        case 23: return 6;
        case 123: return 7;
        default: return -1;
    }
}

}  // namespace

TELVANE_API long MagRead(unsigned char Tracks, char* TrackData1, char* TrackData2, char* TrackData3,
                         unsigned char TimeOutSec) try {
    BANNER("MagRead(Tracks = %d, TrackData1, TrackData2, TrackData3, TimeOutSec = %d)", Tracks, TimeOutSec);
    long mask = TrackMask(Tracks);
    if (mask < 0) return -2;
    std::vector<unsigned char> area(2048, 0);
    unsigned long length = 0;
    long status = cmd::MagRead(TimeOutSec, (unsigned char)mask, area.data(), &length, (long)area.size());
    if (status != kOk) return status;
    if (length < 6 || 6ul + area[3] + area[4] + area[5] > length) return -1;
    char* outs[3] = {TrackData1, TrackData2, TrackData3};
    long at = 6;
    for (int i = 0; i < 3; ++i) {
        std::memcpy(outs[i], area.data() + at, area[3 + i]);
        outs[i][area[3 + i]] = '\0';
        at += area[3 + i];
    }
    return 0;
} catch (const std::exception&) {
    return kTelvaneFailed;
}

TELVANE_API long MagWrite(unsigned char Tracks, const char* TrackData1, const char* TrackData2,
                          const char* TrackData3, unsigned char TimeOutSec) {
    BANNER("MagWrite(Tracks = %d, TrackData1, TrackData2, TrackData3, TimeOutSec = %d)", Tracks, TimeOutSec);
    return Result(mMagWrite(TimeOutSec, 0, 0, (unsigned char)std::strlen(TrackData1), TrackData1,
                            (unsigned char)std::strlen(TrackData2), TrackData2,
                            (unsigned char)std::strlen(TrackData3), TrackData3));
}

TELVANE_API long MagCancel() {
    BANNER("MagCancel()");
    return Result(mMagCancel());
}

// Fingerprint module.

TELVANE_API long FpCapFeature(unsigned char* Feature, unsigned long* FeatureLen) {
    BANNER("FpCapFeature()");
    long status = mFpCapPic();
    if (status == kOk) status = mFpPicToChar(0);
    if (status == kOk) status = mFpUploadChar(0, Feature, FeatureLen);
    return Result(status);
}

TELVANE_API long FpMatchFeature(long FeatureLen1, const unsigned char* Feature1, long FeatureLen2,
                                const unsigned char* Feature2, unsigned long* Score) try {
    BANNER("FpMatchFeature(FeatureLen1 = %ld, Feature1, FeatureLen2 = %ld, Feature2, Score)", FeatureLen1,
           FeatureLen2);
    DUMP_MASKED("Feature1 = ", FeatureLen1);
    DUMP_MASKED("Feature2 = ", FeatureLen2);
    if (FeatureLen1 != 512 || FeatureLen2 != 512) return -2;
    *Score = 0;
    long status = mFpDownloadChar(0, FeatureLen1, Feature1);
    if (status != kOk) return status;
    status = mFpDownloadChar(1, FeatureLen2, Feature2);
    if (status != kOk) return status;
    status = mFpMatchChar();
    // A device that did not answer is an error, not "no match".
    if (status < 0) return status;
    if (status == kOk) *Score = 1000;
    return 0;
} catch (const std::exception&) {
    return kTelvaneFailed;
}
