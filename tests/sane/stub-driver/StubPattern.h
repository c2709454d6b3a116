/* The synthetic source pages of the test driver: a pixel's value is a
 * function of its place, the side's number and its colour channel, so a test
 * can tell each page and each side apart and check every byte. */
#ifndef VEXO_TEST_STUB_PATTERN_H
#define VEXO_TEST_STUB_PATTERN_H

#include <cstdint>

namespace stubdrv {

/* `side` counts the sides delivered in the job from 0; `channel` 0-2 (0 for grey). */
inline uint8_t PatternValue(uint32_t x, uint32_t y, uint32_t side, int channel) {
    if (y < 4) return (uint8_t)(side * 16 + channel);  /* a band that names the side */
    return (uint8_t)((x * (channel + 1) + y * 3 + side * 29 + (x / 16) * (y / 16) * 7) & 0xFF);
}

}  // namespace stubdrv

#endif
