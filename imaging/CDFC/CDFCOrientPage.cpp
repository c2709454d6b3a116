/* The start both camera page finders share: the input checks and the
 * orientation analysis of the whole photograph. */
#include "AO/AOPreprocess.h"
#include "CropDeskewForCamera.h"
#include "core/ImvaDebug.h"

namespace imva {

int32_t CDFCOrientPage(const char* src, const char* name, const uint8_t* source, int32_t W, int32_t H,
                       uint16_t resolution, uint8_t** output, const NIDATA* data, double* degree) {
    if (W == 0 || H == 0) {
        MDBG(1, "", "", "[%s:%d] %s out(W or H value Error!): \n", src, __LINE__, src);
        return kCDFCNullResult;
    }
    MDBG(1, "", "", "[%s:%d] iH=%d iW=%d usR=%d \n", src, __LINE__, H, W, resolution);
    const uint8_t bits = data->InImage.BitsPerPixel;
    const bool colour = (data->InImage.ScanMode & 0x7f) == 4;
    /* The orientation analysis reads the pixels as ScanMode says: it must
     * agree with the depth, or the source would be read past its end. */
    if (W < 0 || H < 0 || !source || !output || (bits != 8 && bits != 24) || (bits == 24) != colour) {
        MDBG(1, "", "", "\n<=Out %s <CropDeskewForCamera>(Input mode is not support!)\n[%s:%d]  \n", name, src,
             __LINE__);
        return kCDFCUnsupported;
    }
    const int32_t status = AOP_Main(source, W, H, resolution, colour ? 4 : 2, W >> 3, 0, 1,
                                    AOArea{0, 0, W - 1, H - 1}, AOArea{0, 0, 0, 0}, degree);
    MDBG(1, "", "", "[%s:%d] AODegree=%d \n", src, __LINE__, int(*degree));
    if (status != 0) MDBG(1, "", "", "[%s:%d] %s out(AOP_Main fail! Error:%d): \n", src, __LINE__, src, status);
    return status;
}

}  // namespace imva
