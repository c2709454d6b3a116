/* An online transaction in two calls: the authorisation request cryptogram
 * (first GENERATE AC) with field 55 and the tag-store dump, then the issuer's
 * answer: EXTERNAL AUTHENTICATE, the second GENERATE AC and the issuer
 * script, with the script result in the DF31 form. The card stays powered
 * between the two calls. */
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "BankUtils.h"
#include "CardCommands.h"
#include "CardInfo.h"
#include "Field55.h"
#include "FrontLibrary.h"
#include "IccTrace.h"
#include "TagStore.h"
#include "Tlv.h"

extern "C" {
int Krwl_ARPC_GetScritp(unsigned char* data, int len, unsigned char* script, int* scriptLen, unsigned char* id);
int Krwl_R7q_Exec_MutiScript(int icType, unsigned char* tmpl, int len, int* count, int timeout);
}

namespace {

constexpr int kTimeOut = 20;
constexpr size_t kIssuerDataMax = 1024;

unsigned char CDOL1Buf[256];
unsigned char CDOL2Buf[256];
unsigned char gAIPAFLBuf[3];
unsigned char gACFormt80[kResponseSize];
unsigned char cardLockedState = 0;

std::vector<unsigned char> FromHex(const char* text, size_t maxBytes) {
    std::vector<unsigned char> bytes;
    for (size_t i = 0; text && text[i] && text[i + 1] && bytes.size() < maxBytes; i += 2) {
        const char pair[3] = {text[i], text[i + 1], '\0'};
        bytes.push_back((unsigned char)std::strtol(pair, nullptr, 16));
    }
    return bytes;
}

/* The value of a tag found depth first (lenient or strict); -1 when absent. */
int Find(unsigned char* data, int len, std::initializer_list<unsigned char> tag, unsigned char* out, int mode) {
    const std::vector<unsigned char> t(tag);
    int n = -1;
    FindTag(data, len, t.data(), int(t.size()), out, &n, mode);
    return n;
}

/* The tag-80 value of a GENERATE AC answer; -1 without one. */
int Tag80(unsigned char* resp, int respLen, unsigned char* value) {
    return Find(resp, respLen - 2 > 0 ? respLen - 2 : 0, {0x80}, value, 1);
}

/* CDOL data and the second-call GENERATE AC with a fresh unpredictable number. */
int GenerateAc(int p1, int cdolTag, unsigned char* resp, int* respLen, unsigned char* un) {
    Krwl_GetRandByte(un, 4);
    const std::string cdol = StoredValue(cdolTag);
    unsigned char data[kDolOutputSize] = {0};
    int dataLen = 0;
    if (Krwl_GetApduDataFromCDOL(reinterpret_cast<const unsigned char*>(cdol.data()), int(cdol.size()), un, data,
                                 &dataLen) != 0)
        dataLen = 0;
    return Krwl_R7q_ICC_Generate_Ac(ssICType, p1, data, dataLen, resp, respLen, kTimeOut);
}

/* Looks for 8C and 8D in the AFL's records: 0, or the failing exchange's code. */
int ReadCdols(const Application& app) {
    std::string cdol1 = StoredValue(0x8C), cdol2 = StoredValue(0x8D);
    if (!cdol1.empty() && !cdol2.empty()) return 0;
    cdol1.clear();
    cdol2.clear();
    for (int i = 0; i < app.aflCount && (cdol1.empty() || cdol2.empty()); ++i) {
        const unsigned char* entry = app.aipAfl + 2 + 4 * i;
        const int sfi = entry[0] >> 3;
        if (sfi < 1 || sfi > 10) continue;
        for (int record = entry[1]; record <= entry[2] && (cdol1.empty() || cdol2.empty()); ++record) {
            unsigned char resp[kResponseSize] = {0}, value[kResponseSize];
            int respLen = 0;
            const int r = Krwl_R7q_ICC_Comm_Read_Record(ssICType, record, sfi, resp, &respLen, kTimeOut);
            if (r < 0) return r;
            int n = Find(resp, respLen, {0x8C}, value, 1);
            if (n > 0 && cdol1.empty()) cdol1.assign(reinterpret_cast<char*>(value), size_t(n));
            n = Find(resp, respLen, {0x8D}, value, 1);
            if (n > 0 && cdol2.empty()) cdol2.assign(reinterpret_cast<char*>(value), size_t(n));
        }
    }
    StoreTagText(0x8C, cdol1);
    StoreTagText(0x8D, cdol2);
    return 0;
}

int GetArqc(int ICtype, const char* trData, const char* AID, std::string* field55, std::string* appData) {
    TraceInt("Krwl_ICRT_GetARQC ICtype = ", ICtype);
    TraceText("Krwl_ICRT_GetARQC trData = ", trData);
    TraceText("Krwl_ICRT_GetARQC AID = ", AID);
    std::memset(CDOL1Buf, 0, sizeof CDOL1Buf);
    std::memset(CDOL2Buf, 0, sizeof CDOL2Buf);
    cardLockedState = 0;
    Krwl_ParaseTrData(trData);
    int flag = 0;
    ssICType = Krwl_DoICType(ICtype, &flag);
    Application app;
    int result = 0;
    const int selection = SelectApplication(ssICType, AID, &app);
    if (selection == -7) {
        cardLockedState = 1;
        flag = 0;
        result = 10;
    } else if (selection != 0) {
        return selection - 10;
    }
    gAIPAFLBuf[0] = 2;
    std::memcpy(gAIPAFLBuf + 1, app.aipAfl, 2);
    const unsigned char tag9F13[2] = {0x9F, 0x13};
    if (Krwl_R7q_ICC_GetData(ssICType, tag9F13, EntryOfTag(0x9F13), kTimeOut) < 0) return -26;
    const int read = ReadCdols(app);
    if (read != 0) return read - 22;
    const std::string cdol1 = StoredValue(0x8C), cdol2 = StoredValue(0x8D);
    std::memcpy(CDOL1Buf, cdol1.data(), cdol1.size());
    std::memcpy(CDOL2Buf, cdol2.data(), cdol2.size());
    if (cdol1.empty()) return -24;
    unsigned char un[4], resp[kResponseSize] = {0}, value[kResponseSize];
    int respLen = 0;
    GenerateAc(flag == -1 ? 0x80 : 0x00, 0x8C, resp, &respLen, un);
    const int n = Tag80(resp, respLen, value);
    if (n < 11) return -25;
    gACFormt80[0] = (unsigned char)n;
    std::memcpy(gACFormt80 + 1, value, size_t(n));
    const unsigned char interface = (unsigned char)ssICType;
    StoreTagValue(0x0C, &interface, 1);
    StoreTagValue(0x0D, &cardLockedState, 1);
    *appData = TagStoreDump();
    std::vector<char> text(2 * size_t(n) + 256, 0);
    Krwl_Get55Data(text.data(), value, n, gAIPAFLBuf + 1, un);
    *field55 = text.data();
    TraceStoreHex("Krwl_ICRT_GetARQC trAppData = ", appData->c_str());
    TraceText("Krwl_ICRT_GetARQC field55 = ", field55->c_str());
    return result;
}

/* The script identifier text and the template value of the issuer data. */
struct IssuerScript {
    int kind = -1;  // 71, 72, or -1 without a template
    std::vector<unsigned char> value;
    unsigned char id[4] = {0};
};

IssuerScript FindScript(std::vector<unsigned char>& issuer) {
    IssuerScript s;
    s.value.assign(issuer.size() + 1, 0);
    int length = 0;
    s.kind = Krwl_ARPC_GetScritp(issuer.data(), int(issuer.size()), s.value.data(), &length, s.id);
    s.value.resize(size_t(length > 0 ? length : 0));
    return s;
}

/* How an issuer script ended: not run, a command failed, or all succeeded. */
enum class ScriptOutcome { NotRun = 0, Failed = 1, Succeeded = 2 };

/* "DF3105", then "00" for a script not run, else the outcome's digit and the
 * decimal count of commands that succeeded, then the identifier. */
std::string ScriptResultText(ScriptOutcome outcome, int succeeded, const unsigned char* id) {
    char text[48];
    if (outcome == ScriptOutcome::NotRun)
        std::snprintf(text, sizeof text, "DF310500%02X%02X%02X%02X", id[0], id[1], id[2], id[3]);
    else
        std::snprintf(text, sizeof text, "DF3105%d%d%02X%02X%02X%02X", int(outcome), succeeded, id[0], id[1], id[2],
                      id[3]);
    return text;
}

/* The issuer's answer: verify = true runs no script. */
int IssuerAnswer(bool verify, const char* trData, const char* ARPC, const char* trAppData, std::string* scriptResult,
                 std::string* field55) {
    TraceText("Krwl_ICRT_ARPCExeScript trData = ", trData);
    TraceText("Krwl_ICRT_ARPCExeScript ARPC = ", ARPC);
    TraceStoreHex("Krwl_ICRT_ARPCExeScript trAppData = ", trAppData ? trAppData : "");
    std::vector<unsigned char> dump = FromHex(trAppData, size_t(kResultTextSize));
    Krwl_R7q_ParseTagValue(dump.data(), int(dump.size()), 1);
    if (const std::string m = StoredValue(0x0C); !m.empty()) ssICType = (unsigned char)m[0];
    Krwl_ParaseTrData(trData);
    std::vector<unsigned char> issuer = FromHex(ARPC, kIssuerDataMax);
    IssuerScript script = verify ? IssuerScript{} : FindScript(issuer);
    int result = 0, succeeded = 0;
    ScriptOutcome outcome = ScriptOutcome::NotRun;
    unsigned char tag91[kIssuerDataMax], resp[kResponseSize] = {0};
    int respLen = 0;
    const int n91 = Find(issuer.data(), int(issuer.size()), {0x91}, tag91, 0);
    const int auth = n91 < 0 ? -1 : Krwl_R7q_External_Authenticate(ssICType, tag91, n91, resp, &respLen, kTimeOut);
    if (auth < 0) {
        result = -11005;
    } else if (verify && auth != kSwOk) {
        result = -26;
    } else {
        const std::string arc = n91 >= 10 ? std::string(reinterpret_cast<char*>(tag91) + 8, 2) : std::string();
        const bool approved = arc == "00" || arc == "10" || arc == "11";
        unsigned char un[4], value[kResponseSize];
        respLen = 0;
        const int sw = GenerateAc(approved ? 0x40 : 0x00, 0x8D, resp, &respLen, un);
        if (sw != kSwOk) {
            result = -27;
        } else {
            const int n = Tag80(resp, respLen, value);
            std::vector<char> text(2 * size_t(n > 0 ? n : 0) + 256, 0);
            if (n >= 11) Krwl_Get55Data(text.data(), value, n, nullptr, un);
            *field55 = text.data();
            if (!verify) {
                const unsigned char tag9F13[2] = {0x9F, 0x13};
                if (!approved) {
                    result = -26;
                } else if (script.kind < 0) {
                    result = -30;
                } else if (Krwl_R7q_ICC_GetData(ssICType, tag9F13, EntryOfTag(0x9F13), kTimeOut) != kSwOk) {
                    result = -28;
                } else {
                    const int r = Krwl_R7q_Exec_MutiScript(ssICType, script.value.data(), int(script.value.size()),
                                                           &succeeded, kTimeOut);
                    outcome = r == kSwOk ? ScriptOutcome::Succeeded : ScriptOutcome::Failed;
                    result = r == kSwOk ? 0 : -29;
                }
            }
        }
    }
    *scriptResult = verify ? "DF31050000000000" : ScriptResultText(outcome, succeeded, script.id);
    TraceInt("Krwl_ICRT_ARPCExeScript Poweroff = ", Krwl_R7q_ICC_Poweroff(ssICType, kTimeOut));
    TraceInt("Krwl_ICRT_ARPCExeScript nRet=", result);
    return result;
}

/* Copies the two texts of an operation (each far below the 40,960 bytes of
 * the collecting buffers) into the callers' buffers. */
void Hand(const std::string& a, char* outA, const std::string& b, char* outB) {
    std::memcpy(outA, a.c_str(), a.size() + 1);
    std::memcpy(outB, b.c_str(), b.size() + 1);
}

}  // namespace

CARDEON_API int Krwl_ARPC_GetScritp(unsigned char* data, int len, unsigned char* script, int* scriptLen,
                                    unsigned char* id) try {
    for (const unsigned char kind : {0x71, 0x72}) {
        const int n = Find(data, len, {kind}, script, 0);
        if (n < 0) continue;
        *scriptLen = n;
        unsigned char value[kIssuerDataMax];
        const int idLen = n > 0 ? Find(script, n, {0x9F, 0x18}, value, 0) : -1;
        if (idLen > 0) std::memcpy(id, value, size_t(idLen < 4 ? idLen : 4));
        return kind;
    }
    return -1;
} catch (const std::exception&) {
    return kFrontFailed;
}

CARDEON_API int Krwl_R7q_Exec_MutiScript(int icType, unsigned char* tmpl, int len, int* count, int timeout) try {
    *count = 0;
    unsigned char command[kIssuerDataMax];
    int n = Find(tmpl, len, {0x86}, command, 1);
    if (n < 0) return kSwOk;
    const unsigned char* found = static_cast<const unsigned char*>(memmem(tmpl, size_t(len), command, size_t(n)));
    long position = found ? long(found - tmpl) - 2 : -1;
    while (n >= 0 && position >= 0) {
        unsigned char resp[kResponseSize] = {0};
        int respLen = 0;
        const int sw = Krwl_R7q_Exec_Script(icType, command, n, resp, &respLen, timeout);
        if (sw != kSwOk) return sw;
        ++*count;
        position += 2 + n;
        if (position >= len) break;
        n = Find(tmpl + position, int(len - position), {0x86}, command, 1);
        if (n < 0) break;
        found = static_cast<const unsigned char*>(memmem(tmpl + position, size_t(len - position), command, size_t(n)));
        position = found ? long(found - tmpl) - 2 : -1;
    }
    return kSwOk;
} catch (const std::exception&) {
    return kFrontFailed;
}

CARDEON_API int Krwl_ICRT_GetARQC(int, int, int ICtype, const char* trData, const char* AID, char* field55,
                                  char* trAppData, int) try {
    std::string f55, appData;
    const int r = GetArqc(ICtype, trData, AID, &f55, &appData);
    Hand(f55, field55, appData, trAppData);
    return r;
} catch (const std::exception&) {
    return kFrontFailed;
}

CARDEON_API int Krwl_ICRT_ARPCExeScript(int, int, int, const char* trData, const char* ARPC, const char* trAppData,
                                        char* scriptResult, char* field55, int) try {
    std::string result, f55;
    const int r = IssuerAnswer(false, trData, ARPC, trAppData, &result, &f55);
    Hand(result, scriptResult, f55, field55);
    return r;
} catch (const std::exception&) {
    return kFrontFailed;
}

CARDEON_API int Krwl_ICRT_VerifyScript(int, int, int, const char* trData, const char* ARPC, const char* trAppData,
                                       char* scriptResult, char* field55, int) try {
    std::string result, f55;
    const int r = IssuerAnswer(true, trData, ARPC, trAppData, &result, &f55);
    Hand(result, scriptResult, f55, field55);
    return r;
} catch (const std::exception&) {
    return kFrontFailed;
}

CARDEON_API int IccGetARQC(int ICtype, const char* trData, const char* AID, char* field55, char* trAppData) try {
    return Krwl_ICRT_GetARQC(0, 1, ICtype, trData, AID, field55, trAppData, kTimeOut);
} catch (const std::exception&) {
    return kFrontFailed;
}

CARDEON_API int IccARPCExeScript(int ICtype, const char* trData, const char* ARPC, const char* trAppData,
                                 char* scriptResult, char* field55) try {
    return Krwl_ICRT_ARPCExeScript(0, 1, ICtype, trData, ARPC, trAppData, scriptResult, field55, kTimeOut);
} catch (const std::exception&) {
    return kFrontFailed;
}

/* Exported under its C++ name: int IccVerifyScript(int, const char*, const
 * char*, const char*, char*, char*). */
__attribute__((visibility("default"))) int IccVerifyScript(int ICtype, const char* trData, const char* ARPC,
                                                           const char* trAppData, char* scriptResult,
                                                           char* field55) {
    return Krwl_ICRT_VerifyScript(0, 1, ICtype, trData, ARPC, trAppData, scriptResult, field55, kTimeOut);
}
