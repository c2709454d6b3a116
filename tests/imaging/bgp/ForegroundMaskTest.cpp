/* The foreground mask made with the dynamic threshold: the threshold's own
 * 1-bit result mapped to mask values, the right edge of widths that are not
 * a multiple of 8, and the refusals in their order. */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "bgp/BGP.h"
#include "core/ImvaMemory.h"
#include "lThreshold/lThreshold.h"

namespace {

/* A light page with dark blocks and a gradient band; `spp` copies of each
 * gray value make a colour page. */
std::vector<uint8_t> MakePage(int w, int h, int spp) {
    std::vector<uint8_t> p(size_t(w) * h * spp);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t v = 225;
            if ((x / 12) % 3 == 0 && (y / 10) % 2 == 0) v = 30;
            if (y >= h - 20) v = uint8_t(120 + (x % 100));
            for (int c = 0; c < spp; ++c) p[(size_t(y) * w + x) * spp + c] = v;
        }
    return p;
}

/* The dynamic threshold's bits for the page, run by hand on the record the
 * mask is made with. */
std::vector<uint8_t> ThresholdBits(const std::vector<uint8_t>& page, int w, int h, int spp, uint8_t scanMode,
                                   uint8_t dy) {
    NIDATA ni;
    std::memset(&ni, 0, sizeof ni);
    ni.InImage.ScanMode = scanMode, ni.InImage.BitsPerPixel = uint8_t(8 * spp);
    ni.InImage.SamplePerPixel = uint8_t(spp);
    ni.InImage.Pixel = uint32_t(w), ni.InImage.ScanTypeMaxWidth = uint16_t(w), ni.InImage.Line = uint32_t(h);
    ni.InImage.XRes = ni.InImage.YRes = 200, ni.InImage.BytesPerLine = uint32_t(w * spp);
    ni.OutImage.OutMode = 1, ni.OutImage.BW.Mode = 1, ni.OutImage.BW.BytesPerLine = uint16_t(w / 8);
    ni.OutImage.BW.DyThreshold = dy;
    std::vector<uint8_t> bits(size_t(w / 8) * h);
    int64_t status = 0;
    EXPECT_EQ(imva::DoScanEye(bits.data(), page.data(), &ni, h, &status, 0), 0);
    return bits;
}

struct Call {
    const uint8_t* src;
    int32_t bits = 8, spp = 1, seq = 0, w, h, bpl, xres = 200, yres = 200, dw, dh, dbpl, dres = 200;
    uint8_t high = 255, low = 0, dy = 0;
};

int32_t Extract(const Call& c, std::vector<uint8_t>& mask) {
    return imva::bgpExtractForegroundDT(c.src, mask.data(), c.bits, c.spp, c.seq, c.w, c.h, c.bpl, c.xres, c.yres,
                                        c.dw, c.dh, c.dbpl, c.dres, c.high, c.low, c.dy, 127);
}

Call Same(const std::vector<uint8_t>& page, int w, int h, int spp, int seq) {
    Call c;
    c.src = page.data(), c.spp = spp, c.seq = seq, c.w = w, c.h = h, c.bpl = w * spp, c.dw = w, c.dh = h, c.dbpl = w;
    return c;
}

TEST(ForegroundMask, IsTheDynamicThresholdsResultInMaskValues) {
    const int w = 200, h = 120;
    struct Case {
        int spp, seq;
        uint8_t scanMode, dy, high, low;
    } cases[] = {
        {1, 0, 2, 0, 255, 0},
        {1, 3, 2, 40, 0, 255}, /* a gray page takes any channel order */
        {3, 1, 4, 0, 255, 0},
        {3, 1, 4, 60, 0, 255},
    };
    for (const Case& k : cases) {
        const auto page = MakePage(w, h, k.spp);
        const auto bits = ThresholdBits(page, w, h, k.spp, k.scanMode, k.dy);
        Call c = Same(page, w, h, k.spp, k.seq);
        c.high = k.high, c.low = k.low, c.dy = k.dy;
        std::vector<uint8_t> mask(size_t(w) * h, 0x5A);
        ASSERT_EQ(Extract(c, mask), 1) << k.spp << " " << k.seq;
        size_t light = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const bool set = (bits[size_t(y) * (w / 8) + x / 8] >> (7 - x % 8)) & 1;
                ASSERT_EQ(mask[size_t(y) * w + x], set ? k.high : k.low) << x << "," << y;
                light += set;
            }
        /* Both kinds of pixel are on the page. */
        EXPECT_GT(light, size_t(0));
        EXPECT_LT(light, size_t(w) * h);
    }
}

TEST(ForegroundMask, TheLastPixelsOfAnOddWidthKeepTheirOwnResult) {
    /* 1001 pixels: the last one lies alone in the last byte of a line. A
     * dark bar over the last columns is foreground there too, whichever
     * values the caller gives to light and dark, and the paper above and
     * below it stays light. */
    const int w = 1001, h = 120;
    auto page = MakePage(w, h, 1);
    for (int y = 30; y < 90; ++y) std::memset(&page[size_t(y) * w + 985], 10, 16);
    for (auto [high, low] : {std::pair<uint8_t, uint8_t>{255, 0}, {0, 255}}) {
        Call c = Same(page, w, h, 1, 0);
        c.high = high, c.low = low, c.dy = 40;
        std::vector<uint8_t> mask(size_t(w) * h, 0x5A);
        ASSERT_EQ(Extract(c, mask), 1);
        for (int y = 40; y < 80; ++y) {
            EXPECT_EQ(mask[size_t(y) * w + 999], low) << y;
            EXPECT_EQ(mask[size_t(y) * w + 1000], low) << y;
        }
        EXPECT_EQ(mask[size_t(5) * w + 1000], high);
        EXPECT_EQ(mask[size_t(115) * w + 1000], high);
    }
}

TEST(ForegroundMask, TakesAPageWiderThan65535Pixels) {
    const int w = 65600, h = 16;
    std::vector<uint8_t> page(size_t(w) * h, 225);
    for (int y = 4; y < 12; ++y) std::memset(&page[size_t(y) * w + 65560], 10, 20);
    Call c = Same(page, w, h, 1, 0);
    c.dy = 40;
    std::vector<uint8_t> mask(size_t(w) * h, 0x5A);
    ASSERT_EQ(Extract(c, mask), 1);
    EXPECT_EQ(mask[size_t(8) * w + 65570], 0);
    EXPECT_EQ(mask[size_t(8) * w + 65530], 255);
}

TEST(ForegroundMask, RefusesInTheOrderOfItsChecks) {
    const int w = 64, h = 64;
    const auto gray = MakePage(w, h + 1, 1);
    const auto rgb = MakePage(w, h, 3);
    const auto rgba = MakePage(w, h, 4);
    struct Case {
        const char* what;
        Call call;
        int32_t result;
    };
    auto with = [&](const std::vector<uint8_t>& page, int spp, int seq, auto change) {
        Call c = Same(page, w, h, spp, seq);
        change(c);
        return c;
    };
    const Case cases[] = {
        {"no page", with(gray, 1, 0, [](Call& c) { c.src = nullptr; }), -2},
        {"16 bits", with(gray, 1, 0, [](Call& c) { c.bits = 16; }), -2},
        {"2 samples", with(gray, 1, 0, [](Call& c) { c.spp = 2; }), -2},
        {"order 6", with(gray, 1, 0, [](Call& c) { c.seq = 6; }), -2},
        {"no width", with(gray, 1, 0, [](Call& c) { c.w = 0; }), -2},
        {"49 dpi", with(gray, 1, 0, [](Call& c) { c.xres = c.yres = 49; }), -2},
        {"mask at 49 dpi", with(gray, 1, 0, [](Call& c) { c.dres = 49; }), -2},
        {"no mask lines", with(gray, 1, 0, [](Call& c) { c.dh = 0; }), -2},
        {"lines past 65535 bytes of bits", with(gray, 1, 0, [](Call& c) { c.w = 8 * 65535 + 1, c.h = 1; }), -2},
        {"300 by 200 dpi", with(gray, 1, 0, [](Call& c) { c.xres = 300; }), -4},
        {"padded lines", with(gray, 1, 0, [](Call& c) { c.bpl = w + 1; }), -4},
        {"B G R", with(rgb, 3, 3, [](Call&) {}), -4},
        {"R G B of order 0", with(rgb, 3, 0, [](Call&) {}), -4},
        {"R G B and a fourth byte", with(rgba, 4, 2, [](Call&) {}), -7},
        {"a fourth byte first", with(rgba, 4, 5, [](Call&) {}), -7},
    };
    for (const Case& k : cases) {
        std::vector<uint8_t> mask(size_t(w) * h, 0x5A);
        EXPECT_EQ(Extract(k.call, mask), k.result) << k.what;
        EXPECT_EQ(mask, std::vector<uint8_t>(mask.size(), 0x5A)) << k.what;
    }
    /* No work image, then a threshold that runs out of memory. */
    std::vector<uint8_t> mask(size_t(w) * h, 0x5A);
    imva::SetAllocationFailure(1);
    EXPECT_EQ(Extract(Same(gray, w, h, 1, 0), mask), -9);
    imva::SetAllocationFailure(2);
    EXPECT_EQ(Extract(Same(gray, w, h, 1, 0), mask), -7);
    imva::SetAllocationFailure(0);
    EXPECT_EQ(mask, std::vector<uint8_t>(mask.size(), 0x5A));
}

}  // namespace
