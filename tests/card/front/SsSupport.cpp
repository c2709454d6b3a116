#include "SsSupport.h"

#include "SsLayout.h"
#include "SsSetup.h"

namespace cardeon_test {

namespace emu = vexo_card_emu;

SsReader::SsReader(const emu::SsSetup& ss, std::vector<std::string> keyed, bool open) {
    tree.Write("Cardeon.ini", SerialSection(1) + "[SSCard]\nHsmStepTimeOutSec=60\n");
    std::string keys = "PinPadPortType=COM/dev/ttyUSB1\nPinPadPortPara=115200\n";
    for (const emu::KeyName& k : emu::SsKeyNames())
        keys += std::string("HsmKey") + k.name + "=" + emu::sskeys::Hex(emu::sskeys::MasterKey({k.usage, k.index})) + "\n";
    tree.Write("CardLibrary.ini", keys);
    tree.Write("log.txt", "");
    emu::TerminalOptions o;
    o.cards.ss = ss;
    terminal = std::make_unique<PtyTerminal>(o);
    emu::TerminalOptions pad;
    pad.cards.keyAfterMs = 5;
    if (keyed.empty()) {
        pad.faults.push_back(emu::ParseFault("status:86@cmd=2005"));
    } else {
        pad.cards.pin = keyed.back();
        keyed.pop_back();
        pad.cards.keyedPins = keyed;
    }
    pinPad = std::make_unique<PtyTerminal>(pad, "/dev/ttyUSB1");
    tree.Load();
    if (open) EXPECT_GT(tree.Fn<long(const char*, const char*, const char*)>("OpenDevice")("AUTO", "", ""), 0);
    Mark();
}

std::vector<std::string> SsReader::Apdus() const {
    std::vector<std::string> out;
    const auto all = terminal->terminal().SsExchanges();
    for (size_t i = mark_; i < all.size(); ++i) out.push_back(all[i].device + ":" + emu::sskeys::Hex(all[i].command));
    return out;
}

std::vector<std::string> SsReader::Commands(const std::string& device) const {
    std::vector<std::string> out;
    const auto all = terminal->terminal().SsExchanges();
    for (size_t i = mark_; i < all.size(); ++i)
        if (all[i].device == device) out.push_back(emu::sskeys::Hex(all[i].command));
    return out;
}

void SsReader::Mark() { mark_ = terminal->terminal().SsExchanges().size(); }

bool SsReader::Released() const {
    return !terminal->terminal().SsCardPowered() && !terminal->terminal().SsPsamPowered() &&
           !terminal->ProductHoldsSlave();
}

std::string SsReader::Log() const { return vexo_test::ReadFile(tree.lib("log.txt")); }

std::string SsReader::Hsm(const std::string& request) const {
    void* hsm = dlopen(tree.lib("libTelvaneHsm.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!hsm) return "";
    auto authentic = reinterpret_cast<long (*)(const char*, const char*, char*)>(dlsym(hsm, "HsmAuthenticDw"));
    std::vector<char> reply(4096, 0);
    authentic("", request.c_str(), reply.data());
    dlclose(hsm);
    const std::string r = reply.data();
    return r.rfind("00|", 0) == 0 && r.size() > 4 ? r.substr(3, r.size() - 4) : "";
}

std::string SsReader::History() { return emu::sskeys::Hex(emu::SsHistory()); }

std::string CardInfoOf(const emu::SsSetup& ss) {
    return emu::sskeys::Hex(emu::SsIdentificationCode(ss)) + "|" + ss.cardNumber + "|";
}

std::string Text(const std::vector<char>& out) { return std::string(out.data()); }

}  // namespace cardeon_test
