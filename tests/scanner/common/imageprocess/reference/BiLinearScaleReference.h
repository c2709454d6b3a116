/* The bilinear scale stage's first build, the reference of its equality test. */
#ifndef OVRLLD_TESTS_BILINEARSCALEREFERENCE_H
#define OVRLLD_TESTS_BILINEARSCALEREFERENCE_H

#include "CImageProcess.h"

namespace ovrshared_test {

void InitBiLinearScaleReference(ovrshared::CImageProcess_StageInformation& s);
void ResetBiLinearScaleReference(ovrshared::CImageProcess_StageInformation& s);
void DoBiLinearScaleReference(ovrshared::CImageProcess_StageInformation& s);

}  // namespace ovrshared_test

#endif
