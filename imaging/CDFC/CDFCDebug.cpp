/* The camera page finders' timing and the debug picture of their trial
 * angles' projections. */
#include "CropDeskewForCamera.h"
#include "core/ImvaDebug.h"

namespace imva {

long CDFCElapsed(uint64_t since) {
    uint64_t now = since;
    MGetTickCount(&now);
    return long(now - since);
}

void CDFCDumpDarkRows(uint8_t* window, int32_t w, int32_t h, const int32_t* dark, int32_t from, int32_t to,
                      int32_t least, uint16_t resolution) {
    if (!(ImvaDebugWord() & kDebugImages)) return;
    for (int32_t y = from; y < to; ++y)
        if (dark[y] > least && dark[y] <= w)
            for (int32_t x = 0; x < dark[y]; ++x) window[int64_t(y) * w + x] = 128;
    MDBG_IMG(0, window, w, h, w, kImgGray, resolution, resolution, "CropDeskewForCamera_ucp50dpiBWImg_Deskew_VHist.tif");
}

}  // namespace imva
