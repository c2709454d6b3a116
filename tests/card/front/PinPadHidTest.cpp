/* The PIN pad on USB HID: the framed protocol library's own
 * KeybordGetInputPassword and the PIN-pad layer beside the front library,
 * each through the real port library under libusb and umockdev. */
#include <gtest/gtest.h>

#include "CardData.h"
#include "FrontTree.h"

namespace {

using namespace cardeon_test;
namespace emu = vexo_card_emu;

TEST(PinPadHid, VoiceCodesOneToFourPlayTheirPromptsAndOthersAreRefused) {
    FrontTree tree;
    emu::TerminalOptions o;
    o.pieceSize = emu::kHidReportSize;
    emu::CardTerminal terminal(o), pinPad(emu::TerminalOptions{});
    emu::HidBridge bridge(terminal, &pinPad);
    vexo_test::TempDir out;
    ASSERT_EQ(bridge.Run({HID_CLIENT, tree.root() + "/lib", out.file("out.txt")}, {}, 60000), 0);
    const std::vector<std::vector<std::string>> lines = vexo_test::ReadWordLines(out.file("out.txt"));
    ASSERT_EQ(lines.size(), 12u);
    for (size_t i = 0; i < 12; ++i) {
        const int voice = int(i % 6);
        SCOPED_TRACE(lines[i][0] + " " + lines[i][1]);
        if (voice == 0 || voice == 5) {
            EXPECT_EQ(lines[i][2], "-2");
        } else {
            ASSERT_EQ(lines[i].size(), 4u);
            EXPECT_EQ(lines[i][2], "0");
            EXPECT_EQ(lines[i][3], emu::kDefaultPin);
        }
    }
    // Each accepted voice code played its prompt, then read the keypad.
    std::vector<std::string> prompts;
    for (const std::string& r : pinPad.Requests()) {
        const std::string command = r.substr(20, 4);
        if (command == "2106") prompts.push_back(r.substr(24, 2));
        else EXPECT_EQ(command, "2005");
    }
    EXPECT_EQ(prompts, (std::vector<std::string>{"01", "04", "03", "05", "01", "04", "03", "05"}));
    EXPECT_TRUE(terminal.Requests().empty()) << "the PIN pad is a device of its own";
}

}  // namespace
