/* Pieces of the frame every exported image function follows: the input
 * geometry, the input probe, the parameter log lines, the scanner
 * identifier for per-scanner settings, and the guard that keeps C++
 * exceptions inside the library. */
#ifndef IMVA_FRAME_H
#define IMVA_FRAME_H

#include <cstdint>
#include <new>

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

/* The export guard: the library's callers are C, so no exception may leave
 * an export. One that reaches the guard is logged with the export's name;
 * a shortage of memory (std::bad_alloc) gives -4001 with status -1012
 * (SS_LOWMEMORY), any other exception -4000 (unknown failure of the engine)
 * with status -1015. ImvaExportFailed logs, writes the status when there is
 * one and gives the result. */
long ImvaExportFailed(const char* name, long* status, bool memory) noexcept;

template <class Body>
long ImvaGuardExport(const char* name, long* status, Body&& body) noexcept {
    try {
        return body();
    } catch (const std::bad_alloc&) {
        return ImvaExportFailed(name, status, true);
    } catch (...) {
        return ImvaExportFailed(name, status, false);
    }
}

/* The same for an export without a result. */
template <class Body>
void ImvaGuardVoidExport(const char* name, Body&& body) noexcept {
    ImvaGuardExport(name, nullptr, [&] {
        body();
        return 0L;
    });
}

}  // namespace imva

#endif
