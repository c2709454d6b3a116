/* The fixed system paths of the low-level driver, all in one place. The
 * environment variable VEXO_SYSROOT, when set, prefixes every one of them so
 * that tests can move them into a temporary folder. */
#ifndef OVRLLD_OVRPATHS_H
#define OVRLLD_OVRPATHS_H

#include <string>

namespace ovrshared {

constexpr const char* kDefaultSavePath = "/tmp/DrvLog/";
constexpr const char* kDebugConfFile = "/tmp/DrvLog/Debug.conf";
constexpr const char* kDriverConfFile = "/etc/sane.d/OvrLLD.conf";
constexpr const char* kDriverConfFileLocal = "/usr/local/etc/sane.d/OvrLLD.conf";
constexpr const char* kMemInfoFile = "/proc/meminfo";

/* One of the paths above, prefixed by VEXO_SYSROOT when it is set. */
std::string SystemPath(const char* absolute);

}  // namespace ovrshared

#endif
