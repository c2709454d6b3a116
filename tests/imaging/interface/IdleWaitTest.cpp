/* The OpenMP runtime's idle wait in a program that loads the image library
 * with dlopen, as its callers do, the runtime printing the settings it runs
 * with (OMP_DISPLAY_ENV=verbose). Nobody having chosen a wait setting, the
 * runtime waits as under OMP_WAIT_POLICY=passive, its idle threads sleeping
 * at once rather than spinning; any of the user's wait settings holds as it
 * stands. The expected settings are those the same runtime shows in a plain
 * OpenMP program (the probe) under the same environment. */
#include <gtest/gtest.h>

#include <string>

#include "IdleWait.h"

using namespace vexo_test;

namespace {

using LibraryIdleWait = ClearedIdleWaits;

TEST_F(LibraryIdleWait, NobodysChoiceIsThePassivePolicyAndTheUsersSettingWins) {
    ExpectPassiveUnlessTheUserChose(
        [](const std::string& vars) { return ProgramIdleWait(vars, "'" LOADING_HOST "' '" IMVARA_SO_PATH "'"); },
        OPENMP_PROBE);
}

}  // namespace
