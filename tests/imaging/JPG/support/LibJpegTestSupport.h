/* Helpers of the run-time libjpeg tests: libraries laid out as
 * "libjpeg-turbo.so" in a temporary folder, a fixture that loads one, test
 * images, a reference decoder and a reader of the markers of a stream. */
#ifndef LIBJPEG_TEST_SUPPORT_H
#define LIBJPEG_TEST_SUPPORT_H

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TempDir.h"

namespace ljtest {

/* Full path of the system libjpeg.so.62 (empty when it cannot be found). */
std::string SystemLibJpegPath();

/* A temporary folder holding `target` as "libjpeg-turbo.so", loaded through
 * jpgLibJPEGLoadLibrary with the full path. */
class LibraryFolder {
public:
    explicit LibraryFolder(const std::string& target);
    std::string path() const { return dir_.file("libjpeg-turbo.so"); }
    void Load() const;
private:
    vexo_test::TempDir dir_;
};

/* Loads the given library (the system libjpeg by default) with every coder
 * slot and pool id released, and the log of level 7 in a temporary folder;
 * releases everything and unloads at the end. */
class LibJpegFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    virtual std::string LibraryTarget() const { return SystemLibJpegPath(); }
    std::string Log() const;
    /* Chooses the stand-in's fault for the calls that follow ("" for none). */
    static void SetFault(const std::string& fault);
private:
    std::unique_ptr<vexo_test::TempDir> logDir_;
    std::unique_ptr<LibraryFolder> library_;
};

/* Loads the fault-injecting stand-in instead of the system libjpeg. */
class FakeLibJpegFixture : public LibJpegFixture {
protected:
    std::string LibraryTarget() const override { return FAKE_LIBJPEG_PATH; }
};

/* A smooth RGB test picture, 3 bytes per pixel, rows packed. */
std::vector<uint8_t> RgbPicture(int width, int height);
/* The same picture in one of the channel-sequence layouts 1 to 5 with the given pad byte. */
std::vector<uint8_t> InLayout(const std::vector<uint8_t>& rgb, int width, int height, int layout,
                              uint8_t pad = 0x5A);
/* Luma of the picture, 1 byte per pixel. */
std::vector<uint8_t> GrayPicture(int width, int height);

struct Decoded {
    bool ok = false;
    int width = 0, height = 0;
    std::vector<uint8_t> pixels; /* RGB or gray, rows packed */
};
/* Reference encode through TurboJPEG: RGB with 4:4:4 or gray rows, packed. */
std::vector<uint8_t> ReferenceEncode(const std::vector<uint8_t>& pixels, int width, int height, bool gray,
                                     int quality = 90);
/* Reference decode through TurboJPEG; `gray` asks for one byte per pixel. */
Decoded ReferenceDecode(const uint8_t* stream, size_t size, bool gray);

/* Largest absolute difference of two equally long sample arrays (256 on a length mismatch). */
int MaxDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b);
double MeanDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b);

/* What the markers of a baseline stream say. */
struct StreamInfo {
    bool sof0 = false;
    int width = 0, height = 0, components = 0;
    int h[3] = {}, v[3] = {};
    int densityUnit = -1, xDensity = 0, yDensity = 0;
    std::vector<std::vector<int>> quantTables; /* zigzag order, by table id */
};
StreamInfo ReadStreamInfo(const uint8_t* stream, size_t size);

/* Offset of the first marker FF <code>, or npos. */
size_t FindMarker(const std::vector<uint8_t>& stream, uint8_t code);

}  // namespace ljtest

#endif
