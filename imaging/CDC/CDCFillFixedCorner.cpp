/* Corner filling by a given profile: the smoothed copy of the measured one,
 * or with no smoothing the fixed profile itself. */
#include "CDCCommon.h"
#include "CDCDocProcess.h"

namespace imva {
namespace {

// Paints one image corner from a depth profile. With a radius of 1 or more the measured profile is
// copied, smoothed and painted; otherwise the fixed profile is painted as it stands. Empty sizes
// succeed without touching anything, even when pointers are null.
constexpr const char* kSrc = "CDCDocProcess.c";

}  // namespace

int cdcFillFixedCornerOfImage(const int* profile, const int* fixedProfile, uint8_t* corner, int bytesPerPixel,
                              int width, int height, long stepX, long stepY, int L, const uint8_t* fill, int radius) {
    IMVA_LOG(kCdcL4, kSrc, "In\n");
    int status = kCdcOk;
    if (height >= 1 && L >= 1 && width >= 1) {
        if (!profile || !fixedProfile || !corner || !fill) {
            IMVA_LOG(kCdcL1, kSrc, "Error!! Wrong arg.\n");
            status = kCdcWrongParams;
        } else {
            const int r = radius < 1 ? 0 : radius;
            // Two rows of L + 2r entries share the block. With L = 100 and r = 2 that is 208
            // entries: copy starts at 2 and depth at 104.
            const uint64_t size = 2 * uint64_t(L + 2 * r) * sizeof(int);
            int* work = static_cast<int*>(cdcAllocateMemoryInternal(nullptr, size));
            if (!work) {
                IMVA_LOG(kCdcL1, kSrc, "Error!! - Memory allocated. AllocatedSize=%u\n", unsigned(size));
                status = kCdcNoMemory;
            } else {
                int* copy = work + r; /* r margin entries on each side */
                int* depth = work + L + 2 * r;
                if (r >= 1) {
                    // The caller's profile is read-only and not known to have margins, so the
                    // smoothing works on a copy that has them.
                    for (int x = 0; x < L; ++x) copy[x] = profile[x];
                    cdcSmoothCornerProfile(copy, L, r, depth);
                }
                cdcPaintCornerDepths(r >= 1 ? depth : fixedProfile, corner, bytesPerPixel, width, height, stepX,
                                     stepY, L, fill);
                cdcFree(work);
            }
        }
    }
    IMVA_LOG(kCdcL4, kSrc, "MSGOut: %d\n", status);
    return status;
}

}  // namespace imva
