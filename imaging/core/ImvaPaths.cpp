/*
 * Drops trailing slashes from the prefix: "/t/" and "/tmp/" give "/t/tmp/", not a doubled slash.
 */
#include "ImvaSettings.h"

#include <cstdlib>

namespace imva {

std::string ImvaSystemPath(const char* absolute) {
    const char* root = std::getenv("VEXO_SYSROOT");
    std::string path = root ? root : "";
    while (!path.empty() && path.back() == '/') path.pop_back();
    return path + absolute;
}

}  // namespace imva
