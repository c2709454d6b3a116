/* Grid charts with a known scale error and their line finder. */
#include "MagnificationChart.h"

#include <cmath>

namespace corrpages {

std::vector<uint8_t> RenderChart(const ChartSpec& s) {
    const size_t n = size_t(s.width) * size_t(s.height);
    std::vector<uint8_t> gray(n, 255);
    const double pitch = s.dpi / 25.4 * 24.0;
    for (int k = 0;; ++k) {
        const int x = int(std::lround(s.firstX + k * pitch * s.scaleX));
        if (x >= s.width) break;
        for (int y = 0; y < s.height; ++y)
            for (int d = 0; d < s.lineWidth && x + d < s.width; ++d) gray[size_t(y) * s.width + x + d] = s.lineValue;
    }
    for (int k = 0;; ++k) {
        const int y = int(std::lround(s.firstY + k * pitch * s.scaleY));
        if (y >= s.height) break;
        for (int d = 0; d < s.lineWidth && y + d < s.height; ++d)
            for (int x = 0; x < s.width; ++x) gray[size_t(y + d) * s.width + x] = s.lineValue;
    }
    if (s.channels == 1) return gray;
    std::vector<uint8_t> colour(n * 3);
    for (size_t i = 0; i < n; ++i) colour[3 * i] = colour[3 * i + 1] = colour[3 * i + 2] = gray[i];
    return colour;
}

std::vector<int> ChartLineStarts(const uint8_t* page, int width, int height, bool alongRow, int at) {
    std::vector<int> starts;
    const int length = alongRow ? width : height;
    bool dark = false;
    for (int i = 0; i < length; ++i) {
        const uint8_t v = alongRow ? page[size_t(at) * width + i] : page[size_t(i) * width + at];
        if (v < 128 && !dark) starts.push_back(i);
        dark = v < 128;
    }
    return starts;
}

}  // namespace corrpages
