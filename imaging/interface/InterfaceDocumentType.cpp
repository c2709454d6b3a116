/* The export DocumentType: whether the page window inside the margins of
 * OutImage.Edge is a photo (status -1042), against the photo threshold of
 * the scanner's "DTTALVIOPhotoThreshold" setting. */
#include <map>
#include <mutex>
#include <string>

#include "color/DocumentType.h"
#include "core/ImvaDebug.h"
#include "core/ImvaFrame.h"
#include "core/ImvaSettings.h"
#include "Imvara.h"

namespace {

constexpr const char* kSrc = "Interface.c";
constexpr int64_t kDefaultPhotoThreshold = 68;
/* The lines read: none when the margins cover the page or the engine turns
 * the layout away (a 3-byte pixel whose order puts blue in a fourth byte). */
int32_t DocumentTypeDepth(const NIDATA* ni) {
    const auto& in = ni->InImage;
    const auto& edge = ni->OutImage.Edge;
    if (int64_t(in.Pixel) - edge.Left - edge.Right <= 0 || int64_t(in.Line) - edge.Top - edge.Bottom <= 0) return 0;
    if (in.BitsPerPixel == 24 && imva::ImvaChannelSequence(in.ScanMode) == 5) return 0;
    return imva::ImvaPlaneDepth(ni);
}

constexpr imva::ExportEntry kEntry{"DocumentType", true, "ImvaDT_%04u_pSrc.tif", false, false, false,
                                   "[%s:%d] %s Error!!Bad value: pNi->InImage.ScanMode=%d\n", {-1013, -4003},
                                   0x7F, 2, -1006, 0, DocumentTypeDepth};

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
    long status = 0;
    long result = imva::ImvaEnterExport(kEntry, pSrc, nullptr, pNi, &status);
    if (result == 0) {
        const auto& in = pNi->InImage;
        const auto& edge = pNi->OutImage.Edge;
        const int64_t threshold = PhotoThresholdOf(pNi);
        const int64_t w = int64_t(in.Pixel) - edge.Left - edge.Right, h = int64_t(in.Line) - edge.Top - edge.Bottom;
        if (w <= 0 || h <= 0) {
            IMVA_LOG(1, kSrc,
                     "NIDATA.OutImage.Edge range has covered the whole image. No need to check document type.\n");
        } else {
            const uint64_t bits = in.BitsPerPixel;
            const uint64_t stride = imva::ImvaLineLength(pNi);
            const uint8_t* window = pSrc + (uint64_t(in.y) + edge.Top) * stride + (uint64_t(in.x) * bits + 7) / 8 +
                                    (uint64_t(edge.Left) * bits + 7) / 8;
            int64_t type = 0, st = 0;
            const int64_t seq = imva::ImvaChannelSequence(in.ScanMode);
            result = long(imva::dtDTDocumentType_Talvio(window, int64_t(bits), seq, w, h, int64_t(stride), in.XRes,
                                                        in.YRes, threshold, &type, &st));
            status = long(st);
            if (result >= 0 && type == 2) status = -1042;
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
