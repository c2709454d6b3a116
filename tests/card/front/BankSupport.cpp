#include "BankSupport.h"

#include <cstdio>

namespace cardeon_test {

Bank::Bank(vexo_card_emu::CardSetup cards) {
    tree.Write("Cardeon.ini", SerialSection(1));
    vexo_card_emu::TerminalOptions o;
    o.cards = std::move(cards);
    terminal = std::make_unique<PtyTerminal>(o);
    tree.Load();
    EXPECT_GT(tree.Fn<long(const char*, const char*, const char*)>("OpenDevice")("AUTO", "", ""), 0);
    terminal->Mark();
}

std::string Bank::CardInfo(int ICtype, const char* AID, const char* tagList, int* result) {
    std::vector<char> text(40960, 0);
    *result = tree.Fn<CardInfoFn>("IccGetCardInfo")(ICtype, AID, tagList, text.data());
    size_t n = text.size();
    while (n > 0 && text[n - 1] == 0) --n;
    return std::string(text.data(), n);
}

std::string SelectApdu(const std::string& aid) {
    char lc[8];
    std::snprintf(lc, sizeof lc, "%02X", unsigned(aid.size() / 2));
    return "00A40400" + std::string(lc) + aid;
}

std::string ReadRecordApdu(int record, int sfi) {
    char text[16];
    std::snprintf(text, sizeof text, "00B2%02X%02X00", record, sfi * 8 + 4);
    return text;
}

std::string HexOf(const std::string& text) {
    return ToHex(reinterpret_cast<const unsigned char*>(text.data()), text.size());
}

}  // namespace cardeon_test
