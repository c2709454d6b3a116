/* The first versions of the per-pixel form-line routines that the faster
 * ones are held to byte for byte. */
#ifndef VEXO_TEST_FLR_REFERENCE_H
#define VEXO_TEST_FLR_REFERENCE_H

#include <cstdint>

#include "FLR/FLRRecords.h"
#include "Zek/ZekLines.h"

namespace imva_reference {

int FLRProjectWithLineContacts(const imva::zek_s_Image* image, const imva::zek_s_Rect* rect, int32_t angle,
                               uint8_t colour, imva::zek_s_Buf* steep, imva::zek_s_Buf* lineOffsets,
                               imva::zek_s_Buf* steepContacts, imva::zek_s_Buf* flat, imva::zek_s_Buf* columnOffsets,
                               imva::zek_s_Buf* flatContacts, int which);
int FLRRelabelObject(imva::zek_s_Image* img, const imva::FLRObject* b, uint8_t mask, uint8_t value);

}  // namespace imva_reference

#endif
