/*
 * Builds file system paths from the environment, the password database and the dynamic loader's
 * record of this library. Failed lookups give an empty string or a length of 0. Only the backend's
 * folder is remembered between calls; the environment is read anew each time.
 */
#include "Paths.h"

#include <dlfcn.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace ovrsane {

char g_szBackendCurrentPath[256] = "";

std::string SystemPath(const char* absolute) {
    const char* root = getenv("VEXO_SYSROOT");
    return (root && *root) ? std::string(root) + absolute : std::string(absolute);
}

std::string HomeFolder() {
    const char* home = getenv("HOME");
    if (home && *home) return home;
    const passwd* pw = getpwuid(getuid());
    return (pw && pw->pw_dir) ? pw->pw_dir : "";
}

// Unlike HomeFolder, this has no password database fallback. The limit covers the whole path:
// /home/u and a.txt make 13 characters.
std::string HomeFile(const char* name, size_t limit) {
    const char* home = getenv("HOME");
    if (!home) return "";
    std::string path = std::string(home) + "/" + name;
    return path.size() > limit ? std::string() : path;
}

/* The loader's record of the object holding this function names the
 * backend's file; no child process or file read is needed. */
unsigned int GetBackendCurrentPath(unsigned int size, char* path) {
    // Filled on success only, so a failed lookup is tried again.
    static std::string found;
    if (size == 0 || !path) return 0;
    if (found.empty()) {
        Dl_info info{};
        if (!dladdr(reinterpret_cast<void*>(&GetBackendCurrentPath), &info) || !info.dli_fname) return 0;
        const char* file = info.dli_fname;
        const char* slash = strrchr(file, '/');
        if (!slash) return 0;
        if (file[0] == '/') {
            found.assign(file, slash - file + 1);
        } else {
            char* real = realpath(file, nullptr);
            if (!real) return 0;
            const char* rs = strrchr(real, '/');
            found.assign(real, rs - real + 1);
            free(real);
        }
    }
    // A short buffer gets a cut path: /a/b/ with size 4 yields /a/ and returns 3.
    size_t n = found.size() < size ? found.size() : size - 1;
    memcpy(path, found.data(), n);
    path[n] = '\0';
    return static_cast<unsigned int>(n);
}

}  // namespace ovrsane
