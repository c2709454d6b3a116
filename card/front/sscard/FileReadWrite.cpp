/* Reading and writing named files and items of a social-security card
 * through the engine: iReadCard and iWriteCard with the PSAM, and their two
 * steps with an outside security module. The two families' first steps
 * share the request state; a step 2 goes on only from its own family's
 * step 1, and only one file group is accepted there. */
#include <cstring>
#include <exception>

#include "ErrorCodes.h"
#include "SSCardDriver.h"
#include "SsLog.h"

namespace {

const char kParameterError[] = "（发给动态库的）命令参数错";
const char kNotInLayout[] = "此卡文件结构中无传入的文件名或数据项";
const char kMismatch[] = "（发给动态库的）命令参数错，数据项个数不匹配";

long Fail(std::string& out, long code, const char* utf8) {
    out = Gb(utf8);
    return code;
}

/* The read answer with every "/" turned into "|". */
void Finish(std::string& out) {
    SSCARD_LOG("----开始拼装返回数据----");
    StrReplace(out, "/", "|");
    SSCARD_LOG("----拼装完毕----");
}

long CheckedEngine(long result, const char* message, std::string& out) {
    if (result != 0) out = message;
    return result;
}

/* Step 1 of both families: the request's first (and only) file, the card
 * check, the file selected, two challenges handed out for the file's key. */
long HsmStep1(bool write, int iType, const char* pCardInfo, const char* pFileAddr, char* pOutInfo) {
    EndHsmSession();
    std::string out;
    file_name_outer.clear();
    file_name.clear();
    which_record = 0;
    ic_keyid = 0;
    fileAddr.clear();
    if (pOutInfo) pOutInfo[0] = '\0';
    /* The write checks its request first, the read after the card type
     * and the card's identification. */
    auto parsed = [&]() {
        /* More than one file would be read or written only in part. */
        if (s.ParaAnalysis_Items(pFileAddr ? pFileAddr : "", fileAddr) == 0 && fileAddr.size() == 1) return true;
        fileAddr.clear();
        PutText(pOutInfo, Gb("（发给动态库的）命令参数错！"));
        return false;
    };
    if (write) SSCARD_LOG("----参数解析----");
    if (write && !parsed()) return -14;
    std::string code, number;
    if (iType < 1 || iType > 4 || !SplitCardInfo(pCardInfo, &code, &number)) {
        PutText(pOutInfo, Gb(kParameterError));
        return -14;
    }
    if (!write && !parsed()) return -14;
    long result;
    {
        Session session(out);
        char message[64] = {0};
        if ((result = session.Connect()) == 0 && (result = session.PsamPowerOn(Session::Psam::Ignored)) == 0 &&
            (result = session.UserCard(iType)) == 0 && (result = session.Identify(false, false)) == 0 &&
            (result = CheckedEngine(s.CheckPara(pFileAddr, message), message, out)) == 0 &&
            (result = session.CheckCard(code, number)) == 0) {
            unsigned char f1[8], f2[8], f3[8];
            if (ss::GetFSYZ(session.atrLength, session.atrBytes, f1, f2, f3) != 0)
                result = Fail(out, -27266, "未找到文件、文件标识相重、SFI不正确");
        }
        const FILE_INFO* file = nullptr;
        if (result == 0) {
            if (!write) SSCARD_LOG("----参数解析----");
            file_name_outer = fileAddr[0].file;
            file_name = KeyOf(file_name_outer);
            which_record = NumberOf(file_name_outer);
            const auto found = s.file_info_map.find(file_name);
            if (found == s.file_info_map.end()) result = Fail(out, -25, kNotInLayout);
            else file = &found->second;
        }
        if (result == 0 && !write && file->read_mode == 4) result = session.EnterAndVerifyPin(true);
        ss::ReplyArea<256> r;
        if (result == 0) {
            if (!write) SSCARD_LOG("----选择对应目录文件----");
            ss::SelectFile(file->df, file->ef, r);
            if (!r.Ok()) result = StatusError(r, out);
        }
        if (result == 0) {
            SSCARD_LOG(write ? "----判断是否需要验证写密钥----" : "----判断是否需要验证读密钥----");
            ic_keyid = write ? file->write_key_id : file->read_key_id;
            const int mode = write ? file->write_mode : file->read_mode;
            if (write && mode == 255) {
                result = Fail(out, -999, "文件不允许写入");
            } else if (mode == 2 || mode == 3 || mode == 4) {
                SSCARD_LOG(write ? "----需要验证写密钥----" : "----需要验证读密钥----");
                ss::ReplyArea<64> c1, c2;
                ss::GetRandom(8, c1);
                if (!c1.Ok()) result = StatusError(c1, out);
                if (result == 0) ss::GetRandom(8, c2);
                if (result == 0 && !c2.Ok()) result = StatusError(c2, out);
                if (result == 0) {
                    char environment[8];
                    std::snprintf(environment, sizeof environment, "%02X", ALGORITHM_ENVIRONMENT);
                    out = std::string(environment) + "|" + (write ? file->write_hsm_key : file->read_hsm_key) + "|" +
                          HexDigits(c2.data, 8) + "|" + HexDigits(c1.data, 8) + "|";
                }
            } else {
                SSCARD_LOG(write ? "----不需要验证写密钥----" : "----不需要验证读密钥----");
                result = Fail(out, -2204, "不需要加密机认证");
            }
        }
        if (result == 0) {
            (write ? iWriteCard_HSM_Step_Now : iReadCard_HSM_Step_Now) = 1;
            OpenHsmSession(write ? HsmFamily::WriteCard : HsmFamily::ReadCard);
            session.Keep();
            LogOutInfo(0, out);
        }
    }
    PutText(pOutInfo, out);
    return result;
}

/* The external authentication of a step 2 with the HSM's 16 bytes. */
long HsmAuthenticate(const char* pKey, std::string& out) {
    SSCARD_LOG("----外部认证----");
    unsigned char first[8], second[8];
    asc2hex(pKey, 8, first);
    asc2hex(pKey + 16, 8, second);
    ss::ReplyArea<256> r;
    if (ss::ExternalAuth(ic_keyid, first, second, r) != 0 || !r.Ok()) return StatusError(r, out);
    return 0;
}

}  // namespace

SSCARD_API long iReadCard(int iType, int iAuthType, const char* pCardInfo, const char* pFileAddr, char* pOutInfo) try {
    SSCARD_LOG("===========[iReadCard(iType = %d, iAuthType = %d, pCardInfo = (%zu bytes), pFileAddr = %s, "
               "pOutInfo)]===========",
               iType, iAuthType, pCardInfo ? std::strlen(pCardInfo) : 0, pFileAddr ? pFileAddr : "");
    std::string out, code, number;
    if (iType < 1 || iType > 4 || (iAuthType != 1 && iAuthType != 2) || !SplitCardInfo(pCardInfo, &code, &number)) {
        PutText(pOutInfo, Gb(kParameterError));
        return -14;
    }
    EndHsmSession();
    long result;
    {
        Session session(out);
        char message[64] = {0};
        bool needsPsam = false;
        if ((result = session.Connect()) == 0 && (result = session.PsamPowerOn(Session::Psam::Kept)) == 0 &&
            (result = session.UserCard(iType)) == 0 && (result = session.Identify(true, false)) == 0 &&
            (result = CheckedEngine(s.CheckPara(iAuthType, pFileAddr, message, needsPsam), message, out)) == 0) {
            if (needsPsam && !session.psamOn()) result = Fail(out, -2201, "无PSAM卡");
            else if (needsPsam) result = session.SelectPsamApplication();
        }
        if (result == 0) result = session.CheckCard(code, number);
        if (result == 0) {
            SSCARD_LOG("----读卡----");
            std::string message2;
            result = s.ssse_read(int(session.atrLength), session.atrBytes, iType, iAuthType, pFileAddr, out, message2);
            if (result != 0) out = message2;
            else Finish(out);
        }
        if (result == 0) session.Succeeded();
    }
    PutText(pOutInfo, out);
    return result;
} catch (const std::exception&) {
    return kFrontFailed;
}

SSCARD_API long iReadCard_HSM_Step1(int iType, const char* pCardInfo, const char* pFileAddr, char* pOutInfo) try {
    SSCARD_LOG("===========[iReadCard_HSM_Step1(iType = %d, pCardInfo = (%zu bytes), pFileAddr = %s, pOutInfo)]"
               "===========",
               iType, pCardInfo ? std::strlen(pCardInfo) : 0, pFileAddr ? pFileAddr : "");
    return HsmStep1(false, iType, pCardInfo, pFileAddr, pOutInfo);
} catch (const std::exception&) {
    return kFrontFailed;
}

SSCARD_API long iWriteCard_HSM_Step1(int iType, const char* pCardInfo, const char* pFileAddr, char* pOutInfo) try {
    SSCARD_LOG("===========[iWriteCard_HSM_Step1(iType = %d, pCardInfo = (%zu bytes), pFileAddr = %s, pOutInfo)]"
               "===========",
               iType, pCardInfo ? std::strlen(pCardInfo) : 0, pFileAddr ? pFileAddr : "");
    return HsmStep1(true, iType, pCardInfo, pFileAddr, pOutInfo);
} catch (const std::exception&) {
    return kFrontFailed;
}

SSCARD_API long iReadCard_HSM_Step2(const char* pKey, char* pOutInfo) try {
    SSCARD_LOG("===========[iReadCard_HSM_Step2(pKey = %s, pOutInfo)]===========", pKey ? pKey : "");
    ExpireHsmSession();
    if (!HsmStepReady(HsmFamily::ReadCard, iReadCard_HSM_Step_Now, 1)) {
        PutText(pOutInfo, Gb("接口调用顺序错误"));
        return -992;
    }
    if (!pKey || std::strlen(pKey) != 32) {
        PutText(pOutInfo, Gb(kParameterError));
        return -14;
    }
    std::string out;
    long result = HsmAuthenticate(pKey, out);
    if (result == 0) {
        out = file_name_outer + "|";
        SSCARD_LOG("----读卡----");
        const FILE_INFO file = s.file_info_map[file_name];
        std::vector<unsigned char> value(8193);
        std::vector<std::pair<std::string, int>> reads;
        if (file.type <= 1) {
            for (const std::string& item : fileAddr[0].items) reads.push_back({KeyOf(item), NumberOf(item)});
        } else if (file.type <= 3) {
            std::vector<std::string> items = fileAddr[0].items;
            if (items.empty()) {
                char one[16];
                std::snprintf(one, sizeof one, "%02d", which_record);
                items.push_back(one);
            }
            for (const std::string& item : items) reads.push_back({file_name, std::atoi(item.c_str())});
        }
        for (const auto& read : reads) {
            const auto row = s.record_map.find(read.first);
            if (row == s.record_map.end()) {
                result = Fail(out, -25, kNotInLayout);
                break;
            }
            long length = 0;
            std::fill(value.begin(), value.end(), 0);
            const long r = s.ReadAllType(read.first, row->second.len, row->second.type, (unsigned char)read.second,
                                         &length, value.data());
            if (r != 0) {
                result = r == -3 ? Fail(out, -999, "其他/未知错误") : MakeErrMsg(value.data(), out);
                break;
            }
            out += reinterpret_cast<const char*>(value.data());
            out += "|";
        }
        if (result == 0) {
            out += "$";
            Finish(out);
        }
    }
    iReadCard_HSM_Step_Now = 2;
    ReleaseHsmSession(out, result);
    PutText(pOutInfo, out);
    return result;
} catch (const std::exception&) {
    return kFrontFailed;
}

SSCARD_API long iWriteCard(int iType, const char* pCardInfo, const char* pFileAddr, const char* pWriteData,
                           char* pOutInfo) try {
    SSCARD_LOG("===========[iWriteCard(iType = %d, pCardInfo = (%zu bytes), pFileAddr = %s, pWriteData = (%zu "
               "bytes), pOutInfo)]===========",
               iType, pCardInfo ? std::strlen(pCardInfo) : 0, pFileAddr ? pFileAddr : "",
               pWriteData ? std::strlen(pWriteData) : 0);
    std::string out, code, number;
    if (iType < 1 || iType > 4 || !SplitCardInfo(pCardInfo, &code, &number)) {
        PutText(pOutInfo, Gb(kParameterError));
        return -14;
    }
    EndHsmSession();
    long result;
    {
        Session session(out);
        char message[64] = {0};
        std::vector<FileDataItems> data;
        if ((result = session.Connect()) == 0 && (result = session.PsamPowerOn(Session::Psam::Required)) == 0 &&
            (result = session.UserCard(iType)) == 0 && (result = session.Identify(true, false)) == 0 &&
            (result = CheckedEngine(s.CheckPara(pFileAddr, message), message, out)) == 0) {
            if (s.ParaAnalysis_Items(pWriteData ? pWriteData : "", data) != 0) result = Fail(out, -14, kParameterError);
        }
        if (result == 0) result = session.SelectPsamApplication();
        if (result == 0) result = session.CheckCard(code, number);
        if (result == 0) {
            SSCARD_LOG("----写卡----");
            std::string values = pWriteData;
            StrReplace(values, "^|", "^/");
            StrReplace(values, "/$", "|$");
            std::string message2;
            result = s.ssse_write(int(session.atrLength), session.atrBytes, pFileAddr, values.c_str(), message2);
            if (result != 0) out = message2;
        }
        if (result == 0) session.Succeeded();
    }
    if (result != 0) PutText(pOutInfo, out);
    return result;
} catch (const std::exception&) {
    return kFrontFailed;
}

SSCARD_API long iWriteCard_HSM_Step2(const char* pKey, const char* pWriteData, char* pOutInfo) try {
    SSCARD_LOG("===========[iWriteCard_HSM_Step2(pKey = %s, pWriteData = (%zu bytes), pOutInfo)]===========",
               pKey ? pKey : "", pWriteData ? std::strlen(pWriteData) : 0);
    ExpireHsmSession();
    if (!HsmStepReady(HsmFamily::WriteCard, iWriteCard_HSM_Step_Now, 1)) {
        PutText(pOutInfo, Gb("接口调用顺序错误"));
        return -992;
    }
    if (!pKey || std::strlen(pKey) != 32) {
        PutText(pOutInfo, Gb(kParameterError));
        return -14;
    }
    SSCARD_LOG("----参数解析----");
    std::vector<FileDataItems> w;
    if (s.ParaAnalysis_Items(pWriteData ? pWriteData : "", w) != 0) {
        PutText(pOutInfo, Gb(kParameterError));
        return -14;
    }
    const unsigned char kind = s.file_info_map[file_name].type;
    for (size_t i = 0; i < fileAddr.size(); ++i) {
        const bool itemsDiffer = !fileAddr[i].items.empty() && w.size() > i && w[i].items.size() != fileAddr[i].items.size();
        /* A record file written with an empty group would write nothing. */
        const bool noValue = (kind == 2 || kind == 3) && w.size() > i && w[i].items.empty();
        if (w.size() <= i || w[i].file != fileAddr[i].file || itemsDiffer || noValue) {
            PutText(pOutInfo, Gb(kMismatch));
            return -14;
        }
    }
    std::string out;
    long result = HsmAuthenticate(pKey, out);
    if (result == 0) {
        SSCARD_LOG("----写卡----");
        const FILE_INFO file = s.file_info_map[file_name];
        std::vector<std::pair<std::string, int>> writes;
        std::vector<std::string> values;
        if (file.type <= 1) {
            for (size_t j = 0; j < fileAddr[0].items.size(); ++j) {
                writes.push_back({KeyOf(fileAddr[0].items[j]), NumberOf(fileAddr[0].items[j])});
                values.push_back(w[0].items[j]);
            }
        } else if (file.type <= 3) {
            writes.push_back({file_name, which_record});
            values.push_back(w[0].items[0]);
        }
        for (size_t j = 0; j < writes.size() && result == 0; ++j) {
            const auto row = s.record_map.find(writes[j].first);
            if (row == s.record_map.end()) {
                result = Fail(out, -25, kNotInLayout);
                break;
            }
            long length = 0;
            unsigned char reply[512] = {0};
            const long r = s.WriteAllType(writes[j].first, row->second.len, row->second.type,
                                          (unsigned char)writes[j].second, values[j], &length, reply);
            if (r == -14) result = Fail(out, -14, kParameterError);
            else if (r == -3) result = Fail(out, -999, "其他/未知错误");
            else if (r != 0) {
                const unsigned char word[2] = {length >= 2 ? reply[length - 2] : (unsigned char)0xFF,
                                               length >= 2 ? reply[length - 1] : (unsigned char)0xFF};
                result = MakeErrMsg(word, out);
            }
        }
    }
    iWriteCard_HSM_Step_Now = 2;
    ReleaseHsmSession(out, result);
    if (result != 0) PutText(pOutInfo, out);
    return result;
} catch (const std::exception&) {
    return kFrontFailed;
}
