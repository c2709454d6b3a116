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
 * library's kept blocks avoid and a peer's page-sized results do not.
 *
 * Huge pages: the image library marks its own fresh blocks of 4 MiB and
 * more for transparent huge pages; a peer's blocks are not marked, and
 * where the system gives huge pages only on request, first touching them
 * takes a fault every 4 KiB where the library's take one every 2 MiB. The
 * programs start again with the C heap's glibc.malloc.hugetlb=1 setting,
 * which marks all the heap's memory, so that both sides' blocks are alike,
 * unless the user chose that setting; the context says whether a fresh heap
 * block of the run is eligible for huge pages. */
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <malloc.h>
#include <sched.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "core/ImvaIdleWaits.h"

namespace {

/* Set for the program started again, so that it names the policy as the library's. */
constexpr char kAsked[] = "VEXO_BENCH_ASKED_PASSIVE";

constexpr char kTunables[] = "GLIBC_TUNABLES";
constexpr char kHugeHeap[] = "glibc.malloc.hugetlb";

/* The heap's huge-page setting in the environment, or null. */
const char* HugeHeapSetting() {
    const char* tunables = getenv(kTunables);
    return tunables ? strstr(tunables, kHugeHeap) : nullptr;
}

/* Adds glibc.malloc.hugetlb=1 to the user's C library settings. */
void AskHugeHeap() {
    const char* tunables = getenv(kTunables);
    std::string all = tunables && *tunables ? std::string(tunables) + ":" : std::string();
    setenv(kTunables, (all + kHugeHeap + "=1").c_str(), 1);
}

/* Whether a fresh 16 MiB heap block lies in memory the system may back with
 * huge pages, from the "THPeligible" line of its mapping. */
std::string HeapBlockHugePages() {
    const size_t size = size_t(16) << 20;
    void* block = malloc(size);
    const uintptr_t at = reinterpret_cast<uintptr_t>(block);
    std::ifstream maps("/proc/self/smaps");
    std::string line, answer = "unknown (no mapping found)";
    bool inside = false;
    while (block && std::getline(maps, line)) {
        unsigned long from = 0, to = 0;
        if (sscanf(line.c_str(), "%lx-%lx ", &from, &to) == 2) {
            inside = at >= from && at < to;
        } else if (inside && line.rfind("THPeligible:", 0) == 0) {
            answer = line.find('1') != std::string::npos ? "eligible" : "not eligible";
            break;
        }
    }
    free(block);
    return answer;
}

}  // namespace

int main(int argc, char** argv) {
    std::string wait = "no OpenMP runtime";
    bool again = false;
    if (getenv(kAsked)) {
        unsetenv(kAsked);
        wait = "OMP_WAIT_POLICY=passive, as the image library asks";
    } else if (dlsym(RTLD_DEFAULT, "omp_get_max_threads")) {
        if (const char* user = imva::AskPassiveIdleWaits()) {
            wait = std::string("the user's ") + user + "=" + getenv(user);
        } else {
            setenv(kAsked, "1", 1);
            again = true;
        }
    }
    if (!HugeHeapSetting()) {
        AskHugeHeap();
        again = true;
    }
    if (again) {
        execv("/proc/self/exe", argv);
        perror("starting the benchmark again with the OpenMP wait policy and the heap's huge pages set");
        return 1;
    }
    mallopt(M_MMAP_MAX, 0);
    mallopt(M_TRIM_THRESHOLD, -1);
    cpu_set_t cpus;
    CPU_ZERO(&cpus);
    const int usable = sched_getaffinity(0, sizeof cpus, &cpus) == 0 ? CPU_COUNT(&cpus) : 0;
    benchmark::AddCustomContext("cpus_usable", std::to_string(usable));
    benchmark::AddCustomContext("openmp_idle_wait", wait);
    benchmark::AddCustomContext("allocator", "one heap that keeps its memory (no mapped blocks, no trim)");
    std::string setting = HugeHeapSetting();
    setting = setting.substr(0, setting.find(':'));
    benchmark::AddCustomContext("huge_pages", setting + "; a fresh 16 MiB heap block is " + HeapBlockHugePages() +
                                                  " for huge pages");
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
