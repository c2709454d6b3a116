/* The protocol library's functions as the front library binds them: 68 names
 * looked up in libTelvane.so under exactly these spellings, one function
 * pointer p<name> each, null while the loaded library lacks the name (or no
 * library is loaded). The PIN-pad library's one function is bound the same
 * way. Length out-arguments are signed 64-bit, as the protocol library writes
 * them. */
#ifndef CARDEON_TELVANEBINDING_H
#define CARDEON_TELVANEBINDING_H

#include <string>

typedef const unsigned char* CBytes;
typedef unsigned char* Bytes;

/* X(name, argument list) in binding order; every function returns long except
 * SetLogFile. */
#define CARDEON_TELVANE_FUNCTIONS(X)                                                                        \
    X(SetJNIEnv, (void* env))                                                                               \
    X(GetLibraryInfo, (char* Version, char* Description))                                                   \
    X(OpenDevice, (const char* PortType, const char* PortPara, const char* ExtendPara))                     \
    X(SetCurrentDevice, (long DevHandle))                                                                   \
    X(GetCurrentDevice, ())                                                                                 \
    X(CloseDevice, ())                                                                                      \
    X(CommandTransmit, (unsigned long Command, long CmdDataLength, CBytes CmdData, Bytes StatusWords,      \
                        long* RecvDataLength, Bytes RecvData, unsigned long TimeOut))                       \
    X(GA467Transmit, (unsigned long Command, long CmdDataLength, CBytes CmdData, Bytes StatusWords,        \
                      long* RecvDataLength, Bytes RecvData, unsigned long TimeOut))                         \
    X(TerminalGetModel, (char* TerminalModel))                                                              \
    X(TerminalGetFirmVersion, (char* FirmVersion, char* HardwareVersion))                                   \
    X(TerminalHeartBeat, ())                                                                                \
    X(TerminalLineEncryptData, (long DataLen, CBytes Data, Bytes OutData, long* OutDataLen))                \
    X(TerminalGetUserData, (Bytes UserData, long* UserDataLen))                                             \
    X(TerminalSetUserData, (long UserDataLen, CBytes UserData))                                             \
    X(TerminalGetSSCardDriverSn, (char* SSCardDriverSn))                                                    \
    X(TerminalGetSn, (char* Sn))                                                                            \
    X(LedOnOff, (unsigned char LedNo, unsigned char OnOff))                                                 \
    X(LedBlink, (unsigned char LedNo, unsigned long OnTimeMs, unsigned long OffTimeMs,                      \
                 unsigned char BlinkCount, unsigned char FinalState))                                       \
    X(GetLastRecvData, (Bytes LastRecvData))                                                                \
    X(SamGetStatus, ())                                                                                     \
    X(SamGetId, (Bytes SamId, long* SamIdLen))                                                              \
    X(SamGetIdStr, (char* SamIdStr))                                                                        \
    X(SdtSamGetStatus, ())                                                                                  \
    X(SdtSamGetId, (Bytes SamId, long* SamIdLen))                                                           \
    X(SdtSamGetIdStr, (char* SamIdStr))                                                                     \
    X(M1FindCard, (Bytes UID, long* UIDLen))                                                                \
    X(M1Authentication, (unsigned char KeyType, unsigned char SecAddr, CBytes Key, CBytes UID))             \
    X(M1ReadBlock, (unsigned char BlockAddr, Bytes BlockData, long* BlockDataLen))                          \
    X(M1WriteBlock, (unsigned char BlockAddr, long BlockDataLen, CBytes BlockData))                         \
    X(M1Halt, ())                                                                                           \
    X(IdFindCard, ())                                                                                       \
    X(IdSelectCard, ())                                                                                     \
    X(IdReadBaseMsg, (Bytes pucCHMsg, long* puiCHMsgLen, Bytes pucPHMsg, long* puiPHMsgLen))                \
    X(IdReadBaseFpMsg, (Bytes pucCHMsg, long* puiCHMsgLen, Bytes pucPHMsg, long* puiPHMsgLen,              \
                        Bytes pucFPMsg, long* puiFPMsgLen))                                                 \
    X(IdReadNewAppMsg, (Bytes pucAppMsg, long* puiAppMsgLen))                                               \
    X(IdReadSn, (Bytes SN, long* SNLen))                                                                    \
    X(IdApdu, (long SendApduLen, CBytes SendApdu, Bytes RecvApdu, long* RecvApduLen))                       \
    X(SdtFindCard, (Bytes pucManaInfo))                                                                     \
    X(SdtSelectCard, (Bytes pucManaMsg))                                                                    \
    X(SdtReadBaseMsg, (Bytes pucCHMsg, long* puiCHMsgLen, Bytes pucPHMsg, long* puiPHMsgLen))               \
    X(SdtReadBaseFpMsg, (Bytes pucCHMsg, long* puiCHMsgLen, Bytes pucPHMsg, long* puiPHMsgLen,             \
                         Bytes pucFPMsg, long* puiFPMsgLen))                                                \
    X(SdtReadNewAppMsg, (Bytes pucAppMsg, long* puiAppMsgLen))                                              \
    X(MIdSamGetCert, (Bytes Cert, long* CertLen))                                                           \
    X(MIdSamEnable, (long EnableDataLen, CBytes EnableData))                                                \
    X(MIdSamDisable, (long DisableDataLen, CBytes DisableData))                                             \
    X(MIdSamGetEnableState, (Bytes EnableState, long* RemainNum, char* EnableTime, char* DisableTime,       \
                             Bytes SecondCert, long* SecondCertLen, Bytes EncryptCert, long* EncryptCertLen, \
                             Bytes SignCert, long* SignCertLen))                                            \
    X(MIdSamAuthRequest, (Bytes RequestData56))                                                             \
    X(MIdSamAuthConfirm, (CBytes ConfirmData89))                                                            \
    X(MIdReadChkData, (CBytes Random16, Bytes RemainAuthNum, char* SamId22, Bytes BeginAndValidTerm32,      \
                       Bytes ShortCode16, Bytes CheckData, long* CheckDataLen, Bytes Sign64))               \
    X(MIdReadChkDataPF, (CBytes Random16, Bytes RemainAuthNum, char* SamId22, Bytes BeginAndValidTerm32,    \
                         Bytes ShortCode16, Bytes CheckData, long* CheckDataLen, Bytes Hash32, Bytes Sign64, \
                         Bytes PH, long* PHLen, Bytes FP, long* FPLen))                                     \
    X(MIdCheckShortLongCode, (CBytes Random16, unsigned char ShortCodeCount, CBytes ShortCode,              \
                              unsigned char LongCodeCount, CBytes LongCode, Bytes RemainAuthNum,            \
                              char* SamId22, Bytes BeginAndValidTerm32, Bytes MatchCode, long* MatchCodeLen, \
                              Bytes CheckData, long* CheckDataLen, Bytes Sign64))                           \
    X(MIdCheckShortLongCodePF, (CBytes Random16, unsigned char ShortCodeCount, CBytes ShortCode,            \
                                unsigned char LongCodeCount, CBytes LongCode, Bytes RemainAuthNum,          \
                                char* SamId22, Bytes BeginAndValidTerm32, Bytes MatchCode,                  \
                                long* MatchCodeLen, Bytes CheckData, long* CheckDataLen, Bytes Hash32,      \
                                Bytes Sign64, Bytes PH, long* PHLen, Bytes FP, long* FPLen))                \
    X(MIdCheckProperty, (CBytes Random16, unsigned char PropertyCode, unsigned char PropertyValLen,         \
                         CBytes PropertyVal, Bytes RemainAuthNum, char* SamId22, Bytes CheckResult,         \
                         Bytes CheckData, long* CheckDataLen, Bytes Sign64))                                \
    X(CpuPowerOn, (unsigned char Slot, Bytes ATRS, long* ATRSLen))                                          \
    X(CpuApdu, (unsigned char Slot, long SendApduLen, CBytes SendApdu, Bytes RecvApdu, long* RecvApduLen))  \
    X(CpuPowerOff, (unsigned char Slot))                                                                    \
    X(MagRead, (unsigned char Tracks, char* TrackData1, char* TrackData2, char* TrackData3,                 \
                unsigned char TimeOutSec))                                                                  \
    X(MagWrite, (unsigned char Tracks, const char* TrackData1, const char* TrackData2,                      \
                 const char* TrackData3, unsigned char TimeOutSec))                                         \
    X(QrRead, (char* QrData, unsigned char TimeOutSec))                                                     \
    X(M0FindCard, (Bytes UID, long* UIDLen))                                                                \
    X(M0Authentication, (CBytes Key))                                                                       \
    X(M0ReadBlock, (unsigned char BlockAddr, Bytes BlockData, long* BlockDataLen))                          \
    X(M0WriteBlock, (unsigned char BlockAddr, long BlockDataLen, CBytes BlockData))                         \
    X(M0Halt, ())                                                                                           \
    X(Authentic, (int KeyIndex, int Level, CBytes Q0, CBytes Q1, CBytes Q2, CBytes Q3, Bytes Answer))       \
    X(FpCapFeature, (Bytes Feature, long* FeatureLen))                                                      \
    X(FpMatchFeature, (long FeatureLen1, CBytes Feature1, long FeatureLen2, CBytes Feature2, long* Score))

namespace telvane {
#define CARDEON_DECLARE_SLOT(name, args) extern long(*p##name) args;
/* SetLogFile is the first name bound; it is the only one without a result. */
extern void (*pSetLogFile)(const char* LogFileName);
CARDEON_TELVANE_FUNCTIONS(CARDEON_DECLARE_SLOT)
#undef CARDEON_DECLARE_SLOT

/* The PIN-pad library's function. */
extern long (*pKeybordGetInputPassword)(unsigned char VoiceCode, char* Password, unsigned char TimeOutSec);

/* Number of names bound from the protocol library. */
constexpr int kBoundNames = 68;
}  // namespace telvane

/* Closes the bound protocol library (clearing every slot) and opens path
 * with lazy binding; false, all slots null, when it cannot be opened. */
bool LoadTelvane(const std::string& path);
void FreeTelvane();
/* Whether a protocol library is loaded now. */
bool TelvaneLoaded();
bool LoadTelvaneKeyboard(const std::string& path);
void FreeTelvaneKeyboard();

#endif
