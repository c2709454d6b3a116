/* The filter export DoFilter: the page window of the record blurred,
 * sharpened or unsharp-masked by OutImage.Filter into *pDes. */

#include "filter/Filter.h"
#include "core/ImvaDebug.h"
#include "core/ImvaFrame.h"
#include "Imvara.h"

namespace {

constexpr const char* kSrc = "Interface.c";

/* The lines read: none without a filter, or when the filters turn the layout
 * away (a 3-byte pixel whose order names a fourth byte). */
int32_t FilterDepth(const NIDATA* ni) {
    if (ni->OutImage.Filter < 1 || ni->OutImage.Filter > 3) return 0; /* no filter, nothing read */
    const int seq = imva::ImvaChannelSequence(ni->InImage.ScanMode);
    return ni->InImage.BitsPerPixel == 24 && (seq == 2 || seq == 5) ? 0 : imva::ImvaPlaneDepth(ni);
}

constexpr imva::ExportEntry kEntry{"DoFilter", true, "ImvaF_%04u_pSrc.tif", true, true, false,
                                   "[%s:%d] %s Error!!Bad value: pNi->InImage.ScanMode=%d\n", {-1013, -4003},
                                   0x7F, 2, -1006, 0, FilterDepth};

/* Export bodies that log under their export's name (__func__). */
namespace unguarded {

long DoFilter(const uint8_t* pSrc, uint8_t** pDes, NIDATA* pNi, void* /*extra*/, long* pStatus) {
    IMVA_LOG(0x80000001, kSrc, "In\n");
    long status = 0;
    long result = imva::ImvaEnterExport(kEntry, pSrc, pDes, pNi, &status);
    if (result == 0) {
        const auto& in = pNi->InImage;
        const uint8_t mode = in.ScanMode & 0x7F;
        const uint64_t bits = in.BitsPerPixel;
        const uint8_t* window = imva::ImvaImageStart(pSrc, pNi);
        const long seq = imva::ImvaChannelSequence(mode);
        const uint8_t strength = pNi->OutImage.Mask.FilterMaskSize > 15 ? 15 : pNi->OutImage.Mask.FilterMaskSize;
        const long w = long(in.Pixel), h = long(in.Line), bpl = long(imva::ImvaLineLength(pNi));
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
        if (result >= 0 && *pDes) imva::ImvaDumpOutput("ImvaF_%04u_pDes.tif", *pDes, pNi);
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
