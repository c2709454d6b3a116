/* Shared by the crop engine's modules: log levels and the calls into the
 * library services of JpgCropServices. */
#ifndef JPG_IMVAJPEGCROP_INTERNAL_H
#define JPG_IMVAJPEGCROP_INTERNAL_H

#include <cstdint>

#include "JPG.h"

namespace imva {

constexpr uint32_t kImvaCropError = 0x80000001u;
constexpr uint32_t kImvaCropTrace = 0x80000003u;
constexpr uint32_t kImvaCropProgress = 0x80000004u;
constexpr uint32_t kImvaCropDetail = 0x80000007u;

/* The library's JpegEncoder. A missing service, or a success without a
 * stream, is a failure (its codes in the result and *pStatus). A stream
 * allocated into a null *pDes is freed by the caller with FreeMemoryBlock. */
long jpgImvaEncode(const uint8_t* pSrc, uint8_t** pDes, NIDATA* pNi, unsigned long* pulSize, long* pStatus);
/* The library's JpegDecoder, or "not supported" when it is not installed. */
long jpgImvaDecode(const uint8_t* pSrc, uint8_t** pDes, NIDATA* pNi, unsigned long ulSize, long* pStatus);

/* "Not supported" for a missing service: logs and answers -1014 / -4002. */
long jpgImvaMissingService(const char* name, long* pStatus);

/* Copies or converts lines of 8-bit gray or 24/32-bit colour pixels between
 * channel sequences (moving the three colour bytes; a fourth output byte is
 * 0). src may equal dst: the walk then never overwrites unread input.
 * JPGMsg codes are not used: 0, or -4001 / -4003 with *pStatus. */
long jpgImvaConvertLines(const uint8_t* src, long srcStep, long inBits, long inSeq, uint8_t* dst, long dstStep,
                         long outBits, long outSeq, long width, long lines, long* pStatus);

/* Zeroes a new output buffer when the debug level is above 8. */
void jpgImvaCheckBuffer(uint8_t* buffer, uint64_t size);

/* INT_EdgeCleanup in place on a raw output of width x height at step bytes;
 * non-zero sizes it reports replace pNi's ImageWidth and ImageHeight. */
long jpgImvaEdgeCleanup(uint8_t** pDes, NIDATA* pNi, long bits, long outSeq, long width, long height, long step,
                        uint8_t edge, long* status);

/* Processors for the parallel loops, at least 1. */
long jpgImvaThreadCount();

}  // namespace imva

#endif
