/* Runs a program with extra environment and waits for it. */
#ifndef VEXO_CARD_EMU_CHILD_PROCESS_H
#define VEXO_CARD_EMU_CHILD_PROCESS_H

#include <functional>
#include <string>
#include <vector>

namespace vexo_card_emu {

/* Starts argv with the environment of this process, less the variables that
 * env sets, plus env ("NAME=value"); calls serve every 2 ms until the child
 * exits (without serve it just waits). timeoutMs > 0 kills the child then.
 * Returns its exit status, 128 + signal when it died by one, 127 when it
 * could not be started. Throws std::runtime_error when fork fails. */
int RunChild(const std::vector<std::string>& argv, const std::vector<std::string>& env, int timeoutMs,
             const std::function<void()>& serve = {});

}  // namespace vexo_card_emu

#endif
