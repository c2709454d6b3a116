/* The blank-page exports on labelled pages: verdicts by route and layout,
 * the infrared whitening, the brand behaviour, and the record. */
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "BlankPageVerdict.h"
#include "core/ImvaDebug.h"
#include "core/ImvaLifecycle.h"
#include "TempDir.h"

namespace {

using bptest::Content;
using pagegen::Layout;

/* The Group 4 size the size route measures for a page, read from the log
 * of a run against a reference it cannot reach. */
uint32_t MeasuredSize(bptest::Scan s) {
    vexo_test::TempDir dir;
    imva::DebugVarInitilize(1, dir.path().c_str());
    // A nonzero reference selects the size route. The record is a by-value copy, so the caller's
    // reference is not touched.
    s.ni.OutImage.RefBlankSize = 0x7FFFFFFF;
    bptest::Verdict(s);
    // Logging is switched off before the log is read.
    imva::SetDebugWord(0);
    const std::string log = vexo_test::ReadFile(dir.file("DebugLog.Log"));
    const std::regex sizeLine("g4Code/8 \\+ 187 = (\\d+)");
    uint32_t size = 0;
    // Keeps the last match if the line was logged more than once, and stays 0 if it was never
    // logged. When both pages measure 0, the ASSERT_GT in the size test stops it.
    for (auto it = std::sregex_iterator(log.begin(), log.end(), sizeLine); it != std::sregex_iterator(); ++it)
        size = uint32_t(std::stoul((*it)[1]));
    return size;
}

class ByLayout : public testing::TestWithParam<Layout> {};

TEST_P(ByLayout, HistogramRouteVerdicts) {
    // Specks and print showing through from the back must still count as blank, while a single
    // line of text must not.
    struct {
        Content content;
        long blank;
    } cases[] = {{Content::Empty, 1},        {Content::Specks, 1},    {Content::BleedThrough, 1},
                 {Content::Paragraph, 0},    {Content::Line, 0}};
    // A light and a dark scanner backing around the same paper: the verdict must not depend on the
    // backing.
    for (uint8_t backing : {255, 40})
        for (auto& c : cases) {
            const auto page = bptest::MakePage(c.content, 150, backing, 11);
            EXPECT_EQ(bptest::Verdict(bptest::ScanOf(page, GetParam())), c.blank)
                << bptest::NameOf(c.content) << " on backing " << int(backing);
        }
}

TEST_P(ByLayout, GroupFourSizeRouteVerdicts) {
    // Same seed as in the table below, so the empty page and the page with one line are judged
    // with exactly the content that was measured. The sizes are measured anew for each layout.
    const auto empty = bptest::MakePage(Content::Empty, 150, 255, 12);
    const auto line = bptest::MakePage(Content::Line, 150, 255, 12);
    const uint32_t emptySize = MeasuredSize(bptest::ScanOf(empty, GetParam()));
    const uint32_t lineSize = MeasuredSize(bptest::ScanOf(line, GetParam()));
    ASSERT_GT(lineSize, emptySize);
    // Halfway between the two sizes: 200 and 300 would give 250. The assertion above must hold
    // first, because the unsigned difference would wrap if the line page were the smaller one.
    // Specks and bleed-through have to stay on the blank side of this value.
    const uint32_t ref = emptySize + (lineSize - emptySize) / 2;
    struct {
        Content content;
        long blank;
    } cases[] = {{Content::Empty, 1}, {Content::Specks, 1}, {Content::BleedThrough, 1}, {Content::Paragraph, 0},
                 {Content::Line, 0}};
    for (auto& c : cases) {
        const auto page = bptest::MakePage(c.content, 150, 255, 12);
        EXPECT_EQ(bptest::Verdict(bptest::ScanOf(page, GetParam(), 50, ref)), c.blank) << bptest::NameOf(c.content);
    }
}

INSTANTIATE_TEST_SUITE_P(Layouts, ByLayout,
                         testing::Values(Layout::Bits1, Layout::Gray8, Layout::Rgb24, Layout::Rgbx32, Layout::Xrgb32));

TEST(BlankPageExport, FourBytePixelsAreSampledAtTheirOwnWidthOnTheFullPage) {
    /* A line of text low on a page whose ignored bytes are all 255, decided
     * by the class tests on the full page: they read 4-byte pixels 4 bytes
     * apart and skip the ignored byte, so the 32-bit layouts are judged as
     * the 24-bit page is (read 3 bytes apart, the page would pass as
     * blank). */
    pagegen::Canvas c(1275, 1650, 255, 7);
    c.Paper({37, 37, 1200, 1575}, 235, 2.0);
    c.TextLines({318, 1400, 637, 30}, 1, 15, 1);
    const bptest::LabelledPage page{1275, 1650, 150, 255, c.rgb(), c.Infrared()};
    for (Layout layout : {Layout::Rgb24, Layout::Rgbx32, Layout::Xrgb32}) {
        bptest::Scan s = bptest::ScanOf(page, layout);
        // The ignored byte is the first of each pixel in Xrgb32 and the last in Rgbx32, hence the
        // start at 0 or 3.
        if (layout != Layout::Rgb24)
            for (size_t i = layout == Layout::Xrgb32 ? 0 : 3; i < s.page.data.size(); i += 4) s.page.data[i] = 255;
        EXPECT_EQ(bptest::Verdict(s), 0) << int(layout);
    }
}

TEST(BlankPageExport, InfraredPageWhitensColourInk) {
    // The same paragraph is drawn in two kinds of ink. Kind 0 must stay visible, which shows that
    // passing an infrared page does not by itself make a page blank.
    for (int irKind : {1, 0}) {
        pagegen::Canvas c(1275, 1650, 255, 4);
        c.Paper({37, 37, 1200, 1575}, 235, 2.0);
        c.Paragraph({150, 300, 900, 300}, 15, 2, 40, irKind);
        // Taken after the paragraph is drawn, so that the infrared plane includes the ink.
        const std::vector<uint8_t> ir = c.Infrared();
        bptest::LabelledPage p{1275, 1650, 150, 255, c.rgb(), ir};
        for (Layout layout : {Layout::Gray8, Layout::Rgb24}) {
            /* Colour ink is bright in the infrared plane: the page is empty. */
            EXPECT_EQ(bptest::Verdict(bptest::ScanOf(p, layout), ir.data()), irKind == 1 ? 1 : 0) << irKind;
        }
    }
}

TEST(BlankPageExport, RecordAndRefusals) {
    // 4 x 3 inches at 100 dpi make the 400 x 300 pixels that are expected in the record.
    const auto page = bptest::MakePage(Content::Empty, 100, 255, 2, 4, 3);
    struct {
        // Values up to 60 become 0, values from 180 become 255, and those between stay as they
        // are; the four rows sit on both sides of each edge.
        uint8_t in, out;
    } backgrounds[] = {{60, 0}, {61, 61}, {179, 179}, {180, 255}};
    for (auto& b : backgrounds) {
        bptest::Scan s = bptest::ScanOf(page, Layout::Gray8);
        s.ni.InImage.BackgroundColor = b.in;
        long status = 99;
        EXPECT_EQ(BlankPageDetection(s.page.data.data(), nullptr, &s.ni, nullptr, &status), 0);
        EXPECT_EQ(int(s.ni.InImage.BackgroundColor), int(b.out));
        EXPECT_EQ(uint32_t(s.ni.OutImage.ImageWidth), 400u);
        EXPECT_EQ(uint32_t(s.ni.OutImage.ImageHeight), 300u);
    }
    bptest::Scan s = bptest::ScanOf(page, Layout::Gray8);
    long status = 99;
    // A missing image gives -4007 with status -1018, a missing record -4003 with -1007. Without a
    // status pointer only the return value can tell.
    EXPECT_EQ(BlankPageDetection(nullptr, nullptr, &s.ni, nullptr, &status), -4007);
    EXPECT_EQ(status, -1018);
    EXPECT_EQ(BlankPageDetection(s.page.data.data(), nullptr, nullptr, nullptr, &status), -4003);
    EXPECT_EQ(status, -1007);
    EXPECT_EQ(BlankPageDetection(s.page.data.data(), nullptr, &s.ni, nullptr, nullptr), -4003);
    // The infrared export treats a missing infrared page like a missing image.
    EXPECT_EQ(BlankPageDetectionIR(s.page.data.data(), nullptr, nullptr, &s.ni, nullptr, nullptr, &status), -4007);
    EXPECT_EQ(status, -1018);
    s.ni.InImage.XRes = 49;
    status = 99;
    /* The decision refuses: an engine failure in return and status alike. */
    EXPECT_EQ(BlankPageDetection(s.page.data.data(), nullptr, &s.ni, nullptr, &status), -4000);
    EXPECT_EQ(status, -1015);
    // This record has been through refused calls only, so the page size is written even when no
    // verdict is reached.
    EXPECT_EQ(uint32_t(s.ni.OutImage.ImageWidth), 400u);
    // Back to a resolution that is accepted, so that the zero width alone causes the refusal.
    s.ni.InImage.XRes = 100;
    s.ni.InImage.Pixel = 0;
    EXPECT_EQ(BlankPageDetection(s.page.data.data(), nullptr, &s.ni, nullptr, &status), -4000);
}

TEST(BlankPageExport, TheInputLineGivesTheGeometryAndDepthCode) {
    const auto page = bptest::MakePage(Content::Empty, 100, 255, 2, 4, 3);
    for (Layout layout : {Layout::Gray8, Layout::Rgbx32}) {
        bptest::Scan s = bptest::ScanOf(page, layout);
        vexo_test::TempDir dir;
        imva::DebugVarInitilize(1, dir.path().c_str());
        long status = 99;
        EXPECT_EQ(BlankPageDetection(s.page.data.data(), nullptr, &s.ni, nullptr, &status), 0);
        imva::SetDebugWord(0);
        const std::string log = vexo_test::ReadFile(dir.file("DebugLog.Log"));
        // The mode in the log is the number of bits per pixel. The closing newline pins its end,
        // so that a longer number beginning with the same digits would not match.
        const std::string line = "]  pNi->InImage.BytesPerLine=" + std::to_string(s.ni.InImage.BytesPerLine) +
                                 ", pNi->InImage.Pixel=400, pNi->InImage.Line=300, pNi->InImage.XRes=100,mode=" +
                                 (layout == Layout::Gray8 ? "8" : "32") + "\n";
        EXPECT_NE(log.find(line), std::string::npos) << log;
    }
}

TEST(BlankPageExport, BrandBehaviourUsesTheFirstGenerationDecision) {
    vexo_test::TempDir dir;
    // Set before the library is initialised, so that the variable is already in place when
    // start-up code runs.
    setenv("VEXO_SYSROOT", dir.path().c_str(), 1);
    char device[40];
    // The vendor id goes in as four upper-case hexadecimal digits; the text is 17 characters long
    // and fits the buffer.
    snprintf(device, sizeof device, "vid_%04X&pid_0001", imva::kTalvioVendorId);
    ASSERT_EQ(imva::InitializeLibEx2("test", device, 0, nullptr, nullptr), 0);
    // Without this check the verdicts below could come from the ordinary decision and still pass.
    ASSERT_EQ(imva::IsTalvioModel(), 1);
    for (Layout layout : {Layout::Gray8, Layout::Rgb24, Layout::Xrgb32, Layout::Bits1}) {
        const auto empty = bptest::MakePage(Content::Empty, 150, 255, 6);
        const auto text = bptest::MakePage(Content::Paragraph, 150, 255, 6);
        EXPECT_EQ(bptest::Verdict(bptest::ScanOf(empty, layout)), 1) << int(layout);
        EXPECT_EQ(bptest::Verdict(bptest::ScanOf(text, layout)), 0) << int(layout);
        /* The infrared export runs the same decision without the infrared page. */
        bptest::Scan s = bptest::ScanOf(text, layout);
        long status = 99;
        // The infrared pointer is null, which RecordAndRefusals shows being refused with -4007
        // when this brand is not active. Status 0 together with return 0 means not blank; a blank
        // page would set -1003.
        EXPECT_EQ(BlankPageDetectionIR(s.page.data.data(), nullptr, nullptr, &s.ni, nullptr, nullptr, &status), 0);
        EXPECT_EQ(status, 0);
    }
    // The brand setting belongs to the whole process, so it has to be cleared before other tests
    // run; the next line confirms that it is.
    imva::TerminateLib();
    EXPECT_EQ(imva::IsTalvioModel(), 0);
}

}  // namespace
