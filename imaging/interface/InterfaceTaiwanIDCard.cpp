/* The Taiwan ID-card export, cropping through the single-page crop-deskew. */
#include "core/ImvaFrame.h"
#include "ImvaraRecognition.h"
#include "InterfaceINT.h"
#include "TaiwanIDCard.h"

extern "C" long TaiwanIDCard(const uint8_t* pSrc1, const uint8_t* pSrc2, uint8_t** pDes1, uint8_t** pDes2, NIDATA* pNi,
                             void* /*reserved*/, long* pStatus) {
    return imva::ImvaGuardExport("TaiwanIDCard", pStatus, [&] {
        return imva::TaiwanIDCardCrop(imva::INT_DeskewCrop, pSrc1, pSrc2, pDes1, pDes2, pNi, pStatus);
    });
}
