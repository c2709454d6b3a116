/* The ID-card reader library's photo door over arbitrary records: with
 * their marks set (first byte even), as they come, or scrambled. Every
 * record decodes or is refused. */
#include <cstdint>

#include "FqxRarod.h"
#include "IdReaderRecord.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    unsigned char record[1024];
    IdReaderRecordFrom(data, size, record);
    const unsigned char* bmp = GetBMP(record);
    if (bmp && bmp != g_szBmpData) __builtin_trap();
    return 0;
}
