/* Small random pages through the crop-deskew engine's page corrections:
 * corner filling, bad-column filling, the laminator cut and the corner
 * triangle test of the output mask. The first 12 bytes choose the format,
 * size, resolutions and entry; the rest fills the page. */
#include <cstdint>
#include <vector>

#include "CDC/CDCDocProcess.h"
#include "CDC/CDCPageFix.h"
#include "FuzzPage.h"
#include "core/ImvaMemory.h"

namespace {

// Byte 9 steers the run: its low two bits pick one of four engine calls, and its top bit decides
// whether a correction writes into the page itself or gets a null destination to fill in. The
// corner test takes no destination. Results and status are ignored, since the run is about memory
// use, not about the corrected picture.
constexpr size_t kHeader = 12;

uint16_t U16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < kHeader) return 0;
    static const long kBits[] = {8, 24, 32};
    const long bits = kBits[data[0] % 3];
    const long srcSeq = bits == 8 ? 0 : 1 + data[1] % 5, dstSeq = bits == 8 ? 0 : 1 + (data[1] >> 4) % 5;
    const fuzz_page::Fold fold(data, size);
    const long w = fold(1 + U16(data + 2) % 600), h = fold(1 + U16(data + 4) % 400);
    // A 600 by 400 page has 240000 pixels, over the limit of 65536, and is dropped before anything
    // is allocated.
    if (w * h > (1 << 16)) return 0;
    // Byte 6 = 1 gives 42 and 255 gives 550, while a multiple of 4 gives 0. For Y a multiple of 4
    // copies X instead, so Y is 0 only when X is.
    const long resX = data[6] % 4 ? 40 + data[6] * 2 : 0, resY = data[7] % 4 ? 40 + data[7] * 2 : resX;
    const long stride = (bits * w + 7) / 8 + data[8] % 5;
    const uint8_t entry = data[9];
    std::vector<uint8_t> page(size_t(stride) * h);
    const uint8_t* body = data + kHeader;
    const size_t n = size - kHeader;
    for (size_t i = 0; i < page.size(); ++i) page[i] = n ? body[i % n] : 0;
    uint8_t* dst = entry & 0x80 ? page.data() : nullptr;
    long status = 0, count = 0, ow = 0, oh = 0;
    const double range = (data[10] % 40) / 100.0;
    switch (entry % 4) {
        case 0:
            imva::cdcFillCorner(data[11] % 4, 0, page.data(), &dst, bits, srcSeq, dstSeq, w, h, stride, 0, 0, resX, resY,
                                range, range, range, range, 255, 255, 255, &status);
            break;
        case 1:
            imva::cdcFillBadPixel(data[11] & 1, data[11], page.data(), &dst, bits, srcSeq, dstSeq, w, h, stride, 0, 0,
                                  resX, resY, &count, &status);
            break;
        case 2:
            // The sizes may go negative: w = 100 with byte 10 = 200 passes -100.
            imva::cdcLaminatorFixedSize(page.data(), &dst, bits, srcSeq, w, h, stride, dstSeq, 0, 0, &ow, &oh, resX,
                                        resY, data[11] & 3, data[11] & 4, w - data[10], h - data[11], w / 100.0 + 1,
                                        h / 100.0 + 1, range, range, &status);
            break;
        default: {
            int cut = 0;
            // No bit depth is passed, so a colour page goes in as w by h with its full stride.
            imva::cdcDetectOutOfDocumentCorners(&cut, page.data(), int(w), int(h), int(stride), data[10], data[11], 0.8);
            break;
        }
    }
    // With the top bit of byte 9 set, dst points into the vector, which frees that memory itself;
    // only a separate buffer is released here.
    if (dst && dst != page.data()) imva::FreeMemoryBlock(dst);
    return 0;
}
