/* The basic information of a social-security card: iReadCardBas with the
 * PSAM, and the two steps of the same read with an outside security module
 * (iReadCardBas_HSM_Step1, SsseReadCardBas_HSM_Step1, iReadCardBas_HSM_Step2). */
#include <cstring>
#include <exception>

#include "SSCardDriver.h"
#include "SsLog.h"

namespace {

const char kParameterError[] = "（发给动态库的）命令参数错";

/* The records of the information text. */
struct BasicRecords {
    unsigned char id[16] = {}, version[4] = {}, issue[4] = {}, expiry[4] = {}, number[9] = {};
    unsigned char ssn[18] = {}, name[30] = {}, more[20] = {};
};

/* One record's value (at most len bytes) into value; false when refused. */
bool ReadTag(unsigned char tag, unsigned char len, unsigned char* value, ss::Reply& r) {
    ss::ReadRecord(tag, len, r);
    if (!r.Ok()) return false;
    long n = r.DataLength() - 2;
    if (n > len) n = len;
    if (n > 0) std::memcpy(value, r.data + 2, size_t(n));
    return true;
}

std::string Text(const unsigned char* p, size_t n) {
    return std::string(reinterpret_cast<const char*>(p), strnlen(reinterpret_cast<const char*>(p), n));
}

bool AllFF(const unsigned char* p, size_t n) {
    for (size_t i = 0; i < n; ++i)
        if (p[i] != 0xFF) return false;
    return true;
}

/* Reads EF05 (the tags in ef05, each into its place) and EF06 (8, 9 and, on
 * cards of versions 2 and 3, 4E, whose failure is not reported); 0 or the
 * refusal's code with its text. */
long ReadBasic(BasicRecords& b, bool withIdentity, std::string& out) {
    SSCARD_LOG("----读基本信息----");
    ss::ReplyArea<256> r;
    ss::SelectFile(0, 5, r);
    if (!r.Ok()) return StatusError(r, out);
    struct Item {
        unsigned char tag, len;
        unsigned char* into;
    };
    std::vector<Item> ef05 = {{5, 4, b.issue}, {6, 4, b.expiry}};
    if (withIdentity) ef05 = {{1, 16, b.id}, {3, 4, b.version}, {5, 4, b.issue}, {6, 4, b.expiry}, {7, 9, b.number}};
    for (const Item& i : ef05)
        if (!ReadTag(i.tag, i.len, i.into, r)) return StatusError(r, out);
    ss::SelectFile(0, 6, r);
    if (!r.Ok()) return StatusError(r, out);
    if (!ReadTag(8, 18, b.ssn, r) || !ReadTag(9, 30, b.name, r)) return StatusError(r, out);
    if (BZ_GFBB[0] == '2' || BZ_GFBB[0] == '3') ReadTag(0x4E, 20, b.more, r);
    return 0;
}

std::string History(const unsigned char* atrBytes, long atrLength) {
    unsigned char history[256] = {0};
    long n = 0;
    ss::GetHistoryByte(atrLength, atrBytes, IC_SLOT, &n, history);
    return HexDigits(history, size_t(n));
}

std::string DeviceText() {
    char device[256] = {0};
    ss::SSCardGetDeviceInfo(device);
    return device;
}

std::string Challenge() {
    ss::ReplyArea<64> r;
    ss::GetRandom(8, r);
    return HexDigits(r.data, 8);
}

std::string Date(const unsigned char* d) { return AllFF(d, 4) ? "" : HexDigits(d, 4); }

/* The hand-out of step 1 (both forms): region, history, environment, code,
 * the internal-authentication challenges and on version-3 cards two more;
 * its steps after the set-up. */
long HandOut(Session& session, bool withDevice, std::string& out) {
    SSCARD_LOG("----获取内部认证所需数据----");
    unsigned char f1[8], f2[8], f3[8];
    if (ss::GetFSYZ(atrlen, atr, f1, f2, f3) != 0) {
        out = Gb("未找到文件、文件标识相重、SFI不正确");
        return -27266;
    }
    ss::ReplyArea<64> c1, c2;
    ss::GetRandom(8, c1);
    ss::GetRandom(8, c2);
    ss::Reply answer(internal_auth_rbuffer, sizeof internal_auth_rbuffer);
    const long result = ss::InternalAuth(c1.data, c2.data, answer);
    internal_auth_rlen = answer.length;
    if (result != 0 || !answer.Ok()) return StatusError(answer, out);
    std::string c3, c4;
    if (BZ_GFBB[0] == '3') {
        SSCARD_LOG("----3.0版本的卡，进行返回RKSSSE外部认证所需的随机数----");
        c3 = Challenge();
        c4 = Challenge();
    }
    SSCARD_LOG("----开始拼装返回数据----");
    char environment[8];
    std::snprintf(environment, sizeof environment, "%02X", ALGORITHM_ENVIRONMENT);
    out = std::string(session.code).substr(0, 6) + "|" + History(atr, atrlen) + "|" + environment + "|" +
          session.code + "|" + HexDigits(c2.data, 8) + "|" + HexDigits(c1.data, 8) + "|" + c4 + "|" + c3 + "|";
    if (withDevice) out += DeviceText() + session.terminal + "|";
    SSCARD_LOG("----拼装完毕----");
    return 0;
}

long Step1(int iType, char* pOutInfo, bool ssseForm) {
    std::string out;
    if (iType < 1 || iType > 4) {
        PutText(pOutInfo, Gb(kParameterError));
        return -14;
    }
    EndHsmSession();
    internal_auth_rlen = 0;
    std::memset(internal_auth_rbuffer, 0, sizeof internal_auth_rbuffer);
    atrlen = 0;
    std::memset(atr, 0, sizeof atr);
    long result;
    {
        Session session(out);
        if ((result = session.Connect()) == 0 && (result = session.PsamPowerOn(Session::Psam::Ignored)) == 0 &&
            (result = session.UserCard(iType)) == 0 && (result = session.Identify(ssseForm, false)) == 0) {
            atrlen = session.atrLength;
            std::memcpy(atr, session.atrBytes, sizeof atr);
            result = HandOut(session, ssseForm, out);
        }
        if (result == 0) {
            iReadCardBas_HSM_Step_Now = 1;
            OpenHsmSession(HsmFamily::ReadCardBas);
            session.Keep();
            LogOutInfo(0, out);
        }
    }
    PutText(pOutInfo, out);
    return result;
}

}  // namespace

SSCARD_API long iReadCardBas(int iType, char* pOutInfo) try {
    SSCARD_LOG("===========[iReadCardBas(iType = %d, pOutInfo)]===========", iType);
    std::string out;
    if (iType < 1 || iType > 4) {
        PutText(pOutInfo, Gb(kParameterError));
        return -14;
    }
    EndHsmSession();
    long result;
    {
        Session session(out);
        BasicRecords b;
        if ((result = session.Connect()) == 0 && (result = session.PsamPowerOn(Session::Psam::Required)) == 0 &&
            (result = session.UserCard(iType)) == 0 && (result = session.Identify(true, false)) == 0 &&
            (result = session.SelectPsamApplication()) == 0 && (result = session.InternalAuthentication()) == 0 &&
            (result = session.ExternalAuthenticationV3()) == 0 && (result = ReadBasic(b, false, out)) == 0) {
            const std::string history = History(session.atrBytes, session.atrLength), device = DeviceText();
            SSCARD_LOG("----开始拼装返回数据----");
            out = std::string(session.code).substr(0, 6) + "|" + Text(b.ssn, 18) + "|" + session.number + "|" +
                  session.code + "|" + Text(b.name, 30) + Text(b.more, 20) + "|" + history + "|" +
                  std::string(session.version).substr(0, 4) + "|" + Date(b.issue) + "|" + Date(b.expiry) + "|" +
                  session.terminal + "|" + device + session.terminal + "|";
            SSCARD_LOG("----拼装完毕----");
            session.Succeeded();
        }
    }
    PutText(pOutInfo, out);
    return result;
} catch (const std::exception&) {
    return kFrontFailed;
}

SSCARD_API long iReadCardBas_HSM_Step1(int iType, char* pOutInfo) try {
    SSCARD_LOG("===========[iReadCardBas_HSM_Step1(iType = %d, pOutInfo)]===========", iType);
    return Step1(iType, pOutInfo, false);
} catch (const std::exception&) {
    return kFrontFailed;
}

SSCARD_API long SsseReadCardBas_HSM_Step1(int iType, char* pOutInfo) try {
    SSCARD_LOG("===========[iReadCardBas_HSM_Step1(iType = %d, pOutInfo)]===========", iType);
    return Step1(iType, pOutInfo, true);
} catch (const std::exception&) {
    return kFrontFailed;
}

SSCARD_API long iReadCardBas_HSM_Step2(const char* pKey, char* pOutInfo) try {
    SSCARD_LOG("===========[iReadCardBas_HSM_Step2(pKey = %s, pOutInfo)]===========", pKey ? pKey : "");
    ExpireHsmSession();
    if (!HsmStepReady(HsmFamily::ReadCardBas, iReadCardBas_HSM_Step_Now, 1)) {
        PutText(pOutInfo, Gb("接口调用顺序错误"));
        return -992;
    }
    std::vector<std::string> fields;
    ParaSplit(pKey, fields);
    const bool v3 = BZ_GFBB[0] == '3';
    if (fields.size() < 2 || fields[0].size() != 32 || (v3 && fields[1].size() != 32)) {
        PutText(pOutInfo, Gb(kParameterError));
        return -14;
    }
    std::string out;
    long result = 0;
    SSCARD_LOG("----进行内部认证----");
    unsigned char answer[8];
    asc2hex(fields[0].c_str(), 8, answer);
    /* The card's answer must have been its 8-byte cryptogram and 90 00. */
    if (internal_auth_rlen != 10 || std::memcmp(answer, internal_auth_rbuffer, 8) != 0) {
        out = Gb("内部认证失败（用户卡不合法）");
        result = -21;
    }
    ss::ReplyArea<256> r;
    if (result == 0 && v3) {
        SSCARD_LOG("----3.0版本的卡，进行外部认证----");
        unsigned char first[8], second[8];
        asc2hex(fields[1].c_str(), 8, first);
        asc2hex(fields[1].c_str() + 16, 8, second);
        if (ss::ExternalAuth(10, first, second, r) != 0 || !r.Ok()) result = StatusError(r, out);
    }
    BasicRecords b;
    if (result == 0) result = ReadBasic(b, true, out);
    if (result == 0) {
        SSCARD_LOG("----获取PSAM卡终端机编号----");
        unsigned char terminal[6] = {0}, psamAtr[256];
        long psamAtrLength = 0;
        ss::SwitchToSlot(PSAM_SLOT);
        if (ss::SSCardCardPowerOn(&psamAtrLength, psamAtr) == 0) {
            const unsigned char saved = ALGORITHM_ENVIRONMENT;
            ALGORITHM_ENVIRONMENT = 1;
            if (ss::GetPsamInfo0016(terminal) != 0) std::memset(terminal, 0, sizeof terminal);
            ALGORITHM_ENVIRONMENT = saved;
        }
        ss::SwitchToSlot(IC_SLOT);
        SSCARD_LOG("----开始拼装返回数据----");
        const std::string code = HexDigits(b.id, 16);
        out = code.substr(0, 6) + "|" + Text(b.ssn, 18) + "|" + Text(b.number, 9) + "|" +
              (AllFF(b.id, 16) ? "" : code) + "|" + Text(b.name, 30) + Text(b.more, 20) + "|" + History(atr, atrlen) +
              "|" + Text(b.version, 4) + "|" + Date(b.issue) + "|" + Date(b.expiry) + "|" +
              (AllFF(terminal, 6) ? "" : HexDigits(terminal, 6)) + "|" + DeviceText() + "|";
        SSCARD_LOG("----拼装完毕----");
    }
    iReadCardBas_HSM_Step_Now = 2;
    ReleaseHsmSession(out, result);
    PutText(pOutInfo, out);
    return result;
} catch (const std::exception&) {
    return kFrontFailed;
}
