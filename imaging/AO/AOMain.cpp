/* The orientation engine's entry: checks the depth, turns the caller's
 * orientation mode and area into the pipeline's mode and areas, runs the
 * pipeline and converts the measured degree into 1/128 degree. */
#include "AOMain.h"

#include <cmath>

#include "AOLog.h"
#include "AOPreprocess.h"

namespace imva {
namespace {

constexpr int kLineDepth = 73;

#define AO_ARG(fmt, ...) ::imva::MDBG(::imva::kAOLevelTrace, "", "", "[AO_D] \t" fmt, ##__VA_ARGS__)

}  // namespace

// Type 0 snaps to the nearest quarter turn, so 134 gives 90 x 128 = 11520 and 320 gives 0. Other
// types cut the fraction first: 90.7 also gives 11520. The bound of 1e15 keeps the product within
// 64 bits, and a NaN fails the range tests and gives -1.
int64_t AODegreeToAngle(double degree, int AOAngleType) {
    if (AOAngleType != 0) return degree > 0 && degree < 1e15 ? int64_t(degree) * 128 : -1;
    if (!(degree >= 0 && degree < 360)) return -1;
    if (degree >= 45 && degree < 135) return 11520;
    if (degree >= 135 && degree < 225) return 23040;
    if (degree >= 225 && degree < 315) return 34560;
    return 0;
}

int64_t AOEngineStub() { return 0; }

// Logs the arguments, maps depth and mode to the pipeline's own, runs AOP_Main and converts its
// degree. pResultWidth and pResultHeight are only logged, not written.
int64_t AOEngineMain(const uint8_t* pSrc, int64_t* Angle, uint8_t bitsPerPixel, int64_t iWidth, int64_t iHeight,
                     int64_t bytes, int64_t XRes, int64_t* pResultWidth, int64_t* pResultHeight, int AOAngleType,
                     int AOMode, int AreaLeft, int AreaTop, int AreaRight, int AreaBottom) {
    AO_ARG("pSrc = 0x%p\n", static_cast<const void*>(pSrc));
    AO_ARG("Angle = 0x%p\n", static_cast<void*>(Angle));
    AO_ARG("bitsPerPixel = %d\n", bitsPerPixel);
    AO_ARG("iWidth = %ld\n", long(iWidth));
    AO_ARG("iHeight = %ld\n", long(iHeight));
    AO_ARG("bytes = %ld\n", long(bytes));
    AO_ARG("XRes = %ld\n", long(XRes));
    AO_ARG("pResultWidth = 0x%p\n", static_cast<void*>(pResultWidth));
    AO_ARG("pResultHeight = 0x%p\n", static_cast<void*>(pResultHeight));
    AO_ARG("AOAngleType = %d\n", AOAngleType);
    AO_ARG("AOMode = %d\n", AOMode);
    AO_ARG("AreaLeft = %d\n", AreaLeft);
    AO_ARG("AreaTop = %d\n", AreaTop);
    AO_ARG("AreaRight = %d\n", AreaRight);
    AO_ARG("AreaBottom = %d\n", AreaBottom);
    int32_t code;
    switch (bitsPerPixel) {
        case 1: code = kAOPixel1; break;
        case 8: code = kAOPixel8; break;
        case 24: code = kAOPixel24; break;
        case 32: code = kAOPixelRGBX; break;
        default:
            AO_LOG(kAOSrcMain, kLineDepth, "Error! Wrong input value of bitsPerPixel: %d\n", bitsPerPixel);
            return -4003;
    }
    const int32_t width = int32_t(iWidth), height = int32_t(iHeight);
    // Areas include their right and bottom pixels, hence width - 1 and height - 1 for the whole
    // page.
    const AOArea page{0, 0, width - 1, height - 1}, none{0, 0, 0, 0};
    const AOArea area{AreaLeft, AreaTop, AreaRight, AreaBottom};
    uint32_t mode = 0;
    AOArea work = page, excluded = none;
    // Modes 2 and 3 confine the work to the caller's area; 4 and 5 keep the whole page and exclude
    // that area. Modes 1 and 6 pass 1 and 8 on and ignore the area. The cast sends negative values
    // to the default, which leaves mode 0 on the whole page.
    switch (unsigned(AOMode)) {
        case 1: mode = 1; break;
        case 2:
        case 3:
            mode = unsigned(AOMode);
            work = area;
            break;
        case 4:
        case 5:
            mode = unsigned(AOMode);
            excluded = area;
            break;
        case 6: mode = 8; break;
        default: break;
    }
    // Starts as "undetermined": if the pipeline succeeds without setting a degree, the caller gets
    // -1 as the angle.
    double degree = -1.0;
    // Only the low 16 bits of XRes reach the pipeline, so 65836 would arrive as 300.
    const int32_t result = AOP_Main(pSrc, width, height, int32_t(uint16_t(XRes)), code, int32_t(bytes), 0, mode,
                                    work, excluded, &degree);
    AO_ARG("Return Value = %d\n", result);
    AO_ARG("Angle Type = %d\n", AOAngleType);
    // A failure is passed on before *Angle is assigned, so the caller's value survives.
    if (result != 0) {
        AO_ARG("AODegree = %f\n", degree);
        return result;
    }
    *Angle = AODegreeToAngle(degree, AOAngleType);
    AO_ARG("AODegree = %f\n", degree);
    return 0;
}

}  // namespace imva
