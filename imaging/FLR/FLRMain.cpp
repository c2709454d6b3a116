/* Form-line removal entry and page flow: expand the page into an 8-bit work
 * image, analyse its objects, and pack the labels back to one bit. */
#include "FLRMain.h"

#include <cstring>

#include "FLRAnalysis.h"
#include "core/ImvaDebug.h"
#include "core/ImvaMemory.h"
#include "Zek/ZekLines.h"
#include "Zek/Zek.h"

namespace imva {

namespace {

constexpr const char* kSrc = "FLRmain.c";

void Log(int line, const char* format, int value = 0) { MDBG(1, "", "", format, kSrc, line, value); }

}  // namespace

long FLRmain(const uint8_t* pSrc, int32_t width, int32_t height, int32_t bytesPerLine, uint16_t resolution,
             uint8_t** ppDes, uint16_t* pOutBytesPerLine, uint8_t lineKinds, int16_t linePixelLengthIn300Dpi) {
    const uint64_t group = ZekGroupOf(&FLRmain);
    const char* out = "\n[%s:%d]\n FLRmain <== Out\n";
    Log(40, "\n[%s:%d]\n FLRmain ==> In\n");
    /* The stride field may sit unaligned in a packed caller record. */
    const uint16_t outStride = uint16_t(bytesPerLine);
    if (pOutBytesPerLine) std::memcpy(pOutBytesPerLine, &outStride, sizeof outStride);

    FLRLineOptions options{lineKinds, linePixelLengthIn300Dpi == -1
                                          ? -1
                                          : int32_t(linePixelLengthIn300Dpi) * int32_t(resolution) / 300};
    zek_s_Image source{const_cast<uint8_t*>(pSrc), width, height, resolution, resolution, 1, bytesPerLine, 0, 0};
    zek_s_Image work{nullptr, 0, 0, 0, 0, 8, 0, group, kZekTracked};
    FLRParams params;
    FLRFillParams(&params, resolution);

    /* A page the expansion could not read whole is refused before anything
     * is allocated, like a missing one. */
    const bool sized = width > 0 && height > 0 && bytesPerLine >= (int64_t(width) + 7) / 8 && resolution > 0;
    if (!pSrc || !ppDes || !pOutBytesPerLine || !sized) {
        Log(100, "\n[%s:%d]\n Return ERROR (Zek_PARAERROR)!\n");
        Log(101, out);
        return Zek_PARAERROR;
    }
    if (*ppDes == nullptr) {
        /* One page of the input's size; a size past 32 bits is no memory. */
        const uint64_t bytes = uint64_t(bytesPerLine) * uint64_t(height);
        *ppDes = bytes <= UINT32_MAX ? static_cast<uint8_t*>(AllocateMemory(nullptr, uint32_t(bytes), 0x40)) : nullptr;
        if (*ppDes == nullptr) {
            Log(111, "\n[%s:%d]\n Return ERROR (Zek_LOWMEMORY)!\n");
            Log(112, out);
            return Zek_LOWMEMORY;
        }
    }
    int s = ZekBWTo2ValueGray(kZekModuleFormLines, &source, &work, width, 1);
    if (s != Zek_SUCCESS) {
        Log(121, "\n[%s:%d]\n Return ERROR = %d\n", s);
        Log(122, out);
        return ZekFreeAndReturn(kZekModuleFormLines, s, group);
    }
    s = FLRAnalyseObjects(&work, &params, &options);
    if (s != Zek_SUCCESS) {
        Log(131, "\n[%s:%d]\n Return ERROR = %d\n", s);
        Log(132, out);
        return ZekFreeAndReturn(kZekModuleFormLines, s, group);
    }
    /* The label picture is a debug image: written only when the library's
     * debug word asks for debug images (and a debug folder is set). */
    if (ImvaDebugWord() & kDebugImages) {
        char name[kZekPathSize];
        ZekFormatString(name, sizeof name, "%s_Result.tif", "");
        uint8_t* copy = nullptr;
        ZekSaveScaledDebugImage(1, kZekModuleFormLines, work.cpData, &copy, width, height, resolution, kFLRRemovedLine,
                                255, 500, 1, name, group);
    }
    s = ZekGrayToBW_V2(kZekModuleFormLines, work.cpData, width, height, uint16_t(width), outStride, 0, 32,
                       ppDes, 0, 1, group);
    if (s != Zek_SUCCESS) {
        Log(180, "\n[%s:%d]\n Return ERROR = %d\n", s);
        Log(181, out);
        return ZekFreeAndReturn(kZekModuleFormLines, s, group);
    }
    Log(188, out);
    return ZekFreeAndReturn(kZekModuleFormLines, Zek_SUCCESS, group);
}

}  // namespace imva
