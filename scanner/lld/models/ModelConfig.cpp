/*
 * Collects the settings of the debug configuration into a map, from which the models then pick
 * their numbers by key.
 */
#include "ModelConfig.h"

#include <cstdio>
#include <cstdlib>

#include "dbg.h"

namespace ovrlld {

using namespace ovrshared;

std::map<std::string, std::string> ReadModelKeys() {
    std::map<std::string, std::string> keys;
    std::string why;
    FILE* file = OpenDebugConf(&why);
    if (!file) {
        // A file that is refused with a reason is logged; without a reason the map just stays
        // empty.
        if (!why.empty()) DbgPrintf(1, "Model keys ignored: %s", why.c_str());
        return keys;
    }
    std::string key, value;
    while (ReadSettingLine(file, &key, &value)) keys[key] = value;
    std::fclose(file);
    return keys;
}

int32_t ModelKeyNumber(const std::map<std::string, std::string>& keys, const char* key, int32_t missing) {
    const auto found = keys.find(key);
    if (found == keys.end()) return missing;
    return int32_t(std::strtol(found->second.c_str(), nullptr, 10));
}

}  // namespace ovrlld
