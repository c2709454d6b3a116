/* Small random black-and-white pages through the form-line export: sizes,
 * strides (short ones included), resolutions from 0 up, every line type and
 * line length, and page content from the input bytes drawn as rules and
 * blocks or taken as raw bits. The first 12 bytes choose the record. */
#include <cstdint>
#include <cstring>
#include <vector>

#include "FuzzPage.h"
#include "core/ImvaLifecycle.h"
#include "core/ImvaMemory.h"
#include "Imvara.h"

namespace {

constexpr size_t kHeader = 12;
constexpr uint32_t kMaxPixels = 1 << 18;

uint16_t U16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool installed = imva::InitializeLibEx2("fuzz", nullptr, 0, nullptr, nullptr) == 0;
    (void)installed;
    if (size < kHeader) return 0;
    const fuzz_page::Fold fold(data, size);
    const uint32_t w = fold(1 + U16(data) % 1200), h = fold(1 + U16(data + 2) % 1200);
    if (w * h > kMaxPixels) return 0;
    static const uint16_t kDpi[] = {0, 1, 75, 150, 200, 300, 400, 600};
    const uint16_t dpi = kDpi[data[4] % 8];
    const uint32_t rowBytes = (w + 7) / 8;
    const uint32_t bpl = rowBytes + (data[5] % 4) - 1; /* one short, exact or padded */
    const uint8_t type = data[6] % 5;
    const int16_t length = int16_t(int(data[7]) * 8 - 16);
    const bool raw = data[8] & 1;
    const uint8_t scanMode = (data[8] & 0x80) ? 2 : 1;

    std::vector<uint8_t> page(size_t(bpl ? bpl : 1) * h, 0xFF);
    const uint8_t* body = data + kHeader;
    const size_t n = size - kHeader;
    if (raw) {
        for (size_t i = 0; i < page.size() && n; ++i) page[i] = body[i % n];
    } else {
        /* Each 5 bytes: a rule or block at x, y with length and thickness. */
        auto black = [&](uint32_t x, uint32_t y) {
            if (x < w && y < h && x / 8 < bpl) page[size_t(y) * bpl + x / 8] &= uint8_t(~(0x80 >> (x % 8)));
        };
        for (size_t k = 0; k + 5 <= n; k += 5) {
            const uint32_t x = U16(body + k) % w, y = U16(body + k + 2) % h;
            const uint32_t len = 1 + (body[k + 4] & 0x3F) * 12, t = 1 + (body[k + 4] >> 6) * 3;
            const bool vertical = body[k] & 1;
            for (uint32_t i = 0; i < len; ++i)
                for (uint32_t j = 0; j < t; ++j) vertical ? black(x + j, y + i) : black(x + i, y + j);
        }
    }

    NIDATA ni;
    std::memset(&ni, 0, sizeof ni);
    ni.InImage.ScanMode = scanMode;
    ni.InImage.Pixel = w;
    ni.InImage.Line = h;
    ni.InImage.BytesPerLine = bpl;
    ni.InImage.XRes = ni.InImage.YRes = dpi;
    ni.OutImage.FormLineRemoval.byteLineTypeBeRemoved = type;
    ni.OutImage.FormLineRemoval.sLinePixelLengthIn300Dpi = length;
    uint8_t* out = nullptr;
    long status = 0;
    const long r = FormLinesRemoval(page.data(), &out, &ni, nullptr, &status);
    if (r == 0 && out) {
        /* A cleaned page never holds black where the input was white. */
        for (uint32_t y = 0; y < h; ++y)
            for (uint32_t x = 0; x < w; ++x) {
                if (x / 8 >= bpl) continue;
                const size_t i = size_t(y) * bpl + x / 8;
                const uint8_t bit = uint8_t(0x80 >> (x % 8));
                if ((page[i] & bit) && !(out[i] & bit)) __builtin_trap();
            }
    }
    imva::FreeMemoryBlock(out);
    return 0;
}
