/* Runs a program with extra environment and waits for it, optionally under
 * umockdev-wrapper while the GLib main context serves the testbed. */
#ifndef VEXO_USBFS_CHILD_RUN_H
#define VEXO_USBFS_CHILD_RUN_H

#include <functional>
#include <string>
#include <vector>

namespace vexo_usbfs {

/* Starts argv with the environment of this process, less the variables that
 * env sets, plus env ("NAME=value"); calls serve every 2 ms until the child
 * exits (without serve it just waits). timeoutMs > 0 kills the child then.
 * Returns its exit status, 128 + signal when it died by one, 127 when it
 * could not be started. Throws std::runtime_error when fork fails. */
int RunChild(const std::vector<std::string>& argv, const std::vector<std::string>& env, int timeoutMs,
             const std::function<void()>& serve = {});

/* RunChild under umockdev-wrapper with UMOCKDEV_DIR=rootDir (and extraEnv),
 * iterating the default main context meanwhile and calling each after every
 * round. ASan builds of the child get verify_asan_link_order=0 added to
 * ASAN_OPTIONS: the wrapper preloads its library ahead of ASan's runtime. */
int RunUnderWrapper(const std::string& rootDir, const std::vector<std::string>& argv,
                    const std::vector<std::string>& extraEnv = {}, int timeoutMs = 0,
                    const std::function<void()>& each = {});

}  // namespace vexo_usbfs

#endif
