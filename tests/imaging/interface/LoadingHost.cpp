/* A program without OpenMP of its own that loads the image library given on
 * its command line with dlopen, as its callers do, calls an export and asks
 * the library's OpenMP runtime for its team size (which starts a runtime
 * that starts at its first call). */
#include <dlfcn.h>

#include <cstdint>
#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    void* library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        fprintf(stderr, "%s\n", dlerror());
        return 1;
    }
    using VersionFn = long (*)(long, uint8_t*);
    using ThreadsFn = int (*)();
    auto version = reinterpret_cast<VersionFn>(dlsym(library, "GetImvaraVersion"));
    auto threads = reinterpret_cast<ThreadsFn>(dlsym(library, "omp_get_max_threads"));
    uint8_t text[16] = {};
    return version && threads && version(sizeof text, text) >= 0 && threads() > 0 ? 0 : 1;
}
