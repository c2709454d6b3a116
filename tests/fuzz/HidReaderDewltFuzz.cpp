/* The HID reader library's photo decode over arbitrary records, their
 * marks set unless the first byte is odd: 1, -1 or -4, and the BMP written
 * only after a decode. */
#include <cstdint>
#include <cstring>
#include <vector>

#include "Trm55hid.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    unsigned char record[1024] = {};
    std::memcpy(record, data, size < sizeof record ? size : sizeof record);
    if (size > 0 && (data[0] & 1) == 0) {
        std::memcpy(record, "WLf", 3);
        record[6] = '2';
    }
    std::vector<unsigned char> bmp(38862, 0xEE);
    const int result = Trm55HID_Dewlt(record, bmp.data());
    if (result != 1 && result != -1 && result != -4) __builtin_trap();
    if (result != 1 && bmp != std::vector<unsigned char>(38862, 0xEE)) __builtin_trap();
    return 0;
}
