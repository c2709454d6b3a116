/* The OpenMP runtime's idle wait in a front end's process: scanimage scans a
 * page through the backend with the runtime printing the settings it runs
 * with (OMP_DISPLAY_ENV=verbose). Nobody having chosen a wait setting, the
 * runtime waits as under OMP_WAIT_POLICY=passive; any of the user's wait
 * settings holds as it stands. The expected settings are those the same
 * runtime shows in a plain OpenMP program (the probe) under the same
 * environment. */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "IdleWait.h"
#include "SaneEnv.h"
#include "TempDir.h"

using namespace vexo_test;

namespace {

const char kNet[] = "vexo_adv:netscan:2E4B:2C73";

/* The probe's idle wait under the settings. */
std::string ProbeWait(const std::string& vars) { return ProgramIdleWait(vars, "'" OPENMP_PROBE "'"); }

class OpenMpWait : public ::testing::Test {
protected:
    /* The cases give the settings themselves: none comes from the test's own environment. */
    void SetUp() override {
        for (const char* name : kIdleWaitSettings) unsetenv(name);
    }
    /* scanimage's idle wait for one page under the settings. */
    std::string ScanWait(const std::string& vars) {
        SaneEnv env;
        env.Driver("sides", "1");
        std::string out, err;
        EXPECT_EQ(env.Scanimage(std::string("-d ") + kNet +
                                    " --source 'ADF Front' --mode Gray --resolution 150 --autocropdeskew=no"
                                    " >page.pnm",
                                &out, &err, "OMP_DISPLAY_ENV=verbose " + vars),
                  0)
            << err;
        return IdleWait(err);
    }
};

TEST_F(OpenMpWait, NobodysChoiceIsThePassivePolicyAndTheUsersSettingWins) {
    const std::string passive = ProbeWait("OMP_WAIT_POLICY=passive");
    ASSERT_NE(passive, "") << "the OpenMP runtime printed no idle wait";
    /* Without the backend's choice the runtime would spin. */
    ASSERT_NE(ProbeWait(""), passive);
    EXPECT_EQ(ScanWait(""), passive);
    for (const char* user : {"OMP_WAIT_POLICY=active", "OMP_WAIT_POLICY=passive", "GOMP_SPINCOUNT=1234",
                             "KMP_BLOCKTIME=7", "KMP_LIBRARY=turnaround", "OMP_WAIT_POLICY=ACTIVE GOMP_SPINCOUNT=99"}) {
        const std::string expected = ProbeWait(user);
        ASSERT_NE(expected, "") << user;
        EXPECT_EQ(ScanWait(user), expected) << user;
    }
}

}  // namespace
