/* The camera page finders' debug output: the timing line of each stage
 * and the pictures of the trial angles, the rotation window and its
 * dark-row projection drawn in (rows marked with 128 from their left end). */
#include <gtest/gtest.h>
#include <tiffio.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "CameraPhoto.h"
#include "CDFC/CropDeskewForCamera.h"
#include "core/ImvaDebug.h"
#include "core/ImvaLifecycle.h"
#include "core/ImvaMemory.h"

using namespace imva;

namespace {

/* Logging and debug pictures into a folder of the test's own. */
struct DebugFolder {
    std::string dir;
    DebugFolder() {
        char name[] = "/tmp/cdfc-debug-XXXXXX";
        dir = mkdtemp(name);
        SetDebugMode(kDebugImages | 1, dir.c_str());
    }
    ~DebugFolder() {
        SetDebugMode(0, dir.c_str());
        std::filesystem::remove_all(dir);
    }
    size_t Count(const std::string& text) const {
        std::ifstream in(dir + "/DebugLog.Log");
        std::stringstream s;
        s << in.rdbuf();
        const std::string log = s.str();
        size_t n = 0;
        for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++n;
        return n;
    }
    /* The longest run of 128 from the left end of any row of a gray picture. */
    int LongestMarkedRun(const std::string& name) const {
        TIFF* t = TIFFOpen((dir + "/" + name).c_str(), "r");
        if (!t) return -1;
        uint32_t w = 0, h = 0;
        TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &w);
        TIFFGetField(t, TIFFTAG_IMAGELENGTH, &h);
        std::vector<uint8_t> row(w);
        int longest = 0;
        for (uint32_t y = 0; y < h; ++y) {
            TIFFReadScanline(t, row.data(), y);
            int n = 0;
            while (n < int(w) && row[size_t(n)] == 128) ++n;
            longest = std::max(longest, n);
        }
        TIFFClose(t);
        return longest;
    }
};

NIDATA Data(uint32_t w, uint32_t h) {
    NIDATA d;
    std::memset(&d, 0, sizeof(d));
    d.InImage.ScanMode = 4;
    d.InImage.BitsPerPixel = 24;
    d.InImage.Pixel = w;
    d.InImage.Line = h;
    d.OutImage.AutoCrop = 1;
    return d;
}

TEST(CameraDebugOutput, BothFindersTimeTheirStagesAndDrawTheirProjections) {
    cameraphotos::PhotoSpec spec;
    spec.width = 640, spec.height = 480;
    spec.angle = 3;
    const cameraphotos::Photo p = cameraphotos::MakePhoto(spec);
    for (int finder = 1; finder <= 2; ++finder) {
        DebugFolder debug;
        NIDATA d = Data(uint32_t(p.width), uint32_t(p.height));
        uint8_t* out = nullptr;
        int32_t w = 0, h = 0;
        const int32_t status =
            finder == 1 ? CropDeskewForCameraFindArea(p.pixels.data(), p.width, p.height, 60, &out, &w, &h, &d)
                        : CropDeskewForCameraFindArea2(p.pixels.data(), p.width, p.height, 60, &out, &w, &h, &d, 0);
        FreeMemoryBlock(out);
        ASSERT_EQ(status, 0) << finder;
        for (const char* stage : {"AOP_Main", "Preprocess", "Project", "Rotate", "Total"})
            EXPECT_EQ(debug.Count(std::string("Time[") + stage + "]= "), 1u) << finder << " " << stage;
        EXPECT_TRUE(std::filesystem::exists(debug.dir + "/CropDeskewForCamera_ucp50dpiBWImg_Deskew.tif")) << finder;
        EXPECT_GT(debug.LongestMarkedRun("CropDeskewForCamera_ucp50dpiBWImg_Deskew_VHist.tif"), 10) << finder;
    }
}

}  // namespace
