/* The commands that set a job up, read from the emulator's command log: the
 * reservation, the paper check and the duplex layout of the job start, the
 * hardware image-processing blocks of each side, the overscan values and
 * the quantisation tables by resolution that the IO thread sends before the
 * first page. */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "CScanner.h"
#include "OvrJFIFWriter.h"
#include "ScanRun.h"

using namespace ovrdrv;
using namespace ovrdrv_test;
using vexo_emu::gen2::LogEntry;

namespace {

constexpr uint8_t kReserve = 0xE6, kRelease = 0xE7, kWindow = 0xE4, kMediaCheck = 0xE8, kRead = 0xA8, kSend = 0xAA;
constexpr uint32_t kGray = 2;

std::vector<LogEntry> Sent(const std::vector<LogEntry>& log, uint16_t code) {
    std::vector<LogEntry> out;
    for (const LogEntry& e : log)
        if (e.block[0] == kSend && Code(e) == code) out.push_back(e);
    return out;
}

size_t IndexOf(const std::vector<LogEntry>& log, uint8_t op, uint16_t code = 0xFFFF) {
    for (size_t i = 0; i < log.size(); ++i)
        if (log[i].block[0] == op && (code == 0xFFFF || Code(log[i]) == code)) return i;
    return log.size();
}

/* The hardware image-processing block of a side, by the device's layout. */
std::vector<uint8_t> HWBlock(const HWIMAGEPROCPARAMETER_VER200& r, uint16_t side) {
    std::vector<uint8_t> b(68, 0);
    b[2] = 0x64;
    b[3] = 68;
    b[4] = uint8_t(side);
    b[5] = uint8_t(side >> 8);
    const uint8_t flags[11] = {r.AutoColor, r.BlurLevel,     r.SharpenLevel, r.RemoveBG,        r.BlankDetect, r.Hori_MagSwitch,
                               r.Ver_MagSwitch, r.WatermarkSwitch, r.ImageMode, r.AutoOrientation, r.CropDeskew};
    std::memcpy(&b[6], flags, 11);
    const uint16_t margins[4] = {r.CropDeskewMarginBottom, r.CropDeskewMarginRight, r.CropDeskewMarginTop,
                                 r.CropDeskewMarginLeft};
    for (int i = 0; i < 4; ++i) {
        b[17 + 2 * i] = uint8_t(margins[i] >> 8);
        b[18 + 2 * i] = uint8_t(margins[i]);
    }
    b[25] = r.Rotate;
    for (int i = 0; i < 4; ++i) {
        b[26 + i] = uint8_t(r.ImageWidthResize >> (24 - 8 * i));
        b[30 + i] = uint8_t(r.ImageHeightResize >> (24 - 8 * i));
    }
    const uint8_t tail[6] = {r.CropBgPaddingR, r.CropBgPaddingG, r.CropBgPaddingB, r.EraseVerticalLine, r.Descreen,
                             r.ColorMatrix};
    std::memcpy(&b[34], tail, 6);
    return b;
}

/* Settings that keep the page's geometry. */
HWIMAGEPROCPARAMETER_VER200 HW(uint8_t sharpen) {
    HWIMAGEPROCPARAMETER_VER200 r = {};
    r.Version = 200;
    r.Size = sizeof r;
    r.BlurLevel = 1;
    r.SharpenLevel = sharpen;
    r.RemoveBG = 3;
    r.BlankDetect = 4;
    r.Hori_MagSwitch = 5;
    r.Ver_MagSwitch = 6;
    r.WatermarkSwitch = 7;
    r.ImageMode = 8;
    r.CropDeskewMarginBottom = 0x8005;
    r.CropDeskewMarginRight = 0x0003;
    r.CropDeskewMarginTop = 0x0102;
    r.CropDeskewMarginLeft = 0x807F;
    r.CropBgPaddingR = 9;
    r.CropBgPaddingG = 10;
    r.CropBgPaddingB = 11;
    r.EraseVerticalLine = 12;
    r.Descreen = 13;
    r.ColorMatrix = 14;
    return r;
}

}  // namespace

/* The job start: the unit released and reserved first (link 2), the feeder
 * checked for paper on a feeder path only, the duplex layout read after the
 * window on a duplex job only. */
TEST(OvrScanSetUp, ReservationPaperCheckAndDuplexLayout) {
    Profile profile = RawProfile(4);
    profile.inquiry[62] = 600 >> 8;  // the flatbed's motor resolution
    profile.inquiry[63] = 600 & 0xFF;
    Session s(Link::Net, profile);
    ASSERT_EQ(s.opened, 0);
    for (const uint16_t method : {0, 1, 4, 5}) {
        SCOPED_TRACE(method);
        Load(s, Sheets(1));
        const size_t mark = s.Mark();
        const ScanResult r = RunScan(s, ScanParameter(kGray, 8, method));
        ASSERT_FALSE(r.pages.empty()) << s.served.DriverLogText();
        EXPECT_EQ(r.pages[0].stop, 0);
        const std::vector<LogEntry> log = s.Since(mark);
        ASSERT_FALSE(log.empty());
        /* OvrStartJob sends the hardware block that switches the chip off;
         * the job ends what an earlier job left (the job's release) and
         * reserves. */
        const size_t reserve = IndexOf(log, kReserve);
        ASSERT_LT(reserve, log.size());
        ASSERT_GT(reserve, 0u);
        EXPECT_EQ(log[reserve].block[11], 2);
        EXPECT_EQ(log[reserve - 1].block[0], kRelease);
        EXPECT_EQ(log[reserve - 1].block[11], 2);
        for (size_t i = 0; i + 1 < reserve; ++i) EXPECT_EQ(Code(log[i]), 0x98) << i;
        const size_t check = IndexOf(log, kMediaCheck), window = IndexOf(log, kWindow);
        const bool feeder = method != 0;
        EXPECT_EQ(check < window, feeder);
        if (feeder) {
            EXPECT_EQ(log[check].block[9], 0);
            EXPECT_EQ(log[check].block[10], 5);
        }
        const size_t layout = IndexOf(log, kRead, 0xB2);
        EXPECT_EQ(layout < log.size(), method == 4);
        if (method == 4) {
            EXPECT_GT(layout, window);
            EXPECT_EQ(log[layout].block[10], 7);  // seven bytes
        }
    }
}

/* The hardware image-processing blocks (data type 0x98): one with the
 * front's settings, two on a duplex job whose sides differ (front first),
 * one with the rear's on a rear-only job; none when nothing was set after
 * OvrStartJob, which switches the chip off with an empty block. */
TEST(OvrScanSetUp, HardwareImageProcessingBlocksBySide) {
    const HWIMAGEPROCPARAMETER_VER200 a = HW(2), b = HW(9), none = {};
    struct Set {
        int side;
        HWIMAGEPROCPARAMETER_VER200 record;
    };
    struct Block {
        uint16_t side;
        HWIMAGEPROCPARAMETER_VER200 record;
    };
    struct Case {
        const char* name;
        uint16_t method;
        std::vector<Set> sets;
        std::vector<Block> blocks;
    };
    const Case cases[] = {
        {"nothing set", 4, {}, {}},
        {"both sides alike, duplex", 4, {{0, a}}, {{0, a}}},
        {"front and rear apart, duplex", 4, {{1, a}, {2, b}}, {{0, a}, {1, b}}},
        {"front and rear apart, front only", 1, {{1, a}, {2, b}}, {{0, a}}},
        {"front and rear apart, rear only", 5, {{1, a}, {2, b}}, {{1, b}}},
        {"the rear alone, duplex", 4, {{2, b}}, {{0, none}, {1, b}}},
    };
    Session s(Link::Net, RawProfile(4));
    ASSERT_EQ(s.opened, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Load(s, Sheets(1));
        const size_t before = s.Mark();
        size_t mark = 0;
        ScanPlan plan;
        plan.afterStartJob = [&] {
            mark = s.Mark();
            for (const Set& set : c.sets) {
                HWIMAGEPROCPARAMETER_VER200 r = set.record;
                ASSERT_EQ(OvrSetHWProcess(kApp, &s.handle, &r, set.side), 0);
            }
        };
        const ScanResult r = RunScan(s, ScanParameter(kGray, 8, c.method), plan);
        ASSERT_FALSE(r.pages.empty()) << s.served.DriverLogText();
        const std::vector<LogEntry> start = Sent(s.Since(before), 0x98);
        ASSERT_FALSE(start.empty());
        std::vector<uint8_t> off(68, 0);
        off[2] = 100;
        off[3] = 68;
        EXPECT_EQ(start[0].dataOut, off) << "OvrStartJob switches the chip off";
        const std::vector<LogEntry> sent = Sent(s.Since(mark), 0x98);
        ASSERT_EQ(sent.size(), c.blocks.size());
        for (size_t i = 0; i < sent.size(); ++i)
            EXPECT_EQ(sent[i].dataOut, HWBlock(c.blocks[i].record, c.blocks[i].side)) << "block " << i;
    }
}

/* The overscan values of a feeder job (data types 0x95, bottom and right,
 * and 0x96, top and left): the first value only with inquiry byte 91 bit
 * 0, the second only with bit 1, each as its low 15 bits; flag 0 is the
 * first value's bit 15, flag 1 says that the signs of the two differ. */
TEST(OvrScanSetUp, OverscanValuesByTheInquiryBits) {
    struct Case {
        uint8_t byte91;
        uint16_t method;
        uint16_t bottom, right, top, left;
        std::vector<uint8_t> b95, b96;  // empty: not sent
    };
    const Case cases[] = {
        {0x03, 1, 0x8005, 0x0003, 0x0102, 0x807F,
         {0, 0, 1, 10, 0, 3, 0x00, 0x05, 0x00, 0x03}, {0, 0, 1, 10, 0, 2, 0x01, 0x02, 0x00, 0x7F}},
        {0x03, 1, 0x8005, 0x8003, 0x0102, 0x0004,
         {0, 0, 1, 10, 0, 1, 0x00, 0x05, 0x00, 0x03}, {0, 0, 1, 10, 0, 0, 0x01, 0x02, 0x00, 0x04}},
        {0x01, 1, 0x8005, 0x0003, 0x0102, 0x807F,
         {0, 0, 1, 10, 0, 1, 0x00, 0x05, 0, 0}, {0, 0, 1, 10, 0, 0, 0x01, 0x02, 0, 0}},
        {0x02, 1, 0x8005, 0x0003, 0x0102, 0x807F,
         {0, 0, 1, 10, 0, 2, 0, 0, 0x00, 0x03}, {0, 0, 1, 10, 0, 2, 0, 0, 0x00, 0x7F}},
        {0xFC, 1, 0x8005, 0x0003, 0x0102, 0x807F, {}, {}},
        {0x03, 0, 0x8005, 0x0003, 0x0102, 0x807F, {}, {}},
    };
    Profile profile = RawProfile(4);
    profile.inquiry[62] = 600 >> 8;  // the flatbed's motor resolution
    profile.inquiry[63] = 600 & 0xFF;
    Session s(Link::Net, profile);
    ASSERT_EQ(s.opened, 0);
    CScanner* model = s.item()->pScanner;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "byte 91 " << int(c.byte91) << ", method " << c.method);
        uint8_t q[kInquirySize], ext[kInquiryExtSize];
        model->GetInquiryData(q);
        model->GetInquiryDataEAT(ext);
        q[91] = c.byte91;
        ASSERT_TRUE(model->SetInquiryData(q, ext));
        Load(s, Sheets(1));
        SCANPARAMETER_VER200 p = ScanParameter(kGray, 8, c.method);
        p.TuneScanLengthBottom = c.bottom;
        p.TuneScanLengthRight = c.right;
        p.TuneScanLengthTop = c.top;
        p.TuneScanLengthLeft = c.left;
        const size_t mark = s.Mark();
        const ScanResult r = RunScan(s, p);
        ASSERT_FALSE(r.pages.empty()) << s.served.DriverLogText();
        const std::vector<LogEntry> log = s.Since(mark);
        const std::vector<LogEntry> b95 = Sent(log, 0x95), b96 = Sent(log, 0x96);
        ASSERT_EQ(b95.size(), c.b95.empty() ? 0u : 1u);
        ASSERT_EQ(b96.size(), c.b96.empty() ? 0u : 1u);
        if (!c.b95.empty()) EXPECT_EQ(b95[0].dataOut, c.b95);
        if (!c.b96.empty()) EXPECT_EQ(b96[0].dataOut, c.b96);
    }
}

/* The quantisation tables the driver sends for a JPEG scan (data type 0x8B,
 * 132 bytes) are those of a document size that follows the horizontal
 * resolution: 2 up to 100 dpi, 3 up to 300, 5 up to 500, 8 above. A model
 * that keeps every resolution asks for JPEG as the caller does. */
TEST(OvrScanSetUp, QuantisationTablesFollowTheResolution) {
    Session s(Link::Net, vexo_emu::gen2::SentrelD110());
    ASSERT_EQ(s.opened, 0);
    CScannerManagerScannerItem* item = s.item();
    CScanner* own = item->pScanner;
    CScanner plain;
    uint8_t q[kInquirySize], ext[kInquiryExtSize];
    own->GetInquiryData(q);
    own->GetInquiryDataEAT(ext);
    ASSERT_TRUE(plain.SetInquiryData(q, ext));
    item->pScanner = &plain;
    struct Restore {
        CScannerManagerScannerItem* item;
        CScanner* model;
        ~Restore() { item->pScanner = model; }
    } restore{item, own};
    struct Case {
        uint16_t dpi;
        int size;
    };
    for (const Case c : {Case{100, 2}, Case{101, 3}, Case{300, 3}, Case{301, 5}, Case{500, 5}, Case{501, 8}}) {
        SCOPED_TRACE(c.dpi);
        /* A large document, whose tables tell the sizes apart, on a short sheet. */
        Load(s, Sheets(1, 20));
        SCANPARAMETER_VER200 p = ScanParameter(0x04000004, 24, 1, 6000, c.dpi);
        p.PixelNum = 4000;
        p.BytesPerLine = 3 * p.PixelNum;
        p.Width = p.PixelNum * 300u / c.dpi;
        p.Compression = 132;
        /* The 0x8B block of each document size, for this page. */
        auto tables = [&p](int size) {
            uint8_t luma[64], chroma[64];
            EXPECT_EQ(ovrshared::OvrJFIFGetQuantTb(size, 3, 1, int(p.PixelNum), int(p.LineNum), luma, chroma), 1);
            std::vector<uint8_t> block = {0, 0, 1, 132};
            block.insert(block.end(), luma, luma + 64);
            block.insert(block.end(), chroma, chroma + 64);
            return block;
        };
        const std::vector<uint8_t> block = tables(c.size);
        for (const int other : {2, 3, 5, 8})
            if (other != c.size) EXPECT_NE(tables(other), block) << "size " << other << " gives the same tables";
        const size_t mark = s.Mark();
        const ScanResult r = RunScan(s, p);
        ASSERT_FALSE(r.pages.empty()) << s.served.DriverLogText();
        const std::vector<LogEntry> sent = Sent(s.Since(mark), 0x8B);
        ASSERT_EQ(sent.size(), 1u) << s.served.DriverLogText();
        EXPECT_EQ(sent[0].dataOut, block);
    }
}
