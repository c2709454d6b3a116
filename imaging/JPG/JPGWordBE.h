/* Stores a 16-bit number in the stream's order, high byte first. */
#ifndef JPG_WORD_BE_H
#define JPG_WORD_BE_H

#include <cstdint>

namespace imva {

/* The low 16 bits of value into destination[0] (high byte) and [1]. */
void jpgPutWordBE(int value, uint8_t* destination);

}  // namespace imva

#endif
