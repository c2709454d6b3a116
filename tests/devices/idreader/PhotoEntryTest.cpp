/* The ID-card reader library's photo door: plain and scrambled records from
 * the photo encoder decode into the 102 x 126 BMP that identify reads, with
 * the plain record behind it; records without their marks or outside the
 * format give null and leave the last picture in place. */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <random>
#include <utility>
#include <string>
#include <thread>
#include <vector>

#include "AllocatedBytes.h"
#include "DevicePhotos.h"
#include "FqxRarod.h"
#include "StepDecode.h"
#include "TempDir.h"

using device_test::Record;

namespace {

uint32_t Le32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24; }

std::vector<uint8_t> Bmp() { return std::vector<uint8_t>(g_szBmpData, g_szBmpData + device_test::kBmpSize); }

TEST(FqxPhoto, PlainRecordDecodesIntoTheBmpWithTheRecordBehind) {
    const Record record = device_test::PortraitRecord();
    ASSERT_EQ(GetBMP(record.data()), g_szBmpData);
    EXPECT_EQ(g_szBmpData[0], 'B');
    EXPECT_EQ(g_szBmpData[1], 'M');
    EXPECT_EQ(Le32(g_szBmpData + 2), 38862u);
    EXPECT_EQ(Le32(g_szBmpData + 10), 54u);
    EXPECT_EQ(Le32(g_szBmpData + 14), 40u);
    EXPECT_EQ(Le32(g_szBmpData + 18), 102u);
    EXPECT_EQ(Le32(g_szBmpData + 22), 126u);
    EXPECT_EQ(g_szBmpData[26] | g_szBmpData[27] << 8, 1);
    EXPECT_EQ(g_szBmpData[28] | g_szBmpData[29] << 8, 24);
    for (int i = 30; i < 54; ++i) EXPECT_EQ(g_szBmpData[i], 0) << i;
    for (int row = 0; row < 126; ++row) {
        EXPECT_EQ(g_szBmpData[54 + row * 308 + 306], 0) << row;
        EXPECT_EQ(g_szBmpData[54 + row * 308 + 307], 0) << row;
    }
    EXPECT_EQ(0, std::memcmp(g_szBmpData + 38862, record.data(), 1024));
}

/* GetBMP fills the decoder's state table before every photo: the 113 rows
 * of the QM-coder's estimation table, whose transitions stay among them,
 * then the row (0, 1, 1, 0) and -1. */
TEST(FqxPhoto, StateTableIsFilledBeforeEveryPhoto) {
    std::fill(std::begin(WltQmStateTable), std::end(WltQmStateTable), 7);
    const Record record = device_test::PortraitRecord();
    ASSERT_EQ(GetBMP(record.data()), g_szBmpData);
    const int32_t* t = WltQmStateTable;
    EXPECT_EQ(std::vector<int32_t>(t, t + 4), (std::vector<int32_t>{0x5A1D, 1, 1, 1}));
    EXPECT_EQ(std::vector<int32_t>(t + 4 * 112, t + 457), (std::vector<int32_t>{0x59EB, 112, 111, 1, 0, 1, 1, 0, -1}));
    for (int s = 0; s < 113; ++s) {
        EXPECT_LT(t[4 * s + 1], 113) << s;
        EXPECT_LT(t[4 * s + 2], 113) << s;
    }
}

/* The library's build differs from libWelkor's in single-precision colour
 * conversion and scaling, where a byte in a few may be one apart, and in the
 * background of four colour points, which it leaves black. */
TEST(FqxPhoto, PictureAgreesWithLibWelkorWithinTheBuildsDifferences) {
    for (int levels : {1, 3, 5}) {
        const Record record = device_test::PortraitRecord(false, levels, true);
        ASSERT_NE(GetBMP(record.data()), nullptr) << levels;
        int differing = 0;
        EXPECT_LE(device_test::MaxDifference(device_test::BmpPicture(g_szBmpData), device_test::WelkorPicture(record),
                                             &differing),
                  1)
            << levels;
        EXPECT_LT(differing, 102 * 126 * 3 / 50) << levels;
    }
    const Record gradient = device_test::PortraitRecord();
    ASSERT_NE(GetBMP(gradient.data()), nullptr);
    const std::vector<uint8_t> picture = device_test::BmpPicture(g_szBmpData);
    const std::vector<uint8_t> welkor = device_test::WelkorPicture(gradient);
    for (int at : {0, 101, 125 * 102}) {
        for (int k = 0; k < 3; ++k) EXPECT_EQ(picture[3 * at + k], 0) << at;
        EXPECT_GT(welkor[3 * at] + welkor[3 * at + 1] + welkor[3 * at + 2], 0) << at;
    }
}

TEST(FqxPhoto, ScrambledRecordDecodesToTheSamePictureAndKeepsThePlainRecord) {
    const Record plain = device_test::PortraitRecord();
    const Record scrambled = welkor_enc::ScrambleRecord(plain);
    ASSERT_NE(std::memcmp(scrambled.data(), "WLf", 3), 0);
    ASSERT_NE(GetBMP(plain.data()), nullptr);
    const std::vector<uint8_t> expected = Bmp();
    std::memset(g_szBmpData, 0, sizeof g_szBmpData);
    ASSERT_NE(GetBMP(scrambled.data()), nullptr);
    EXPECT_EQ(Bmp(), expected);
    EXPECT_EQ(0, std::memcmp(g_szBmpData + 38862, plain.data(), 1024));
}

/* sss against the encoder's own scramble: both ways, and twice over a
 * record without marks gives it back. */
TEST(FqxPhoto, ScrambleIsItsOwnInverseAndMatchesTheEncoders) {
    std::mt19937 rng(5);
    Record random;
    for (uint8_t& b : random) b = uint8_t(rng());
    random[0] = 'X';
    Record once, twice;
    sss(random.data(), once.data());
    EXPECT_EQ(once, welkor_enc::ScrambleRecord(random));
    sss(once.data(), twice.data());
    EXPECT_EQ(twice, random);
    const Record plain = device_test::PortraitRecord();
    Record out;
    EXPECT_EQ(sss(plain.data(), out.data()), out.data());
    EXPECT_EQ(out, plain);
}

TEST(FqxPhoto, RecordWithoutItsMarksGivesNullAndKeepsTheLastPicture) {
    const Record plain = device_test::PortraitRecord();
    ASSERT_NE(GetBMP(plain.data()), nullptr);
    const std::vector<uint8_t> before = Bmp();
    const struct {
        int at;
        uint8_t value;
    } cases[] = {{0, 'w'}, {1, 'M'}, {2, 'g'}, {6, '3'}};
    for (const auto& c : cases) {
        Record record = plain;
        record[c.at] = c.value;
        EXPECT_EQ(GetBMP(record.data()), nullptr) << c.at;
        EXPECT_EQ(WltToBmp(record.data(), nullptr), 0) << c.at;
        EXPECT_EQ(Bmp(), before) << c.at;
    }
}

TEST(FqxPhoto, HeadBytesBesideTheMarksChangeNothing) {
    Record record = device_test::PortraitRecord();
    ASSERT_NE(GetBMP(record.data()), nullptr);
    const std::vector<uint8_t> expected(g_szBmpData, g_szBmpData + 38862);
    for (int at : {3, 4, 5, 7, 8, 9}) record[at] = uint8_t(0x11 * at);
    ASSERT_NE(GetBMP(record.data()), nullptr);
    EXPECT_EQ(std::vector<uint8_t>(g_szBmpData, g_szBmpData + 38862), expected);
    EXPECT_EQ(0, std::memcmp(g_szBmpData + 38862, record.data(), 1024));
}

/* The decode's blocks, its output picture included, are gone when GetBMP
 * returns, on a thread where no decode ran before as on any other. */
TEST(FqxPhoto, NothingADecodeAllocatesOutlivesTheCall) {
    for (const Record& record : {device_test::PortraitRecord(), device_test::PortraitRecord(false, 3, true)}) {
        size_t before = 0, after = 0;
        const unsigned char* bmp = nullptr;
        std::thread([&] {
            before = test_support::AllocatedBytes();
            bmp = GetBMP(record.data());
            after = test_support::AllocatedBytes();
        }).join();
        ASSERT_EQ(bmp, g_szBmpData);
        EXPECT_LE(after, before + test_support::kCountSlack) << "bytes kept: " << after - before;
    }
}

TEST(FqxPhoto, WltToBmpCopiesTheWholeBufferOnlyWhenAsked) {
    const Record record = device_test::PortraitRecord();
    EXPECT_EQ(WltToBmp(record.data(), nullptr), 1);
    std::vector<uint8_t> out(39886, 0xEE);
    EXPECT_EQ(WltToBmp(record.data(), out.data()), 1);
    EXPECT_EQ(0, std::memcmp(out.data(), g_szBmpData, out.size()));
}

TEST(FqxPhoto, IdentifyReadsTheBmp) {
    const Record record = device_test::PortraitRecord();
    ASSERT_NE(GetBMP(record.data()), nullptr);
    vexo_test::TempDir dir;
    const std::string path = dir.file("photo.bmp");
    ASSERT_EQ(writeFile(path.c_str(), g_szBmpData, 38862), 1);
    int status = -1;
    const std::string out = vexo_test::RunCommand("identify -format '%m %w %h %z' " + path, &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(out, "BMP3 102 126 8");
    std::vector<uint8_t> back(40000);
    EXPECT_EQ(readFile(path.c_str(), back.data(), 38862), 1);
    EXPECT_EQ(0, std::memcmp(back.data(), g_szBmpData, 38862));
    EXPECT_EQ(readFile(path.c_str(), back.data(), 38863), 0);
}

/* The library refuses what it cannot decode whole: a grey picture (its grey
 * stage writes no rows), colour types 0 and 2, more levels than the planes
 * can hold, more contours than it keeps. */
TEST(FqxPhoto, StreamsOutsideTheFormatGiveNull) {
    EXPECT_EQ(GetBMP(device_test::PortraitRecord(true).data()), nullptr);
    const welkor_enc::StreamSpec colour = device_test::PortraitSpec();
    for (int type : {0, 2}) {
        Record record = device_test::RecordOf(colour);
        record[10] = uint8_t(((record[10] ^ 0x3C) & 0x3F) | type << 6) ^ 0x3C;
        EXPECT_EQ(GetBMP(record.data()), nullptr) << type;
    }
    Record levels = device_test::RecordOf(colour);
    levels[10] = uint8_t(((levels[10] ^ 0x3C) & 0xF0) | 15) ^ 0x3C;
    EXPECT_EQ(GetBMP(levels.data()), nullptr);
}

/* Random payloads behind the marks: every one decodes or gives null, and
 * nothing is read or written out of bounds. */
TEST(FqxPhoto, RandomRecordsNeverReachOutside) {
    std::mt19937 rng(11);
    const Record base = device_test::PortraitRecord();
    for (int round = 0; round < 300; ++round) {
        const Record record = device_test::Mutated(base, rng, round % 3 == 0);
        unsigned char* bmp = GetBMP(record.data());
        EXPECT_TRUE(bmp == nullptr || bmp == g_szBmpData);
    }
}

}  // namespace

namespace {

/* The portrait with a shape of the given contours on a flat background,
 * the first section at data length d (-1: the largest that fits). */
welkor_enc::StreamSpec SpecWithShape(const welkor_enc::Shape& shape, int32_t d = -1) {
    welkor_enc::PhotoOptions options;
    welkor_enc::StreamSpec spec = welkor_enc::EncodePicture(device_test::TestPortrait().picture, &shape, options);
    spec.data_length = d >= 0 ? d : welkor_enc::MaxDataLength(spec);
    return spec;
}

/* Records of one class and of two with the same first section. */
std::pair<Record, Record> OneAndTwo(const welkor_enc::Shape& one, const welkor_enc::Shape& two) {
    const welkor_enc::StreamSpec second = SpecWithShape(two);
    return {device_test::RecordOf(SpecWithShape(one, second.data_length)), device_test::RecordOf(second)};
}

welkor_enc::Shape FlatShape() {
    welkor_enc::Shape shape;
    shape.background[0] = 200;
    shape.background[1] = 180;
    shape.background[2] = 20;
    return shape;
}

/* A rectangle's outline from (x, y), w x h, clockwise. */
welkor_enc::Contour Rectangle(int x, int y, int w, int h) {
    welkor_enc::Contour c;
    c.x = x;
    c.y = y;
    c.codes.insert(c.codes.end(), w - 1, 0);
    c.codes.insert(c.codes.end(), h - 1, 2);
    c.codes.insert(c.codes.end(), w - 1, 4);
    c.codes.insert(c.codes.end(), h - 1, 6);
    return c;
}

/* GetBMP's picture, which the decoder's steps give too. */
std::vector<uint8_t> FqxPicture(const Record& record) {
    const unsigned char* bmp = GetBMP(record.data());
    std::vector<uint8_t> picture = bmp ? device_test::BmpPicture(bmp) : std::vector<uint8_t>();
    EXPECT_EQ(device_test::StepPicture(record.data()), picture);
    return picture;
}

/* Class bit 1 names two classes: the second label's section follows the
 * first. With class flag 0 no position carries label 2, and the picture is
 * the one of a single class. */
TEST(FqxPhoto, TwoClassesWithAnEmptySecondLabel) {
    welkor_enc::Shape one = FlatShape();
    one.contours = device_test::TestPortrait().shape.contours;
    welkor_enc::Shape two = one;
    two.flag = 1;
    two.class_flag = 0;
    const auto records = OneAndTwo(one, two);
    const std::vector<uint8_t> single = FqxPicture(records.first);
    ASSERT_FALSE(single.empty());
    EXPECT_EQ(FqxPicture(records.second), single);
}

/* Class flag 1: every object sample is label 2, decoded from the second
 * section; on a shape whose decomposition moves no lone sample the picture
 * equals the single class's. libWelkor knows one class and finds the first
 * section empty: its object is left black. */
TEST(FqxPhoto, TwoClassesWithTheObjectInTheSecond) {
    welkor_enc::Shape one = FlatShape();
    one.contours = {Rectangle(40, 48, 16, 24)};
    welkor_enc::Shape two = one;
    two.flag = 1;
    two.class_flag = 1;
    /* The object's planes go to the second section, the first stays empty:
     * the second gets the room left, and the single class the same length. */
    welkor_enc::StreamSpec second = SpecWithShape(two);
    second.data_length = welkor_enc::FittingDataLength(second);
    for (second.second_data_length = 1000; welkor_enc::AssembleStream(second).size() > 1020;)
        --second.second_data_length;
    const std::pair<Record, Record> records = {
        device_test::RecordOf(SpecWithShape(one, second.second_data_length)), device_test::RecordOf(second)};
    const std::vector<uint8_t> single = FqxPicture(records.first);
    ASSERT_FALSE(single.empty());
    EXPECT_EQ(FqxPicture(records.second), single);
    const int inside = (60 * 102 + 48) * 3;
    EXPECT_NE(single[inside], 200);
    EXPECT_EQ(device_test::WelkorPicture(records.first)[inside], single[inside]);
    EXPECT_NE(device_test::WelkorPicture(records.second)[inside], single[inside]);
}

}  // namespace
