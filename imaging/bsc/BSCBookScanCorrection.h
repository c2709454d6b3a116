/* Book-scan correction: finds the binding line of a scanned book spread,
 * lightens the shadow the binding casts over the pages and, when asked,
 * straightens each page and lays the two out again (dewarping).
 *
 * Colour modes: 2 gray, 4 R, G, B, 8 R, G, B, pad, 16 pad, R, G, B; rows
 * packed. Processing mode: bit 1 shadow removal, bit 2 dewarping. */
#ifndef BSC_BOOK_SCAN_CORRECTION_H
#define BSC_BOOK_SCAN_CORRECTION_H

#include <cstdint>

namespace imva {

constexpr int32_t kBSCShadowRemoval = 1;
constexpr int32_t kBSCDewarping = 2;

/* Corrects the page. The destination slot may hold null (the result is
 * allocated with AllocateMemory and stored there for the caller), the
 * source itself (in place; both modes must then be equal) or a buffer of
 * width x height pixels of the destination mode. Dewarping always stores a
 * new buffer in the slot. 0 (also when no binding line is found: the page
 * then comes back as it was, converted to the destination mode), -4001 out
 * of memory, -4003 a mode or argument not supported, or the contour
 * tracer's status. */
int BookScanCorrectionMain(uint8_t* source, int32_t width, int32_t height, int32_t sourceMode, int32_t destMode,
                           int32_t resolution, int32_t processMode, uint8_t** dest, int32_t* outWidth,
                           int32_t* outHeight);

}  // namespace imva

#endif
