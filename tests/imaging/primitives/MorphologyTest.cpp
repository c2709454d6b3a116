/* Border-band and bit-plane morphology against OpenCV, the worked cases and
 * the output slot. */
#include <gtest/gtest.h>

#include <cstring>
#include <opencv2/imgproc.hpp>
#include <random>
#include <vector>

#include "primitives/ImvaBorderMorphology.h"
#include "core/ImvaMemory.h"

namespace {

using namespace imva;

std::vector<uint8_t> RandomMask(int w, int h, double density, uint32_t seed, uint8_t on = 255) {
    std::mt19937 rng(seed);
    std::bernoulli_distribution set(density);
    std::vector<uint8_t> m(size_t(w) * h);
    for (auto& v : m) v = set(rng) ? on : uint8_t(rng() & 0x0E);
    return m;
}

/* The pixels whose bits meet `bits`, as a 0/255 OpenCV image. */
cv::Mat SetPixels(const std::vector<uint8_t>& m, int w, int h, uint8_t bits) {
    cv::Mat out(h, w, CV_8U);
    for (int i = 0; i < w * h; ++i) out.data[i] = (m[i] & bits) ? 255 : 0;
    return out;
}

/* Independent result: the window of every acting centre pixel (a 0/255
 * image) spread with cv::dilate, then the bits set or cleared there. */
std::vector<uint8_t> Apply(const std::vector<uint8_t>& m, const cv::Mat& centres, int rx, int ry, uint8_t bits,
                           bool dilate) {
    cv::Mat spread;
    cv::dilate(centres, spread, cv::getStructuringElement(cv::MORPH_RECT, cv::Size(2 * rx + 1, 2 * ry + 1)),
               cv::Point(-1, -1), 1, cv::BORDER_CONSTANT, cv::Scalar(0));
    std::vector<uint8_t> out = m;
    for (size_t i = 0; i < out.size(); ++i)
        if (spread.data[i]) out[i] = dilate ? (out[i] | bits) : (out[i] & uint8_t(~bits));
    return out;
}

TEST(ImvaBitPlane, AgreesWithOpenCvDilateAndErode) {
    std::mt19937 rng(5);
    for (int round = 0; round < 40; ++round) {
        const int w = 1 + int(rng() % 50), h = 1 + int(rng() % 50);
        const int rx = int(rng() % 4), ry = int(rng() % 4);
        const uint8_t bits = round % 3 == 0 ? 128 : uint8_t(0x81);
        auto img = RandomMask(w, h, 0.1 + 0.8 * (round % 5) / 5.0, uint32_t(round), uint8_t(0x80 | (round & 1)));
        const cv::Mat set = SetPixels(img, w, h, bits);
        cv::Mat unset;
        cv::bitwise_not(set, unset);
        const auto grown = Apply(img, set, rx, ry, bits, true);
        const auto shrunk = Apply(img, unset, rx, ry, bits, false);

        auto inPlace = img;
        ASSERT_EQ(ImvaDilateBitPlane(inPlace.data(), w, h, rx, ry, bits, nullptr), 0);
        EXPECT_EQ(inPlace, grown) << w << "x" << h << " r " << rx << "," << ry;
        uint8_t* out = nullptr;
        auto kept = img;
        ASSERT_EQ(ImvaErodeBitPlane(kept.data(), w, h, rx, ry, bits, &out), 0);
        ASSERT_NE(out, nullptr);
        EXPECT_EQ(std::vector<uint8_t>(out, out + w * h), shrunk);
        EXPECT_EQ(kept, img) << "the source of a slot is left alone";
        FreeMemoryBlock(out);
    }
}

TEST(ImvaBitPlane, WorkedCases) {
    /* A single set pixel with radius 1 gives a 3 x 3 square, a corner one 2 x 2. */
    std::vector<uint8_t> img(5 * 5, 0);
    img[2 * 5 + 2] = 128;
    img[0] = 128;
    ASSERT_EQ(ImvaDilateBitPlane(img.data(), 5, 5, 1, 1, 128, nullptr), 0);
    const char* expect =
        "XX..."
        "XXXX."
        ".XXX."
        ".XXX."
        ".....";
    for (int i = 0; i < 25; ++i) EXPECT_EQ(img[i], expect[i] == 'X' ? 128 : 0) << i;
    /* Radius 0 changes nothing; the border does not erode a region touching it. */
    std::vector<uint8_t> full(4 * 3, 0xFF), copy = full;
    ASSERT_EQ(ImvaErodeBitPlane(full.data(), 4, 3, 1, 1, 0x81, nullptr), 0);
    EXPECT_EQ(full, copy);
    ASSERT_EQ(ImvaDilateBitPlane(img.data(), 5, 5, 0, 0, 128, nullptr), 0);
    for (int i = 0; i < 25; ++i) EXPECT_EQ(img[i], expect[i] == 'X' ? 128 : 0);
    /* A caller's slot buffer is the destination, starting as a copy. */
    std::vector<uint8_t> dst(25, 0x55);
    uint8_t* slot = dst.data();
    std::vector<uint8_t> one(25, 0);
    one[12] = 1;
    ASSERT_EQ(ImvaDilateBitPlane(one.data(), 5, 5, 1, 0, 1, &slot), 0);
    EXPECT_EQ(dst[11], 1);
    EXPECT_EQ(dst[13], 1);
    EXPECT_EQ(dst[7], 0);
}

struct Rect {
    int top, bottom, left, right;
};

TEST(ImvaOutsideRect, AgreesWithOpenCvOverTheBand) {
    std::mt19937 rng(17);
    for (int round = 0; round < 40; ++round) {
        const int w = 1 + int(rng() % 60), h = 1 + int(rng() % 60);
        /* Rectangles inside, past and larger than the image: the band is
         * clamped, so small images are never overrun. */
        const Rect r{int(rng() % 70) - 5, int(rng() % 70) - 5, int(rng() % 70) - 5, int(rng() % 70) - 5};
        const int rx = int(rng() % 3), ry = int(rng() % 3);
        const uint8_t value = round & 1 ? 1 : 255;
        auto m = RandomMask(w, h, 0.4, uint32_t(round + 100));
        cv::Mat band(h, w, CV_8U);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                band.at<uint8_t>(y, x) = (x < r.left || x > r.right || y < r.top || y > r.bottom) ? 255 : 0;
        const cv::Mat set = SetPixels(m, w, h, value);
        cv::Mat unset;
        cv::bitwise_not(set, unset);
        const auto grown = Apply(m, set & band, rx, ry, value, true);
        const auto shrunk = Apply(m, unset & band, rx, ry, value, false);

        auto a = m;
        ASSERT_EQ(ImvaDilateOutsideRect(a.data(), w, h, rx, ry, value, nullptr, r.top, r.bottom, r.left, r.right), 0);
        EXPECT_EQ(a, grown) << w << "x" << h << " rect " << r.top << "," << r.bottom << "," << r.left << "," << r.right;
        uint8_t* out = nullptr;
        ASSERT_EQ(ImvaErodeOutsideRect(m.data(), w, h, rx, ry, value, &out, r.top, r.bottom, r.left, r.right), 0);
        EXPECT_EQ(std::vector<uint8_t>(out, out + w * h), shrunk);
        FreeMemoryBlock(out);
    }
}

TEST(ImvaOutsideRect, WorkedCases) {
    /* Value 1 on a 0/255 mask: 255 counts as set, new pixels get 1. A pixel
     * at x = left - 1 dilates one column into the rectangle. */
    const int w = 8, h = 6;
    std::vector<uint8_t> m(w * h, 0);
    m[3 * w + 1] = 255;
    ASSERT_EQ(ImvaDilateOutsideRect(m.data(), w, h, 1, 1, 1, nullptr, 1, 4, 2, 5), 0);
    EXPECT_EQ(m[3 * w + 1], 255);
    EXPECT_EQ(m[3 * w + 2], 1);
    EXPECT_EQ(m[2 * w + 0], 1);
    EXPECT_EQ(m[3 * w + 3], 0);
    /* A rectangle over the whole image leaves it unchanged. */
    auto before = m;
    ASSERT_EQ(ImvaErodeOutsideRect(m.data(), w, h, 1, 1, 1, nullptr, 0, h - 1, 0, w - 1), 0);
    EXPECT_EQ(m, before);
    /* One unset pixel in a fully set band clears its 3 x 3 window. */
    std::vector<uint8_t> full(w * h, 1);
    full[0 * w + 4] = 0;
    ASSERT_EQ(ImvaErodeOutsideRect(full.data(), w, h, 1, 1, 1, nullptr, 2, 3, 2, 5), 0);
    int cleared = 0;
    for (auto v : full) cleared += v == 0;
    EXPECT_EQ(cleared, 6); /* 3 x 2: the window is clipped at the top */
    EXPECT_EQ(full[1 * w + 3], 0);
    EXPECT_EQ(full[1 * w + 5], 0);
}

TEST(ImvaPrimitiveMorphology, AllocationFailureChangesNothing) {
    std::vector<uint8_t> m(10 * 10, 0);
    m[0] = 1;
    const auto before = m;
    for (int call = 0; call < 4; ++call) {
        SetAllocationFailure(1);
        uint8_t* out = nullptr;
        int s = 0;
        switch (call) {
            case 0: s = ImvaDilateOutsideRect(m.data(), 10, 10, 1, 1, 1, nullptr, 3, 6, 3, 6); break;
            case 1: s = ImvaErodeOutsideRect(m.data(), 10, 10, 1, 1, 1, &out, 3, 6, 3, 6); break;
            case 2: s = ImvaDilateBitPlane(m.data(), 10, 10, 1, 1, 1, nullptr); break;
            case 3: s = ImvaErodeBitPlane(m.data(), 10, 10, 1, 1, 1, &out); break;
        }
        SetAllocationFailure(0);
        EXPECT_EQ(s, -4001) << call;
        EXPECT_EQ(out, nullptr);
        EXPECT_EQ(m, before);
    }
}

}  // namespace
