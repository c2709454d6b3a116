#pragma once
/* What the reader probes share: splitting a "name:arg:arg" call and writing
 * and reading bytes as hex. */
#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

namespace probe {

inline std::vector<std::string> Split(const std::string& text) {
    std::vector<std::string> parts;
    size_t at = 0;
    for (size_t colon; (colon = text.find(':', at)) != std::string::npos; at = colon + 1)
        parts.push_back(text.substr(at, colon - at));
    parts.push_back(text.substr(at));
    return parts;
}

/* The bytes in hex, "-" for none. */
inline std::string Hex(const unsigned char* bytes, size_t count) {
    std::string out;
    char b[3];
    for (size_t i = 0; i < count; ++i) {
        std::snprintf(b, sizeof b, "%02X", bytes[i]);
        out += b;
    }
    return out.empty() ? "-" : out;
}

/* A count the library returned: none when it is negative. */
inline std::string Hex(const unsigned char* bytes, int count) { return Hex(bytes, count > 0 ? size_t(count) : 0); }

inline std::vector<unsigned char> FromHex(const std::string& hex) {
    std::vector<unsigned char> b;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        b.push_back(static_cast<unsigned char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return b;
}

}  // namespace probe
