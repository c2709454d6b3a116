/* The first version of the crop-deskew engine's two-input reduction. */
#ifndef VEXO_TEST_CDC_RESIZETWOINPUTSREFERENCE_H
#define VEXO_TEST_CDC_RESIZETWOINPUTSREFERENCE_H

#include "CDC/CDCResizeImage.h"

namespace imva_reference {

int cdcResizeFromTwoInputs(const imva::CdcTwoInputs& a);

}  // namespace imva_reference

#endif
