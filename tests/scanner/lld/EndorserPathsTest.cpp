/* The operations that go through the endorser's pass-through when an
 * endorser is attached and its inquiry record offers them, in process on a
 * scripted transport with an endorser channel; beside them the MICR state
 * and the imprinter's page settings, which the driver holds. */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "OvrDriverState.h"
#include "OvrLLD.h"
#include "ScriptIo.h"

using namespace ovrlld_test;

namespace {

// Checks which way a driver call takes to the hardware: through the endorser's pass-through or as
// a plain scanner command. This transport logs pass-through traffic in blocks and data_, while the
// scripted base logs plain commands in sent. The fixture installs it as the driver's transport,
// and each case sets the endorser state, makes the call and compares both logs. The MICR and page
// setting tests expect no plain command at all.
class PassThroughIo : public ScriptIo {
public:
    bool EndoserDoIo(const uint8_t* block, uint8_t* data, uint32_t readLength, uint32_t writeLength) override {
        blocks.push_back(Hex(block, ovrlld::kCommandBlockSize));
        if (readLength) std::memset(data, 0x42, readLength);
        if (writeLength) data_.push_back(Hex(data, writeLength));
        return true;
    }
    bool IsMicrOK() override { return micrOk; }
    uint32_t GetMicrStatus() override { return micrStatus; }

    std::vector<std::string> blocks, data_;
    bool micrOk = false;
    uint32_t micrStatus = 0;
};

class EndorserPaths : public ::testing::Test {
protected:
    void SetUp() override { ovrlld::pIo = &io; }
    // The transport is a member of the fixture and the driver state is global, so the pointer and
    // the endorser's values must be reset before the next test.
    void TearDown() override {
        ovrlld::pIo = nullptr;
        ovrlld::bEndorserStatus = 0;
        std::memset(ovrlld::EndorserInquiryData, 0, sizeof ovrlld::EndorserInquiryData);
        ovrlld::SetStatusPair(0, 0);
    }
    // Clears the logs and any unused scripted answer as well, so one case cannot affect the next.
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

// The pass-through needs status 1 exactly and bit 0x20 in byte 42 of the inquiry record. 0xDF has
// every bit but that one. Otherwise the same block goes to the scanner.
TEST_F(EndorserPaths, PowerOffTimeGoesToTheEndorserThatTakesIt) {
    const struct {
        uint8_t status, options;
        bool endorser;
    } cases[] = {{1, 0x20, true}, {1, 0xDF, false}, {2, 0x20, false}, {0, 0xFF, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.status) + " " + std::to_string(c.options));
        Endorser(c.status, c.options);
        // Scripted for the plain way only; when the endorser takes the command, this answer stays
        // unused until the next Endorser call.
        io.Good();
        EXPECT_EQ(SendPowerOffTime(600), 1u);
        if (c.endorser) {
            EXPECT_EQ(io.blocks, (Strings{"2A00A900000000000200"}));
            // 600 is 0x0258, sent with the high byte first.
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
        // The filler shows how much is written: one byte, which is 0x42 from the pass-through or 0
        // when the endorser does not offer the tag. The call succeeds either way.
        uint8_t read[2] = {0xEE, 0xEE};
        EXPECT_EQ(GeneralOperation(GENOP_READ, 88, 2, 1, read), 1u);
        EXPECT_EQ(read[0], c.byte ? 0x42 : 0x00);
        EXPECT_EQ(read[1], 0xEE);
        uint8_t byte = 0x07;
        EXPECT_EQ(GeneralOperation(GENOP_SEND, 0x4028, 2, 1, &byte), 1u);
        uint16_t word = 0x1234;
        EXPECT_EQ(GeneralOperation(GENOP_SEND, 0x4029, 3, 1, &word), 1u);
        EXPECT_TRUE(io.sent.empty()) << "nothing goes the plain way";
        // Built in the order of the calls above: read, byte, word. The read adds a block but no
        // data. Unlike the power-off time, a value that is not offered is dropped without a plain
        // command.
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

// A transport that is not ready gives 0 whatever its status says. When it is ready, status 0 gives
// 1 and any other status gives 2.
TEST_F(EndorserPaths, MicrTagAnswersTheTransportsMicrState) {
    const struct {
        bool ok;
        uint32_t status;
        uint8_t answer;
    } cases[] = {{false, 0, 0}, {false, 7, 0}, {true, 0, 1}, {true, 1, 2}, {true, 0xFFFF, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.ok) + " " + std::to_string(c.status));
        io.micrOk = c.ok;
        io.micrStatus = c.status;
        uint8_t answer = 0xEE;
        EXPECT_EQ(GeneralOperation(GENOP_READ, 12, 2, 1, &answer), 1u);
        EXPECT_EQ(answer, c.answer);
    }
    EXPECT_TRUE(io.sent.empty());
}

TEST_F(EndorserPaths, PageSettingsReplaceTheHeldCopy) {
    uint8_t first[5] = {1, 2, 3, 4, 5};
    ASSERT_EQ(GeneralOperation(GENOP_SEND, 0x400C, 2, 5, first), 1u);
    first[0] = 9;  // the driver keeps its own copy
    ASSERT_NE(ovrlld::pDriverParameterImprinter_PageSettingParameter, nullptr);
    EXPECT_EQ(ovrlld::wDriverParameterImprinter_PageSettingparameter_Num, 5u);
    EXPECT_EQ(Hex(ovrlld::pDriverParameterImprinter_PageSettingParameter, 5), "0102030405");
    // Two words make a held size of 4 bytes. They keep the host's byte order, so 0x0A0B is held as
    // 0B 0A, whereas tag 0x4029 swaps its word.
    const uint16_t second[2] = {0x0A0B, 0x0C0D};
    ASSERT_EQ(GeneralOperation(GENOP_SEND, 0x400C, 3, 2, const_cast<uint16_t*>(second)), 1u);
    EXPECT_EQ(ovrlld::wDriverParameterImprinter_PageSettingparameter_Num, 4u);
    EXPECT_EQ(Hex(ovrlld::pDriverParameterImprinter_PageSettingParameter, 4), "0B0A0D0C") << "copied as it is";
    EXPECT_TRUE(io.sent.empty());
    // The held copy is an array from new[] in a global that outlives the test, so it is freed here
    // and pointer and size are reset together.
    delete[] ovrlld::pDriverParameterImprinter_PageSettingParameter;
    ovrlld::pDriverParameterImprinter_PageSettingParameter = nullptr;
    ovrlld::wDriverParameterImprinter_PageSettingparameter_Num = 0;
}

}  // namespace
