#include "OvrPaths.h"

#include <cstdlib>

namespace ovrshared {

std::string SystemPath(const char* absolute) {
    const char* root = std::getenv("VEXO_SYSROOT");
    std::string path = root ? root : "";
    while (!path.empty() && path.back() == '/') path.pop_back();
    return path + absolute;
}

}  // namespace ovrshared
