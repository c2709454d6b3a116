/* The orientation engine's entry: the page's quarter turn in 1/128 degree
 * (0, 11520, 23040, 34560, or -1 when undetermined). The library core
 * installs both addresses when it initialises. */
#ifndef AO_MAIN_H
#define AO_MAIN_H

#include <cstdint>

namespace imva {

/* bitsPerPixel 1, 8, 24 or 32; AOMode 0 to 6 (other values as 0); the area
 * serves modes 2 to 5. AOAngleType 0 snaps the degree to a quarter turn,
 * another value gives whole degrees x 128. 0 with *Angle written; -4003
 * for another depth; the pipeline's -4001 (Angle untouched). */
int64_t AOEngineMain(const uint8_t* pSrc, int64_t* Angle, uint8_t bitsPerPixel, int64_t iWidth, int64_t iHeight,
                     int64_t bytes, int64_t XRes, int64_t* pResultWidth, int64_t* pResultHeight, int AOAngleType,
                     int AOMode, int AreaLeft, int AreaTop, int AreaRight, int AreaBottom);
int64_t AOEngineStub();

/* The angle of a measured degree (-1.0: none) by angle type. */
int64_t AODegreeToAngle(double degree, int AOAngleType);

}  // namespace imva

#endif
