/* Byte-order helper of the library core. */
#ifndef IMVA_BYTES_H
#define IMVA_BYTES_H

#include <cstdint>

namespace imva {

/* Reverses the first n bytes of the buffer in place (n and the indices are
 * 16-bit counts, so at most 65,535 bytes are reached). */
void ImvaReverseBytes(uint8_t* buffer, uint16_t n);

}  // namespace imva

#endif
