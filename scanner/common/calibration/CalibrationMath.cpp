#include "CalibrationMath.h"

#include <cmath>
#include <utility>

namespace ovrshared {

uint16_t BubbleSort(uint16_t* s, uint8_t count) {
    const int n = count;
    const uint16_t third = uint16_t(n >= 1 ? (n - 1) / 3 : 0);
    const int low = third / 2;
    /* The lowest values to the front, ascending, then the highest after
     * them; the comparisons stop before the last sample. */
    for (int i = 0; i < low; ++i)
        for (int j = i + 1; j <= n - 2; ++j)
            if (s[j] < s[i]) std::swap(s[i], s[j]);
    for (int i = low; i < third; ++i)
        for (int j = i + 1; j <= n - 2; ++j)
            if (s[j] > s[i]) std::swap(s[i], s[j]);
    if (third >= n) return 0;
    uint32_t sum = 0;
    for (int i = third; i < n; ++i) sum += s[i];
    return uint16_t(sum / uint32_t(n - third));
}

uint16_t ShadingGain(uint16_t target, uint16_t average) {
    const uint32_t a = average ? average : 1;
    /* In 64 bits: a white target of 1024 or more would wrap a 32-bit
     * product and turn the strongest gain into the weakest. */
    const uint64_t gain = (uint64_t(target) << 22) / a;
    if (gain < 0x4000) return 0x4000;
    if (gain >= 0x10000) return 0xFFFF;
    return uint16_t(gain);
}

uint16_t ConvertDoubleToColorMatrixWord(double value) {
    uint16_t word = 0;
    if (value < 0) {
        word |= 0x1000;
        value = -value;
    }
    word |= uint16_t((uint32_t(std::floor(value)) & 3) << 10);
    word |= uint16_t(uint32_t(std::fmod(value, 1.0) * 1000.0) & 0x3FF);
    return uint16_t(word >> 8 | word << 8);
}

}  // namespace ovrshared
