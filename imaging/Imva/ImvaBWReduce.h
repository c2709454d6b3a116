/* A 1-bit page reduced by an integer factor into 8-bit gray, and a 32-bit
 * matrix in one block. */
#ifndef IMVA_BW_REDUCE_H
#define IMVA_BW_REDUCE_H

#include <cstdint>

namespace imva {

/* Output (width / factor) x (height / factor): row r, column c samples bit
 * c x factor (most significant bit first) of row r x factor; a set bit
 * gives 0, a clear one or one beyond the row's bytes 255. The new zeroed
 * buffer and its size go to the outputs. 1, or 0 when the factor is not
 * positive or the buffer cannot be had. */
int ImvaBWToGrayReduce(const uint8_t* bw, int32_t bytesPerLine, uint8_t** out, int32_t width, int32_t height,
                       int32_t* outWidth, int32_t* outHeight, int32_t factor);

/* One zeroed block of `rows` row addresses followed by the rows of
 * `columns` 4-byte items. 1, or 0 when it cannot be had. */
int ImvaAllocMatrix32(int32_t rows, int32_t columns, int32_t*** out);

}  // namespace imva

#endif
