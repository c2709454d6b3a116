/* The filter export DoFilter: the page window of the record blurred,
 * sharpened or unsharp-masked by OutImage.Filter into *pDes. */
#include <algorithm>
#include <cstdio>

#include "Filter.h"
#include "ImvaDebug.h"
#include "ImvaFrame.h"
#include "Imvara.h"

namespace {

constexpr const char* kSrc = "Interface.c";

void DumpName(char* name, size_t size, const char* kind, uint16_t page) {
    snprintf(name, size, "ImvaF_%04u_%s.tif", unsigned(page % 10000), kind);
}

/* Export bodies that log under their export's name (__func__). */
namespace unguarded {

long DoFilter(const uint8_t* pSrc, uint8_t** pDes, NIDATA* pNi, void* /*extra*/, long* pStatus) {
    IMVA_LOG(0x80000001, kSrc, "In\n");
    long status = 0, result = 0;
    if (!pNi) {
        IMVA_LOG(0x80000001, kSrc, "In: pSrc=%p, pDes=%p, pNi=%p\n", static_cast<const void*>(pSrc),
                 static_cast<void*>(pDes), static_cast<void*>(pNi));
        IMVA_LOG(0x80000001, kSrc, "Error!!Bad value: pNi=%p\n", static_cast<void*>(pNi));
        status = -1013, result = -4003;
    } else if ((result = imva::ImvaProbeInput(pSrc, pNi, 0, &status)) < 0) {
    } else {
        const auto& in = pNi->InImage;
        IMVA_LOG(0x80000001, kSrc, "In: pSrc=%p, pDes=%p, pNi=%p\n", static_cast<const void*>(pSrc),
                 static_cast<void*>(pDes), static_cast<void*>(pNi));
        char name[32];
        if (pSrc) {
            DumpName(name, sizeof name, "pSrc", in.CurPages);
            imva::MDBG_IMG(0, pSrc, int32_t(in.x + in.Pixel), int32_t(in.y + in.Line), int32_t(in.BytesPerLine),
                           in.ScanMode & 0x7F, in.XRes, in.YRes, name);
        }
        imva::ImvaLogInput(kSrc, __LINE__, __func__, pNi, false);
        const uint8_t mode = in.ScanMode & 0x7F;
        if (!pSrc || !pDes) {
            IMVA_LOG(0x80000001, kSrc, "Error!!Illegal input buffer: pSrc=%p, pDes=%p\n",
                     static_cast<const void*>(pSrc), static_cast<void*>(pDes));
            status = -1018, result = -4007;
        } else if (mode <= 1) {
            IMVA_LOG(0x80000001, kSrc, "Error!!Bad value: pNi->InImage.ScanMode=%d\n", in.ScanMode);
            status = -1006, result = -4003;
        } else if (in.BytesPerLine && uint64_t(in.BytesPerLine) < (uint64_t(in.BitsPerPixel) * in.Pixel + 7) / 8) {
            /* Rows shorter than their pixels (0 means tight rows) would be read past the page. */
            IMVA_LOG(0x80000001, kSrc, "Error!!Bad value: pNi->InImage.BytesPerLine=%d\n", int(in.BytesPerLine));
            status = -1007, result = -4003;
        } else {
            const uint64_t bits = in.BitsPerPixel;
            const uint64_t stride = std::max<uint64_t>(in.BytesPerLine, (bits * in.Pixel + 7) / 8);
            const uint8_t* window = pSrc + uint64_t(in.y) * stride + (uint64_t(in.x) * bits + 7) / 8;
            const long seq = mode == 4 ? 1 : mode == 8 ? 2 : mode == 16 ? 5 : 0;
            const uint8_t strength = pNi->OutImage.Mask.FilterMaskSize > 15 ? 15 : pNi->OutImage.Mask.FilterMaskSize;
            const long w = long(in.Pixel), h = long(in.Line), bpl = long(stride);
            switch (pNi->OutImage.Filter) {
                case 1: result = imva::fBlur(window, pDes, long(bits), seq, w, h, bpl, in.XRes, in.YRes, strength, &status); break;
                case 2: result = imva::fSharpen(window, pDes, long(bits), seq, w, h, bpl, in.XRes, in.YRes, strength, &status); break;
                case 3: result = imva::fUnsharpMask(window, pDes, long(bits), seq, w, h, bpl, in.XRes, in.YRes, strength, &status); break;
                default: result = 0; break;
            }
            auto& out = pNi->OutImage;
            out.ImageWidth = in.Pixel;
            out.ImageHeight = in.Line;
            IMVA_LOG(1, kSrc, "Out: OutImage.ImageWidth=%d, OutImage.ImageHeight=%d\n", int(out.ImageWidth),
                     int(out.ImageHeight));
            IMVA_LOG(1, kSrc, "Out: *pDes=%p\n", static_cast<void*>(*pDes));
            if (result >= 0 && *pDes) {
                DumpName(name, sizeof name, "pDes", in.CurPages);
                imva::MDBG_IMG(0, *pDes, int32_t(out.ImageWidth), int32_t(out.ImageHeight),
                               int32_t((uint64_t(out.ImageWidth) * bits + 7) / 8), mode, in.XRes, in.YRes, name);
            }
        }
    }
    if (pStatus) *pStatus = status;
    IMVA_LOG(0x80000001, kSrc, "Out: Msg=%d, Status=%d\n", int(result), int(status));
    return result;
}

}  // namespace unguarded
}  // namespace

extern "C" long DoFilter(const uint8_t* pSrc, uint8_t** pDes, NIDATA* pNi, void* extra, long* pStatus) {
    return imva::ImvaGuardExport("DoFilter", pStatus,
                                 [&] { return unguarded::DoFilter(pSrc, pDes, pNi, extra, pStatus); });
}
