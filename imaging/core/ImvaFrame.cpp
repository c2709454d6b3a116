/*
 * Works out where an image's bytes lie in the caller's buffer and decides whether an export may go
 * on with the page. ImvaEnterExport is the centre: driven by an ExportEntry, it runs its checks in
 * a fixed order, has the probe sized by ImvaImageByteCount and leaves the last word to
 * ImvaCheckRecord. 0 means go on; a refusal writes its status through the pointer, when there is
 * one, and returns its own result. No state is kept here between calls.
 */
#include "ImvaFrame.h"

#include <cstdio>
#include <cstring>

#include "ImvaDebug.h"
#include "ImvaMemory.h"

namespace imva {

// The casts make the products 64-bit, so a large stride times a large y does not wrap. With 24
// bits, x 10, y 2 and BytesPerLine 100 the offset is 200 + 30 = 230. BytesPerLine is taken as it
// stands here; ImvaImageStart is the one that lets 0 stand for tight lines.
uint64_t ImvaFirstByteOffset(const NIDATA* ni) {
    const auto& in = ni->InImage;
    return static_cast<uint64_t>(in.BytesPerLine) * in.y + (static_cast<uint64_t>(in.BitsPerPixel) * in.x + 7) / 8;
}

uint64_t ImvaImageByteCount(const NIDATA* ni) {
    const auto& in = ni->InImage;
    // Without this test the - 1 below would wrap to a huge line number for an empty record.
    if (in.Line == 0 && in.y == 0) return 0;
    const uint64_t lastLine = static_cast<uint64_t>(in.Line) + in.y - 1;
    return lastLine * in.BytesPerLine + (static_cast<uint64_t>(in.BitsPerPixel) * (in.x + in.Pixel) + 7) / 8;
}

uint64_t ImvaLineLength(const NIDATA* ni) {
    const auto& in = ni->InImage;
    const uint64_t packed = (static_cast<uint64_t>(in.BitsPerPixel) * in.Pixel + 7) / 8;
    // At 24 bits 101 pixels pack into 303 bytes: a BytesPerLine of 304 wins with its padding,
    // while 0 or 300 gives 303.
    return in.BytesPerLine > packed ? in.BytesPerLine : packed;
}

const uint8_t* ImvaImageStart(const uint8_t* src, const NIDATA* ni) {
    const auto& in = ni->InImage;
    return src + in.y * ImvaLineLength(ni) + (static_cast<uint64_t>(in.BitsPerPixel) * in.x + 7) / 8;
}

long ImvaProbeInput(const uint8_t* src, const NIDATA* ni, uint32_t jpegSize, long* status) {
    const uint64_t count = (ni->InImage.ScanMode & 0x80) ? jpegSize : ImvaImageByteCount(ni);
    // The probe takes a 32-bit count, so a larger one is capped instead of being cut to its low
    // bits.
    return MemoryAllocationTest(src, 1, count > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(count), status);
}

void ImvaLogInput(const char* source, int line, const char* function, const NIDATA* ni, bool outMode) {
    const auto& in = ni->InImage;
    MDBG(1, "", "", "[%s:%d] %s In: pNi->InImage.ScanType=%d, pNi->InImage.ScanMode=%d\n", source, line, function,
         in.ScanType, in.ScanMode);
    MDBG(1, "", "", "[%s:%d] %s In: pNi->InImage.CurPages=%d, pNi->InImage.BackgroundColor=%d\n", source, line,
         function, in.CurPages, in.BackgroundColor);
    MDBG(1, "", "", "[%s:%d] %s In: pNi->InImage.x=%d, pNi->InImage.y=%d, pNi->InImage.Pixel=%d, pNi->InImage.Line=%d\n",
         source, line, function, in.x, in.y, in.Pixel, in.Line);
    MDBG(1, "", "",
         "[%s:%d] %s In: pNi->InImage.BitsPerPixel=%d, pNi->InImage.BytesPerLine=%d, pNi->InImage.XRes=%d, "
         "pNi->InImage.YRes=%d\n",
         source, line, function, in.BitsPerPixel, in.BytesPerLine, in.XRes, in.YRes);
    if (outMode)
        MDBG(1, "", "", "[%s:%d] %s In: pNi->OutImage.OutMode=%d\n", source, line, function, ni->OutImage.OutMode);
}

uint64_t ImvaLineBytesNeeded(const NIDATA* ni, uint32_t bits) {
    const auto& in = ni->InImage;
    return (static_cast<uint64_t>(bits) * (static_cast<uint64_t>(in.x) + in.Pixel) + 7) / 8;
}

#define ENTRY_LOG(level, fmt, ...) MDBG((level), "", "", "[%s:%d] %s " fmt, source, __LINE__, name, ##__VA_ARGS__)

long ImvaCheckRecord(const char* source, const char* name, const NIDATA* ni, long* status, int32_t bits,
                     RecordRefusal refusal) {
    /* A depth the export turns away itself: it reads and sizes nothing by the record. */
    if (bits == 0) return 0;
    const auto& in = ni->InImage;
    // An export may read the lines at another depth than the record states, so the need is worked
    // out at the depth it passes in.
    const uint64_t line = ImvaLineBytesNeeded(ni, bits == kRecordDepth ? in.BitsPerPixel : uint32_t(bits));
    // Without lines there are no bytes to hold, whatever y says: the stride test and the byte
    // limit are then both skipped.
    const uint64_t lines = in.Line ? static_cast<uint64_t>(in.Line) + in.y : 0;
    /* 0 stands for tight lines. */
    const uint64_t stride = in.BytesPerLine ? in.BytesPerLine : line;
    // At 24 bits, x 0 and Pixel 100 a line needs 300 bytes: a BytesPerLine of 299 is refused,
    // while 0 has become 300 above and passes.
    if (stride < line && lines) {
        /* Lines shorter than the image's columns would be read past the caller's page. */
        ENTRY_LOG(0x80000001, "Error!!Bad value: pNi->InImage.BytesPerLine=%d\n", int(in.BytesPerLine));
    } else if (in.Pixel > INT32_MAX || in.Line > INT32_MAX || (lines && (lines - 1) * stride + line > UINT32_MAX)) {
        /* A page the probe and the allocator cannot count: refused before anything is sized after it. */
        ENTRY_LOG(0x80000001, "Error!!Bad value: pNi->InImage.Pixel=%u, pNi->InImage.Line=%u\n", unsigned(in.Pixel),
                  unsigned(in.Line));
    } else {
        return 0;
    }
    if (status) *status = refusal.status;
    return refusal.result;
}

long ImvaEnterExport(const ExportEntry& entry, const uint8_t* src, uint8_t* const* des, const NIDATA* ni,
                     long* status) {
    const char* const source = "Interface.c";
    const char* const name = entry.name;
    const void* const s = src;
    const void* const d = des;
    auto refuse = [status](long st, long result) {
        if (status) *status = st;
        return result;
    };
    // Entries without the frame lines are refused here before the record is looked at, so a null
    // src wins over a null ni. Framed entries test src only after the probe and the log lines.
    if (!entry.frame && !src) return refuse(-1018, -4007);
    if (!ni) {
        if (entry.frame) {
            if (entry.logDes)
                ENTRY_LOG(0x80000001, "In: pSrc=%p, pDes=%p, pNi=%p\n", s, d, nullptr);
            else
                ENTRY_LOG(0x80000001, "In: pSrc=%p, pNi=%p\n", s, nullptr);
            ENTRY_LOG(0x80000001, "Error!!Bad value: pNi=%p\n", nullptr);
        }
        return refuse(entry.noRecord.status, entry.noRecord.result);
    }
    const auto& in = ni->InImage;
    if (entry.frame) {
        long result = ImvaProbeInput(src, ni, 0, status);
        // The probe was handed status itself, so its failure goes back as it is and not through
        // refuse.
        if (result < 0) return result;
        if (entry.logDes)
            ENTRY_LOG(0x80000001, "In: pSrc=%p, pDes=%p, pNi=%p\n", s, d, static_cast<const void*>(ni));
        else
            ENTRY_LOG(0x80000001, "In: pSrc=%p, pNi=%p\n", s, static_cast<const void*>(ni));
        if (src) {
            char dump[64];
            // The remainder keeps the page number to four digits, which the template's %04u
            // expects: page 12345 gives 2345.
            snprintf(dump, sizeof dump, entry.dump, unsigned(in.CurPages % 10000));
            MDBG_IMG(0, src, int32_t(in.x + in.Pixel), int32_t(in.y + in.Line), int32_t(in.BytesPerLine),
                     in.ScanMode & 0x7F, in.XRes, in.YRes, dump);
        }
        ImvaLogInput(source, __LINE__, name, ni, entry.logOutMode);
        if (!src || (entry.needDes && !des)) {
            if (entry.needDes)
                ENTRY_LOG(0x80000001, "Error!!Illegal input buffer: pSrc=%p, pDes=%p\n", s, d);
            else
                ENTRY_LOG(0x80000001, "Error!!Illegal input buffer: pSrc=%p\n", s);
            return refuse(-1018, -4007);
        }
    }
    // With a modeMask of 0x7F and a leastMode of 4, ScanMode 0x82 counts as 2 and is refused. A
    // leastMode of 0 refuses nothing. modeLine serves as the format string, so its conversions
    // must match source, line, name and ScanMode in that order.
    if ((in.ScanMode & entry.modeMask) < entry.leastMode) {
        if (entry.modeLine) MDBG(0x80000001, "", "", entry.modeLine, source, __LINE__, name, in.ScanMode);
        return refuse(entry.modeStatus, -4003);
    }
    if (entry.bits && in.BitsPerPixel != entry.bits) return refuse(-1008, -4003);
    // The depth function may answer 0, as ImvaPlaneDepth does for 16 bits; the check then passes
    // at once and the export has to turn the depth away itself.
    return ImvaCheckRecord(source, name, ni, status, entry.depth ? entry.depth(ni) : kRecordDepth);
}

#undef ENTRY_LOG

void ImvaDumpOutput(const char* dump, const uint8_t* image, const NIDATA* ni) {
    const auto& in = ni->InImage;
    const auto& out = ni->OutImage;
    char name[64];
    snprintf(name, sizeof name, dump, unsigned(in.CurPages % 10000));
    MDBG_IMG(0, image, int32_t(out.ImageWidth), int32_t(out.ImageHeight),
             int32_t((uint64_t(out.ImageWidth) * in.BitsPerPixel + 7) / 8), in.ScanMode & 0x7F, in.XRes, in.YRes,
             name);
}

ScannerId ImvaScannerId(const NIDATA* ni) {
    ScannerId id{};
    memcpy(id.text, ni->Model, sizeof ni->Model);
    // Model may fill its whole array without a terminator, so one is put right behind the copy.
    // Model must stay shorter than ScannerId's text for it to fit.
    id.text[sizeof ni->Model] = '\0';
    return id;
}

int ImvaChannelSequence(uint32_t mode) {
    // The mask drops bit 0x80, so 0x84 gives the same code as 0x04.
    switch (mode & 0x7F) {
        case 0x04: return 1;
        case 0x08: return 2;
        case 0x10: return 5;
        default: return 0;
    }
}

long ImvaExportFailed(const char* name, long* status, bool memory) noexcept {
    // The function is noexcept, so an exception thrown while logging would end the process if it
    // were not caught here.
    try {
        MDBG(0x80000001, "", "", memory ? "[%s:%d] %s Error!! Out of memory.\n" : "[%s:%d] %s Error!! Unknown.\n",
             "Interface.c", __LINE__, name);
    } catch (...) {
        /* The line is lost; the result still goes back. */
    }
    if (status) *status = memory ? -1012 : -1015;
    return memory ? -4001 : -4000;
}

}  // namespace imva
