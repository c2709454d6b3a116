/* The purse: iDoDebit with the PSAM, the two steps of the purchase with an
 * outside security module, and the transaction records. A debit that the
 * card made while the PSAM refused its MAC2 answers its own code with the
 * purchase answer and the card's transaction counter. */
#include <cstring>
#include <exception>

#include "ErrorCodes.h"
#include "SSCardDriver.h"
#include "SsLog.h"

namespace {

const char kParameterError[] = "（发给动态库的）命令参数错";

long Fail(std::string& out, long code, const char* utf8) {
    out = Gb(utf8);
    return code;
}

struct Payment {
    std::string first, second, time;
    unsigned char firstFen[4] = {}, secondFen[4] = {};
};

/* The checks of the payment text before the reader is opened. */
long CheckPayment(int iType, const char* pCardInfo, const char* pPayInfo, std::string* code, std::string* number,
                  Payment* p, std::string& out) {
    if (iType < 1 || iType > 4 || !SplitCardInfo(pCardInfo, code, number)) return Fail(out, -14, kParameterError);
    std::vector<std::string> fields;
    ParaSplit(pPayInfo, fields);
    if (fields.size() < 3) return Fail(out, -14, kParameterError);
    p->first = fields[0];
    p->second = fields[1];
    p->time = fields[2];
    if (!IsDateTimeValid(p->time.c_str()) || !ascmoney_to_hexmoney(p->first.c_str(), p->firstFen) ||
        !ascmoney_to_hexmoney(p->second.c_str(), p->secondFen))
        return Fail(out, -23, "传入数据不合法");
    return 0;
}

std::string Environment() {
    char text[8];
    std::snprintf(text, sizeof text, "%02X", ALGORITHM_ENVIRONMENT);
    return text;
}

}  // namespace

SSCARD_API long iDoDebit(int iType, const char* pCardInfo, const char* pPayInfo, char* pOutInfo) try {
    SSCARD_LOG("===========[iDoDebit(iType = %d, pCardInfo = (%zu bytes), pPayInfo = %s, pOutInfo)]===========",
               iType, pCardInfo ? std::strlen(pCardInfo) : 0, pPayInfo ? pPayInfo : "");
    std::string out, code, number;
    Payment pay;
    long result = CheckPayment(iType, pCardInfo, pPayInfo, &code, &number, &pay, out);
    if (result != 0) {
        PutText(pOutInfo, out);
        return result;
    }
    EndHsmSession();
    {
        Session session(out);
        if ((result = session.Connect()) == 0 && (result = session.PsamPowerOn(Session::Psam::Required)) == 0 &&
            (result = session.UserCard(iType)) == 0 && (result = session.Identify(true, true)) == 0 &&
            (result = session.SelectPsamApplication()) == 0 && (result = session.CheckCard(code, number)) == 0 &&
            (result = session.EnterAndVerifyPin(false)) == 0) {
            SSCARD_LOG("----交易----");
            std::string answer, message;
            result = s.ssse_purchase(int(session.atrLength), session.atrBytes, "0.00", pay.first.c_str(),
                                     pay.second.c_str(), pay.time.c_str(), answer, message);
            if (result != 0 && result != kDebitUnconfirmed) {
                out = message;
            } else {
                StrReplace(answer, "~", "|");
                std::vector<std::string> f;
                ParaSplit(answer.c_str(), f);
                f.resize(6);
                SSCARD_LOG("----开始拼装返回数据----");
                out = Environment() + "|00B5|" + f[5] + "|32|" + f[1] + "|" + f[2] + "|" + pay.time + "|" + f[3] + "|";
                if (result == kDebitUnconfirmed) out += f[0] + "|";
                SSCARD_LOG("----拼装完毕----");
            }
        }
        if (result == 0) session.Succeeded();
    }
    PutText(pOutInfo, out);
    return result;
} catch (const std::exception&) {
    return kFrontFailed;
}

SSCARD_API long iDoDebit_HSM_Step1(int iType, const char* pCardInfo, const char* pPayInfo, char* pOutInfo) try {
    SSCARD_LOG("===========[iDoDebit_HSM_Step1(iType = %d, pCardInfo = (%zu bytes), pPayInfo = %s, pOutInfo)]"
               "===========",
               iType, pCardInfo ? std::strlen(pCardInfo) : 0, pPayInfo ? pPayInfo : "");
    EndHsmSession();
    std::string out, code, number;
    Payment pay;
    long result = CheckPayment(iType, pCardInfo, pPayInfo, &code, &number, &pay, out);
    if (result != 0) {
        PutText(pOutInfo, out);
        return result;
    }
    {
        Session session(out);
        if ((result = session.Connect()) == 0 && (result = session.PsamPowerOn(Session::Psam::Ignored)) == 0 &&
            (result = session.UserCard(iType)) == 0 && (result = session.Identify(true, true)) == 0 &&
            (result = session.CheckCard(code, number)) == 0 && (result = session.EnterAndVerifyPin(false)) == 0) {
            unsigned char when[7] = {0}, terminal[6] = {0}, f1[8], f2[8], f3[8];
            asc2hex(pay.time.c_str(), 7, when);
            if (ss::GetFSYZ(session.atrLength, session.atrBytes, f1, f2, f3) != 0)
                result = Fail(out, -27266, "未找到文件、文件标识相重、SFI不正确");
            asc2hex(session.terminal, 6, terminal);
            ss::ReplyArea<256> r;
            if (result == 0) {
                SSCARD_LOG("----初始化消费----");
                ss::SelectFile(4, 0, r);
                if (!r.Ok()) result = StatusError(r, out);
            }
            const unsigned char zero[4] = {0};
            if (result == 0) {
                ss::InitForPurchase(1, zero, pay.firstFen, pay.secondFen, terminal, r);
                if (!r.Ok() || r.DataLength() < 22) result = StatusError(r, out);
            }
            if (result == 0) {
                SSCARD_LOG("----开始拼装返回数据----");
                std::snprintf(sfbs, sizeof sfbs, "%s", Environment().c_str());
                std::snprintf(jyje, sizeof jyje, "%s%s", HexDigits(pay.firstFen, 4).c_str(), HexDigits(pay.secondFen, 4).c_str());
                std::snprintf(zdjbh, sizeof zdjbh, "%s", session.terminal);
                out = std::string(sfbs) + "|017F|" + HexDigits(r.data + 18, 4) + "|" + HexDigits(r.data + 14, 2) + "|" +
                      jyje + "|32|" + zdjbh + "|" + pay.time + "|";
                SSCARD_LOG("----拼装完毕----");
                iDoDebit_HSM_Step_Now = 1;
                OpenHsmSession(HsmFamily::DoDebit);
                session.Keep();
                LogOutInfo(0, out);
            }
        }
    }
    PutText(pOutInfo, out);
    return result;
} catch (const std::exception&) {
    return kFrontFailed;
}

SSCARD_API long iDoDebit_HSM_Step2(const char* pKey, char* pOutInfo) try {
    SSCARD_LOG("===========[iDoDebit_HSM_Step2(pKey = %s, pOutInfo)]===========", pKey ? pKey : "");
    ExpireHsmSession();
    if (!HsmStepReady(HsmFamily::DoDebit, iDoDebit_HSM_Step_Now, 1)) {
        PutText(pOutInfo, Gb("接口调用顺序错误"));
        return -992;
    }
    std::vector<std::string> f;
    ParaSplit(pKey, f);
    if (f.size() < 3 || f[0].size() != 8 || f[1].size() != 14 || f[2].size() != 8) {
        PutText(pOutInfo, Gb(kParameterError));
        return -14;
    }
    unsigned char serial[4], when[7], mac1[4];
    asc2hex(f[0].c_str(), 4, serial);
    asc2hex(f[1].c_str(), 7, when);
    asc2hex(f[2].c_str(), 4, mac1);
    SSCARD_LOG("----消费----");
    ss::ReplyArea<256> r;
    std::string out;
    long result = 0;
    if (ss::DebitForPurchase(serial, when, mac1, r) != 0 || r.DataLength() < 8) {
        result = StatusError(r, out);
    } else {
        SSCARD_LOG("----开始拼装返回数据----");
        out = HexDigits(r.data + 4, 4) + "|" + sfbs + "|00B5|" + jyje + "|32|" + zdjbh + "|" + f[0] + "|" + f[1] + "|" +
              HexDigits(r.data, 4) + "|";
        SSCARD_LOG("----拼装完毕----");
    }
    iDoDebit_HSM_Step_Now = 2;
    ReleaseHsmSession(out, result);
    PutText(pOutInfo, out);
    return result;
} catch (const std::exception&) {
    return kFrontFailed;
}

SSCARD_API long iReadDebitRecord(int iType, char* pOutInfo) try {
    SSCARD_LOG("===========[iReadDebitRecord(iType = %d, pOutInfo)]===========", iType);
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
            SSCARD_LOG("----读交易记录文件----");
            std::string answer, message;
            result = s.ssse_read(int(session.atrLength), session.atrBytes, iType, 1, "DF04EF08|$", answer, message);
            if (result != 0) {
                out = message;
            } else {
                StrReplace(answer, "|", "/");
                /* The answer begins with the file's name and its separator
                 * and ends with a separator and "$". */
                const std::string body = answer.size() >= 11 ? answer.substr(9, answer.size() - 11) : "";
                std::vector<std::vector<std::string>> records;
                s.ParaAnalysis_BTLV(body, records);
                SSCARD_LOG("----开始拼装返回数据----");
                out.clear();
                for (auto& rec : records) {
                    rec.resize(7);
                    out += rec[0] + "^" + rec[2] + "^" + rec[3] + "^" + rec[5] + "^" + rec[6] + "^|";
                }
                SSCARD_LOG("----拼装完毕----");
            }
        }
        if (result == 0) session.Succeeded();
    }
    PutText(pOutInfo, out);
    return result;
} catch (const std::exception&) {
    return kFrontFailed;
}
