/* Shared by the strip coder's modules: log levels and the record lookup. */
#ifndef JPG_STRIP_INTERNAL_H
#define JPG_STRIP_INTERNAL_H

#include <cstdint>

#include "JPGJfif.h"

namespace imva {

constexpr uint32_t kJpgStripError = 0x80000001u;
constexpr uint32_t kJpgStripTrace = 0x80000003u;

/* The record of an open image id, or null (also for ids outside 1..64). */
JFIFINFO* jpgStripRecord(int id);

}  // namespace imva

#endif
