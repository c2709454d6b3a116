/* Small random colour pages through the colour dropout, keep, automatic
 * colour detection and filter exports: a 24-byte header chooses the export,
 * the layout, the geometry (rows may be padded or one byte short), the
 * output mode and the dropout, keep, detection and filter settings, and a
 * custom colour list; the rest are the pixels. The page, the list and the
 * output are exactly as large as the record says, so any over-read or
 * over-write shows. */
#include <cstdint>
#include <algorithm>
#include <cstring>
#include <vector>

#include "FuzzPage.h"
#include "core/ImvaMemory.h"
#include "core/ImvaSettings.h"
#include "Imvara.h"

// The header fills one record, from which the page, the custom lists and the output block are
// sized; then a single export runs. The output block comes from the library's allocator and its
// pointer is passed by address, so the final free takes whatever the pointer holds after the call.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 24) return 0;
    // The comma expression makes the settings call run once per process, on the first input long
    // enough, and drops its result.
    static bool defaults = (imva::GetProductSetting(nullptr, nullptr, 0, nullptr), true);
    (void)defaults;
    // kModes and kBits share the index layout and must stay in step: layout 3 is mode 4 with 32
    // bits, layout 0 the same mode with 24.
    static const uint8_t kModes[] = {4, 8, 16, 4, 2, 0x84, 8, 1};
    static const uint8_t kBits[] = {24, 32, 32, 32, 24, 24, 24, 24};
    static const uint8_t kAdv[] = {0, 1, 1, 0x41, 0x81, 0x40, 0xC1, 3};
    // One byte gives both choices: 0x1B is 27, so which is 2 (AdvColorKeep) and layout is 3.
    const int which = data[0] % 5;
    const uint8_t layout = (data[0] >> 3) & 7;
    const fuzz_page::Fold fold(data, size);
    const uint32_t width = fold(1 + data[1] % 64), height = fold(1 + data[2] % 64);
    const uint32_t bytesPerPixel = kBits[layout] / 8;
    const int pad = int(data[3] % 8) - 1;
    // Worked out in signed 64 bits so that a pad of -1 cannot wrap. Ten pixels of 24 bits with
    // that pad give 29 bytes.
    const uint32_t bpl = uint32_t(std::max<int64_t>(int64_t(width) * bytesPerPixel + pad, 1));
    NIDATA ni{};
    auto& in = ni.InImage;
    auto& out = ni.OutImage;
    in.ScanMode = kModes[layout], in.BitsPerPixel = kBits[layout], in.SamplePerPixel = uint8_t(bytesPerPixel);
    in.Pixel = width, in.Line = height, in.BytesPerLine = bpl;
    // Evaluated left to right: byte 10 gives 50 + 2 * 100 = 250, and the range is 50 to 750.
    in.XRes = in.YRes = uint16_t(50 + data[4] % 8 * 100);
    static const uint16_t kOut[] = {0, 1, 2, 3, 1, 2, 0x4001, 0x4002};
    out.OutMode = kOut[data[5] & 7];
    // Gray and BW get the same dropout values, so the settings hold whichever output the mode
    // selects.
    out.Gray.AdvDrop = out.BW.AdvDrop = kAdv[(data[5] >> 3) & 7];
    out.Gray.ColorFilter = out.BW.ColorFilter = uint8_t(data[6] % 7);
    out.Gray.DropThreshold = out.BW.DropThreshold = data[7];
    out.Gray.RDropValue = out.BW.RDropValue = data[8];
    out.Gray.GDropValue = out.BW.GDropValue = data[9];
    out.Gray.BDropValue = out.BW.BDropValue = data[10];
    out.Gray.DropTolerance = out.BW.DropTolerance = data[11];
    out.Gray.Mode = uint8_t(data[12] % 3);
    out.BW.Mode = uint8_t((data[12] >> 2) & 1);
    out.Gray.BackgroundLevel = data[13];
    out.Gray.BackgroundColor = data[14];
    out.BW.BWThreshold = data[15];
    out.BW.Compression = uint8_t(data[16] % 3);
    // Rounded up or down by one header bit: a width of 20 gives 3 or 2, and a width under 8
    // rounded down gives 0.
    out.BW.BytesPerLine = uint16_t((data[16] >> 2) & 1 ? (width + 7) / 8 : width / 8);
    out.BW.BackgroundColor = data[17];
    out.ACThreshold = data[18];
    out.Filter = uint8_t(data[19] % 4);
    out.Mask.FilterMaskSize = uint8_t(data[19] >> 2);
    in.x = uint16_t(data[20] & 1 ? 0 : 0);
    const uint8_t dropNum = uint8_t(data[21] % 5);
    /* The custom list: five triplets for AdvColorDrop2, DropNum entries for AdvColorDrop3. */
    std::vector<uint8_t> triplets(15);
    std::vector<CustomDropColor> entries(dropNum);
    const uint8_t* rest = data + 24;
    const size_t n = size - 24;
    for (size_t i = 0; i < triplets.size(); ++i) triplets[i] = n ? rest[(i * 7) % n] : uint8_t(i);
    for (size_t k = 0; k < entries.size(); ++k) {
        // Entries are filled as raw bytes, so the loop follows the structure's size without naming
        // its fields. Neighbouring entries start 5 bytes apart in the input and so may share
        // bytes.
        auto* e = reinterpret_cast<uint8_t*>(&entries[k]);
        for (size_t i = 0; i < sizeof(CustomDropColor); ++i) e[i] = n ? rest[(k * 5 + i * 3) % n] : uint8_t(i);
    }
    CustomColorStructure list{};
    // With no entries the list carries a null pointer and a DropNum of 0.
    list.DropColor = entries.empty() ? nullptr : entries.data();
    list.DropNum = dropNum;
    std::vector<uint8_t> page(size_t(bpl) * height);
    for (size_t i = 0; i < page.size(); ++i) page[i] = n ? rest[i % n] : uint8_t(i);

    const uint64_t grayBytes = uint64_t(width) * height;
    const uint64_t bwBytes = uint64_t(out.BW.BytesPerLine ? out.BW.BytesPerLine : width / 8) * height;
    // Bit 1 of OutMode selects the gray size: 2, 3 and 0x4002 have it. A 20 by 10 page needs 200
    // bytes as gray, but 30 as black and white with rounded-up rows.
    uint64_t outBytes = out.OutMode & 2 ? grayBytes : bwBytes;
    // Colour detection gets an output as large as the input page, whatever OutMode says.
    if (which == 3) outBytes = uint64_t(bpl) * height;
    // An odd byte 22 hands the export a null output pointer; otherwise the block is zeroed and at
    // least 1 byte long, even where the computed size is 0.
    uint8_t* dst = data[22] & 1 ? nullptr
                                : static_cast<uint8_t*>(imva::AllocateMemory(nullptr, uint32_t(std::max<uint64_t>(outBytes, 1)),
                                                                             imva::kAllocZero));
    long status = 0;
    switch (which) {
        case 0: AdvColorDrop2(page.data(), &dst, &ni, data[23] & 1 ? nullptr : triplets.data(), &status); break;
        case 1: AdvColorDrop3(page.data(), &dst, &ni, data[23] & 1 ? nullptr : &list, &status); break;
        case 2: AdvColorKeep(page.data(), &dst, &ni, nullptr, &status); break;
        // Here bit 1 of byte 23 decides whether an output is passed at all; without it dst keeps
        // the block from above until the final free.
        case 3: AutoColorDetection(page.data(), data[23] & 2 ? &dst : nullptr, &ni, nullptr, &status); break;
        default: {
            // The filter starts from a null output every time, so a block allocated above has to
            // be released first or it would leak.
            if (dst) imva::FreeMemoryBlock(dst);
            dst = nullptr;
            DoFilter(page.data(), &dst, &ni, nullptr, &status);
            break;
        }
    }
    imva::FreeMemoryBlock(dst);
    return 0;
}
