#include "ReaderTestSupport.h"

#include <iconv.h>

#include <stdexcept>

namespace idreader_test {

std::string Gbk(const std::string& utf8) {
    iconv_t cd = iconv_open("GB18030", "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("no GB18030 converter");
    std::string in = utf8, out(utf8.size() * 2 + 4, '\0');
    char* from = in.data();
    char* to = out.data();
    size_t left = in.size(), room = out.size();
    const size_t done = iconv(cd, &from, &left, &to, &room);
    iconv_close(cd);
    if (done == size_t(-1)) throw std::runtime_error("cannot convert " + utf8);
    out.resize(out.size() - room);
    return out;
}

namespace {

using vexo_card_emu::IdKind;

std::string SexOf(const vexo_card_emu::IdHolder& h) { return Gbk(h.sex == "1" ? "男" : "女"); }

}  // namespace

std::string TextRecord(const vexo_card_emu::IdHolder& h) {
    const std::string sex = SexOf(h);
    switch (h.kind) {
    case IdKind::Foreigner:
        return Gbk(h.name) + "|" + sex + "|" + h.nation + "|" + h.birth + "|" + h.nameEn + "|" + h.number + "|" +
               h.version + h.authority + "|" + h.validFrom + "-" + h.validTo + "||";
    case IdKind::HongKongMacaoTaiwan:
        return Gbk(h.name) + "|" + sex + "||" + h.birth + "|" + Gbk(h.address) + "|" + h.number + "|" +
               Gbk(h.authority) + "|" + h.validFrom + "-" + h.validTo + "|J" + h.version + h.passNumber + "|";
    default:
        return Gbk(h.name) + "|" + sex + "|" + Gbk("汉") + "|" + h.birth + "|" + Gbk(h.address) + "|" + h.number + "|" +
               Gbk(h.authority) + "|" + h.validFrom + "-" + h.validTo + "||";
    }
}

std::string InfoRecord(const vexo_card_emu::IdHolder& h) {
    const std::string sex = SexOf(h), code = h.sex;
    switch (h.kind) {
    case IdKind::Foreigner:
        return h.nameEn + "|" + sex + "|" + h.nation + "|" + h.birth + "||" + h.number + "|" + h.authority + "|" +
               h.validFrom + "|" + h.validTo + "|" + code + "|||" + Gbk(h.name) + "|" + h.version + "|I";
    case IdKind::HongKongMacaoTaiwan:
        return Gbk(h.name) + "|" + sex + "||" + h.birth + "|" + Gbk(h.address) + "|" + h.number + "|" +
               Gbk(h.authority) + "|" + h.validFrom + "|" + h.validTo + "|" + code + "|" + h.passNumber + "|" +
               h.version + "||J";
    default:
        return Gbk(h.name) + "|" + sex + "|" + Gbk("汉") + "|" + h.birth + "|" + Gbk(h.address) + "|" + h.number + "|" +
               Gbk(h.authority) + "|" + h.validFrom + "|" + h.validTo + "|" + code + "|1||||A";
    }
}

std::vector<unsigned char> FromHex(const std::string& hex) {
    std::vector<unsigned char> b;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) b.push_back(static_cast<unsigned char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return b;
}

}  // namespace idreader_test
