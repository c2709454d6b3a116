/* The OpenMP runtime's idle wait as it prints it under OMP_DISPLAY_ENV=verbose:
 * GCC's spin count or LLVM's block time. */
#ifndef VEXO_TEST_IDLEWAIT_H
#define VEXO_TEST_IDLEWAIT_H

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

}  // namespace vexo_test

#endif
