/* The backend's fixed system paths. VEXO_SYSROOT, when set, prefixes each of
 * them so that tests can move them into a temporary folder. */
#ifndef VEXO_SANE_PATHS_H
#define VEXO_SANE_PATHS_H

#include <string>

namespace ovrsane {

constexpr const char* kConfigDir = "/etc/sane.d/";
constexpr const char* kConfigDirLocal = "/usr/local/etc/sane.d/";
constexpr const char* kFixedLibraryDir = "/usr/local/lib64/sane/";
constexpr const char* kIccDir = "/usr/share/color/icc/";
constexpr const char* kBackendFolderName = "vexo_adv";

std::string SystemPath(const char* absolute);
/* The user's home folder: HOME, else the password database's entry. */
std::string HomeFolder();
/* "%s/%s" of the home folder and a file name; empty when it would exceed `limit` characters. */
std::string HomeFile(const char* name, size_t limit = 127);

/* The folder the backend was loaded from, with a trailing '/', into `path`;
 * returns its length, 0 when it cannot be found or `size` or `path` is 0. */
unsigned int GetBackendCurrentPath(unsigned int size, char* path);

}  // namespace ovrsane

#endif
