/* The operations of each stage (initialise, reset, process), listed by the
 * stage table, and the helpers they share. */
#ifndef OVRLLD_STAGEFUNCTIONS_H
#define OVRLLD_STAGEFUNCTIONS_H

#include "CImageProcess.h"

namespace ovrshared {
namespace stages {

constexpr uint32_t kStatusParameter = 151, kLongParameter = 2005;
constexpr uint32_t kStatusMemory = 152, kLongMemory = 2006;
/* The table-building stages fail with their own status. */
constexpr uint32_t kStatusTable = 123, kLongTable = 0;

/* An initialise or reset operation with nothing to do. */
inline void Nothing(CImageProcess_StageInformation&) {}
/* Room for the output, or false with the stage's memory error. */
inline bool Output(CImageProcess_StageInformation& s, uint32_t size) {
    if (!CImageProcess::ResizeStageBuffer(s, size)) return false;
    s.dwOutputSize = size;
    return true;
}

#define OVR_STAGE(name)                                  \
    void Init##name(CImageProcess_StageInformation& s);  \
    void Reset##name(CImageProcess_StageInformation& s); \
    void Do##name(CImageProcess_StageInformation& s);
OVR_STAGE(C24ToC48)
OVR_STAGE(G8ToG16)
OVR_STAGE(G8ToLineart)
OVR_STAGE(G8ToHalftone)
OVR_STAGE(G8ToErrorDiffusion)
OVR_STAGE(Kv9YCCToC24)
OVR_STAGE(C24ToKv9YCC)
OVR_STAGE(QX771ColorPack)
OVR_STAGE(BiLinearScale)
OVR_STAGE(NearestScale)
OVR_STAGE(HighQualityScaleUp)
OVR_STAGE(CutImage)
OVR_STAGE(LineDifference)
OVR_STAGE(BackgroundColorUnpack)
OVR_STAGE(SWGamma)
OVR_STAGE(BrakkYCC422ToC24)
OVR_STAGE(BrakkYCC422ToTrueGray)
OVR_STAGE(BrakkCisPack)
OVR_STAGE(Wq120RgbCisPack)
OVR_STAGE(HorizontalMirror)
OVR_STAGE(LeftRightPadding)
OVR_STAGE(ModifyWidth)
OVR_STAGE(NoProcessing)
#undef OVR_STAGE

/* Stages 5 and 6 share their set-up; 5 writes each gray byte twice. */
void InitC24ToGray(CImageProcess_StageInformation& s);
void ResetC24ToGray(CImageProcess_StageInformation& s);
void DoC24ToG16(CImageProcess_StageInformation& s);
void DoC24ToG8(CImageProcess_StageInformation& s);

/* The 16 built-in 8 x 8 threshold matrices of the halftone stage. */
extern const uint8_t CImageProcess_HalftoneTable[16][64];

}  // namespace stages
}  // namespace ovrshared

#endif
