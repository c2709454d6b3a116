/*
 * Adapts the position-based word writer to a plain pointer, starting at offset zero.
 */
#include "JPGWordBE.h"

#include "JPGJfif.h"

namespace imva {

void jpgPutWordBE(int value, uint8_t* destination) {
    uint32_t position = 0;
    jpgPutWord_LittleEndian(uint16_t(value), destination, position);
}

}  // namespace imva
