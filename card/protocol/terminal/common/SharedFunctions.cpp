/* Exported functions whose work is the same in both variants: a banner, the
 * argument checks and one command of the variant's command layer. */
#include <exception>
#include <vector>

#include "DeviceApi.h"
#include "Library.h"
#include "Replies.h"

extern "C" {
long mTerminalHeartBeat();
long mTerminalGetUserData(unsigned char* UserData, unsigned long* UserDataLen);
long mTerminalSetUserData(long UserDataLen, const unsigned char* UserData);
long mM1ReadBlock(unsigned char Block, unsigned char* BlockData, unsigned long* BlockDataLen);
long mM1WriteBlock(unsigned char Block, long BlockDataLen, const unsigned char* BlockData);
}

namespace {

long Result(long status) { return status == kStatusOk ? 0 : status; }

}  // namespace

TELVANE_API long TerminalHeartBeat() {
    BANNER("TerminalHeartBeat()");
    return Result(mTerminalHeartBeat());
}

TELVANE_API long TerminalGetUserData(unsigned char* UserData, unsigned long* UserDataLen) {
    BANNER("TerminalGetUserData(UserData, UserDataLen)");
    return Result(mTerminalGetUserData(UserData, UserDataLen));
}

TELVANE_API long TerminalSetUserData(long UserDataLen, const unsigned char* UserData) {
    BANNER("TerminalSetUserData(UserDataLen = %ld, UserData)", UserDataLen);
    DUMP_MASKED("UserData = ", UserDataLen);
    if (UserDataLen != 64) return -2;
    return Result(mTerminalSetUserData(UserDataLen, UserData));
}

TELVANE_API long M1ReadBlock(unsigned char BlockAddr, unsigned char* BlockData, unsigned long* BlockDataLen) {
    BANNER("M1ReadBlock(BlockAddr = %d, BlockData, BlockDataLen)", BlockAddr);
    if (BlockAddr > 63) return -2;
    return Result(mM1ReadBlock(BlockAddr, BlockData, BlockDataLen));
}

TELVANE_API long M1WriteBlock(unsigned char BlockAddr, long BlockDataLen, const unsigned char* BlockData) try {
    BANNER("M1WriteBlock(BlockAddr = %d, BlockDataLen = %ld, BlockData)", BlockAddr, BlockDataLen);
    DUMP_MASKED("BlockData = ", BlockDataLen);
    if (BlockAddr > 63 || BlockDataLen != 16) return -2;
    return Result(mM1WriteBlock(BlockAddr, BlockDataLen, BlockData));
} catch (const std::exception&) {
    return kTelvaneFailed;
}

TELVANE_API long IdReadBaseMsg(unsigned char* pucCHMsg, unsigned long* puiCHMsgLen, unsigned char* pucPHMsg,
                               unsigned long* puiPHMsgLen) try {
    BANNER("IdReadBaseMsg(pucCHMsg, puiCHMsgLen, pucPHMsg, puiPHMsgLen)");
    std::vector<unsigned char> area;
    unsigned long length = 0;
    long status = ReadIdReply(IdMessage::Base, area, &length);
    if (status != kStatusOk) return status;
    return ParseIdMessage(area.data(), (long)length, pucCHMsg, puiCHMsgLen, pucPHMsg, puiPHMsgLen);
} catch (const std::exception&) {
    return kTelvaneFailed;
}

TELVANE_API long IdReadBaseFpMsg(unsigned char* pucCHMsg, unsigned long* puiCHMsgLen, unsigned char* pucPHMsg,
                                 unsigned long* puiPHMsgLen, unsigned char* pucFPMsg, unsigned long* puiFPMsgLen) try {
    BANNER("IdReadBaseFpMsg(pucCHMsg, puiCHMsgLen, pucPHMsg, puiPHMsgLen, pucFPMsg, puiFPMsgLen)");
    std::vector<unsigned char> area;
    unsigned long length = 0;
    long status = ReadIdReply(IdMessage::BaseWithFingerprint, area, &length);
    if (status != kStatusOk) return status;
    return ParseIdMessage(area.data(), (long)length, pucCHMsg, puiCHMsgLen, pucPHMsg, puiPHMsgLen, pucFPMsg,
                          puiFPMsgLen);
} catch (const std::exception&) {
    return kTelvaneFailed;
}

TELVANE_API long IdReadNewAppMsg(unsigned char* pucAppMsg, unsigned long* puiAppMsgLen) try {
    BANNER("IdReadNewAppMsg(pucAppMsg, puiAppMsgLen)");
    std::vector<unsigned char> area;
    unsigned long length = 0;
    long status = ReadIdReply(IdMessage::AppendedAddress, area, &length);
    if (status != kStatusOk) return status;
    return ParseIdAppendedAddress(area.data(), (long)length, pucAppMsg, puiAppMsgLen);
} catch (const std::exception&) {
    return kTelvaneFailed;
}
