/* What the model code shares: the inquiry bytes and words it reads, the
 * features asked of the current scanner object, the pixel alignments of
 * the scan modes and the small edits of a scan-parameter record. */
#ifndef OVRLLD_MODELCOMMON_H
#define OVRLLD_MODELCOMMON_H

#include <cstddef>
#include <cstdint>

#include "OvrLLDTypes.h"

namespace ovrlld {
namespace model {

/* Byte n of the device's inquiry answer. */
uint8_t Inq(size_t n);
/* The big-endian word at inquiry bytes n and n + 1. */
uint16_t InqWord(size_t n);
/* A feature of the driver's current scanner object (false without one). */
bool CurrentHasFeature(uint32_t id);

/* 32-bit values from the 16-bit halves, and back. */
inline uint32_t Join(uint16_t high, uint16_t low) { return uint32_t(high) << 16 | low; }
inline uint32_t LineCount(const SCANPARAMETER& p) { return Join(p.HiWordLineNum, p.LineNum); }
inline uint32_t LengthOf(const SCANPARAMETER& p) { return Join(p.HiWordLength, p.Length); }
/* All four length fields hold 0xFFFF: the request has no length. */
bool OpenLength(const SCANPARAMETER& p);

inline bool FeederMethod(uint8_t method) { return method == 1 || method == 4 || method == 5; }
inline bool JpegMode(uint8_t mode) { return mode >= 7 && mode <= 11; }

/* Scan mode 2, 8 bits per pixel and, unless keepPattern, halftone pattern 0. */
void TurnToGray(SCANPARAMETER& p, bool keepPattern = false);

/* The pixel alignment of a record's mode: 0 line art, 1 halftone (the
 * pattern-specific byte when the pattern is the one of byte 64), 2 gray (4 or
 * 8 bits), 3 and 4 colour, 6 two; the device-compressed modes 7 to 11 follow
 * colour or gray when `jpegModes`, else they and every other mode give 1. */
uint32_t Alignment(const SCANPARAMETER& p, bool jpegModes = false);

/* A divisor the device gave: 0 counts as 1, so that a bad inquiry answer
 * cannot stop the driver. */
inline uint32_t Divisor(uint32_t value) { return value ? value : 1; }

/* P rounded up, down, or one unit beyond its quotient, to a multiple of A
 * (kept to 16 bits). */
uint16_t RoundUp(uint32_t value, uint32_t a);
uint16_t RoundDown(uint32_t value, uint32_t a);

/* The fixed luminance and YCC weights of the conversion stages. */
constexpr double kGrayWeights[3] = {0.212671, 0.71516, 0.072169};

}  // namespace model
}  // namespace ovrlld

#endif
