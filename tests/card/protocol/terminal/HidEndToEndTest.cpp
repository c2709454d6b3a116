/* Both variants over USB HID: the real port library under libusb-1.0 and
 * umockdev, the emulated terminal and PIN pad as HID devices. The client runs
 * in a child process under umockdev-wrapper. */
#include <gtest/gtest.h>

#include <map>
#include <sstream>

#include "CardData.h"
#include "CardTerminal.h"
#include "LoadedLibrary.h"

using namespace telvane_test;
namespace emu = vexo_card_emu;

namespace {

std::map<std::string, std::string> RunClient(const char* library, const char* scenario, emu::Protocol protocol) {
    vexo_test::TempDir dir;
    vexo_test::WriteFile(dir.file("libTelvane.so"), vexo_test::ReadFile(library));
    vexo_test::WriteFile(dir.file("libQuenvo.so"), vexo_test::ReadFile(QUENVO_SO));
    emu::TerminalOptions o;
    o.protocol = protocol;
    o.pieceSize = emu::kHidReportSize;
    emu::CardTerminal terminal(o), pinPad(emu::TerminalOptions{});
    emu::HidBridge bridge(terminal, &pinPad);
    int status = bridge.Run({HID_CLIENT, dir.path(), scenario, dir.file("out.txt")}, {}, 60000);
    EXPECT_EQ(status, 0);
    std::map<std::string, std::string> results;
    std::istringstream in(vexo_test::ReadFile(dir.file("out.txt")));
    std::string line;
    while (std::getline(in, line)) {
        size_t eq = line.find('=');
        if (eq != std::string::npos) results[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return results;
}

std::string IdCardLine() {
    return "0 " + ToHex(emu::IdText()) + " " + ToHex(emu::IdPhoto()) + " " + ToHex(emu::IdFingerprint());
}

TEST(HidEndToEnd, FramedVariantReadsTheIdCardAndThePinPad) {
    for (const char* scenario : {"framed", "framed-control"}) {
        SCOPED_TRACE(scenario);
        auto r = RunClient(TELVANE_FRAMED_SO, scenario, emu::Protocol::Framed);
        EXPECT_EQ(r["OpenDevice"], "1");
        EXPECT_EQ(r["IdFindCard"], "0");
        EXPECT_EQ(r["IdSelectCard"], "0");
        EXPECT_EQ(r["IdReadBaseFpMsg"], IdCardLine());
        EXPECT_EQ(r["SamGetIdStr"], std::string("0 ") + emu::kSamIdText);
        EXPECT_EQ(r["KeybordGetInputPassword"], std::string("0 ") + emu::kDefaultPin);
    }
}

TEST(HidEndToEnd, ApduVariantTakesPaddedReportsAsPieces) {
    auto r = RunClient(TELVANE_APDU_SO, "apdu", emu::Protocol::Apdu);
    EXPECT_EQ(r["OpenDevice"], "1");
    EXPECT_EQ(r["IdFindCard"], "0");
    EXPECT_EQ(r["IdReadBaseFpMsg"], IdCardLine());
    EXPECT_EQ(r["SamGetIdStr"], std::string("0 ") + emu::kSamIdText);
    EXPECT_EQ(r["MagRead"], std::string("0 ") + emu::kTrack1 + " " + emu::kTrack2);
    EXPECT_EQ(r["CloseDevice"], "0");
}

}  // namespace
