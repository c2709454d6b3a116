/* The export DocumentType: whether the page window inside the margins of
 * OutImage.Edge is a photo (status -1042), against the photo threshold of
 * the scanner's "DTTALVIOPhotoThreshold" setting. */
#include <algorithm>
#include <cstdio>
#include <map>
#include <mutex>
#include <string>

#include "DocumentType.h"
#include "ImvaDebug.h"
#include "ImvaFrame.h"
#include "ImvaIni.h"
#include "Imvara.h"

namespace {

constexpr const char* kSrc = "Interface.c";
constexpr int64_t kDefaultPhotoThreshold = 68;

/* The photo threshold of a scanner, read once for each scanner (Model) a
 * process meets: a value above 255 is warned about and not taken. */
int64_t PhotoThresholdOf(const NIDATA* ni) {
    static std::mutex lock;
    static std::map<std::string, int64_t> known;
    const std::string model = imva::ImvaScannerId(ni).text;
    std::lock_guard<std::mutex> guard(lock);
    auto it = known.find(model);
    if (it != known.end()) return it->second;
    int64_t threshold = kDefaultPhotoThreshold;
    int32_t v = 0;
    uint32_t size = sizeof v;
    if (imva::ReadScannerSettings(imva::kIniFileName, model.c_str(), "DTTALVIOPhotoThreshold", &v, &size, 'i') == 0) {
        if (v < 0 || v > 255)
            IMVA_LOG(0x80000001, kSrc, "Warning!!Wrong INI value: DTTALVIOPhotoThreshold=%d, use the default value.\n",
                     v);
        else
            threshold = v;
    }
    known.emplace(model, threshold);
    return threshold;
}

/* Export bodies that log under their export's name (__func__). */
namespace unguarded {

long DocumentType(const uint8_t* pSrc, uint8_t** /*pDes*/, NIDATA* pNi, void* /*extra*/, long* pStatus) {
    IMVA_LOG(0x80000001, kSrc, "In\n");
    long status = 0, result = 0;
    if (!pNi) {
        IMVA_LOG(0x80000001, kSrc, "In: pSrc=%p, pNi=%p\n", static_cast<const void*>(pSrc), static_cast<void*>(pNi));
        IMVA_LOG(0x80000001, kSrc, "Error!!Bad value: pNi=%p\n", static_cast<void*>(pNi));
        status = -1013, result = -4003;
    } else if ((result = imva::ImvaProbeInput(pSrc, pNi, 0, &status)) < 0) {
    } else {
        const auto& in = pNi->InImage;
        const auto& edge = pNi->OutImage.Edge;
        IMVA_LOG(0x80000001, kSrc, "In: pSrc=%p, pNi=%p\n", static_cast<const void*>(pSrc), static_cast<void*>(pNi));
        if (pSrc) {
            char name[32];
            snprintf(name, sizeof name, "ImvaDT_%04u_pSrc.tif", unsigned(in.CurPages % 10000));
            imva::MDBG_IMG(0, pSrc, int32_t(in.x + in.Pixel), int32_t(in.y + in.Line), int32_t(in.BytesPerLine),
                           in.ScanMode & 0x7F, in.XRes, in.YRes, name);
        }
        imva::ImvaLogInput(kSrc, __LINE__, __func__, pNi, false);
        const uint8_t mode = in.ScanMode & 0x7F;
        if (!pSrc) {
            IMVA_LOG(0x80000001, kSrc, "Error!!Illegal input buffer: pSrc=%p\n", static_cast<const void*>(pSrc));
            status = -1018, result = -4007;
        } else if (mode <= 1) {
            IMVA_LOG(0x80000001, kSrc, "Error!!Bad value: pNi->InImage.ScanMode=%d\n", in.ScanMode);
            status = -1006, result = -4003;
        } else if (in.BytesPerLine && uint64_t(in.BytesPerLine) < (uint64_t(in.BitsPerPixel) * in.Pixel + 7) / 8) {
            /* Rows shorter than their pixels (0 means tight rows) would be read past the page. */
            IMVA_LOG(0x80000001, kSrc, "Error!!Bad value: pNi->InImage.BytesPerLine=%d\n", int(in.BytesPerLine));
            status = -1007, result = -4003;
        } else {
            const int64_t threshold = PhotoThresholdOf(pNi);
            const int64_t w = int64_t(in.Pixel) - edge.Left - edge.Right, h = int64_t(in.Line) - edge.Top - edge.Bottom;
            if (w <= 0 || h <= 0) {
                IMVA_LOG(1, kSrc,
                         "NIDATA.OutImage.Edge range has covered the whole image. No need to check document type.\n");
            } else {
                const uint64_t bits = in.BitsPerPixel;
                const uint64_t stride = std::max<uint64_t>(in.BytesPerLine, (bits * in.Pixel + 7) / 8);
                const uint8_t* window = pSrc + (uint64_t(in.y) + edge.Top) * stride + (uint64_t(in.x) * bits + 7) / 8 +
                                        (uint64_t(edge.Left) * bits + 7) / 8;
                const int64_t seq = mode == 4 ? 1 : mode == 8 ? 2 : mode == 16 ? 5 : 0;
                int64_t type = 0, st = 0;
                result = long(imva::dtDTDocumentType_Talvio(window, int64_t(bits), seq, w, h, int64_t(stride), in.XRes,
                                                            in.YRes, threshold, &type, &st));
                status = long(st);
                if (result >= 0 && type == 2) status = -1042;
            }
        }
    }
    if (pStatus) *pStatus = status;
    IMVA_LOG(0x80000001, kSrc, "Out: Msg=%d, Status=%d\n", int(result), int(status));
    return result;
}

}  // namespace unguarded
}  // namespace

extern "C" long DocumentType(const uint8_t* pSrc, uint8_t** pDes, NIDATA* pNi, void* extra, long* pStatus) {
    return imva::ImvaGuardExport("DocumentType", pStatus,
                                 [&] { return unguarded::DocumentType(pSrc, pDes, pNi, extra, pStatus); });
}
