/* No C++ exception leaves the card libraries' C interfaces: with every
 * allocation of the calling thread failing, an export of each library (the
 * front library, both protocol variants, the port library, the photo
 * decoder, the PIN-pad and HSM layers) answers its failure status, and the
 * libraries work again once memory is back. */
#include <gtest/gtest.h>

#include <vector>

#include "FailingAllocations.h"
#include "LoadedLibrary.h"
#include "SsSupport.h"

namespace {

using namespace cardeon_test;
namespace emu = vexo_card_emu;
using vexo_test::FailAllocations;

using Library = vexo_test::LoadedLibrary;

/* The call's result with the thread's allocations failing; at least one was
 * refused. */
template <typename Call>
long WithoutMemory(const char* what, Call call) {
    const long before = FailAllocations::Refused();
    long result;
    {
        FailAllocations failing;
        result = call();
    }
    EXPECT_GT(FailAllocations::Refused(), before) << what << ": nothing was allocated";
    return result;
}

TEST(CardExports, AFailedAllocationGivesTheFailureStatus) {
    emu::SsSetup s;
    s.place = emu::SsPlace::Contact;
    SsReader reader(s);
    std::vector<char> out(kOut, 0);
    auto readBasic = [&] { return reader.Fn<BasFn>("iReadCardBas")(1, out.data()); };
    EXPECT_EQ(WithoutMemory("iReadCardBas", readBasic), -999) << "the front library's other/unknown error";
    EXPECT_EQ(readBasic(), 0) << "the card is read once memory is back";

    typedef long IdReadFn(unsigned char*, unsigned long*, unsigned char*, unsigned long*);
    std::vector<unsigned char> text(4096), photo(4096);
    unsigned long textLength = 0, photoLength = 0;
    for (const std::string& path : {reader.tree.lib("libTelvane.so"), std::string(TELVANE_APDU_SO)}) {
        const Library telvane(path);
        EXPECT_EQ(WithoutMemory(path.c_str(),
                                [&] {
                                    return telvane.Fn<IdReadFn>("IdReadBaseMsg")(text.data(), &textLength,
                                                                                 photo.data(), &photoLength);
                                }),
                  -1)
            << path;
    }
    const Library quenvo(reader.tree.lib("libQuenvo.so"));
    char extend[256] = "";
    EXPECT_EQ(WithoutMemory("OpenPort",
                            [&] {
                                return quenvo.Fn<long(const char*, const char*, char*)>("OpenPort")(
                                    "COM/dev/ttyUSB9", "115200", extend);
                            }),
              -1);
    const Library welkor(reader.tree.lib("libWelkor.so"));
    std::vector<char> message(1024, 0), picture(38556, 0);
    EXPECT_EQ(WithoutMemory("unpack",
                            [&] {
                                return long(welkor.Fn<int(char*, char*, int)>("unpack")(message.data(), picture.data(),
                                                                                         498));
                            }),
              -1);
    const Library keyboard(reader.tree.lib("libTelvaneKeyboard.so"));
    char pin[256] = "";
    EXPECT_EQ(WithoutMemory("KeybordGetInputPassword",
                            [&] {
                                return keyboard.Fn<long(unsigned char, char*, unsigned char)>(
                                    "KeybordGetInputPassword")(1, pin, 1);
                            }),
              -1);
    const Library hsm(reader.tree.lib("libTelvaneHsm.so"));
    std::vector<char> reply(4096, 0);
    EXPECT_EQ(WithoutMemory("HsmAuthenticDw",
                            [&] {
                                return hsm.Fn<long(const char*, const char*, char*)>("HsmAuthenticDw")(
                                    nullptr, "02|330100|", reply.data());
                            }),
              -1);
}

}  // namespace
