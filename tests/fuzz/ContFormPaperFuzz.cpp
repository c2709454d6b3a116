/* Small random strips through the form-paper front: the first 12 bytes
 * choose the format, the width, the resolutions and the paper settings;
 * then each strip takes two bytes (rows and width, a later strip may be
 * narrower than the first) and its pixels from the bytes that follow. */
#include <algorithm>
#include <cstdint>
#include <vector>

#include "CFP/CFPContFormPaper.h"
#include "core/ImvaMemory.h"

namespace {

constexpr size_t kHeader = 12;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < kHeader) return 0;
    static const long kBits[] = {8, 24, 32};
    const long side = data[0] & 1;
    const long bits = kBits[data[1] % 3];
    const long seq = bits == 8 ? 0 : 1 + data[2] % 5;
    const long dstSeq = bits == 8 ? 0 : 1 + (data[2] >> 3) % 5;
    const long width = 1 + (data[3] | data[4] << 8) % 400;
    const long xres = 50 + data[5] % 100, yres = data[6] & 1 ? xres : 50 + data[6] % 100;
    const float length = 0.5f + float(data[7] % 64) / 4.0f;
    const long holes = 3 + data[8] % 50;
    const float overT = float(data[9] % 16) / 8.0f - 0.25f, overB = float(data[10] % 16) / 8.0f - 0.25f;
    const long crop = data[11] & 1, disable = (data[11] >> 1) & 1;
    const long bytes = bits / 8;

    auto call = [&](const uint8_t* src, long w, long rows, long bpl, long finished) {
        uint8_t* page = nullptr;
        long ready = 0, pw = 0, ph = 0, step = 0, status = 0;
        imva::cfpContFormPaper(side, finished, crop, disable, src, &page, bits, seq, dstSeq, w, rows, bpl, xres, yres,
                               &ready, &pw, &ph, &step, length, holes, overT, overB, &status);
        if (page) {
            /* Touch the last byte of the page so that a short block shows. */
            volatile uint8_t last = page[size_t(ph) * step - 1];
            (void)last;
            imva::FreeMemoryBlock(page);
        }
        return ready == 1;
    };
    size_t at = kHeader;
    std::vector<uint8_t> strip;
    while (at + 2 <= size) {
        const long rows = data[at] % 96;
        const long w = std::max(1L, width - long(data[at + 1] % 4) * (data[at + 1] >> 7));
        const long bpl = w * bytes + (data[at + 1] >> 5) % 3;
        at += 2;
        /* The strip's pixels: the input's next bytes, repeated to fill it. */
        strip.assign(size_t(rows * bpl), 0);
        const size_t avail = size - at;
        for (size_t i = 0; i < strip.size() && avail > 0; ++i) strip[i] = data[at + i % avail];
        at += std::min(avail, strip.size());
        call(rows ? strip.data() : nullptr, w, rows, bpl, 0);
    }
    for (int k = 0; k < 20 && call(nullptr, width, 0, width * bytes, 1);) ++k;
    imva::cfpReset(0, nullptr);
    imva::cfpReset(1, nullptr);
    return 0;
}
