/* The ID-card reader library's photo door over arbitrary records: with
 * their marks set (first byte even), as they come, or scrambled. Every
 * record decodes or is refused. */
#include <cstdint>
#include <cstring>

#include "FqxRarod.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    unsigned char record[1024] = {};
    std::memcpy(record, data, size < sizeof record ? size : sizeof record);
    if (size > 0 && (data[0] & 1) == 0) {
        std::memcpy(record, "WLf", 3);
        record[6] = '2';
        if (data[0] & 2) {
            unsigned char scrambled[1024];
            sss(record, scrambled);
            std::memcpy(record, scrambled, sizeof record);
        }
    }
    const unsigned char* bmp = GetBMP(record);
    if (bmp && bmp != g_szBmpData) __builtin_trap();
    return 0;
}
