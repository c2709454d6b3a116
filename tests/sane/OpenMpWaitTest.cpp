/* The OpenMP runtime's idle wait in a front end's process: scanimage scans a
 * page through the backend with the runtime printing the settings it runs
 * with (OMP_DISPLAY_ENV=verbose). Nobody having chosen a wait setting, the
 * runtime waits as under OMP_WAIT_POLICY=passive; any of the user's wait
 * settings holds as it stands. The expected settings are those the same
 * runtime shows in a plain OpenMP program (the probe) under the same
 * environment. */
#include <gtest/gtest.h>

#include <string>

#include "IdleWait.h"
#include "SaneEnv.h"
#include "TempDir.h"

using namespace vexo_test;

namespace {

const char kNet[] = "vexo_adv:netscan:2E4B:2C73";

class OpenMpWait : public ClearedIdleWaits {
protected:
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
    ExpectPassiveUnlessTheUserChose([&](const std::string& vars) { return ScanWait(vars); }, OPENMP_PROBE);
}

}  // namespace
