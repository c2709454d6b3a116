/* Exported functions whose work is the same in both variants: a banner, the
 * argument checks and one command of the variant's command layer. */
#include "DeviceApi.h"
#include "Library.h"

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

TELVANE_API long M1WriteBlock(unsigned char BlockAddr, long BlockDataLen, const unsigned char* BlockData) {
    BANNER("M1WriteBlock(BlockAddr = %d, BlockDataLen = %ld, BlockData)", BlockAddr, BlockDataLen);
    DUMP_MASKED("BlockData = ", BlockDataLen);
    if (BlockAddr > 63 || BlockDataLen != 16) return -2;
    return Result(mM1WriteBlock(BlockAddr, BlockDataLen, BlockData));
}
