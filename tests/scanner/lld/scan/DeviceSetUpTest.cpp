/* What a scan sends the scanner before its pages, read from the emulator's
 * command log: the lamp, the shading gains computed from the white samples,
 * the colour matrix, the gamma tables, the background read, and the padding
 * values that fill a page that ends early. */
#include <gtest/gtest.h>

#include <algorithm>

#include "ScanRun.h"

using namespace ovrlld_test;
using vexo_emu::PixelFormat;
using vexo_emu::Scanner;
using vexo_emu::SheetSpec;
using Line = std::vector<std::string>;

namespace {

const vexo_emu::ModelProfile& Rm140() { return *vexo_emu::FindProfile("CRm140"); }

struct Sent {
    uint8_t type;
    uint16_t qualifier;
    Bytes8 data;
};

std::vector<Sent> Sends(const Scanner& s, uint8_t type) {
    std::vector<Sent> sent;
    for (const auto& e : s.log())
        if (e.block[0] == vexo_emu::kSend && e.block[2] == type)
            sent.push_back({type, uint16_t(e.block[4] << 8 | e.block[5]), e.dataOut});
    return sent;
}

std::vector<uint32_t> ReadLengths(const Scanner& s, uint8_t type) {
    std::vector<uint32_t> lengths;
    for (const auto& e : s.log())
        if (e.block[0] == vexo_emu::kRead && e.block[2] == type)
            lengths.push_back(uint32_t(e.block[6]) << 16 | e.block[7] << 8 | e.block[8]);
    return lengths;
}

/* The gain of a column, straight from its definition: the white target
 * over the column's mean (with two lines nothing is trimmed), 1.0 = 0x4000,
 * bounded to 0x4000..0xFFFF. */
uint16_t ExpectedGain(uint32_t target, const std::vector<uint32_t>& samples) {
    uint64_t sum = 0;
    for (uint32_t v : samples) sum += v << 8;
    const uint64_t mean = std::max<uint64_t>(sum / samples.size(), 1);
    const uint64_t gain = (uint64_t(target) << 22) / mean;
    return uint16_t(std::clamp<uint64_t>(gain, 0x4000, 0xFFFF));
}

}  // namespace

TEST(DeviceSetUp, LampShadingMatrixAndGammaCarryTheirBytes) {
    Scanner scanner(Rm140());
    scanner.LoadFeeder(std::vector<SheetSpec>(2));
    ScanRun r;
    RunScan(scanner, Join({"gamma", "0", "10"}, Join(Param({"batch", "0"}), {"job", "scan", "@", "65536"})), r);
    ASSERT_EQ(r.run.status, 0) << r.run.Text();
    ASSERT_EQ(r.Pages().size(), 2u) << r.run.Text();

    /* The lamp was off: one request to switch it on, then the check passes. */
    const std::vector<Sent> lamp = Sends(scanner, 0xA0);
    ASSERT_EQ(lamp.size(), 1u);
    EXPECT_EQ(lamp[0].data, Bytes8{1});

    /* One-channel shading of the sensor's 5100 pixels, two lines each. */
    const uint32_t pixels = Rm140().calibrationPixels, lines = Rm140().calibrationLines;
    EXPECT_EQ(ReadLengths(scanner, 0x60).front(), 32u);
    ASSERT_FALSE(ReadLengths(scanner, 0x61).empty());
    EXPECT_EQ(ReadLengths(scanner, 0x61).front(), pixels * lines);
    const std::vector<Sent> gains = Sends(scanner, 0x82);
    ASSERT_FALSE(gains.empty());
    EXPECT_EQ(gains[0].qualifier, 2);
    ASSERT_EQ(gains[0].data.size(), 2u * pixels);
    Bytes8 white;
    for (const auto& e : scanner.log())
        if (e.block[0] == vexo_emu::kRead && e.block[2] == 0x61) {
            white = e.dataIn;
            break;
        }
    ASSERT_EQ(white.size(), size_t(pixels) * lines);
    for (uint32_t c = 0; c < pixels; ++c) {
        const uint16_t want = ExpectedGain(230, {white[c], white[pixels + c]});
        const uint16_t got = uint16_t(gains[0].data[2 * c] | gains[0].data[2 * c + 1] << 8);
        ASSERT_EQ(got, want) << "column " << c;
    }

    /* Gray without a drop-out colour: the luma row three times, each
     * coefficient in thousandths. */
    const std::vector<Sent> matrix = Sends(scanner, 0x83);
    ASSERT_FALSE(matrix.empty());
    EXPECT_EQ(vexo_emu::Hex(matrix[0].data.data(), matrix[0].data.size()), "012B024B0072012B024B0072012B024B0072");

    /* The three channels' tables, each entry twice, once per job: the window
     * this model sends for every job asks for them again. */
    const std::vector<Sent> gamma = Sends(scanner, 0x81);
    ASSERT_EQ(gamma.size(), 6u);
    for (uint16_t k = 0; k < 6; ++k) {
        EXPECT_EQ(gamma[k].qualifier, k % 3);
        ASSERT_EQ(gamma[k].data.size(), 512u);
        for (unsigned i = 0; i < 256; ++i) {
            const uint8_t e = uint8_t(std::min(255u, i + 10));
            ASSERT_EQ(gamma[k].data[2 * i], e) << i;
            ASSERT_EQ(gamma[k].data[2 * i + 1], e) << i;
        }
    }
}

TEST(DeviceSetUp, APageThatEndsEarlyIsFilledWithTheBackgroundsValue) {
    Scanner scanner(Rm140());
    SheetSpec shortSheet;
    shortSheet.lengthInch100 = 150;  // 450 of the 600 lines asked for
    scanner.LoadFeeder({shortSheet});
    ScanRun r;
    RunScan(scanner, Join(Param({}), {"job", "scan", "@", "180000", "raw", "1"}), r);
    ASSERT_EQ(r.run.status, 0) << r.run.Text();
    ASSERT_EQ(r.Pages().size(), 1u) << r.run.Text();
    /* One background line of the device's 300 pixels. */
    EXPECT_EQ(ReadLengths(scanner, 0x9B), (std::vector<uint32_t>{300}));
    const Bytes8 page = r.Page(1);
    ASSERT_EQ(page.size(), 180000u);
    const Bytes8 source = SourcePage(PixelFormat::Gray8, 300, 450, 0);
    EXPECT_TRUE(std::equal(source.begin(), source.end(), page.begin()));
    EXPECT_TRUE(std::all_of(page.begin() + long(source.size()), page.end(),
                            [](uint8_t v) { return v == vexo_emu::kBackgroundGray[0]; }));
}

TEST(DeviceSetUp, TheBackgroundRasterWaitsForTheJobsBackgroundStep) {
    Scanner scanner(Rm140());
    scanner.LoadFeeder(std::vector<SheetSpec>(1));
    ScanRun r;
    RunScan(scanner, Join(Param({}), {"job", "background", "310", "scan", "@", "65536"}), r);
    ASSERT_EQ(r.run.status, 0) << r.run.Text();
    const Line background = r.run.Step("background");
    ASSERT_EQ(background.size(), 5u) << r.run.Text();
    EXPECT_EQ(background[1], "1");
    /* 300 bytes of the front background; the caller's last 10 bytes stay. */
    std::string want;
    for (int i = 0; i < 300; ++i) want += "C8";
    for (int i = 0; i < 10; ++i) want += "EE";
    EXPECT_EQ(background[4], want);
    /* The scan goes on in the job the background read started. */
    ASSERT_EQ(r.Pages().size(), 1u) << r.run.Text();
    EXPECT_EQ(r.Page(1), SourcePage(PixelFormat::Gray8, 300, 600, 0));
}
