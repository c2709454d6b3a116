/* The main function of the benchmark programs: the same conditions for the
 * image library and its peers in every program, named in the output's
 * context.
 *
 * The OpenMP runtime's idle wait: the image library asks for the passive
 * policy when a program loads it with dlopen (core/ImvaIdleWaits.h), so
 * that its teams sleep between parallel regions. These programs link its
 * archives instead, and their runtime has read its settings before main
 * runs; a program that has the runtime starts itself again with the policy
 * set, unless the user chose a wait setting, so that the library's teams
 * wait as its callers' do. The peers that run OpenMP teams in the same
 * process wait the same way.
 *
 * The allocator: both sides of a paired benchmark allocate from a heap that
 * keeps its memory. No block is mapped on its own and none is handed back
 * to the system, so that neither side meets fresh pages, a fault every
 * 4 KiB, where the other reuses its memory: by default the C heap hands
 * every block of some megabytes back when it is freed, which the image
 * library's kept blocks avoid and a peer's page-sized results do not. */
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <malloc.h>
#include <sched.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/ImvaIdleWaits.h"

namespace {

/* Set for the program started again, so that it names the policy as the library's. */
constexpr char kAsked[] = "VEXO_BENCH_ASKED_PASSIVE";

}  // namespace

int main(int argc, char** argv) {
    std::string wait = "no OpenMP runtime";
    if (getenv(kAsked)) {
        unsetenv(kAsked);
        wait = "OMP_WAIT_POLICY=passive, as the image library asks";
    } else if (dlsym(RTLD_DEFAULT, "omp_get_max_threads")) {
        if (const char* user = imva::AskPassiveIdleWaits()) {
            wait = std::string("the user's ") + user + "=" + getenv(user);
        } else {
            setenv(kAsked, "1", 1);
            execv("/proc/self/exe", argv);
            perror("starting the benchmark again with OMP_WAIT_POLICY=passive");
            return 1;
        }
    }
    mallopt(M_MMAP_MAX, 0);
    mallopt(M_TRIM_THRESHOLD, -1);
    cpu_set_t cpus;
    CPU_ZERO(&cpus);
    const int usable = sched_getaffinity(0, sizeof cpus, &cpus) == 0 ? CPU_COUNT(&cpus) : 0;
    benchmark::AddCustomContext("cpus_usable", std::to_string(usable));
    benchmark::AddCustomContext("openmp_idle_wait", wait);
    benchmark::AddCustomContext("allocator", "one heap that keeps its memory (no mapped blocks, no trim)");
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
