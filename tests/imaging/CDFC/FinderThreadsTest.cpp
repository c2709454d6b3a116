/* Both camera finders give the same page, size and record on one thread
 * and on eight, with the log off (the second finder's trial angles and the
 * orientation analysis' windows side by side) and with it on (the trial
 * angles one after another, as before), on generated photographs: colour
 * and gray, odd widths, turned both ways; the caller's thread count left
 * as it was. */
#include <gtest/gtest.h>
#include <omp.h>

#include <cstring>
#include <string>
#include <vector>

#include "CameraPhoto.h"
#include "CDFC/CropDeskewForCamera.h"
#include "core/ImvaLifecycle.h"
#include "core/ImvaMemory.h"
#include "TempDir.h"

namespace {

using namespace imva;

struct Cut {
    int32_t status = -1, width = 0, height = 0;
    uint32_t imageWidth = 0, imageHeight = 0;
    uint16_t outMode = 0;
    std::vector<uint8_t> page;
};

Cut Find(const cameraphotos::Photo& p, bool second, int threads) {
    NIDATA d;
    std::memset(&d, 0, sizeof d);
    const bool colour = p.channels == 3;
    d.InImage.ScanMode = colour ? 4 : 2, d.InImage.BitsPerPixel = colour ? 24 : 8;
    d.InImage.Pixel = uint32_t(p.width), d.InImage.Line = uint32_t(p.height);
    d.OutImage.AutoCrop = 1;
    uint8_t* out = nullptr;
    Cut c;
    const int before = omp_get_max_threads();
    omp_set_num_threads(threads);
    c.status = second ? CropDeskewForCameraFindArea2(p.pixels.data(), p.width, p.height, 100, &out, &c.width, &c.height,
                                                     &d, 0)
                      : CropDeskewForCameraFindArea(p.pixels.data(), p.width, p.height, 100, &out, &c.width, &c.height, &d);
    /* The analysis beside the preparation runs on a thread fewer: the
     * caller's count is back when the finder returns. */
    EXPECT_EQ(omp_get_max_threads(), threads);
    omp_set_num_threads(before);
    const size_t bytes = size_t(c.width) * size_t(c.height) * (second && !colour ? 1 : 3);
    if (out && c.status == 0) c.page.assign(out, out + bytes);
    FreeMemoryBlock(out);
    c.imageWidth = d.OutImage.ImageWidth, c.imageHeight = d.OutImage.ImageHeight, c.outMode = d.OutImage.OutMode;
    return c;
}

void ExpectSame(const Cut& got, const Cut& want, const std::string& what) {
    EXPECT_EQ(got.status, want.status) << what;
    EXPECT_EQ(got.width, want.width) << what;
    EXPECT_EQ(got.height, want.height) << what;
    EXPECT_EQ(got.imageWidth, want.imageWidth) << what;
    EXPECT_EQ(got.imageHeight, want.imageHeight) << what;
    EXPECT_EQ(got.outMode, want.outMode) << what;
    EXPECT_TRUE(got.page == want.page) << what;
}

TEST(FinderThreads, SamePageOnOneThreadAndEightWithTheLogOnAndOff) {
    struct Case {
        int width, height;
        double angle;
        bool colour;
        cameraphotos::Surround surround;
    } cases[] = {
        {1201, 901, 3.0, true, cameraphotos::Surround::Dark},
        {901, 1199, -4.5, false, cameraphotos::Surround::Slate},
    };
    vexo_test::TempDir logs;
    for (const Case& k : cases) {
        cameraphotos::PhotoSpec spec;
        spec.width = k.width, spec.height = k.height, spec.pageHeight = 0.8, spec.angle = k.angle;
        spec.colour = k.colour, spec.surround = k.surround;
        const cameraphotos::Photo p = cameraphotos::MakePhoto(spec);
        for (const bool second : {false, true}) {
            const std::string what = std::string(second ? "second" : "first") + " finder, " +
                                     std::to_string(k.width) + "x" + std::to_string(k.height);
            SetDebugMode(1, logs.path().c_str());
            const Cut want = Find(p, second, 1);
            ASSERT_EQ(want.status, 0) << what;
            ExpectSame(Find(p, second, 8), want, what + ", log on, threads 8");
            SetDebugMode(0, logs.path().c_str());
            for (const int threads : {1, 8})
                ExpectSame(Find(p, second, threads), want, what + ", log off, threads " + std::to_string(threads));
        }
    }
}

}  // namespace
