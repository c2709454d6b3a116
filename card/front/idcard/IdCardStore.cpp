#include "IdCardStore.h"

#include <cstring>

#include "TextCodec.h"

unsigned char pucCHMsg[kIdMessagePartMax];
long puiCHMsgLen = 0;
unsigned char pucPHMsg[kIdMessagePartMax];
long puiPHMsgLen = 0;
unsigned char pucFPMsg[kIdMessagePartMax];
long puiFPMsgLen = 0;
unsigned char IdCardType = 0;
unsigned char NeedEncoding = 0;

void ClearIdCardStore() {
    std::memset(pucCHMsg, 0, sizeof pucCHMsg);
    std::memset(pucPHMsg, 0, sizeof pucPHMsg);
    std::memset(pucFPMsg, 0, sizeof pucFPMsg);
    puiCHMsgLen = puiPHMsgLen = puiFPMsgLen = 0;
    IdCardType = 0;
}

unsigned char CardKindOfText() {
    if (pucCHMsg[kKindByte] == 'I') return 2;
    if (pucCHMsg[kKindByte] == 'J') return 3;
    return 1;
}

/* One field of the text message in the encoding of the last read, its
 * filling blanks removed; -1 before any read has chosen an encoding. */
CARDEON_API int GetInfo(const unsigned char* Raw, long Len, unsigned char* Out) {
    const char* in = reinterpret_cast<const char*>(Raw);
    char* out = reinterpret_cast<char*>(Out);
    switch (NeedEncoding) {
    case 2:
        if (Len > 0) std::memcpy(out, in, size_t(Len));
        UnicodeTrimStr(out);
        return 0;
    case 3:
        UnicodeToUTF8(in, Len, out);
        GbkTrimStr(out);
        return 0;
    case 1:
        UnicodeToGBK(in, Len, out);
        GbkTrimStr(out);
        return 0;
    default:
        return -1;
    }
}

CARDEON_API int IdCardGetRawInfo(unsigned char* CH, long* CHLen, unsigned char* PH, long* PHLen, unsigned char* FP,
                                 long* FPLen) {
    std::memcpy(CH, pucCHMsg, size_t(puiCHMsgLen));
    std::memcpy(PH, pucPHMsg, size_t(puiPHMsgLen));
    std::memcpy(FP, pucFPMsg, size_t(puiFPMsgLen));
    *CHLen = puiCHMsgLen;
    *PHLen = puiPHMsgLen;
    *FPLen = puiFPMsgLen;
    return 0;
}
