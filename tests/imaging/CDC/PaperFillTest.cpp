/* The document-background fill of the render: with the pad mode that asks
 * for it (and no dark-border erosion), the page's own paper colour is
 * measured on the document, recorded, reported as the pad colour, and every
 * padded pixel gets it with a little noise; the document is rendered as
 * without it. The background-switch render fills every pixel it padded. */
#include <gtest/gtest.h>

#include <omp.h>

#include <cstdlib>
#include <vector>

#include "CDC/CDCBgSwitch.h"
#include "CDC/CDCCommon.h"
#include "CDC/CDCReadData.h"

using namespace imva;

namespace {

constexpr int kW = 300, kH = 200, kFrame = 20;
constexpr int kOutW = kW + 2 * kFrame, kOutH = kH + 2 * kFrame;
constexpr uint8_t kPaper[3] = {206, 186, 166};

/* A strip of plain paper with a few dark bars, rendered at angle 0 into an
 * output kFrame pixels larger on every side, so that a frame of padded
 * pixels surrounds the document. */
struct Page {
    int channels;
    CDC_BACKGROUND_INFO bg{};
    CDC_INPUT_INFO in{};
    CDC_INFO info{};
    CDC_DOC_INFO doc{};
    CDC_OUTPUT_INFO out{};
    std::vector<uint8_t> src;
    std::vector<uint8_t*> rows;
    std::vector<uint8_t> dst;
    uint8_t pad[3] = {0, 0, 0};
    int padDoc = -1;

    explicit Page(int c) : channels(c), src(size_t(kW) * kH * c), dst(size_t(kOutW) * kOutH * c, 0xEE) {
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x)
                for (int k = 0; k < c; ++k) {
                    const bool bar = y % 40 > 30 && x > 40 && x < 260;
                    src[(size_t(y) * kW + x) * c + k] = bar ? 30 : uint8_t(c == 1 ? 190 : kPaper[k]);
                }
        for (int y = 0; y < kH; ++y) rows.push_back(src.data() + size_t(y) * kW * c);
        bg.DoPadColor = 2;
        bg.PaddedColorR = bg.PaddedColorG = bg.PaddedColorB = 7;
        in.XResolution = in.YResolution = 100;
        info.fScaleX = info.fScaleY = 1.0f;
        out.OutWidth = kOutW;
        out.OutHeight = kOutH;
        out.CropPosX_Beg = out.CropPosY_Beg = -kFrame;
        out.CropPosX_End = kW + kFrame;
        out.CropPosY_End = kH + kFrame;
        doc.nDocPosX = doc.nDocPosY = 0;
        doc.nDocWidth = kW;
        doc.nDocHeight = kH;
    }
    ~Page() { cdcFree(out.pbyOutMaskROI); }
    int Render(bool bgSwitch) {
        uint8_t irPad = 0;
        const int seq = channels == 1 ? 0 : 1;
        const CdcRender r{rows.data(), dst.data(), channels, seq, channels, seq, kW, kH, kW * channels,
                          kOutW * channels, pad, &padDoc, nullptr, nullptr, 0, 0, &irPad};
        return bgSwitch ? cdcGetOutputImageWithBgSwitch(&bg, &in, &info, &doc, &out, r)
                        : cdcGetOutputImage(&bg, &in, &info, &doc, &out, r);
    }
    int Out(int x, int y, int k) const { return dst[(size_t(y) * kOutW + x) * channels + k]; }
    int Src(int x, int y, int k) const { return src[(size_t(y) * kW + x) * channels + k]; }
};

/* Checks the frame (noise of at most 6 levels around the pad colour, not
 * one flat value) and the document (as the source). */
void ExpectFilled(const Page& p, const char* what) {
    int lo = 255, hi = 0;
    for (int y = 0; y < kOutH; ++y)
        for (int x = 0; x < kOutW; ++x) {
            const bool inside = x >= kFrame && x < kFrame + kW && y >= kFrame && y < kFrame + kH;
            for (int k = 0; k < p.channels; ++k) {
                const int v = p.Out(x, y, k);
                if (inside) {
                    ASSERT_EQ(v, p.Src(x - kFrame, y - kFrame, k)) << what << " " << x << "," << y;
                } else {
                    ASSERT_LE(std::abs(v - p.pad[k]), 6) << what << " " << x << "," << y << " channel " << k;
                    if (k == 0) lo = std::min(lo, v), hi = std::max(hi, v);
                }
            }
        }
    EXPECT_GE(hi - lo, 6) << what << ": the fill has noise";
}

TEST(PaperFill, ThePaddedFrameTakesTheMeasuredPaperWithNoise) {
    for (int channels : {1, 3}) {
        for (bool bgSwitch : {false, true}) {
            Page p(channels);
            const char* what = bgSwitch ? "switched" : "plain";
            ASSERT_EQ(p.Render(bgSwitch), 1) << what;
            EXPECT_EQ(p.padDoc, 1) << what;
            ASSERT_EQ(p.bg.nDocColorValid, 1) << what;
            for (int k = 0; k < 3; ++k) {
                const int paper = channels == 1 ? 190 : kPaper[k];
                EXPECT_NEAR(p.bg.byDocColor[k], paper, 3) << what << " channel " << k;
                if (channels == 3) EXPECT_EQ(p.pad[k], p.bg.byDocColor[k]) << what;
            }
            if (channels == 1) {
                const int g = int(0.587 * p.bg.byDocColor[1] + 0.299 * p.bg.byDocColor[0] +
                                  0.114 * p.bg.byDocColor[2] + 0.5);
                EXPECT_EQ(p.pad[0], g) << what;
            }
            ExpectFilled(p, what);
        }
    }
}

/* The erosion modes keep the plain pad colour: no measurement, no noise. */
TEST(PaperFill, TheErosionModesKeepThePlainPad) {
    for (int erode : {0, 1, 2, 5}) {
        Page p(1);
        p.info.DoErodeDarkBorder = erode;
        ASSERT_EQ(p.Render(false), 1);
        EXPECT_EQ(p.padDoc, erode ? 0 : 1) << erode;
        EXPECT_EQ(p.bg.nDocColorValid, erode ? 0 : 1) << erode;
        if (erode) {
            EXPECT_EQ(p.pad[0], 7);
            EXPECT_EQ(p.Out(0, 0, 0), 7);
            EXPECT_EQ(p.Out(kOutW - 1, kOutH / 2, 0), 7);
        }
    }
}

/* A page cropped to its document with the plain pad colour: what lies past
 * the scanned image is the document's too and takes its measured paper,
 * flat; the pad colour reported for the caller's own layout stays its own.
 * Without the crop, with a fixed-size step or with the erosion the pad is
 * the plain colour. */
TEST(PaperFill, APageCroppedWithThePlainPadTakesItsPaperFlatPastTheScan) {
    struct Case {
        const char* what;
        int crop, docType, erode;
        bool paper;
    } cases[] = {{"cropped", 1, 0, 0, true},
                 {"not cropped", 0, 0, 0, false},
                 {"a fixed-size step", 1, 1, 0, false},
                 {"the erosion", 1, 0, 1, false}};
    for (int channels : {1, 3})
        for (const Case& c : cases) {
            Page p(channels);
            p.bg.DoPadColor = 1;
            p.info.DoCrop = c.crop;
            p.info.DetectDocType = c.docType;
            p.info.DoErodeDarkBorder = c.erode;
            ASSERT_EQ(p.Render(false), 1) << c.what;
            EXPECT_EQ(p.padDoc, 0) << c.what;
            for (int k = 0; k < 3; ++k) EXPECT_EQ(p.pad[k], 7) << c.what;
            for (int k = 0; k < channels; ++k) {
                const int want = !c.paper ? 7 : channels == 1 ? 190 : kPaper[k];
                EXPECT_NEAR(p.Out(0, 0, k), want, 3) << c.what;
                for (int y = 0; y < kOutH; ++y)
                    for (int x = 0; x < kOutW; ++x) {
                        const bool inside = x >= kFrame && x < kFrame + kW && y >= kFrame && y < kFrame + kH;
                        ASSERT_EQ(p.Out(x, y, k), inside ? p.Src(x - kFrame, y - kFrame, k) : p.Out(0, 0, k))
                            << c.what << " " << x << "," << y;
                    }
            }
        }
}

/* The same page on one thread and on eight, with the noise drawn from the
 * same seed. */
TEST(PaperFill, OneAndEightThreadsGiveTheSamePage) {
    for (bool bgSwitch : {false, true}) {
        std::vector<uint8_t> pages[2];
        for (int i = 0; i < 2; ++i) {
            Page p(3);
            omp_set_num_threads(i ? 8 : 1);
            std::srand(9);
            ASSERT_EQ(p.Render(bgSwitch), 1);
            pages[i] = p.dst;
        }
        EXPECT_TRUE(pages[0] == pages[1]) << bgSwitch;
    }
}

}  // namespace
