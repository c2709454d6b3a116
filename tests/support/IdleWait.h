/* The OpenMP runtime's idle wait as it prints it under OMP_DISPLAY_ENV=verbose
 * (GCC's spin count or LLVM's block time), and the check that a program runs
 * with the passive policy unless the user chose a wait setting. */
#ifndef VEXO_TEST_IDLEWAIT_H
#define VEXO_TEST_IDLEWAIT_H

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>

#include "TempDir.h"

namespace vexo_test {

/* The wait settings a user can give, which a test clears before it gives its own. */
constexpr const char* kIdleWaitSettings[] = {"OMP_WAIT_POLICY", "GOMP_SPINCOUNT", "KMP_BLOCKTIME", "KMP_LIBRARY"};

/* "GOMP_SPINCOUNT = '0'" and the like from the runtime's text ("" when it holds neither). */
inline std::string IdleWait(const std::string& text) {
    for (const char* key : {"GOMP_SPINCOUNT = '", "KMP_BLOCKTIME='"}) {
        const size_t at = text.find(key);
        if (at == std::string::npos) continue;
        const size_t from = at + std::string(key).size(), to = text.find('\'', from);
        if (to != std::string::npos) return key + text.substr(from, to - from) + "'";
    }
    return "";
}

/* The idle wait a program's runtime prints when the shell command starts it
 * with the settings `vars` ("NAME=value ..."). */
inline std::string ProgramIdleWait(const std::string& vars, const std::string& command) {
    TempDir dir;
    RunCommand("env OMP_DISPLAY_ENV=verbose " + vars + " " + command + " 2>'" + dir.path() + "/err' >/dev/null");
    return IdleWait(ReadFile(dir.path() + "/err"));
}

/* A test whose cases give the wait settings themselves: none comes from the
 * test's own environment. */
class ClearedIdleWaits : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : kIdleWaitSettings) unsetenv(name);
    }
};

/* The idle wait a program runs with (`wait` of the settings "NAME=value ...")
 * against the probe's, a plain OpenMP program's, under the same settings:
 * without a setting as under OMP_WAIT_POLICY=passive (where the probe by
 * itself would spin), and with each of the user's settings as the probe. */
inline void ExpectPassiveUnlessTheUserChose(const std::function<std::string(const std::string&)>& wait,
                                            const std::string& probe) {
    auto probeWait = [&](const std::string& vars) { return ProgramIdleWait(vars, "'" + probe + "'"); };
    const std::string passive = probeWait("OMP_WAIT_POLICY=passive");
    ASSERT_NE(passive, "") << "the OpenMP runtime printed no idle wait";
    ASSERT_NE(probeWait(""), passive);
    EXPECT_EQ(wait(""), passive);
    for (const char* user : {"OMP_WAIT_POLICY=active", "OMP_WAIT_POLICY=passive", "GOMP_SPINCOUNT=1234",
                             "KMP_BLOCKTIME=7", "KMP_LIBRARY=turnaround", "OMP_WAIT_POLICY=ACTIVE GOMP_SPINCOUNT=99"}) {
        const std::string expected = probeWait(user);
        ASSERT_NE(expected, "") << user;
        EXPECT_EQ(wait(user), expected) << user;
    }
}

}  // namespace vexo_test

#endif
