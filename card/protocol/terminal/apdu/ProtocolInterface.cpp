/* Command layer of the APDU variant: one exported function per terminal
 * command, sending the command's header with its patched bytes. */
#include <cstring>
#include <exception>

#include "Commands.h"
#include "Library.h"

thread_local long gStatusWords = 0;

ProtocolTransmit* Transmit() { return static_cast<ProtocolTransmit*>(Port()); }

namespace cmd {

const Header CMD_SelectSlot{{0xFF, 0x00, 0x41, 0x00, 0x01}};
const Header CMD_PowerOnOROff{{0xFF, 0x00, 0x42, 0x00, 0x01}};
const Header CMD_Reset{{0xFF, 0x00, 0x43, 0x00, 0x01}};
const Header CMD_GetResetInfo{{0xFF, 0x00, 0x46, 0x00, 0x00}};
const Header CMD_GetFirmwareVersion{{0xFF, 0x00, 0x48, 0x00, 0x00}};
const Header CMD_GetVersion{{0xFF, 0x00, 0x4B, 0x00, 0x00}};
const Header CMD_SetUserData{{0xFF, 0x00, 0x4C, 0x00, 0x40}};
const Header CMD_GetUserData{{0xFF, 0x00, 0x4D, 0x00, 0x00}};
const Header CMD_M1_Authentication{{0xFF, 0x88, 0x00, 0x00, 0x06}};
const Header CMD_M1_ReadBinaryBlocks{{0xFF, 0xB0, 0x00, 0x00, 0x10}};
const Header CMD_M1_UpdateBinaryBlocks{{0xFF, 0xD6, 0x00, 0x00, 0x10}};
const Header CMD_ID2_GetInfo{{0xFF, 0x10, 0x32, 0x00, 0x00}};
const Header CMD_ID2_GetExtraInfo{{0xFF, 0x10, 0x33, 0x00, 0x00}};
const Header CMD_ID2_GetManageNO{{0xFF, 0x10, 0x34, 0x00, 0x00}};
const Header CMD_ID2_GetSAMStatus{{0xFF, 0x10, 0x35, 0x00, 0x00}};
const Header CMD_ID2_GetSAMNO{{0xFF, 0x10, 0x36, 0x00, 0x00}};
const Header CMD_ID2_GetInfoAndFpMsg{{0xFF, 0x10, 0x37, 0x00, 0x00}};
const Header CMD_MAG_SetWorkMode{{0xFF, 0x50, 0x01, 0x00, 0x02}};
const Header CMD_MAG_GetTrackData{{0xFF, 0x50, 0x02, 0x00, 0x00}};
const Header CMD_QR_SetTimeOut{{0xFF, 0x60, 0x03, 0x00, 0x02}};
const Header CMD_QR_GetQrData{{0xFF, 0x60, 0x04, 0x00, 0x00}};

long Run(const unsigned char* header, const unsigned char* data, long length, unsigned long timeOut,
         long capacity) {
    long r = Transmit()->DevTransmit(header, length, data, &gStatusWords, &gRecvDataLength, gRecvData, timeOut,
                                     capacity);
    return r != 0 ? r : gStatusWords;
}

long Copy(const unsigned char* header, unsigned char* out, unsigned long* outLength, long capacity,
          unsigned long timeOut, const unsigned char* data, long length) {
    long status = Run(header, data, length, timeOut, capacity);
    if (status != kOk) return status;
    if (gRecvDataLength > 0) std::memcpy(out, gRecvData, (size_t)gRecvDataLength);
    if (outLength) *outLength = (unsigned long)gRecvDataLength;
    return status;
}

long GetFirmwareVersion(char* text, long capacity) {
    long status = Run(CMD_GetFirmwareVersion.bytes, nullptr, 0, kDefaultTimeOut);
    if (status == kOk) CopyReplyText(text, capacity);
    return status;
}

long GetCardATRS(unsigned char* out, unsigned long* outLength, long capacity) {
    return Copy(CMD_GetResetInfo.bytes, out, outLength, capacity);
}

long SamGetId(unsigned char* out, unsigned long* outLength, long capacity) {
    long status = Run(CMD_ID2_GetSAMNO.bytes, nullptr, 0, kDefaultTimeOut);
    if (status == kOk) *outLength = CopyReplyCut(out, capacity);
    return status;
}

long IdRead(const Header& header, unsigned long timeOut, unsigned char* out, unsigned long* outLength,
            long capacity) {
    return Copy(header.bytes, out, outLength, capacity, timeOut);
}

long MagGetTrackData(unsigned char* out, unsigned long* outLength, long capacity) {
    return Copy(CMD_MAG_GetTrackData.bytes, out, outLength, capacity);
}

long QrGetQrData(unsigned char* out, unsigned long* outLength, long capacity) {
    return Copy(CMD_QR_GetQrData.bytes, out, outLength, capacity);
}

long GetSSCardDriverSn(unsigned char* out, unsigned long* outLength, long capacity) {
    Header h = CMD_GetVersion;
    h.bytes[3] = 2;
    return Copy(h.bytes, out, outLength, capacity);
}

}  // namespace cmd

using namespace cmd;

TELVANE_API long mSetPacketCutting(long, unsigned char, unsigned char) { return -4; }

TELVANE_API long mTerminalGetVersion(char* Version) { return GetFirmwareVersion(Version, kMaxApduReply + 1); }
TELVANE_API long mTerminalHeartBeat() { return Run(CMD_GetFirmwareVersion.bytes, nullptr, 0, 500); }
TELVANE_API long mTerminalGetUserData(unsigned char* UserData, unsigned long* UserDataLen) {
    return Copy(CMD_GetUserData.bytes, UserData, UserDataLen, kMaxApduReply);
}
TELVANE_API long mTerminalSetUserData(long UserDataLen, const unsigned char* UserData) {
    return Run(CMD_SetUserData.bytes, UserData, UserDataLen, kDefaultTimeOut);
}
TELVANE_API long mTerminalGetSSCardDriverSn(unsigned char* Sn, unsigned long* SnLen) {
    return GetSSCardDriverSn(Sn, SnLen, kMaxApduReply);
}
TELVANE_API long mSelectSlot(unsigned char High, unsigned char Low) {
    Header h = CMD_SelectSlot;
    h.bytes[3] = High;
    return Run(h.bytes, &Low, 1, kDefaultTimeOut);
}
TELVANE_API long mSlotPowerOnOff(unsigned char OnOff) {
    return Run(CMD_PowerOnOROff.bytes, &OnOff, 1, kDefaultTimeOut);
}
TELVANE_API long mCardPowerOn() {
    const unsigned char one = 1;
    return Run(CMD_Reset.bytes, &one, 1, kDefaultTimeOut);
}
TELVANE_API long mGetCardATRS(unsigned char* ATRS, unsigned long* ATRSLen) {
    return GetCardATRS(ATRS, ATRSLen, kMaxApduReply);
}
TELVANE_API long mSamGetStatus() { return Run(CMD_ID2_GetSAMStatus.bytes, nullptr, 0, kDefaultTimeOut); }
TELVANE_API long mSamGetId(unsigned char* SamId, unsigned long* SamIdLen) {
    return SamGetId(SamId, SamIdLen, kMaxApduReply);
}
TELVANE_API long mM1Authentication(unsigned char KeyCommand, unsigned char Block, const unsigned char* Key) {
    Header h = CMD_M1_Authentication;
    h.bytes[2] = Block;
    h.bytes[3] = KeyCommand;
    return Run(h.bytes, Key, 6, kDefaultTimeOut);
}
TELVANE_API long mM1ReadBlock(unsigned char Block, unsigned char* BlockData, unsigned long* BlockDataLen) {
    Header h = CMD_M1_ReadBinaryBlocks;
    h.bytes[3] = Block;
    return Copy(h.bytes, BlockData, BlockDataLen, kMaxApduReply);
}
TELVANE_API long mM1WriteBlock(unsigned char Block, long BlockDataLen, const unsigned char* BlockData) try {
    Header h = CMD_M1_UpdateBinaryBlocks;
    h.bytes[3] = Block;
    return Run(h.bytes, BlockData, BlockDataLen, kDefaultTimeOut);
} catch (const std::exception&) {
    return kTelvaneFailed;
}
TELVANE_API long mCpuApdu(long SendApduLen, const unsigned char* SendApdu, unsigned char* RecvApdu,
                          unsigned long* RecvApduLen) {
    return Copy(nullptr, RecvApdu, RecvApduLen, kMaxApduReply, kDefaultTimeOut, SendApdu, SendApduLen);
}
TELVANE_API long mIdReadBaseMsg(unsigned char* Msg, unsigned long* MsgLen) {
    return IdRead(CMD_ID2_GetInfo, 5000, Msg, MsgLen, kMaxApduReply);
}
TELVANE_API long mIdReadBaseFpMsg(unsigned char* Msg, unsigned long* MsgLen) {
    return IdRead(CMD_ID2_GetInfoAndFpMsg, 5000, Msg, MsgLen, kMaxApduReply);
}
TELVANE_API long mIdReadNewAppMsg(unsigned char* Msg, unsigned long* MsgLen) {
    return IdRead(CMD_ID2_GetExtraInfo, kDefaultTimeOut, Msg, MsgLen, kMaxApduReply);
}
TELVANE_API long mIdReadMngInfo(unsigned char* Info, unsigned long* InfoLen) {
    return IdRead(CMD_ID2_GetManageNO, kDefaultTimeOut, Info, InfoLen, kMaxApduReply);
}
TELVANE_API long mMagSetWorkMode(unsigned char Mode, unsigned char Value) {
    unsigned char data[2] = {Mode, Value};
    return Run(CMD_MAG_SetWorkMode.bytes, data, 2, kDefaultTimeOut);
}
TELVANE_API long mMagGetTrackData(unsigned char* Data, unsigned long* DataLen) {
    return MagGetTrackData(Data, DataLen, kMaxApduReply);
}
TELVANE_API long mQrSetTimeOut(const unsigned char* TimeOut2) {
    return Run(CMD_QR_SetTimeOut.bytes, TimeOut2, 2, kDefaultTimeOut);
}
TELVANE_API long mQrGetQrData(unsigned char* Data, unsigned long* DataLen) {
    return QrGetQrData(Data, DataLen, kMaxApduReply);
}
