/* Small random pages through lThreshold: a 12-byte header chooses the
 * layout, the geometry (rows may be padded or too short), the resolution
 * and the threshold settings; the rest are the pixels. Input and output are
 * exactly as large as the record says, so any over-read or over-write shows. */
#include <cstdint>
#include <algorithm>
#include <cstring>
#include <vector>

#include "core/ImvaMemory.h"
#include "Imvara.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 12) return 0;
    static const uint8_t kModes[] = {2, 4, 8, 16, 1, 32, 0x82, 6};
    static const uint8_t kBits[] = {8, 24, 32, 32, 1, 8, 8, 16};
    const uint8_t layout = data[0] & 7;
    const uint32_t width = 1 + data[1] % 96, height = 1 + data[2] % 96;
    const uint32_t bytesPerPixel = kBits[layout] / 8 ? kBits[layout] / 8 : 1;
    /* Rows padded by up to 6 bytes, or one byte short. */
    const int pad = int(data[3] % 8) - 1;
    const uint32_t bpl = uint32_t(std::max<int64_t>(int64_t(width) * bytesPerPixel + pad, 1));
    NIDATA ni{};
    ni.InImage.ScanMode = kModes[layout];
    ni.InImage.BitsPerPixel = kBits[layout];
    ni.InImage.SamplePerPixel = uint8_t(data[4] % 5);
    ni.InImage.Pixel = width;
    ni.InImage.Line = height;
    ni.InImage.BytesPerLine = bpl;
    ni.InImage.XRes = ni.InImage.YRes = uint16_t((data[5] | (data[6] << 8)) % 2500);
    ni.InImage.BackgroundColor = data[7];
    ni.OutImage.OutMode = data[8] & 1;
    ni.OutImage.BW.Mode = (data[8] >> 1) & 1 ? 10 : 1;
    ni.OutImage.BW.ColorFilter = uint8_t((data[8] >> 2) & 7);
    ni.OutImage.BW.Compression = uint8_t((data[8] >> 5) % 3);
    ni.OutImage.BW.DyThreshold = data[9];
    ni.OutImage.BW.BackgroundColor = data[10];
    ni.OutImage.BW.BytesPerLine = uint16_t(data[11] & 1 ? 0 : (width + 7) / 8);
    std::vector<uint8_t> page(size_t(bpl) * height);
    const uint8_t* pixels = data + 12;
    const size_t n = size - 12;
    for (size_t i = 0; i < page.size(); ++i) page[i] = n ? pixels[i % n] : uint8_t(i);
    const uint32_t outSize = uint32_t((width + 7) / 8 * height);
    uint8_t* out = static_cast<uint8_t*>(imva::AllocateMemory(nullptr, outSize, imva::kAllocZero));
    long status = 0;
    lThreshold(page.data(), &out, &ni, nullptr, &status);
    imva::FreeMemoryBlock(out);
    return 0;
}
