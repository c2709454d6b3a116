/* The frame every exported image function follows, and the band lists a
 * page can be handed over in. */
#ifndef IMVA_FRAME_H
#define IMVA_FRAME_H

#include <cstdint>
#include <new>

#include "ImvaRecords.h"

namespace imva {

/* Pieces of the frame every exported image function follows: the input
 * geometry, the input probe, the record check, the parameter log lines, the
 * shared entry of the window exports, the scanner identifier for
 * per-scanner settings, and the guard that keeps C++ exceptions inside the
 * library. */

/* Offset of the image's first byte within the input buffer. */
uint64_t ImvaFirstByteOffset(const NIDATA* ni);
/* One past the offset of the last byte the image needs. */
uint64_t ImvaImageByteCount(const NIDATA* ni);
/* The line length the window exports step through the input with: the
 * larger of InImage.BytesPerLine and the packed line of Pixel pixels (so 0
 * stands for tight lines), and the image's first byte at that length. */
uint64_t ImvaLineLength(const NIDATA* ni);
const uint8_t* ImvaImageStart(const uint8_t* src, const NIDATA* ni);
/* Probes the input buffer up to its last byte (or the JPEG stream size when
 * InImage.ScanMode has bit 0x80); 0 or the probe's failure. */
long ImvaProbeInput(const uint8_t* src, const NIDATA* ni, uint32_t jpegSize, long* status);
/* Writes the input-description lines of an export's entry; the output mode
 * line only with outMode. */
void ImvaLogInput(const char* source, int line, const char* function, const NIDATA* ni, bool outMode = true);

/* How an export answers a record it refuses. */
struct RecordRefusal {
    long status;
    long result;
};
/* A member of NIDATA holds an illegal value (SS_ILLEGALDATA, ERR_BADVALUE). */
constexpr RecordRefusal kIllegalRecord{-1007, -4003};

/* Bytes one input line must hold: the image's columns x to x + Pixel - 1
 * at bits per pixel. */
uint64_t ImvaLineBytesNeeded(const NIDATA* ni, uint32_t bits);
/* The depth of the record's pixels, InImage.BitsPerPixel. */
constexpr int32_t kRecordDepth = -1;
/* The record check every image export runs right before it reads the
 * input's lines, after its own refusals: lines of InImage.BytesPerLine bytes
 * (0: tight lines) must hold the image's columns at the depth the export
 * reads them with, and the page must lie within what the library's probe
 * and allocator count (Pixel and Line below 2^31, its bytes below 2^32).
 * A depth of 0 stands for one the export turns away itself without reading
 * or sizing anything, and passes. 0 when the record passes; else a log line
 * under the export's name, the refusal's status in *status (when given) and
 * its result. */
long ImvaCheckRecord(const char* source, const char* name, const NIDATA* ni, long* status,
                     int32_t bits = kRecordDepth, RecordRefusal refusal = kIllegalRecord);

/* The entry of the exports that work on the page window of the record, in
 * the frame's order: the record's presence, the input probe, the argument
 * and input lines with the input dump, the input and output pointers, the
 * image kind and the record check. An entry without the frame lines checks
 * the input pointer first and neither probes, logs nor dumps. */
struct ExportEntry {
    const char* name;      /* the export, named in the log lines */
    bool frame;            /* probe, argument and input lines, input dump */
    const char* dump;      /* input dump name with the page's last four digits (%04u) */
    bool needDes;          /* a null pDes is refused like a null pSrc */
    bool logDes;           /* the argument line names pDes */
    bool logOutMode;       /* the input lines end with OutImage.OutMode */
    const char* modeLine;  /* log line of a refused kind, with the ScanMode */
    RecordRefusal noRecord;
    uint8_t modeMask;      /* bits of InImage.ScanMode that give the kind */
    uint8_t leastMode;     /* the least kind taken */
    long modeStatus;       /* status of a refused kind (result -4003) */
    uint8_t bits;          /* the one bit depth taken, 0 for any */
    /* The depth the export's engine reads the lines with (0: none, see
     * ImvaCheckRecord); null: InImage.BitsPerPixel. */
    int32_t (*depth)(const NIDATA* ni);
};
/* The depth of the engines that read 8-, 24- and 32-bit pixels and turn
 * any other depth away: InImage.BitsPerPixel, or 0. */
inline int32_t ImvaPlaneDepth(const NIDATA* ni) {
    const uint8_t bits = ni->InImage.BitsPerPixel;
    return bits == 8 || bits == 24 || bits == 32 ? bits : 0;
}

/* 0 when the export may go on; else its result, with *status set. */
long ImvaEnterExport(const ExportEntry& entry, const uint8_t* src, uint8_t* const* des, const NIDATA* ni,
                     long* status);
/* The output dump of such an export: the ImageWidth x ImageHeight image of
 * the input's depth and kind, in tight lines, named by the template with the
 * page's last four digits (%04u). */
void ImvaDumpOutput(const char* dump, const uint8_t* image, const NIDATA* ni);

/* NIDATA.Model as a NUL-terminated text, 24 characters at most. */
struct ScannerId {
    char text[25];
};
ScannerId ImvaScannerId(const NIDATA* ni);

/* Channel sequence code of a ScanMode or OutMode low part: 24-bit R,G,B 1;
 * R,G,B and a fourth byte 2; the fourth byte first 5; gray 0. */
int ImvaChannelSequence(uint32_t mode);
/* Bytes of a packed pixel of a colour mode: 2 gray 1, 4 R G B 3, 8 and 16
 * (R G B with a fourth byte) 4; 0 for any other. */
constexpr int32_t ImvaPackedPixelBytes(int32_t mode) {
    return mode == 2 ? 1 : mode == 4 ? 3 : mode == 8 || mode == 16 ? 4 : 0;
}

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

/* Band lists: a page handed over as horizontal bands, turned into a table of
 * line pointers without copying. */

uint8_t** ConvertMULTIBANDToImage2D(int32_t bands, const MULTIBANDIMAGE* list, uint32_t lines,
                                    uint32_t bytesPerLine);
uint8_t** ConvertMULTIBANDToImage2D_Offset(int32_t bands, const MULTIBANDIMAGE* list, int32_t bits,
                                           uint16_t x, uint16_t y, uint32_t width, uint32_t lines,
                                           uint32_t bytesPerLine);

}  // namespace imva

#endif
