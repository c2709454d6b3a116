/* The first camera page finder on synthetic document-camera photographs. */
#include <gtest/gtest.h>
#include <omp.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "CameraPhoto.h"
#include "CDFC/CropDeskewForCamera.h"
#include "Imva/ImvaBuffers.h"
#include "core/ImvaLifecycle.h"
#include "core/ImvaMemory.h"

using namespace imva;

namespace {

NIDATA Data(bool colour, uint32_t w, uint32_t h) {
    NIDATA d;
    std::memset(&d, 0, sizeof(d));
    d.InImage.ScanMode = colour ? 4 : 2;
    d.InImage.BitsPerPixel = colour ? 24 : 8;
    d.InImage.Pixel = w;
    d.InImage.Line = h;
    d.OutImage.AutoCrop = 1;
    return d;
}

/* The library's log of one call, read back from a folder of its own. */
struct LogFolder {
    std::string dir;
    LogFolder() {
        char name[] = "/tmp/cdfc-log-XXXXXX";
        dir = mkdtemp(name);
        SetDebugMode(1, dir.c_str());
    }
    ~LogFolder() {
        SetDebugMode(0, dir.c_str());
        std::remove((dir + "/DebugLog.Log").c_str());
        rmdir(dir.c_str());
    }
    std::string Text() const {
        std::ifstream in(dir + "/DebugLog.Log");
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    int Value(const std::string& key) const {
        const std::string t = Text();
        const size_t at = t.rfind(key + "=");
        return at == std::string::npos ? -9999 : std::atoi(t.c_str() + at + key.size() + 1);
    }
};

struct Found {
    int32_t status = -1, width = 0, height = 0, m = 0, degree = 0;
    double desk = 1; /* share of output pixels that are desk-coloured */
};

Found Find(const cameraphotos::Photo& p, uint8_t autoCrop = 1, uint8_t rotate = 0) {
    LogFolder log;
    NIDATA d = Data(p.channels == 3, uint32_t(p.width), uint32_t(p.height));
    d.OutImage.AutoCrop = autoCrop;
    d.OutImage.Rotate = rotate;
    uint8_t* out = nullptr;
    Found f;
    /* the page's own resolution on the photograph */
    const uint16_t dpi = uint16_t(std::max(p.pageWidth, p.pageHeight) / 11.69 + 0.5);
    f.status = CropDeskewForCameraFindArea(p.pixels.data(), p.width, p.height, dpi, &out, &f.width, &f.height, &d);
    f.m = log.Value(" temp_m");
    f.degree = log.Value("AODegree");
    if (f.status == 0 && out) {
        int64_t desk = 0;
        for (int64_t i = 0; i < int64_t(f.width) * f.height; ++i) {
            const uint8_t* px = out + 3 * i;
            desk += px[0] < 170 && px[0] - px[2] > 30; /* the dark desk's brown, not the gray ink */
        }
        f.desk = double(desk) / (double(f.width) * f.height);
        FreeMemoryBlock(out);
    }
    return f;
}

}  // namespace

/* Pages turned by a few degrees on a dark desk: the best trial angle lies
 * within a degree of the truth, the cut-out has the page's size and holds
 * little desk. */
TEST(CameraFindArea, FindsTheTurnedPage) {
    struct Case {
        double angle;
        bool colour;
        double perspective;
    };
    for (const Case c : {Case{4, true, 0}, Case{-6, true, 0}, Case{0, false, 0}, Case{3, false, 0.04}}) {
        cameraphotos::PhotoSpec spec;
        spec.angle = c.angle;
        spec.colour = c.colour;
        spec.perspective = c.perspective;
        spec.width = 1600, spec.height = 1200;
        spec.pageHeight = 0.8;
        const cameraphotos::Photo p = cameraphotos::MakePhoto(spec);
        const Found f = Find(p);
        ASSERT_EQ(f.status, 0);
        printf("[ find ] angle %.1f colour %d persp %.2f: AODegree %d m %d, %dx%d against %dx%d, desk %.3f\n", c.angle,
               c.colour, c.perspective, f.degree, f.m, f.width, f.height, p.pageWidth, p.pageHeight, f.desk);
        double turn = std::fmod(f.degree + f.m + 360.0, 360.0);
        if (turn > 180) turn -= 360;
        EXPECT_NEAR(turn, c.angle, 1.01);
        EXPECT_NEAR(f.width, p.pageWidth, 0.06 * p.pageWidth);
        EXPECT_NEAR(f.height, p.pageHeight, 0.06 * p.pageHeight);
        if (c.colour) {
            EXPECT_LT(f.desk, 0.01);
        }
    }
}

/* A page lying on its side: the orientation analysis turns it upright, so
 * the cut-out stands portrait. (The trial angles keep the analysis' own
 * degree here, so the page's 2 degrees of skew stay: some desk remains.) */
TEST(CameraFindArea, TurnsAPageOnItsSideUpright) {
    cameraphotos::PhotoSpec spec;
    spec.width = 1600, spec.height = 1200;
    spec.pageHeight = 0.62;
    spec.quarters = 1;
    spec.angle = 2;
    const cameraphotos::Photo p = cameraphotos::MakePhoto(spec);
    const Found f = Find(p);
    ASSERT_EQ(f.status, 0);
    printf("[ find ] on its side: AODegree %d m %d, %dx%d against %dx%d, desk %.3f\n", f.degree, f.m, f.width, f.height,
           p.pageWidth, p.pageHeight, f.desk);
    EXPECT_LT(f.width, f.height);
    EXPECT_NEAR(f.width, p.pageHeight, 0.06 * p.pageHeight);
    EXPECT_NEAR(f.height, p.pageWidth, 0.06 * p.pageWidth);
    EXPECT_LT(f.desk, 0.08);
}

/* Straightening without cutting gives the whole turned window; refusals
 * come before the orientation analysis runs; every allocation failure
 * returns -4001 with nothing left allocated and an earlier output kept. */
TEST(CameraFindArea, WholeWindowRefusalsAndAllocationFailures) {
    cameraphotos::PhotoSpec spec;
    spec.width = 640, spec.height = 480;
    const cameraphotos::Photo p = cameraphotos::MakePhoto(spec);
    const Found whole = Find(p, 0, 1);
    ASSERT_EQ(whole.status, 0);
    /* R = 1: the window of angle 0 is (w - 1) x (h - 1) */
    if (whole.degree + whole.m == 0) {
        EXPECT_EQ(whole.width, 639 - 1);
        EXPECT_EQ(whole.height, 479 - 1);
    }

    NIDATA d = Data(true, 640, 480);
    uint8_t* out = nullptr;
    int32_t w = -1, h = -1;
    EXPECT_EQ(CropDeskewForCameraFindArea(p.pixels.data(), 0, 480, 100, &out, &w, &h, &d), kCDFCNullResult);
    d.InImage.BitsPerPixel = 32;
    EXPECT_EQ(CropDeskewForCameraFindArea(p.pixels.data(), 640, 480, 100, &out, &w, &h, &d), kCDFCUnsupported);
    d.InImage.BitsPerPixel = 8; /* ScanMode 4 with 8 bits */
    EXPECT_EQ(CropDeskewForCameraFindArea(p.pixels.data(), 640, 480, 100, &out, &w, &h, &d), kCDFCUnsupported);
    EXPECT_EQ(w, -1);
    EXPECT_EQ(out, nullptr);

    SetDebugMode(0x20000000u, "/tmp");
    int failures = 0;
    for (uint64_t nth = 1; nth < 200; ++nth) {
        NIDATA n = Data(true, 640, 480);
        uint8_t* kept = nullptr;
        ImvaAllocBytes(16, &kept);
        uint8_t* held = kept;
        MemoryUsage_Reset();
        SetAllocationFailure(nth);
        const int32_t status = CropDeskewForCameraFindArea(p.pixels.data(), 640, 480, 100, &held, &w, &h, &n);
        const uint64_t counted = AllocationsCounted();
        SetAllocationFailure(0);
        if (status == 0) {
            FreeMemoryBlock(held);
        } else {
            ++failures;
            EXPECT_EQ(status, kCDFCNoMemory) << nth;
            if (held) FreeMemoryBlock(held);
        }
        EXPECT_EQ(MemoryUsage_Current(), 0u) << "allocation " << nth;
        if (counted < nth) break;
    }
    SetDebugMode(0, "/tmp");
    EXPECT_GT(failures, 5);
}

/* With the log off and a team, the reduced copy is made beside the
 * orientation analysis: an input the analysis refuses is still refused
 * before any pixel is read (a gray buffer claimed as 24-bit pixels of a gray
 * scan would be read three times over), and a failed allocation on either
 * side still ends the call with the low-memory code and nothing held. */
TEST(CameraFindArea, PreparedBesideTheAnalysisRefusesAndFailsAsInOrder) {
    cameraphotos::PhotoSpec spec;
    spec.width = 640, spec.height = 480, spec.colour = false;
    const cameraphotos::Photo p = cameraphotos::MakePhoto(spec);
    const int before = omp_get_max_threads();
    omp_set_num_threads(8);
    SetDebugMode(0, "/tmp");
    NIDATA d = Data(false, 640, 480);
    d.InImage.BitsPerPixel = 24;
    uint8_t* out = nullptr;
    int32_t w = -1, h = -1;
    EXPECT_EQ(CropDeskewForCameraFindArea(p.pixels.data(), 640, 480, 100, &out, &w, &h, &d), kCDFCUnsupported);
    EXPECT_EQ(w, -1);
    EXPECT_EQ(out, nullptr);

    int failures = 0;
    for (uint64_t nth = 1; nth < 300; ++nth) {
        NIDATA n = Data(false, 640, 480);
        uint8_t* held = nullptr;
        ImvaAllocBytes(16, &held);
        MemoryUsage_Reset();
        SetAllocationFailure(nth);
        const int32_t status = CropDeskewForCameraFindArea(p.pixels.data(), 640, 480, 100, &held, &w, &h, &n);
        const uint64_t counted = AllocationsCounted();
        SetAllocationFailure(0);
        if (status != 0) {
            ++failures;
            EXPECT_EQ(status, kCDFCNoMemory) << nth;
        }
        if (held) FreeMemoryBlock(held);
        EXPECT_EQ(MemoryUsage_Current(), 0u) << "allocation " << nth;
        if (counted < nth) break;
    }
    omp_set_num_threads(before);
    EXPECT_GT(failures, 5);
}
