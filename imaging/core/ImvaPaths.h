/* The fixed system paths of the image library. An environment variable,
 * VEXO_SYSROOT, prefixes every one of them, so that tests can move them into a
 * temporary folder; unset, the paths are used as they stand. */
#ifndef IMVA_PATHS_H
#define IMVA_PATHS_H

#include <string>

namespace imva {

constexpr const char* kTmpFolder = "/tmp/";
constexpr const char* kDriverDebugConf = "/tmp/DrvLog/Debug.conf";

std::string ImvaSystemPath(const char* absolute);

}  // namespace imva

#endif
