/* The ICC_Reader and SDT compatibility families, and the PIN pad behind
 * ICC_Reader_GetInputPin. */
#include <gtest/gtest.h>

#include "CardData.h"
#include "FrontTree.h"

namespace {

using namespace cardeon_test;
namespace emu = vexo_card_emu;

TEST(IccReader, FoldsEachFailureIntoItsCode) {
    FrontTree tree;
    tree.Write("Cardeon.ini", SerialSection(1));
    emu::TerminalOptions o;
    o.cards.contactCard = false;
    PtyTerminal terminal(o);
    tree.Load();
    const long reader = tree.Fn<long()>("ICC_Reader_Open")();
    ASSERT_GT(reader, 0);
    auto on = tree.Fn<long(long, int, unsigned char*)>("ICC_Reader_PowerOn");
    auto apdu = tree.Fn<long(long, int, long, const unsigned char*, unsigned char*)>("ICC_Reader_Application");
    auto off = tree.Fn<long(long, int)>("ICC_Reader_PowerOff");
    unsigned char atr[256] = {0}, answer[512] = {0};
    EXPECT_EQ(on(reader, 0, atr), long(emu::RfAAts().size()));  // slot 0 is the type A card
    const Bytes challenge = FromHex("0084000008");
    EXPECT_EQ(apdu(reader, 0, 5, challenge.data(), answer), 10);
    EXPECT_EQ(ToHex(answer + 8, 2), "9000");
    EXPECT_EQ(on(reader, 1, atr), -2);  // no contact card
    EXPECT_EQ(apdu(reader, 1, 5, challenge.data(), answer), -4);
    EXPECT_EQ(on(reader, 9, atr), -2);
    EXPECT_EQ(off(reader, 0), 0);
    EXPECT_EQ(off(reader, 9), -100);
    EXPECT_EQ(tree.Fn<long(long)>("ICC_Reader_Close")(reader), 0);
}

TEST(IccReader, ReadsThePinFromThePinPad) {
    FrontTree tree;
    tree.Write("Cardeon.ini", SerialSection(1));
    tree.Write("CardLibrary.ini", "PinPadPortType = COM/dev/ttyUSB1\nPinPadPortPara = 115200\n");
    PtyTerminal terminal, pinPad({}, "/dev/ttyUSB1");
    tree.Load();
    auto pin = tree.Fn<long(long, int, char*, int)>("ICC_Reader_GetInputPin");
    char text[256] = {0};
    EXPECT_EQ(pin(0, 2, text, 5), 0);
    EXPECT_STREQ(text, emu::kDefaultPin);
    // Prompt 4 for voice code 2, then the keypad with its time-out.
    ASSERT_EQ(pinPad.Commands(), (std::vector<std::string>{"2106", "2005"}));
    EXPECT_EQ(pinPad.Requests()[0].substr(24, 2), "04");
    EXPECT_EQ(pinPad.Requests()[1].substr(24, 4), "2005");  // first byte 32, 5 seconds
    EXPECT_EQ(pin(0, 7, text, 5), -2);
    EXPECT_EQ(pin(0, 0x104, text, 5), 0) << "the voice code is cut to its low byte";
    EXPECT_EQ(pinPad.Requests()[2].substr(24, 2), "05") << "voice code 4 plays prompt 5";
    EXPECT_EQ(terminal.Requests().size(), 0u) << "the PIN pad is a device of its own";
}

TEST(IccReader, WithoutThePinPadLibraryAnswersMinusFive) {
    FrontTree tree;
    tree.Remove("libTelvaneKeyboard.so");
    tree.Load();
    char text[16];
    EXPECT_EQ(tree.Fn<long(long, int, char*, int)>("ICC_Reader_GetInputPin")(0, 1, text, 5), -5);
}

typedef int SdtPortFn(int, unsigned char*, int);

TEST(SdtFamily, AnswersItsSuccessCodesAroundAnOptionalOpen) {
    FrontTree tree;
    tree.Write("Cardeon.ini", SerialSection(1));
    PtyTerminal terminal;
    tree.Load();
    unsigned int baud = 0;
    EXPECT_EQ(tree.Fn<int(int, unsigned int*)>("SDT_GetCOMBaud")(1, &baud), 0x90);
    EXPECT_EQ(baud, 115200u);
    EXPECT_EQ(tree.Fn<int(int, unsigned int, unsigned int)>("SDT_SetCOMBaud")(1, 115200, 9600), 0x90);
    tree.Fn<int(int, unsigned int*)>("SDT_GetCOMBaud")(1, &baud);
    EXPECT_EQ(baud, 9600u);
    unsigned char mana[64] = {0};
    // Opened and closed around the call.
    EXPECT_EQ(tree.Fn<SdtPortFn>("SDT_StartFindIDCard")(1, mana, 1), 0x9F);
    EXPECT_EQ(tree.Fn<long()>("IdFindCard")(), -3) << "the call closed its device";
    ASSERT_EQ(tree.Fn<int(int)>("SDT_OpenPort")(1), 0x90);
    EXPECT_EQ(tree.Fn<SdtPortFn>("SDT_StartFindIDCard")(1, mana, 0), 0x9F);
    EXPECT_EQ(tree.Fn<SdtPortFn>("SDT_SelectIDCard")(1, mana, 0), 0x90);
    unsigned char ch[4096], ph[4096];
    long chLen = 0, phLen = 0;
    EXPECT_EQ(tree.Fn<int(int, unsigned char*, long*, unsigned char*, long*, int)>("SDT_ReadBaseMsg")(
                  1, ch, &chLen, ph, &phLen, 0),
              0x90);
    EXPECT_EQ(Bytes(ch, ch + chLen), emu::IdText());
    EXPECT_EQ(tree.Fn<int(int)>("SDT_ResetSAM")(1), 0x90);
    EXPECT_EQ(tree.Fn<int(int)>("SDT_ClosePort")(1), 0x90);
}

TEST(SdtFamily, WritesTheMessagesToFilesAndReportsAFileError) {
    FrontTree tree;
    tree.Write("Cardeon.ini", SerialSection(1));
    PtyTerminal terminal;
    tree.Load();
    ASSERT_EQ(tree.Fn<int(int)>("SDT_OpenPort")(1), 0x90);
    unsigned char mana[64];
    tree.Fn<SdtPortFn>("SDT_StartFindIDCard")(1, mana, 0);
    tree.Fn<SdtPortFn>("SDT_SelectIDCard")(1, mana, 0);
    auto toFile = tree.Fn<int(int, const char*, long*, const char*, long*, int)>("SDT_ReadBaseMsgToFile");
    vexo_test::TempDir out;
    EXPECT_EQ(toFile(1, out.file("ch.bin").c_str(), nullptr, out.file("ph.bin").c_str(), nullptr, 0), 0x90);
    const std::string text = vexo_test::ReadFile(out.file("ch.bin"));
    EXPECT_EQ(Bytes(text.begin(), text.end()), emu::IdText());
    EXPECT_EQ(vexo_test::ReadFile(out.file("ph.bin")).size(), size_t(emu::kIdPhotoSize));
    tree.Fn<SdtPortFn>("SDT_StartFindIDCard")(1, mana, 0);
    tree.Fn<SdtPortFn>("SDT_SelectIDCard")(1, mana, 0);
    EXPECT_EQ(toFile(1, out.file("ch2.bin").c_str(), nullptr, out.file("no/dir/ph.bin").c_str(), nullptr, 0), 9);
    EXPECT_TRUE(vexo_test::FileExists(out.file("ch2.bin")));
}

TEST(SdtFamily, AnyNonZeroGa467SettingSendsItToTheGa467Functions) {
    FrontTree tree;
    tree.Write("Cardeon.ini", SerialSection(1, "/dev/ttyUSB0", "GA467=2\n"));
    PtyTerminal terminal;
    tree.Load();
    ASSERT_GT(tree.Fn<long(const char*, const char*, const char*)>("OpenDevice")("AUTO", "", ""), 0);
    unsigned char mana[64];
    EXPECT_EQ(tree.Fn<SdtPortFn>("SDT_StartFindIDCard")(1, mana, 0), 0x9F);
    EXPECT_EQ(tree.Fn<long()>("SamGetStatus")(), 0);
    EXPECT_EQ(terminal.Commands(), (std::vector<std::string>{"2001", "2402"}));
}

}  // namespace
