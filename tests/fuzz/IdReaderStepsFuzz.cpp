/* The ID-card reader library's photo decoder through its exported steps
 * over arbitrary records, made as the photo door's target makes them: every
 * record decodes or is refused, and where GetBMP decodes it too the two
 * give the same picture. */
#include <cstdint>
#include <vector>

#include "FqxRarod.h"
#include "IdReaderRecord.h"
#include "StepDecode.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    unsigned char record[1024];
    IdReaderRecordFrom(data, size, record);
    const std::vector<uint8_t> steps = device_test::StepPicture(record);
    const unsigned char* bmp = GetBMP(record);
    if (bmp && !steps.empty()) {
        /* The BMP's rows are bottom first, each pixel B, G, R. */
        for (int r = 0; r < 126; ++r)
            for (int c = 0; c < 102; ++c)
                for (int k = 0; k < 3; ++k)
                    if (bmp[54 + (125 - r) * 308 + 3 * c + 2 - k] != steps[(r * 102 + c) * 3 + k]) __builtin_trap();
    }
    return 0;
}
