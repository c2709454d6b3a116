/*
 * Hands six of the library's JPEG and crop functions, in fixed order, to jpgImvaSetServices in one
 * call.
 */
#include "InterfaceServices.h"

#include "ImvaraJpeg.h"
#include "InterfaceINT.h"
#include "JPG/JPG.h"

namespace imva {

void InstallInterfaceServices() {
    jpgImvaSetServices({JpegEncoder, JpegDecoder, INT_DeskewCrop, INT_DeskewCropCont, INT_GetDeskewCropContImage,
                        INT_EdgeCleanup});
}

}  // namespace imva
