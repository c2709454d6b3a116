/* The protocol library's terminal operations under their own names: each
 * calls the bound function (-5 when the loaded library lacks it), reduces
 * byte-wide arguments to their low 8 bits and, in GA 467 mode, sends the
 * ID-card and SAM operations to their GA 467 substitutes. */
#include <exception>
#include <vector>

#include "DeviceState.h"
#include "FrontLibrary.h"
#include "TelvaneBinding.h"

using namespace telvane;

namespace {

template <typename F, typename... A>
long Call(F* f, A... args) {
    return f ? f(args...) : -5;
}

inline unsigned char B(int v) { return (unsigned char)v; }

/* The management data that the GA 467 find and select copy out: as much as
 * one reply can carry, since neither call is told a size. */
std::vector<unsigned char> Scratch() { return std::vector<unsigned char>(size_t(kProtocolReplyMax), 0); }

}  // namespace

CARDEON_API long CommandTransmit(unsigned long Command, long CmdDataLength, CBytes CmdData, Bytes StatusWords,
                                 long* RecvDataLength, Bytes RecvData, unsigned long TimeOut) {
    return Call(pCommandTransmit, Command, CmdDataLength, CmdData, StatusWords, RecvDataLength, RecvData, TimeOut);
}
CARDEON_API long GA467Transmit(unsigned long Command, long CmdDataLength, CBytes CmdData, Bytes StatusWords,
                               long* RecvDataLength, Bytes RecvData, unsigned long TimeOut) {
    return Call(pGA467Transmit, Command, CmdDataLength, CmdData, StatusWords, RecvDataLength, RecvData, TimeOut);
}

CARDEON_API long TerminalGetModel(char* TerminalModel) { return Call(pTerminalGetModel, TerminalModel); }
CARDEON_API long TerminalGetFirmVersion(char* FirmVersion, char* HardwareVersion) {
    return Call(pTerminalGetFirmVersion, FirmVersion, HardwareVersion);
}
CARDEON_API long TerminalHeartBeat() { return Call(pTerminalHeartBeat); }
CARDEON_API long TerminalGetUserData(Bytes UserData, long* UserDataLen) {
    return Call(pTerminalGetUserData, UserData, UserDataLen);
}
CARDEON_API long TerminalSetUserData(long UserDataLen, CBytes UserData) {
    return Call(pTerminalSetUserData, UserDataLen, UserData);
}
CARDEON_API long TerminalGetSSCardDriverSn(char* SSCardDriverSn) {
    return Call(pTerminalGetSSCardDriverSn, SSCardDriverSn);
}
CARDEON_API long TerminalGetSn(char* Sn) { return Call(pTerminalGetSn, Sn); }
CARDEON_API long LedOnOff(int LedNo, int OnOff) { return Call(pLedOnOff, B(LedNo), B(OnOff)); }
CARDEON_API long LedBlink(int LedNo, unsigned long OnTimeMs, unsigned long OffTimeMs, int BlinkCount,
                          int FinalState) {
    return Call(pLedBlink, B(LedNo), OnTimeMs, OffTimeMs, B(BlinkCount), B(FinalState));
}
CARDEON_API long GetLastRecvData(Bytes LastRecvData) { return Call(pGetLastRecvData, LastRecvData); }

// ID card through the GA 467 functions.

CARDEON_API long SdtFindCard(Bytes pucManaInfo) { return Call(pSdtFindCard, pucManaInfo); }
CARDEON_API long SdtSelectCard(Bytes pucManaMsg) { return Call(pSdtSelectCard, pucManaMsg); }
CARDEON_API long SdtReadBaseMsg(Bytes pucCHMsg, long* puiCHMsgLen, Bytes pucPHMsg, long* puiPHMsgLen) {
    return Call(pSdtReadBaseMsg, pucCHMsg, puiCHMsgLen, pucPHMsg, puiPHMsgLen);
}
CARDEON_API long SdtReadBaseFpMsg(Bytes pucCHMsg, long* puiCHMsgLen, Bytes pucPHMsg, long* puiPHMsgLen,
                                  Bytes pucFPMsg, long* puiFPMsgLen) {
    return Call(pSdtReadBaseFpMsg, pucCHMsg, puiCHMsgLen, pucPHMsg, puiPHMsgLen, pucFPMsg, puiFPMsgLen);
}
CARDEON_API long SdtReadNewAppMsg(Bytes pucAppMsg, long* puiAppMsgLen) {
    return Call(pSdtReadNewAppMsg, pucAppMsg, puiAppMsgLen);
}

// ID card through the terminal's own functions, or their GA 467 substitutes.

CARDEON_API long IdFindCard() try {
    if (GA467 == 1) return SdtFindCard(Scratch().data());
    return Call(pIdFindCard);
} catch (const std::exception&) {
    return kFrontFailed;
}
CARDEON_API long IdSelectCard() try {
    if (GA467 == 1) return SdtSelectCard(Scratch().data());
    return Call(pIdSelectCard);
} catch (const std::exception&) {
    return kFrontFailed;
}
CARDEON_API long IdReadBaseMsg(Bytes pucCHMsg, long* puiCHMsgLen, Bytes pucPHMsg, long* puiPHMsgLen) {
    if (GA467 == 1) return SdtReadBaseMsg(pucCHMsg, puiCHMsgLen, pucPHMsg, puiPHMsgLen);
    return Call(pIdReadBaseMsg, pucCHMsg, puiCHMsgLen, pucPHMsg, puiPHMsgLen);
}
CARDEON_API long IdReadBaseFpMsg(Bytes pucCHMsg, long* puiCHMsgLen, Bytes pucPHMsg, long* puiPHMsgLen,
                                 Bytes pucFPMsg, long* puiFPMsgLen) {
    if (GA467 == 1) return SdtReadBaseFpMsg(pucCHMsg, puiCHMsgLen, pucPHMsg, puiPHMsgLen, pucFPMsg, puiFPMsgLen);
    return Call(pIdReadBaseFpMsg, pucCHMsg, puiCHMsgLen, pucPHMsg, puiPHMsgLen, pucFPMsg, puiFPMsgLen);
}
CARDEON_API long IdReadNewAppMsg(Bytes pucAppMsg, long* puiAppMsgLen) {
    if (GA467 == 1) return SdtReadNewAppMsg(pucAppMsg, puiAppMsgLen);
    return Call(pIdReadNewAppMsg, pucAppMsg, puiAppMsgLen);
}
CARDEON_API long IdReadSn(Bytes SN, long* SNLen) { return Call(pIdReadSn, SN, SNLen); }
CARDEON_API long IdApdu(long SendApduLen, CBytes SendApdu, Bytes RecvApdu, long* RecvApduLen) {
    return Call(pIdApdu, SendApduLen, SendApdu, RecvApdu, RecvApduLen);
}

// Security module.

CARDEON_API long SdtSamGetStatus() { return Call(pSdtSamGetStatus); }
CARDEON_API long SdtSamGetId(Bytes SamId, long* SamIdLen) { return Call(pSdtSamGetId, SamId, SamIdLen); }
CARDEON_API long SdtSamGetIdStr(char* SamIdStr) { return Call(pSdtSamGetIdStr, SamIdStr); }
CARDEON_API long SamGetStatus() { return GA467 == 1 ? SdtSamGetStatus() : Call(pSamGetStatus); }
CARDEON_API long SamGetId(Bytes SamId, long* SamIdLen) {
    return GA467 == 1 ? SdtSamGetId(SamId, SamIdLen) : Call(pSamGetId, SamId, SamIdLen);
}
CARDEON_API long SamGetIdStr(char* SamIdStr) {
    return GA467 == 1 ? SdtSamGetIdStr(SamIdStr) : Call(pSamGetIdStr, SamIdStr);
}

// Mobile-ID security module.

CARDEON_API long MIdSamGetCert(Bytes Cert, long* CertLen) { return Call(pMIdSamGetCert, Cert, CertLen); }
CARDEON_API long MIdSamEnable(long EnableDataLen, CBytes EnableData) {
    return Call(pMIdSamEnable, EnableDataLen, EnableData);
}
CARDEON_API long MIdSamDisable(long DisableDataLen, CBytes DisableData) {
    return Call(pMIdSamDisable, DisableDataLen, DisableData);
}
CARDEON_API long MIdSamGetEnableState(Bytes EnableState, long* RemainNum, char* EnableTime, char* DisableTime,
                                      Bytes SecondCert, long* SecondCertLen, Bytes EncryptCert,
                                      long* EncryptCertLen, Bytes SignCert, long* SignCertLen) {
    return Call(pMIdSamGetEnableState, EnableState, RemainNum, EnableTime, DisableTime, SecondCert, SecondCertLen,
                EncryptCert, EncryptCertLen, SignCert, SignCertLen);
}
CARDEON_API long MIdSamAuthRequest(Bytes RequestData56) { return Call(pMIdSamAuthRequest, RequestData56); }
CARDEON_API long MIdSamAuthConfirm(CBytes ConfirmData89) { return Call(pMIdSamAuthConfirm, ConfirmData89); }
CARDEON_API long MIdReadChkData(CBytes Random16, Bytes RemainAuthNum, char* SamId22, Bytes BeginAndValidTerm32,
                                Bytes ShortCode16, Bytes CheckData, long* CheckDataLen, Bytes Sign64) {
    return Call(pMIdReadChkData, Random16, RemainAuthNum, SamId22, BeginAndValidTerm32, ShortCode16, CheckData,
                CheckDataLen, Sign64);
}
CARDEON_API long MIdReadChkDataPF(CBytes Random16, Bytes RemainAuthNum, char* SamId22, Bytes BeginAndValidTerm32,
                                  Bytes ShortCode16, Bytes CheckData, long* CheckDataLen, Bytes Hash32,
                                  Bytes Sign64, Bytes PH, long* PHLen, Bytes FP, long* FPLen) {
    return Call(pMIdReadChkDataPF, Random16, RemainAuthNum, SamId22, BeginAndValidTerm32, ShortCode16, CheckData,
                CheckDataLen, Hash32, Sign64, PH, PHLen, FP, FPLen);
}
CARDEON_API long MIdCheckShortLongCode(CBytes Random16, int ShortCodeCount, CBytes ShortCode, int LongCodeCount,
                                       CBytes LongCode, Bytes RemainAuthNum, char* SamId22,
                                       Bytes BeginAndValidTerm32, Bytes MatchCode, long* MatchCodeLen,
                                       Bytes CheckData, long* CheckDataLen, Bytes Sign64) {
    return Call(pMIdCheckShortLongCode, Random16, B(ShortCodeCount), ShortCode, B(LongCodeCount), LongCode,
                RemainAuthNum, SamId22, BeginAndValidTerm32, MatchCode, MatchCodeLen, CheckData, CheckDataLen,
                Sign64);
}
CARDEON_API long MIdCheckShortLongCodePF(CBytes Random16, int ShortCodeCount, CBytes ShortCode, int LongCodeCount,
                                         CBytes LongCode, Bytes RemainAuthNum, char* SamId22,
                                         Bytes BeginAndValidTerm32, Bytes MatchCode, long* MatchCodeLen,
                                         Bytes CheckData, long* CheckDataLen, Bytes Hash32, Bytes Sign64, Bytes PH,
                                         long* PHLen, Bytes FP, long* FPLen) {
    return Call(pMIdCheckShortLongCodePF, Random16, B(ShortCodeCount), ShortCode, B(LongCodeCount), LongCode,
                RemainAuthNum, SamId22, BeginAndValidTerm32, MatchCode, MatchCodeLen, CheckData, CheckDataLen,
                Hash32, Sign64, PH, PHLen, FP, FPLen);
}
CARDEON_API long MIdCheckProperty(CBytes Random16, int PropertyCode, int PropertyValLen, CBytes PropertyVal,
                                  Bytes RemainAuthNum, char* SamId22, Bytes CheckResult, Bytes CheckData,
                                  long* CheckDataLen, Bytes Sign64) {
    return Call(pMIdCheckProperty, Random16, B(PropertyCode), B(PropertyValLen), PropertyVal, RemainAuthNum, SamId22,
                CheckResult, CheckData, CheckDataLen, Sign64);
}

// Stripe, QR code, processor cards.

CARDEON_API long MagRead(int Tracks, char* TrackData1, char* TrackData2, char* TrackData3, int TimeOutSec) {
    return Call(pMagRead, B(Tracks), TrackData1, TrackData2, TrackData3, B(TimeOutSec));
}
CARDEON_API long MagWrite(int Tracks, const char* TrackData1, const char* TrackData2, const char* TrackData3,
                          int TimeOutSec) {
    return Call(pMagWrite, B(Tracks), TrackData1, TrackData2, TrackData3, B(TimeOutSec));
}
CARDEON_API long QrRead(char* QrData, int TimeOutSec) { return Call(pQrRead, QrData, B(TimeOutSec)); }
CARDEON_API long CpuPowerOn(int Slot, Bytes ATRS, long* ATRSLen) { return Call(pCpuPowerOn, B(Slot), ATRS, ATRSLen); }
CARDEON_API long CpuApdu(int Slot, long SendApduLen, CBytes SendApdu, Bytes RecvApdu, long* RecvApduLen) {
    return Call(pCpuApdu, B(Slot), SendApduLen, SendApdu, RecvApdu, RecvApduLen);
}
CARDEON_API long CpuPowerOff(int Slot) { return Call(pCpuPowerOff, B(Slot)); }

// Memory cards and fingerprints.

CARDEON_API long M1FindCard(Bytes UID, long* UIDLen) { return Call(pM1FindCard, UID, UIDLen); }
CARDEON_API long M1Authentication(int KeyType, int SecAddr, CBytes Key, CBytes UID) {
    return Call(pM1Authentication, B(KeyType), B(SecAddr), Key, UID);
}
CARDEON_API long M1ReadBlock(int BlockAddr, Bytes BlockData, long* BlockDataLen) {
    return Call(pM1ReadBlock, B(BlockAddr), BlockData, BlockDataLen);
}
CARDEON_API long M1WriteBlock(int BlockAddr, long BlockDataLen, CBytes BlockData) {
    return Call(pM1WriteBlock, B(BlockAddr), BlockDataLen, BlockData);
}
CARDEON_API long M1Halt() { return Call(pM1Halt); }
CARDEON_API long M0FindCard(Bytes UID, long* UIDLen) { return Call(pM0FindCard, UID, UIDLen); }
CARDEON_API long M0Authentication(CBytes Key) { return Call(pM0Authentication, Key); }
CARDEON_API long M0ReadBlock(int BlockAddr, Bytes BlockData, long* BlockDataLen) {
    return Call(pM0ReadBlock, B(BlockAddr), BlockData, BlockDataLen);
}
CARDEON_API long M0WriteBlock(int BlockAddr, long BlockDataLen, CBytes BlockData) {
    return Call(pM0WriteBlock, B(BlockAddr), BlockDataLen, BlockData);
}
CARDEON_API long M0Halt() { return Call(pM0Halt); }
CARDEON_API long FpCapFeature(Bytes Feature, long* FeatureLen) { return Call(pFpCapFeature, Feature, FeatureLen); }
CARDEON_API long FpMatchFeature(long FeatureLen1, CBytes Feature1, long FeatureLen2, CBytes Feature2, long* Score) {
    return Call(pFpMatchFeature, FeatureLen1, Feature1, FeatureLen2, Feature2, Score);
}
