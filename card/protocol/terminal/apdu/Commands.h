/* Command layer of the APDU variant: the terminal's 5-byte command headers
 * and the exchange of one command into the shared reply area. */
#ifndef TELVANE_APDU_COMMANDS_H
#define TELVANE_APDU_COMMANDS_H

#include "ProtocolTransmit.h"

/* The last reply's status words, the calling thread's own (as the reply area). */
extern thread_local long gStatusWords;

ProtocolTransmit* Transmit();

namespace cmd {

constexpr long kOk = 0x9000;
constexpr unsigned long kDefaultTimeOut = 3000;

/* A command header; P1 and P2 are patched per call on a copy. */
struct Header {
    unsigned char bytes[5];
};

extern const Header CMD_SelectSlot, CMD_PowerOnOROff, CMD_Reset, CMD_GetResetInfo, CMD_GetFirmwareVersion,
    CMD_GetVersion, CMD_SetUserData, CMD_GetUserData, CMD_M1_Authentication, CMD_M1_ReadBinaryBlocks,
    CMD_M1_UpdateBinaryBlocks, CMD_ID2_GetInfo, CMD_ID2_GetExtraInfo, CMD_ID2_GetManageNO, CMD_ID2_GetSAMStatus,
    CMD_ID2_GetSAMNO, CMD_ID2_GetInfoAndFpMsg, CMD_MAG_SetWorkMode, CMD_MAG_GetTrackData, CMD_QR_SetTimeOut,
    CMD_QR_GetQrData;

/* One exchange into the shared reply area: the transport's negative code or
 * the status word. header null sends the data as a raw card APDU. */
long Run(const unsigned char* header, const unsigned char* data, long length, unsigned long timeOut,
         long capacity = kMaxApduReply);
/* Run, then on 0x9000 copy the reply data (and its length when asked). */
long Copy(const unsigned char* header, unsigned char* out, unsigned long* outLength, long capacity,
          unsigned long timeOut = kDefaultTimeOut, const unsigned char* data = nullptr, long length = 0);

/* Commands that the exported functions run into areas of their own size:
 * the version text and the SAM id are cut to it, the other replies refused
 * when they do not fit. */
long GetFirmwareVersion(char* text, long capacity);
long GetCardATRS(unsigned char* out, unsigned long* outLength, long capacity);
long SamGetId(unsigned char* out, unsigned long* outLength, long capacity);
long IdRead(const Header& header, unsigned long timeOut, unsigned char* out, unsigned long* outLength,
            long capacity);
long MagGetTrackData(unsigned char* out, unsigned long* outLength, long capacity);
long QrGetQrData(unsigned char* out, unsigned long* outLength, long capacity);
long GetSSCardDriverSn(unsigned char* out, unsigned long* outLength, long capacity);

}  // namespace cmd

#endif
