/* Magnification correction of a scanned page against the reference files of
 * its scanner: the entry with its checks and colour planes, and the
 * block-wise revision of one 8-bit plane. */
#ifndef IMVA_IM_MAGNIFICATION_H
#define IMVA_IM_MAGNIFICATION_H

#include <cstdint>
#include <string>

namespace imva {

/* Statuses: 0 done or passed through, -4001 no output / memory, -4002 scan
 * mode neither 2 nor 4, -4005 no library folder / memory (flatbed colour). */
int32_t IM_ImageMagnification(const uint8_t* pSrc, int32_t inputWidth, int32_t inputHeight, int32_t scanMode,
                              int32_t resolution, int32_t algorithmId, int32_t bandMode, int32_t imgSide,
                              uint8_t* pDes, int32_t* outWidth, int32_t* outHeight);

/* Revises one plane (W x H bytes, rows packed) into out. */
int32_t IM_Revision_OriImage(const uint8_t* in, uint8_t* out, int32_t resolution, int32_t xCnt, int32_t yCnt,
                             int32_t sbcw, int32_t sbch, int32_t varCnt, int32_t width, int32_t height,
                             int32_t scanCode, int32_t bandMode, const std::string& folder, int32_t imgSide,
                             int32_t refResolution);

}  // namespace imva

#endif
