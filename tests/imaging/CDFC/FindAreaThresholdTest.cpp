/* The first camera page finder's two-level image: the threshold from the
 * gray level of the page's centre on its worked values, and which side of
 * it is marked, read back from the finder's log and its debug picture. */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "CDFC/CropDeskewForCamera.h"
#include "Imva/ImvaBuffers.h"
#include "core/ImvaLifecycle.h"
#include "core/ImvaMemory.h"
#include "core/ImvaDebug.h"
#include "TempDir.h"

using namespace imva;

namespace {

TEST(CameraFindAreaThreshold, CentrePeakGivesTheThresholdAndTheMarkedSide) {
    /* A 320 x 240 gray photograph (no reduction below 300 pixels): its
     * centre window (rows 90 to 149, columns 120 to 199) holds one level,
     * everything else a ramp through every level. t = peak - 20 above 127,
     * else peak + 20; the threshold is 128, or (t + 128) / 2 above 128. */
    const struct {
        int peak, threshold;
    } cases[] = {{60, 128},  {108, 128}, {109, 128}, {110, 129}, {127, 137}, {128, 128},
                 {129, 128}, {148, 128}, {150, 129}, {200, 154}, {255, 181}};
    const int w = 320, h = 240;
    for (const auto& c : cases) {
        std::vector<uint8_t> photo(size_t(w) * h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const bool centre = y >= 90 && y < 150 && x >= 120 && x < 200;
                photo[size_t(y) * w + x] = uint8_t(centre ? c.peak : (x + 7 * y) % 256);
            }
        vexo_test::TempDir dir;
        SetDebugMode(0x40000001u, dir.path().c_str()); /* trace lines and pictures */
        NIDATA d;
        std::memset(&d, 0, sizeof d);
        d.InImage.ScanMode = 2, d.InImage.BitsPerPixel = 8, d.InImage.Pixel = w, d.InImage.Line = h;
        d.OutImage.AutoCrop = 1;
        uint8_t* out = nullptr;
        int32_t ow = 0, oh = 0;
        const int32_t status = CropDeskewForCameraFindArea(photo.data(), w, h, 100, &out, &ow, &oh, &d);
        SetDebugMode(0, dir.path().c_str());
        ASSERT_EQ(status, 0) << c.peak;
        FreeMemoryBlock(out);
        const std::string log = vexo_test::ReadFile(dir.file("DebugLog.Log"));
        EXPECT_NE(log.find("] TH=" + std::to_string(c.threshold) + " \n"), std::string::npos) << c.peak;
        /* The two-level picture: 255 above the threshold when the peak is
         * above 128, else 255 at or below it. */
        NIDATA pic;
        std::memset(&pic, 0, sizeof pic);
        uint8_t* bw = nullptr;
        ASSERT_EQ(LoadTiffFile(dir.file("CropDeskewCamera_50dpi_BW.tif").c_str(), &pic, &bw), 0) << c.peak;
        ASSERT_EQ(pic.InImage.Pixel, uint32_t(w));
        ASSERT_EQ(pic.InImage.Line, uint32_t(h));
        int wrong = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const int v = photo[size_t(y) * w + x];
                const bool marked = c.peak > 128 ? v > c.threshold : v <= c.threshold;
                wrong += bw[size_t(y) * pic.InImage.BytesPerLine + x] != (marked ? 255 : 0);
            }
        FreeMemoryBlock(bw);
        EXPECT_EQ(wrong, 0) << "peak " << c.peak;
    }
}

}  // namespace
