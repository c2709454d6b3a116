/* The OpenMP runtime's idle wait in a program that loads the image library
 * with dlopen, as its callers do, the runtime printing the settings it runs
 * with (OMP_DISPLAY_ENV=verbose). Nobody having chosen a wait setting, the
 * runtime waits as under OMP_WAIT_POLICY=passive, its idle threads sleeping
 * at once rather than spinning; any of the user's wait settings holds as it
 * stands. The expected settings are those the same runtime shows in a plain
 * OpenMP program (the probe) under the same environment. */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "IdleWait.h"

using namespace vexo_test;

namespace {

std::string ProbeWait(const std::string& vars) { return ProgramIdleWait(vars, "'" OPENMP_PROBE "'"); }
std::string HostWait(const std::string& vars) {
    return ProgramIdleWait(vars, "'" LOADING_HOST "' '" IMVARA_SO_PATH "'");
}

class LibraryIdleWait : public ::testing::Test {
protected:
    /* The cases give the settings themselves: none comes from the test's own environment. */
    void SetUp() override {
        for (const char* name : kIdleWaitSettings) unsetenv(name);
    }
};

TEST_F(LibraryIdleWait, NobodysChoiceIsThePassivePolicyAndTheUsersSettingWins) {
    const std::string passive = ProbeWait("OMP_WAIT_POLICY=passive");
    ASSERT_NE(passive, "") << "the OpenMP runtime printed no idle wait";
    /* Without the library's choice the runtime would spin. */
    ASSERT_NE(ProbeWait(""), passive);
    EXPECT_EQ(HostWait(""), passive);
    for (const char* user : {"OMP_WAIT_POLICY=active", "OMP_WAIT_POLICY=passive", "GOMP_SPINCOUNT=1234",
                             "KMP_BLOCKTIME=7", "KMP_LIBRARY=turnaround", "OMP_WAIT_POLICY=ACTIVE GOMP_SPINCOUNT=99"}) {
        const std::string expected = ProbeWait(user);
        ASSERT_NE(expected, "") << user;
        EXPECT_EQ(HostWait(user), expected) << user;
    }
}

}  // namespace
