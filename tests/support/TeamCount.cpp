/* Teams are counted where the OpenMP runtime starts them. LLVM's runtime
 * (clang's builds) reports each implicit task through its tool interface,
 * with the size of its team; GCC's runtime has no such interface, so its
 * entry for a parallel region is wrapped: a region asked for more than one
 * thread, met outside any active region, starts a team there. Both entries
 * are seen by the runtime only when the program exports them. */
#include "TeamCount.h"

#include <atomic>

#include <omp.h>

namespace {
std::atomic<long> g_teams{0};
}  // namespace

#if defined(__clang__)
#include <omp-tools.h>

namespace {

void OnImplicitTask(ompt_scope_endpoint_t endpoint, ompt_data_t*, ompt_data_t*, unsigned int actual,
                    unsigned int index, int flags) {
    if (endpoint == ompt_scope_begin && (flags & ompt_task_implicit) && index == 0 && actual > 1) ++g_teams;
}

int Initialize(ompt_function_lookup_t lookup, int, ompt_data_t*) {
    auto set = reinterpret_cast<ompt_set_callback_t>(lookup("ompt_set_callback"));
    return set && set(ompt_callback_implicit_task, reinterpret_cast<ompt_callback_t>(&OnImplicitTask)) ==
                      ompt_set_always;
}

void Finalize(ompt_data_t*) {}

}  // namespace

extern "C" __attribute__((visibility("default"))) ompt_start_tool_result_t* ompt_start_tool(unsigned int, const char*) {
    static ompt_start_tool_result_t result{&Initialize, &Finalize, {0}};
    return &result;
}
#else
#include <dlfcn.h>

extern "C" __attribute__((visibility("default"))) void GOMP_parallel(void (*fn)(void*), void* data, unsigned num_threads, unsigned flags) {
    using Entry = void (*)(void (*)(void*), void*, unsigned, unsigned);
    static const Entry next = reinterpret_cast<Entry>(dlsym(RTLD_NEXT, "GOMP_parallel"));
    if (num_threads != 1 && omp_get_active_level() == 0 && omp_get_max_threads() > 1) ++g_teams;
    next(fn, data, num_threads, flags);
}
#endif

long vexo_test::TeamsStarted() { return g_teams.load(); }
