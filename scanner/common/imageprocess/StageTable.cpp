/* The stage table: id, record size and operations of every implemented stage. */
#include "StageFunctions.h"

namespace ovrshared {

using namespace stages;

// Pastes the name onto three prefixes, so CutImage gives InitCutImage, ResetCutImage and
// DoCutImage; all three must be declared, and the using directive above lets them be written
// without their namespace. The size comes from the record type itself, so it follows any change to
// that structure.
#define OVR_ROW(id, record, name) {id, sizeof(record), Init##name, Reset##name, Do##name}

// The two gray conversions are written out because they share one Init and Reset pair, and the
// macro would ask for an InitC24ToG16 that is not declared. The three scalers take the same record
// type, so its size cannot tell them apart; only the id does. Init must come before the other two
// operations: InitBiLinearScale, for one, creates the private state that its Reset and Do use. The
// last row marks the end with size 0 and null operations, so new rows go above it and a walk must
// stop there before calling anything.
const CImageProcess_FunctionRow CImageProcess_FunctionTable[] = {
    OVR_ROW(kStageC24ToC48, CImageProcess_Parameter_Pixel, C24ToC48),
    {kStageC24ToG16, sizeof(CImageProcess_Parameter_C24ToGray), InitC24ToGray, ResetC24ToGray, DoC24ToG16},
    {kStageC24ToG8, sizeof(CImageProcess_Parameter_C24ToGray), InitC24ToGray, ResetC24ToGray, DoC24ToG8},
    OVR_ROW(kStageG8ToG16, CImageProcess_Parameter_Pixel, G8ToG16),
    OVR_ROW(kStageG8ToLineart, CImageProcess_Parameter_G8ToLineart, G8ToLineart),
    OVR_ROW(kStageG8ToHalftone, CImageProcess_Parameter_G8ToHalftone, G8ToHalftone),
    OVR_ROW(kStageG8ToErrorDiffusion, CImageProcess_Parameter_Pixel, G8ToErrorDiffusion),
    OVR_ROW(kStageKv9YCCToC24, CImageProcess_Parameter_YCCToC24, Kv9YCCToC24),
    OVR_ROW(kStageC24ToKv9YCC, CImageProcess_Parameter_C24ToKv9YCC, C24ToKv9YCC),
    OVR_ROW(kStageQX771ColorPack, CImageProcess_Parameter_Pixel, QX771ColorPack),
    OVR_ROW(kStageBiLinearScale, CImageProcess_Parameter_Scale, BiLinearScale),
    OVR_ROW(kStageNearestScale, CImageProcess_Parameter_Scale, NearestScale),
    OVR_ROW(kStageHighQualityScaleUp, CImageProcess_Parameter_Scale, HighQualityScaleUp),
    OVR_ROW(kStageCutImage, CImageProcess_Parameter_CutImage, CutImage),
    OVR_ROW(kStageLineDifference, CImageProcess_Parameter_LineDifference, LineDifference),
    OVR_ROW(kStageBackgroundColorUnpack, CImageProcess_Parameter_Pixel, BackgroundColorUnpack),
    OVR_ROW(kStageSWGamma, CImageProcess_Parameter_SWGamma, SWGamma),
    OVR_ROW(kStageBrakkYCC422ToC24, CImageProcess_Parameter_YCCToC24, BrakkYCC422ToC24),
    OVR_ROW(kStageBrakkYCC422ToTrueGray, CImageProcess_Parameter_YCC422ToTrueGray, BrakkYCC422ToTrueGray),
    OVR_ROW(kStageBrakkCisPack, CImageProcess_Parameter_BrakkCisPack, BrakkCisPack),
    OVR_ROW(kStageWq120RgbCisPack, CImageProcess_Parameter_Wq120RgbCisPack, Wq120RgbCisPack),
    OVR_ROW(kStageHorizontalMirror, CImageProcess_Parameter_HorizontalMirror, HorizontalMirror),
    OVR_ROW(kStageLeftRightPadding, CImageProcess_Parameter_LeftRightPadding, LeftRightPadding),
    OVR_ROW(kStageNoProcessing, CImageProcess_Parameter_Pixel, NoProcessing),
    {kStageTableEnd, 0, nullptr, nullptr, nullptr},
};

#undef OVR_ROW

}  // namespace ovrshared
