/* unpack end to end: the shipped library decodes messages built by the test
 * encoder into the bottom-up bitmap and zp.bmp. */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <thread>
#include <vector>

#include "AllocatedBytes.h"
#include "PhotoTestSupport.h"
#include "Stream.h"
#include "TempDir.h"
#include "Welkor.h"

using welkor::kPhotoBitmapSize;
using Message = std::array<uint8_t, welkor::kPhotoMessageSize>;

namespace {

// The portrait is built on the first call and shared by const reference afterwards, so the
// encoder's input and the picture each decode is compared with are the same object.
const welkor_enc::Portrait& TestPortrait() {
    static const welkor_enc::Portrait portrait = welkor_enc::MakePortrait();
    return portrait;
}

// kAutoLength stands for the longest data length the spec allows, which is known only once the
// picture is encoded; any other value goes in as the budget. Without shape the encoder gets a null
// shape.
Message PortraitMessage(int32_t data_length = welkor_enc::kAutoLength, bool grey = false, bool shape = true) {
    welkor_enc::PhotoOptions options;
    options.grey = grey;
    const welkor_enc::Portrait& p = TestPortrait();
    welkor_enc::StreamSpec spec = welkor_enc::EncodePicture(p.picture, shape ? &p.shape : nullptr, options);
    spec.data_length = data_length == welkor_enc::kAutoLength ? welkor_enc::MaxDataLength(spec) : data_length;
    return welkor_enc::MaskMessage(welkor_enc::AssembleStream(spec));
}

// The output starts as 0xEE throughout, so a byte the decode did not write does not pass for a
// black sample. The result is checked with EXPECT because ASSERT can only be used in functions
// returning void.
std::vector<uint8_t> Unpack(const Message& m, int expected = 1, int mode = 498) {
    std::vector<uint8_t> out(kPhotoBitmapSize, 0xEE);
    EXPECT_EQ(photo_test::UnpackWithLibrary(m.data(), out.data(), mode), expected);
    return out;
}

TEST(WelkorUnpack, PortraitDecodesWithinThePsnrBound) {
    const std::vector<uint8_t> out = Unpack(PortraitMessage());
    EXPECT_GE(photo_test::Psnr(photo_test::TopDown(out.data()), TestPortrait().picture.rgb), 30.0);
}

TEST(WelkorUnpack, LowerBudgetsDegradeGracefully) {
    double previous = 100;
    // The budgets must fall from one step to the next, since each PSNR is held against the one
    // before, with 0.2 of play. At 500 the floor is still 29, at 300 it is 14.
    for (int32_t d : {880, 700, 500, 300, 150, 60}) {
        const double psnr = photo_test::Psnr(photo_test::TopDown(Unpack(PortraitMessage(d)).data()), TestPortrait().picture.rgb);
        EXPECT_LE(psnr, previous + 0.2) << d;
        EXPECT_GE(psnr, d >= 500 ? 29.0 : 14.0) << d;
        previous = psnr;
    }
}

TEST(WelkorUnpack, OutputIsBottomRowFirstWithoutPadding) {
    const Message m = PortraitMessage();
    std::vector<uint8_t> stream(welkor::kStreamSize, 0);
    // The first six stream bytes are supplied here, not taken from the message: width 102 and
    // height 126, low byte first.
    const uint8_t head[6] = {0x57, 0x4C, 102, 0, 126, 0};
    std::memcpy(stream.data(), head, 6);
    // Stream byte i is message byte i + 4 with the mask byte removed, so stream byte 6 comes from
    // message byte 10 and the ten bytes before it are never read.
    for (int i = 6; i < welkor::kStreamBodyEnd; ++i) stream[i] = m[i + 4] ^ welkor::kPhotoMaskByte;
    welkor_enc::Picture picture;
    ASSERT_TRUE(photo_test::DecodeStream(stream, picture));
    // The size has to hold before the row comparisons step back 306 bytes, one row of 102 pixels
    // of three bytes, from the end.
    ASSERT_EQ(picture.rgb.size(), static_cast<size_t>(kPhotoBitmapSize));
    const std::vector<uint8_t> out = Unpack(m);
    EXPECT_TRUE(std::equal(out.begin(), out.begin() + 306, picture.rgb.end() - 306));
    EXPECT_TRUE(std::equal(out.end() - 306, out.end(), picture.rgb.begin()));
    EXPECT_EQ(photo_test::TopDown(out.data()), picture.rgb);
}

TEST(WelkorUnpack, HeaderBytesDoNotMatter) {
    Message a = PortraitMessage(), b = a;
    // All ten bytes in front of the body get different values: 1, 86, 171, then 256 cut to 0, and
    // so on up to 254.
    for (int i = 0; i < 10; ++i) b[i] = static_cast<uint8_t>(0x55 * i + 1);
    EXPECT_EQ(Unpack(a), Unpack(b));
}

TEST(WelkorUnpack, OtherModesTouchNothing) {
    const Message m = PortraitMessage();
    // newbuffer is the library's global stream buffer. Its contents are recorded first, whatever
    // earlier tests left there, and must be the same after each refused mode.
    std::vector<uint8_t> before(welkor::newbuffer, welkor::newbuffer + welkor::kStreamSize);
    // 497 and 500 sit just outside the two accepted modes, and -498 shows that the sign counts.
    for (int mode : {0, 497, 500, -498}) {
        std::vector<uint8_t> out(kPhotoBitmapSize, 0xEE);
        std::vector<char> copy(m.begin(), m.end());
        EXPECT_EQ(unpack(copy.data(), reinterpret_cast<char*>(out.data()), mode), 0) << mode;
        EXPECT_EQ(out, std::vector<uint8_t>(kPhotoBitmapSize, 0xEE)) << mode;
        EXPECT_EQ(std::vector<uint8_t>(welkor::newbuffer, welkor::newbuffer + welkor::kStreamSize), before) << mode;
    }
}

// Mode 499 writes zp.bmp into the current directory, so these tests run inside a temporary one.
// The directory belongs to the whole process. TearDown moves back out before the fixture's
// destructor destroys dir.
struct InTempDir : ::testing::Test {
    vexo_test::TempDir dir;
    char previous[4096] = {};
    void SetUp() override {
        ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
        ASSERT_EQ(chdir(dir.path().c_str()), 0);
    }
    void TearDown() override { ASSERT_EQ(chdir(previous), 0); }
};

TEST_F(InTempDir, Mode499WritesTheBitmapFile) {
    const Message m = PortraitMessage();
    const std::vector<uint8_t> out498 = Unpack(m, 1, 498);
    // This check must stand between the two decodes: mode 498 may leave no file, and mode 499
    // creates it.
    EXPECT_FALSE(vexo_test::FileExists(dir.file("zp.bmp")));
    const std::vector<uint8_t> out499 = Unpack(m, 1, 499);
    EXPECT_EQ(out498, out499);
    const std::string bmp = vexo_test::ReadFile(dir.file("zp.bmp"));
    // 54 bytes of headers and 126 rows of 308 bytes make 38862. The reads below index into the
    // string, so a wrong size has to stop the test.
    ASSERT_EQ(bmp.size(), 38862u);
    // Each char is made unsigned before it is widened; a negative char would otherwise set all the
    // higher bits of the sum.
    auto u32 = [&](int at) {
        return uint32_t(uint8_t(bmp[at])) | uint32_t(uint8_t(bmp[at + 1])) << 8 | uint32_t(uint8_t(bmp[at + 2])) << 16 |
               uint32_t(uint8_t(bmp[at + 3])) << 24;
    };
    EXPECT_EQ(bmp.substr(0, 2), "BM");
    EXPECT_EQ(u32(2), 38862u);
    EXPECT_EQ(u32(10), 54u);
    EXPECT_EQ(u32(14), 40u);
    EXPECT_EQ(u32(18), 102u);
    EXPECT_EQ(u32(22), 126u);
    // The field is 16 bits wide, so the upper half of the 32-bit read belongs to the next one and
    // is masked off.
    EXPECT_EQ(u32(26) & 0xFFFF, 1u);
    EXPECT_EQ(u32(28) & 0xFFFF, 24u);
    EXPECT_EQ(u32(30), 0u);
    /* BMP rows are bottom-up like the output, in B, G, R order, padded to 308. */
    for (int row = 0; row < 126; ++row) {
        for (int c = 0; c < 102; ++c)
            for (int ch = 0; ch < 3; ++ch)
                ASSERT_EQ(uint8_t(bmp[54 + row * 308 + 3 * c + ch]), out499[row * 306 + 3 * c + 2 - ch]);
        EXPECT_EQ(bmp[54 + row * 308 + 306], 0);
        EXPECT_EQ(bmp[54 + row * 308 + 307], 0);
    }
}

TEST_F(InTempDir, Mode499NeverFollowsALinkAndDecodesAnyway) {
    vexo_test::WriteFile(dir.file("target"), "keep");
    // The link stands where the bitmap would go. A write through it would replace "keep" in the
    // target.
    ASSERT_EQ(symlink(dir.file("target").c_str(), "zp.bmp"), 0);
    const Message m = PortraitMessage();
    EXPECT_EQ(Unpack(m, 1, 499), Unpack(m, 1, 498));
    EXPECT_EQ(vexo_test::ReadFile(dir.file("target")), "keep");
}

TEST(WelkorUnpack, WithoutShapeEveryPixelIsCoded) {
    const std::vector<uint8_t> out = Unpack(PortraitMessage(welkor_enc::kAutoLength, false, false));
    EXPECT_GE(photo_test::Psnr(photo_test::TopDown(out.data()), TestPortrait().picture.rgb), 26.0);
}

TEST(WelkorUnpack, GreyPhotoIsLaidOutAsEqualChannels) {
    const std::vector<uint8_t> out = Unpack(PortraitMessage(welkor_enc::kAutoLength, true));
    std::vector<uint8_t> luma, expected;
    const std::vector<uint8_t>& rgb = TestPortrait().picture.rgb;
    const std::vector<uint8_t> top = photo_test::TopDown(out.data());
    for (size_t i = 0; i < top.size(); i += 3) {
        ASSERT_EQ(top[i], top[i + 1]);
        ASSERT_EQ(top[i], top[i + 2]);
        luma.push_back(top[i]);
        // The usual luma weights, rounded to the nearest: a pure green of 255 gives 149.685 and so
        // 150.
        expected.push_back(static_cast<uint8_t>(std::lround(0.299 * rgb[i] + 0.587 * rgb[i + 1] + 0.114 * rgb[i + 2])));
    }
    /* Grey photos carry no background painting: only the person is compared. */
    const std::vector<uint8_t> mask = welkor_enc::ShapeMask(TestPortrait().shape, 102, 126);
    // The mask has one entry per pixel, like luma and expected, so one index serves all three.
    std::vector<uint8_t> a, b;
    for (size_t i = 0; i < mask.size(); ++i)
        if (mask[i]) a.push_back(luma[i]), b.push_back(expected[i]);
    EXPECT_GE(photo_test::Psnr(a, b), 30.0);
}

TEST(WelkorUnpack, NoContoursIgnoresTheCornerPoints) {
    welkor_enc::Shape shape;
    // Points are set but no contour is added, so the shape must decode exactly like no shape at
    // all.
    shape.corners = true;
    shape.points[3] = {0, 0, {255, 0, 0}, 0};
    shape.points[1] = {50, 100, {0, 255, 0}, 0};
    welkor_enc::PhotoOptions options;
    welkor_enc::StreamSpec with = welkor_enc::EncodePicture(TestPortrait().picture, &shape, options);
    welkor_enc::StreamSpec without = welkor_enc::EncodePicture(TestPortrait().picture, nullptr, options);
    // One length for both streams keeps the plane budgets equal; with lengths worked out
    // separately the pictures could differ for that reason alone.
    with.data_length = without.data_length = 700;
    EXPECT_EQ(Unpack(welkor_enc::MaskMessage(welkor_enc::AssembleStream(with))),
              Unpack(welkor_enc::MaskMessage(welkor_enc::AssembleStream(without))));
}

/* The decoder keeps its memory from call to call; nothing a call leaves
 * behind, a failed one included, may change the next picture. */
TEST(WelkorUnpack, EachCallStartsAfresh) {
    const Message a = PortraitMessage();
    Message broken = PortraitMessage();
    // The first 300 bytes stay those of a good message, so the decode begins as usual and meets
    // the damage further on.
    for (size_t i = 300; i < broken.size(); ++i) broken[i] = static_cast<uint8_t>(i * 37);
    const struct {
        Message other;
        int result;
    } between[] = {
        {PortraitMessage(200, true), 1},
        {PortraitMessage(welkor_enc::kAutoLength, false, false), 1},
        {PortraitMessage(120), 1},
        {broken, -1},
    };
    std::vector<char> ca(a.begin(), a.end());
    std::vector<uint8_t> first(kPhotoBitmapSize), other(kPhotoBitmapSize), again(kPhotoBitmapSize);
    ASSERT_EQ(unpack(ca.data(), reinterpret_cast<char*>(first.data()), 498), 1);
    for (const auto& b : between) {
        std::vector<char> cb(b.other.begin(), b.other.end());
        ASSERT_EQ(unpack(cb.data(), reinterpret_cast<char*>(other.data()), 498), b.result);
        // A successful call in between must give another picture, or it would prove nothing about
        // state left behind. A failed call's output is not looked at.
        if (b.result == 1) EXPECT_NE(first, other);
        ASSERT_EQ(unpack(ca.data(), reinterpret_cast<char*>(again.data()), 498), 1);
        EXPECT_EQ(first, again);
    }
}

/* Everything a decode allocates is gone when unpack returns, on a thread
 * where no decode ran before as on any other. */
TEST(WelkorUnpack, NothingADecodeAllocatesOutlivesTheCall) {
    for (const Message& m : {PortraitMessage(), PortraitMessage(200, true)}) {
        std::vector<char> message(m.begin(), m.end());
        // Both buffers are allocated before the first count, so they do not weigh on the
        // difference.
        std::vector<char> out(kPhotoBitmapSize);
        size_t before = 0, after = 0;
        int result = 0;
        // Each message gets a new thread, and join makes before, after and result readable here.
        std::thread([&] {
            before = test_support::AllocatedBytes();
            result = unpack(message.data(), out.data(), 498);
            after = test_support::AllocatedBytes();
        }).join();
        ASSERT_EQ(result, 1);
        // The slack is added to before instead of subtracting the unsigned counts. The difference
        // in the message is formed only on failure, when after is the larger.
        EXPECT_LE(after, before + test_support::kCountSlack) << "bytes kept: " << after - before;
    }
}

}  // namespace
