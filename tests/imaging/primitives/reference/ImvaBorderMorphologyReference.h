/* The bit-plane morphology before the whole-plane dilation and erosion read
 * their windows the other way round: the reference of the equality tests. */
#ifndef VEXO_TEST_IMVABORDERMORPHOLOGYREFERENCE_H
#define VEXO_TEST_IMVABORDERMORPHOLOGYREFERENCE_H

#include <cstdint>

namespace imva {
namespace morphology_reference {

int ImvaDilateOutsideRect(uint8_t* mask, int32_t width, int32_t height, int32_t rx, int32_t ry, uint8_t value,
                          uint8_t** output, int32_t top, int32_t bottom, int32_t left, int32_t right);
int ImvaErodeOutsideRect(uint8_t* mask, int32_t width, int32_t height, int32_t rx, int32_t ry, uint8_t value,
                         uint8_t** output, int32_t top, int32_t bottom, int32_t left, int32_t right);
int ImvaDilateBitPlane(uint8_t* image, int32_t width, int32_t height, int32_t rx, int32_t ry, uint8_t mask,
                       uint8_t** output);
int ImvaErodeBitPlane(uint8_t* image, int32_t width, int32_t height, int32_t rx, int32_t ry, uint8_t mask,
                      uint8_t** output);

}  // namespace morphology_reference
}  // namespace imva

#endif
