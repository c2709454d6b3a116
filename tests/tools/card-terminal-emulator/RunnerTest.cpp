/* The runner: a libQuenvo client as its command reaches the terminal over
 * the pty and over USB HID, the log file holds the requests, and the
 * command's exit status comes back. */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "TempDir.h"
#include "TerminalHelpers.h"

using namespace vexo_card_emu;
using namespace vexo_card_emu_test;

namespace {

// Starts the runner through the shell with a client program behind it and judges the run by its
// exit status, the client's output lines and the request log. RunEmu builds the command line and
// gathers these into an EmuRun; ReplyHex computes the expected answer with the emulator's own
// TerminalReply. The request is fixed text: its length 00000004 counts the command 7F01 and the
// check D486, two bytes each.
const char kVersionRequestHex[] = "516254727A00000000047F01D486";

struct EmuRun {
    int status = -1;
    std::vector<std::string> lines;  // the client's output
    std::string log;
};

// Options enter the shell line unquoted and steps in single quotes, so a step must not contain an
// apostrophe. A missing output or log file leaves its field empty, and the test's own checks then
// report it.
EmuRun RunEmu(const std::vector<std::string>& options, const std::vector<std::string>& steps) {
    vexo_test::TempDir dir;
    std::string command = std::string(EMU_RUNNER) + " --log " + dir.file("log.txt");
    for (const std::string& o : options) command += " " + o;
    command += std::string(" -- ") + PORT_CLIENT + " " + dir.file("out.txt");
    for (const std::string& s : steps) command += " '" + s + "'";
    EmuRun r;
    vexo_test::RunCommand(command + " 2>&1", &r.status);
    std::istringstream text(vexo_test::FileExists(dir.file("out.txt")) ? vexo_test::ReadFile(dir.file("out.txt")) : "");
    for (std::string line; std::getline(text, line);) r.lines.push_back(line);
    if (vexo_test::FileExists(dir.file("log.txt"))) r.log = vexo_test::ReadFile(dir.file("log.txt"));
    return r;
}

std::string ReplyHex(size_t padTo = 0) {
    Bytes r = TerminalReply(0x7F01, kOk, Bytes(kVersionText, kVersionText + strlen(kVersionText)));
    // Rounds the size up to a multiple of padTo, filling with zeros: with 64, 20 bytes become 64
    // and 70 become 128.
    if (padTo) r.resize((r.size() + padTo - 1) / padTo * padTo, 0);
    return ToHex(r);
}

TEST(Runner, ServesTheCommandOverThePty) {
    const size_t n = ReplyHex().size() / 2;
    // The fault puts the five digits 12345 ahead of the first reply, so the client must ask for n
    // + 5 bytes to see the whole reply.
    const EmuRun r = RunEmu({"--fault", "noise:5@1"},
                         {"open", "COM/dev/ttyUSB0", "115200", "-", "send", kVersionRequestHex, "recv",
                          std::to_string(n + 5), "3000"});
    EXPECT_EQ(r.status, 0);
    ASSERT_EQ(r.lines.size(), 3u);
    EXPECT_EQ(r.lines[2].substr(r.lines[2].rfind(' ') + 1), "3031323334" + ReplyHex());
    EXPECT_EQ(r.log, std::string(kVersionRequestHex) + "\n");
}

TEST(Runner, ServesTheCommandOverUsbHid) {
    const EmuRun r = RunEmu({"--transport", "hid"}, {"open", "USB", "4C4A0101", "MC", "send", kVersionRequestHex,
                                                  "recv", "64", "3000"});
    EXPECT_EQ(r.status, 0);
    ASSERT_EQ(r.lines.size(), 3u);
    EXPECT_EQ(r.lines[0].substr(r.lines[0].rfind(' ') + 1), "64");
    EXPECT_EQ(r.lines[2].substr(r.lines[2].rfind(' ') + 1), ReplyHex(kHidReportSize));
    EXPECT_EQ(r.log, std::string(kVersionRequestHex) + "\n");
}

TEST(Runner, ReturnsTheCommandsStatusAndRefusesBadOptions) {
    vexo_test::TempDir dir;
    int status = -1;
    vexo_test::RunCommand(std::string(EMU_RUNNER) + " -- sh -c 'exit 7'", &status);
    EXPECT_EQ(status, 7);
    // The single quotes keep the outer shell from expanding the variables; the sh behind the
    // runner does it, with the environment the runner gave it.
    vexo_test::RunCommand(std::string(EMU_RUNNER) + " --transport pty,hid -- sh -c 'test -L \"$VEXO_SYSROOT/dev/ttyUSB0\" && test -n \"$UMOCKDEV_DIR\"'", &status);
    EXPECT_EQ(status, 0);
    // The command is `true`, which exits with 0, so 125 can only be the runner's own refusal. The
    // empty entry gives no command at all.
    for (const char* bad : {"--fault nonsense@1 -- true", "--card no-such -- true", "--transport tcp -- true", ""}) {
        vexo_test::RunCommand(std::string(EMU_RUNNER) + " " + bad + " 2>/dev/null", &status);
        EXPECT_EQ(status, 125) << bad;
    }
}

}  // namespace

namespace {

TEST(Runner, PutsTheTerminalAtAnotherUsbIdentityAndRefusesBadSettings) {
    const EmuRun r = RunEmu({"--transport", "hid", "--usb-id", "0400C35A"},
                            {"open", "USB", "0400C35A", "MI", "send", kVersionRequestHex, "recv", "64", "3000"});
    EXPECT_EQ(r.status, 0);
    ASSERT_EQ(r.lines.size(), 3u);
    EXPECT_EQ(r.log, std::string(kVersionRequestHex) + "\n");
    // The loop deduces its element type from the list that spells it out, so one of them has to.
    for (const std::vector<std::string>& bad :
         {std::vector<std::string>{"--usb-id", "0400C3"}, {"--usb-id", "0400C35G"}, {"--card", "id-kind=martian"}}) {
        EXPECT_EQ(RunEmu(bad, {"close"}).status, 125) << bad[1];
    }
}

}  // namespace
