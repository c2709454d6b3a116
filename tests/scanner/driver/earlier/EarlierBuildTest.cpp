/* The earlier build of the driver interface library on its own model,
 * CRm120_DPI200with300X200 (product id 0x2D2A), behind the emulated scanner's
 * network front: what differs from the later build (control id, 32-bit
 * device count, capability bits, CCITT forms, NVM and general tags) and its
 * scans, pixel-exact against the emulator's page source. */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <regex>
#include <vector>

#include "ByteOrder.h"
#include "CScanner.h"
#include "DeviceOpen.h"
#include "ScanRun.h"
#include "dbg.h"

using namespace ovrdrv_test;
using vexo_emu::Side;

namespace {

constexpr uint32_t kGray = 2, kColor = 4;

/* The model's scanner sending raw pages (no JPEG transfer offered). */
Profile RawRm120(uint8_t duplexMode = 7) {
    Profile p = vexo_emu::gen2::Rm120Dpi200();
    p.inquiry[52] = uint8_t(p.inquiry[52] & ~0x10);
    p.inquiry[51] = uint8_t(p.inquiry[51] & ~0x01);
    p.duplexMode = duplexMode;
    return p;
}

}  // namespace

TEST(EarlierStart, TheControlIdIsTheLowHalfOfTheValueElseItsHighHalf) {
    vexo_test::TempDir dir;
    setenv("HOME", dir.path().c_str(), 1);
    setenv("VEXO_SYSROOT", dir.path().c_str(), 1);
    const struct {
        DWORD value;
        uint16_t id;
    } cases[] = {{0x12342345u, 0x2345}, {0x00002345u, 0x2345}, {0x12340000u, 0x1234}, {0, 0}};
    for (const auto& c : cases) {
        ASSERT_EQ(OvrInitializeDriver(c.value), 0);
        EXPECT_EQ(ovrdrv::CScannerManager::GetCtrlID(), c.id) << std::hex << c.value;
        EXPECT_EQ(OvrTerminateDriver(0), 0);
    }
    EXPECT_EQ(OvrTerminateDriver(0), 0);  // a stopped driver stops again
}

TEST(EarlierStart, ASecondStartKeepsTheBlocksHandedOutBefore) {
    Session s(Link::Net, RawRm120());
    ASSERT_EQ(s.opened, 0);
    DEVICEABILITY_VER200* ability = nullptr;
    ASSERT_EQ(OvrGetDeviceAbility(kApp, &s.handle, &ability), 0);
    ASSERT_EQ(OvrInitializeDriver(kApp), 0);
    EXPECT_EQ(ability->Size, 242);
    EXPECT_STREQ(ability->pModelName, "Rm120");
    EXPECT_EQ(OvrMemFree(kApp, ability), 0);
}

TEST(EarlierDevice, TheListNamesTheModelWithAThirtyTwoBitCount) {
    Session s(Link::Net, RawRm120());
    ASSERT_EQ(s.opened, 0);
    DEVLIST* list = nullptr;
    uint64_t count = ~0ull;  // the build writes its low 32 bits only
    ASSERT_EQ(OvrGetDeviceList(kApp, &list, reinterpret_cast<uint32_t*>(&count)), 0);
    EXPECT_EQ(count, 0xFFFFFFFF00000001ull);
    ASSERT_NE(list, nullptr);
    DEVLISTNODE* node = nullptr;  // the record is packed
    std::memcpy(&node, reinterpret_cast<const uint8_t*>(list) + offsetof(DEVLIST, pFirstNode), sizeof node);
    ASSERT_NE(node, nullptr);
    uint16_t vid = 0, pid = 0;
    std::memcpy(&vid, reinterpret_cast<const uint8_t*>(node) + offsetof(DEVLISTNODE, VID), 2);
    std::memcpy(&pid, reinterpret_cast<const uint8_t*>(node) + offsetof(DEVLISTNODE, PID), 2);
    EXPECT_EQ(vid, 0x0638);
    EXPECT_EQ(pid, 0x2D2A);
}

TEST(EarlierDevice, EitherOutputOfTheNetworkListMayBeLeftOut) {
    NetScanner net(RawRm120());
    uint32_t count = 0;
    ovrdrv::CNvkIO_DIRECTLINK::GetDeviceList(nullptr, &count);
    EXPECT_EQ(count, 1u);
    ovrdrv::OvraDrvDeviceInformation* records = nullptr;
    ovrdrv::CNvkIO_DIRECTLINK::GetDeviceList(&records, nullptr);
    ASSERT_NE(records, nullptr);
    EXPECT_EQ(records[0].Info.Address.Usb.wPID, 0x2D2A);
    delete[] records;
}

TEST(EarlierAbility, TheCapabilityBitsOfThisBuild) {
    struct Case {
        uint8_t byte91, byte101, byte78;
        uint32_t word0, word1;
    };
    /* Word 1: bit 15 from 91:0x40, bit 16 from 91:0x20 while 0x40 is clear
     * (the later build has them the other way round); word 0 bits 28 and 29:
     * the choice of byte 101 P 0x20, V 0x10 (the later build has none). */
    const Case cases[] = {
        {0x60, 0x00, 0, 1u << 15, 0}, {0x20, 0x00, 0, 1u << 16, 0}, {0x40, 0x00, 0, 1u << 15, 0},
        {0x00, 0x20, 0, 0, 1u << 28}, {0x00, 0x30, 0, 0, 1u << 29}, {0x00, 0x10, 9, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "91=" << int(c.byte91) << " 101=" << int(c.byte101));
        Profile p = RawRm120();
        std::memset(&p.inquiry[88], 0, 16);
        p.inquiry[89] = 0x10;  // the NVM is read at the start
        p.inquiry[91] = c.byte91;
        p.inquiry[101] = c.byte101;
        p.inquiry[78] = c.byte78;
        Session s(Link::Net, p);
        ASSERT_EQ(s.opened, 0);
        DEVICEABILITY_VER200* a = nullptr;
        ASSERT_EQ(OvrGetDeviceAbility(kApp, &s.handle, &a), 0);
        EXPECT_EQ(a->ScannerCapability1 & (3u << 15), c.word0);
        EXPECT_EQ(a->ScannerCapability0 & (3u << 28), c.word1);
        EXPECT_EQ(a->Reserved2[0], 0);  // bytes 133 and 134 stay 0 in this build
        EXPECT_EQ(a->Reserved2[1], 0);
    }
}

/* The slave block inside the inquiry data: present when byte 125 has bit
 * 0x80, at the big-endian offset in bytes 126-127; its length (low byte
 * first) says how many of its bytes count, at most 6; bytes 2-3 give the
 * slave optical resolution. */
TEST(EarlierAbility, TheSlaveResolutionComesFromTheBlockInTheInquiryData) {
    Session s(Link::Net, RawRm120());
    ASSERT_EQ(s.opened, 0);
    ovrdrv::CScanner* model = s.item()->pScanner;
    uint8_t base[ovrdrv::kInquirySize];
    model->GetInquiryData(base);
    const struct {
        uint8_t flag;
        uint16_t offset;
        std::vector<uint8_t> block;
        uint16_t slave;
    } cases[] = {
        {0x80, 0x0290, {0x06, 0x00, 0x01, 0x2C}, 300},
        {0x80, 0x0290, {0x04, 0x00, 0x01, 0x2C}, 300},
        {0x80, 0x0290, {0x02, 0x00, 0x01, 0x2C}, 0},
        {0x80, 0x0290, {0x01, 0x00, 0x01, 0x2C}, 0},
        {0x80, 0x0290, {0x00, 0x00, 0x01, 0x2C}, 0},
        {0x80, 0x0290, {0x00, 0x06, 0x01, 0x2C}, 300},  // 0x0600 bytes: six of them
        {0x80, 0x0290, {0x00, 0x02, 0x01, 0x2C}, 300},  // 0x0200
        {0x80, 0x0391, {0x07, 0x00, 0x02, 0x58}, 600},
        {0x00, 0x0290, {0x06, 0x00, 0x01, 0x2C}, 0},
        {0x80, 1151, {0x06, 0x00, 0x01, 0x2C}, 300},  // its six bytes end the record
        {0x80, 1152, {0x06, 0x00, 0x01, 0x2C}, 0},    // the sixth lies past it
        {0x80, 1155, {0x02, 0x00}, 0},                // only the length word inside
        {0x80, 1156, {0x06}, 0},                      // the length word past the end
        {0x80, 0xFFFF, {}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << "125=" << int(c.flag) << " at " << c.offset << " block "
                                        << testing::PrintToString(c.block));
        uint8_t q[ovrdrv::kInquirySize];
        std::memcpy(q, base, sizeof q);
        q[125] = uint8_t((q[125] & 0x7F) | c.flag);
        q[126] = uint8_t(c.offset >> 8);
        q[127] = uint8_t(c.offset);
        q[3] = uint8_t(sizeof q >> 8);  // the whole record taken, so that the last cases reach its end
        q[4] = uint8_t(sizeof q);
        std::memset(q + 900, 0, 7);  // the profile's own block
        if (c.offset < sizeof q) {
            std::memset(q + c.offset, 0xFF, std::min<size_t>(8, sizeof q - c.offset));
            std::memcpy(q + c.offset, c.block.data(), c.block.size());
        }
        ASSERT_TRUE(model->SetInquiryData(q));
        DEVICEABILITY_VER200* a = nullptr;
        ASSERT_EQ(OvrGetDeviceAbility(kApp, &s.handle, &a), 0);
        EXPECT_EQ(+a->SlaveOpticalRes, c.slave);
        EXPECT_EQ(a->ScannerCapability3 & 0xFCu, 0u) << "no bits from a seventh byte in this build";
        for (char* p : {a->pVendorName, a->pModelName, a->pFWVersion, a->pPortType, a->pPortAddress}) OvrMemFree(kApp, p);
        OvrMemFree(kApp, a);
    }
}

TEST(EarlierCheck, CcittFormsAreUnknownScanModes) {
    Profile p = RawRm120();
    p.inquiry[51] = uint8_t(p.inquiry[51] | 0x3E);  // every CCITT ability bit
    Session s(Link::Net, p);
    ASSERT_EQ(s.opened, 0);
    for (uint32_t mode : {0x0B000000u, 0x0C000003u, 0x0D000005u}) {
        SCANPARAMETER_VER200 sp = ScanParameter(mode, 1, 1, 300, 300);
        EXPECT_EQ(OvrSetParameter(kApp, &s.handle, &sp), -2005) << std::hex << mode;
    }
    EXPECT_NE(s.served.DriverLogText().find("Check Scan Parameter error = Unknown scan mode"), std::string::npos);
    SCANPARAMETER_VER200 gray = ScanParameter(kGray, 8, 1, 300, 300);
    EXPECT_EQ(OvrSetParameter(kApp, &s.handle, &gray), 0);
}

TEST(EarlierNvm, TagTwentyTwoIsRefusedOnBothExports) {
    Session s(Link::Net, RawRm120());
    ASSERT_EQ(s.opened, 0);
    void* data = nullptr;
    EXPECT_EQ(OvrReadNVMData(kApp, &s.handle, &data, 22, nullptr), -2005);
    uint8_t value = 1;
    EXPECT_EQ(OvrWriteNVMData(kApp, &s.handle, 22, 1, &value, 1), -2005);
    EXPECT_NE(s.served.DriverLogText().find("Unknow Tag."), std::string::npos);
    EXPECT_EQ(OvrReadNVMData(kApp, &s.handle, &data, 21, nullptr), 0);
}

TEST(EarlierGeneral, TheLaterBuildsOwnTagsSucceedWithoutTransfer) {
    Session s(Link::Net, RawRm120());
    ASSERT_EQ(s.opened, 0);
    const size_t mark = s.Mark();
    uint8_t data[16];
    std::memset(data, 0xAA, sizeof data);
    EXPECT_EQ(OvrGeneralOperation(kApp, &s.handle, 1, 35, 6, 16, data), 0);
    for (uint8_t b : data) EXPECT_EQ(b, 0);
    EXPECT_EQ(OvrGeneralOperation(kApp, &s.handle, 2, 0x4016, 6, 16, data), 0);
    EXPECT_TRUE(s.Since(mark).empty());
}

TEST(EarlierGeneral, TheTableRecordGoesOutInItsShortFormForEveryValue) {
    Session s(Link::Net, RawRm120());
    ASSERT_EQ(s.opened, 0);
    /* A first value inside 4001..4100 (the later build's long form), and
     * one outside. */
    for (uint16_t value : {uint16_t(4050), uint16_t(12)}) {
        SCOPED_TRACE(value);
        uint8_t record[260] = {};
        std::memcpy(record, &value, 2);
        const size_t mark = s.Mark();
        ASSERT_EQ(OvrGeneralOperation(kApp, &s.handle, 2, 0x400D, 6, 260, record), 0);
        const auto sent = s.Since(mark);
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(Code(sent[0]), 0xE2);
        ASSERT_EQ(sent[0].dataOut.size(), 265u);
        EXPECT_EQ(ovrdrv::Be16(&sent[0].dataOut[3]), 265u);
        EXPECT_EQ(ovrdrv::Be16(&sent[0].dataOut[5]), value);  // turned to device order
    }
}

/* Tag 0x400E: bytes 3 to 6 stay 0 and the pairs of 32-bit values go out
 * as the caller gave them; without bit 7 of inquiry byte 97, or with fewer
 * bytes than the pairs need, the write is refused. */
TEST(EarlierGeneral, ThePairsTagGoesOutWithoutLengthAndInTheCallersOrder) {
    uint8_t data[2 + 16] = {5, 2};
    for (int i = 0; i < 16; ++i) data[2 + i] = uint8_t(0x10 + i);
    {
        Profile withPairs = RawRm120();
        withPairs.inquiry[97] = uint8_t(withPairs.inquiry[97] | 0x80);
        Session s(Link::Net, withPairs);
        ASSERT_EQ(s.opened, 0);
        const size_t mark = s.Mark();
        ASSERT_EQ(OvrGeneralOperation(kApp, &s.handle, 2, 0x400E, 6, sizeof data, data), 0);
        const auto sent = s.Since(mark);
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(Code(sent[0]), 0x8C);
        std::vector<uint8_t> want = {0, 0, 1, 0, 0, 0, 0, 5, 2};
        want.insert(want.end(), data + 2, data + sizeof data);
        EXPECT_EQ(sent[0].dataOut, want);
        EXPECT_EQ(OvrGeneralOperation(kApp, &s.handle, 2, 0x400E, 6, sizeof data - 1, data), -2005);
    }
    Profile without = RawRm120();
    without.inquiry[97] = uint8_t(without.inquiry[97] & ~0x80);
    Session s(Link::Net, without);
    ASSERT_EQ(s.opened, 0);
    EXPECT_EQ(OvrGeneralOperation(kApp, &s.handle, 2, 0x400E, 6, sizeof data, data), -2005);
}

namespace {

/* A transport whose device never answers: its I/O lock cannot be taken. */
class DeadIo : public ovrdrv::IoObject {
public:
    bool CheckDevice() override { return false; }
    bool InitializeDevice(const ovrdrv::OvraDrvDeviceInformation*) override {
        dwStatus = -2003;
        return false;
    }
    bool TerminateDevice() override { return true; }
    bool DoIo(uint8_t*, uint8_t*, uint32_t, uint32_t) override { return false; }
    bool GetButtonStatus(uint8_t*) override { return false; }

protected:
    bool SendCommandBlock(const uint8_t*) override { return false; }
    bool ReadData(uint8_t*, uint32_t) override { return false; }
    bool WriteData(const uint8_t*, uint32_t) override { return false; }
};

}  // namespace

/* The per-device start raises a failed I/O lock and a refused date stamp
 * as the item's failure, with the transport's status: the device start
 * then reports that status without closing the device. */
TEST(EarlierStart, ALockOrADateStampThatFailsIsRaisedWithTheTransportsStatus) {
    {
        Session s(Link::Net, RawRm120());
        ASSERT_EQ(s.opened, 0);
        ovrdrv::CScannerManagerScannerItem* item = s.item();
        DeadIo dead;
        ovrdrv::IoObject* io = item->pIo;
        item->pIo = &dead;
        EXPECT_THROW(ovrdrv::InternalInitializeScanner(item), ovrdrv::ItemFailed);
        EXPECT_EQ(item->dwStatus, -2003);
        item->pIo = io;
    }
    Served served(Link::Net, RawRm120());
    ASSERT_NE(RawRm120().inquiry[125] & 0x04, 0);  // the scanner takes the date stamp
    served.server()->WithScanner([](Scanner& sc) {
        sc.AddFault(vexo_emu::ParseFault("check:3,44,01@op=AA/00A8"));
        return 0;
    });
    ovrdrv::pTransportTable = TransportTable(Link::Net);
    ASSERT_EQ(OvrInitializeDriver(kApp), 0);
    int handle = 0;
    EXPECT_EQ(OvrInitializeDevice(kApp, nullptr, &handle), -3003);
    const std::string log = served.DriverLogText();
    EXPECT_NE(log.find("=> OvrInitializeDevice"), std::string::npos) << log;
    EXPECT_EQ(log.find("=> OvrTerminateDevice"), std::string::npos) << log;
    /* The fault was the first date stamp only: the next start opens. */
    EXPECT_EQ(OvrInitializeDevice(kApp, nullptr, &handle), 0);
    EXPECT_EQ(OvrTerminateDriver(kApp), 0);
    ovrdrv::pTransportTable = ovrdrv::IoObjects;
}

/* The model takes version-2 records only, at most 1157 bytes of them; a
 * record it refuses fails the device start with the check code (the
 * transport reported no error of its own). */
TEST(EarlierStart, AnInquiryRecordOfAnotherVersionFailsTheOpenWithTheCheckCode) {
    {
        Session s(Link::Net, RawRm120());
        ASSERT_EQ(s.opened, 0);
        ovrdrv::CScanner* model = s.item()->pScanner;
        uint8_t q[ovrdrv::kInquirySize + 64];
        std::memset(q, 0x5A, sizeof q);
        q[2] = 2;
        q[3] = 0x07;  // 2000 bytes
        q[4] = 0xD0;
        ASSERT_TRUE(model->SetInquiryData(q));
        uint8_t kept[ovrdrv::kInquirySize];
        model->GetInquiryData(kept);
        EXPECT_EQ(std::count(kept, kept + sizeof kept, 0x5A), ptrdiff_t(sizeof kept - 3));
        q[2] = 1;
        q[10] = 0x11;
        EXPECT_FALSE(model->SetInquiryData(q));
        model->GetInquiryData(kept);
        EXPECT_EQ(kept[2], 2);
        EXPECT_EQ(kept[10], 0x5A);
    }
    Profile p = RawRm120();
    p.inquiry[2] = 1;
    Session s(Link::Net, p);
    EXPECT_EQ(s.opened, -2005) << s.served.DriverLogText();
    EXPECT_NE(s.served.DriverLogText().find("Error , not support inquiry version: 1"), std::string::npos);
}

TEST(EarlierGeneral, EachOperationLogsItsTagInDecimalAndItsOwnLine) {
    Session s(Link::Net, RawRm120());
    ASSERT_EQ(s.opened, 0);
    uint8_t flag = 0xAA;
    ASSERT_EQ(OvrGeneralOperation(kApp, &s.handle, 1, 20, 6, 1, &flag), 0);
    uint8_t none[2] = {};
    ASSERT_EQ(OvrGeneralOperation(kApp, &s.handle, 2, 0x4016, 0x26, 2, none), 0);
    const std::string log = s.served.DriverLogText();
    EXPECT_NE(log.find("  Operation=Read, Tag=20, DataType=6 , Data Count=1"), std::string::npos) << log;
    EXPECT_NE(log.find("GeneralRead:Tag 20,DataType 6, Count1"), std::string::npos);
    /* The write logs its call before it looks at the tag. */
    EXPECT_NE(log.find("  Operation=Write, Tag=16406, DataType=26 , Data Count=2"), std::string::npos);
    EXPECT_NE(log.find("GeneralSend:Tag 16406,DataType 38, Count2"), std::string::npos);
    EXPECT_EQ(log.find("Tag=20(0x14)"), std::string::npos);
}

TEST(EarlierScan, SimplexSheetsArrivePixelExact) {
    for (uint32_t mode : {kGray, kColor}) {
        SCOPED_TRACE(mode);
        Session s(Link::Net, RawRm120());
        ASSERT_EQ(s.opened, 0);
        Load(s, Sheets(2));
        const SCANPARAMETER_VER200 p = ScanParameter(mode, mode == kGray ? 8 : 24, 1, 300, 300);
        const ScanResult r = RunScan(s, p);
        ASSERT_EQ(r.startJob, 0);
        ASSERT_EQ(r.pages.size(), 2u) << s.served.DriverLogText();
        const vexo_emu::PageGeometry g = Geometry(p, 300);
        for (unsigned i = 0; i < 2; ++i) {
            EXPECT_EQ(r.pages[i].stop, 0);
            EXPECT_TRUE(r.pages[i].data == ExpectedSide(g, i, Side::Front)) << "page " << i;
        }
    }
}

/* A JBIG page goes to the caller as the scanner sent it, not wrapped as a
 * JFIF file, with the page's height in bytes 8 to 11 of its header. */
TEST(EarlierScan, AJbigPageIsDeliveredUnwrappedWithItsHeight) {
    Profile p = RawRm120();
    p.inquiry[52] = uint8_t(p.inquiry[52] | 0x20);  // JBIG line art (mode ability 0x2000)
    Session s(Link::Net, p);
    ASSERT_EQ(s.opened, 0);
    Load(s, Sheets(1));
    SCANPARAMETER_VER200 sp = ScanParameter(0x7000000, 1, 1, 300, 300);
    sp.Width = sp.PixelNum = 304;  // whole bytes, on the line-art boundary
    sp.BytesPerLine = 38;
    const ScanResult r = RunScan(s, sp);
    ASSERT_EQ(r.setParameter, 0);
    ASSERT_EQ(r.startJob, 0) << s.served.DriverLogText();
    ASSERT_EQ(r.pages.size(), 1u) << s.served.DriverLogText();
    std::vector<uint8_t> expected = ExpectedSide(Geometry(sp, 300), 0, Side::Front);
    ASSERT_GE(expected.size(), 12u);
    ovrdrv::PutBe32(expected.data() + 8, 300);
    EXPECT_EQ(r.pages[0].data.size(), expected.size());
    EXPECT_TRUE(r.pages[0].data == expected);
}

class EarlierDuplex : public ::testing::TestWithParam<int> {};

/* The model's own duplex style (front and rear blocks by turns) and the
 * other transfer modes the scanner may answer. */
TEST_P(EarlierDuplex, BothSidesOfEverySheetArriveFrontFirst) {
    Session s(Link::Net, RawRm120(uint8_t(GetParam())));
    ASSERT_EQ(s.opened, 0);
    /* Modes 1 and 3 fill a side's last interleave unit (16 lines): their
     * page is a whole number of units. */
    const uint32_t lines = GetParam() == 1 || GetParam() == 3 ? 336 : 300;
    Load(s, Sheets(2, lines / 3));
    const SCANPARAMETER_VER200 p = ScanParameter(kColor, 24, 4, lines, 300);
    const ScanResult r = RunScan(s, p);
    ASSERT_EQ(r.startJob, 0);
    ASSERT_EQ(r.pages.size(), 4u) << s.served.DriverLogText();
    const vexo_emu::PageGeometry g = Geometry(p, lines);
    for (unsigned i = 0; i < 4; ++i) {
        EXPECT_EQ(r.pages[i].stop, 0) << "page " << i;
        EXPECT_TRUE(r.pages[i].data == ExpectedSide(g, i / 2, i % 2 ? Side::Rear : Side::Front)) << "page " << i;
    }
    EXPECT_EQ(r.stopJob, 0);
}

INSTANTIATE_TEST_SUITE_P(Modes, EarlierDuplex, ::testing::Values(0, 1, 2, 3, 4, 5, 6, 7));

/* At debug level 3 the plain duplex thread (bare rear bytes, duplex mode 0)
 * dumps each stage's output of every page and side into a raw file of its
 * own in the debug folder. The rear IO pipe of this plan (a stage chain on
 * both sides) logs both of its limits as numbers. */
TEST(EarlierScan, ThePlainDuplexThreadDumpsEachStagePerPageAndSide) {
    Session s(Link::Net, RawRm120(0));
    ASSERT_EQ(s.opened, 0);
    Load(s, Sheets(2));
    const uint32_t level = ovrshared::gdwDebugLevel;
    ovrshared::gdwDebugLevel = 3;
    const SCANPARAMETER_VER200 p = ScanParameter(kGray, 8, 4, 200, 200);
    const ScanResult r = RunScan(s, p);
    ovrshared::gdwDebugLevel = level;
    ASSERT_EQ(r.startJob, 0);
    ASSERT_EQ(r.pages.size(), 4u) << s.served.DriverLogText();
    const std::string log = s.served.DriverLogText();
    EXPECT_TRUE(std::regex_search(log, std::regex(" - Thread plan number = 5\r?\n"))) << log;
    EXPECT_TRUE(std::regex_search(log, std::regex(" :   Allocate Rear IO pipe \\(size: [0-9]+-[0-9]+\\) \r?\n"))) << log;
    const std::string folder = s.served.dir().file("log/");
    for (const char* side : {"Front", "Rear"})
        for (int page = 1; page <= 3; ++page) {
            const std::string file = folder + "OvrDrv-IPRaw" + side + "00-00" + std::to_string(page) + ".raw";
            EXPECT_EQ(std::filesystem::exists(file), page <= 2) << file;
            if (page <= 2 && std::filesystem::exists(file)) EXPECT_GT(std::filesystem::file_size(file), 0u) << file;
        }
}

TEST(EarlierScan, TwoHundredDpiIsScannedAtThreeHundredByTwoHundredAndScaled) {
    Session s(Link::Net, RawRm120());
    ASSERT_EQ(s.opened, 0);
    Load(s, Sheets(1));
    const size_t mark = s.Mark();
    const SCANPARAMETER_VER200 p = ScanParameter(kGray, 8, 1, 200, 200);
    const ScanResult r = RunScan(s, p);
    ASSERT_EQ(r.startJob, 0);
    ASSERT_EQ(r.pages.size(), 1u);
    EXPECT_EQ(r.pages[0].data.size(), size_t(p.BytesPerLine) * p.LineNum);
    bool window = false;
    for (const auto& e : s.Since(mark)) {
        if (e.block[0] != 0xE4 || e.dataOut.size() < 96) continue;
        window = true;
        EXPECT_EQ(ovrdrv::Be16(&e.dataOut[23]), 300u);  // XRes
        EXPECT_EQ(ovrdrv::Be16(&e.dataOut[25]), 200u);  // YRes
    }
    EXPECT_TRUE(window);
}
