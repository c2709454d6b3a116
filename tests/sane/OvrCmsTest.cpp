/* The colour-matching layer converts with an ICC profile that the test makes
 * with LittleCMS, checked against the sRGB encoding formula. */
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <lcms2.h>

#include <cmath>
#include <cstring>
#include <string>

#include "cms/OvrCMS.h"
#include "TempDir.h"

namespace {

// Loads the colour-matching library at run time and checks its results against profiles made on
// the spot. Cms looks the entry points up by name and takes their pointer types from the header,
// so a changed declaration changes the call as well. The calls pass no handle: the library itself
// holds the profile and the tone tables, so a profile must be set before a conversion. The
// pointers are valid only while the Cms object lives, as its destructor closes the library.
struct Cms {
    Cms() {
        h = dlopen(OVRCMS_SO_PATH, RTLD_NOW);
        set = (decltype(set))dlsym(h, "Ovr_Icc_SetProfile");
        intent = (decltype(intent))dlsym(h, "Ovr_Icc_SetIntent");
        adjust = (decltype(adjust))dlsym(h, "Ovr_Icc_Adjust");
        convert = (decltype(convert))dlsym(h, "Ovr_Icc_Convert2");
    }
    ~Cms() { dlclose(h); }
    void* h;
    decltype(&Ovr_Icc_SetProfile) set;
    decltype(&Ovr_Icc_SetIntent) intent;
    decltype(&Ovr_Icc_Adjust) adjust;
    decltype(&Ovr_Icc_Convert2) convert;
};

/* An RGB profile with sRGB's primaries and white point and a linear tone curve. */
std::string LinearProfile(const std::string& dir) {
    cmsCIExyY white;
    cmsWhitePointFromTemp(&white, 6504);
    cmsCIExyYTRIPLE prim = {{0.64, 0.33, 1}, {0.30, 0.60, 1}, {0.15, 0.06, 1}};
    cmsToneCurve* lin = cmsBuildGamma(nullptr, 1.0);
    // One curve serves all three channels, so it is freed once.
    cmsToneCurve* curves[3] = {lin, lin, lin};
    cmsHPROFILE p = cmsCreateRGBProfile(&white, &prim, curves);
    std::string path = dir + "/linear.icc";
    cmsSaveProfileToFile(p, path.c_str());
    cmsCloseProfile(p);
    cmsFreeToneCurve(lin);
    return path;
}

// Very dark values lie on a straight line, the rest on a power curve.
double SrgbEncode(double linear) {
    return linear <= 0.0031308 ? 12.92 * linear : 1.055 * std::pow(linear, 1 / 2.4) - 0.055;
}

TEST(OvrCms, ConvertsThroughTheProfileToSrgb) {
    vexo_test::TempDir dir;
    Cms cms;
    ASSERT_EQ(cms.set(LinearProfile(dir.path()).c_str(), nullptr, 1, OVR_CS_RGB, OVR_CS_SRGB_PHOTO), 34);
    uint8_t line[3 * 6] = {0, 0, 0, 32, 32, 32, 64, 64, 64, 128, 128, 128, 200, 200, 200, 255, 255, 255};
    // The conversion below overwrites line, so the source values are kept here for the formula.
    uint8_t in[sizeof(line)];
    memcpy(in, line, sizeof(line));
    ASSERT_EQ(cms.convert(line, line, 6), 0);
    for (int i = 0; i < 6; ++i) {
        // With sRGB's primaries and a linear curve only the encoding is left to do: 64 gives about
        // 137.2, so 136 to 139 pass.
        const double want = 255.0 * SrgbEncode(in[3 * i] / 255.0);
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(line[3 * i + c], want, 2.0) << (int)in[3 * i];
    }
    /* The tone table is applied after the conversion. */
    uint8_t invert[256];
    for (int i = 0; i < 256; ++i) invert[i] = (uint8_t)(255 - i);
    cms.adjust(0, 0, 0, invert, invert, invert, 256);
    uint8_t px[3] = {0, 0, 0};
    cms.convert(px, px, 1);
    // Black converts to 0, which the table turns into 255.
    EXPECT_EQ(px[0], 255);
    EXPECT_EQ(cms.intent(0, 0, 34), 0);
}

TEST(OvrCms, RefusesProfilesItCannotUse) {
    vexo_test::TempDir dir;
    Cms cms;
    EXPECT_EQ(cms.set((dir.path() + "/missing.icc").c_str(), nullptr, 0, 0, 34), 65535);
    cmsToneCurve* curve = cmsBuildGamma(nullptr, 2.2);
    // A valid profile file, but with one gray channel instead of RGB.
    cmsHPROFILE gray = cmsCreateGrayProfile(cmsD50_xyY(), curve);
    cmsFreeToneCurve(curve);
    std::string path = dir.path() + "/gray.icc";
    cmsSaveProfileToFile(gray, path.c_str());
    cmsCloseProfile(gray);
    EXPECT_EQ(cms.set(path.c_str(), nullptr, 0, 0, 36), 65535);
    uint8_t px[3] = {1, 2, 3};
    // With no profile accepted, the call must fail and leave the pixel alone.
    EXPECT_EQ(cms.convert(px, px, 1), -1);
    EXPECT_EQ(px[0], 1);
}

}  // namespace
