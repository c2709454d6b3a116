/* The questions about the page and the paper path over the network link:
 * the sensors (which ones exist, which answer they give, which command they
 * send), the release of the paper (its record, and the catch that only some
 * devices offer) and the page's image information with the device's image
 * type turned into a scan mode. The expected bytes and commands come from
 * the emulator's command log. */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "CScanner.h"
#include "ExportSession.h"
#include "ScanRun.h"

using namespace ovrdrv;
using namespace ovrdrv_test;
using vexo_emu::gen2::LogEntry;

namespace {

constexpr uint8_t kSenseCommand = 0xE3, kMediaCheckCommand = 0xE8, kSendCommand = 0xAA;
constexpr uint8_t kUntouched = 0xEE;

Profile WithDeviceType(uint16_t type) {
    Profile p = vexo_emu::gen2::SentrelD110();
    p.inquiry[54] = uint8_t(type >> 8);
    p.inquiry[55] = uint8_t(type);
    p.feederStatusBits = 0x84;
    p.selectionNumber = 5;
    return p;
}

/* The device's inquiry record with one byte changed, as the model keeps it. */
void SetInquiryByte(Session& s, size_t at, uint8_t value) {
    CScanner* model = s.item()->pScanner;
    uint8_t q[kInquirySize], ext[kInquiryExtSize];
    model->GetInquiryData(q);
    model->GetInquiryDataEAT(ext);
    q[at] = value;
    ASSERT_TRUE(model->SetInquiryData(q, ext));
}

struct SensorAnswer {
    long result = 0;
    int byte = kUntouched;
    std::vector<LogEntry> commands;
};

SensorAnswer Ask(Session& s, long sensor, int itemType) {
    SensorAnswer a;
    const size_t mark = s.Mark();
    uint8_t byte = kUntouched;
    a.result = OvrSensorStatus(kApp, &s.handle, &sensor, &byte, itemType);
    a.byte = byte;
    a.commands = s.Since(mark);
    return a;
}

}  // namespace

/* Sensor 0 is the feeder (item type 0 its paper bit, 1 its whole status
 * byte), sensor 1 the sense data, sensor 2 the panel's selection (item
 * type 0 only); everything else is refused before the device is asked. */
TEST(PaperExports, EachSensorAndItemTypeGivesItsAnswerAndCommand) {
    Session s(Link::Net, WithDeviceType(0x0074));
    ASSERT_EQ(s.opened, 0);
    Load(s, Sheets(1));
    struct Case {
        long sensor;
        int itemType;
        long result;
        int byte;
        uint8_t op;         // the one command sent, 0 for none
        uint8_t page, length;
    };
    const Case cases[] = {
        {0, 0, 0, 0x01, kMediaCheckCommand, 0, 5},
        {0, 1, 0, 0x85, kMediaCheckCommand, 0, 5},
        {0, 2, -2005, kUntouched, 0, 0, 0},
        {0, -1, -2005, kUntouched, 0, 0, 0},
        {1, 0, 0, kUntouched, kSenseCommand, 0, 0},
        {2, 0, 0, 5, kMediaCheckCommand, 3, 36},
        {2, 1, -2005, kUntouched, 0, 0, 0},
        {3, 0, -2005, kUntouched, 0, 0, 0},
        {-1, 0, -2005, kUntouched, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "sensor " << c.sensor << ", item type " << c.itemType);
        const SensorAnswer a = Ask(s, c.sensor, c.itemType);
        EXPECT_EQ(a.result, c.result);
        EXPECT_EQ(a.byte, c.byte);
        ASSERT_EQ(a.commands.size(), c.op ? 1u : 0u);
        if (!c.op) continue;
        EXPECT_EQ(a.commands[0].block[0], c.op);
        if (c.op == kMediaCheckCommand) {
            EXPECT_EQ(a.commands[0].block[9], c.page);
            EXPECT_EQ(a.commands[0].block[10], c.length);
        } else {
            EXPECT_EQ(a.commands[0].block[11], 0);  // the sense read's flag
        }
    }
    /* An empty feeder: the paper bit clear, the other bits as they are. */
    Load(s, {});
    EXPECT_EQ(Ask(s, 0, 0).byte, 0x00);
    EXPECT_EQ(Ask(s, 0, 1).byte, 0x84);
}

/* A device with a flatbed and no feeder (device type bit 0x80 without any
 * of 0x40, 0x20, 0x10) always has paper, without a command; any feeder bit
 * makes the feeder answer. */
TEST(PaperExports, AFlatbedOnlyDeviceHasPaperWithoutACommand) {
    struct Case {
        uint16_t type;
        bool flatbedOnly;
    };
    Session s(Link::Net, WithDeviceType(0x0074));
    ASSERT_EQ(s.opened, 0);
    Load(s, {});
    for (const Case c : {Case{0x0080, true}, Case{0x0088, true}, Case{0x0084, true}, Case{0x00C0, false},
                         Case{0x00A0, false}, Case{0x0090, false}, Case{0x0070, false}, Case{0x0180, true}}) {
        SCOPED_TRACE(testing::Message() << std::hex << c.type);
        SetInquiryByte(s, 54, uint8_t(c.type >> 8));
        SetInquiryByte(s, 55, uint8_t(c.type));
        for (const int itemType : {0, 1}) {
            const SensorAnswer a = Ask(s, 0, itemType);
            EXPECT_EQ(a.result, 0);
            EXPECT_EQ(a.byte, c.flatbedOnly ? 1 : itemType ? 0x84 : 0x00) << itemType;
            EXPECT_EQ(a.commands.size(), c.flatbedOnly ? 0u : 1u) << itemType;
        }
    }
}

/* While a job works the feeder answers from the status of the job's last
 * page, without a command. */
TEST(PaperExports, AWorkingJobAnswersFromTheLastPage) {
    Session s(Link::Net, WithDeviceType(0x0074));
    ASSERT_EQ(s.opened, 0);
    CScannerManagerScannerItem* item = s.item();
    item->blAPJobWorking = 1;
    item->bLastADFStatus = 0x83;
    const SensorAnswer paper = Ask(s, 0, 0), whole = Ask(s, 0, 1);
    item->blAPJobWorking = 0;
    EXPECT_EQ(paper.byte, 1);
    EXPECT_EQ(whole.byte, 0x83);
    EXPECT_TRUE(paper.commands.empty() && whole.commands.empty());
}

/* The release record: byte 2 = 1, byte 3 the direction, byte 4 the catch
 * (bit 0 of the extra settings), which a device offers with inquiry byte
 * 92 bit 4; the page count is only logged. */
TEST(PaperExports, TheReleaseRecordAndTheCatchThatNeedsItsAbility) {
    struct Case {
        uint8_t byte92;
        long direction, pages, extra;
        long result;
        std::vector<uint8_t> record;  // empty: nothing sent
    };
    const Case cases[] = {
        {0x03, 1, 5, 0, 0, {0, 0, 1, 1, 0, 0, 0}},
        {0x03, 2, 0, 2, 0, {0, 0, 1, 2, 0, 0, 0}},
        {0x13, 2, 1, 1, 0, {0, 0, 1, 2, 1, 0, 0}},
        {0x13, 0, 1, 3, 0, {0, 0, 1, 0, 1, 0, 0}},
        {0x03, 1, 1, 1, -2005, {}},
        {0xEF, 1, 1, 3, -2005, {}},
    };
    Session s(Link::Net);
    ASSERT_EQ(s.opened, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "byte 92 " << int(c.byte92) << ", direction " << c.direction << ", extra "
                                        << c.extra);
        SetInquiryByte(s, 92, c.byte92);
        const size_t mark = s.Mark();
        EXPECT_EQ(OvrReleasePaper(kApp, &s.handle, c.direction, c.pages, c.extra), c.result);
        std::vector<std::vector<uint8_t>> sent;
        for (const LogEntry& e : s.Since(mark))
            if (e.block[0] == kSendCommand) sent.push_back(e.dataOut);
        if (c.record.empty()) {
            EXPECT_TRUE(sent.empty());
            continue;
        }
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0], c.record);
        const std::vector<LogEntry> all = s.Since(mark);
        EXPECT_EQ(Code(all.back()), 0x99);
    }
}

/* The image information of the last page, its device image type turned
 * into a scan mode; an unknown type gives 0 and a log line. The record is
 * driver memory when the caller gives none, else the caller's. */
TEST(PaperExports, ImageInformationTurnsTheImageTypeIntoAScanMode) {
    Session s(Link::Net);
    ASSERT_EQ(s.opened, 0);
    CScannerManagerScannerItem* item = s.item();
    item->dwImageWidth = 1700;
    item->dwImageHeight = 2200;
    item->dwImageSize = 3740000;
    item->dwImageBytesPerLine = 1700;
    item->wImageJPEGDRI = 12;
    struct Case {
        uint32_t type, scanMode;
    };
    const Case cases[] = {{1, 0},     {2, 1},     {3, 0},     {4, 5},     {8, 2},    {16, 2},   {32, 2},
                          {64, 4},    {128, 4},   {256, 4},   {512, 4},   {1024, 6}, {2048, 7}, {4096, 0},
                          {0, 0},     {192, 0},   {0x800000, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        item->dwImageScanMode = c.type;
        void* record = nullptr;
        ASSERT_EQ(OvrRequestImageInfo(kApp, &s.handle, &record), 0);
        ASSERT_NE(record, nullptr);
        IMAGEINFORMATION_VER200 info;
        std::memcpy(&info, record, sizeof info);
        EXPECT_EQ(+info.ScanMode, c.scanMode);
        EXPECT_EQ(+info.Version, 200);
        EXPECT_EQ(+info.Size, 64);
        EXPECT_EQ(+info.Width, 1700u);
        EXPECT_EQ(+info.Height, 2200u);
        EXPECT_EQ(+info.ImageSize, 3740000u);
        EXPECT_EQ(+info.BytesPerLine, 1700u);
        EXPECT_EQ(+info.JPEGDRI, 12);
        EXPECT_EQ(OvrMemFree(kApp, record), 0);
    }
    EXPECT_NE(s.served.DriverLogText().find(" FW return unknow mode =0x00000003"), std::string::npos);
    /* The caller's own record is filled in place, all 64 bytes. */
    uint8_t own[64];
    std::memset(own, 0xAB, sizeof own);
    void* record = own;
    item->dwImageScanMode = 128;
    ASSERT_EQ(OvrRequestImageInfo(kApp, &s.handle, &record), 0);
    EXPECT_EQ(record, static_cast<void*>(own));
    EXPECT_EQ(own[20], 4);
    for (size_t i = 26; i < 64; ++i) EXPECT_EQ(own[i], 0) << i;
    EXPECT_EQ(OvrRequestImageInfo(kApp, &s.handle, nullptr), -2005);
}
