/* Procedures shared by the dropout, keep and custom-colour entries: the
 * plain conversions, the gray finishing, the gray-then-threshold route and
 * the status of an entry's result. */
#ifndef IMVA_COLOR_ROUTES_H
#define IMVA_COLOR_ROUTES_H

#include <cstdint>
#include <functional>

#include "Color.h"

namespace imva {

/* The plain gray conversion by Gray.ColorFilter (0 luminance, 2 G, 3 B,
 * else R) of any input layout; sets ImageWidth and ImageHeight. 0. */
long PlainGray(uint8_t* dst, const uint8_t* src, NIDATA* ni);
/* The plain fixed threshold of the BW.ColorFilter channel (2 G, 3 B, else
 * R) into BW.BytesPerLine bytes a row. 0, or -4001 without memory. */
long PlainBW(uint8_t* dst, const uint8_t* src, NIDATA* ni);
/* Document or photo treatment of a gray result by Gray.Mode; -4005 when the
 * photo treatment fails, else 0. */
long GrayFinishing(uint8_t* img, NIDATA* ni);
/* Black-and-white output through a gray image made by `convert` with the
 * black-and-white dropout settings, a document stretch and the dynamic
 * threshold. */
long GrayThenThreshold(const std::function<long(uint8_t* gray)>& convert, uint8_t* lpBufOut, NIDATA* ni,
                       long* pStatus);
/* *pStatus of an entry's result: -4001 itself, -4004 gives -1011, else 0. */
void EntryStatus(long result, long* pStatus);

}  // namespace imva

#endif
