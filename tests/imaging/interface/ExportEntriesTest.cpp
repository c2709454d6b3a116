/* Entry rules of single exports through the built library: the modes the
 * two-sided ID-card crop refuses before it crops, the punch-hole exports'
 * buffer checks, the dynamic threshold handing its page on once the record
 * is accepted, and the form-paper strips a gray page's output sequence
 * follows. */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Imvara.h"
#include "LoadedLibrary.h"
#include "TempDir.h"

namespace {

using TaiwanFn = long (*)(const uint8_t*, const uint8_t*, uint8_t**, uint8_t**, NIDATA*, void*, long*);
using PageFn = long (*)(const uint8_t*, uint8_t**, NIDATA*, void*, long*);
using BoxesFn = long (*)(const uint8_t*, uint8_t**, NIDATA*, void*, long*, PunchHoleBoxes*);
using FreeFn = long (*)(void*);
using FormFn = long (*)(const uint8_t*, uint8_t**, NIDATA*, long*, long*, long, float, long, float, float);

class Exports : public ::testing::Test {
protected:
    void SetUp() override {
        lib_.Load();
        ASSERT_EQ(lib_.Get<long (*)(const char*)>("InitializeLib")("test"), 0);
        free_ = lib_.Get<FreeFn>("FreeMemory");
    }
    void TearDown() override { lib_.Get<long (*)()>("TerminateLib")(); }
    template <typename F>
    F Get(const char* name) {
        return lib_.Get<F>(name);
    }

    vexo_test::TempDir dir_;
    vexo_test::LoadedLibrary lib_{dir_.path()};
    FreeFn free_ = nullptr;
};

/* A gray page at 300 dpi: a white card of 400 x 250 on black backing. */
std::vector<uint8_t> CardSide(int w, int h) {
    std::vector<uint8_t> page(size_t(w) * h, 0);
    for (int y = (h - 250) / 2; y < (h + 250) / 2; ++y)
        for (int x = (w - 400) / 2; x < (w + 400) / 2; ++x) page[size_t(y) * w + x] = 235;
    return page;
}

NIDATA GrayRecord(int w, int h) {
    NIDATA ni;
    std::memset(&ni, 0, sizeof ni);
    ni.Size = sizeof ni;
    ni.InImage.ScanMode = 2;
    ni.InImage.BitsPerPixel = 8;
    ni.InImage.SamplePerPixel = 1;
    ni.InImage.Pixel = uint32_t(w);
    ni.InImage.Line = uint32_t(h);
    ni.InImage.BytesPerLine = uint32_t(w);
    ni.InImage.XRes = ni.InImage.YRes = 300;
    ni.OutImage.OutMode = 2;
    return ni;
}

/* A JPEG input, merged sides and AutoCrop bit 0x80 are refused before any
 * crop; the other AutoCrop bits and Merge2Side bits go on to the crops. */
TEST_F(Exports, TheTwoSidedCardCropRefusesItsModesFirst) {
    const int W = 600, H = 400;
    const std::vector<uint8_t> side1 = CardSide(W, H), side2 = CardSide(W, H);
    auto taiwan = Get<TaiwanFn>("TaiwanIDCard");
    const struct {
        uint8_t scanMode, merge, autoCrop;
        bool refused;
    } cases[] = {
        {2, 0, 0x01, false}, {2, 0, 0x41, false}, {2, 0, 0x7F, false}, {2, 2, 0x01, false},
        {2, 0, 0x80, true},  {2, 0, 0x81, true},  {2, 1, 0x01, true},  {0x82, 0, 0x01, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << int(c.scanMode) << " merge " << int(c.merge) << " crop 0x"
                                        << std::hex << int(c.autoCrop));
        NIDATA ni = GrayRecord(W, H);
        ni.InImage.ScanType = 2;
        ni.InImage.ScanMode = c.scanMode;
        ni.OutImage.Merge2Side = c.merge;
        ni.OutImage.AutoCrop = c.autoCrop;
        uint8_t *d1 = nullptr, *d2 = nullptr;
        long status = 0;
        const long msg = taiwan(side1.data(), side2.data(), &d1, &d2, &ni, nullptr, &status);
        EXPECT_EQ(msg, c.refused ? -4002 : 0) << status;
        if (c.refused) EXPECT_EQ(status, -1007);
        EXPECT_EQ(d1 != nullptr, !c.refused);
        EXPECT_EQ(d2 != nullptr, !c.refused);
        free_(d1);
        free_(d2);
    }
}

/* Each punch-hole export wants a record and a status cell, then both
 * buffers. */
TEST_F(Exports, PunchHoleExportsCheckTheirBuffers) {
    const std::vector<uint8_t> page(64 * 64, 255);
    auto removal = Get<PageFn>("PunchHoleRemoval");
    auto detection = Get<BoxesFn>("PunchHoleDetection");
    auto repair = Get<BoxesFn>("PunchHoleRepair");
    PunchHoleBoxes boxes{};
    const struct {
        const char* name;
        int call;
    } exports[] = {{"PunchHoleRemoval", 0}, {"PunchHoleDetection", 1}, {"PunchHoleRepair", 2}};
    for (const auto& e : exports) {
        auto run = [&](const uint8_t* src, uint8_t** des, NIDATA* ni, long* status) {
            return e.call == 0 ? removal(src, des, ni, nullptr, status)
                               : (e.call == 1 ? detection : repair)(src, des, ni, nullptr, status, &boxes);
        };
        NIDATA ni = GrayRecord(64, 64);
        uint8_t* des = nullptr;
        const struct {
            const char* what;
            bool src, des, ni;
            long msg, status;
        } cases[] = {
            {"no source", false, true, true, -4007, -1018},
            {"no destination", true, false, true, -4007, -1018},
            {"no record", true, true, false, -4003, -1013},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(e.name) + ": " + c.what);
            long status = 0;
            EXPECT_EQ(run(c.src ? page.data() : nullptr, c.des ? &des : nullptr, c.ni ? &ni : nullptr, &status),
                      c.msg);
            EXPECT_EQ(status, c.status);
            EXPECT_EQ(des, nullptr);
        }
    }
}

/* A gray page of a black bar on white comes back as black and white with
 * the page's width. */
TEST_F(Exports, TheDynamicThresholdBinarisesAnAcceptedPage) {
    const int W = 96, H = 64;
    std::vector<uint8_t> page(size_t(W) * H, 255);
    for (int y = 20; y < 40; ++y)
        for (int x = 20; x < 70; ++x) page[size_t(y) * W + x] = 0;
    NIDATA ni = GrayRecord(W, H);
    ni.InImage.BackgroundColor = 255;
    ni.OutImage.OutMode = 1;
    ni.OutImage.BW.Mode = 1;
    ni.OutImage.BW.DyThreshold = 20;
    ni.OutImage.BW.BytesPerLine = uint16_t((W + 7) / 8);
    ni.OutImage.BW.BackgroundColor = 255;
    uint8_t* out = nullptr;
    long status = 1;
    ASSERT_EQ(Get<PageFn>("lThreshold")(page.data(), &out, &ni, nullptr, &status), 0);
    EXPECT_EQ(status, 0);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(+ni.OutImage.ImageWidth, uint32_t(W));
    EXPECT_EQ(+ni.OutImage.ImageHeight, uint32_t(H));
    /* A set bit is white. */
    auto white = [&](int x, int y) { return (out[size_t(y) * ((W + 7) / 8) + x / 8] >> (7 - x % 8)) & 1; };
    EXPECT_EQ(white(40, 30), 0);
    EXPECT_EQ(white(5, 5), 1);
    EXPECT_EQ(white(90, 60), 1);
    free_(out);
}

/* A strip of gray input keeps the gray channel order whatever output mode
 * is asked, so the form-paper module takes it; colour input takes the
 * asked colour order. */
TEST_F(Exports, AFormPaperStripOfGrayInputStaysGray) {
    auto form = Get<FormFn>("ContFormPaper");
    const int W = 200, H = 100;
    const struct {
        int bits;
        uint8_t outMode;
    } cases[] = {{8, 0}, {8, 2}, {8, 4}, {24, 0}, {24, 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bits << " bits, output mode " << int(c.outMode));
        const int channels = c.bits / 8;
        const std::vector<uint8_t> strip(size_t(W) * H * channels, 230);
        NIDATA ni = GrayRecord(W, H);
        ni.InImage.ScanMode = channels == 1 ? 2 : 4;
        ni.InImage.BitsPerPixel = uint8_t(c.bits);
        ni.InImage.SamplePerPixel = 0;
        ni.InImage.BytesPerLine = uint32_t(W * channels);
        ni.InImage.XRes = ni.InImage.YRes = 200;
        ni.OutImage.OutMode = c.outMode;
        uint8_t* des = nullptr;
        long ready = -1, status = -1;
        EXPECT_EQ(form(strip.data(), &des, &ni, &ready, &status, 0, 11.0f, 22, 0.0f, 0.0f), 0) << status;
        free_(des);
        form(nullptr, nullptr, nullptr, nullptr, nullptr, 0, 0, 0, 0, 0);
    }
}

}  // namespace
