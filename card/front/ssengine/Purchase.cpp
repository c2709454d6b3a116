/* A purchase from the card's purse: the PSAM computes MAC1 over the card's
 * purchase initialisation, the card debits and answers the TAC and MAC2,
 * and the PSAM checks MAC2. */
#include <cstring>

#include "ErrorCodes.h"
#include "SSSE.h"
#include "SSSEFunction.h"
#include "TextCodec.h"

namespace {

long Fail(std::string& message, long code, const char* utf8) {
    message = Gb18030(utf8);
    return code;
}

long Refusal(const ss::Reply& r, std::string& message) {
    const unsigned char word[2] = {r.Sw1(), r.Sw2()};
    return MakeErrMsg(word, message);
}

}  // namespace

long SSSE::ssse_purchase(int atr_len, const unsigned char* atr, const char* amount1, const char* amount2,
                         const char* amount3, const char* date_time, std::string& out, std::string& message) {
    unsigned char m1[4], m2[4], m3[4], when[7] = {0};
    if (!ascmoney_to_hexmoney(amount1, m1) || !ascmoney_to_hexmoney(amount2, m2) || !ascmoney_to_hexmoney(amount3, m3))
        return Fail(message, -14, "（发给动态库的）命令参数错");
    asc2hex(date_time ? date_time : "", 7, when);
    unsigned char f1[8], f2[8], f3[8];
    if (ss::GetFSYZ(atr_len, atr, f1, f2, f3) != 0) return Fail(message, -27266, "未找到文件、文件标识相重、SFI不正确");
    unsigned char terminal[6];
    if (ss::GetPsamInfo0016(terminal) != 0) return Fail(message, -991, "获取PSAM卡终端机编号失败");
    ss::ReplyArea<512> r;
    ss::SelectFile(4, 0, r);
    if (!r.Ok()) return Refusal(r, message);
    ss::InitForPurchase(1, m1, m2, m3, terminal, r);
    if (!r.Ok() || r.DataLength() < 22) return Refusal(r, message);
    unsigned char card[22];
    std::memcpy(card, r.data, 22);
    if (ALGORITHM_ENVIRONMENT == 3) card[17] = 0x04;
    unsigned char input[52];
    unsigned char* p = input;
    auto put = [&p](const unsigned char* d, size_t n) {
        std::memcpy(p, d, n);
        p += n;
    };
    const unsigned char kind = 0x32, one = 0x01;
    put(card + 18, 4);
    put(card + 14, 2);
    put(m1, 4);
    put(m2, 4);
    put(m3, 4);
    put(&kind, 1);
    put(when, 7);
    put(&one, 1);
    put(card + 17, 1);
    put(f1, 8);
    put(f2, 8);
    put(f3, 8);
    if (ss::InitSamForPurchase(52, input, r) != 0) {
        if (r.length >= 2 && r.data[0] == 0x88 && r.data[1] == 0x88) return Fail(message, -24, "PSAM卡密钥级别不够");
        return Refusal(r, message);
    }
    if (r.DataLength() < 8) return Refusal(r, message);
    unsigned char psam[8];
    std::memcpy(psam, r.data, 8);
    if (ss::DebitForPurchase(psam, when, psam + 4, r) != 0 || r.DataLength() < 8) return Refusal(r, message);
    unsigned char debit[8];
    std::memcpy(debit, r.data, 8);
    out = HexDigits(card + 14, 2) + "~" + HexDigits(terminal, 6) + "~" + HexDigits(psam, 4) + "~" + HexDigits(debit, 4) + "~" +
          HexDigits(card + 17, 1) + "~" + HexDigits(m2, 4) + HexDigits(m3, 4);
    if (ss::CreditSamForPurchase(debit + 4, r) != 0) {
        /* The purse is charged already: the caller must not take this for
         * a purchase that did not happen. */
        Refusal(r, message);
        message = Gb18030("扣款已完成，PSAM卡校验MAC2失败");
        return kDebitUnconfirmed;
    }
    return 0;
}
