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

/* The data of the first READ of a data type, as the device delivered it. */
Bytes8 FirstRead(const Scanner& s, uint8_t type) {
    for (const auto& e : s.log())
        if (e.block[0] == vexo_emu::kRead && e.block[2] == type) return e.dataIn;
    return {};
}

/* The trimmed mean of a column of white samples, from its definition: of
 * all samples but the last, the lowest third / 2 and the highest
 * third - third / 2 are dropped (third = (n - 1) / 3); the last always counts. */
uint32_t TrimmedMean(std::vector<uint32_t> samples) {
    const size_t n = samples.size();
    if (n == 0) return 0;
    const size_t third = (n - 1) / 3, low = third / 2;
    std::sort(samples.begin(), samples.end() - 1);
    uint64_t sum = 0;
    for (size_t i = low; i < n - 1 - (third - low); ++i) sum += samples[i];
    sum += samples.back();
    return uint32_t(sum / (n - third));
}

/* The gain of a column: the white target over the column's mean, 1.0 =
 * 0x4000, bounded to 0x4000..0xFFFF. */
uint16_t ExpectedGain(uint32_t target, uint32_t mean) {
    const uint64_t gain = (uint64_t(target) << 22) / std::max<uint32_t>(mean, 1);
    return uint16_t(std::clamp<uint64_t>(gain, 0x4000, 0xFFFF));
}

/* The gain planes (red, green, blue; one plane for one-channel data) that
 * the shading data of the emulator's log asks for, computed from the
 * calibration information and the one-byte samples it delivered. */
std::vector<std::vector<uint16_t>> GainsFromTheShadingData(const Scanner& s, bool threeChannels, unsigned filter) {
    const Bytes8 info = FirstRead(s, 0x60);
    EXPECT_EQ(info.size(), 32u);
    if (info.size() < 32) return {};
    const uint32_t pixels = uint32_t(info[0]) << 8 | info[1], lines = info[3];
    EXPECT_EQ(info[2], 1) << "one byte per sample";
    const uint32_t targets[3] = {uint32_t(info[9]) << 8 | info[10], uint32_t(info[11]) << 8 | info[12],
                                 uint32_t(info[13]) << 8 | info[14]};
    const Bytes8 white = FirstRead(s, threeChannels ? 0x62 : 0x61);
    EXPECT_EQ(white.size(), size_t(pixels) * lines);
    const uint32_t channels = threeChannels ? 3 : 1, rows = lines / channels, columns = channels * pixels;
    EXPECT_GE(rows, 1u) << "the shading data holds a row of every channel";
    if (white.size() != size_t(pixels) * lines || rows == 0) return {};
    std::vector<std::vector<uint16_t>> planes(channels, std::vector<uint16_t>(pixels));
    for (uint32_t c = 0; c < columns; ++c) {
        std::vector<uint32_t> column;
        for (uint32_t r = 0; r < rows; ++r) column.push_back(uint32_t(white[r * columns + c]) << 8);
        const uint32_t target = threeChannels ? targets[c % 3] : targets[filter == 1 ? 0 : filter == 3 ? 2 : 1];
        planes[threeChannels ? c % 3 : 0][threeChannels ? c / 3 : c] = ExpectedGain(target, TrimmedMean(column));
    }
    return planes;
}

std::vector<uint16_t> Words(const Bytes8& data) {
    std::vector<uint16_t> words;
    for (size_t i = 0; i + 1 < data.size(); i += 2) words.push_back(uint16_t(data[i] | data[i + 1] << 8));
    return words;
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

    /* One-channel shading of the sensor's 5100 pixels, six lines each, once
     * per job: the single gain table goes out with qualifier 2. */
    const std::vector<Sent> gains = Sends(scanner, 0x82);
    ASSERT_EQ(gains.size(), 2u);
    const auto want = GainsFromTheShadingData(scanner, false, 0);
    ASSERT_EQ(want.size(), 1u);
    for (const Sent& sent : gains) {
        EXPECT_EQ(sent.qualifier, 2);
        EXPECT_EQ(Words(sent.data), want[0]);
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

TEST(DeviceSetUp, ColourShadingGainsComeFromTheWhiteRowsOfEachChannel) {
    /* Three-channel shading: with flag 0x01 the red, green and blue planes go
     * out one by one (qualifiers 0, 1, 2); without it the red plane alone,
     * as the single table with qualifier 2. */
    const struct {
        uint8_t flags;
        std::vector<uint16_t> qualifiers;
    } cases[] = {{0x01, {0, 1, 2}}, {0x00, {2}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.flags));
        vexo_emu::ModelProfile profile = Rm140();
        profile.calibrationFlags = c.flags;
        Scanner scanner(profile);
        scanner.LoadFeeder(std::vector<SheetSpec>(1));
        ScanRun r;
        RunScan(scanner, Join(Param({"mode", "4", "bits", "24"}), {"job", "scan", "@", "65536"}), r);
        ASSERT_EQ(r.run.status, 0) << r.run.Text();
        ASSERT_EQ(r.Pages().size(), 1u) << r.run.Text();
        const std::vector<Sent> gains = Sends(scanner, 0x82);
        const auto want = GainsFromTheShadingData(scanner, true, 0);
        ASSERT_EQ(want.size(), 3u);
        ASSERT_EQ(gains.size(), c.qualifiers.size());
        for (size_t k = 0; k < gains.size(); ++k) {
            EXPECT_EQ(gains[k].qualifier, c.qualifiers[k]);
            EXPECT_EQ(Words(gains[k].data), want[k]) << "plane " << k;
        }
    }
}

TEST(DeviceSetUp, ACalibrationWithoutAWhiteRowIsRefused) {
    /* Three-channel data needs three lines for one row of each colour,
     * one-channel data one line; short of that no gain can be computed and
     * the job fails with the calibration status instead of sending any. */
    const struct {
        std::vector<std::string> fields;
        uint8_t lines;
        bool refused;
    } cases[] = {
        {{"mode", "4", "bits", "24"}, 2, true},
        {{"mode", "4", "bits", "24"}, 3, false},
        {{"mode", "2", "bits", "8", "filter", "2"}, 0, true},
        {{"mode", "2", "bits", "8", "filter", "2"}, 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fields[1] + " with " + std::to_string(c.lines) + " lines");
        vexo_emu::ModelProfile profile = Rm140();
        profile.calibrationLines = c.lines;
        Scanner scanner(profile);
        scanner.LoadFeeder(std::vector<SheetSpec>(1));
        ScanRun r;
        RunScan(scanner, Join(Param(c.fields), {"job", "scan", "@", "65536"}), r);
        ASSERT_EQ(r.run.status, 0) << r.run.Text();
        ASSERT_EQ(r.Pages().size(), 1u) << r.run.Text();
        const Line page = r.Pages()[0];
        if (c.refused) {
            EXPECT_EQ(Line(page.begin() + 3, page.begin() + 6), (Line{"0", "7", "2020"})) << r.run.Text();
            EXPECT_TRUE(Sends(scanner, 0x82).empty());
        } else {
            EXPECT_EQ(Line(page.begin() + 3, page.begin() + 6), (Line{"1", "0", "0"})) << r.run.Text();
            EXPECT_EQ(Sends(scanner, 0x82).size(), c.fields[1] == "4" ? 3u : 1u);
        }
    }
}

TEST(DeviceSetUp, TuneValuesGoOutAsTwoSendsOfTheirPortions) {
    /* Portions 0 to 3 hold 0x0102, 0x0304, 0x0506 and 0x0708 lines. With
     * inquiry byte 94 bit 2 a feeder job sends data type 0x95 (portion 0,
     * and 3 with byte 128 bit 4) and 0x96 (portions 1 and 2): qualifier bit 0
     * the first portion's direction bit 0, bit 1 set when the two portions'
     * direction bits differ. */
    struct Tuned {
        uint8_t type;
        uint16_t qualifier;
        std::string data;
    };
    const struct {
        uint8_t byte94, byte128;
        const char* method;
        std::vector<uint16_t> directions;
        std::vector<Tuned> sends;
    } cases[] = {
        {0x04, 0x08, "1", {1, 0, 3, 0}, {{0x95, 1, "0102"}, {0x96, 0, "0304"}}},
        {0x04, 0x18, "1", {1, 0, 3, 0}, {{0x95, 3, "01020708"}, {0x96, 2, "03040506"}}},
        {0x04, 0x18, "1", {2, 1, 1, 0}, {{0x95, 0, "01020708"}, {0x96, 1, "03040506"}}},
        {0xFB, 0x18, "1", {1, 1, 1, 1}, {}},
        {0x04, 0x18, "0", {1, 1, 1, 1}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("byte 94 = " + std::to_string(c.byte94) + ", byte 128 = " + std::to_string(c.byte128) +
                     ", method " + c.method);
        vexo_emu::ModelProfile profile = Rm140();
        profile.inquiry[94] = c.byte94;
        profile.inquiry[128] = c.byte128;
        Scanner scanner(profile);
        scanner.LoadFeeder(std::vector<SheetSpec>(1));
        std::vector<std::string> steps;
        const uint16_t lines[4] = {0x0102, 0x0304, 0x0506, 0x0708};
        for (int portion = 0; portion < 4; ++portion)
            steps = Join(steps, {"tune", std::to_string(c.directions[size_t(portion)]), std::to_string(lines[portion]),
                                 std::to_string(portion)});
        ScanRun r;
        RunScan(scanner, Join(Join(steps, Param({"method", c.method, "batch", "0"})), {"job", "scan", "@", "65536", "max", "1"}),
                r);
        ASSERT_EQ(r.run.status, 0) << r.run.Text();
        ASSERT_EQ(r.Pages().size(), 1u) << r.run.Text();
        std::vector<Sent> tuned = Sends(scanner, 0x95);
        for (const Sent& s : Sends(scanner, 0x96)) tuned.push_back(s);
        ASSERT_EQ(tuned.size(), c.sends.size());
        for (size_t k = 0; k < tuned.size(); ++k) {
            EXPECT_EQ(tuned[k].type, c.sends[k].type);
            EXPECT_EQ(tuned[k].qualifier, c.sends[k].qualifier) << k;
            EXPECT_EQ(vexo_emu::Hex(tuned[k].data.data(), tuned[k].data.size()), c.sends[k].data) << k;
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
