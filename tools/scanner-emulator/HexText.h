/* Bytes as upper-case hex text and back: the form in which the emulator's
 * tests, its clients and the driver's test clients exchange data. */
#ifndef VEXO_EMU_HEX_TEXT_H
#define VEXO_EMU_HEX_TEXT_H

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace vexo_emu {

inline std::string Hex(const void* data, size_t n) {
    static const char kDigits[] = "0123456789ABCDEF";
    const uint8_t* p = static_cast<const uint8_t*>(data);
    std::string s;
    s.reserve(2 * n);
    for (size_t i = 0; i < n; ++i) {
        s += kDigits[p[i] >> 4];
        s += kDigits[p[i] & 15];
    }
    return s;
}

/* Pairs of hex digits; a trailing odd digit is ignored. */
inline std::vector<uint8_t> Bytes(const std::string& hex) {
    std::vector<uint8_t> v;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) v.push_back(uint8_t(std::strtoul(hex.substr(i, 2).c_str(), nullptr, 16)));
    return v;
}

}  // namespace vexo_emu

#endif
