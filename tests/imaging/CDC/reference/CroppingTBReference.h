/* The first version of the crop-deskew engine's top and bottom border sweeps. */
#ifndef VEXO_TEST_CDC_CROPPINGTBREFERENCE_H
#define VEXO_TEST_CDC_CROPPINGTBREFERENCE_H

#include "CDC/CDCCropping.h"

namespace imva_reference {

int cdcCroppingTop(const imva::CdcCropTB& a, imva::CDC_INFO* info, int found[4], int shadow[4]);
int cdcCroppingBottom(const imva::CdcCropTB& a, imva::CDC_INFO* info, int found[4], int shadow[4]);

}  // namespace imva_reference

#endif
