/* Parses arbitrary bytes as a JPEG stream and decodes it whole, in two
 * strips and through the per-MCU routine. */
#include <cstdint>
#include <cstring>
#include <vector>

#include "JPG/JPGDecoder.h"
#include "JPG/JPGJfif.h"
#include "JPG/JPGReader.h"

namespace {

/* Larger images are parsed but not decoded, to keep each run short. */
constexpr int64_t kMaxFuzzPixels = 1 << 22;

void DecodeWhole(imva::JFIFINFO& info, int bpp, int seq) {
    info.nBufBytesPerPixel = bpp;
    info.nBufChannelSeq = seq;
    const long stride = static_cast<long>(info.nWidth) * 4;
    std::vector<uint8_t> out(static_cast<size_t>(stride) * info.nHeight);
    const long half = ((info.nHeight / 2) / info.nMCUHeight) * info.nMCUHeight;
    imva::jpgDecodeRows(&info, out.data(), stride, 0, half);
    if (half < info.nHeight)
        imva::jpgDecodeRows(&info, out.data() + half * stride, stride, half, info.nHeight - half);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > UINT32_MAX) return 0;
    imva::JFIFINFO info;
    memset(&info, 0, sizeof info);
    imva::jpgResetJpeg(&info);
    const int r = imva::jpgReadJFIFInfo(&info, data, static_cast<uint32_t>(size), 0);
    if (r >= 1 && int64_t{info.nWidth} * info.nHeight <= kMaxFuzzPixels) {
        const bool colour = info.nComponents == 3;
        DecodeWhole(info, colour ? 3 + (size & 1) : 1, colour ? static_cast<int>(size % 6) : 0);
        /* The per-MCU routine on the first segment, from its start. */
        imva::JPGECS* e = info.pECSFirst;
        uint32_t pos = 0;
        int32_t bit = 0;
        int32_t pred[4] = {};
        const long stride = static_cast<long>(info.nMCUWidth) * info.nComponents;
        std::vector<uint8_t> mcu(static_cast<size_t>(stride) * info.nMCUHeight);
        for (int i = 0; i < 4 && e; ++i)
            if (imva::jpgDecodeMCU(e, &pos, &bit, &info, mcu.data(), stride, info.nMCUWidth, info.nMCUHeight,
                                   pred) < 1)
                break;
    }
    imva::jpgResetJpeg(&info);
    return 0;
}
