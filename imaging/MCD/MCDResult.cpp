/* The public layer's multi-document result store, its accessors, and the
 * slot of the text-orientation engine that the orientation options call. */
#include "core/ImvaLifecycle.h"
#include "MCDCommon.h"
#include "MCDInternal.h"

namespace imva {

namespace {

constexpr const char* kSrc = "MultiCropDeskew.c";

MCDResultStore g_result;
MCDDetectAngleFunction g_detectAngle = nullptr;

}  // namespace

MCDResultStore& MCDResult() { return g_result; }

void MCDReleaseResult(MCDResultStore& store) {
    MCDFreeBufferList(&store.images, store.count);
    MCDFreeBuffer(&store.widths);
    MCDFreeBuffer(&store.heights);
    MCDFreeBuffer3(&store.angles);
    store.count = 0;
    store.readIndex = 0;
}

int MCDGetDocSkewedAngle(float* angle, int n) {
    *angle = g_result.angles[n];
    return 0;
}

int MCDGetOutputImage(uint8_t** image, unsigned long* width, unsigned long* height, int n) {
    MCDLOG(2, "\n =>In %s <MCDGetOutputImage> \n [%s:%d]  \n", __func__, kSrc, __LINE__);
    *image = g_result.images[n];
    *width = g_result.widths[n];
    *height = g_result.heights[n];
    MCDLOG(2, "\n <=Out %s <MCDGetOutputImage> \n [%s:%d]  \n", __func__, kSrc, __LINE__);
    return 0;
}

void MCDSetDetectAngle(MCDDetectAngleFunction detect) { g_detectAngle = detect; }
MCDDetectAngleFunction MCDGetDetectAngle() { return g_detectAngle; }

namespace {
/* The initialisation hands the orientation engine it stored to the flatbed's
 * angle detection. */
const LifecycleSteps kLifecycle{
    {LifecycleStep::AngleDetector, [] { MCDSetDetectAngle(ImvaOrientationEngine().entry); }}
};
}  // namespace

}  // namespace imva
