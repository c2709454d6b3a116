#include "ChildRun.h"

#include <glib.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace vexo_usbfs {

int RunChild(const std::vector<std::string>& argv, const std::vector<std::string>& env, int timeoutMs,
             const std::function<void()>& serve) {
    if (argv.empty()) throw std::invalid_argument("no command to run");
    std::vector<std::string> all;
    for (char** e = environ; *e; ++e) {
        const std::string v = *e;
        const std::string name = v.substr(0, v.find('=') + 1);
        bool replaced = false;
        for (const std::string& n : env) replaced = replaced || n.rfind(name, 0) == 0;
        if (!replaced) all.push_back(v);
    }
    all.insert(all.end(), env.begin(), env.end());
    std::vector<std::string> args = argv;
    std::vector<char*> cargs, cenv;
    for (std::string& a : args) cargs.push_back(a.data());
    cargs.push_back(nullptr);
    for (std::string& e : all) cenv.push_back(e.data());
    cenv.push_back(nullptr);

    const pid_t pid = fork();
    if (pid < 0) throw std::runtime_error(std::string("fork: ") + std::strerror(errno));
    if (pid == 0) {
        execvpe(cargs[0], cargs.data(), cenv.data());
        _exit(127);
    }
    const auto start = std::chrono::steady_clock::now();
    const bool poll = serve || timeoutMs > 0;
    int status = 0;
    for (;;) {
        if (serve) serve();
        const pid_t r = waitpid(pid, &status, poll ? WNOHANG : 0);
        if (r == pid) break;
        if (r < 0 && errno != EINTR) throw std::runtime_error(std::string("waitpid: ") + std::strerror(errno));
        if (timeoutMs > 0 && std::chrono::steady_clock::now() - start > std::chrono::milliseconds(timeoutMs)) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            break;
        }
        if (poll) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

int RunUnderWrapper(const std::string& rootDir, const std::vector<std::string>& argv,
                    const std::vector<std::string>& extraEnv, int timeoutMs,
                    const std::function<void()>& each) {
    if (argv.empty()) throw std::invalid_argument("no command to run");
    std::string asan = "verify_asan_link_order=0";
    if (const char* given = std::getenv("ASAN_OPTIONS")) asan = std::string(given) + ":" + asan;
    std::vector<std::string> env = {"UMOCKDEV_DIR=" + rootDir, "ASAN_OPTIONS=" + asan};
    env.insert(env.end(), extraEnv.begin(), extraEnv.end());
    std::vector<std::string> args = {"umockdev-wrapper"};
    args.insert(args.end(), argv.begin(), argv.end());
    return RunChild(args, env, timeoutMs, [&each] {
        while (g_main_context_iteration(nullptr, FALSE)) {
        }
        if (each) each();
    });
}

}  // namespace vexo_usbfs
