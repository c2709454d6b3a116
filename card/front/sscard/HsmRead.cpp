/* Reading files whose external authentication an outside security module
 * computes (SsseReadCardExHSMDW), and the loading of that module's client
 * library. The module's address is HsmIpAndPort when a program fills it,
 * else Cardeon.ini [SSCard] HsmIpAndPort. */
#include <dlfcn.h>

#include <cctype>
#include <cstring>
#include <exception>

#include "ErrorCodes.h"
#include "FrontLibrary.h"
#include "PinResult.h"
#include "ProfileReader.h"
#include "SSCardDriver.h"
#include "SsLog.h"

extern "C" {
__attribute__((visibility("default"))) char HsmIpAndPort[1024] = {0};
}

long (*pHsmAuthenticDw)(const char*, const char*, char*) = nullptr;

namespace {

void* hDllHsm = nullptr;
constexpr size_t kHsmTextSize = 4096;

long Fail(std::string& out, long code, const char* utf8) {
    out = Gb(utf8);
    return code;
}

std::string HsmAddress() {
    if (HsmIpAndPort[0]) return std::string(HsmIpAndPort, strnlen(HsmIpAndPort, sizeof HsmIpAndPort));
    char address[1024] = {0};
    GetPrivateProfileString("SSCard", "HsmIpAndPort", "", address, sizeof address, BesideLibrary("Cardeon.ini").c_str());
    return address;
}

/* The HSM's reply: "00", then 32 hexadecimal digits from its fourth
 * character on (the cryptogram and the 8 bytes behind it). */
bool UsableReply(const char* reply) {
    if (std::strncmp(reply, "00", 2) != 0 || strnlen(reply, kHsmTextSize) < 35) return false;
    for (int i = 3; i < 35; ++i)
        if (!std::isxdigit((unsigned char)reply[i])) return false;
    return true;
}

}  // namespace

bool LoadTelvaneHsm(const char* FileName) {
    FreeTelvaneHsm();
    hDllHsm = FileName ? dlopen(FileName, RTLD_LAZY) : nullptr;
    if (!hDllHsm) return false;
    pHsmAuthenticDw = reinterpret_cast<long (*)(const char*, const char*, char*)>(dlsym(hDllHsm, "HsmAuthenticDw"));
    return true;
}

void FreeTelvaneHsm() {
    pHsmAuthenticDw = nullptr;
    if (hDllHsm) dlclose(hDllHsm);
    hDllHsm = nullptr;
}

SSCARD_API long SsseReadCardExHSMDW(int iType, const char* pFileAddr, char* pOutInfo) try {
    SSCARD_LOG("===========[SsseReadCardExDWHSM(iType = %d, pFileAddr = %s, pOutInfo)]===========", iType,
               pFileAddr ? pFileAddr : "");
    if (pOutInfo) pOutInfo[0] = '\0';
    std::vector<FileDataItems> groups;
    std::string out;
    long result = 0;
    if (iType < 1 || iType > 4) result = Fail(out, -14, "（发给动态库的）命令参数错");
    else if (s.ParaAnalysis_Items(pFileAddr ? pFileAddr : "", groups) != 0) result = Fail(out, -14, "（发给动态库的）命令参数错！");
    else if (!pHsmAuthenticDw) result = Fail(out, -14, "缺少TelvaneHsm依赖库或函数加载失败！");
    if (result != 0) {
        PutText(pOutInfo, out);
        return result;
    }
    SSCARD_LOG("----PSAM卡上电----");
    long atrLength = 0;
    unsigned char atrBytes[256];
    ss::SwitchToSlot(PSAM_SLOT);
    ss::SSCardCardPowerOn(&atrLength, atrBytes);
    SSCARD_LOG("----社保卡上电----");
    result = UserCardPowerOn(iType, &atrLength, atrBytes);
    char code[128] = {0}, version[128], number[128];
    if (result == 0) {
        SSCARD_LOG("----确定算法环境----");
        result = ConfirmAlgorithmEnvir(code, version, number, nullptr);
    }
    if (result != 0) out = LAST_ERROR_INFO;
    char message[64] = {0};
    if (result == 0 && (result = s.CheckPara(pFileAddr, message)) != 0) out = message;
    unsigned char f1[8], f2[8], f3[8];
    if (result == 0 && ss::GetFSYZ(atrLength, atrBytes, f1, f2, f3) != 0)
        result = Fail(out, -27266, "未找到文件、文件标识相重、SFI不正确");
    if (result == 0) SSCARD_LOG("----参数解析----");
    bool pinVerified = false;
    std::vector<unsigned char> value(8193);
    std::string answer;
    for (size_t i = 0; result == 0 && i < groups.size(); ++i) {
        const FileDataItems& g = groups[i];
        const std::string name = KeyOf(g.file);
        const int n = NumberOf(g.file);
        const auto found = s.file_info_map.find(name);
        if (found == s.file_info_map.end()) {
            result = Fail(out, -25, "此卡文件结构中无传入的文件名或数据项");
            break;
        }
        const FILE_INFO file = found->second;
        /* A file that needs the PIN (alone or with the key) gets it first. */
        if (!pinVerified && (file.read_mode == 1 || file.read_mode == 4)) {
            SSCARD_LOG("----校验密码----");
            ss::SecretText pin;
            if (ss::SSCardGetInputPin(1, pin, 15) != 0) {
                result = Fail(out, -32, "密码输入操作超时");
                break;
            }
            if (pin.size() < 4 || pin.size() > 16) {
                result = Fail(out, -33, "输入密码长度错");
                break;
            }
            ss::ReplyArea<256> r;
            if (ss::VerifyPIN(pin.c_str(), r) != 0 || !r.Ok()) {
                const unsigned char word[2] = {r.Sw1(), r.Sw2()};
                result = PinFailure(word, false, out);
                break;
            }
            pinVerified = true;
        }
        SSCARD_LOG("----选择对应目录文件----");
        ss::ReplyArea<256> r;
        ss::SelectFile(file.df, file.ef, r);
        if (!r.Ok()) {
            result = StatusError(r, out);
            break;
        }
        SSCARD_LOG("----判断是否需要验证读密钥----");
        if (file.read_mode >= 2 && file.read_mode <= 4) {
            SSCARD_LOG("----需要验证读密钥----");
            ss::ReplyArea<64> a, b;
            ss::GetRandom(8, a);
            if (!a.Ok()) {
                result = StatusError(a, out);
                break;
            }
            ss::GetRandom(8, b);
            if (!b.Ok()) {
                result = StatusError(b, out);
                break;
            }
            unsigned char history[256] = {0};
            long h = 0;
            ss::GetHistoryByte(atrLength, atrBytes, IC_SLOT, &h, history);
            char environment[8];
            std::snprintf(environment, sizeof environment, "%02X", ALGORITHM_ENVIRONMENT);
            const std::string request = "02|" + std::string(code).substr(0, 6) + "|" + HexDigits(history, size_t(h)) + "|" +
                                        environment + "|" + file.read_hsm_key + "|" + HexDigits(b.data, 8) + "|" +
                                        HexDigits(a.data, 8) + "|";
            std::vector<char> reply(kHsmTextSize + 1, 0);
            if (pHsmAuthenticDw(HsmAddress().c_str(), request.c_str(), reply.data()) != 0) {
                SSCARD_LOG("----加密机通讯失败----");
                result = Fail(out, -999, "加密机通讯失败");
                break;
            }
            reply[kHsmTextSize] = '\0';
            if (!UsableReply(reply.data())) {
                SSCARD_LOG("----加密机调用失败----");
                result = Fail(out, -999, "加密机调用失败");
                break;
            }
            SSCARD_LOG("----外部认证----");
            unsigned char first[8], second[8];
            asc2hex(reply.data() + 3, 8, first);
            asc2hex(reply.data() + 19, 8, second);
            ss::ExternalAuth(file.read_key_id, first, second, r);
            if (!r.Ok()) {
                result = StatusError(r, out);
                break;
            }
        }
        answer += g.file + "|";
        SSCARD_LOG("----读卡----");
        std::vector<std::pair<std::string, int>> reads;
        if (file.type <= 1) {
            for (const std::string& item : g.items) reads.push_back({KeyOf(item), NumberOf(item)});
        } else if (file.type <= 3) {
            char one[16];
            std::snprintf(one, sizeof one, "%02d", n);
            const std::string item = g.items.empty() ? std::string(one) : g.items[0];
            reads.push_back({name, std::atoi(item.c_str())});
        }
        for (const auto& read : reads) {
            const auto row = s.record_map.find(read.first);
            if (row == s.record_map.end()) {
                result = Fail(out, -25, "此卡文件结构中无传入的文件名或数据项");
                break;
            }
            long length = 0;
            std::fill(value.begin(), value.end(), 0);
            const long rr = s.ReadAllType(read.first, row->second.len, row->second.type, (unsigned char)read.second,
                                          &length, value.data());
            if (rr != 0) {
                result = rr == -3 ? Fail(out, -999, "其他/未知错误") : MakeErrMsg(value.data(), out);
                break;
            }
            answer += reinterpret_cast<const char*>(value.data());
            answer += "|";
        }
        if (result != 0) break;
        answer += "$";
        SSCARD_LOG("----开始拼装返回数据----");
        StrReplace(answer, "/", "|");
        SSCARD_LOG("----拼装完毕----");
    }
    if (result == 0) {
        out = answer;
        LogOutInfo(0, out);
    } else {
        PowerOff();
        LogOutInfo(result, out);
    }
    PutText(pOutInfo, out);
    return result;
} catch (const std::exception&) {
    return kFrontFailed;
}
