/* Feeds arbitrary bytes as a photo message to unpack, in both decoding
 * modes' pipeline (mode 498; mode 499 would only add the file write). */
#include <cstdint>
#include <cstring>
#include <vector>

#include "PhotoMessage.h"
#include "Welkor.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<char> message(welkor::kPhotoMessageSize, 0);
    std::memcpy(message.data(), data, size < message.size() ? size : message.size());
    std::vector<char> out(welkor::kPhotoBitmapSize);
    const int result = unpack(message.data(), out.data(), welkor::kModeDecode);
    if (result != welkor::kUnpackDone && result != welkor::kUnpackFailed) __builtin_trap();
    return 0;
}
