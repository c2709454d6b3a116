/* Arbitrary text through the OMR template reader: it must stay inside the
 * text and its sort list, and free what it keeps. */
#include <cstddef>
#include <cstdint>

#include "omr/OMRInternal.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    imva::OMRTemplate t;
    imva::OMRParseTemplate(reinterpret_cast<const char*>(data), size, &t);
    for (int32_t i = 0; i < t.sortCount; ++i) (void)t.sort[i].x;
    imva::OMRFreeTemplate(&t);
    return 0;
}
