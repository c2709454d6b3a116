/* The PIN services: verify and change from the PIN pad, reload and unblock
 * secured by the PSAM, and the three steps of reload and unblock with an
 * outside security module. PIN buffers are wiped when they go and never
 * logged. */
#include <cstring>
#include <exception>

#include "ErrorCodes.h"
#include "PinResult.h"
#include "SSCardDriver.h"
#include "SsLog.h"

namespace {

const char kParameterError[] = "（发给动态库的）命令参数错";
const unsigned char kMacKey[2] = {0x48, 0x09};
const unsigned char kExternalKey[3] = {0x06, 0x48, 0x10};

long Fail(std::string& out, long code, const char* utf8) {
    out = Gb(utf8);
    return code;
}

/* One PIN from the PIN pad with the prompt: 0, -32 or -33. */
long Enter(long prompt, ss::SecretText& pin, std::string& out) {
    if (ss::SSCardGetInputPin(prompt, pin, 15) != 0) return Fail(out, -32, "密码输入操作超时");
    if (pin.size() < 4 || pin.size() > 16) return Fail(out, -33, "输入密码长度错");
    return 0;
}

/* A new PIN and its repetition (prompts 3 and 4). */
long EnterNew(ss::SecretText& pin, std::string& out) {
    ss::SecretText again;
    if (const long r = Enter(3, pin, out)) return r;
    if (const long r = Enter(4, again, out)) return r;
    if (std::strcmp(pin.c_str(), again.c_str()) != 0) return Fail(out, -34, "两次输入密码不一致");
    return 0;
}

long SecuredFailure(const ss::Reply& r, long result, std::string& out) {
    if (r.length >= 2 && r.data[0] == 0x88 && r.data[1] == 0x88) return Fail(out, -24, "PSAM卡密钥级别不够");
    if (result != 0 || !r.Ok()) return StatusError(r, out);
    return 0;
}

/* iReloadPIN and iUnblockPIN. */
long Secured(bool reload, int iType, const char* pCardInfo, char* pOutInfo) {
    std::string out, code, number;
    if (iType < 1 || iType > 4 || !SplitCardInfo(pCardInfo, &code, &number)) {
        PutText(pOutInfo, Gb(kParameterError));
        return -14;
    }
    EndHsmSession();
    long result;
    {
        Session session(out);
        if ((result = session.Connect()) == 0 && (result = session.PsamPowerOn(Session::Psam::Required)) == 0 &&
            (result = session.UserCard(iType)) == 0 && (result = session.Identify(true, true)) == 0 &&
            (result = session.SelectPsamApplication()) == 0 && (result = session.CheckCard(code, number)) == 0) {
            ss::SecretText pin;
            if (reload) {
                SSCARD_LOG("----输入密码----");
                result = EnterNew(pin, out);
            }
            if (result == 0) {
                SSCARD_LOG(reload ? "----重置PIN码----" : "----解锁PIN码----");
                ss::ReplyArea<256> r;
                const long sent = reload ? ss::ReloadPIN(session.atrLength, session.atrBytes, pin.c_str(), kMacKey,
                                                         kExternalKey, r)
                                         : ss::UnblockPIN(session.atrLength, session.atrBytes, kMacKey, kExternalKey, r);
                result = SecuredFailure(r, sent, out);
            }
        }
        if (result == 0) session.Succeeded();
    }
    if (result != 0) PutText(pOutInfo, out);
    return result;
}

std::string Environment() {
    char text[8];
    std::snprintf(text, sizeof text, "%02X", ALGORITHM_ENVIRONMENT);
    return text;
}

std::string Challenge() {
    ss::ReplyArea<64> r;
    ss::GetRandom(8, r);
    return HexDigits(r.data, 8);
}

long HsmStep1(bool reload, int iType, const char* pCardInfo, char* pOutInfo) {
    EndHsmSession();
    std::string out, code, number;
    if (iType < 1 || iType > 4 || !SplitCardInfo(pCardInfo, &code, &number)) {
        PutText(pOutInfo, Gb(kParameterError));
        return -14;
    }
    long result;
    {
        Session session(out);
        if ((result = session.Connect()) == 0 && (result = session.PsamPowerOn(Session::Psam::Ignored)) == 0 &&
            (result = session.UserCard(iType)) == 0 && (result = session.Identify(false, true)) == 0 &&
            (result = session.CheckCard(code, number)) == 0) {
            SSCARD_LOG("----取随机数----");
            const std::string c1 = Challenge(), c2 = Challenge();
            SSCARD_LOG("----开始拼装返回数据----");
            out = Environment() + "|0090|" + c2 + "|" + c1 + "|";
            SSCARD_LOG("----拼装完毕----");
            (reload ? iReloadPIN_HSM_Step_Now : iUnblockPIN_HSM_Step_Now) = 1;
            OpenHsmSession(reload ? HsmFamily::ReloadPin : HsmFamily::UnblockPin);
            session.Keep();
            LogOutInfo(0, out);
        }
    }
    PutText(pOutInfo, out);
    return result;
}

/* The header of the secured reload: Lc covers the ciphertext of the PIN
 * block (n + 1 bytes padded to whole blocks) and the 4-byte MAC. */
std::string ReloadHeader(size_t packed) {
    const size_t block = ALGORITHM_ENVIRONMENT == 1 ? 8 : 16;
    const size_t cipher = ((packed + 1) / block + 1) * block;
    const unsigned char header[5] = {0x84, 0x24, 0x00, 0x01, (unsigned char)(cipher + 4)};
    return HexDigits(header, 5);
}

}  // namespace

/* Step 2 of the reload with a PIN (from the PIN pad, or the caller's), and
 * of the unblock (no PIN). */
long PinHsmStep2(HsmFamily family, const char* pKey, const char* callerPin, char* pOutInfo) {
    const bool reload = family == HsmFamily::ReloadPin;
    unsigned char& counter = reload ? iReloadPIN_HSM_Step_Now : iUnblockPIN_HSM_Step_Now;
    ExpireHsmSession();
    if (!HsmStepReady(family, counter, 1)) {
        PutText(pOutInfo, Gb("接口调用顺序错误"));
        return -992;
    }
    std::vector<std::string> fields;
    ParaSplit(pKey, fields);
    if (fields.empty() || fields[0].size() != 32) {
        PutText(pOutInfo, Gb(kParameterError));
        return -14;
    }
    std::string out;
    SSCARD_LOG("----外部认证PUK----");
    unsigned char first[8], second[8];
    asc2hex(fields[0].c_str(), 8, first);
    asc2hex(fields[0].c_str() + 16, 8, second);
    ss::ReplyArea<256> r;
    long result = 0;
    if (ss::ExternalAuth(0x06, first, second, r) != 0 || !r.Ok()) result = StatusError(r, out);
    ss::SecretText pin(callerPin);
    if (result == 0 && reload && !callerPin) {
        SSCARD_LOG("----输入密码----");
        result = EnterNew(pin, out);
    }
    if (result == 0 && reload && callerPin && (pin.size() < 4 || pin.size() > 16)) result = Fail(out, -33, "密码长度错");
    if (result != 0) {
        counter = 0;
        ReleaseHsmSession(out, result);
        PutText(pOutInfo, out);
        return result;
    }
    if (reload && pin.size() % 2) pin.data()[pin.size()] = 'F';
    SSCARD_LOG("----取随机数----");
    const std::string challenge = Challenge();
    SSCARD_LOG("----开始拼装返回数据----");
    if (reload)
        out = Environment() + "|0173|" + challenge + "|" + ReloadHeader(pin.size() / 2) + "|" + pin.c_str() + "|";
    else
        out = Environment() + "|0173|" + challenge + "|8424000004||";
    SSCARD_LOG("----拼装完毕----");
    counter = 2;
    TouchHsmSession();
    /* The reload step with the PIN pad writes no closing line; with the
     * caller's PIN the line gives the output's length only. */
    if (!reload || callerPin) LogOutInfo(0, out);
    PutText(pOutInfo, out);
    ss::Wipe(&out[0], out.size());
    return 0;
}

namespace {

long HsmStep3(HsmFamily family, const char* pKey, char* pOutInfo) {
    const bool reload = family == HsmFamily::ReloadPin;
    unsigned char& counter = reload ? iReloadPIN_HSM_Step_Now : iUnblockPIN_HSM_Step_Now;
    ExpireHsmSession();
    if (!HsmStepReady(family, counter, 2)) {
        PutText(pOutInfo, Gb("接口调用顺序错误"));
        return -992;
    }
    std::vector<std::string> fields;
    ParaSplit(pKey, fields);
    const size_t n = fields.empty() ? 0 : fields[0].size();
    if (reload ? n != 34 && n != 50 : n != 18) {
        PutText(pOutInfo, Gb(kParameterError));
        return -14;
    }
    SSCARD_LOG(reload ? "----重置PIN码----" : "----解锁PIN码----");
    std::vector<unsigned char> command(n / 2);
    asc2hex(fields[0].c_str(), int(command.size()), command.data());
    ss::ReplyArea<256> r;
    std::string out;
    long result = 0;
    if (ss::APDU(long(command.size()), command.data(), r) != 0 || !r.Ok()) result = StatusError(r, out);
    ss::Wipe(command.data(), command.size());
    counter = 3;
    ReleaseHsmSession(out, result);
    if (result != 0) PutText(pOutInfo, out);
    return result;
}

}  // namespace

SSCARD_API long iVerifyPIN(int iType, char* pOutInfo) try {
    SSCARD_LOG("===========[iVerifyPIN(iType = %d, pOutInfo)]===========", iType);
    if (iType < 1 || iType > 4) {
        PutText(pOutInfo, Gb(kParameterError));
        return -14;
    }
    EndHsmSession();
    std::string out;
    long result;
    {
        Session session(out);
        if ((result = session.Connect()) == 0 && (result = session.UserCard(iType)) == 0 &&
            (result = session.SelectMaster()) == 0)
            result = session.EnterAndVerifyPin(false);
        if (result == 0) session.Succeeded();
    }
    if (result != 0) PutText(pOutInfo, out);
    return result;
} catch (const std::exception&) {
    return kFrontFailed;
}

SSCARD_API long iChangePIN(int iType, char* pOutInfo) try {
    SSCARD_LOG("===========[iChangePIN(iType = %d, pOutInfo)]===========", iType);
    if (iType < 1 || iType > 4) {
        PutText(pOutInfo, Gb(kParameterError));
        return -14;
    }
    EndHsmSession();
    std::string out;
    long result;
    {
        Session session(out);
        if ((result = session.Connect()) == 0 && (result = session.UserCard(iType)) == 0 &&
            (result = session.SelectMaster()) == 0) {
            SSCARD_LOG("----输入密码----");
            ss::SecretText oldPin, newPin;
            if ((result = Enter(2, oldPin, out)) == 0) result = EnterNew(newPin, out);
            if (result == 0) {
                SSCARD_LOG("----修改PIN码----");
                ss::ReplyArea<256> r;
                if (ss::ChangePIN(oldPin.c_str(), newPin.c_str(), r) != 0 || !r.Ok()) {
                    const unsigned char word[2] = {r.Sw1(), r.Sw2()};
                    result = PinFailure(word, true, out);
                }
            }
        }
        if (result == 0) session.Succeeded();
    }
    if (result != 0) PutText(pOutInfo, out);
    return result;
} catch (const std::exception&) {
    return kFrontFailed;
}

SSCARD_API long iReloadPIN(int iType, const char* pCardInfo, char* pOutInfo) try {
    SSCARD_LOG("===========[iReloadPIN(iType = %d, pCardInfo = (%zu bytes), pOutInfo)]===========", iType,
               pCardInfo ? std::strlen(pCardInfo) : 0);
    return Secured(true, iType, pCardInfo, pOutInfo);
} catch (const std::exception&) {
    return kFrontFailed;
}

SSCARD_API long iUnblockPIN(int iType, const char* pCardInfo, char* pOutInfo) try {
    SSCARD_LOG("===========[iUnblockPIN(iType = %d, pCardInfo = (%zu bytes), pOutInfo)]===========", iType,
               pCardInfo ? std::strlen(pCardInfo) : 0);
    return Secured(false, iType, pCardInfo, pOutInfo);
} catch (const std::exception&) {
    return kFrontFailed;
}

SSCARD_API long iReloadPIN_HSM_Step1(int iType, const char* pCardInfo, char* pOutInfo) try {
    SSCARD_LOG("===========[iReloadPIN_HSM_Step1(iType = %d, pCardInfo = (%zu bytes), pOutInfo)]===========", iType,
               pCardInfo ? std::strlen(pCardInfo) : 0);
    return HsmStep1(true, iType, pCardInfo, pOutInfo);
} catch (const std::exception&) {
    return kFrontFailed;
}

SSCARD_API long iUnblockPIN_HSM_Step1(int iType, const char* pCardInfo, char* pOutInfo) try {
    SSCARD_LOG("===========[iUnblockPIN_HSM_Step1(iType = %d, pCardInfo = (%zu bytes), pOutInfo)]===========", iType,
               pCardInfo ? std::strlen(pCardInfo) : 0);
    return HsmStep1(false, iType, pCardInfo, pOutInfo);
} catch (const std::exception&) {
    return kFrontFailed;
}

SSCARD_API long iReloadPIN_HSM_Step2(const char* pKey, char* pOutInfo) try {
    SSCARD_LOG("===========[iReloadPIN_HSM_Step2(pKey = %s, pOutInfo)]===========", pKey ? pKey : "");
    return PinHsmStep2(HsmFamily::ReloadPin, pKey, nullptr, pOutInfo);
} catch (const std::exception&) {
    return kFrontFailed;
}

SSCARD_API long iUnblockPIN_HSM_Step2(const char* pKey, char* pOutInfo) try {
    SSCARD_LOG("===========[iUnblockPIN_HSM_Step2(pKey = %s, pOutInfo)]===========", pKey ? pKey : "");
    return PinHsmStep2(HsmFamily::UnblockPin, pKey, nullptr, pOutInfo);
} catch (const std::exception&) {
    return kFrontFailed;
}

SSCARD_API long iReloadPIN_HSM_Step3(const char* pKey, char* pOutInfo) try {
    SSCARD_LOG("===========[iReloadPIN_HSM_Step3(pKey = (%zu bytes), pOutInfo)]===========", pKey ? std::strlen(pKey) : 0);
    return HsmStep3(HsmFamily::ReloadPin, pKey, pOutInfo);
} catch (const std::exception&) {
    return kFrontFailed;
}

SSCARD_API long iUnblockPIN_HSM_Step3(const char* pKey, char* pOutInfo) try {
    SSCARD_LOG("===========[iUnblockPIN_HSM_Step3(pKey = (%zu bytes), pOutInfo)]===========", pKey ? std::strlen(pKey) : 0);
    return HsmStep3(HsmFamily::UnblockPin, pKey, pOutInfo);
} catch (const std::exception&) {
    return kFrontFailed;
}
