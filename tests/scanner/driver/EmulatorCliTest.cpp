/* vexo-scanner-emu with the second protocol generation: the model build's
 * client runs under each front of the command-line emulator. */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "DriverTestSupport.h"
#include "TempDir.h"

namespace {

using CliRun = ovrdrv_test::ClientLines;

// Runs the vexo-scanner-emu front with a client program behind it and hands back what the client
// wrote. The command line is joined with bare spaces, so an option or step holding a space would
// split in two. The client's steps land in out.txt under the case's folder, which is read after
// the command ends, and the exit status is kept apart, so a case can check both. The cases differ
// in the front and faults they choose.
CliRun RunEmulator(const vexo_test::TempDir& dir, const std::vector<std::string>& options,
                   const std::vector<std::string>& steps) {
    ovrdrv_test::EnableDriverLog(dir);
    std::string command = std::string(EMU_RUNNER) + " --generation 2";
    for (const std::string& o : options) command += " " + o;
    command += " -- " + std::string(OVRDRV_USB_CLIENT) + " " + OVRDRV_SO_PATH + " " + dir.file("out.txt");
    for (const std::string& s : steps) command += " " + s;
    CliRun run;
    vexo_test::RunCommand(command + " 2>&1", &run.status);
    run.lines = vexo_test::ReadWordLines(dir.file("out.txt"));
    return run;
}

}  // namespace

TEST(EmulatorCli, TheNetworkFront) {
    vexo_test::TempDir dir;
    const CliRun run = RunEmulator(dir, {"--front", "net", "--log", dir.file("emu.log")},
                                   {"start", "list", "open", "nvm", "close", "stop"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.Step("list"), (std::vector<std::string>{"list", "0", "1"}));
    // Step gives an empty vector for a missing line, so the size is asserted before element 1 is
    // read.
    ASSERT_GE(run.Step("dev").size(), 3u);
    EXPECT_EQ(run.Step("dev")[1], "virtual:0x0638:0x2D2B:D110EMU0001");
    EXPECT_EQ(run.Step("nvm"), (std::vector<std::string>{"nvm", "0", "200", "D110EMU0001"}));
    EXPECT_NE(vexo_test::ReadFile(dir.file("emu.log")).find("E2"), std::string::npos);
}

TEST(EmulatorCli, ANetworkFaultBreaksTheListing) {
    vexo_test::TempDir dir;
    const CliRun run = RunEmulator(dir, {"--front", "net", "--net-fault", "close@1/2"}, {"start", "list", "stop"});
    EXPECT_EQ(run.status, 0);
    // The cut connection does not fail the listing step: its first number stays 0, and the second
    // is 0 where a healthy run has 1.
    EXPECT_EQ(run.Step("list"), (std::vector<std::string>{"list", "0", "0"}));
}

TEST(EmulatorCli, ABusyServer) {
    vexo_test::TempDir dir;
    const CliRun run = RunEmulator(dir, {"--front", "net", "--greeting", "BUSY"}, {"start", "list", "stop"});
    EXPECT_EQ(run.Step("list"), (std::vector<std::string>{"list", "0", "0"}));
}

TEST(EmulatorCli, TheUsbFront) {
    vexo_test::TempDir dir;
    // Device files are looked up under HOME and the child inherits this one, so a device file in
    // the tester's real home plays no part.
    setenv("HOME", dir.path().c_str(), 1);
    const CliRun run = RunEmulator(dir, {"--front", "usb"}, {"start", "list", "open", "status", "close", "stop"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.Step("list"), (std::vector<std::string>{"list", "0", "1"}));
    EXPECT_EQ(run.Step("status"), (std::vector<std::string>{"status", "0"}));
}

TEST(EmulatorCli, BadOptionsAreRefused) {
    vexo_test::TempDir dir;
    EXPECT_NE(RunEmulator(dir, {"--front", "serial"}, {"start"}).status, 0);
    // The front is valid here, so the refusal comes from the fault text alone.
    EXPECT_NE(RunEmulator(dir, {"--front", "net", "--net-fault", "nonsense"}, {"start"}).status, 0);
}
