#include "RidgeImage.h"

#include <algorithm>
#include <cmath>
#include <random>

namespace vexo_finger_emu {

Bytes RidgeImage(uint32_t seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    const double cx = kImageWidth / 2 + (u(rng) - 0.5) * 40, cy = kImageHeight / 2 + (u(rng) - 0.5) * 50;
    const double period = 7.0 + 3.0 * u(rng);
    const double angle = (u(rng) - 0.5) * 0.6;
    const double a = 95 + 15 * u(rng), b = 120 + 15 * u(rng);
    const int pattern = int(rng() % 3);  // 0 whorl, 1 loop, 2 arch
    const double c = std::cos(angle), s = std::sin(angle);
    std::uniform_int_distribution<int> noise(-10, 10);
    Bytes img(kImageBytes, 255);
    for (int y = 0; y < kImageHeight; ++y) {
        for (int x = 0; x < kImageWidth; ++x) {
            const double dx = c * (x - cx) + s * (y - cy), dy = -s * (x - cx) + c * (y - cy);
            const double edge = (dx * dx) / (a * a) + (dy * dy) / (b * b);
            const int n = noise(rng);
            if (edge > 1.0) continue;
            double phase;
            const double r = std::sqrt(dx * dx + dy * dy * 0.8);
            if (pattern == 0) phase = r;
            else if (pattern == 1) phase = r + period * std::atan2(dy, dx) / (2 * M_PI);
            else phase = dy + 30.0 * std::exp(-dx * dx / 4000.0);
            const double fade = std::min(1.0, (1.0 - edge) * 6.0);
            const double v = 140 + 105 * std::cos(2 * M_PI * phase / period) * fade + n;
            img[size_t(y) * kImageWidth + x] = uint8_t(std::clamp(v, 0.0, 255.0));
        }
    }
    return img;
}

Bytes PackImage(const Bytes& pixels) {
    Bytes packed(pixels.size() / 2);
    for (size_t i = 0; i < packed.size(); ++i) packed[i] = uint8_t((pixels[2 * i] & 0xF0) | pixels[2 * i + 1] >> 4);
    return packed;
}

Bytes UnpackImage(const Bytes& packed) {
    Bytes pixels(packed.size() * 2);
    for (size_t i = 0; i < packed.size(); ++i) {
        pixels[2 * i] = packed[i] & 0xF0;
        pixels[2 * i + 1] = uint8_t(packed[i] << 4);
    }
    return pixels;
}

}  // namespace vexo_finger_emu
