/* The model keys of the driver's debug configuration ("key value" lines):
 * read at construction or at a preparation by the models that have keys. */
#ifndef OVRLLD_MODELCONFIG_H
#define OVRLLD_MODELCONFIG_H

#include <cstdint>
#include <map>
#include <string>

namespace ovrlld {

/* The value of every key of the configuration; the last line of a key wins.
 * Empty without a trusted configuration file. */
std::map<std::string, std::string> ReadModelKeys();

/* A key's value as a decimal number (strtol: a value that does not begin
 * with a number gives 0); `missing` without the key. */
int32_t ModelKeyNumber(const std::map<std::string, std::string>& keys, const char* key, int32_t missing);

}  // namespace ovrlld

#endif
