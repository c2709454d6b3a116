/* The blank-page exports under memory shortage (every allocation in turn
 * fails, and everything taken is given back) and with input whose sizes
 * do not fit (the buffers are exactly as large as the record says, so an
 * over-read shows under AddressSanitizer). */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "BP/BPBlank.h"
#include "BP/BPState.h"
#include "BlankPageVerdict.h"
#include "core/ImvaDebug.h"
#include "core/ImvaMemory.h"

namespace {

using bptest::Content;
using pagegen::Layout;

/* Runs the call with allocation n failing, for n = 1, 2, ... until a run
 * needs fewer allocations; every failing run must answer `oom` and leave
 * the accounted memory as it found it. */
template <typename Call>
void Sweep(const char* what, long oom, Call call) {
    bool done = false;
    for (uint64_t n = 1; n < 200 && !done; ++n) {
        imva::SetDebugWord(imva::kDebugMemory);
        const uint32_t before = imva::MemoryUsage_Current();
        imva::SetAllocationFailure(n);
        const long r = call();
        const bool failed = imva::AllocationsCounted() >= n;
        imva::SetAllocationFailure(0);
        EXPECT_EQ(imva::MemoryUsage_Current(), before) << what << ", allocation " << n;
        imva::SetDebugWord(0);
        if (failed)
            EXPECT_EQ(r, oom) << what << ", allocation " << n;
        else
            done = true;
    }
    EXPECT_TRUE(done) << what;
}

TEST(BlankPageMemory, EveryRouteAndDepthGivesBackWhatItTook) {
    const auto page = bptest::MakePage(Content::Paragraph, 100, 40, 3, 6, 5);
    for (Layout layout : {Layout::Bits1, Layout::Gray8, Layout::Rgb24, Layout::Rgbx32, Layout::Xrgb32})
        for (uint32_t ref : {0u, 20000u}) {
            bptest::Scan s = bptest::ScanOf(page, layout, 50, ref);
            Sweep(ref ? "size route" : "histogram route", -4001, [&] {
                bptest::Scan copy = s;
                return bptest::Verdict(copy);
            });
            /* With a dark background value the size route also searches the content area. */
            imva::BackgroundColor(40);
            Sweep("size route with content area", -4001, [&] {
                bptest::Scan copy = s;
                copy.ni.OutImage.RefBlankSize = 20000;
                return bptest::Verdict(copy);
            });
            imva::BackgroundColor(255);
        }
    bptest::Scan s = bptest::ScanOf(page, Layout::Gray8);
    Sweep("infrared", -4001, [&] {
        bptest::Scan copy = s;
        return bptest::Verdict(copy, page.infrared.data());
    });
}

TEST(BlankPageMemory, TheFirstGenerationDecisionGivesBackWhatItTook) {
    for (int dpi : {150, 300})
        for (Layout layout : {Layout::Bits1, Layout::Gray8, Layout::Rgb24, Layout::Xrgb32})
            for (Content content : {Content::Empty, Content::Paragraph})
                for (uint32_t ref : {0u, 20000u}) {
                    const auto page = bptest::MakePage(content, dpi, 255, 5, 3, 2);
                    const bptest::Scan s = bptest::ScanOf(page, layout, 50, ref);
                    Sweep("first generation", 2, [&] {
                        bptest::Scan copy = s;
                        const auto& in = copy.ni.InImage;
                        const uint8_t depth = in.ScanMode == 2 ? 8 : in.ScanMode == 4 ? 24 : in.ScanMode == 1 ? 1 : 32;
                        return long(imva::blank_page(copy.page.data.data(), in.BytesPerLine, in.Pixel, in.Line,
                                                     in.XRes, depth, 0.25, 1.0, &copy.ni));
                    });
                }
}

TEST(BlankPageInput, SizesThatDoNotFitAreRefusedWithoutReading) {
    /* Lines that cannot hold the page, and pages beyond what the library
     * counts, are illegal records; the decisions refuse the other sizes. */
    constexpr long kIllegal = -4003, kDecision = -4000;
    struct {
        const char* what;
        Layout layout;
        uint32_t width, height, bytesPerLine;
        uint16_t resolution;
        long result;
    } cases[] = {
        {"1-bit line shorter than the width", Layout::Bits1, 1000, 50, 100, 300, kIllegal},
        {"gray line shorter than the width", Layout::Gray8, 640, 480, 639, 300, kIllegal},
        {"colour line shorter than the width", Layout::Rgb24, 640, 480, 1919, 300, kIllegal},
        {"32-bit line shorter than the width", Layout::Xrgb32, 640, 480, 2559, 300, kIllegal},
        {"zero width", Layout::Gray8, 0, 480, 640, 300, kDecision},
        {"zero height", Layout::Gray8, 640, 0, 640, 300, kDecision},
        {"width beyond 31 bits", Layout::Gray8, 0x80000000u, 2, 640, 300, kIllegal},
        {"huge area", Layout::Gray8, 100000, 100000, 100000, 300, kIllegal},
        {"zero resolution", Layout::Gray8, 640, 480, 640, 0, kDecision},
        {"resolution 49", Layout::Gray8, 640, 480, 640, 49, kDecision},
    };
    for (auto& c : cases)
        for (uint32_t ref : {0u, 5000u}) {
            NIDATA ni{};
            ni.InImage.ScanMode = pagegen::ScanModeOf(c.layout);
            ni.InImage.Pixel = c.width;
            ni.InImage.Line = c.height;
            ni.InImage.BytesPerLine = c.bytesPerLine;
            ni.InImage.XRes = ni.InImage.YRes = c.resolution;
            ni.OutImage.RefBlankSize = ref;
            /* As large as the record says (capped for the refused huge sizes). */
            const size_t bytes = std::min<size_t>(size_t(c.height) * c.bytesPerLine, 1 << 20);
            std::vector<uint8_t> page(bytes ? bytes : 1, 200);
            std::vector<uint8_t> ir(page.size(), 200);
            long status = 99;
            /* The decision's refusal is an engine failure, as its return says. */
            const long expected = c.result == kIllegal ? -1007 : -1015;
            EXPECT_EQ(BlankPageDetection(page.data(), nullptr, &ni, nullptr, &status), c.result) << c.what;
            EXPECT_EQ(status, expected) << c.what;
            status = 99;
            EXPECT_EQ(BlankPageDetectionIR(page.data(), ir.data(), nullptr, &ni, nullptr, nullptr, &status), c.result)
                << c.what;
            EXPECT_EQ(status, expected) << c.what;
        }
    /* A scan mode the decisions do not take. */
    NIDATA ni{};
    ni.InImage.ScanMode = 0x20;
    ni.InImage.Pixel = 64;
    ni.InImage.Line = 64;
    ni.InImage.BytesPerLine = 256;
    ni.InImage.XRes = 300;
    std::vector<uint8_t> page(64 * 256, 0);
    long status = 99;
    EXPECT_EQ(BlankPageDetection(page.data(), nullptr, &ni, nullptr, &status), -4000);
    EXPECT_EQ(status, -1015);
}

TEST(BlankPageInput, SmallAndOddPagesAreJudgedInsideTheirBuffers) {
    /* Working images far smaller than the fixed bands and blocks of the
     * histogram route. */
    for (auto [w, h] : {std::pair<int, int>{1, 1}, {3, 2}, {7, 599}, {599, 5}, {1500, 90}, {90, 1500}, {2485, 700}})
        for (Layout layout : {Layout::Bits1, Layout::Gray8, Layout::Rgb24, Layout::Rgbx32})
            for (uint32_t ref : {0u, 300u}) {
                pagegen::Canvas c(w, h, 30, uint32_t(w * 7 + h));
                c.Paper({w / 8, h / 8, w * 3 / 4, h * 3 / 4}, 230, 3.0);
                c.Specks({0, 0, w, h}, 5);
                bptest::LabelledPage p{w, h, 300, 30, c.rgb(), c.Infrared()};
                const bptest::Scan s = bptest::ScanOf(p, layout, 20, ref);
                const long v = bptest::Verdict(s);
                EXPECT_TRUE(v == 0 || v == 1 || v == -4000) << w << "x" << h << " layout " << int(layout);
                const long ir = bptest::Verdict(s, p.infrared.data());
                EXPECT_TRUE(ir == 0 || ir == 1 || ir == -4000) << w << "x" << h;
            }
}

}  // namespace
