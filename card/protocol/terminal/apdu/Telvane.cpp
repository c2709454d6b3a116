/* Exported terminal interface of the APDU variant: every card function
 * switches the terminal to its slot code first; stripe and QR reads poll the
 * terminal and can be cancelled from another thread; functions this terminal
 * cannot do answer -4. */
#include <atomic>
#include <cstdio>
#include <cstring>
#include <exception>
#include <thread>
#include <vector>

#include "Commands.h"
#include "Library.h"
#include "Replies.h"
#include "SlotMap.h"
#include "TelvaneApi.h"
#include "TickCount.h"

using cmd::kOk;

std::atomic<unsigned char> isMagCanceled{0};
std::atomic<unsigned char> isQrCanceled{0};

namespace {

long Result(long status) { return status == kOk ? 0 : status; }

constexpr unsigned long kPollIntervalMs = 100;
constexpr long kPollArea = 512;

/* Card power-on, tried a second time when the first fails. */
long PowerOnTwice() {
    long status = mCardPowerOn();
    return status == kOk ? status : mCardPowerOn();
}

/* Polls `read` until it answers 0x9000, the time-out passes or `canceled` is
 * set: 0x9000 with the data in area, or -10. */
template <typename Read>
long PollUntil(unsigned char seconds, const std::atomic<unsigned char>& canceled, Read read,
               std::vector<unsigned char>& area) {
    unsigned long start = GetTickCount();
    for (;;) {
        if (GetTickCount() - start > seconds * 1000ul || canceled.load()) return -10;
        std::fill(area.begin(), area.end(), 0);
        unsigned long length = 0;
        if (read(area.data(), &length, (long)area.size() - 1) == kOk) return kOk;
        // Sleep in short steps so that a cancel is seen at once.
        unsigned long napStart = GetTickCount();
        while (GetTickCount() - napStart < kPollIntervalMs && !canceled.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

/* Slot code of a processor-card slot, or -1 when the slot is not served. */
long CpuSlotCode(unsigned char Slot) {
    if (Slot == 1) return 0x0400;
    if (Slot >= 17 && Slot <= 21) return (Slot - 16) * 256L;
    if (Slot == 'A' || Slot == 'a') return 0x11;
    if (Slot == 'B' || Slot == 'b') return 0x12;
    if (Slot == 161) return 0x16;
    if (Slot == 177) return 0x17;
    return -1;
}

/* Contactless slots whose answer to reset holds its length at offset 7. */
bool IsTypeALayout(unsigned char Slot) { return Slot == 'A' || Slot == 'a' || Slot == 161; }
bool IsContactless(unsigned char Slot) { return IsTypeALayout(Slot) || Slot == 'B' || Slot == 'b' || Slot == 177; }

}  // namespace

long ReadIdReply(IdMessage message, std::vector<unsigned char>& area, unsigned long* length) {
    const cmd::Header& header = message == IdMessage::Base                  ? cmd::CMD_ID2_GetInfo
                                : message == IdMessage::BaseWithFingerprint ? cmd::CMD_ID2_GetInfoAndFpMsg
                                                                            : cmd::CMD_ID2_GetExtraInfo;
    area.assign(kIdReplyArea, 0);
    return cmd::IdRead(header, message == IdMessage::AppendedAddress ? cmd::kDefaultTimeOut : 5000, area.data(),
                       length, kIdReplyArea);
}

// Terminal.

TELVANE_API long TerminalGetModel(char* TerminalModel) {
    BANNER("TerminalGetModel(TerminalModel)");
    return Result(cmd::GetFirmwareVersion(TerminalModel, 256));
}

TELVANE_API long TerminalGetSSCardDriverSn(char* SSCardDriverSn) try {
    BANNER("TerminalGetSSCardDriverSn(SSCardDriverSn)");
    std::vector<unsigned char> area(1024, 0);
    unsigned long length = 0;
    long status = cmd::GetSSCardDriverSn(area.data(), &length, (long)area.size());
    if (status != kOk) return status;
    std::strcpy(SSCardDriverSn, "00090005");
    size_t n = 0;
    while (n < 12 && 6 + n < length && area[6 + n] != 0) ++n;
    std::memcpy(SSCardDriverSn + 8, area.data() + 6, n);
    SSCardDriverSn[8 + n] = '\0';
    return 0;
} catch (const std::exception&) {
    return kTelvaneFailed;
}

// Security module.

TELVANE_API long SamGetStatus() {
    long status = SwitchSlot(kIdSlot, true);
    if (status != kOk) return status;
    BANNER("SamGetStatus()");
    return Result(mSamGetStatus());
}

TELVANE_API long SamGetId(unsigned char* SamId, unsigned long* SamIdLen) {
    long status = SwitchSlot(kIdSlot, true);
    if (status != kOk) return status;
    BANNER("SamGetId(SamId, SamIdLen)");
    unsigned char area[128] = {0};
    unsigned long length = 0;
    status = cmd::SamGetId(area, &length, sizeof area);
    if (status != kOk) return status;
    return ParseSamIdReply(area, (long)length, SamId, SamIdLen);
}

// Contactless memory cards.

TELVANE_API long M1FindCard(unsigned char* UID, unsigned long* UIDLen) try {
    long status = SwitchSlot(kM1Slot, true);
    if (status != kOk) return status;
    BANNER("M1FindCard(UID, UIDLen)");
    status = PowerOnTwice();
    if (status != kOk) return status;
    unsigned char area[256] = {0};
    unsigned long length = 0;
    status = cmd::GetCardATRS(area, &length, sizeof area);
    if (status != kOk) return status;
    if (length < 6) return -1;
    std::memcpy(UID, area + 2, 4);
    *UIDLen = 4;
    return 0;
} catch (const std::exception&) {
    return kTelvaneFailed;
}

TELVANE_API long M1Authentication(unsigned char KeyType, unsigned char SecAddr, const unsigned char* Key,
                                  const unsigned char* UID) {
    BANNER("M1Authentication(KeyType = %d, SecAddr = %d, Key, UID)", KeyType, SecAddr);
    DUMP_MASKED("Key = ", 6);
    DUMP_MASKED("UID = ", 4);
    (void)UID;
    unsigned char command;
    if (KeyType == 'A' || KeyType == 'a')
        command = 0x60;
    else if (KeyType == 'B' || KeyType == 'b')
        command = 0x61;
    else
        return -2;
    if (SecAddr > 15) return -2;
    return Result(mM1Authentication(command, (unsigned char)(SecAddr * 4 + 3), Key));
}

TELVANE_API long M1Halt() {
    BANNER("M1Halt()");
    return -4;
}

// ID card.

TELVANE_API long IdFindCard() {
    long status = SwitchSlot(kIdSlot, true);
    if (status != kOk) return status;
    BANNER("IdFindCard()");
    return Result(PowerOnTwice());
}

TELVANE_API long IdSelectCard() {
    BANNER("IdSelectCard()");
    return 0;
}

TELVANE_API long IdReadSn(unsigned char* SN, unsigned long* SNLen) {
    BANNER("IdReadSn(SN, SNLen)");
    long result = IdFindCard();
    if (result != 0) return result;
    return Result(mIdReadMngInfo(SN, SNLen));
}

TELVANE_API long SdtFindCard(unsigned char* pucManaInfo) {
    BANNER("SdtFindCard(pucManaInfo)");
    (void)pucManaInfo;
    return -4;
}

TELVANE_API long SdtSelectCard(unsigned char* pucManaMsg) {
    BANNER("SdtSelectCard(pucManaMsg)");
    (void)pucManaMsg;
    return -4;
}

TELVANE_API long SdtReadBaseMsg(unsigned char*, unsigned long*, unsigned char*, unsigned long*) try {
    BANNER("SdtReadBaseMsg(pucCHMsg, puiCHMsgLen, pucPHMsg, puiPHMsgLen)");
    return -4;
} catch (const std::exception&) {
    return kTelvaneFailed;
}

TELVANE_API long SdtReadBaseFpMsg(unsigned char*, unsigned long*, unsigned char*, unsigned long*, unsigned char*,
                                  unsigned long*) try {
    BANNER("SdtReadBaseFpMsg(pucCHMsg, puiCHMsgLen, pucPHMsg, puiPHMsgLen, pucFPMsg, puiFPMsgLen)");
    return -4;
} catch (const std::exception&) {
    return kTelvaneFailed;
}

TELVANE_API long SdtReadNewAppMsg(unsigned char*, unsigned long*) try {
    BANNER("SdtReadNewAppMsg(pucAppMsg, puiAppMsgLen)");
    return -4;
} catch (const std::exception&) {
    return kTelvaneFailed;
}

// Processor cards.

TELVANE_API long CpuPowerOn(unsigned char Slot, unsigned char* ATRS, unsigned long* ATRSLen) {
    BANNER("CpuPowerOn(Slot = %d, ATRS, ATRSLen)", Slot);
    long code = CpuSlotCode(Slot);
    if (code < 0) return -2;
    long status = SwitchSlot(code, true);
    if (status != kOk) return status;
    status = IsContactless(Slot) ? PowerOnTwice() : mCardPowerOn();
    if (status != kOk) return status;
    if (!IsTypeALayout(Slot)) return Result(cmd::GetCardATRS(ATRS, ATRSLen, kMaxApduReply));
    unsigned char area[256] = {0};
    unsigned long length = 0;
    status = cmd::GetCardATRS(area, &length, sizeof area);
    if (status != kOk) return status;
    if (length < 8 || 8ul + area[7] > length) return -1;
    std::memcpy(ATRS, area + 8, area[7]);
    *ATRSLen = area[7];
    return 0;
}

TELVANE_API long CpuApdu(unsigned char Slot, long SendApduLen, const unsigned char* SendApdu, unsigned char* RecvApdu,
                         unsigned long* RecvApduLen) {
    BANNER("CpuApdu(Slot = %d, SendApduLen = %ld, SendApdu, RecvApdu, RecvApduLen)", Slot, SendApduLen);
    DUMP_MASKED("SendApdu = ", SendApduLen);
    long code = CpuSlotCode(Slot);
    if (code < 0) return -2;
    long status = SwitchSlot(code, false);
    if (status != kOk) return status;
    return Result(mCpuApdu(SendApduLen, SendApdu, RecvApdu, RecvApduLen));
}

TELVANE_API long CpuPowerOff(unsigned char Slot) {
    BANNER("CpuPowerOff(Slot = %d)", Slot);
    long code = CpuSlotCode(Slot);
    if (code < 0) return -2;
    long status = SwitchSlot(code, false);
    if (status != kOk) return status;
    status = mSlotPowerOnOff(1);
    if (status == kOk) ForgetSlot();
    return Result(status);
}

// Magnetic stripe and QR code.

TELVANE_API long MagRead(unsigned char Tracks, char* TrackData1, char* TrackData2, char* TrackData3,
                         unsigned char TimeOutSec) try {
    BANNER("MagRead(Tracks = %d, TrackData1, TrackData2, TrackData3, TimeOutSec = %d)", Tracks, TimeOutSec);
    isMagCanceled = 0;
    // The terminal takes tenths of a second in one byte: longer waits are
    // clamped to its longest instead of wrapping round to a short one.
    unsigned long tenths = TimeOutSec * 10ul;
    long status = mMagSetWorkMode(0, (unsigned char)(tenths > 255 ? 255 : tenths));
    if (status != kOk) return status;
    std::vector<unsigned char> area(kPollArea);
    status = PollUntil(TimeOutSec, isMagCanceled, cmd::MagGetTrackData, area);
    if (status != kOk) return status;
    char tracks[3][512] = {{0}, {0}, {0}};
    if (std::sscanf(reinterpret_cast<char*>(area.data()), "%%%511[^?]?;%511[^?]?;%511[^?]?", tracks[0], tracks[1],
                    tracks[2]) < 3)
        return -99;
    for (auto& track : tracks)
        if (std::strcmp(track, "E") == 0) track[0] = '\0';
    bool want1 = Tracks == 1 || Tracks == 12 || Tracks == 13 || Tracks == 123;
    bool want2 = Tracks == 2 || Tracks == 12 || Tracks == 23 || Tracks == 123;
    bool want3 = Tracks == 3 || Tracks == 13 || Tracks == 23 || Tracks == 123;
    if (want1) std::strcpy(TrackData1, tracks[0]);
    if (want2) std::strcpy(TrackData2, tracks[1]);
    if (want3) std::strcpy(TrackData3, tracks[2]);
    return 0;
} catch (const std::exception&) {
    return kTelvaneFailed;
}

TELVANE_API long MagWrite(unsigned char Tracks, const char*, const char*, const char*, unsigned char TimeOutSec) {
    BANNER("MagWrite(Tracks = %d, TrackData1, TrackData2, TrackData3, TimeOutSec = %d)", Tracks, TimeOutSec);
    return -4;
}

TELVANE_API long MagCancel() {
    BANNER("MagCancel()");
    isMagCanceled = 1;
    return 0;
}

TELVANE_API long QrRead(char* QrData, unsigned char TimeOutSec) try {
    BANNER("QrRead(QrData, TimeOutSec = %d)", TimeOutSec);
    isQrCanceled = 0;
    unsigned char timeOut[2] = {0, TimeOutSec};
    long status = mQrSetTimeOut(timeOut);
    if (status != kOk) return status;
    std::vector<unsigned char> area(kPollArea);
    status = PollUntil(TimeOutSec, isQrCanceled, cmd::QrGetQrData, area);
    if (status != kOk) return status;
    std::strncpy(QrData, reinterpret_cast<char*>(area.data()), kPollArea - 1);
    QrData[kPollArea - 1] = '\0';
    return 0;
} catch (const std::exception&) {
    return kTelvaneFailed;
}

TELVANE_API long QrCancel() {
    BANNER("QrCancel()");
    isQrCanceled = 1;
    return 0;
}

// Cards this terminal does not serve.

TELVANE_API long M0FindCard(unsigned char*, unsigned long*) {
    BANNER("M0FindCard(UID, UIDLen)");
    return -4;
}

TELVANE_API long M0Authentication(const unsigned char*) {
    BANNER("M0Authentication(Key)");
    DUMP_MASKED("Key = ", 16);
    return -4;
}

TELVANE_API long M0ReadBlock(unsigned char BlockAddr, unsigned char*, unsigned long*) {
    BANNER("M0ReadBlock(BlockAddr = %d, BlockData, BlockDataLen)", BlockAddr);
    return BlockAddr > 48 ? -2 : -4;
}

TELVANE_API long M0WriteBlock(unsigned char BlockAddr, long BlockDataLen, const unsigned char*) try {
    BANNER("M0WriteBlock(BlockAddr = %d, BlockDataLen = %ld, BlockData)", BlockAddr, BlockDataLen);
    DUMP_MASKED("BlockData = ", BlockDataLen);
    return BlockAddr > 48 || BlockDataLen != 4 ? -2 : -4;
} catch (const std::exception&) {
    return kTelvaneFailed;
}

TELVANE_API long M0Halt() {
    BANNER("M0Halt()");
    return -4;
}
