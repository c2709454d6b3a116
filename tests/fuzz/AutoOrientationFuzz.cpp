/* Small random pages through the orientation engine and the orientation
 * export: depths the engine takes and others, modes in and out of range,
 * areas anywhere, short and padded lines, detection only and turning. The
 * first 16 bytes choose the record; the rest fills a page buffer exactly as
 * long as the record says. */
#include <cstdint>
#include <vector>

#include "AO/AOMain.h"
#include "FuzzPage.h"
#include "core/ImvaLifecycle.h"
#include "core/ImvaMemory.h"
#include "Imvara.h"

namespace {

constexpr size_t kHeader = 16;
constexpr uint32_t kMaxPixels = 1 << 17;

uint16_t U16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool installed = imva::InitializeLibEx2("fuzz", nullptr, 0, nullptr, nullptr) == 0;
    (void)installed;
    if (size < kHeader) return 0;
    static const uint8_t kBits[] = {1, 8, 24, 32, 1, 8, 0, 2, 16, 48};
    const uint8_t bits = kBits[data[0] % sizeof kBits];
    const fuzz_page::Fold fold(data, size);
    const uint32_t w = fold(1 + U16(data + 1) % 700), h = fold(1 + U16(data + 3) % 700);
    if (w * h > kMaxPixels) return 0;
    const uint32_t bytes = (w * bits + 7) / 8;
    const int slack = int(data[5] % 10) - 3;
    const uint32_t bpl = uint32_t(int(bytes) + slack > 0 ? int(bytes) + slack : 1);
    const int xres = 40 + U16(data + 6) % 700;
    const int aoMode = int(int8_t(data[8])) % 10;
    const int area[4] = {int(int16_t(U16(data + 9))), int(int16_t(U16(data + 11))), int(U16(data + 13)),
                         int(data[15]) * 8};
    /* The engine itself trusts its caller's geometry (its lines at least as
     * long as the pixels); the export checks it. */
    const bool engine = data[5] & 0x80;
    const uint32_t lineBytes = engine && bpl < bytes ? bytes : bpl;
    std::vector<uint8_t> page(size_t(lineBytes) * h);
    const uint8_t* body = data + kHeader;
    const size_t n = size - kHeader;
    for (size_t i = 0; i < page.size(); ++i) page[i] = n ? body[i % n] : 0;

    if (engine) {
        int64_t angle = 0;
        imva::AOEngineMain(page.data(), &angle, bits, w, h, lineBytes, xres, nullptr, nullptr, data[7] & 1, aoMode,
                           area[0], area[1], area[2], area[3]);
        return 0;
    }
    NIDATA ni{};
    ni.InImage.BitsPerPixel = bits;
    ni.InImage.Pixel = w;
    ni.InImage.Line = h;
    ni.InImage.BytesPerLine = bpl;
    ni.InImage.XRes = ni.InImage.YRes = uint16_t(xres);
    ni.InImage.CurPages = 2;
    ni.OutImage.Rotate = data[7] & 2 ? 6 : 2;
    ni.OutImage.AO.AOMode = uint8_t(aoMode);
    ni.OutImage.AO.AreaLeft = uint16_t(area[0]);
    ni.OutImage.AO.AreaTop = uint16_t(area[1]);
    ni.OutImage.AO.AreaRight = uint16_t(area[2]);
    ni.OutImage.AO.AreaBottom = uint16_t(area[3]);
    uint8_t* out = nullptr;
    long status = 0;
    AutoOrientation(page.data(), &out, &ni, nullptr, &status);
    imva::FreeMemoryBlock(out);
    return 0;
}
