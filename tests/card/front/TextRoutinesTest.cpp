/* The front library's text routines: Base64, the settings reader, the
 * encoding conversions and trims, and the BMP-to-JPEG compression. */
#include <gtest/gtest.h>
#include <jpeglib.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "Base64.h"
#include "JpegCompress.h"
#include "ProfileReader.h"
#include "TempDir.h"
#include "TextCodec.h"

namespace {

using Bytes = std::vector<unsigned char>;

std::string Encode(const std::string& data) {
    std::vector<char> out(Base64Length(long(data.size())) + 8, '#');
    const long n = Base64Encode(reinterpret_cast<const unsigned char*>(data.data()), int(data.size()), out.data());
    if (!data.empty()) EXPECT_EQ(out[size_t(n)], '#') << "no terminator is written";
    return std::string(out.data(), size_t(n));
}

TEST(Base64, EncodesByRfc4648) {
    const struct {
        std::string data, text;
    } cases[] = {{"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foob", "Zm9vYg=="},
                 {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"}, {std::string("\xFB\xFF\xBF", 3), "+/+/"}};
    for (const auto& c : cases) EXPECT_EQ(Encode(c.data), c.text) << c.text;
    char out[4] = {'#', '#', '#', '#'};
    EXPECT_EQ(Base64Encode(reinterpret_cast<const unsigned char*>("x"), 0, out), 0);
    EXPECT_EQ(out[0], '\0');
    EXPECT_EQ(Base64Encode(nullptr, 3, out), -1);
}

TEST(Base64, DecodesAndNamesEachFault) {
    const struct {
        const char* text;
        long result;
        std::string bytes;
    } cases[] = {
        {"Zm9vYmFy", 6, "foobar"},        {"Zm9vYg==", 4, "foob"},       {"Zm9vYmE=", 5, "fooba"},
        {"Zm9v\r\nYmFy \t\n", 6, "foobar"}, {"Zm9 vYg= =", 4, "foob"},   {"", 0, ""},
        {"Zm9v*mFy", -1, ""},             {"Zm9vY=", -2, ""},            {"Zm9vYmF==", -3, ""},
        {"Zm9vYm=x=", -5, ""},            {"Zm9vYmF", -6, ""},           {"Z", -6, ""},
        {"Zm9v===", -1, ""},
    };
    for (const auto& c : cases) {
        unsigned char out[64] = {0};
        const long r = Base64Decode(c.text, out);
        EXPECT_EQ(r, c.result) << c.text;
        if (r > 0) EXPECT_EQ(std::string(reinterpret_cast<char*>(out), size_t(r)), c.bytes) << c.text;
    }
    EXPECT_EQ(Base64Decode(nullptr, nullptr), -1);
}

TEST(Base64, RoundTripsEveryByte) {
    std::string data;
    for (int i = 0; i < 256 * 3 + 2; ++i) data += char(i * 37);
    const std::string text = Encode(data);
    std::vector<unsigned char> out(data.size());
    ASSERT_EQ(Base64Decode(text.c_str(), out.data()), long(data.size()));
    EXPECT_EQ(std::string(out.begin(), out.end()), data);
}

class Settings : public testing::Test {
protected:
    std::string Read(const std::string& content, const char* section, const char* key) {
        vexo_test::WriteFile(file, content);
        char out[64] = "untouched";
        const long n = GetPrivateProfileString(section, key, "dflt", out, sizeof out, file.c_str());
        return std::to_string(n) + ":" + out;
    }
    vexo_test::TempDir dir;
    std::string file = dir.file("Cardeon.ini");
};

TEST_F(Settings, ReadsTheLinesAsTheFileSyntaxSays) {
    const struct {
        std::string content;
        const char* section;
        const char* key;
        std::string result;
    } cases[] = {
        {"[Device1]\n  PortPara  =  0400C35A  \r\n", "Device1", "PortPara", "8:0400C35A"},
        {"[ Device1 ]\nPortType=USB\n", "Device1", "PortType", "3:USB"},
        {"[Device1]\nPortType=\n", "Device1", "PortType", "4:dflt"},       // one piece: ignored
        {"[Device1]\nPortType=a=b\n", "Device1", "PortType", "4:dflt"},    // three pieces: ignored
        {"[Device1]\nPortType=a=\n", "Device1", "PortType", "1:a"},        // an empty last piece is dropped
        {"[Device1]\nPortType\n", "Device1", "PortType", "4:dflt"},
        {"[Device1]\n=v\n", "Device1", "", "1:v"},                         // the key with the empty name
        {";PortType=x\n", "", ";PortType", "1:x"},                          // no comment syntax
        {"top=1\n[Device1]\n", "", "top", "1:1"},
        {"[Device1]\nk=1\n[Other]\nk=2\n[Device1]\nk=3\n", "Device1", "k", "1:3"},  // continued, replaced
        {"[Device1]\nk=1\n", "device1", "k", "4:dflt"},                    // names compare exactly
        {"[Device1]\nk=1\n", "Device1", "K", "4:dflt"},
        {"[Device1]\nk=" + std::string(20000, 'x') + "\nj=2\n", "Device1", "j", "1:2"},  // an overlong line is skipped
    };
    for (const auto& c : cases) EXPECT_EQ(Read(c.content, c.section, c.key), c.result) << c.content;
}

TEST_F(Settings, AMissingFileLeavesTheOutputAndIntegersReadAsAtoi) {
    char out[16] = "untouched";
    EXPECT_EQ(GetPrivateProfileString("Device1", "k", "dflt", out, sizeof out, dir.file("none.ini").c_str()), -1);
    EXPECT_STREQ(out, "untouched");
    EXPECT_EQ(GetPrivateProfileInt("Device1", "GA467", 5, dir.file("none.ini").c_str()), -1);
    vexo_test::WriteFile(file, "[Device1]\nGA467=12ab\nNone=abc\nLong=0123456789\n");
    EXPECT_EQ(GetPrivateProfileInt("Device1", "GA467", 5, file.c_str()), 12);
    EXPECT_EQ(GetPrivateProfileInt("Device1", "None", 5, file.c_str()), 0);
    EXPECT_EQ(GetPrivateProfileInt("Device1", "Missing", 5, file.c_str()), 5);
    char small[4] = {0};
    EXPECT_EQ(GetPrivateProfileString("Device1", "Long", "", small, sizeof small, file.c_str()), 3);
    EXPECT_STREQ(small, "012");
}

/* glibc's iconv as the oracle of each conversion: the host's program with
 * the host's converters (an emulated cross build points GCONV_PATH at the
 * target's). */
std::string Iconv(const std::string& text, const char* from, const char* to) {
    vexo_test::TempDir d;
    vexo_test::WriteFile(d.file("in"), text);
    return vexo_test::RunCommand("env -u GCONV_PATH iconv -f " + std::string(from) + " -t " + to + " " +
                                 d.file("in"));
}

TEST(Conversions, AgreeWithIconvAndFailOnBadInput) {
    const std::string utf8 = "张三 Ab1 瑶族 \xE3\x90\x80";  // U+3400 takes 4 GB18030 bytes for 2 UTF-16 bytes
    const std::string gb = Iconv(utf8, "UTF-8", "GB18030"), u16 = Iconv(utf8, "UTF-8", "UTF-16LE");
    typedef int (*Conversion)(const char*, long, char*);
    const struct {
        Conversion f;
        std::string in, out;
    } cases[] = {{UnicodeToGBK, u16, gb},   {GBKToUnicode, gb, u16},  {UnicodeToUTF8, u16, utf8},
                 {UTF8ToUnicode, utf8, u16}, {UTF8ToGBK, utf8, gb},   {GBKToUTF8, gb, utf8}};
    for (const auto& c : cases) {
        std::vector<char> out(c.in.size() * 4 + 4, 0);
        EXPECT_EQ(c.f(c.in.data(), long(c.in.size()), out.data()), 1);
        EXPECT_EQ(std::string(out.data(), c.out.size()), c.out);
        EXPECT_EQ(out[c.out.size()], 0);
    }
    char out[16] = {0};
    EXPECT_EQ(GBKToUTF8("\x81", 1, out), 0);  // an incomplete GB18030 sequence
    EXPECT_EQ(UTF8ToGBK("\xC3\x28", 2, out), 0);
    EXPECT_EQ(GBKToUTF8(nullptr, 1, out), 0);
}

TEST(Trims, RemoveTheBlanksTheirRulesName) {
    char a[] = "  a b  ", b[] = "    ", c[] = " k = v \r\n";
    EXPECT_STREQ(GbkTrimStr(a), "a b");
    EXPECT_STREQ(GbkTrimStr(b), "");
    EXPECT_STREQ(IniGbkTrimStr(c), "k = v");
    char u[] = {' ', 0, 'A', 0, ' ', 0, ' ', 0, 0, 0};
    UnicodeTrimStr(u);
    EXPECT_EQ(std::string(u, 10), std::string({' ', 0, 'A', 0, 0, 0, 0, 0, 0, 0}));
}

/* A 24-bit bottom-up BMP whose top 16 rows are red and the rest blue, or
 * saturated noise. */
Bytes Bmp(int width, int height, bool noise = false) {
    const int stride = (width * 3 + 3) / 4 * 4;
    Bytes b(size_t(54 + stride * height), 0);
    auto put = [&](int at, long v, int n) {
        for (int i = 0; i < n; ++i) b[size_t(at + i)] = (unsigned char)(v >> (8 * i));
    };
    b[0] = 'B';
    b[1] = 'M';
    put(2, long(b.size()), 4);
    put(10, 54, 4);
    put(14, 40, 4);
    put(18, width, 4);
    put(22, height, 4);
    put(26, 1, 2);
    put(28, 24, 2);
    std::mt19937 rng(3);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            unsigned char* p = &b[size_t(54 + y * stride + x * 3)];
            const bool top = y >= height - 16;
            for (int c = 0; c < 3; ++c) p[c] = (rng() & 1) ? 255 : 0;
            if (noise) continue;
            p[0] = top ? 0 : 255;  // blue
            p[1] = 0;
            p[2] = top ? 255 : 0;  // red
        }
    return b;
}

/* Decodes a JPEG with libjpeg: its size and the colour of its first row. */
void Decode(const Bytes& jpeg, int* width, int* height, int* red, int* blue) {
    jpeg_decompress_struct d;
    jpeg_error_mgr e;
    d.err = jpeg_std_error(&e);
    jpeg_create_decompress(&d);
    jpeg_mem_src(&d, jpeg.data(), jpeg.size());
    jpeg_read_header(&d, TRUE);
    jpeg_start_decompress(&d);
    *width = int(d.output_width);
    *height = int(d.output_height);
    std::vector<unsigned char> row(d.output_width * 3);
    JSAMPROW r = row.data();
    jpeg_read_scanlines(&d, &r, 1);
    *red = row[size_t(d.output_width / 2 * 3)];
    *blue = row[size_t(d.output_width / 2 * 3 + 2)];
    jpeg_abort_decompress(&d);
    jpeg_destroy_decompress(&d);
}

TEST(JpegCompression, KeepsSizeAndUprightnessForPaddedRows) {
    vexo_test::TempDir dir;
    for (int width : {102, 101}) {
        const Bytes bmp = Bmp(width, 126);
        Bytes jpeg(20480);
        long length = 0;
        ASSERT_EQ(BmpBuffer2JpgBuffer(bmp.data(), long(bmp.size()), jpeg.data(), long(jpeg.size()), &length, 70), 0);
        jpeg.resize(size_t(length));
        int w = 0, h = 0, red = 0, blue = 0;
        Decode(jpeg, &w, &h, &red, &blue);
        EXPECT_EQ(w, width);
        EXPECT_EQ(h, 126);
        EXPECT_GT(red, 200) << "the first JPEG row is the picture's top row";
        EXPECT_LT(blue, 40);
        vexo_test::WriteFile(dir.file("p.bmp"), std::string(bmp.begin(), bmp.end()));
        ASSERT_EQ(BmpFile2JpgFile(dir.file("p.bmp").c_str(), dir.file("p.jpg").c_str(), 70), 0);
        EXPECT_EQ(vexo_test::ReadFile(dir.file("p.jpg")), std::string(jpeg.begin(), jpeg.end()));
    }
}

/* A side of 65,500 pixels, libjpeg's largest, is compressed; one more is
 * refused as a bad header. */
TEST(JpegCompression, SidesUpToTheLargestJpegDimension) {
    const struct {
        int width, height;
        long result;
    } cases[] = {{65500, 1, 0}, {65501, 1, -5}, {1, 65500, 0}, {1, 65501, -5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        const Bytes bmp = Bmp(c.width, c.height);
        Bytes jpeg(1 << 20);
        long length = 0;
        ASSERT_EQ(BmpBuffer2JpgBuffer(bmp.data(), long(bmp.size()), jpeg.data(), long(jpeg.size()), &length, 70),
                  c.result);
        if (c.result != 0) continue;
        jpeg.resize(size_t(length));
        int w = 0, h = 0, red = 0, blue = 0;
        Decode(jpeg, &w, &h, &red, &blue);
        EXPECT_EQ(w, c.width);
        EXPECT_EQ(h, c.height);
    }
}

TEST(JpegCompression, RefusesBadPicturesAndAJpegThatDoesNotFit) {
    vexo_test::TempDir dir;
    Bytes bmp = Bmp(102, 126);
    const std::string good(bmp.begin(), bmp.end());
    auto file = [&](const std::string& content) {
        vexo_test::WriteFile(dir.file("in.bmp"), content);
        return BmpFile2JpgFile(dir.file("in.bmp").c_str(), dir.file("out.jpg").c_str(), 70);
    };
    EXPECT_EQ(BmpFile2JpgFile(dir.file("none.bmp").c_str(), dir.file("out.jpg").c_str(), 70), -1);
    EXPECT_EQ(file("XM" + good.substr(2)), -2);
    std::string eight = good;
    eight[28] = 8;
    EXPECT_EQ(file(eight), -3);
    EXPECT_EQ(file(good.substr(0, 40)), -5);
    EXPECT_EQ(file(good.substr(0, good.size() - 1)), -5);
    vexo_test::WriteFile(dir.file("in.bmp"), good);
    EXPECT_EQ(BmpFile2JpgFile(dir.file("in.bmp").c_str(), dir.file("no/such/dir/out.jpg").c_str(), 70), -4);

    // A high-entropy 102 x 126 picture gives a JPEG of more than 10,240 bytes.
    const Bytes noise = Bmp(102, 126, true);
    Bytes jpeg(40000);
    long length = 0;
    ASSERT_EQ(BmpBuffer2JpgBuffer(noise.data(), long(noise.size()), jpeg.data(), long(jpeg.size()), &length, 70), 0);
    EXPECT_GT(length, 10240);
    EXPECT_LT(length, 20480);
    long untouched = -7;
    EXPECT_EQ(BmpBuffer2JpgBuffer(noise.data(), long(noise.size()), jpeg.data(), 10240, &untouched, 70), -6);
    EXPECT_EQ(untouched, -7);
}

}  // namespace
