/* Small random pages through the punch-hole exports: gray and the colour
 * layouts, resolutions from 0 to well above the scans, backgrounds dark and
 * light, short and padded lines; removal, detection followed by repair, and
 * repair of random boxes (anywhere, oversized, counts past the arrays'
 * room). The first 16 bytes choose the record; the rest fills the page. */
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "FuzzPage.h"
#include "core/ImvaLifecycle.h"
#include "core/ImvaMemory.h"
#include "Imvara.h"

namespace {

constexpr size_t kHeader = 16;
constexpr uint32_t kMaxPixels = 1 << 18;
constexpr uint64_t kMaxGrid = 1 << 20;
constexpr int kRoom = 384;

uint16_t U16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

PunchHoleBoxes RandomBoxes(const uint8_t* d, size_t n, int w, int h, uint32_t seed) {
    PunchHoleBoxes b{};
    b.SquareHoles = static_cast<int32_t*>(imva::AllocateMemory(nullptr, kRoom * 16, 0));
    b.CircleHoles = static_cast<int32_t*>(imva::AllocateMemory(nullptr, kRoom * 16, 0));
    b.EllipseHoles = static_cast<int32_t*>(imva::AllocateMemory(nullptr, kRoom * 16, 0));
    b.DoubleHoles = static_cast<int32_t*>(imva::AllocateMemory(nullptr, kRoom * 32, 0));
    int32_t* arrays[4] = {b.SquareHoles, b.CircleHoles, b.EllipseHoles, b.DoubleHoles};
    uint32_t x = seed | 1;
    auto next = [&] { return x ^= x << 13, x ^= x >> 17, x ^= x << 5; };
    for (int k = 0; k < 4; ++k)
        for (int i = 0; i < kRoom * (k == 3 ? 8 : 4); ++i)
            arrays[k][i] = int32_t(next() % uint32_t(w + h + 80)) - 40 + (n ? d[i % n] % 3 : 0);
    b.SquareCount = int32_t(next() % 6) - 1;
    b.CircleCount = int32_t(next() % 6);
    b.EllipseCount = int32_t(next() % 4);
    b.DoubleCount = (seed & 0x100) ? 385 : int32_t(next() % 3);
    return b;
}

void Release(PunchHoleBoxes& b) {
    imva::FreeMemoryBlock(b.SquareHoles);
    imva::FreeMemoryBlock(b.CircleHoles);
    imva::FreeMemoryBlock(b.EllipseHoles);
    imva::FreeMemoryBlock(b.DoubleHoles);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool installed = imva::InitializeLibEx2("fuzz", nullptr, 0, nullptr, nullptr) == 0;
    (void)installed;
    if (size < kHeader) return 0;
    static const uint8_t kModes[] = {2, 4, 8, 16, 0x84, 1, 3, 0};
    static const uint8_t kBits[] = {8, 24, 32, 24, 24, 1, 24, 8};
    const int pick = data[0] % 8;
    const uint8_t mode = kModes[pick], bits = kBits[pick];
    const fuzz_page::Fold fold(data, size);
    const uint32_t w = fold(1 + U16(data + 1) % 900), h = fold(1 + U16(data + 3) % 900);
    if (w * h > kMaxPixels) return 0;
    const uint32_t bpp = (mode & 0x7F) == 2 ? 1 : (mode & 0x7F) == 4 ? 3 : 4;
    const int slack = int(data[5] % 8) - 2;
    const uint32_t bpl = uint32_t(std::max(1, int(w * bpp) + slack));
    const uint16_t res = uint16_t(data[6] % 16 == 0 ? 0 : 40 + U16(data + 7) % 800);
    /* Detection works on a 200-dpi grid and searches every hole-sized
     * candidate near the edges exhaustively: a low resolution turns a small
     * page into a full-size grid of candidates that takes a minute under the
     * sanitizers. Keep the grid at a quarter of a page. */
    if (res && uint64_t(w) * h * 40000 / (uint64_t(res) * res) > kMaxGrid) return 0;
    std::vector<uint8_t> page(size_t(bpl) * h);
    const uint8_t* body = data + kHeader;
    const size_t n = size - kHeader;
    for (size_t i = 0; i < page.size(); ++i) page[i] = n ? body[i % n] : 0;
    NIDATA ni{};
    ni.InImage.ScanMode = mode;
    ni.InImage.BitsPerPixel = bits;
    ni.InImage.Pixel = w;
    ni.InImage.Line = h;
    ni.InImage.BytesPerLine = bpl;
    ni.InImage.XRes = ni.InImage.YRes = res;
    ni.InImage.BackgroundColor = data[9];
    long status = 0;
    uint8_t* out = nullptr;
    switch (data[10] % 3) {
        case 0:
            ::PunchHoleRemoval(page.data(), &out, &ni, nullptr, &status);
            break;
        case 1: {
            PunchHoleBoxes boxes{};
            uint8_t* none = nullptr;
            if (::PunchHoleDetection(page.data(), &none, &ni, nullptr, &status, &boxes) == 0 &&
                ::PunchHoleRepair(page.data(), &out, &ni, nullptr, &status, &boxes) != 0)
                Release(boxes);
            break;
        }
        default: {
            PunchHoleBoxes boxes = RandomBoxes(body, n, int(w), int(h), uint32_t(U16(data + 11)) | (data[13] << 16));
            if (::PunchHoleRepair(page.data(), &out, &ni, nullptr, &status, &boxes) != 0) Release(boxes);
            break;
        }
    }
    imva::FreeMemoryBlock(out);
    return 0;
}
