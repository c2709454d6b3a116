/* A 1,024-byte photo record for the ID-card reader library from a fuzz
 * input: its first bytes, zero padded; unless the first byte is odd, with
 * the marks a card's record carries, and scrambled by sss when the first
 * byte's bit 1 is set too. */
#ifndef VEXO_FUZZ_IDREADERRECORD_H
#define VEXO_FUZZ_IDREADERRECORD_H

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "FqxRarod.h"

inline void IdReaderRecordFrom(const uint8_t* data, size_t size, unsigned char (&record)[1024]) {
    std::memset(record, 0, sizeof record);
    std::memcpy(record, data, size < sizeof record ? size : sizeof record);
    if (size == 0 || (data[0] & 1) != 0) return;
    std::memcpy(record, "WLf", 3);
    record[6] = '2';
    if (data[0] & 2) {
        unsigned char scrambled[1024];
        sss(record, scrambled);
        std::memcpy(record, scrambled, sizeof record);
    }
}

#endif
