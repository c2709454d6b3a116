/* Gamma shaping of the colour-drop models: a single-channel scan that drops
 * a colour gets a reshaped gamma table just before it is sent. */
#ifndef OVRDRV_MODELS_COLORDROPGAMMA_H
#define OVRDRV_MODELS_COLORDROPGAMMA_H

#include <cstdint>

#include "CScanner.h"

namespace ovrdrv {

/* dst[i] = src[T[i]] with T built from gamma, brightness, contrast,
 * highlight and shadow (256 entries each). */
void MakeSpecialGamma(const uint8_t* src, uint8_t* dst, double gamma, int brightness, int contrast, int highlight,
                      int shadow);

/* The two shapings: on a 256-byte table or the even bytes of a 512-byte one,
 * and on the odd bytes of a 512-byte table. */
void AdjustColorDropGamma(uint8_t* table, uint32_t size, const SCANPARAMETER_UNION* p);
void AdjustColorDropGammaOddBytes(uint8_t* table, uint32_t size, const SCANPARAMETER_UNION* p);

}  // namespace ovrdrv

#endif
