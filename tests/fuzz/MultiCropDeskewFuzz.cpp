/* Small random pages through the multi-document engine: a 10-byte header
 * chooses the mode, the size, the resolution, the option, the crop flags,
 * the lid brightness and the margins; the rest are the pixels, repeated to
 * fill the page. The page is exactly as large as its size says, so any
 * over-read shows; every output list is released afterwards. */
#include <cstdint>
#include <vector>

#include "core/ImvaMemory.h"
#include "MCD/MCD.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 10) return 0;
    static const int kModes[] = {2, 4, 8, 1, 16, 2, 4, 2};
    static const uint16_t kDpi[] = {50, 100, 150, 200, 300, 400, 600, 601};
    const int mode = kModes[data[0] & 7];
    const unsigned long w = 1 + data[1] % 160, h = 1 + data[2] % 160;
    const uint16_t dpi = kDpi[data[3] & 7];
    const int option = int(data[4] % 23) - 1;
    const int autoCrop = data[5];
    const uint8_t lid = data[6];
    const double margin = (data[7] % 8) * 0.5;
    const int bpp = mode == 2 ? 1 : (mode == 4 ? 3 : 4);
    std::vector<uint8_t> page(size_t(w) * h * size_t(bpp));
    const uint8_t* pixels = data + 10;
    const size_t n = size - 10;
    for (size_t i = 0; i < page.size(); ++i) page[i] = n ? pixels[i % n] : uint8_t(i * 37);
    NIDATA ni{};
    ni.InImage.ScanMode = uint8_t(mode);
    ni.InImage.XRes = ni.InImage.YRes = dpi;
    ni.InImage.BackgroundColor = data[8];
    ni.OutImage.AutoCrop = uint8_t(autoCrop);
    ni.OutImage.ImageWidth = data[9] % 64;
    ni.OutImage.ImageHeight = data[9] / 4;
    uint8_t** images = nullptr;
    unsigned long *widths = nullptr, *heights = nullptr;
    float* angles = nullptr;
    long *xs = nullptr, *ys = nullptr;
    int count = 0, readIndex = 0;
    uint8_t** mirrorImages = nullptr;
    unsigned long *mirrorW = nullptr, *mirrorH = nullptr;
    imva::MultiCropDeskew(w, h, page.data(), mode, dpi, dpi, option, 10, 20, 30, 40, &mirrorImages, &mirrorW,
                          &mirrorH, autoCrop, lid, margin, margin, margin, margin, 12.7, 0, &images, &widths, &heights,
                          &count, &readIndex, &angles, 0, 0, 0, 0, &ni, &xs, &ys, 0, nullptr, 0);
    imva::MCDFreeBufferList(&images, count);
    imva::MCDFreeBuffer(&widths);
    imva::MCDFreeBuffer(&heights);
    imva::MCDFreeBuffer3(&angles);
    imva::MCDFreeBuffer2(&xs);
    imva::MCDFreeBuffer2(&ys);
    return 0;
}
