/* The bilinear scale stage's first build, the reference of its equality test. */
#ifndef OVRLLD_TESTS_BILINEARSCALEREFERENCE_H
#define OVRLLD_TESTS_BILINEARSCALEREFERENCE_H

#include "CImageProcess.h"

namespace ovrlld_test {

void InitBiLinearScaleReference(ovrlld::CImageProcess_StageInformation& s);
void ResetBiLinearScaleReference(ovrlld::CImageProcess_StageInformation& s);
void DoBiLinearScaleReference(ovrlld::CImageProcess_StageInformation& s);

}  // namespace ovrlld_test

#endif
