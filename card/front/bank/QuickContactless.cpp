/* Contactless cards of the quick kind, whose application list is in the
 * proximity payment system environment and whose GET PROCESSING OPTIONS
 * answer carries the card data and the cryptogram: the card kind, the
 * letter read and the one-exchange cryptogram. Always on the contactless
 * interface. */
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>

#include "BankUtils.h"
#include "CardCommands.h"
#include "CardInfo.h"
#include "Field55.h"
#include "FrontLibrary.h"
#include "IccTrace.h"
#include "TagStore.h"
#include "TextCodec.h"
#include "Tlv.h"

namespace {

constexpr int kTimeOut = 20;
const char kProximityEnvironment[] = "00 A4 04 00 0E 32 50 41 59 2E 53 59 53 2E 44 44 46 30 31";

/* The identifier the environment names first; empty when it names none.
 * 0, -1 (power-on) or -2 (the environment's SELECT failed). */
int Start(std::basic_string<unsigned char>* aid) {
    int flag = 0;
    ssICType = Krwl_DoICType(1, &flag);
    if (Krwl_R7q_ICC_Poweron(ssICType, &ssICType, kTimeOut) < 0) return -1;
    unsigned char resp[kResponseSize] = {0};
    int respLen = 0;
    if (Krwl_R7q_APDUHexstr(ssICType, kProximityEnvironment, resp, &respLen, kTimeOut) != 0) return -2;
    unsigned char value[kResponseSize];
    int n = -1;
    const unsigned char tag4F = 0x4F;
    FindTag(resp, respLen, &tag4F, 1, value, &n, 1);
    aid->assign(value, size_t(n > 0 ? n : 0));
    return 0;
}

/* SELECT of the identifier and GET PROCESSING OPTIONS with the quick
 * constants and a fresh unpredictable number un: kSwOk with the answer, or
 * -4 when the identifier cannot be selected. */
int SelectAndProcess(const std::basic_string<unsigned char>& aid, unsigned char* un, unsigned char* resp,
                     int* respLen) {
    unsigned char answer[kResponseSize] = {0};
    int answerLen = 0;
    if (aid.empty() ||
        Krwl_R7q_ICC_Select_Aid(ssICType, aid.data(), int(aid.size()), answer, &answerLen, kTimeOut) != kSwOk)
        return -4;
    StoreTagText(0x4F, HexText(aid.data(), long(aid.size())));
    unsigned char pdol[kResponseSize], data[kDolOutputSize] = {0};
    int pdolLen = -1, dataLen = 0;
    const unsigned char tag9F38[2] = {0x9F, 0x38};
    FindTag(answer, answerLen, tag9F38, 2, pdol, &pdolLen, 1);
    Krwl_GetRandByte(un, 4);
    if (pdolLen < 1 || QGetApduDataFromCDOL(pdol, pdolLen, un, data, &dataLen) != 0) dataLen = 0;
    Krwl_R7q_ICC_SetGPO(ssICType, data, dataLen, resp, respLen, kTimeOut);
    return kSwOk;
}

/* Start and SelectAndProcess: 0 with the answer of GET PROCESSING OPTIONS,
 * else the failure: -1 (no card powered), -2, or -4 with the card still
 * powered. */
int OpenApplication(unsigned char* un, unsigned char* resp, int* respLen) {
    std::basic_string<unsigned char> aid;
    const int r = Start(&aid);
    if (r != 0) return r;
    return SelectAndProcess(aid, un, resp, respLen) == kSwOk ? 0 : -4;
}

/* The contents of the template (77, or 80) that a GET PROCESSING OPTIONS
 * answer holds before its status word, in either length form; empty when
 * the answer holds no such element. */
_Bytes TemplateContents(unsigned char* resp, int respLen) {
    _Bytes contents = {0, resp};
    _TlvData* list = nullptr;
    if (respLen > 2 && unpack_tlv_data(&list, resp, respLen - 2, 1) >= 1) contents = list[0].val;
    std::free(list);
    if (!contents.data) contents = {0, resp};
    return contents;
}

int CardType(char* out) {
    std::basic_string<unsigned char> aid;
    const int r = Start(&aid);
    if (r == -1) return r;
    Krwl_R7q_ICC_Poweroff(ssICType, kTimeOut);
    if (r != 0) return r;
    static const struct {
        unsigned char aid[8];
        const char* text;
    } kKinds[] = {{{0xA0, 0x00, 0x00, 0x03, 0x33, 0x01, 0x01, 0x01}, "借记卡"},
                  {{0xA0, 0x00, 0x00, 0x03, 0x33, 0x01, 0x01, 0x02}, "贷记卡"},
                  {{0xA0, 0x00, 0x00, 0x07, 0x90, 0x01, 0x05, 0x02}, "美国运通卡"}};
    std::string text = "未知类型卡";
    for (const auto& k : kKinds)
        if (aid.size() >= 8 && std::memcmp(aid.data(), k.aid, 8) == 0) text = k.text;
    const std::string gb = Gb18030(text);
    std::memcpy(out, gb.c_str(), gb.size() + 1);
    return 0;
}

/* The request's TagLetterList into out, then the power-off: result, or
 * kResultTooLong when the text does not fit. */
int WriteLetterList(const std::string& request, char* out, int result) {
    const std::string text = LetterList(request.c_str());
    TraceLetterList("QIccGetCardInfo infoBuf = ", text.c_str(), int(text.size()));
    const int copied = CopyResult(text, out, kResultTextSize);
    Krwl_R7q_ICC_Poweroff(ssICType, kTimeOut);
    return copied != 0 ? copied : result;
}

int CardInfo(const char* tagList, char* out) {
    ClearTagStore();
    ClearFoundLetters();
    initTagListValue();
    unsigned char resp[kResponseSize] = {0}, un[4];
    int respLen = 0;
    const int r = OpenApplication(un, resp, &respLen);
    if (r == -1 || r == -2) return r;
    const std::string request = tagList ? tagList : "";
    /* An application that cannot be selected still gets its letter list
     * (of what the store holds) before the card is powered off. */
    if (r == -4) return WriteLetterList(request, out, -4);
    const _Bytes contents = TemplateContents(resp, respLen);
    if (contents.size > 0) Krwl_R7q_ParseTagValue(contents.data, contents.size, 1);
    const std::string afl = StoredValue(0x94);
    bool early = false;
    for (size_t i = 0; i + 4 <= afl.size() && !early; i += 4) {
        const int sfi = (unsigned char)afl[i] >> 3;
        if (sfi < 1 || sfi > 10) continue;
        for (int record = (unsigned char)afl[i + 1]; record <= (unsigned char)afl[i + 2] && !early; ++record) {
            unsigned char rec[kResponseSize] = {0};
            int recLen = 0;
            if (Krwl_R7q_ICC_Comm_Read_Record(ssICType, record, sfi, rec, &recLen, kTimeOut) != kSwOk) continue;
            Krwl_R7q_ParseTagValue(rec, recLen, 1);
            early = Krwl_IsAllFindTagList(request.c_str()) == 0;
        }
    }
    if (!early) ReadLettersByGetData(request);
    return WriteLetterList(request, out, 0);
}

int Arqc(const char* trData, char* field55, char* gpoHex) {
    Krwl_ParaseTrData(trData);
    unsigned char resp[kResponseSize] = {0}, un[4];
    int respLen = 0;
    const int r = OpenApplication(un, resp, &respLen);
    if (r == -4) Krwl_R7q_ICC_Poweroff(ssICType, kTimeOut);
    if (r != 0) return r;
    const _Bytes contents = TemplateContents(resp, respLen);
    if (contents.size > 0) Krwl_R7q_ParseTagValue(contents.data, contents.size, 1);
    const std::string hex = HexText(contents.data, contents.size);
    std::memcpy(gpoHex, hex.c_str(), hex.size() + 1);
    TraceBytes("QIccGetARQC GPO = ", contents.data, contents.size);
    QGet55Data(field55, un);
    Krwl_R7q_ICC_Poweroff(ssICType, kTimeOut);
    return 0;
}

}  // namespace

CARDEON_API int QIccGetCardType(char* CardType_) try {
    return CardType(CardType_);
} catch (const std::exception&) {
    return kFrontFailed;
}
CARDEON_API int QIccGetCardInfo(const char* tagList, char* infoBuf) try {
    return CardInfo(tagList, infoBuf);
} catch (const std::exception&) {
    return kFrontFailed;
}
CARDEON_API int QIccGetARQC(const char* trData, char* field55, char* gpoHex) try {
    return Arqc(trData, field55, gpoHex);
} catch (const std::exception&) {
    return kFrontFailed;
}
