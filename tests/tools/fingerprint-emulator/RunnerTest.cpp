/* The runner vexo-finger-emu with a PeloFinger client behind it, on the
 * pseudo-terminal and on USB. */
#include <gtest/gtest.h>

#include <string>

#include "TempDir.h"

namespace {

// Runs the whole chain of runner, transport and client as a shell command, then reads the client's
// result file, in which each client command leaves one line of words. The serial run also checks
// the request log, and the last test checks the runner's own exit codes.
TEST(Runner, ServesAClientOnThePseudoTerminal) {
    vexo_test::TempDir dir;
    const std::string out = dir.file("out.txt"), log = dir.file("log.txt");
    int status = -1;
    // The single quotes leave the serial variable to the inner sh, which runs behind the runner
    // and sees the value set there.
    vexo_test::RunCommand(std::string(EMU_RUNNER) + " --finger 4 --log " + log + " -- sh -c '" + FINGER_CLIENT + " " +
                              out + " open 1 \"$VEXO_FINGER_EMU_SERIAL\" 6 2 enroll templatenum close'",
                          &status);
    EXPECT_EQ(status, 0);
    const auto lines = vexo_test::ReadWordLines(out);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], (std::vector<std::string>{"open", "0"}));
    EXPECT_EQ(lines[1], (std::vector<std::string>{"enroll", "0", "0"}));
    // The last word is the number of stored templates: 1 after the enrolment, against 0 in the USB
    // run, which enrols nothing.
    EXPECT_EQ(lines[2], (std::vector<std::string>{"templatenum", "0", "1"}));
    const auto logged = vexo_test::ReadWordLines(log);
    ASSERT_EQ(logged.size(), 4u);
    // The sum leaves out the address: 01 + 00 + 03 + 10 = 0014 in hex.
    EXPECT_EQ(logged[0], (std::vector<std::string>{">", "EF01FFFFFFFF010003100014"}));
    EXPECT_EQ(logged[1][0], "<");
}

TEST(Runner, ServesAClientOnUsb) {
    vexo_test::TempDir dir;
    const std::string out = dir.file("out.txt");
    int status = -1;
    vexo_test::RunCommand(std::string(EMU_RUNNER) + " --transport udisk --usb-id 04835720 --out-ep 1 -- " +
                              FINGER_CLIENT + " " + out + " setpath 4 1 open 2 - 0 2 templatenum close",
                          &status);
    EXPECT_EQ(status, 0);
    const auto lines = vexo_test::ReadWordLines(out);
    ASSERT_EQ(lines.size(), 4u);
    // setpath takes the first line, so open is the second.
    EXPECT_EQ(lines[1], (std::vector<std::string>{"open", "0"}));
    EXPECT_EQ(lines[2], (std::vector<std::string>{"templatenum", "0", "0"}));
}

TEST(Runner, RefusesBadOptionsAndExplainsItself) {
    int status = -1;
    const std::string help = vexo_test::RunCommand(std::string(EMU_RUNNER) + " --help", &status);
    EXPECT_EQ(status, 0);
    EXPECT_NE(help.find("--fault"), std::string::npos);
    // The last entry has no command to run, which is refused like a bad value. The others would
    // end with 0 from `true` if the runner let them through.
    for (const char* bad : {"--transport ble -- true", "--fault nonsense@1 -- true", "--out-ep 3 -- true", "--seed 1"}) {
        vexo_test::RunCommand(std::string(EMU_RUNNER) + " " + bad + " 2>/dev/null", &status);
        EXPECT_EQ(status, 125) << bad;
    }
}

}  // namespace
