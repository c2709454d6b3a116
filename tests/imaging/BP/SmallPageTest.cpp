/* Pages smaller than 200 x 100 pixels: their minority count against
 * 2 x threshold percent of the page, in every layout and in both the
 * standard and the first-generation decision, and the agreement of the two
 * routes on a small blank page. */
#include <gtest/gtest.h>

#include <vector>

#include "BP/BPBlank.h"
#include "BlankPageVerdict.h"
#include "PageGenerator.h"

namespace {

using pagegen::Layout;

/* A gray page at `paper` with `marks` pixels at `mark`, spread over it. */
std::vector<uint8_t> MarkedPage(int w, int h, uint8_t paper, int marks, uint8_t mark) {
    std::vector<uint8_t> g(size_t(w) * h, paper);
    const size_t n = g.size();
    for (int k = 0; k < marks; ++k) g[(size_t(k) * 7919) % n] = mark;
    return g;
}

NIDATA RecordOf(const pagegen::Packed& p, uint8_t threshold, uint32_t refBlankSize) {
    NIDATA ni{};
    ni.InImage.ScanMode = pagegen::ScanModeOf(p.layout);
    ni.InImage.BitsPerPixel = uint8_t(pagegen::BitsOf(p.layout));
    ni.InImage.Pixel = uint32_t(p.width);
    ni.InImage.Line = uint32_t(p.height);
    ni.InImage.BytesPerLine = p.bytesPerLine;
    ni.InImage.XRes = ni.InImage.YRes = 200;
    ni.InImage.BackgroundColor = 255;
    ni.OutImage.BlankThreshold = threshold;
    ni.OutImage.RefBlankSize = refBlankSize;
    return ni;
}

long ExportVerdict(const pagegen::Packed& p, uint8_t threshold, uint32_t refBlankSize) {
    NIDATA ni = RecordOf(p, threshold, refBlankSize);
    long status = 99;
    const long r = BlankPageDetection(p.data.data(), nullptr, &ni, nullptr, &status);
    return r != 0 ? r : status == -1003 ? 1 : 0;
}

struct Case {
    const char* what;
    int w, h;
    int t; /* the threshold of the standard decision, the `user` share of the first-generation one */
    uint8_t paper;
    int marks;
    uint8_t mark;
    long blank;
    bool levels; /* the case turns on the level 128, which a 1-bit page does not have */
};

/* The limit is floor(2t x w x h) / 100 pixels (the whole page at t = 1):
 * a case on each side of it, of the level 128 and of the size limits. A
 * reference size of 1 makes every page that is measured by its code size
 * not blank, so the size limits show as blank (counted) against not blank. */
const Case kCases[] = {
    {"180 x 90, a few specks, threshold 50", 180, 90, 50, 235, 15, 40, 1, false},
    {"180 x 90, half dark, threshold 25", 180, 90, 25, 235, 8100, 40, 1, false},
    {"100 x 100 at 5: 1000 marks", 100, 100, 5, 235, 1000, 20, 1, false},
    {"100 x 100 at 5: 1001 marks", 100, 100, 5, 235, 1001, 20, 0, false},
    {"100 x 100 at 2: 400 marks", 100, 100, 2, 235, 400, 20, 1, false},
    {"100 x 100 at 2: 401 marks", 100, 100, 2, 235, 401, 20, 0, false},
    {"150 x 60 at 3: 540 marks", 150, 60, 3, 235, 540, 20, 1, false},
    {"150 x 60 at 3: 541 marks", 150, 60, 3, 235, 541, 20, 0, false},
    {"199 x 1000 at 1: the whole page", 199, 1000, 1, 235, 99500, 20, 1, false},
    {"199 x 1000 at 0: no mark", 199, 1000, 0, 235, 0, 20, 1, false},
    {"199 x 1000 at 0: one mark", 199, 1000, 0, 235, 1, 20, 0, false},
    {"dark ink on dark paper at 0", 120, 80, 0, 100, 0, 20, 1, false},
    {"level 128 is dark", 120, 80, 0, 129, 1, 128, 0, true},
    {"level 129 is bright", 120, 80, 0, 128, 1, 129, 0, true},
    {"level 129 on 129", 120, 80, 0, 129, 1, 129, 1, true},
    {"199 x 100 is counted", 199, 100, 0, 235, 0, 20, 1, false},
    {"200 x 99 is counted", 200, 99, 0, 235, 0, 20, 1, false},
    {"200 x 100 is measured", 200, 100, 0, 235, 0, 20, 0, false},
};

TEST(SmallPage, TheStandardDecisionCountsTheMinorityAgainstTheThreshold) {
    for (const Case& c : kCases)
        for (Layout layout : {Layout::Gray8, Layout::Bits1, Layout::Rgb24, Layout::Rgbx32, Layout::Xrgb32}) {
            if (layout == Layout::Bits1 && c.levels) continue;
            const auto page = pagegen::Pack(MarkedPage(c.w, c.h, c.paper, c.marks, c.mark), 1, c.w, c.h, layout);
            EXPECT_EQ(ExportVerdict(page, uint8_t(c.t), 1), c.blank) << c.what << ", layout " << int(layout);
        }
}

TEST(SmallPage, TheFirstGenerationDecisionCountsAlike) {
    struct {
        Layout layout;
        uint8_t mode;
    } layouts[] = {{Layout::Gray8, 8}, {Layout::Bits1, 1}, {Layout::Rgb24, 24}};
    for (const Case& c : kCases)
        for (auto l : layouts) {
            if (l.layout == Layout::Bits1 && c.levels) continue;
            if (c.w >= 200 && c.h >= 100) continue; /* the content road of a large page differs */
            const auto page = pagegen::Pack(MarkedPage(c.w, c.h, c.paper, c.marks, c.mark), 1, c.w, c.h, l.layout);
            for (uint32_t ref : {0u, 1u}) {
                NIDATA ni = RecordOf(page, 0, ref);
                EXPECT_EQ(imva::blank_page(page.data.data(), page.bytesPerLine, uint64_t(c.w), uint64_t(c.h), 200,
                                           l.mode, double(c.t), 1.0, &ni),
                          c.blank)
                    << c.what << ", mode " << int(l.mode) << ", reference " << ref;
            }
        }
}

TEST(SmallPage, ColourPagesAreCountedByTheMeanOfTheirSamples) {
    /* (255, 0, 160) has the mean 138, above 128, though its luminance is 94. */
    std::vector<uint8_t> rgb(size_t(150) * 80 * 3, 255);
    for (size_t i = 0; i < 40; ++i) {
        rgb[i * 3 * 97 + 1] = 0;
        rgb[i * 3 * 97 + 2] = 160;
    }
    for (Layout layout : {Layout::Rgb24, Layout::Rgbx32, Layout::Xrgb32})
        EXPECT_EQ(ExportVerdict(pagegen::Pack(rgb, 3, 150, 80, layout), 0, 1), 1) << int(layout);
    for (size_t i = 0; i < 40; ++i) rgb[i * 3 * 97 + 2] = 100; /* mean 118 */
    for (Layout layout : {Layout::Rgb24, Layout::Rgbx32, Layout::Xrgb32})
        EXPECT_EQ(ExportVerdict(pagegen::Pack(rgb, 3, 150, 80, layout), 0, 1), 0) << int(layout);
}

TEST(SmallPage, BothRoutesFindASmallBlankPageBlank) {
    /* Empty paper, with or without a frame of backing; the reference size 1
     * would find any measured page not blank. */
    for (int dpi : {100, 200, 300})
        for (uint8_t backing : {255, 40})
            for (int framed : {0, 1}) {
                const int w = 180, h = 90, m = framed * dpi / 20;
                pagegen::Canvas c(w, h, backing, uint32_t(dpi + backing));
                c.Paper({m, m, w - 2 * m, h - 2 * m}, 235, 2.0);
                const bptest::LabelledPage page{w, h, dpi, backing, c.rgb(), c.Infrared()};
                for (Layout layout : {Layout::Bits1, Layout::Gray8, Layout::Rgb24, Layout::Rgbx32})
                    for (uint32_t ref : {0u, 1u})
                        EXPECT_EQ(bptest::Verdict(bptest::ScanOf(page, layout, 50, ref)), 1)
                            << dpi << " dpi on " << int(backing) << ", frame " << m << ", layout " << int(layout)
                            << ", reference " << ref;
            }
}

}  // namespace
