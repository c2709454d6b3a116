/* Both camera finders give the same pages as the earlier build (kept as
 * digests of its output, taken on x86-64, where the floating point of the
 * orientation analysis and the rotation is the one the digests saw): colour
 * and gray, odd widths and heights, turned both ways and upright, on one
 * thread and on eight, with the log off (the trial angles and the
 * orientation analysis' windows side by side). */
#include <gtest/gtest.h>
#include <omp.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "CameraPhoto.h"
#include "CDFC/CropDeskewForCamera.h"
#include "core/ImvaMemory.h"

namespace {

using namespace imva;

/* 64-bit FNV-1a over the bytes. */
uint64_t Digest(const uint8_t* p, size_t n) {
    uint64_t d = 1469598103934665603ull;
    for (size_t i = 0; i < n; ++i) d = (d ^ p[i]) * 1099511628211ull;
    return d;
}

struct Case {
    int width, height;
    double angle;
    bool colour;
    cameraphotos::Surround surround;
    uint32_t seed;
    /* the first finder's and the second's page: width, height, digest */
    int32_t w1, h1;
    uint64_t d1;
    int32_t w2, h2;
    uint64_t d2;
};

TEST(FinderEquality, PagesAsTheEarlierBuildOnOneThreadAndEight) {
#if !defined(__x86_64__)
    GTEST_SKIP() << "digests taken on x86-64";
#endif
    const Case cases[] = {
        {1201, 901, 3.0, true, cameraphotos::Surround::Dark, 1,
         504, 714, 0x1107f82b4b0d3d2full, 554, 720, 0x49b7ac0dacffd6e4ull},
        {901, 1199, -4.5, false, cameraphotos::Surround::Slate, 2,
         678, 954, 0x59c574b61c65f913ull, 678, 959, 0x48c3ebab42c8e23bull},
        {2001, 1503, -2.0, true, cameraphotos::Surround::Slate, 3,
         855, 1200, 0x6a976d3da15efa88ull, 844, 1200, 0xfa78ccc4a3d38558ull},
        {1603, 1207, 7.0, true, cameraphotos::Surround::Dark, 4,
         676, 960, 0x441d770c21c1124aull, 760, 964, 0x70737938681d7f98ull},
        /* upright pages: the second finder's box is copied at the chosen angle, not turned */
        {1401, 1051, 0.0, true, cameraphotos::Surround::Dark, 5,
         591, 834, 0x74386a99767af09aull, 594, 840, 0x2d04b89e0e60c97cull},
        {1203, 905, 0.0, false, cameraphotos::Surround::Slate, 6,
         507, 717, 0x9c78572ae2811bc8ull, 511, 723, 0x0bf7b6a3d70d9b4bull},
    };
    const int before = omp_get_max_threads();
    for (const Case& k : cases) {
        cameraphotos::PhotoSpec spec;
        spec.width = k.width, spec.height = k.height, spec.pageHeight = 0.8, spec.angle = k.angle;
        spec.colour = k.colour, spec.surround = k.surround, spec.seed = k.seed;
        const cameraphotos::Photo p = cameraphotos::MakePhoto(spec);
        for (const bool second : {false, true})
            for (const int threads : {1, 8}) {
                NIDATA d;
                std::memset(&d, 0, sizeof d);
                d.InImage.ScanMode = k.colour ? 4 : 2, d.InImage.BitsPerPixel = k.colour ? 24 : 8;
                d.InImage.Pixel = uint32_t(p.width), d.InImage.Line = uint32_t(p.height);
                d.OutImage.AutoCrop = 1;
                uint8_t* out = nullptr;
                int32_t w = 0, h = 0;
                omp_set_num_threads(threads);
                const int32_t status =
                    second ? CropDeskewForCameraFindArea2(p.pixels.data(), p.width, p.height, 100, &out, &w, &h, &d, 0)
                           : CropDeskewForCameraFindArea(p.pixels.data(), p.width, p.height, 100, &out, &w, &h, &d);
                omp_set_num_threads(before);
                const size_t bytes = size_t(w) * size_t(h) * (second && !k.colour ? 1 : 3);
                const uint64_t digest = out && status == 0 ? Digest(out, bytes) : 0;
                FreeMemoryBlock(out);
                char what[160];
                std::snprintf(what, sizeof what, "%s finder, %dx%d %s, threads %d: {%d, %d, 0x%016llxull}",
                              second ? "second" : "first", k.width, k.height, k.colour ? "colour" : "gray", threads,
                              w, h, static_cast<unsigned long long>(digest));
                EXPECT_EQ(status, 0) << what;
                EXPECT_EQ(w, second ? k.w2 : k.w1) << what;
                EXPECT_EQ(h, second ? k.h2 : k.h1) << what;
                EXPECT_EQ(digest, second ? k.d2 : k.d1) << what;
            }
    }
}

}  // namespace
