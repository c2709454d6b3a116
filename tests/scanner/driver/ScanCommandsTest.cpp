/* What a scan job sends before its pages, read from the emulated scanner's
 * command log: the lamp check, the shading calibration (gains computed here
 * from the shading data the emulator answered), the gamma tables and the
 * colour matrix. */
#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

#include "ScanRun.h"

using namespace ovrdrv_test;
using vexo_emu::gen2::Bytes;
using vexo_emu::gen2::LogEntry;

namespace {

constexpr uint8_t kRead = 0xA8, kSend = 0xAA;

uint16_t Code(const LogEntry& e) { return uint16_t(e.block[3] << 8 | e.block[4]); }
uint32_t Length(const LogEntry& e) {
    return uint32_t(e.block[7]) << 24 | uint32_t(e.block[8]) << 16 | uint32_t(e.block[9]) << 8 | e.block[10];
}

std::vector<const LogEntry*> All(const std::vector<LogEntry>& log, uint8_t op, uint16_t code) {
    std::vector<const LogEntry*> found;
    for (const LogEntry& e : log)
        if (e.block[0] == op && Code(e) == code) found.push_back(&e);
    return found;
}

/* One colour sheet scanned; the commands of the job. */
std::vector<LogEntry> ScanOneSheet(Session& s, uint32_t mode = 4) {
    Load(s, Sheets(1));
    const size_t mark = s.Mark();
    const ScanResult r = RunScan(s, ScanParameter(mode, 24, 1));
    EXPECT_EQ(r.startJob, 0) << s.served.DriverLogText();
    EXPECT_EQ(r.pages.size(), 1u);
    return s.Since(mark);
}

/* The trimmed mean of the calibration, from its definition. */
uint16_t TrimmedMean(std::vector<uint16_t> v) {
    const size_t n = v.size();
    const size_t third = n ? (n - 1) / 3 : 0;
    for (size_t i = 0; i < third / 2; ++i)
        for (size_t j = i + 1; j + 1 < n; ++j)
            if (v[j] < v[i]) std::swap(v[i], v[j]);
    for (size_t i = third / 2; i < third; ++i)
        for (size_t j = i + 1; j + 1 < n; ++j)
            if (v[j] > v[i]) std::swap(v[i], v[j]);
    uint32_t sum = 0;
    for (size_t i = third; i < n; ++i) sum += v[i];
    return third < n ? uint16_t(sum / (n - third)) : 0;
}

uint16_t MatrixWord(double d) {
    uint16_t w = 0;
    if (d < 0) {
        w = 0x1000;
        d = -d;
    }
    w = uint16_t(w | (int(std::floor(d)) & 3) << 10 | int(std::fmod(d, 1.0) * 1000.0));
    return w;
}

}  // namespace

TEST(OvrScanCommands, TheLampIsCheckedOnceAndNotSwitchedOn) {
    Session s(Link::Net, RawProfile());
    ASSERT_EQ(s.opened, 0);
    const std::vector<LogEntry> log = ScanOneSheet(s);
    const auto reads = All(log, kRead, 0x00A0);
    ASSERT_EQ(reads.size(), 1u);
    EXPECT_EQ(Length(*reads[0]), 5u);
    EXPECT_TRUE(All(log, kSend, 0x00A0).empty());
}

/* The emulator measures 64 pixels in 6 lines of one-byte samples, as three
 * channels (two rows of 3 x 64 samples), and asks for one table per channel. */
TEST(OvrScanCommands, CalibrationSendsTheGainsOfTheMeasuredShading) {
    Session s(Link::Net, RawProfile());
    ASSERT_EQ(s.opened, 0);
    const std::vector<LogEntry> log = ScanOneSheet(s);
    const auto info = All(log, kRead, 0x0060);
    ASSERT_EQ(info.size(), 1u);
    EXPECT_EQ(Length(*info[0]), 36u);
    const auto data = All(log, kRead, 0x0062);
    ASSERT_EQ(data.size(), 1u);
    const uint32_t P = 64, N = 6, C = 3 * P, R = N / 3;
    ASSERT_EQ(Length(*data[0]), N * P + 5);
    const Bytes& samples = data[0]->dataIn;
    ASSERT_EQ(samples.size(), N * P + 5);
    const uint32_t target[3] = {230, 225, 220};
    const auto gains = All(log, kSend, 0x0082);
    ASSERT_EQ(gains.size(), 3u);
    for (uint32_t ch = 0; ch < 3; ++ch) {
        SCOPED_TRACE(ch);
        const Bytes& sent = gains[ch]->dataOut;
        const uint32_t T = 2 * P + 7;
        ASSERT_EQ(sent.size(), T);
        EXPECT_EQ(sent[0] | sent[1] | sent[2] | sent[5], 0);
        EXPECT_EQ(sent[3], T >> 8);
        EXPECT_EQ(sent[4], T & 0xFF);
        EXPECT_EQ(sent[6], ch);
        for (uint32_t px = 0; px < P; ++px) {
            const uint32_t c = 3 * px + ch;
            std::vector<uint16_t> column;
            for (uint32_t r = 0; r < R; ++r) column.push_back(uint16_t(samples[5 + r * C + c] << 8));
            uint32_t average = TrimmedMean(column);
            if (!average) average = 1;
            uint64_t gain = (uint64_t(target[ch]) << 22) / average;
            gain = gain < 0x4000 ? 0x4000 : gain > 0xFFFF ? 0xFFFF : gain;
            ASSERT_EQ(sent[7 + 2 * px] | sent[8 + 2 * px] << 8, int(gain)) << "pixel " << px;
        }
    }
}

TEST(OvrScanCommands, ColourGammaSendsTheThreeHeadOneTables) {
    Session s(Link::Net, RawProfile());
    ASSERT_EQ(s.opened, 0);
    const std::vector<LogEntry> log = ScanOneSheet(s);
    const uint32_t L = s.item()->wGammaTableHalfSize / 4u;
    ASSERT_EQ(L, 256u);
    const auto tables = All(log, kSend, 0x0081);
    ASSERT_EQ(tables.size(), 3u);
    for (uint32_t ch = 0; ch < 3; ++ch) {
        SCOPED_TRACE(ch);
        const Bytes& sent = tables[ch]->dataOut;
        ASSERT_EQ(sent.size(), L + 8);
        EXPECT_EQ(Bytes(sent.begin(), sent.begin() + 8),
                  (Bytes{0, 0, 1, uint8_t((L + 8) >> 8), uint8_t((L + 8) & 0xFF), 0, uint8_t(ch), 8}));
        const uint8_t* table = s.item()->pGammaTable + (ch + 1) * L;
        EXPECT_TRUE(std::equal(sent.begin() + 8, sent.end(), table));
    }
}

/* A gray scan with a drop-out colour sends that colour's head-1 table; a
 * colour filter above 3 names none and sends the three tables of a scan
 * without one (the tables end at eight: a table number of the caller's byte
 * would be read past them). */
TEST(OvrScanCommands, DropOutGammaSendsTheColoursTable) {
    const struct {
        uint8_t filter;
        std::vector<std::pair<uint8_t, uint8_t>> sent;  // table, channel
    } cases[] = {{2, {{2, 1}}}, {0, {{1, 0}, {2, 1}, {3, 2}}}, {9, {{1, 0}, {2, 1}, {3, 2}}}, {255, {{1, 0}, {2, 1}, {3, 2}}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.filter));
        Session s(Link::Net, RawProfile());
        ASSERT_EQ(s.opened, 0);
        Load(s, Sheets(1));
        const size_t mark = s.Mark();
        SCANPARAMETER_VER200 p = ScanParameter(2, 8, 1);
        p.ColorFilter = c.filter;
        const ScanResult r = RunScan(s, p);
        ASSERT_EQ(r.startJob, 0) << s.served.DriverLogText();
        const std::vector<LogEntry> log = s.Since(mark);
        const uint32_t L = s.item()->wGammaTableHalfSize / 4u;
        const auto tables = All(log, kSend, 0x0081);
        ASSERT_EQ(tables.size(), c.sent.size());
        for (size_t i = 0; i < tables.size(); ++i) {
            const Bytes& sent = tables[i]->dataOut;
            ASSERT_EQ(sent.size(), L + 8);
            EXPECT_EQ(sent[6], c.sent[i].second);
            const uint8_t* table = s.item()->pGammaTable + c.sent[i].first * L;
            EXPECT_TRUE(std::equal(sent.begin() + 8, sent.end(), table)) << i;
        }
    }
}

/* A YCC scan (offered by an inquiry with the 4:2:0 bit) loads the
 * conversion matrix of the luma weights. */
TEST(OvrScanCommands, AYccScanSendsTheConversionMatrix) {
    Profile p = RawProfile();
    p.inquiry[93] |= 0x80;
    Session s(Link::Net, p);
    ASSERT_EQ(s.opened, 0);
    const std::vector<LogEntry> log = ScanOneSheet(s, 0x02000004);
    const auto sent = All(log, kSend, 0x0083);
    ASSERT_EQ(sent.size(), 1u) << s.served.DriverLogText();
    const double kr = 0.299, kg = 0.587, kb = 0.114;
    const double m[9] = {kr, kg, kb, (1 - kr) / 1.402, -kg / 1.402, -kb / 1.402, -kr / 1.772, -kg / 1.772,
                         (1 - kb) / 1.772};
    Bytes expected;
    for (double d : m) {
        const uint16_t w = MatrixWord(d);
        expected.push_back(uint8_t(w >> 8));
        expected.push_back(uint8_t(w & 0xFF));
    }
    EXPECT_EQ(sent[0]->dataOut, expected);
}

/* A feeder job reads one line of the scanner's background per side; the
 * mean of its middle half is the padding value. A second job with the same
 * parameters keeps the raster it has. */
TEST(OvrScanCommands, TheBackgroundIsReadOnceAndGivesThePaddingValue) {
    Session s(Link::Net, RawProfile());
    ASSERT_EQ(s.opened, 0);
    const SCANPARAMETER_VER200 p = ScanParameter(2, 8, 1, 300);
    Load(s, Sheets(1));
    size_t mark = s.Mark();
    const ScanResult first = RunScan(s, p);
    ASSERT_EQ(first.pages.size(), 1u) << s.served.DriverLogText();
    const std::vector<LogEntry> log = s.Since(mark);
    const auto reads = All(log, kRead, 0x009B);
    ASSERT_EQ(reads.size(), 1u) << s.served.DriverLogText();
    const uint32_t W = p.PixelNum;
    ASSERT_EQ(Length(*reads[0]), W);  // one line of 8-bit pixels
    const uint8_t pad = BackgroundPadding(W, 0);
    EXPECT_EQ(s.item()->bPaddingValues[0], pad);

    s.item()->bPaddingValues[0] = 0;
    Load(s, Sheets(1));
    mark = s.Mark();
    const ScanResult second = RunScan(s, p);
    ASSERT_EQ(second.pages.size(), 1u);
    EXPECT_TRUE(All(s.Since(mark), kRead, 0x009B).empty());
    EXPECT_EQ(s.item()->bPaddingValues[0], pad);
}
