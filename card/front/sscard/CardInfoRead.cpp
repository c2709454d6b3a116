/* The holder's basic data in one go, on the reader the caller opened:
 * SsseReadCard and SsseReadCard2 keep every item of EF05 and EF06 in
 * card_info_map and write the fourteen-item record; SsseGetCardInfo gives
 * one item of the last read. */
#include <cstring>
#include <exception>

#include "ErrorCodes.h"
#include "SSCardDriver.h"
#include "SsLog.h"

namespace {

const char* const kRecordItems[14] = {"01", "02", "03", "04", "05", "06", "07",
                                      "08", "09", "4E", "0A", "0B", "0C", "0D"};

/* Reads all records of the selected EF into the map: 0, a status error or
 * the reader's negative code. */
long ReadAll(std::string& error) {
    ss::ReplyArea<1024> r;
    const unsigned char all[5] = {0x00, 0xB2, 0x01, 0x05, 0x00};
    const long result = ss::APDU(5, all, r);
    if (result != 0) return result;
    if (!r.Ok()) return StatusError(r, error);
    SsseConvertTlvToMap(r.DataLength(), r.data, card_info_map);
    return 0;
}

long Read(int iType, char* SSCardInfo, char* ErrorInfo, bool second) {
    card_info_map.clear();
    card_info_map["4E"] = "";
    if (iType < 1 || iType > 4) {
        PutText(ErrorInfo, Gb("（发给动态库的）命令参数错"), kErrorInfoSize);
        return -14;
    }
    std::string error;
    long result = 0;
    unsigned char atrBytes[256] = {0};
    long atrLength = 0;
    bool readEf06 = true;
    SSCARD_LOG("----社保卡上电----");
    result = UserCardPowerOn(iType, &atrLength, atrBytes);
    if (result != 0) error = LAST_ERROR_INFO;
    if (result == 0 && second) {
        unsigned char history[256] = {0};
        long n = 0;
        ss::GetHistoryByte(atrLength, atrBytes, IC_SLOT, &n, history);
        card_info_map["LSZJ"] = HexDigits(history, size_t(n));
    }
    if (result == 0) {
        SSCARD_LOG("----确定算法环境----");
        char code[128], version[128], number[128];
        result = ConfirmAlgorithmEnvir(code, version, number, nullptr);
        if (result != 0) error = LAST_ERROR_INFO;
    }
    if (result == 0 && BZ_GFBB[0] == '3') {
        SSCARD_LOG("----PSAM卡上电----");
        ss::SwitchToSlot(PSAM_SLOT);
        unsigned char psamAtr[256];
        long psamAtrLength = 0;
        if (ss::SSCardCardPowerOn(&psamAtrLength, psamAtr) != 0) {
            ss::SwitchToSlot(IC_SLOT);
            if (second) {
                readEf06 = false;
            } else {
                error = Gb("无PSAM卡");
                result = -2201;
            }
        } else {
            SSCARD_LOG("----选择PSAM对应的算法环境----");
            ss::ReplyArea<256> r;
            ss::SelectPsamFile(0, 0, r);
            ss::SwitchToSlot(IC_SLOT);
            unsigned char f1[8], f2[8], f3[8];
            if (!r.Ok()) {
                error = Gb("PSAM卡算法不支持（即PSAM卡内没有SSF33算法或SM4算法）");
                result = -2202;
            } else if (ss::GetFSYZ(atrLength, atrBytes, f1, f2, f3) != 0) {
                error = Gb("未找到文件、文件标识相重、SFI不正确");
                result = -27266;
            } else {
                SSCARD_LOG("----3.0版本的卡，进行RKSSSE外部认证----");
                ss::ReplyArea<512> e;
                const long auth = ss::ExternalAuthentic(f1, f2, f3, 0, 0, 0x0A, 0x67, 0x0A, e);
                if (auth == -1) {
                    error = Gb("PSAM卡内没有RKSSSE密钥（3.0卡读个人基本信息需要RKSSSE密钥外部认证）");
                    result = -2203;
                } else if (auth != 0 || !e.Ok()) {
                    result = StatusError(e, error);
                }
            }
        }
    }
    if (result == 0) {
        SSCARD_LOG("----读基本信息----");
        ss::ReplyArea<256> r;
        for (unsigned char ef : {5, 6}) {
            if (ef == 6 && !readEf06) break;
            ss::SelectFile(0, ef, r);
            if (!r.Ok()) {
                result = StatusError(r, error);
                break;
            }
            if ((result = ReadAll(error)) != 0) break;
        }
    }
    std::string record;
    if (result == 0) {
        for (int i = 0; i < 14; ++i) record += (i ? ":" : "") + card_info_map[kRecordItems[i]];
        if (SSCardInfo) PutText(SSCardInfo, record, kSsCardInfoSize);
    } else if (!error.empty()) {
        PutText(ErrorInfo, error, kErrorInfoSize);
    }
    PowerOff();
    LogOutInfo(result, result == 0 ? record : error, "SSCardInfo");
    return result;
}

}  // namespace

SSCARD_API long SsseReadCard(int iType, char* SSCardInfo, char* ErrorInfo) try {
    SSCARD_LOG("===========[SsseReadCard(iType = %d, SSCardInfo, ErrorInfo)]===========", iType);
    return Read(iType, SSCardInfo, ErrorInfo, false);
} catch (const std::exception&) {
    return kFrontFailed;
}

SSCARD_API long SsseReadCard2(int iType, char* SSCardInfo, char* ErrorInfo) try {
    SSCARD_LOG("===========[SsseReadCard2(iType = %d, SSCardInfo, ErrorInfo)]===========", iType);
    return Read(iType, SSCardInfo, ErrorInfo, true);
} catch (const std::exception&) {
    return kFrontFailed;
}

SSCARD_API long SsseGetCardInfo(const char* key, char* out) try {
    const auto it = card_info_map.find(key ? key : "");
    if (it == card_info_map.end()) return -2;
    PutText(out, it->second);
    return 0;
} catch (const std::exception&) {
    return kFrontFailed;
}
