/* The command layer of the transport base: the 12-byte blocks, the control
 * id in data and status, the two-step inquiry with its extension, the sense
 * data turned into status codes, and one block of image data per side with
 * the end-of-page and multi-feed rules. A scripted transport answers each
 * transfer with the next bytes of its script. */
#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "CScannerManager.h"
#include "IoObject.h"
#include "OvrDrvStatus.h"

using namespace ovrdrv;

namespace {

using Bytes = std::vector<uint8_t>;
constexpr uint16_t kId = 0xEAA9;  // the control id of 191145

class ScriptIo : public IoObject {
public:
    ScriptIo() { std::strcpy(szInterfaceName, "script"); }
    bool DoIo(uint8_t* block, uint8_t* data, uint32_t readLength, uint32_t writeLength) override {
        return Exchange("ScriptIo", block, data, readLength, writeLength);
    }
    bool GetButtonStatus(uint8_t* out) override {
        std::memset(out, 0, 7);
        return true;
    }

    /* Queues the answer of one exchange: data in (if any), then the status. */
    void Answer(const Bytes& data, uint8_t status = 0) {
        if (!data.empty()) reads.push_back(data);
        reads.push_back({uint8_t(kId >> 8), uint8_t(kId), status});
    }
    /* Data in that starts with the control id. */
    static Bytes WithId(Bytes rest) {
        rest.insert(rest.begin(), {uint8_t(kId >> 8), uint8_t(kId)});
        return rest;
    }
    /* A check condition after a data phase of length bytes (the device
     * fills it whatever happens), answered by the sense data. */
    void CheckCondition(const Bytes& sense, uint32_t length) {
        if (length > 0) reads.push_back(Bytes(length, 0));
        reads.push_back({uint8_t(kId >> 8), uint8_t(kId), 2});
        Answer(sense);
    }

    std::vector<Bytes> blocks;
    std::vector<Bytes> writes;
    std::deque<Bytes> reads;
    std::vector<uint32_t> readLengths;

protected:
    bool SendCommandBlock(const uint8_t* block) override {
        blocks.emplace_back(block, block + kCommandBlockSize);
        return true;
    }
    bool ReadData(uint8_t* data, uint32_t length) override {
        readLengths.push_back(length);
        if (reads.empty()) return false;
        Bytes next = reads.front();
        reads.pop_front();
        if (next.size() != length) return false;
        std::memcpy(data, next.data(), length);
        return true;
    }
    bool WriteData(const uint8_t* data, uint32_t length) override {
        writes.emplace_back(data, data + length);
        return true;
    }
};

/* A 44-byte sense answer: response code, key, ASC/ASCQ and image
 * information (big-endian), after the 4 leading bytes. */
Bytes Sense(uint8_t response, uint8_t key, uint16_t code, uint32_t info = 0, uint32_t width = 0) {
    Bytes s(kSenseSize, 0);
    s[4] = response;
    s[5] = key;
    s[7] = uint8_t(code >> 8);
    s[8] = uint8_t(code);
    for (int i = 0; i < 4; ++i) {
        s[9 + i] = uint8_t(info >> (24 - 8 * i));
        s[19 + i] = uint8_t(width >> (24 - 8 * i));
    }
    return s;
}

struct ControlId {
    ControlId() { CScannerManager::SetCtrlID(191145); }
    ~ControlId() { CScannerManager::SetCtrlID(0); }
};

}  // namespace

TEST(CommandLayer, ReadBlockCarriesTypeLengthAndControlId) {
    ControlId id;
    ScriptIo io;
    Bytes buffer(1048576);
    Bytes answer = ScriptIo::WithId(Bytes(1048574, 0x11));
    io.Answer(answer);
    ASSERT_TRUE(io.Read(buffer.data(), uint32_t(buffer.size()), 0x009D));
    EXPECT_EQ(io.blocks[0], (Bytes{0xA8, 0xEA, 0xA9, 0x00, 0x9D, 0x00, 0x00, 0x00, 0x10, 0x00, 0x00, 0x00}));
    EXPECT_EQ(io.readLengths, (std::vector<uint32_t>{1048576, 3}));
}

TEST(CommandLayer, DataWithoutTheControlIdFails) {
    ControlId id;
    ScriptIo io;
    uint8_t buffer[10];
    io.Answer(Bytes(10, 0x00));
    EXPECT_FALSE(io.Read(buffer, sizeof buffer, 0x00F0));
    EXPECT_EQ(io.dwStatus, kSystemError);
    /* Image data and the raw codes 0x9A and 0x9B are never checked. */
    for (uint16_t code : {uint16_t(0), uint16_t(0x009A), uint16_t(0x009B)}) {
        ScriptIo raw;
        raw.Answer(Bytes(10, 0x00));
        EXPECT_TRUE(raw.Read(buffer, sizeof buffer, code)) << code;
    }
}

TEST(CommandLayer, StatusRepeatsTheControlId) {
    ControlId id;
    ScriptIo io;
    io.reads.push_back({0x12, 0x34, 0});
    EXPECT_FALSE(io.ReserveUnit(0));
    EXPECT_EQ(io.dwStatus, kSystemError);
    ScriptIo odd;
    odd.Answer({}, 4);
    EXPECT_FALSE(odd.ReleaseUnit(0));
    EXPECT_EQ(odd.dwStatus, kSystemError);
    ScriptIo good;
    good.Answer({});
    EXPECT_TRUE(good.ReserveUnit(1));
    EXPECT_EQ(good.blocks[0], (Bytes{0xE6, 0xEA, 0xA9, 0, 0, 0, 0, 0, 0, 0, 0, 1}));
}

TEST(CommandLayer, InquiryInTwoStepsWithItsExtension) {
    ControlId id;
    ScriptIo io;
    Bytes record(200, 0);
    record[2] = 2;
    record[3] = 0;
    record[4] = 200;
    record[125] = 0x80;
    record[126] = 0;
    record[127] = 150;
    record[150] = 5;  // the table's length, host order
    record[151] = 0;
    record[152] = 0xAB;
    record[153] = 0xCD;
    record[154] = 0xEF;
    record[155] = 0x77;  // past the table's length
    io.Answer(Bytes(record.begin(), record.begin() + 5));
    io.Answer(record);
    Bytes buffer(256, 0xEE), ext(8, 0xEE);
    ASSERT_TRUE(io.Inquiry(buffer.data(), uint32_t(buffer.size()), ext.data(), uint16_t(ext.size())));
    EXPECT_EQ(io.blocks[0], (Bytes{0xE2, 0xEA, 0xA9, 0, 0, 0, 0, 0, 0, 0x00, 0x05, 0}));
    EXPECT_EQ(io.blocks[1], (Bytes{0xE2, 0xEA, 0xA9, 0, 0, 0, 0, 0, 0, 0x00, 0xC8, 0}));
    EXPECT_EQ(buffer[199], 0);
    EXPECT_EQ(buffer[200], 0xEE);
    EXPECT_EQ(ext, (Bytes{5, 0, 0xAB, 0xCD, 0xEF, 0xEE, 0xEE, 0xEE}));
}

TEST(CommandLayer, InquiryReadsNoMoreThanTheDeviceHas) {
    ControlId id;
    ScriptIo io;
    Bytes record(0x60, 0);
    record[2] = 2;
    record[4] = 0x60;
    io.Answer(Bytes(record.begin(), record.begin() + 5));
    io.Answer(record);
    Bytes buffer(256);
    ASSERT_TRUE(io.Inquiry(buffer.data(), 256, nullptr, 0));
    EXPECT_EQ(io.readLengths[2], 0x60u);
}

/* A buffer shorter than the record: the second block asks for what is read,
 * so that no tail of the record is left in the device's pipe. */
TEST(CommandLayer, AShortInquiryBufferAsksForWhatItReads) {
    ControlId id;
    ScriptIo io;
    Bytes record(200, 0);
    record[2] = 2;
    record[4] = 200;
    io.Answer(Bytes(record.begin(), record.begin() + 5));
    io.Answer(Bytes(record.begin(), record.begin() + 100));
    Bytes buffer(100);
    ASSERT_TRUE(io.Inquiry(buffer.data(), 100, nullptr, 0));
    EXPECT_EQ(io.blocks[1], (Bytes{0xE2, 0xEA, 0xA9, 0, 0, 0, 0, 0, 0, 0x00, 100, 0}));
    EXPECT_EQ(io.readLengths[2], 100u);
}

TEST(CommandLayer, AnExtensionOutsideTheRecordIsNotRead) {
    ControlId id;
    ScriptIo io;
    Bytes record(130, 0);
    record[2] = 2;
    record[4] = 130;
    record[125] = 0x80;
    record[126] = 0xFF;  // offset 0xFFF0, past the 130 bytes read
    record[127] = 0xF0;
    io.Answer(Bytes(record.begin(), record.begin() + 5));
    io.Answer(record);
    Bytes buffer(130), ext(7, 0xEE);
    ASSERT_TRUE(io.Inquiry(buffer.data(), 130, ext.data(), 7));
    EXPECT_EQ(ext, Bytes(7, 0xEE));
    /* A table at the record's last byte: at most what is left is copied. */
    ScriptIo edge;
    record[126] = 0;
    record[127] = 128;
    record[128] = 7;
    record[129] = 0;
    edge.Answer(Bytes(record.begin(), record.begin() + 5));
    edge.Answer(record);
    ASSERT_TRUE(edge.Inquiry(buffer.data(), 130, ext.data(), 7));
    EXPECT_EQ(ext, (Bytes{7, 0, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE}));
}

TEST(CommandLayer, AShortInquiryBufferIsAFailure) {
    ScriptIo io;
    uint8_t buffer[4];
    EXPECT_FALSE(io.Inquiry(buffer, sizeof buffer, nullptr, 0));
    EXPECT_EQ(io.dwStatus, kParameterCheckError);
    EXPECT_TRUE(io.blocks.empty());
}

TEST(CommandLayer, SenseKeysAndCodes) {
    struct Row {
        uint8_t response, key;
        uint16_t code;
        long status;
        bool result;
    };
    const Row rows[] = {
        {0x70, 2, 0x0000, kScannerWarmUp, false}, {0xF0, 2, 0x0006, kScannerWarmUp, false},
        {0x70, 3, 0x0000, kHandShakeTimeOut, false}, {0x70, 5, 0x0000, kParameterCheckError, false},
        {0x70, 11, 0x0000, kReadAbort, false},     {0x70, 0, 0x0000, 0, true},
        {0x71, 2, 0x8001, 0, true},                {0x7F, 0, 0x8001, kPaperJam, false},
        {0x70, 0, 0x8003, kNoPaperInADF, false},   {0x70, 0, 0x8004, kEndOfPage, false},
        {0x70, 0, 0x8005, kMultipleFeed, false},   {0x70, 0, 0x8016, -60000, false},
        {0x70, 0, 0x1504, kScannerLocked, false},  {0x70, 0, 0x9000, kScannerBusy, false},
        {0x70, 0, 0xA001, kScannerBusy, false},    {0x70, 0, 0x4403, -2024, false},
        {0x70, 0, 0x1234, kUnknownError, false},
    };
    for (const Row& r : rows) {
        ControlId id;
        ScriptIo io;
        io.CheckCondition(Sense(r.response, r.key, r.code, 77, 640), 8);
        uint8_t buffer[8];
        const bool ok = io.Read(buffer, sizeof buffer, 0);
        EXPECT_EQ(ok, r.result) << std::hex << r.code << " key " << int(r.key);
        EXPECT_EQ(io.dwStatus, r.status) << std::hex << r.code << " key " << int(r.key);
        EXPECT_EQ(io.blocks[1], (Bytes{0xE3, 0xEA, 0xA9, 0, 0, 0, 0, 0, 0, 0, 44, 0}));
        EXPECT_EQ(io.dwSenseInfo, r.result ? 0u : 77u);
        EXPECT_EQ(io.dwImageWidth, r.result ? 0u : 640u);
    }
}

TEST(CommandLayer, AFailedSenseRequestFailsTheExchange) {
    ControlId id;
    ScriptIo io;
    io.reads.push_back({0xEA, 0xA9, 2});
    uint8_t buffer[8];
    EXPECT_FALSE(io.Read(buffer, sizeof buffer, 0));
    EXPECT_EQ(io.dwStatus, kSystemError);
}

TEST(CommandLayer, EndOfPageOnTheFrontGivesItsSize) {
    ControlId id;
    ScriptIo io;
    Bytes front(4096), rear(4096);
    io.CheckCondition(Sense(0x70, 0, 0x8004, 1000), 4096);
    io.CheckCondition(Sense(0x70, 0, 0x8004, 1000), 4096);
    uint32_t got = 0;
    EXPECT_FALSE(io.ReadImage(nullptr, front.data(), rear.data(), 4096, 0, &got));
    EXPECT_EQ(got, 1000u);
    EXPECT_EQ(io.dwStatus, kEndOfPage);
    /* A size past the block is cut to the block. */
    ScriptIo big;
    big.CheckCondition(Sense(0x70, 0, 0x8004, 9000), 4096);
    EXPECT_FALSE(big.ReadImage(nullptr, front.data(), nullptr, 4096, 0, &got));
    EXPECT_EQ(got, 4096u);
}

TEST(CommandLayer, EndOfPageOnOneSideOnly) {
    ControlId id;
    ScriptIo io;
    Bytes front(4096), rear(4096);
    io.CheckCondition(Sense(0x70, 0, 0x8004, 1000), 4096);
    io.Answer(Bytes(4096, 0));
    uint32_t got = 0;
    EXPECT_FALSE(io.ReadImage(nullptr, front.data(), rear.data(), 4096, 0, &got));
    EXPECT_EQ(io.dwStatus, kEndOfPage);
    EXPECT_EQ(got, 1000u);
}

TEST(CommandLayer, AMultifeedOnTheFrontSkipsTheRear) {
    ControlId id;
    ScriptIo io;
    Bytes front(4096), rear(4096);
    io.CheckCondition(Sense(0x70, 0, 0x8005, 0), 4096);
    uint32_t got = 99;
    EXPECT_FALSE(io.ReadImage(nullptr, front.data(), rear.data(), 4096, 0, &got));
    EXPECT_EQ(got, 0u);
    EXPECT_EQ(io.dwStatus, kMultipleFeed);
    EXPECT_EQ(io.blocks.size(), 2u);  // READ and REQUEST SENSE, no rear READ
}

TEST(CommandLayer, AMultifeedAfterTheWindowAllowsIt) {
    ControlId id;
    ScriptIo io;
    Bytes window(96, 0);
    io.Answer({});
    ASSERT_TRUE(io.SetWindow(window.data(), 96));  // byte 62 bit 3 clear: continue after a multifeed
    Bytes front(4096), rear(4096);
    io.CheckCondition(Sense(0x70, 0, 0x8005, 0), 4096);
    io.Answer(Bytes(4096, 0));
    uint32_t got = 0;
    EXPECT_FALSE(io.ReadImage(nullptr, front.data(), rear.data(), 4096, 0, &got));
    EXPECT_EQ(io.dwStatus, kMultipleFeed);
    EXPECT_EQ(got, 0u);  // the front's multi-feed block holds no valid bytes
    EXPECT_EQ(io.blocks.size(), 4u);  // window, front read, sense, rear read
    /* A 62-byte window clears the flag again. */
    io.Answer({});
    ASSERT_TRUE(io.SetWindow(window.data(), 62));
    io.CheckCondition(Sense(0x70, 0, 0x8005, 0), 4096);
    EXPECT_FALSE(io.ReadImage(nullptr, front.data(), rear.data(), 4096, 0, &got));
    EXPECT_EQ(got, 0u);
}

TEST(CommandLayer, OtherFailuresEndTheBlock) {
    ControlId id;
    ScriptIo io;
    Bytes front(64), rear(64);
    io.CheckCondition(Sense(0x70, 0, 0x8001, 0), 64);
    uint32_t got = 5;
    EXPECT_FALSE(io.ReadImage(nullptr, front.data(), rear.data(), 64, 0, &got));
    EXPECT_EQ(got, 0u);
    EXPECT_EQ(io.dwStatus, kPaperJam);
    ScriptIo ok;
    ok.Answer(Bytes(64, 1));
    ok.Answer(Bytes(64, 2));
    EXPECT_TRUE(ok.ReadImage(nullptr, front.data(), rear.data(), 64, 0, &got));
    EXPECT_EQ(got, 64u);
    EXPECT_EQ(front[0], 1);
    EXPECT_EQ(rear[0], 2);
}

TEST(CommandLayer, EndOfFileAndEndOfScanWin) {
    ControlId id;
    ScriptIo io;
    Bytes front(64), rear(64);
    io.CheckCondition(Sense(0x70, 0, 0x8004, 10), 64);
    io.CheckCondition(Sense(0x70, 0, 0x8022, 20), 64);
    uint32_t got = 0;
    EXPECT_FALSE(io.ReadImage(nullptr, front.data(), rear.data(), 64, 0, &got));
    EXPECT_EQ(io.dwStatus, -2038);
    EXPECT_EQ(got, 10u);
    ScriptIo eos;
    eos.CheckCondition(Sense(0x70, 0, 0x8026, 30), 64);
    EXPECT_FALSE(eos.ReadImage(nullptr, front.data(), nullptr, 64, 0, &got));
    EXPECT_EQ(eos.dwStatus, -2045);
    EXPECT_EQ(got, 30u);
}

TEST(CommandLayer, SendAndWindowBlocks) {
    ControlId id;
    ScriptIo io;
    io.Answer({});
    const uint8_t clock[32] = {0, 0, 1, 0x20};
    ASSERT_TRUE(io.Send(clock, sizeof clock, 0xA8));
    EXPECT_EQ(io.blocks[0], (Bytes{0xAA, 0xEA, 0xA9, 0x00, 0xA8, 0, 0, 0, 0, 0, 32, 0}));
    EXPECT_EQ(io.writes[0].size(), 32u);
    io.Answer({});
    Bytes window(96, 3);
    ASSERT_TRUE(io.SetWindow(window.data(), 96));
    EXPECT_EQ(io.blocks[1], (Bytes{0xE4, 0xEA, 0xA9, 0, 0, 0, 0, 0, 0, 0, 96, 0}));
    io.Answer({});
    uint8_t media[4] = {1, 2, 3, 4};
    ASSERT_TRUE(io.MediaCheck(media, 4, 2));
    EXPECT_EQ(io.blocks[2], (Bytes{0xE8, 0xEA, 0xA9, 0, 0, 0, 0, 0, 0, 2, 4, 0}));
    EXPECT_EQ(io.writes[2], (Bytes{1, 2, 3, 4}));
}

/* A transport whose device check fails for its first `goneChecks` answers. */
class GoneIo : public ScriptIo {
public:
    bool CheckDevice() override { return checks++ >= goneChecks; }
    bool InitializeDevice(const OvraDrvDeviceInformation* info) override {
        ++inits;
        return IoObject::InitializeDevice(info);
    }
    int goneChecks = 1, checks = 0, inits = 0;
};

/* The I/O bracket opens a device that is gone once again; one that stays gone
 * after that fails the bracket instead of being opened without end. */
TEST(CommandLayer, TheIoBracketOpensAGoneDeviceOnce) {
    GoneIo back;
    EXPECT_TRUE(back.IoLockStart());
    EXPECT_EQ(back.inits, 1);
    GoneIo gone;
    gone.goneChecks = 1000;
    EXPECT_FALSE(gone.IoLockStart());
    EXPECT_EQ(gone.inits, 1);
}

TEST(CommandLayer, PassThroughIsNotSupported) {
    ScriptIo io;
    uint8_t buffer[4];
    EXPECT_FALSE(io.DoIoPass(kPassBulkIn, buffer, 4, 1000));
    EXPECT_NE(io.dwStatus, 0);
}

TEST(CommandLayer, TheControlIdIsTakenAtConstruction) {
    CScannerManager::SetCtrlID(0);
    ScriptIo before;
    uint16_t id = 1;
    before.GetCtrlID(&id);
    EXPECT_EQ(id, 0);
    ControlId set;
    ScriptIo after;
    after.GetCtrlID(&id);
    EXPECT_EQ(id, kId);
}
