#include "ImvaFrame.h"

#include <cstring>

#include "ImvaDebug.h"
#include "ImvaMemory.h"

namespace imva {

uint64_t ImvaFirstByteOffset(const NIDATA* ni) {
    const auto& in = ni->InImage;
    return static_cast<uint64_t>(in.BytesPerLine) * in.y + (static_cast<uint64_t>(in.BitsPerPixel) * in.x + 7) / 8;
}

uint64_t ImvaImageByteCount(const NIDATA* ni) {
    const auto& in = ni->InImage;
    if (in.Line == 0 && in.y == 0) return 0;
    const uint64_t lastLine = static_cast<uint64_t>(in.Line) + in.y - 1;
    return lastLine * in.BytesPerLine + (static_cast<uint64_t>(in.BitsPerPixel) * (in.x + in.Pixel) + 7) / 8;
}

long ImvaProbeInput(const uint8_t* src, const NIDATA* ni, uint32_t jpegSize, long* status) {
    const uint64_t count = (ni->InImage.ScanMode & 0x80) ? jpegSize : ImvaImageByteCount(ni);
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

ScannerId ImvaScannerId(const NIDATA* ni) {
    ScannerId id{};
    memcpy(id.text, ni->Model, sizeof ni->Model);
    id.text[sizeof ni->Model] = '\0';
    return id;
}

int ImvaChannelSequence(uint32_t mode) {
    switch (mode & 0x7F) {
        case 0x04: return 1;
        case 0x08: return 2;
        case 0x10: return 5;
        default: return 0;
    }
}

long ImvaExportFailed(const char* name, long* status, bool memory) noexcept {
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
