/* The one-call crop-deskew of a sheet-fed page asked for orientation
 * (Rotate 2 or 6): the crop turns the document by the angle the
 * orientation engine finds on the scan, exactly by quarter turns, and the
 * orientation after the crop reports the result upright. */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "ExportDriver.h"

namespace {

using scangen::Backing;

constexpr int kDpi = 200;

/* A gray document of rendered text, its content turned clockwise by q
 * quarter turns, slightly skewed on a dark backing. */
cdctest::Scan TextDocument(int q, double width, double height) {
    scangen::PageSpec spec = cdctest::A5(1.5, Backing::Dark, kDpi, 1);
    spec.docWidth = width;
    spec.docHeight = height;
    spec.text = true;
    spec.turn = q;
    spec.seed = 11;
    return cdctest::FromPage(scangen::Render(spec), kDpi);
}

/* A gray image turned clockwise by q quarter turns. */
cdctest::Document TurnedClockwise(const cdctest::Document& d, int q) {
    cdctest::Document t = d;
    for (int k = 0; k < q; ++k) {
        cdctest::Document r = t;
        r.width = t.height;
        r.height = t.width;
        for (int y = 0; y < t.height; ++y)
            for (int x = 0; x < t.width; ++x)
                r.image[size_t(x) * r.width + (t.height - 1 - y)] = t.image[size_t(y) * t.width + x];
        t = r;
    }
    return t;
}

cdctest::Document Crop(cdctest::CropLibrary& lib, const cdctest::Scan& scan, uint8_t rotate, uint8_t aoMode,
                       uint8_t autoCropBits = 0) {
    NIDATA ni = lib.Record(scan, 1, 1);
    ni.OutImage.Rotate = rotate;
    ni.OutImage.AO.AOMode = aoMode;
    ni.OutImage.AutoCrop |= autoCropBits;
    return lib.OneCall(scan, &ni);
}

void ExpectSameImage(const cdctest::Document& got, const cdctest::Document& want, const std::string& what) {
    ASSERT_EQ(got.width, want.width) << what;
    ASSERT_EQ(got.height, want.height) << what;
    EXPECT_TRUE(got.image == want.image) << what;
}

/* Rotate 2 and 6 crop as 1 and 0 do (with and without deskewing), the
 * page turned by the angle the orientation engine finds on the scan; the
 * orientation after the crop then finds the document upright. */
TEST(CropOrientation, TheCropTurnsTheDocumentUpright) {
    cdctest::CropLibrary lib;
    for (int q = 0; q < 4; ++q) {
        const cdctest::Scan scan = TextDocument(q, 5.83, 8.27);
        for (const uint8_t rotate : {2, 6}) {
            const std::string what = "turn " + std::to_string(q) + ", Rotate " + std::to_string(rotate);
            const cdctest::Document plain = Crop(lib, scan, rotate == 2 ? 1 : 0, 0);
            ASSERT_EQ(plain.msg, 0) << what;
            ASSERT_GE(std::min(plain.width, plain.height), 4 * kDpi) << what;
            const cdctest::Document upright = TurnedClockwise(plain, (4 - q) % 4);
            for (const uint8_t aoMode : {0, 6}) {
                const cdctest::Document d = Crop(lib, scan, rotate, aoMode);
                EXPECT_EQ(d.msg, 0) << what;
                EXPECT_EQ(d.status, aoMode == 6 ? 0 : -1019) << what << ", AOMode " << int(aoMode);
                ExpectSameImage(d, upright, what + ", AOMode " + std::to_string(aoMode));
            }
        }
    }
}

/* The orientation after the crop, and its status, only for documents of
 * four inches each way and without the AutoCrop bit 0x04. */
TEST(CropOrientation, TheOrientationAfterTheCropHasItsGates) {
    cdctest::CropLibrary lib;
    const cdctest::Document fixedBit = Crop(lib, TextDocument(2, 5.83, 8.27), 2, 0, 0x04);
    EXPECT_EQ(fixedBit.msg, 0);
    EXPECT_EQ(fixedBit.status, 0) << "AutoCrop bit 0x04";
    for (const uint8_t rotate : {0, 1, 3}) {
        const cdctest::Document d = Crop(lib, TextDocument(2, 5.83, 8.27), rotate, 0);
        EXPECT_EQ(d.msg, 0) << "Rotate " << int(rotate);
        EXPECT_EQ(d.status, 0) << "Rotate " << int(rotate) << " asks for no orientation";
    }
    /* A document a little narrower than four inches, and one a little wider. */
    const cdctest::Document narrow = Crop(lib, TextDocument(2, 3.85, 6.0), 2, 0);
    EXPECT_EQ(narrow.msg, 0);
    EXPECT_LT(narrow.width, 4 * kDpi);
    EXPECT_EQ(narrow.status, 0);
    const cdctest::Document wide = Crop(lib, TextDocument(2, 4.2, 6.0), 2, 0);
    EXPECT_EQ(wide.msg, 0);
    EXPECT_GE(wide.width, 4 * kDpi);
    EXPECT_EQ(wide.status, -1019);
}

}  // namespace
