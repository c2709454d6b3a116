#include "CardInfo.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <exception>

#include "BankUtils.h"
#include "CardCommands.h"
#include "FrontLibrary.h"
#include "IccTrace.h"
#include "TagStore.h"
#include "Tlv.h"

extern "C" long AscToHex(const char* Hex, long Len, unsigned char* Out);

namespace {

const unsigned char kBuiltInAid[8] = {0xA0, 0x00, 0x00, 0x03, 0x33, 0x01, 0x01, 0x01};
const char kPaymentSystemEnvironment[] = "00 A4 04 00 0E 31 50 41 59 2E 53 59 53 2E 44 44 46 30 31";
const unsigned char kContactStandardPDOL[9] = {0x9F, 0x7A, 0x01, 0x9F, 0x02, 0x06, 0x5F, 0x2A, 0x02};
constexpr int kBlockedSelection = -7;
constexpr int kTimeOut = 20;

/* The value of tag (1 or 2 bytes) found depth first in data; -1 when absent. */
int Find(unsigned char* data, int len, const unsigned char* tag, int tagSize, unsigned char* out) {
    int n = -1;
    FindTag(data, len, tag, tagSize, out, &n, 1);
    return n;
}

/* The first 4F of the directory's records, or an empty identifier. */
std::basic_string<unsigned char> DirectoryAid(int sfi) {
    for (int record = 1; record < 256; ++record) {
        unsigned char resp[kResponseSize] = {0};
        int respLen = 0;
        if (Krwl_R7q_ICC_Comm_Read_Record(ssICType, record, sfi, resp, &respLen, kTimeOut) != kSwOk) break;
        unsigned char aid[kResponseSize];
        const unsigned char tag4F = 0x4F;
        const int n = Find(resp, respLen, &tag4F, 1, aid);
        if (n > 0) return std::basic_string<unsigned char>(aid, size_t(n));
    }
    return {};
}

/* Copies a found value into an output of kAipAflSize bytes. */
void Keep(unsigned char* answer, int answerLen, const unsigned char* tag, unsigned char* out, int* outLen) {
    unsigned char value[kResponseSize];
    const int n = Find(answer, answerLen, tag, 2, value);
    if (n > 0 && n <= kAipAflSize) {
        std::memcpy(out, value, size_t(n));
        *outLen = n;
    }
}

}  // namespace

int SelectApplication(int icType, const char* AID, Application* app) {
    *app = Application{};
    unsigned char un[4];
    Krwl_GetRandByte(un, 4);
    if (Krwl_R7q_ICC_Poweron(icType, &ssICType, kTimeOut) < 0) return -1;
    const std::string aidText = AID ? AID : "";
    std::basic_string<unsigned char> aid(kBuiltInAid, sizeof kBuiltInAid);
    if (aidText.size() >= 2) {
        aid.assign(aidText.size() / 2, 0);
        AscToHex(aidText.c_str(), long(aid.size()), aid.data());
    }
    unsigned char answer[kResponseSize] = {0};
    int answerLen = 0;
    bool blocked = false, directoryTried = false;
    unsigned char pdolData[kDolOutputSize] = {0};
    int pdolLen = 0;
    for (;;) {
        answerLen = 0;
        const int sw = Krwl_R7q_ICC_Select_Aid(ssICType, aid.data(), int(aid.size()), answer, &answerLen, kTimeOut);
        if (sw == kSwOk) break;
        if (sw == kSwBlocked) {
            blocked = true;
            break;
        }
        if (!aidText.empty() || directoryTried) return -4;
        directoryTried = true;
        int pseLen = 0;
        if (Krwl_R7q_APDUHexstr(ssICType, kPaymentSystemEnvironment, answer, &pseLen, kTimeOut) != 0) return -2;
        unsigned char sfi[kResponseSize];
        const unsigned char tag88 = 0x88;
        if (Find(answer, pseLen, &tag88, 1, sfi) < 1) {
            aid.assign(kBuiltInAid, sizeof kBuiltInAid);
            continue;
        }
        aid = DirectoryAid(sfi[0]);
        if (aid.empty()) return -4;
    }
    bool selected = true;
    if (blocked && ssICType != kContactless) {
        const unsigned char getResponse[5] = {0x00, 0xC0, 0x00, 0x00, 0x00};
        unsigned char again[kResponseSize] = {0};
        int againLen = 0;
        if (Krwl_R7q_APDUBuf(ssICType, getResponse, 5, again, &againLen, kTimeOut) == 0 &&
            StatusWord(again, againLen) == kSwOk) {
            std::memcpy(answer, again, size_t(againLen));
            answerLen = againLen;
        } else {
            selected = false;
            Krwl_GetApduDataFromCDOL(kContactStandardPDOL, sizeof kContactStandardPDOL, un, pdolData, &pdolLen);
        }
    }
    if (selected) {
        StoreTagText(0x4F, HexText(aid.data(), long(aid.size())));
        unsigned char pdol[kResponseSize];
        const unsigned char tag9F38[2] = {0x9F, 0x38}, tag9F4D[2] = {0x9F, 0x4D}, tagDF4D[2] = {0xDF, 0x4D};
        const int n = Find(answer, answerLen, tag9F38, 2, pdol);
        if (n > 0 && Krwl_GetApduDataFromCDOL(pdol, n, un, pdolData, &pdolLen) != 0) pdolLen = 0;
        Keep(answer, answerLen, tag9F4D, app->logEntry, &app->logEntryLen);
        Keep(answer, answerLen, tagDF4D, app->loadLogEntry, &app->loadLogEntryLen);
    }
    answerLen = 0;
    if (Krwl_R7q_ICC_SetGPO(ssICType, pdolData, pdolLen, answer, &answerLen, kTimeOut) == kSwOk) {
        unsigned char value[kResponseSize];
        const unsigned char tag80 = 0x80;
        const int n = Find(answer, answerLen - 2, &tag80, 1, value);
        if (n < 0 || n > kAipAflSize) return -6;
        std::memcpy(app->aipAfl, value, size_t(n));
        app->aflCount = n >= 2 ? (n - 2) / 4 : 0;
        StoreTagText(0x82, HexText(value, n >= 2 ? 2 : n));
    }
    return blocked ? kBlockedSelection : 0;
}

CARDEON_API int Krwl_R7q_InitICCardApp(int, int icType, const char* AID, unsigned char* aipAfl, int* aflCount,
                                       unsigned char* logEntry, int* logEntryLen, unsigned char* loadLogEntry,
                                       int* loadLogEntryLen) try {
    Application app;
    const int r = SelectApplication(icType, AID, &app);
    std::memcpy(aipAfl, app.aipAfl, sizeof app.aipAfl);
    std::memcpy(logEntry, app.logEntry, sizeof app.logEntry);
    std::memcpy(loadLogEntry, app.loadLogEntry, sizeof app.loadLogEntry);
    *aflCount = app.aflCount;
    *logEntryLen = app.logEntryLen;
    *loadLogEntryLen = app.loadLogEntryLen;
    return r;
} catch (const std::exception&) {
    return kFrontFailed;
}

CARDEON_API int Krwl_DoICType(int ICtype, int* flag) {
    switch (ICtype) {
    case 0: *flag = -1; return kContact;
    case 1: *flag = -1; return kContactless;
    case 2: *flag = -1; return kEitherInterface;
    case 20: *flag = 0; return 1;
    case 21: *flag = 0; return kContactless;
    case 22: *flag = 0; return kContact;
    default: return kContact;
    }
}

CARDEON_API int Krwl_IsAllFindTagList(const char* tagList) {
    for (const char* c = tagList ? tagList : ""; *c; ++c)
        if (gFindedTagList.find(*c) == std::string::npos) return -1;
    return 0;
}

std::string LetterList(const char* tagList) {
    std::string text;
    for (const char* c = tagList ? tagList : ""; *c; ++c) {
        const int place = Krwl_R7q_GetTagListIndex(*c);
        const unsigned char* entry = place >= 0 ? gTagListValue[place] : nullptr;
        const int n = entry ? entry[0] : 0;
        char head[8];
        std::snprintf(head, sizeof head, "%c%03d", *c, n);
        text += head;
        if (n > 0) text.append(reinterpret_cast<const char*>(entry + 1), size_t(n));
    }
    return text;
}

int CopyResult(const std::string& text, char* out, size_t capacity) {
    if (text.size() + 1 > capacity) return kResultTooLong;
    std::memcpy(out, text.data(), text.size());
    out[text.size()] = '\0';
    return 0;
}

namespace {

/* The reading engine; *text the TagLetterList. */
int ReadCardInfo(int ICtype, const char* AID, const char* tagList, std::string* text) {
    int flag = 0;
    ssICType = Krwl_DoICType(ICtype, &flag);
    TraceText("libso ver ", "20151203");
    TraceInt("Krwl_ICRT_GetICCInfo ICtype = ", ICtype);
    TraceText("Krwl_ICRT_GetICCInfo AID = ", AID);
    TraceText("Krwl_ICRT_GetICCInfo tagList = ", tagList);
    ClearTagStore();
    ClearFoundLetters();
    initTagListValue();
    Application app;
    const int selection = SelectApplication(ssICType, AID, &app);
    int result = selection == kBlockedSelection ? 10 : selection == 0 ? 0 : selection - 10;
    if (result == 0 || result == 10) {
        const std::string request = tagList ? tagList : "";
        ReadLettersByGetData(request);
        auto done = [&] {
            return Krwl_IsAllFindTagList(request.c_str()) == 0 && EntryOfTag(0x8C)[0] && EntryOfTag(0x8D)[0];
        };
        bool stop = false;
        for (int i = 0; i < app.aflCount && !stop; ++i) {
            const unsigned char* entry = app.aipAfl + 2 + 4 * i;
            const int sfi = entry[0] >> 3;
            if (sfi >= 11) continue;
            for (int record = entry[1]; record <= entry[2] && !stop; ++record) {
                unsigned char resp[kResponseSize] = {0};
                int respLen = 0;
                if (Krwl_R7q_ICC_Comm_Read_Record(ssICType, record, sfi, resp, &respLen, kTimeOut) != kSwOk) continue;
                Krwl_R7q_ParseTagValue(resp, respLen, 1);
                stop = done();
            }
        }
        *text = LetterList(request.c_str());
        if (text->size() + 1 > size_t(kResultTextSize)) {
            text->clear();
            result = kResultTooLong;
        }
        TraceLetterList("Krwl_ICRT_GetICCInfo infoBuf = ", text->c_str(), int(text->size()));
    }
    TraceInt("Krwl_ICRT_GetICCInfo Poweroff = ", Krwl_R7q_ICC_Poweroff(ssICType, kTimeOut));
    TraceInt("Krwl_ICRT_GetICCInfo nRet=", result);
    return result;
}

}  // namespace

void ReadLettersByGetData(const std::string& request) {
    for (char letter : request) {
        const int place = Krwl_R7q_GetTagListIndex(letter);
        const int tag = place < 0 ? 0 : gApduTagList[place];
        if (tag != 0x9F77 && tag != 0x9F78 && tag != 0x9F79) continue;
        const unsigned char bytes[2] = {(unsigned char)(tag >> 8), (unsigned char)tag};
        Krwl_R7q_ICC_GetData(ssICType, bytes, gTagListValue[place], kTimeOut);
        AddFoundLetter(letter);
    }
}

CARDEON_API int Krwl_ICRT_GetICCInfo(int, int, int ICtype, const char* AID, const char* tagList, char* infoBuf,
                                     int) try {
    std::string text;
    const int r = ReadCardInfo(ICtype, AID, tagList, &text);
    std::memcpy(infoBuf, text.data(), text.size());
    infoBuf[text.size()] = '\0';
    return r;
} catch (const std::exception&) {
    return kFrontFailed;
}

/* infoBuf must hold the whole text (with its terminator); raw values may
 * hold zero bytes, so the text is copied by its length, not to its first
 * zero byte. */
CARDEON_API int IccGetCardInfo(int ICtype, const char* AID, const char* tagList, char* infoBuf) try {
    std::string text;
    const int r = ReadCardInfo(ICtype, AID, tagList, &text);
    std::memcpy(infoBuf, text.data(), text.size());
    infoBuf[text.size()] = '\0';
    return r;
} catch (const std::exception&) {
    return kFrontFailed;
}

CARDEON_API int Krwl_GetBankCardInfo(int, const char* cardTypes, const char* AID, const char* tagList,
                                     char* infoBuf, int timeout) try {
    infoBuf[0] = '\0';
    const std::time_t start = std::time(nullptr);
    std::string text;
    char found = 0;
    while (!found && std::time(nullptr) - start < timeout) {
        for (const char* t = cardTypes ? cardTypes : ""; *t && !found; ++t) {
            if (*t != '0' && *t != '1') continue;
            if (ReadCardInfo(*t - '0', AID, tagList, &text) == 0) found = *t;
        }
        if (!found) usleep(200 * 1000);
    }
    if (!found) return -10010;
    if (tagList && std::strchr(tagList, 'X') && !text.empty()) {
        for (size_t at; (at = text.find("X000")) != std::string::npos;) text.erase(at, 4);
        text += std::string("X001") + found;
    }
    std::memcpy(infoBuf, text.data(), text.size());
    infoBuf[text.size()] = '\0';
    return 0;
} catch (const std::exception&) {
    return kFrontFailed;
}

CARDEON_API int Krwl_DoTermType(int type) {
    if (type == 1 || type == 4 || type == 5) return 1;
    if (type == 2) return 3;
    if (type == 3) return 4;
    return 0;
}
