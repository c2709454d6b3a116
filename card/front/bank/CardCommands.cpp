#include "CardCommands.h"

#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "FrontLibrary.h"
#include "IccTrace.h"
#include "SSSEFunction.h"
#include "TagStore.h"
#include "Tlv.h"

extern "C" {
long CpuPowerOn(int Slot, unsigned char* ATRS, long* ATRSLen);
long CpuApdu(int Slot, long SendApduLen, const unsigned char* SendApdu, unsigned char* RecvApdu, long* RecvApduLen);
long CpuPowerOff(int Slot);
long AscToHex(const char* Hex, long Len, unsigned char* Out);
}

int ssICType = 0;

namespace {

unsigned char ConvertR7qSlotNo(int icType) {
    if (icType == kContact) return 1;
    if (icType == kContactless) return 'A';
    return 0xFF;
}

/* The result of an exchange whose answer does not fit the caller's buffer:
 * the protocol library's "reply not as expected". */
constexpr int kAnswerTooLong = -1;

/* Room for whatever one call of the protocol library may write: it is not
 * told a size. */
std::vector<unsigned char> ReplyArea() { return std::vector<unsigned char>(size_t(kProtocolReplyMax), 0); }

/* One exchange through the forwarder into resp, which holds capacity bytes;
 * a longer answer is refused. */
int Exchange(int icType, const unsigned char* cmd, int len, unsigned char* resp, int capacity, int* respLen) {
    std::vector<unsigned char> answer = ReplyArea();
    long n = 0;
    *respLen = 0;
    TraceCommand("Krwl_R7q_APDUBuf cApduBuf=", cmd, len);
    const long r = CpuApdu(ConvertR7qSlotNo(icType), len, cmd, answer.data(), &n);
    if (r != 0) {
        TraceInt("Krwl_R7q_APDUBuf nRet=", int(r));
        return int(r);
    }
    if (n < 0 || n > capacity) {
        TraceInt("Krwl_R7q_APDUBuf answer refused, length ", int(n));
        return kAnswerTooLong;
    }
    std::memcpy(resp, answer.data(), size_t(n));
    *respLen = int(n);
    TraceAnswer("Krwl_R7q_APDUBuf cRespBuf=", resp, int(n));
    return 0;
}

/* Power-on of one slot; the answer to reset is dropped. */
long PowerOn(int slot) {
    std::vector<unsigned char> atr = ReplyArea();
    long atrLen = 0;
    return CpuPowerOn(slot, atr.data(), &atrLen);
}

int CommandResult(int r, const unsigned char* resp, int respLen) { return r == 0 ? StatusWord(resp, respLen) : r; }

}  // namespace

int StatusWord(const unsigned char* resp, int respLen) {
    return respLen >= 2 ? resp[respLen - 2] << 8 | resp[respLen - 1] : 0;
}

CARDEON_API int Krwl_R7q_ICC_Poweron(int icType, int* icOut, int) try {
    TraceInt("Krwl_R7q_ICC_Poweron icType = ", icType);
    if (icType == kContact || icType == kContactless) {
        const long r = PowerOn(ConvertR7qSlotNo(icType));
        if (r == 0) *icOut = icType;
        return r == 0 ? icType : int(r);
    }
    if (icType != kEitherInterface) return icType;
    if (PowerOn(1) == 0) {
        *icOut = kContact;
        return kContact;
    }
    const long r = PowerOn('A');
    if (r == 0) *icOut = kContactless;
    return r == 0 ? kContactless : int(r);
} catch (const std::exception&) {
    return kFrontFailed;
}

CARDEON_API int Krwl_R7q_ICC_Poweroff(int icType, int) { return int(CpuPowerOff(ConvertR7qSlotNo(icType))); }

CARDEON_API int Krwl_R7q_APDUBuf(int icType, const unsigned char* cmd, int len, unsigned char* resp, int* respLen,
                                 int) try {
    *respLen = 0;
    if (len < 0 || len > kCommandMax) return -2;
    unsigned char work[kCommandMax] = {0};
    std::memcpy(work, cmd, size_t(len));
    int r = Exchange(icType, work, len, resp, kResponseSize, respLen);
    if (r != 0 || *respLen < 2) return r;
    const unsigned char sw1 = resp[*respLen - 2], sw2 = resp[*respLen - 1];
    if (sw1 == 0x61) {
        const unsigned char getResponse[5] = {0x00, 0xC0, 0x00, 0x00, sw2};
        std::memcpy(work, getResponse, 5);
        return Exchange(icType, work, 5, resp, kResponseSize, respLen);
    }
    if (sw1 == 0x6C) {
        work[4] = sw2;
        return Exchange(icType, work, 5, resp, kResponseSize, respLen);
    }
    return 0;
} catch (const std::exception&) {
    return kFrontFailed;
}

CARDEON_API int Krwl_R7q_APDUHexstr(int icType, const char* hex, unsigned char* resp, int* respLen, int timeout) try {
    char text[1024] = {0};
    std::strncpy(text, hex ? hex : "", sizeof text - 1);
    str_replace(text, " ", "", 0);
    unsigned char cmd[kCommandMax] = {0};
    const int len = int(std::strlen(text) / 2);
    AscToHex(text, len, cmd);
    return Krwl_R7q_APDUBuf(icType, cmd, len, resp, respLen, timeout);
} catch (const std::exception&) {
    return kFrontFailed;
}

CARDEON_API int Krwl_R7q_ICC_APDULcData(int icType, const unsigned char* header, const unsigned char* data, int lc,
                                        unsigned char* resp, int* respLen, int timeout) try {
    if (lc < 0) return -1;
    if (lc > 255) return -2;
    unsigned char cmd[kCommandMax] = {0};
    std::memcpy(cmd, header, 4);
    cmd[4] = (unsigned char)lc;
    if (lc > 0) std::memcpy(cmd + 5, data, size_t(lc));
    TraceCommand("Krwl_R7q_ICC_APDULcData cApduBuf=", cmd, lc + 5);
    const int r = Krwl_R7q_APDUBuf(icType, cmd, lc + 5, resp, respLen, timeout);
    return CommandResult(r, resp, *respLen);
} catch (const std::exception&) {
    return kFrontFailed;
}

CARDEON_API int Krwl_R7q_ICC_Comm_Read_Record(int icType, int record, int sfi, unsigned char* resp, int* respLen,
                                              int timeout) try {
    const unsigned char cmd[5] = {0x00, 0xB2, (unsigned char)record, (unsigned char)(sfi * 8 + 4), 0x00};
    const int r = Krwl_R7q_APDUBuf(icType, cmd, 5, resp, respLen, timeout);
    return CommandResult(r, resp, *respLen);
} catch (const std::exception&) {
    return kFrontFailed;
}

CARDEON_API int Krwl_R7q_ICC_Select_Aid(int icType, const unsigned char* aid, int len, unsigned char* resp,
                                        int* respLen, int timeout) try {
    const unsigned char header[4] = {0x00, 0xA4, 0x04, 0x00};
    return Krwl_R7q_ICC_APDULcData(icType, header, aid, len, resp, respLen, timeout);
} catch (const std::exception&) {
    return kFrontFailed;
}

CARDEON_API int Krwl_R7q_ICC_SetGPO(int icType, const unsigned char* pdolData, int n, unsigned char* resp,
                                    int* respLen, int timeout) try {
    if (n < 0 || n > 253) return -2;
    unsigned char data[256] = {0x83, (unsigned char)n};
    if (n > 0) std::memcpy(data + 2, pdolData, size_t(n));
    const unsigned char header[4] = {0x80, 0xA8, 0x00, 0x00};
    return Krwl_R7q_ICC_APDULcData(icType, header, data, n + 2, resp, respLen, timeout);
} catch (const std::exception&) {
    return kFrontFailed;
}

CARDEON_API int Krwl_R7q_ICC_Generate_Ac(int icType, int p1, const unsigned char* cdolData, int len,
                                         unsigned char* resp, int* respLen, int timeout) try {
    const unsigned char header[4] = {0x80, 0xAE, (unsigned char)p1, 0x00};
    return Krwl_R7q_ICC_APDULcData(icType, header, cdolData, len, resp, respLen, timeout);
} catch (const std::exception&) {
    return kFrontFailed;
}

CARDEON_API int Krwl_R7q_External_Authenticate(int icType, const unsigned char* data, int len, unsigned char* resp,
                                               int* respLen, int timeout) try {
    const unsigned char header[4] = {0x00, 0x82, 0x00, 0x00};
    return Krwl_R7q_ICC_APDULcData(icType, header, data, len, resp, respLen, timeout);
} catch (const std::exception&) {
    return kFrontFailed;
}

CARDEON_API int Krwl_R7q_Put_Data(int icType, const unsigned char* tag, const unsigned char* data, int len,
                                  unsigned char* resp, int* respLen, int timeout) try {
    const unsigned char header[4] = {0x04, 0xDA, tag[0], tag[1]};
    return Krwl_R7q_ICC_APDULcData(icType, header, data, len, resp, respLen, timeout);
} catch (const std::exception&) {
    return kFrontFailed;
}

CARDEON_API int Krwl_R7q_Exec_Script(int icType, const unsigned char* cmd, int len, unsigned char* resp,
                                     int* respLen, int timeout) try {
    if (len < 4) return -1;
    const int r = Krwl_R7q_APDUBuf(icType, cmd, len, resp, respLen, timeout);
    return CommandResult(r, resp, *respLen);
} catch (const std::exception&) {
    return kFrontFailed;
}

CARDEON_API int Krwl_R7q_ICC_GetData(int icType, const unsigned char* tag, unsigned char* out, int timeout) try {
    const unsigned char cmd[5] = {0x80, 0xCA, tag[0], tag[1], 0x00};
    unsigned char resp[kResponseSize] = {0};
    int respLen = 0;
    const int exchange = Krwl_R7q_APDUBuf(icType, cmd, 5, resp, &respLen, timeout);
    const int r = CommandResult(exchange, resp, respLen);
    if (r != kSwOk) return r;
    const int tagNumber = tag[0] << 8 | tag[1];
    const unsigned char tagBytes[2] = {tag[0], tag[1]};
    const int tagSize = tag[0] ? 2 : 1;
    unsigned char value[kResponseSize] = {0};
    int valueLen = -1;
    FindTag(resp, respLen - 2, tagSize == 2 ? tagBytes : tagBytes + 1, tagSize, value, &valueLen, 1);
    if (valueLen < 0) return -1;
    const bool hex = tagNumber == 0x9F13 || tagNumber == 0x9F6D || tagNumber == 0x9F77 || tagNumber == 0x9F78 ||
                     tagNumber == 0x9F79;
    if (hex) {
        const std::string text = HexText(value, valueLen);
        if (text.size() > size_t(kMaxStoredValue)) return -1;
        out[0] = (unsigned char)text.size();
        std::memcpy(out + 1, text.data(), text.size());
    } else {
        if (valueLen > kMaxStoredValue) return -1;
        out[0] = (unsigned char)valueLen;
        std::memcpy(out + 1, value, size_t(valueLen));
    }
    return kSwOk;
} catch (const std::exception&) {
    return kFrontFailed;
}
