/* The card session of the interface functions: the user card's power-on,
 * the identification of the card with its version and algorithm
 * environment, the set-up steps, the release, and the sessions that the HSM
 * step families keep open between their calls (ended after a time-out). */
#include <chrono>
#include <cstdlib>
#include <cstring>

#include "ErrorCodes.h"
#include "FrontLibrary.h"
#include "PinResult.h"
#include "ProfileReader.h"
#include "SSCardDriver.h"
#include "SsLog.h"
#include "TextCodec.h"

char BZ_GFBB[32] = {0};
unsigned char iReadCardBas_HSM_Step_Now = 0, iReadCard_HSM_Step_Now = 0, iWriteCard_HSM_Step_Now = 0,
              iReloadPIN_HSM_Step_Now = 0, iUnblockPIN_HSM_Step_Now = 0, iDoDebit_HSM_Step_Now = 0;
long internal_auth_rlen = 0;
unsigned char internal_auth_rbuffer[256] = {0};
long atrlen = 0;
unsigned char atr[256] = {0};
std::string file_name_outer, file_name;
int which_record = 0;
unsigned char ic_keyid = 0;
std::vector<FileDataItems> fileAddr;
char zdjbh[64] = {0}, jyje[64] = {0}, sfbs[64] = {0};
std::map<std::string, std::string> card_info_map;

namespace {

bool IsLead(unsigned char c) { return c >= 0x81 && c <= 0xFE; }

void SetLastError(const char* utf8) {
    std::memset(LAST_ERROR_INFO, 0, sizeof LAST_ERROR_INFO);
    std::snprintf(LAST_ERROR_INFO, sizeof LAST_ERROR_INFO, "%s", Gb(utf8).c_str());
}

/* The value bytes of a TLV item found in data (behind its tag and length). */
bool Inner(unsigned int tag, const unsigned char* data, int length, std::vector<unsigned char>* value) {
    std::vector<unsigned char> item(size_t(length > 0 ? length : 1));
    int n = 0;
    if (!FindTLV_Buffer(tag, length, data, &n, item.data())) return false;
    const int head = tag > 0xFF ? 3 : 2;
    value->assign(item.begin() + head, item.begin() + n);
    return true;
}

HsmFamily openFamily = HsmFamily::None;
std::chrono::steady_clock::time_point lastStep;
constexpr int kDefaultHsmTimeOutSec = 60;

/* The time an HSM session may wait for its next step: Cardeon.ini
 * [SSCard] HsmStepTimeOutSec, 60 seconds by default. */
int HsmTimeOutSec() {
    const int value = GetPrivateProfileInt("SSCard", "HsmStepTimeOutSec", kDefaultHsmTimeOutSec,
                                           BesideLibrary("Cardeon.ini").c_str());
    return value > 0 ? value : kDefaultHsmTimeOutSec;
}

void ResetCounters() {
    iReadCardBas_HSM_Step_Now = iReadCard_HSM_Step_Now = iWriteCard_HSM_Step_Now = 0;
    iReloadPIN_HSM_Step_Now = iUnblockPIN_HSM_Step_Now = iDoDebit_HSM_Step_Now = 0;
}

}  // namespace

std::string Gb(const char* utf8) { return Gb18030(utf8); }

void PutText(char* out, const std::string& text, size_t capacity) {
    if (!out || capacity == 0) return;
    size_t n = 0;
    while (n < text.size()) {
        const size_t step = IsLead((unsigned char)text[n]) && n + 1 < text.size() ? 2 : 1;
        if (n + step > capacity - 1) break;
        n += step;
    }
    std::memcpy(out, text.data(), n);
    out[n] = '\0';
}

long StatusError(const ss::Reply& r, std::string& out) {
    const unsigned char word[2] = {r.Sw1(), r.Sw2()};
    return MakeErrMsg(word, out);
}

bool SplitCardInfo(const char* pCardInfo, std::string* code, std::string* number) {
    std::vector<std::string> fields;
    ParaSplit(pCardInfo, fields);
    if (fields.size() < 2 || fields[0].size() != 32 || fields[1].size() != 9) return false;
    *code = fields[0];
    *number = fields[1];
    return true;
}

void LogOutInfo(long result, const std::string& out, const char* name) {
    if (result == 0) SSCARD_LOG("%s = (%zu bytes)", name, out.size());
    else SSCARD_LOG("%s = %s", name, out.c_str());
}

long UserCardPowerOn(int iType, long* atrLength, unsigned char* atrBytes) {
    if (iType == 1 || iType == 3) IC_SLOT = 1;
    else if (iType == 2 || iType == 4) IC_SLOT = 0;
    else {
        SetLastError("命令参数错");
        return -14;
    }
    ss::SwitchToSlot(IC_SLOT);
    long r = ss::SSCardCardPowerOn(atrLength, atrBytes);
    if (r == 0) return 0;
    if (iType == 1 || iType == 2 || r == -4) {
        SetLastError(r == -4 ? "卡无应答" : "无卡");
        return r == -4 ? -4 : -2;
    }
    IC_SLOT = iType == 3 ? 0 : 1;
    ss::SwitchToSlot(IC_SLOT);
    r = ss::SSCardCardPowerOn(atrLength, atrBytes);
    if (r == 0) return 0;
    if (iType == 4 && r == -4) {
        SetLastError("卡无应答");
        return -4;
    }
    SetLastError("无卡");
    return -2;
}

long ConfirmAlgorithmEnvir(char* code, char* version, char* number, char* terminal) {
    ALGORITHM_ENVIRONMENT = IcPsamIsSameProvince = IcPsamIsSameCity = 0;
    ss::ReplyArea<1024> r;
    ss::SelectFile(0, 0, r);
    if (!r.Ok()) {
        const unsigned char word[2] = {r.Sw1(), r.Sw2()};
        return MakeErrMsg(word);
    }
    bool found = false;
    std::vector<unsigned char> fci, a5, proprietary, environment;
    if (Inner(0x6F, r.data, int(r.DataLength()), &fci) && Inner(0xA5, fci.data(), int(fci.size()), &a5) &&
        Inner(0x9F0C, a5.data(), int(a5.size()), &proprietary) &&
        Inner(0x86, proprietary.data(), int(proprietary.size()), &environment) && !environment.empty()) {
        ALGORITHM_ENVIRONMENT = environment[0];
        found = true;
    }
    unsigned char id[16] = {0}, ver[4] = {0}, num[9] = {0};
    const struct {
        unsigned char tag, len;
        unsigned char* into;
    } records[] = {{1, 16, id}, {3, 4, ver}, {7, 9, num}};
    ss::SelectFile(0, 5, r);
    if (!r.Ok()) {
        const unsigned char word[2] = {r.Sw1(), r.Sw2()};
        return MakeErrMsg(word);
    }
    for (const auto& rec : records) {
        ss::ReadRecord(rec.tag, rec.len, r);
        if (!r.Ok()) {
            const unsigned char word[2] = {r.Sw1(), r.Sw2()};
            return MakeErrMsg(word);
        }
        long n = r.DataLength() - 2;
        if (n > rec.len) n = rec.len;
        if (n > 0) std::memcpy(rec.into, r.data + 2, size_t(n));
    }
    hex2asc(id, 16, code);
    std::memcpy(version, ver, 4);
    version[4] = '\0';
    std::memcpy(number, num, 9);
    number[9] = '\0';
    if (!found) ALGORITHM_ENVIRONMENT = id[0] == 0x11 ? 2 : 1;
    if (terminal) {
        const unsigned char saved = ALGORITHM_ENVIRONMENT;
        ALGORITHM_ENVIRONMENT = 1;
        unsigned char t[6] = {0};
        if (ss::GetPsamInfo0016(t) != 0) std::memset(t, 0, sizeof t);
        ALGORITHM_ENVIRONMENT = saved;
        hex2asc(t, 6, terminal);
        IcPsamIsSameProvince = std::strncmp(code, terminal, 2) == 0;
        IcPsamIsSameCity = std::strncmp(code, terminal, 4) == 0;
    }
    std::memset(BZ_GFBB, 0, sizeof BZ_GFBB);
    if (ver[0] == 0 || ver[0] == ' ') std::strcpy(BZ_GFBB, "1.00");
    else std::memcpy(BZ_GFBB, ver, 4);
    if (((id[0] == 0x14 || id[0] == 0x15 || id[0] == 0x35) && BZ_GFBB[0] == '2') || (id[0] == 0x33 && BZ_GFBB[0] == '1'))
        std::strcpy(BZ_GFBB, "1.00");
    if (std::strncmp(BZ_GFBB, "1.0", 3) != 0 && std::strncmp(BZ_GFBB, "2.0", 3) != 0 &&
        std::strncmp(BZ_GFBB, "3.0", 3) != 0) {
        if (id[0] != 0x37) {
            SetLastError("卡识别码或规范版本格式错");
            return -20;
        }
        std::strcpy(BZ_GFBB, "1.00");
    }
    s.LoadVersion(BZ_GFBB[0]);
    return 0;
}

long PowerOff() {
    ss::SwitchToSlot(PSAM_SLOT);
    ss::SSCardCardPowerOff();
    ss::SwitchToSlot(IC_SLOT);
    return ss::SSCardCardPowerOff();
}

Session::~Session() {
    if (opened_ && !kept_) Release();
}

void Session::Release() {
    if (released_) return;
    released_ = true;
    PowerOff();
    ss::SSCardCloseDevice();
    LogOutInfo(result_, out_);
}

long Session::Connect() {
    SSCARD_LOG("----连接设备----");
    if (ss::SSCardOpenDevice() != 0) {
        out_ = Gb("读卡器连接错");
        return -11;
    }
    opened_ = true;
    return 0;
}

long Session::PsamPowerOn(Psam mode) {
    SSCARD_LOG("----PSAM卡上电----");
    ss::SwitchToSlot(PSAM_SLOT);
    psamOn_ = ss::SSCardCardPowerOn(&atrLength, atrBytes) == 0;
    if (mode == Psam::Required && !psamOn_) {
        out_ = Gb("无PSAM卡");
        return -2201;
    }
    return 0;
}

long Session::UserCard(int iType) {
    SSCARD_LOG("----社保卡上电----");
    const long r = UserCardPowerOn(iType, &atrLength, atrBytes);
    if (r != 0) out_ = LAST_ERROR_INFO;
    return r;
}

long Session::Identify(bool withTerminal, bool tolerant) {
    SSCARD_LOG("----确定算法环境----");
    const long r = ConfirmAlgorithmEnvir(code, version, number, withTerminal ? terminal : nullptr);
    if (r == 0 || (tolerant && r == -20)) return 0;
    out_ = LAST_ERROR_INFO;
    return r;
}

long Session::SelectPsamApplication() {
    SSCARD_LOG("----选择PSAM对应的算法环境----");
    ss::SwitchToSlot(PSAM_SLOT);
    ss::ReplyArea<256> r;
    ss::SelectPsamFile(0, 0, r);
    ss::SwitchToSlot(IC_SLOT);
    if (r.Ok()) return 0;
    out_ = Gb("PSAM卡算法不支持（即PSAM卡内没有SSF33算法或SM4算法）");
    return -2202;
}

long Session::CheckCard(const std::string& expectedCode, const std::string& expectedNumber) {
    SSCARD_LOG("----校验卡片数据一致性----");
    if (expectedCode.compare(0, 32, code) == 0 && expectedNumber.compare(0, 9, number) == 0) return 0;
    out_ = Gb("传入数据与卡内不符");
    return -22;
}

long Session::InternalAuthentication() {
    SSCARD_LOG("----进行内部认证----");
    ss::SwitchToSlot(IC_SLOT);
    if (ss::GetFSYZ(atrLength, atrBytes, f1_, f2_, f3_) != 0) {
        out_ = Gb("未找到文件、文件标识相重、SFI不正确");
        return -27266;
    }
    if (ss::InternalAuthentic(f1_, f2_, f3_, 0x67, 8) != 0) {
        out_ = Gb("内部认证失败（用户卡不合法）");
        return -21;
    }
    return 0;
}

long Session::ExternalAuthenticationV3() {
    if (BZ_GFBB[0] != '3') return 0;
    SSCARD_LOG("----3.0版本的卡，进行RKSSSE外部认证----");
    ss::ReplyArea<512> r;
    const long result = ss::ExternalAuthentic(f1_, f2_, f3_, 0, 0, 10, 0x67, 10, r);
    if (result == -1) {
        out_ = Gb("PSAM卡内没有RKSSSE密钥（3.0卡读个人基本信息需要RKSSSE密钥外部认证）");
        return -2203;
    }
    if (result != 0 || !r.Ok()) return StatusError(r, out_);
    return 0;
}

long Session::EnterAndVerifyPin(bool hsmRead) {
    SSCARD_LOG(hsmRead ? "----校验密码----" : "----输入密码----");
    ss::SecretText pin;
    if (ss::SSCardGetInputPin(1, pin, 15) != 0) {
        out_ = Gb("密码输入操作超时");
        return -32;
    }
    if (pin.size() < 4 || pin.size() > 16) {
        out_ = Gb("输入密码长度错");
        return -33;
    }
    if (!hsmRead) SSCARD_LOG("----校验PIN码----");
    ss::ReplyArea<256> r;
    if (ss::VerifyPIN(pin.c_str(), r) == 0 && r.Ok()) return 0;
    const unsigned char word[2] = {r.Sw1(), r.Sw2()};
    return PinFailure(word, false, out_);
}

long Session::SelectMaster() {
    ss::ReplyArea<256> r;
    ss::SelectFile(0, 0, r);
    return r.Ok() ? 0 : StatusError(r, out_);
}

void ExpireHsmSession() {
    if (openFamily == HsmFamily::None) return;
    if (std::chrono::steady_clock::now() - lastStep < std::chrono::seconds(HsmTimeOutSec())) return;
    SSCARD_LOG("----加密机步骤超时，释放会话----");
    EndHsmSession();
}

void EndHsmSession() {
    if (openFamily != HsmFamily::None) {
        PowerOff();
        ss::SSCardCloseDevice();
    }
    openFamily = HsmFamily::None;
    ResetCounters();
}

void ReleaseHsmSession(const std::string& out, long result) {
    PowerOff();
    ss::SSCardCloseDevice();
    openFamily = HsmFamily::None;
    LogOutInfo(result, out);
}

bool HsmStepReady(HsmFamily family, unsigned char counter, unsigned char needed) {
    return counter == needed && openFamily == family;
}

void OpenHsmSession(HsmFamily family) {
    openFamily = family;
    lastStep = std::chrono::steady_clock::now();
}

void TouchHsmSession() { lastStep = std::chrono::steady_clock::now(); }

