/* The PIN and extended functions on the reader the caller opened
 * (SsseVerifyPin, SsseChangePin, SsseReadCardEx), the PSAM-secured reload
 * with the caller's PIN (SsseReloadPIN) and the reload's second HSM step
 * with it (SsseReloadPIN_HSM_Step2). The caller's PINs never reach the log. */
#include <cstring>
#include <exception>

#include "ErrorCodes.h"
#include "PinResult.h"
#include "SSCardDriver.h"
#include "SsLog.h"

namespace {

const char kParameterError[] = "（发给动态库的）命令参数错";

long Fail(std::string& out, long code, const char* utf8) {
    out = Gb(utf8);
    return code;
}

size_t Length(const char* text) { return text ? std::strlen(text) : 0; }

/* The user card's power-on and, when asked, the version check. */
long PowerAndIdentify(int iType, bool identify, bool withTerminal, long* atrLength, unsigned char* atrBytes,
                      std::string& out) {
    SSCARD_LOG("----社保卡上电----");
    long r = UserCardPowerOn(iType, atrLength, atrBytes);
    if (r == 0 && identify) {
        SSCARD_LOG("----确定算法环境----");
        char code[128], version[128], number[128], terminal[128];
        r = ConfirmAlgorithmEnvir(code, version, number, withTerminal ? terminal : nullptr);
    }
    if (r != 0) out = LAST_ERROR_INFO;
    return r;
}

/* SsseVerifyPin and SsseChangePin. */
long PinCommand(int iType, const char* oldPin, const char* newPin, char* pOutInfo) {
    const bool change = newPin != nullptr;
    if (iType < 1 || iType > 4) {
        PutText(pOutInfo, Gb(kParameterError));
        return -14;
    }
    std::string out;
    long atrLength = 0;
    unsigned char atrBytes[256];
    long result = PowerAndIdentify(iType, false, false, &atrLength, atrBytes, out);
    ss::ReplyArea<256> r;
    if (result == 0) {
        ss::SelectFile(0, 0, r);
        if (!r.Ok()) result = StatusError(r, out);
    }
    if (result == 0) {
        const size_t o = Length(oldPin), n = Length(newPin);
        if (o < 4 || o > 16) result = Fail(out, -33, change ? "原密码长度错" : "密码长度错");
        else if (change && (n < 4 || n > 16)) result = Fail(out, -33, "新密码长度错");
    }
    if (result == 0) {
        SSCARD_LOG(change ? "----修改PIN码----" : "----校验PIN码----");
        const ss::SecretText first(oldPin), second(newPin);
        const long sent = change ? ss::ChangePIN(first.c_str(), second.c_str(), r) : ss::VerifyPIN(first.c_str(), r);
        if (sent != 0 || !r.Ok()) {
            const unsigned char word[2] = {r.Sw1(), r.Sw2()};
            result = PinFailure(word, change, out);
        }
    }
    PowerOff();
    LogOutInfo(result, out);
    if (result != 0) PutText(pOutInfo, out);
    return result;
}

}  // namespace

SSCARD_API long SsseVerifyPin(int iType, const char* Pin, char* pOutInfo) try {
    SSCARD_LOG("===========[SsseVerifyPin(iType = %d, pOutInfo)]===========", iType);
    return PinCommand(iType, Pin ? Pin : "", nullptr, pOutInfo);
} catch (const std::exception&) {
    return kFrontFailed;
}

SSCARD_API long SsseChangePin(int iType, const char* OldPin, const char* NewPin, char* pOutInfo) try {
    SSCARD_LOG("===========[SsseChangePin(iType = %d, pOutInfo)]===========", iType);
    return PinCommand(iType, OldPin ? OldPin : "", NewPin ? NewPin : "", pOutInfo);
} catch (const std::exception&) {
    return kFrontFailed;
}

SSCARD_API long SsseReadCardEx(int iType, int iAuthType, const char* pFileAddr, char* pOutInfo) try {
    SSCARD_LOG("===========[SsseReadCardEx(iType = %d, iAuthType = %d, pFileAddr = %s, pOutInfo)]===========", iType,
               iAuthType, pFileAddr ? pFileAddr : "");
    if (iType < 1 || iType > 4 || (iAuthType != 1 && iAuthType != 2)) {
        PutText(pOutInfo, Gb(kParameterError));
        return -14;
    }
    std::string out;
    SSCARD_LOG("----PSAM卡上电----");
    long atrLength = 0;
    unsigned char atrBytes[256];
    ss::SwitchToSlot(PSAM_SLOT);
    const bool psam = ss::SSCardCardPowerOn(&atrLength, atrBytes) == 0;
    long result = PowerAndIdentify(iType, true, true, &atrLength, atrBytes, out);
    bool needsPsam = false;
    char message[64] = {0};
    if (result == 0 && (result = s.CheckPara(iAuthType, pFileAddr, message, needsPsam)) != 0) out = message;
    if (result == 0 && needsPsam) {
        if (!psam) {
            result = Fail(out, -2201, "无PSAM卡");
        } else {
            SSCARD_LOG("----选择PSAM对应的算法环境----");
            ss::SwitchToSlot(PSAM_SLOT);
            ss::ReplyArea<256> r;
            ss::SelectPsamFile(0, 0, r);
            ss::SwitchToSlot(IC_SLOT);
            if (!r.Ok()) result = Fail(out, -2202, "PSAM卡算法不支持（即PSAM卡内没有SSF33算法或SM4算法）");
        }
    }
    if (result == 0) {
        SSCARD_LOG("----读卡----");
        std::string message2;
        result = s.ssse_read(int(atrLength), atrBytes, iType, iAuthType, pFileAddr, out, message2);
        if (result != 0) {
            out = message2;
        } else {
            SSCARD_LOG("----开始拼装返回数据----");
            StrReplace(out, "/", "|");
            SSCARD_LOG("----拼装完毕----");
        }
    }
    PowerOff();
    LogOutInfo(result, out);
    PutText(pOutInfo, out);
    return result;
} catch (const std::exception&) {
    return kFrontFailed;
}

SSCARD_API long SsseReloadPIN(int iType, const char* pCardInfo, const char* Pin, char* pOutInfo) try {
    SSCARD_LOG("===========[SsseReloadPIN(iType = %d, pCardInfo = (%zu bytes), pOutInfo)]===========", iType,
               Length(pCardInfo));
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
            const ss::SecretText pin(Pin);
            if (pin.size() < 4 || pin.size() > 16) {
                result = Fail(out, -33, "输入密码长度错");
            } else {
                SSCARD_LOG("----重置PIN码----");
                const unsigned char key[2] = {0x48, 0x09}, ext[3] = {0x06, 0x48, 0x10};
                ss::ReplyArea<256> r;
                const long sent = ss::ReloadPIN(session.atrLength, session.atrBytes, pin.c_str(), key, ext, r);
                if (r.length >= 2 && r.data[0] == 0x88 && r.data[1] == 0x88) result = Fail(out, -24, "PSAM卡密钥级别不够");
                else if (sent != 0 || !r.Ok()) result = StatusError(r, out);
            }
        }
        if (result == 0) session.Succeeded();
    }
    if (result != 0) PutText(pOutInfo, out);
    return result;
} catch (const std::exception&) {
    return kFrontFailed;
}

SSCARD_API long SsseReloadPIN_HSM_Step2(const char* NewPin, const char* pKey, char* pOutInfo) try {
    SSCARD_LOG("===========[SsseReloadPIN_HSM_Step2(pKey = %s, pOutInfo)]===========", pKey ? pKey : "");
    return PinHsmStep2(HsmFamily::ReloadPin, pKey, NewPin ? NewPin : "", pOutInfo);
} catch (const std::exception&) {
    return kFrontFailed;
}
