/* The folder of the loaded driver library, from the process's memory map. */
#include <cstdio>
#include <cstring>

#include "CScannerManager.h"

namespace ovrdrv {

// Finds the mapping that contains this function's own address and cuts its path after the last
// slash, so "/opt/x/lib.so" gives "/opt/x/" and 7. The result excludes the terminator; 0 means
// failure and leaves the buffer untouched.
uint32_t GetLLDFilePathLinux(char* path, uint32_t size) {
    if (!path || size == 0) return 0;
    FILE* maps = std::fopen("/proc/self/maps", "re");
    if (!maps) return 0;
    const uintptr_t self = reinterpret_cast<uintptr_t>(&GetLLDFilePathLinux);
    char line[1024 + 2];
    char folder[1024] = "";
    bool found = false;
    while (!found && std::fgets(line, sizeof line, maps)) {
        // Only executable private mappings backed by a file can hold this code.
        if (!std::strstr(line, " r-xp ") || !std::strchr(line, '/')) continue;
        unsigned long start = 0, end = 0;
        if (std::sscanf(line, "%lx-%lx ", &start, &end) != 2) continue;
        if (self < start || self >= end) continue;
        char* first = std::strchr(line, '/');
        char* last = std::strrchr(line, '/');
        last[1] = '\0';
        std::snprintf(folder, sizeof folder, "%s", first);
        found = true;
    }
    std::fclose(maps);
    if (!found) return 0;
    std::memset(path, 0, size);
    size_t n = std::strlen(folder);
    // A short buffer gets a truncated folder, with one byte kept for the terminator.
    if (n > size - 1) n = size - 1;
    std::memcpy(path, folder, n);
    if ((n == 0 || path[n - 1] != '/') && n + 1 < size) path[n++] = '/';
    return uint32_t(n);
}

}  // namespace ovrdrv
