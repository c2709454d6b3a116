/* Big-endian numbers in device data: reading and writing them in place.
 * Both scanner drivers read their device data with these. */
#ifndef OVR_COMMON_BYTEORDER_H
#define OVR_COMMON_BYTEORDER_H

#include <cstdint>
#include <cstring>

namespace ovrbytes {

inline uint16_t Be16(const uint8_t* p) { return uint16_t(p[0] << 8 | p[1]); }
inline uint32_t Be24(const uint8_t* p) { return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2]; }
inline uint32_t Be32(const uint8_t* p) { return uint32_t(p[0]) << 24 | Be24(p + 1); }
inline void PutBe16(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v >> 8);
    p[1] = uint8_t(v);
}
inline void PutBe24(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v >> 16);
    PutBe16(p + 1, v);
}
inline void PutBe32(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v >> 24);
    PutBe24(p + 1, v);
}
/* A field of device data turned to host order in place, and back. */
inline void ToHost16(uint8_t* p) {
    const uint16_t v = Be16(p);
    std::memcpy(p, &v, 2);
}
inline void ToHost32(uint8_t* p) {
    const uint32_t v = Be32(p);
    std::memcpy(p, &v, 4);
}
inline void ToDevice16(uint8_t* p) {
    uint16_t v;
    std::memcpy(&v, p, 2);
    PutBe16(p, v);
}
inline void ToDevice32(uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    PutBe32(p, v);
}

}  // namespace ovrbytes

namespace ovrdrv {
using namespace ovrbytes;
}
namespace ovrlld {
using namespace ovrbytes;
}

#endif
