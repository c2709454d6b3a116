/* Small random pages through background processing, the automatic modes of
 * the infrared dropout and the document type: a 16-byte header chooses the
 * export, the layout, the geometry (rows may be padded or one byte short),
 * the resolution and the settings; an infrared plane of the page's size
 * follows for the dropout; the rest are the pixels. Bit 2 of byte 4 sends
 * the dropout straight to the automatic engine, whose every mode (also the
 * custom colours of mode 4, from a list of up to ten colours that may lack
 * its end mark) it then takes. Page, plane, colour list and output are
 * exactly as large as the record says, so any over-read shows. */
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "color/AutoDropout.h"
#include "FuzzPage.h"
#include "core/ImvaMemory.h"
#include "Imvara.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 16) return 0;
    static const uint8_t kModes[] = {4, 8, 16, 2, 4, 16, 1, 0x84};
    static const uint8_t kBits[] = {24, 32, 32, 8, 32, 24, 1, 24};
    const int which = data[0] % 3;
    /* The engine itself takes packed colour pages only: the exports refuse the rest. */
    const bool engine = which == 1 && (data[4] & 4);
    const uint8_t layout = engine ? uint8_t((data[0] >> 2) % 3) : (data[0] >> 2) & 7;
    const fuzz_page::Fold fold(data, size);
    const uint32_t width = fold(1 + data[1] % 160), height = fold(1 + data[2] % 160);
    const uint32_t bits = kBits[layout];
    const int pad = engine ? 0 : int(data[3] % 8) - 1;
    const uint32_t bpl = uint32_t(std::max<int64_t>((int64_t(width) * bits + 7) / 8 + pad, 1));
    NIDATA ni{};
    auto& in = ni.InImage;
    auto& out = ni.OutImage;
    in.ScanMode = kModes[layout], in.BitsPerPixel = uint8_t(bits), in.SamplePerPixel = uint8_t(std::max(bits / 8, 1u));
    in.Pixel = width, in.Line = height, in.BytesPerLine = bpl;
    in.XRes = in.YRes = uint16_t(data[4] & 1 ? 50 : 100);
    if (data[4] & 2) in.YRes = uint16_t(in.XRes + 50);
    out.BackgroundSmooth = data[5];
    out.Mask.BackgroundSensitivity = uint8_t(data[6] % 8);
    out.Gray.BackgroundColor = data[7];
    out.Color.BackgroundColorR = data[8], out.Color.BackgroundColorG = data[9], out.Color.BackgroundColorB = data[10];
    out.Edge.Left = uint16_t(data[11] % 32), out.Edge.Top = uint16_t(data[12] % 32);
    out.Edge.Right = uint16_t(data[13] % 32), out.Edge.Bottom = uint16_t(data[13] / 8);
    static const uint16_t kOut[] = {1, 2, 1, 2};
    out.OutMode = kOut[data[14] & 3];
    out.Gray.AdvDrop = out.BW.AdvDrop = uint8_t(0x80 | (data[14] >> 2 & 0x41));
    out.Gray.ColorFilter = out.BW.ColorFilter = uint8_t(data[15] % 7);
    out.BW.BytesPerLine = uint16_t((width + 7) / 8);
    const uint8_t* rest = data + 16;
    const size_t n = size - 16;
    std::vector<uint8_t> page(size_t(bpl) * height), ir(size_t(width) * height);
    for (size_t i = 0; i < page.size(); ++i) page[i] = n ? rest[i % n] : uint8_t(i);
    for (size_t i = 0; i < ir.size(); ++i) ir[i] = n ? rest[(i * 3 + 1) % n] : 255;
    std::vector<uint8_t> triplets(engine ? 30 : 15);
    for (size_t i = 0; i < triplets.size(); ++i) triplets[i] = n ? rest[(i * 7) % n] : uint8_t(i);
    uint8_t* dst = nullptr;
    long status = 0;
    switch (which) {
        case 0: BackgroundProcess(page.data(), &dst, &ni, nullptr, &status); break;
        case 1:
            if (engine) {
                uint32_t w = 0, h = 0;
                imva::AutoColorDropoutMain(page.data(), int32_t(width), int32_t(height), data[4] & 8 ? ir.data() : nullptr,
                                           in.XRes, data[15] % 7, data[14] & 0x40 ? 2 : 0, triplets.data(), &dst, &w,
                                           &h, &ni, &status);
            } else {
                AdvColorDrop2_IR(page.data(), ir.data(), &dst, &ni, triplets.data(), nullptr, &status);
            }
            break;
        default: DocumentType(page.data(), nullptr, &ni, nullptr, &status); break;
    }
    if (dst) imva::FreeMemoryBlock(dst);
    return 0;
}
