/* The earlier build's inquiry on a scripted transport: 5 bytes, then the
 * length those report, asked for only as far as the buffer reads it; a
 * buffer under 5 bytes is a failure without any transfer. */
#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <vector>

#include "CScannerManager.h"
#include "IoObject.h"
#include "OvrDrvStatus.h"

using namespace ovrdrv;

namespace {

using Bytes = std::vector<uint8_t>;
constexpr uint16_t kId = 0xEAA9;  // the control id of 191145

/* Answers each data phase with the next queued bytes and records the
 * command blocks and the lengths asked for. */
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
    /* One exchange: its data, then a good status. */
    void Answer(const Bytes& data) {
        reads.push_back(data);
        reads.push_back({uint8_t(kId >> 8), uint8_t(kId), 0});
    }

    std::vector<Bytes> blocks;
    std::deque<Bytes> reads;
    std::vector<uint32_t> readLengths;

protected:
    bool SendCommandBlock(const uint8_t* block) override {
        blocks.emplace_back(block, block + kCommandBlockSize);
        return true;
    }
    bool ReadData(uint8_t* data, uint32_t length) override {
        readLengths.push_back(length);
        if (reads.empty() || reads.front().size() != length) return false;
        std::memcpy(data, reads.front().data(), length);
        reads.pop_front();
        return true;
    }
    bool WriteData(const uint8_t*, uint32_t) override { return true; }
};

struct ControlId {
    ControlId() { CScannerManager::SetCtrlID(191145); }
    ~ControlId() { CScannerManager::SetCtrlID(0); }
};

Bytes Record(uint16_t length) {
    Bytes r(length, 0x5A);
    r[2] = 2;
    r[3] = uint8_t(length >> 8);
    r[4] = uint8_t(length);
    return r;
}

/* The inquiry block with its allocation length. */
Bytes Block(uint16_t allocation) {
    return {0xE2, 0xEA, 0xA9, 0, 0, 0, 0, 0, 0, uint8_t(allocation >> 8), uint8_t(allocation), 0};
}

}  // namespace

TEST(EarlierInquiry, ARecordLongerThanTheBufferIsAskedForAsFarAsItIsRead) {
    ControlId id;
    ScriptIo io;
    const Bytes record = Record(200);
    io.Answer(Bytes(record.begin(), record.begin() + 5));
    io.Answer(Bytes(record.begin(), record.begin() + 100));
    Bytes buffer(100);
    ASSERT_TRUE(io.Inquiry(buffer.data(), 100));
    ASSERT_EQ(io.blocks.size(), 2u);
    EXPECT_EQ(io.blocks[0], Block(5));
    EXPECT_EQ(io.blocks[1], Block(100));
    EXPECT_EQ(io.readLengths, (std::vector<uint32_t>{5, 3, 100, 3}));
    EXPECT_TRUE(io.reads.empty());
    /* A second inquiry starts again with 5 bytes; a shorter record is read whole. */
    const Bytes shorter = Record(96);
    io.Answer(Bytes(shorter.begin(), shorter.begin() + 5));
    io.Answer(shorter);
    Bytes whole(1024);
    ASSERT_TRUE(io.Inquiry(whole.data(), 1024));
    ASSERT_EQ(io.blocks.size(), 4u);
    EXPECT_EQ(io.blocks[2], Block(5));
    EXPECT_EQ(io.blocks[3], Block(96));
    EXPECT_EQ(Bytes(whole.begin(), whole.begin() + 96), shorter);
}

TEST(EarlierInquiry, ABufferUnderFiveBytesIsAFailureWithoutATransfer) {
    ControlId id;
    ScriptIo io;
    uint8_t buffer[4] = {};
    EXPECT_FALSE(io.Inquiry(buffer, sizeof buffer));
    EXPECT_EQ(io.dwStatus, kParameterCheckError);
    EXPECT_TRUE(io.blocks.empty());
    uint8_t five[5] = {};
    const Bytes record = Record(5);
    io.Answer(record);
    io.Answer(record);
    EXPECT_TRUE(io.Inquiry(five, sizeof five));
}
