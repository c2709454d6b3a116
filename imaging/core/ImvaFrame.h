/* Pieces of the frame every exported image function follows: the input
 * geometry, the input probe, the parameter log lines and the scanner
 * identifier for per-scanner settings. */
#ifndef IMVA_FRAME_H
#define IMVA_FRAME_H

#include <cstdint>

#include "ImvaRecords.h"

namespace imva {

/* Offset of the image's first byte within the input buffer. */
uint64_t ImvaFirstByteOffset(const NIDATA* ni);
/* One past the offset of the last byte the image needs. */
uint64_t ImvaImageByteCount(const NIDATA* ni);
/* Probes the input buffer up to its last byte (or the JPEG stream size when
 * InImage.ScanMode has bit 0x80); 0 or the probe's failure. */
long ImvaProbeInput(const uint8_t* src, const NIDATA* ni, uint32_t jpegSize, long* status);
/* Writes the input-description lines of an export's entry; the output mode
 * line only with outMode. */
void ImvaLogInput(const char* source, int line, const char* function, const NIDATA* ni, bool outMode = true);

/* NIDATA.Model as a NUL-terminated text, 24 characters at most. */
struct ScannerId {
    char text[25];
};
ScannerId ImvaScannerId(const NIDATA* ni);

/* Channel sequence code of a ScanMode or OutMode low part: 24-bit R,G,B 1;
 * R,G,B and a fourth byte 2; the fourth byte first 5; gray 0. */
int ImvaChannelSequence(uint32_t mode);

}  // namespace imva

#endif
