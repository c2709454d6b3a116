/* The TLV records of a card file as texts by their tags' coding. */
#include <cstring>

#include "SSCardDriver.h"

long SsseConvertTlvToMap(long len, const unsigned char* buf, std::map<std::string, std::string>& map) {
    long p = 0;
    while (p + 2 <= len) {
        const unsigned char tag = buf[p], length = buf[p + 1];
        if (p + 2 + length > len) break;  // a cut item ends the walk
        const std::string key = HexDigits(&tag, 1);
        const auto row = s.record_map.find(key);
        const unsigned char* value = buf + p + 2;
        if (row != s.record_map.end() && row->second.type == 0)
            map[key] = std::string(reinterpret_cast<const char*>(value), strnlen(reinterpret_cast<const char*>(value), length));
        else if (row != s.record_map.end() && row->second.type == 1)
            map[key] = HexDigits(value, length);
        p += 2 + length;
    }
    return 0;
}
