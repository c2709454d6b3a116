/* Infrared and ultraviolet pages from a model with the channels (this
 * target's device table holds such a model): each sheet's visible page,
 * then its infrared page, its ultraviolet page or both, over the direct
 * network link and over USB, pixel-exact against the emulator's page
 * source (the infrared plane is the sheet's gray page, the ultraviolet
 * plane that page inverted). */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>

#include "ScanRun.h"
#include "UsbClientRun.h"

using namespace ovrdrv_test;
using vexo_emu::Side;

namespace {

constexpr uint32_t kWithInfrared = 0x08000004, kWithUltraviolet = 0x09000004, kWithBoth = 0x0A000004;

Profile ChannelProfile() {
    Profile p = RawProfile();
    p.inquiry[56] |= 0x30;  // infrared and ultraviolet channels
    return p;
}

enum class Kind { Visible, Infrared, Ultraviolet };

std::vector<uint8_t> Expected(const SCANPARAMETER_VER200& p, uint32_t lines, unsigned sheet, Kind kind) {
    if (kind == Kind::Visible) return ExpectedSide(Geometry(p, lines), sheet, Side::Front);
    vexo_emu::PageGeometry g = Geometry(p, lines);
    g.format = vexo_emu::PixelFormat::Gray8;
    g.bytesPerLine = p.PixelNum;
    std::vector<uint8_t> plane = ExpectedSide(g, sheet, Side::Front);
    if (kind == Kind::Ultraviolet)
        for (uint8_t& b : plane) b = uint8_t(255 - b);
    return plane;
}

}  // namespace

TEST(OvrScanChannels, EachSheetsChannelPagesFollowItsVisiblePage) {
    struct Case {
        uint32_t mode;
        std::vector<Kind> pages;  // of one sheet
    };
    const Case cases[] = {
        {kWithInfrared, {Kind::Visible, Kind::Infrared}},
        {kWithUltraviolet, {Kind::Visible, Kind::Ultraviolet}},
        {kWithBoth, {Kind::Visible, Kind::Infrared, Kind::Ultraviolet}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.mode);
        Session s(Link::Net, ChannelProfile());
        ASSERT_EQ(s.opened, 0);
        Load(s, Sheets(2, 100));
        const uint32_t lines = 300;
        const SCANPARAMETER_VER200 p = ScanParameter(c.mode, 24, 1, lines, 300);
        const ScanResult r = RunScan(s, p);
        ASSERT_EQ(r.setParameter, 0);
        ASSERT_EQ(r.startJob, 0) << s.served.DriverLogText();
        ASSERT_EQ(r.pages.size(), 2 * c.pages.size()) << s.served.DriverLogText();
        for (size_t i = 0; i < r.pages.size(); ++i) {
            SCOPED_TRACE(i);
            const ScannedPage& page = r.pages[i];
            EXPECT_EQ(page.start, 0);
            EXPECT_EQ(page.stop, 0);
            EXPECT_TRUE(page.Has(kEop));
            const Kind kind = c.pages[i % c.pages.size()];
            const std::vector<uint8_t> expected = Expected(p, lines, unsigned(i / c.pages.size()), kind);
            ASSERT_EQ(page.data.size(), expected.size()) << s.served.DriverLogText();
            EXPECT_TRUE(page.data == expected);
        }
        EXPECT_EQ(r.stopJob, 0);
        EXPECT_FALSE(s.item()->blAPJobWorking);
    }
}

/* At debug level 3 the split writes each page it hands on into raw files
 * named by its page count: a visible page into "_Normal", a channel page's
 * planes into "_IR" and "_UV"; they hold the pages the caller gets. */
TEST(OvrScanChannels, TheSplitDumpsEachPageAndPlaneAtDebugLevelThree) {
    Session s(Link::Net, ChannelProfile());
    ASSERT_EQ(s.opened, 0);
    Load(s, Sheets(2, 100));
    const uint32_t level = ovrshared::gdwDebugLevel;
    ovrshared::gdwDebugLevel = 3;
    const SCANPARAMETER_VER200 p = ScanParameter(kWithBoth, 24, 1, 300, 300);
    const ScanResult r = RunScan(s, p);
    ovrshared::gdwDebugLevel = level;
    ASSERT_EQ(r.startJob, 0) << s.served.DriverLogText();
    ASSERT_EQ(r.pages.size(), 6u) << s.served.DriverLogText();
    const std::string folder = s.served.dir().file("log/");
    auto bytes = [](const std::string& path) {
        const std::string text = vexo_test::ReadFile(path);
        return std::vector<uint8_t>(text.begin(), text.end());
    };
    auto file = [&](int page, const char* kind) {
        char name[64];
        std::snprintf(name, sizeof name, "OvrDrv-DeIRUVRaw%03d_%s.raw", page, kind);
        return folder + name;
    };
    for (int sheet = 0; sheet < 2; ++sheet) {
        SCOPED_TRACE(sheet);
        const int visible = 2 * sheet + 1, channel = visible + 1;
        EXPECT_TRUE(bytes(file(visible, "Normal")) == r.pages[3 * sheet].data);
        EXPECT_TRUE(bytes(file(channel, "IR")) == r.pages[3 * sheet + 1].data);
        EXPECT_TRUE(bytes(file(channel, "UV")) == r.pages[3 * sheet + 2].data);
        EXPECT_FALSE(std::filesystem::exists(file(visible, "IR")));
        EXPECT_FALSE(std::filesystem::exists(file(channel, "Normal")));
    }
}

/* At a resolution the model scales from its own (300 dpi), each page
 * passes its own chain, the visible one or the planes', sheet after sheet:
 * the most frequent pixel of each page is its paper, up to the scaling's
 * rounding (the planes' paper is the gray page's, inverted for
 * ultraviolet). */
TEST(OvrScanChannels, ScaledChannelPagesTakeTheirOwnChain) {
    struct Case {
        uint32_t mode;
        std::vector<Kind> pages;  // of one sheet
    };
    const Case cases[] = {
        {kWithInfrared, {Kind::Visible, Kind::Infrared}},
        {kWithUltraviolet, {Kind::Visible, Kind::Ultraviolet}},
        {kWithBoth, {Kind::Visible, Kind::Infrared, Kind::Ultraviolet}},
    };
    using vexo_emu::kPaperGray;
    using vexo_emu::kPaperRgb;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.mode);
        Session s(Link::Net, ChannelProfile());
        ASSERT_EQ(s.opened, 0);
        Load(s, Sheets(3, 150));
        const SCANPARAMETER_VER200 p = ScanParameter(c.mode, 24, 1, 300, 200);
        const ScanResult r = RunScan(s, p);
        ASSERT_EQ(r.startJob, 0) << s.served.DriverLogText();
        ASSERT_EQ(r.pages.size(), 3 * c.pages.size()) << s.served.DriverLogText();
        for (size_t i = 0; i < r.pages.size(); ++i) {
            SCOPED_TRACE(i);
            const Kind kind = c.pages[i % c.pages.size()];
            const size_t size = kind == Kind::Visible ? 3 : 1;
            const std::vector<uint8_t>& got = r.pages[i].data;
            ASSERT_EQ(got.size(), size * p.PixelNum * 300);
            std::map<std::vector<uint8_t>, size_t> count;
            for (size_t at = 0; at + size <= got.size(); at += size)
                ++count[std::vector<uint8_t>(got.begin() + long(at), got.begin() + long(at + size))];
            const auto most = std::max_element(count.begin(), count.end(),
                                               [](const auto& a, const auto& b) { return a.second < b.second; });
            const std::vector<uint8_t> paper =
                kind == Kind::Visible  ? std::vector<uint8_t>(kPaperRgb, kPaperRgb + 3)
                : kind == Kind::Infrared ? std::vector<uint8_t>{kPaperGray}
                                         : std::vector<uint8_t>{uint8_t(255 - kPaperGray)};
            for (size_t k = 0; k < size; ++k) EXPECT_NEAR(int(most->first[k]), int(paper[k]), 2) << k;
        }
    }
}

/* The same over USB, through the model build's exports. */
TEST(OvrScanChannels, InfraredAndUltravioletPagesComeOverUsb) {
    vexo_test::TempDir dir;
    Scanner scanner(ChannelProfile());
    scanner.LoadFeeder(Sheets(1, 100));
    const ClientLines run = RunUsbClient(OVRDRV_USB_CLIENT, OVRDRV_UV_SO_PATH, scanner,
                                         {"start", "open", "dpi", "300", "scan", std::to_string(kWithBoth), "24",
                                          "1", "3", "close", "stop"},
                                         dir);
    ASSERT_EQ(run.status, 0) << run.Text();
    EXPECT_EQ(run.Step("scan"), (std::vector<std::string>{"scan", "0", "0", "0"})) << run.Text() << DriverLog(dir);
    const SCANPARAMETER_VER200 p = ScanParameter(kWithBoth, 24, 1, 300, 300);
    const Kind kinds[3] = {Kind::Visible, Kind::Infrared, Kind::Ultraviolet};
    for (unsigned n = 1; n <= 3; ++n) {
        SCOPED_TRACE(n);
        const std::vector<std::string> page = run.Step("page", n - 1);
        ASSERT_EQ(page.size(), 6u) << run.Text();
        EXPECT_EQ(page[2], "0");
        EXPECT_EQ(page[3], "0");
        const std::vector<uint8_t> expected = Expected(p, 300, 0, kinds[n - 1]);
        const std::string text = vexo_test::ReadFile(dir.file("client.txt." + std::to_string(n)));
        const std::vector<uint8_t> got(text.begin(), text.end());
        ASSERT_EQ(got.size(), expected.size()) << run.Text();
        EXPECT_TRUE(got == expected);
    }
}

/* The channel flags in the image-type word of the window (bytes 39 to 42,
 * big-endian): the job's window adds 1, 2 or 3 in its top byte for a scan
 * with infrared, ultraviolet or both; from the second page of the device
 * on, a channel page (even) gets the word 0x02000400 and a visible page
 * (odd) the channel bits 0x03000000 added. */
TEST(OvrScanChannels, TheWindowsCarryTheChannelBits) {
    struct Case {
        uint32_t mode;
        uint32_t first;
    };
    for (const Case c : {Case{kWithInfrared, 0x01000080}, Case{kWithUltraviolet, 0x02000080}, Case{kWithBoth, 0x03000080}}) {
        SCOPED_TRACE(testing::Message() << std::hex << c.mode);
        Session s(Link::Net, ChannelProfile());
        ASSERT_EQ(s.opened, 0);
        Load(s, Sheets(2, 100));
        const size_t mark = s.Mark();
        const ScanResult r = RunScan(s, ScanParameter(c.mode, 24, 1, 300, 300));
        ASSERT_EQ(r.startJob, 0) << s.served.DriverLogText();
        std::vector<uint32_t> words;
        for (const auto& e : s.Since(mark))
            if (e.block[0] == 0xE4 && e.dataOut.size() >= 43)
                words.push_back(uint32_t(e.dataOut[39]) << 24 | e.dataOut[40] << 16 | e.dataOut[41] << 8 | e.dataOut[42]);
        EXPECT_EQ(words, (std::vector<uint32_t>{c.first, 0x02000400, 0x03000080, 0x02000400}));
    }
}
