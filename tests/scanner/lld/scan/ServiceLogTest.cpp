/* The log lines of the device services, run in-process on a model object
 * against the emulated scanner, with the driver's log in a private folder. */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EmuIo.h"
#include "NvmTestSupport.h"
#include "OvrDriverState.h"
#include "OvrLLD.h"
#include "ScanRun.h"
#include "dbg.h"

using namespace ovrlld_test;

namespace {

/* The messages of the log's lines that start with "=> " or "<= ". */
std::vector<std::string> EntryAndExitLines(const std::string& log) {
    std::vector<std::string> lines;
    for (size_t from = 0, end; (end = log.find("\r\n", from)) != std::string::npos; from = end + 2) {
        const std::string line = log.substr(from, end - from);
        // Cuts at the first separator, since a message may hold another one; lines without a
        // separator are skipped.
        const size_t at = line.find(" : ");
        if (at == std::string::npos) continue;
        const std::string message = line.substr(at + 3);
        if (message.rfind("=> ", 0) == 0 || message.rfind("<= ", 0) == 0) lines.push_back(message);
    }
    return lines;
}

}  // namespace

// The nesting of the lines is the point: an inner call's entry and exit must stand between those
// of the service that made it, as SendControlRawData does within ShadingCalibration.
TEST(ServiceLog, ShadingAndFlashDataThroughTheRawDataExchangeCallItsExports) {
    DebugFolder debug(1);
    ovrshared::TerminateDbg();
    ovrshared::InitializeDbg();
    vexo_emu::Scanner scanner(Rm140Profile());
    EmuIo io(scanner);
    FeatureScanner model({37});
    // The services reach the device through these two globals, so both must be set before the
    // first call.
    ovrlld::pIo = &io;
    ovrlld::pScanner = &model;
    std::vector<uint8_t> control(32, 0);
    control[16] = 2;
    // ASSERT, because the calls that follow build on this control block having been accepted.
    ASSERT_EQ(SendRawDataControl(control.data()), 1u);
    EXPECT_EQ(ShadingCalibration(3), 1u);
    std::vector<uint8_t> data(64, 0xEE);
    EXPECT_EQ(ReadFlashRAMData(data.data(), uint32_t(data.size())), 1u);
    // The objects are locals of this test, so the globals are cleared before they go out of scope.
    ovrlld::pIo = nullptr;
    ovrlld::pScanner = nullptr;
    // Closing the log first makes the file complete for the comparison.
    ovrshared::TerminateDbg();
    const std::vector<std::string> want = {"=> SendRawDataControl",       "<= SendRawDataControl",
                                           "=> ShadingCalibration",       "=> SendControlRawData",
                                           "<= SendControlRawData ret=1", "<= ShadingCalibration ret=1",
                                           "=> ReadFlashRAMData",         "=> ReadRawData",
                                           "<= ReadRawData ret=1",        "<= ReadFlashRAMData ret=1"};
    EXPECT_EQ(EntryAndExitLines(vexo_test::ReadFile(debug.File("OvrDrv.txt"))), want);
}
