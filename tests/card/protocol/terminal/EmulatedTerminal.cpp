#include "EmulatedTerminal.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "CardData.h"

namespace telvane_test {

vexo_card_emu::TerminalOptions Options(vexo_card_emu::Protocol protocol, const std::vector<std::string>& faults) {
    vexo_card_emu::TerminalOptions o;
    o.protocol = protocol;
    for (const std::string& f : faults) o.faults.push_back(vexo_card_emu::ParseFault(f));
    return o;
}

EmulatedTerminal::EmulatedTerminal(Variant variant, vexo_card_emu::TerminalOptions options, bool withLog,
                                   const std::string& settings)
    : terminal_(new vexo_card_emu::CardTerminal(options)), link_(new vexo_card_emu::PtyLink(*terminal_)) {
    link_->LinkInto(sysroot_.path());
    setenv("VEXO_SYSROOT", sysroot_.path().c_str(), 1);
    lib_.reset(new LoadedLibrary(variant, PortLibrary::Real, withLog, settings));
}

EmulatedTerminal::~EmulatedTerminal() {
    lib_.reset();
    link_.reset();
    unsetenv("VEXO_SYSROOT");
}

long EmulatedTerminal::Open() {
    return lib_->Fn<long(const char*, const char*, const char*)>("OpenDevice")("COM/dev/ttyUSB0", "115200", "");
}

std::vector<std::string> EmulatedTerminal::Commands() const {
    std::vector<std::string> out;
    std::vector<std::string> all = terminal_->Requests();
    for (size_t i = mark_; i < all.size(); ++i) {
        const std::string& r = all[i];
        if (r.compare(0, 10, "516254727A") == 0 && r.size() >= 24)
            out.push_back(r.substr(20, 4));
        else if (r.compare(0, 10, "AAAAAA9669") == 0 && r.size() >= 18)
            out.push_back(r.substr(14, 4));
        else
            out.push_back(r);  // APDU traffic as it was received
    }
    return out;
}

unsigned long ExpectIdCardMessages(LoadedLibrary& lib, const char* baseFn, const char* withFpFn) {
    typedef unsigned long ULen;
    vexo_card_emu::Bytes ch(2048), ph(2048), fp(2048);
    ULen chLen = 0, phLen = 0, fpLen = 0;
    EXPECT_EQ(lib.Fn<long(unsigned char*, ULen*, unsigned char*, ULen*)>(baseFn)(ch.data(), &chLen, ph.data(),
                                                                                  &phLen),
              0);
    EXPECT_EQ(vexo_card_emu::Bytes(ch.begin(), ch.begin() + chLen), vexo_card_emu::IdText());
    EXPECT_EQ(vexo_card_emu::Bytes(ph.begin(), ph.begin() + phLen), vexo_card_emu::IdPhoto());
    EXPECT_EQ(lib.Fn<long(unsigned char*, ULen*, unsigned char*, ULen*, unsigned char*, ULen*)>(withFpFn)(
                  ch.data(), &chLen, ph.data(), &phLen, fp.data(), &fpLen),
              0);
    EXPECT_EQ(vexo_card_emu::Bytes(fp.begin(), fp.begin() + fpLen), vexo_card_emu::IdFingerprint());
    return chLen;
}

}  // namespace telvane_test
