/* The 256 x 288 grey bitmap files: the header, the rows bottom-up (read
 * back by ImageMagick), short files and failed writes, and the image forms
 * of the serial port and of USB. */
#include <gtest/gtest.h>

#include <cstring>

#include "TempDir.h"
#include "WmkPackage.h"
#include "WmkProtocol.h"

namespace {

using Bytes = std::vector<unsigned char>;
constexpr size_t kRow = 256, kRows = 288, kImage = kRow * kRows;

Bytes ReadBytes(const std::string& path) {
    const std::string s = vexo_test::ReadFile(path);
    return Bytes(s.begin(), s.end());
}

void WriteBytes(const std::string& path, const Bytes& b) {
    vexo_test::WriteFile(path, std::string(b.begin(), b.end()));
}

uint32_t Le32(const Bytes& b, size_t at) { return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | uint32_t(b[at + 3]) << 24; }

/* Row r holds its own number in every pixel but the first, which holds 255 - r. */
Bytes RowImage() {
    Bytes img(kImage);
    for (size_t r = 0; r < kRows; ++r) {
        std::memset(&img[r * kRow], int(r & 0xFF), kRow);
        img[r * kRow] = uint8_t(255 - (r & 0xFF));
    }
    return img;
}

TEST(WriteBMP, WritesTheHeaderAndTheRowsBottomUp) {
    vexo_test::TempDir dir;
    const std::string path = dir.file("f.bmp");
    const Bytes img = RowImage();
    ASSERT_EQ(WriteBMP(path.c_str(), img.data()), 1);
    const Bytes f = ReadBytes(path);
    ASSERT_EQ(f.size(), 1078 + kImage);
    EXPECT_EQ(f[0], 'B');
    EXPECT_EQ(f[1], 'M');
    EXPECT_EQ(Le32(f, 2), 0u);  // the file-size field stays 0
    EXPECT_EQ(Le32(f, 10), 1078u);
    EXPECT_EQ(Le32(f, 14), 40u);
    EXPECT_EQ(Le32(f, 18), 256u);
    EXPECT_EQ(Le32(f, 22), 288u);
    EXPECT_EQ(f[26] | f[27] << 8, 1);
    EXPECT_EQ(f[28] | f[29] << 8, 8);
    EXPECT_EQ(Le32(f, 30), 0u);
    EXPECT_EQ(Le32(f, 34), 0u);  // the image-size field stays 0
    EXPECT_EQ(Le32(f, 46), 0u);
    EXPECT_EQ(Bytes(f.begin() + 54 + 4 * 128, f.begin() + 58 + 4 * 128), (Bytes{0x80, 0x80, 0x80, 0x00}));
    /* The first row in the file is the picture's last. */
    EXPECT_EQ(Bytes(f.begin() + 1078, f.begin() + 1078 + kRow), Bytes(img.end() - kRow, img.end()));
    EXPECT_EQ(MakeBMP(path.c_str(), img.data()), 1);
    EXPECT_EQ(ReadBytes(path), f);
}

TEST(WriteBMP, IsReadBackByImageMagickWithTheRowsInPlace) {
    vexo_test::TempDir dir;
    const std::string path = dir.file("f.bmp"), raw = dir.file("f.gray");
    const Bytes img = RowImage();
    ASSERT_EQ(WriteBMP(path.c_str(), img.data()), 1);
    /* The file-size field stays 0 in the file; ImageMagick refuses a file
     * whose field differs from its length (older releases only warned), so
     * it reads a copy that carries the length there. */
    Bytes file = ReadBytes(path);
    ASSERT_EQ(Le32(file, 2), 0u);
    const uint32_t length = uint32_t(file.size());
    for (int i = 0; i < 4; ++i) file[2 + i] = uint8_t(length >> (8 * i));
    const std::string sized = dir.file("sized.bmp");
    WriteBytes(sized, file);
    const std::string info = vexo_test::RunCommand("identify -format '%m %w %h %z' " + sized + " 2>/dev/null");
    EXPECT_EQ(info, "BMP3 256 288 8");
    vexo_test::RunCommand("convert " + sized + " -depth 8 gray:" + raw + " 2>/dev/null");
    EXPECT_EQ(ReadBytes(raw), img);  // ImageMagick gives the top row first
}

TEST(WriteBMP, ReportsFilesThatCannotBeCreatedOrWritten) {
    const Bytes img(kImage, 0);
    EXPECT_EQ(WriteBMP("/nonexistent-folder/f.bmp", img.data()), 0);
    /* A full disk fails the write. */
    EXPECT_EQ(WriteBMP("/dev/full", img.data()), 0);
}

TEST(GetDataFromBMP, ReadsThePixelsBehindTheHeaderOnlyWhenAllAreThere) {
    vexo_test::TempDir dir;
    Bytes file(1078, 0x55);
    const Bytes img = RowImage();
    file.insert(file.end(), img.begin(), img.end());
    const std::string whole = dir.file("whole.bmp"), cut = dir.file("cut.bmp");
    WriteBytes(whole, file);
    WriteBytes(cut, Bytes(file.begin(), file.end() - 1));
    Bytes out(kImage, 0);
    EXPECT_EQ(GetDataFromBMP(whole.c_str(), out.data()), 1);
    EXPECT_EQ(out, img);  // the header is not checked, the rows not turned
    EXPECT_EQ(GetDataFromBMP(cut.c_str(), out.data()), 0);
    EXPECT_EQ(GetDataFromBMP(dir.file("missing.bmp").c_str(), out.data()), 0);
}

class ImageFiles : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override { gnDeviceType = GetParam(); }
    bool serial() const { return GetParam() == kDeviceSerial; }
};

TEST_P(ImageFiles, GiveTheTransportsFormAndBackWithTheLowNibblesCleared) {
    vexo_test::TempDir dir;
    const std::string first = dir.file("first.bmp"), second = dir.file("second.bmp");
    const Bytes img = RowImage();
    ASSERT_EQ(WriteBMP(first.c_str(), img.data()), 1);
    Bytes data(kImage, 0);
    int length = 0;
    ASSERT_EQ(PeloGetImgDataFromBMP(first.c_str(), data.data(), &length), 0);
    if (serial()) {
        /* Rows top to bottom, 128 bytes a row, two pixels a byte. */
        ASSERT_EQ(length, 36864);
        EXPECT_EQ(data[0], (255 & 0xF0) + (0 >> 4));
        EXPECT_EQ(data[1], 0);
        EXPECT_EQ(data[128 * 287], ((255 - 287 % 256) & 0xF0) + ((287 % 256) >> 4));
    } else {
        /* The file's own order, bottom row first: what PeloDownImage expects. */
        ASSERT_EQ(length, 73728);
        EXPECT_EQ(Bytes(data.begin(), data.begin() + kRow), Bytes(img.end() - kRow, img.end()));
    }
    ASSERT_EQ(PeloImgData2BMP(data.data(), second.c_str()), 0);
    Bytes firstRows(kImage, 0), secondRows(kImage, 0);
    ASSERT_EQ(GetDataFromBMP(first.c_str(), firstRows.data()), 1);
    ASSERT_EQ(GetDataFromBMP(second.c_str(), secondRows.data()), 1);
    if (serial()) {
        /* Pack and unpack are inverses for 4-bit pixels: the second file's
         * rows are the first's with the low nibbles cleared. */
        for (unsigned char& p : firstRows) p &= 0xF0;
        EXPECT_EQ(secondRows, firstRows);
    } else {
        /* The USB form is bottom-up for PeloDownImage, while PeloImgData2BMP
         * takes the top-down rows PeloUpImage gives: the picture turns over. */
        EXPECT_EQ(secondRows, img);
    }
}

TEST_P(ImageFiles, ReportMissingShortAndUnwritableFiles) {
    vexo_test::TempDir dir;
    Bytes data(kImage, 0);
    int length = 0;
    EXPECT_EQ(PeloGetImgDataFromBMP(dir.file("missing.bmp").c_str(), data.data(), &length), -7);
    WriteBytes(dir.file("short.bmp"), Bytes(1078 + 100, 0));
    EXPECT_EQ(PeloGetImgDataFromBMP(dir.file("short.bmp").c_str(), data.data(), &length), -7);
    EXPECT_EQ(PeloImgData2BMP(data.data(), dir.file("no/such/f.bmp").c_str()), -6);
    EXPECT_EQ(PeloImgData2BMP(data.data(), "/dev/full"), -6);
}

INSTANTIATE_TEST_SUITE_P(Transports, ImageFiles, ::testing::Values(kDeviceSerial, kDeviceUsb, kDeviceUDisk),
                         [](const ::testing::TestParamInfo<int>& i) {
                             return std::string(i.param == kDeviceSerial ? "serial" : i.param == kDeviceUsb ? "usb"
                                                                                                            : "udisk");
                         });

}  // namespace
