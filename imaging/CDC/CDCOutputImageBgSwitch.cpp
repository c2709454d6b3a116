/* Output with a switched background. The scanner background around the
 * document is told from the document by the region-of-interest map when
 * the engine built one, else by the document rectangle. */
#include <cmath>

#include "CDCBgSwitch.h"
#include "CDCCommon.h"
#include "CDCReadData.h"

namespace imva {

int cdcGetOutputImageWithBgSwitch(CDC_BACKGROUND_INFO* bg, CDC_INPUT_INFO* in, CDC_INFO* info, CDC_DOC_INFO* doc,
                                  CDC_OUTPUT_INFO* out, const CdcRender& r) {
    CdcBgSwitch sw;
    const int s = in->IsRearSide != 0;
    if (info->nDoSetROI && info->pROIOrigin && info->nROIStep > 0 && info->nWidth > 0 && info->nHeight > 0) {
        sw.roi = info->pROIOrigin;
        sw.roiStep = info->nROIStep;
        sw.roiRows = info->nHeight + info->SmpHeightExtra;
        sw.roiCols = info->nWidth;
        sw.stepX = int(4096.0f / (info->fScaleX > 0 ? info->fScaleX : 1.0f));
        sw.stepY = int(4096.0f / (info->fScaleY > 0 ? info->fScaleY : 1.0f));
        sw.topRows = in->pTopExImage[s] ? in->nTopExImageRows[s] : 0;
    } else {
        const double a = doc->dDocAngle * kDegToRad;
        sw.docX = doc->nDocPosX;
        sw.docY = doc->nDocPosY;
        sw.docW = doc->nDocWidth;
        sw.docH = doc->nDocHeight;
        sw.cosD = int(std::cos(a) * 2048);
        sw.sinD = int(std::sin(-a) * 2048);
    }
    CdcRender withSwitch = r;
    withSwitch.bgSwitch = &sw;
    return cdcGetOutputImage(bg, in, info, doc, out, withSwitch);
}

}  // namespace imva
