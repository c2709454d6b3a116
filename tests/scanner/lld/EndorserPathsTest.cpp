/* The operations that go through the endorser's pass-through when an
 * endorser is attached and its inquiry record offers them, in process on a
 * scripted transport with an endorser channel. */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "OvrDriverState.h"
#include "OvrLLD.h"
#include "ScriptIo.h"

using namespace ovrlld_test;

namespace {

class PassThroughIo : public ScriptIo {
public:
    bool EndoserDoIo(const uint8_t* block, uint8_t* data, uint32_t readLength, uint32_t writeLength) override {
        blocks.push_back(Hex(block, ovrlld::kCommandBlockSize));
        if (readLength) std::memset(data, 0x42, readLength);
        if (writeLength) data_.push_back(Hex(data, writeLength));
        return true;
    }
    std::vector<std::string> blocks, data_;
};

class EndorserPaths : public ::testing::Test {
protected:
    void SetUp() override { ovrlld::pIo = &io; }
    void TearDown() override {
        ovrlld::pIo = nullptr;
        ovrlld::bEndorserStatus = 0;
        std::memset(ovrlld::EndorserInquiryData, 0, sizeof ovrlld::EndorserInquiryData);
        ovrlld::SetStatusPair(0, 0);
    }
    void Endorser(uint8_t status, uint8_t options) {
        ovrlld::bEndorserStatus = status;
        ovrlld::EndorserInquiryData[42] = options;
        io.blocks.clear();
        io.data_.clear();
        io.sent.clear();
        io.answers.clear();
    }

    PassThroughIo io;
};

using Strings = std::vector<std::string>;

TEST_F(EndorserPaths, PowerOffTimeGoesToTheEndorserThatTakesIt) {
    const struct {
        uint8_t status, options;
        bool endorser;
    } cases[] = {{1, 0x20, true}, {1, 0xDF, false}, {2, 0x20, false}, {0, 0xFF, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.status) + " " + std::to_string(c.options));
        Endorser(c.status, c.options);
        io.Good();
        EXPECT_EQ(SendPowerOffTime(600), 1u);
        if (c.endorser) {
            EXPECT_EQ(io.blocks, (Strings{"2A00A900000000000200"}));
            EXPECT_EQ(io.data_, (Strings{"0258"}));
            EXPECT_TRUE(io.sent.empty());
        } else {
            EXPECT_TRUE(io.blocks.empty());
            ASSERT_EQ(io.sent.size(), 1u);
            EXPECT_EQ(io.sent[0].block, "2A00A900000000000200");
        }
    }
}

TEST_F(EndorserPaths, TaggedEndorserValuesUseThePassThroughWhenOffered) {
    /* Tag 88 reads and 0x4028 sends one byte when byte 42 has bit 0x40;
     * 0x4029 sends a big-endian word when it has bit 0x10. */
    const struct {
        uint8_t status, options;
        bool byte, word;  // the one-byte tags, the word tag go to the endorser
    } cases[] = {
        {1, 0x50, true, true}, {1, 0x40, true, false}, {1, 0x10, false, true},
        {1, 0xAF, false, false}, {0, 0x50, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.status) + " " + std::to_string(c.options));
        Endorser(c.status, c.options);
        uint8_t read[2] = {0xEE, 0xEE};
        EXPECT_EQ(GeneralOperation(GENOP_READ, 88, 2, 1, read), 1u);
        EXPECT_EQ(read[0], c.byte ? 0x42 : 0x00);
        EXPECT_EQ(read[1], 0xEE);
        uint8_t byte = 0x07;
        EXPECT_EQ(GeneralOperation(GENOP_SEND, 0x4028, 2, 1, &byte), 1u);
        uint16_t word = 0x1234;
        EXPECT_EQ(GeneralOperation(GENOP_SEND, 0x4029, 3, 1, &word), 1u);
        EXPECT_TRUE(io.sent.empty()) << "nothing goes the plain way";
        Strings blocks, data;
        if (c.byte) {
            blocks = {"28005000000000000100", "2A005000000000000100"};
            data = {"07"};
        }
        if (c.word) {
            blocks.push_back("2A00A900000000000200");
            data.push_back("1234");
        }
        EXPECT_EQ(io.blocks, blocks);
        EXPECT_EQ(io.data_, data);
    }
}

}  // namespace
