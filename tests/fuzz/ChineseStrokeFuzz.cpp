/* Small random glyph pages through the stroke votes for Chinese text: any
 * pixel code, bytes per line short or long, contour boxes and points
 * anywhere (also outside the page), offsets and turn angles. The first 16
 * bytes choose the page and the contours; the rest fills the page. */
#include <cstdint>
#include <vector>

#include "AO/AOChineseProc.h"

namespace {

constexpr size_t kHeader = 16;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < kHeader) return 0;
    static const int32_t kCodes[] = {1, 2, 4, 8};
    const int32_t code = kCodes[data[0] % 4];
    const int32_t w = 1 + data[1] % 96, h = 1 + data[2] % 96;
    const int32_t rowBytes = code == 1 ? (w + 7) / 8 : code == 4 ? 3 * w : w;
    const int32_t bpl = rowBytes + int32_t(data[3] % 5) - 1;
    const int32_t A = int32_t(int8_t(data[4])) / 16, B = int32_t(int8_t(data[5])) / 16;
    static const double kAngles[] = {0.0, 90.0, 180.0, 270.0, 300.0, 12.5, 359.0, 45.0};
    const double angle = kAngles[data[6] % 8];
    const int32_t glyphs = 1 + data[7] % 6;
    if (bpl < 1) return 0;
    std::vector<uint8_t> page(size_t(bpl) * size_t(h));
    const uint8_t* body = data + kHeader;
    const size_t n = size - kHeader;
    for (size_t i = 0; i < page.size(); ++i) page[i] = n ? body[i % n] : 0;

    std::vector<imva::AOContour> contours(static_cast<size_t>(glyphs));
    std::vector<std::vector<imva::AOPoint>> points(static_cast<size_t>(glyphs));
    uint32_t state = uint32_t(data[8] | data[9] << 8 | data[10] << 16 | data[11] << 24);
    auto next = [&state](int32_t span) {
        state = state * 1664525u + 1013904223u;
        return int32_t((state >> 8) % uint32_t(span));
    };
    for (int32_t k = 0; k < glyphs; ++k) {
        imva::AOContour& c = contours[size_t(k)];
        c = {};
        c.minX = next(w + 8) - 4, c.minY = next(h + 8) - 4;
        c.maxX = c.minX + next(w / 2 + 4), c.maxY = c.minY + next(h / 2 + 4);
        const int32_t count = 1 + next(8);
        for (int32_t i = 0; i < count; ++i)
            points[size_t(k)].push_back({c.minX + next(c.maxX - c.minX + 3) - 1, c.minY + next(c.maxY - c.minY + 3) - 1});
        c.points = points[size_t(k)].data();
        c.pointCount = count;
    }
    imva::AOContourList list{contours.data(), glyphs, glyphs};
    std::vector<int32_t> wide(360, 0);
    imva::AOChineseProc(page.data(), A, B, 0, &list, w, h, bpl, code, 0, angle, wide.data());
    return 0;
}
