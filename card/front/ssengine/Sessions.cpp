/* The read and write sessions: for every requested file its access
 * condition (the PIN from the PIN pad, once per session; external
 * authentication through the PSAM), its selection, and each item read or
 * written by its coding. */
#include <cstdlib>
#include <cstring>

#include "ErrorCodes.h"
#include "PinResult.h"
#include "SSSE.h"
#include "SSSEFunction.h"
#include "TextCodec.h"

namespace {

const char kParameterError[] = "（发给动态库的）命令参数错";
const char kMismatch[] = "（发给动态库的）命令参数错，数据项个数不匹配";
const char kNotInLayout[] = "此卡文件结构中无传入的文件名或数据项";
const char kNoFactors[] = "未找到文件、文件标识相重、SFI不正确";
const char kPsamLevel[] = "PSAM卡密钥级别不够";
constexpr size_t kValueMax = 8192;

long Fail(std::string& message, long code, const char* utf8) {
    message = Gb18030(utf8);
    return code;
}

struct Factors {
    unsigned char f1[8], f2[8], f3[8];
};

/* The PIN from the PIN pad, verified: 0, or the code with its text. */
long EnterAndVerifyPin(std::string& message) {
    ss::SecretText pin;
    if (ss::SSCardGetInputPin(1, pin, 15) != 0) return Fail(message, -32, "密码输入操作超时");
    if (pin.size() < 4 || pin.size() > 16) return Fail(message, -33, "输入密码长度错");
    ss::ReplyArea<256> r;
    if (ss::VerifyPIN(pin.c_str(), r) == 0 && r.Ok()) return 0;
    const unsigned char word[2] = {r.Sw1(), r.Sw2()};
    return PinFailure(word, false, message);
}

/* External authentication with the file's key: 0, or the code and text. */
long Authenticate(const Factors& f, const FILE_INFO& file, bool write, std::string& message) {
    ss::ReplyArea<512> r;
    ss::ExternalAuthentic(f.f1, f.f2, f.f3, file.df, file.ef, write ? file.write_key_id : file.read_key_id,
                          write ? file.write_psam_usage : file.read_psam_usage,
                          write ? file.write_psam_index : file.read_psam_index, r);
    if (r.length >= 2 && r.data[0] == 0x88 && r.data[1] == 0x88) return Fail(message, -24, kPsamLevel);
    if (r.length < 1 || r.data[0] != 0x90) {
        const unsigned char word[2] = {r.length > 0 ? r.data[0] : (unsigned char)0xFF,
                                       r.length > 1 ? r.data[1] : (unsigned char)0xFF};
        return MakeErrMsg(word, message);
    }
    return 0;
}

long SelectOf(const FILE_INFO& file, std::string& message) {
    ss::ReplyArea<512> r;
    ss::SelectFile(file.df, file.ef, r);
    if (r.Ok()) return 0;
    const unsigned char word[2] = {r.Sw1(), r.Sw2()};
    return MakeErrMsg(word, message);
}

}  // namespace

long SSSE::ssse_read(int atr_len, const unsigned char* atr, int, int auth_kind, const char* request,
                     std::string& out, std::string& message) {
    out.clear();
    std::vector<FileDataItems> groups;
    if (ParaAnalysis_Items(request ? request : "", groups) != 0) return Fail(message, -14, kParameterError);
    Factors f;
    if (ss::GetFSYZ(atr_len, atr, f.f1, f.f2, f.f3) != 0) return Fail(message, -27266, kNoFactors);
    bool pinVerified = false;
    std::vector<unsigned char> value(8193);
    for (const FileDataItems& g : groups) {
        const std::string name = KeyOf(g.file);
        const auto found = file_info_map.find(name);
        if (found == file_info_map.end()) return Fail(message, -25, kNotInLayout);
        const FILE_INFO file = found->second;
        out += g.file + "|";
        const int mode = file.read_mode;
        if (!pinVerified && (mode == 1 || mode == 4 || (mode == 3 && auth_kind == 1))) {
            const long pin = EnterAndVerifyPin(message);
            if (pin != 0) return pin;
            pinVerified = true;
        }
        if (const long selected = SelectOf(file, message)) return selected;
        if (mode == 2 || mode == 4 || (mode == 3 && auth_kind == 2))
            if (const long authenticated = Authenticate(f, file, false, message)) return authenticated;
        std::vector<std::pair<std::string, int>> reads;  // name, record
        if (file.type <= 1) {
            for (const std::string& item : g.items) reads.push_back({KeyOf(item), NumberOf(item)});
        } else if (file.type <= 3) {
            std::vector<std::string> items = g.items;
            if (items.empty()) {
                char one[16];
                std::snprintf(one, sizeof one, "%02d", NumberOf(g.file));
                items.push_back(one);
            }
            for (const std::string& item : items) reads.push_back({name, std::atoi(item.c_str())});
        }
        for (const auto& read : reads) {
            const auto row = record_map.find(read.first);
            if (row == record_map.end()) return Fail(message, -25, kNotInLayout);
            long replyLength = 0;
            std::fill(value.begin(), value.end(), 0);
            const long result = ReadAllType(read.first, row->second.len, row->second.type,
                                            (unsigned char)read.second, &replyLength, value.data());
            if (result == -3) return Fail(message, -999, "其他/未知错误");
            if (result != 0) return MakeErrMsg(value.data(), message);
            out += reinterpret_cast<const char*>(value.data());
            out += "|";
        }
        out += "$";
    }
    return 0;
}

long SSSE::ssse_write(int atr_len, const unsigned char* atr, const char* request, const char* values,
                      std::string& message) {
    std::vector<FileDataItems> targets, data;
    if (ParaAnalysis_Items(request ? request : "", targets) != 0 || ParaAnalysis_Items(values ? values : "", data) != 0)
        return Fail(message, -14, kParameterError);
    for (size_t i = 0; i < targets.size(); ++i) {
        if (i >= data.size() || data[i].file != targets[i].file ||
            (!targets[i].items.empty() && data[i].items.size() != targets[i].items.size()))
            return Fail(message, -14, kMismatch);
    }
    for (size_t i = 0; i < targets.size(); ++i)  // files the values list beyond the request are ignored
        for (const std::string& v : data[i].items)
            if (v.size() > kValueMax) return Fail(message, -14, kParameterError);
    Factors f;
    if (ss::GetFSYZ(atr_len, atr, f.f1, f.f2, f.f3) != 0) return Fail(message, -27266, kNoFactors);
    for (size_t i = 0; i < targets.size(); ++i) {
        const FileDataItems& g = targets[i];
        const std::string name = KeyOf(g.file);
        const auto found = file_info_map.find(name);
        if (found == file_info_map.end()) return Fail(message, -25, kNotInLayout);
        const FILE_INFO file = found->second;
        if (const long selected = SelectOf(file, message)) return selected;
        if (file.write_mode == 255) return Fail(message, -999, "文件不允许写入");
        if (file.write_mode == 2 || file.write_mode == 4)
            if (const long authenticated = Authenticate(f, file, true, message)) return authenticated;
        std::vector<std::pair<std::string, int>> writes;  // name, record
        std::vector<std::string> valuesOf;
        if (file.type <= 1) {
            for (size_t j = 0; j < g.items.size(); ++j) {
                writes.push_back({KeyOf(g.items[j]), NumberOf(g.items[j])});
                valuesOf.push_back(data[i].items[j]);
            }
        } else if (file.type <= 3) {
            if (data[i].items.empty()) return Fail(message, -14, kMismatch);
            writes.push_back({name, NumberOf(g.file)});
            valuesOf.push_back(data[i].items[0]);
        }
        for (size_t j = 0; j < writes.size(); ++j) {
            const auto row = record_map.find(writes[j].first);
            if (row == record_map.end()) return Fail(message, -25, kNotInLayout);
            long replyLength = 0;
            unsigned char reply[512] = {0};
            const long result = WriteAllType(writes[j].first, row->second.len, row->second.type,
                                             (unsigned char)writes[j].second, valuesOf[j], &replyLength, reply);
            if (result == -14) return Fail(message, -14, kParameterError);
            if (result == -3) return Fail(message, -999, "其他/未知错误");
            if (result != 0) {
                const unsigned char word[2] = {replyLength >= 2 ? reply[replyLength - 2] : (unsigned char)0xFF,
                                               replyLength >= 2 ? reply[replyLength - 1] : (unsigned char)0xFF};
                return MakeErrMsg(word, message);
            }
        }
    }
    return 0;
}
