/* The faces of a printed ID card of the laminator's built-in size
 * (3.14 x 1.89 inches), laid out so that the engine's card check finds them:
 * the front with red print in the upper left (a block from 0.33 inch in, the
 * row below it from 0.06 inch), a red patch further right and a red band
 * along the lower right; the rear with two bands of dark print along its
 * bottom edge, the lower one split by a gap. */
#include "ScanGenerator.h"

namespace scangen {
namespace {

bool In(double u, double v, double u0, double u1, double v0, double v1) { return u >= u0 && u < u1 && v >= v0 && v < v1; }

}  // namespace

const uint8_t* IdCardColour(IdCard face, double u, double v) {
    constexpr double kHeight = 1.89;
    if (face == IdCard::Front) {
        const bool red = In(u, v, 0.33, 0.58, 0.20, 0.34) || In(u, v, 0.06, 0.58, 0.34, 0.52) ||
                         In(u, v, 1.06, 1.40, 0.20, 0.30) || In(u, v, 2.20, 3.05, 1.72, 1.86);
        return red ? kIdCardRed : kIdCardGround;
    }
    if (face == IdCard::Rear) {
        const double up = kHeight - v; /* above the bottom edge */
        const bool dark = (up >= 0.09 && up < 0.18 && (In(u, 0, 0.26, 1.87, 0, 1) || In(u, 0, 2.06, 2.80, 0, 1))) ||
                          (up >= 0.18 && up < 0.32 && In(u, 0, 0.26, 1.87, 0, 1));
        return dark ? kIdCardDark : kIdCardGround;
    }
    return kIdCardGround;
}

}  // namespace scangen
