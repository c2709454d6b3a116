/*
 * Spawns the same executable again with a filter naming the running case; the child then has one
 * test to run, returns false at once and executes the case body.
 */
#include "FreshProcess.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>

#include <gtest/gtest.h>

extern char** environ;

namespace vexo_test {

bool RunInAFreshProcess() {
    const testing::UnitTest& unit = *testing::UnitTest::GetInstance();
    if (unit.test_to_run_count() == 1) return false;
    const testing::TestInfo& info = *unit.current_test_info();
    const std::string name = std::string(info.test_suite_name()) + "." + info.name();
    const std::string filter = "--gtest_filter=" + name;
    char* argv[] = {const_cast<char*>("/proc/self/exe"), const_cast<char*>(filter.c_str()), nullptr};
    // Buffered text must come out before the child writes to the same output.
    fflush(nullptr);
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, argv[0], nullptr, nullptr, argv, environ);
    EXPECT_EQ(rc, 0) << "cannot start " << name << " alone";
    // WIFEXITED is false for -1, so a failed spawn also fails the exit check.
    int status = -1;
    if (rc == 0) EXPECT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << name << " failed in a process of its own (its output is above), status " << status;
    return true;
}

}  // namespace vexo_test
