/* The bilinear resize against the resize before it ran over the threads,
 * byte for byte: every source and destination pixel mode, shrinking and
 * enlarging to odd sizes, single rows and columns, on 1 and 8 threads. */
#include <gtest/gtest.h>
#include <omp.h>

#include <random>
#include <vector>

#include "primitives/ImvaColorModes.h"
#include "core/ImvaMemory.h"
#include "primitives/ImvaResize.h"
#include "reference/ImvaResizeReference.h"

namespace {

using Fn = int (*)(const uint8_t*, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, uint8_t**);

std::vector<uint8_t> Resize(Fn fn, const std::vector<uint8_t>& src, int sw, int sh, int sm, int dw, int dh, int dm) {
    uint8_t* out = nullptr;
    const int rc = fn(src.data(), sw, sh, sm, dw, dh, dm, &out);
    EXPECT_EQ(rc, 0);
    std::vector<uint8_t> r;
    if (out) r.assign(out, out + size_t(dw) * dh * imva::ImvaModeBytes(dm));
    imva::FreeMemoryBlock(out);
    return r;
}

TEST(BilinearResizeEquality, ResizesMatchTheResizeBefore) {
    const int threads = omp_get_max_threads();
    std::mt19937 rng(43);
    struct Size {
        int sw, sh, dw, dh;
    } sizes[] = {{1001, 703, 333, 234}, {97, 61, 301, 187}, {1, 57, 3, 19}, {55, 1, 17, 5}, {640, 480, 640, 480},
                 /* an output large enough for a thread team */ {1500, 1100, 1050, 1000}};
    const int modes[] = {imva::kImvaModeGray, imva::kImvaModeRGB, imva::kImvaModeRGBX, imva::kImvaModeXRGB};
    for (const Size& z : sizes)
        for (int sm : modes)
            for (int dm : modes) {
                std::vector<uint8_t> src(size_t(z.sw) * z.sh * imva::ImvaModeBytes(sm));
                for (uint8_t& v : src) v = uint8_t(rng());
                const std::vector<uint8_t> want =
                    Resize(imva::resize_reference::ImvaBilinearResize, src, z.sw, z.sh, sm, z.dw, z.dh, dm);
                for (int t : {1, 8}) {
                    omp_set_num_threads(t);
                    ASSERT_TRUE(Resize(imva::ImvaBilinearResize, src, z.sw, z.sh, sm, z.dw, z.dh, dm) == want)
                        << z.sw << " x " << z.sh << " to " << z.dw << " x " << z.dh << " modes " << sm << " to " << dm
                        << " threads " << t;
                }
            }
    omp_set_num_threads(threads);
}

}  // namespace
