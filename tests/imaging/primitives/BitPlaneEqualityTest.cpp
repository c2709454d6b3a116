/* The whole-plane dilation and erosion of masked bits against the
 * morphology before it read its windows the other way round, byte for byte:
 * random and sparse planes, one- and several-bit masks, windows from a
 * single pixel to wider than the plane, odd sizes, in place and into an
 * output, on 1 and 8 threads. */
#include <gtest/gtest.h>
#include <omp.h>

#include <random>
#include <string>
#include <vector>

#include "primitives/ImvaBorderMorphology.h"
#include "core/ImvaMemory.h"
#include "reference/ImvaBorderMorphologyReference.h"

namespace {

using Fn = int (*)(uint8_t*, int32_t, int32_t, int32_t, int32_t, uint8_t, uint8_t**);

std::vector<uint8_t> Morph(Fn fn, const std::vector<uint8_t>& plane, int w, int h, int rx, int ry, uint8_t mask,
                         bool inPlace) {
    std::vector<uint8_t> image = plane;
    if (inPlace) {
        EXPECT_EQ(fn(image.data(), w, h, rx, ry, mask, nullptr), 0);
        return image;
    }
    uint8_t* out = nullptr;
    EXPECT_EQ(fn(image.data(), w, h, rx, ry, mask, &out), 0);
    EXPECT_TRUE(image == plane);
    std::vector<uint8_t> r(out, out + plane.size());
    imva::FreeMemoryBlock(out);
    return r;
}

TEST(BitPlaneEquality, DilationAndErosionMatchTheMorphologyBefore) {
    const int threads = omp_get_max_threads();
    std::mt19937 rng(41);
    struct Case {
        int width, height, rx, ry;
        uint8_t mask;
        int density; /* one pixel in `density` carries a masked bit */
    } cases[] = {{97, 61, 1, 1, 0x80, 7},  {101, 53, 1, 1, 0x81, 3},  {33, 171, 2, 0, 0x01, 2},
                 {64, 40, 0, 3, 0xC0, 5},  {17, 13, 5, 4, 0x24, 11}, {9, 7, 12, 20, 0x80, 4},
                 {1, 31, 1, 1, 0x80, 2},   {29, 1, 2, 2, 0xFF, 3},   {211, 97, 0, 0, 0x80, 2},
                 /* large enough for a thread team */ {1031, 1029, 1, 1, 0x80, 3}};
    for (const Case& c : cases) {
        std::vector<uint8_t> plane(size_t(c.width) * c.height);
        for (uint8_t& v : plane) v = uint8_t(rng() % c.density == 0 ? rng() : rng() & ~c.mask);
        for (bool dilate : {true, false})
            for (bool inPlace : {true, false}) {
                const std::vector<uint8_t> want =
                    Morph(dilate ? imva::morphology_reference::ImvaDilateBitPlane
                               : imva::morphology_reference::ImvaErodeBitPlane,
                        plane, c.width, c.height, c.rx, c.ry, c.mask, inPlace);
                for (int t : {1, 8}) {
                    omp_set_num_threads(t);
                    const std::vector<uint8_t> got =
                        Morph(dilate ? imva::ImvaDilateBitPlane : imva::ImvaErodeBitPlane, plane, c.width, c.height,
                            c.rx, c.ry, c.mask, inPlace);
                    ASSERT_TRUE(got == want) << c.width << " x " << c.height << " window " << c.rx << " x " << c.ry
                                             << " mask " << int(c.mask) << (dilate ? " dilate" : " erode")
                                             << (inPlace ? " in place" : " into output") << " threads " << t;
                }
            }
    }
    omp_set_num_threads(threads);
}

}  // namespace
