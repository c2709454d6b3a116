/* The first version of the crop-deskew engine's page rendering. */
#ifndef VEXO_TEST_CDC_OUTPUTIMAGEREFERENCE_H
#define VEXO_TEST_CDC_OUTPUTIMAGEREFERENCE_H

#include "CDC/CDCReadData.h"

namespace imva_reference {

int cdcGetOutputImage(imva::CDC_BACKGROUND_INFO* bg, imva::CDC_INPUT_INFO* in, imva::CDC_INFO* info,
                      imva::CDC_DOC_INFO* doc, imva::CDC_OUTPUT_INFO* out, const imva::CdcRender& r);

}  // namespace imva_reference

#endif
