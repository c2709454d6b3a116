/* The HSM layer beside the front library: its answers from the master keys
 * of its settings, checked against the card emulator's key hierarchy (its
 * own implementation, on OpenSSL) for each environment and request kind. */
#include <gtest/gtest.h>

#include "FrontTree.h"
#include "SsKeys.h"
#include "SsSetup.h"

namespace {

using namespace cardeon_test;
namespace emu = vexo_card_emu;
namespace keys = emu::sskeys;
using keys::FromHex;
using keys::Hex;

typedef long HsmFn(const char* Address, const char* Request, char* Reply);

struct Layer {
    FrontTree tree;
    void* library = nullptr;
    HsmFn* authentic = nullptr;
    explicit Layer(const std::string& settings) {
        tree.Write("CardLibrary.ini", settings);
        library = dlopen(tree.lib("libTelvaneHsm.so").c_str(), RTLD_NOW | RTLD_LOCAL);
        EXPECT_NE(library, nullptr);
        authentic = library ? reinterpret_cast<HsmFn*>(dlsym(library, "HsmAuthenticDw")) : nullptr;
    }
    ~Layer() {
        if (library) dlclose(library);
    }
    std::string Ask(const std::string& request) const {
        char reply[4096] = {0};
        EXPECT_EQ(authentic("", request.c_str(), reply), 0);
        return reply;
    }
};

TEST(Hsm, AnswersEachRequestKindByTheKeyHierarchy) {
    const keys::KeyRef file{0x67, 0x2E}, pin{0x48, 0x09}, purchase{0x48, 0x4A};
    Layer layer("HsmKey004F = " + Hex(keys::MasterKey(file)) + "\nHsmKey0173 = " + Hex(keys::MasterKey(pin)) +
                "\nHsmKey017F = " + Hex(keys::MasterKey(purchase)) + "\n");
    const std::string region = "330100", history = Hex(emu::SsHistory());
    const keys::Factors f = keys::CardFactors(region, emu::SsHistory());
    const emu::Bytes a = FromHex("1122334455667788"), b = FromHex("99AABBCCDDEEFF00");
    for (int env : {1, 2, 3}) {
        SCOPED_TRACE(env);
        const std::string front = "|" + region + "|" + history + "|0" + std::to_string(env) + "|";
        EXPECT_EQ(layer.Ask("02" + front + "004F|" + Hex(b) + "|" + Hex(a) + "|"),
                  "00|" + Hex(keys::ExternalCryptogram(env, keys::MasterKey(file), f, a, b)) + Hex(a) + "|");
        // The PIN reload's command: header, the enciphered block of the
        // packed PIN, the MAC over both, under the session key of R.
        emu::Bytes block = a;
        block.resize(keys::BlockSize(env), 0);
        const emu::Bytes session =
            keys::SessionKey(env, keys::CardKey(env, keys::MasterKey(pin), f.f1, f.f2, f.f3), block);
        const emu::Bytes header = FromHex(env == 1 ? "842400010C" : "8424000114");
        const emu::Bytes cipher = keys::Encipher(env, session, keys::Pad(env, FromHex("03123456")));
        emu::Bytes command = header;
        command.insert(command.end(), cipher.begin(), cipher.end());
        const emu::Bytes mac = keys::Mac(env, session, emu::Bytes(16, 0), keys::Pad(env, command));
        EXPECT_EQ(layer.Ask("04" + front + "0173|" + Hex(a) + "|" + Hex(header) + "|123456|"),
                  "00|" + Hex(command) + Hex(mac) + "|");
        const emu::Bytes unblock = FromHex("8424000004");
        EXPECT_EQ(layer.Ask("04" + front + "0173|" + Hex(a) + "|8424000004||"),
                  "00|8424000004" + Hex(keys::Mac(env, session, emu::Bytes(16, 0), keys::Pad(env, unblock))) + "|");
        const emu::Bytes random = FromHex("01020304"), counter = FromHex("0007"), serial = FromHex("00000123");
        const emu::Bytes p = keys::PurchaseSessionKey(env, f, random, counter, serial);
        EXPECT_EQ(layer.Ask("05" + front + "017F|01020304|0007|0000006400000032|32|330100000001|20240102030405|00000123|"),
                  "00|" + Hex(keys::Mac1(env, p, FromHex("000000000000006400000032"), 0x32, FromHex("330100000001"),
                                         FromHex("20240102030405"))) +
                      "|");
    }
    EXPECT_EQ(layer.Ask("03|" + region + "|" + history + "|02|004F|" + Hex(b) + "|" + Hex(a) + "|").substr(0, 3), "00|");
}

TEST(Hsm, RefusesWhatItCannotServe) {
    Layer layer("HsmKey004F = " + Hex(keys::MasterKey({0x67, 0x2E})) + "\n");
    const std::string ok = "02|330100|" + Hex(emu::SsHistory()) + "|02|";
    const std::vector<std::string> bad = {ok + "004F|1122|99AABBCCDDEEFF00|", ok + "0050|1122334455667788|99AABBCCDDEEFF00|",
                                   "02|3301|" + Hex(emu::SsHistory()) + "|02|004F|1122334455667788|99AABBCCDDEEFF00|",
                                   "02|330100|XY|02|004F|1122334455667788|99AABBCCDDEEFF00|",
                                   "02|330100|" + Hex(emu::SsHistory()) + "|07|004F|1122334455667788|99AABBCCDDEEFF00|",
                                   "09|330100|", ""};
    for (const std::string& request : bad) EXPECT_EQ(layer.Ask(request), "01|") << request;
}

}  // namespace
