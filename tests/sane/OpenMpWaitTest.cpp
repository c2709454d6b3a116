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

#include "SaneEnv.h"
#include "TempDir.h"

using namespace vexo_test;

namespace {

const char kNet[] = "vexo_adv:netscan:2E4B:2C73";
const char* const kWaitSettings[] = {"OMP_WAIT_POLICY", "GOMP_SPINCOUNT", "KMP_BLOCKTIME", "KMP_LIBRARY"};

/* The runtime's idle wait as it printed it: GCC's spin count or LLVM's block
 * time ("" when the text holds neither). */
std::string IdleWait(const std::string& text) {
    for (const char* key : {"GOMP_SPINCOUNT = '", "KMP_BLOCKTIME='"}) {
        const size_t at = text.find(key);
        if (at == std::string::npos) continue;
        const size_t from = at + std::string(key).size(), to = text.find('\'', from);
        if (to != std::string::npos) return key + text.substr(from, to - from) + "'";
    }
    return "";
}

/* The probe's idle wait under the settings. */
std::string ProbeWait(const std::string& vars) {
    TempDir dir;
    RunCommand("env OMP_DISPLAY_ENV=verbose " + vars + " '" OPENMP_PROBE "' 2>'" + dir.path() + "/err' >/dev/null");
    return IdleWait(ReadFile(dir.path() + "/err"));
}

class OpenMpWait : public ::testing::Test {
protected:
    /* The cases give the settings themselves: none comes from the test's own environment. */
    void SetUp() override {
        for (const char* name : kWaitSettings) unsetenv(name);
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
