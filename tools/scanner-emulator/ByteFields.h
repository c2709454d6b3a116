/* Big-endian fields of the scanner protocols, as the emulated scanners read
 * and write them. */
#ifndef VEXO_EMU_BYTEFIELDS_H
#define VEXO_EMU_BYTEFIELDS_H

#include <cstdint>

namespace vexo_emu {

inline void Put16(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v >> 8);
    p[1] = uint8_t(v);
}
inline void Put24(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v >> 16);
    Put16(p + 1, v);
}
inline void Put32(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v >> 24);
    Put24(p + 1, v);
}
inline uint32_t Get16(const uint8_t* p) { return uint32_t(p[0]) << 8 | p[1]; }
inline uint32_t Get24(const uint8_t* p) { return uint32_t(p[0]) << 16 | Get16(p + 1); }
inline uint32_t Get32(const uint8_t* p) { return uint32_t(p[0]) << 24 | Get24(p + 1); }

}  // namespace vexo_emu

#endif
