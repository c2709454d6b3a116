/* The rules of the set-up steps before a page, run in the test's own process
 * with the driver's globals set by the test: when a calibration is skipped,
 * the byte forms of the gamma tables on the wire (from the emulated
 * scanner's command log) and the padding values taken from the gamma tables. */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "EmuIo.h"
#include "NvmTestSupport.h"
#include "OvrDriverState.h"
#include "ScanJob.h"
#include "ScriptIo.h"

using namespace ovrlld;
using namespace ovrlld_test;

namespace {

void Inq(size_t n, uint8_t v) { reinterpret_cast<uint8_t*>(&InquiryData)[n] = v; }

class SetUpRules : public ::testing::Test {
protected:
    SetUpRules() {
        std::memset(&InquiryData, 0, sizeof InquiryData);
        std::memset(&gNewScanParameter, 0, sizeof gNewScanParameter);
        std::memset(&gSaveScanParameter, 0, sizeof gSaveScanParameter);
        DoClearBackground();
    }
    ~SetUpRules() override {
        pIo = nullptr;
        pScanner = nullptr;
    }
    void Model(std::initializer_list<uint32_t> features) {
        model_ = std::make_unique<FeatureScanner>(features);
        pScanner = model_.get();
    }
    std::unique_ptr<FeatureScanner> model_;
};

}  // namespace

TEST_F(SetUpRules, CalibrationIsSkippedByTheStateAndTheAskedBit) {
    /* Without bit 0x4000 of the device's ExtScanParam only state 3 skips;
     * with it every state but 1 does. A skipped calibration reads its
     * information and nothing more. */
    const struct {
        uint16_t ext;
        uint8_t state;
        bool skipped;
    } cases[] = {
        {0x0000, 3, true},  {0x0000, 2, false}, {0x0000, 4, false}, {0x0000, 1, false}, {0x0000, 0, false},
        {0xBFFF, 3, true},  {0xBFFF, 2, false}, {0x4000, 1, false}, {0x4000, 0, true},  {0x4000, 2, true},
        {0x4000, 3, true},  {0xFFFF, 1, false}, {0xFFFF, 3, true},
    };
    Model({});
    for (const auto& c : cases) {
        SCOPED_TRACE("ext " + std::to_string(c.ext) + " state " + std::to_string(c.state));
        ScriptIo io;
        pIo = &io;
        gNewScanParameter.ScanMode = 2;
        gNewScanParameter.ColorFilter = 2;
        gNewScanParameter.ExtScanParam = c.ext;
        /* Four pixels, one byte a sample, one line. */
        std::vector<uint8_t> info(32, 0);
        info[1] = 4;
        info[2] = 1;
        info[3] = 1;
        info[4] = c.state;
        info[12] = 200;
        io.Good(info);
        io.Good({200, 200, 200, 200});
        io.Good();
        SCANPARAMETER p = gNewScanParameter;
        EXPECT_TRUE(DoCalibration(p));
        ASSERT_FALSE(io.sent.empty());
        EXPECT_EQ(io.sent[0].block.substr(0, 6), "280060");
        ASSERT_EQ(io.sent.size(), c.skipped ? 1u : 3u);
        if (!c.skipped) EXPECT_EQ(io.sent[2].block.substr(0, 6), "2A0082") << "the gains";
    }
}

TEST_F(SetUpRules, GammaTablesTakeTheFormOfTheDevicesTableWidth) {
    /* Inquiry byte 91: 0x80 and 0x81 take 256 bytes; any other value two
     * bytes an entry, 00 then the entry for 8, the entry twice otherwise.
     * Line art and halftone invert every byte sent unless the model has
     * feature 34. Gray with the green drop-out: table 2 as channel 1. */
    const struct {
        uint8_t width, mode;
        std::vector<uint32_t> features;
        uint32_t length;
        bool zeroFirst, inverted;
    } cases[] = {
        {8, 2, {}, 512, true, false},     {7, 2, {}, 512, false, false},    {9, 2, {}, 512, false, false},
        {0x10, 2, {}, 512, false, false}, {0x00, 2, {}, 512, false, false}, {0x88, 2, {}, 512, false, false},
        {0x80, 2, {}, 256, false, false}, {0x81, 2, {}, 256, false, false}, {0x7F, 2, {}, 512, false, false},
        {0x82, 2, {}, 512, false, false}, {8, 1, {}, 512, true, true},      {8, 0, {34}, 512, true, false},
        {0x80, 0, {}, 256, false, true},  {0x10, 1, {34}, 512, false, false},
    };
    uint8_t table[256];
    for (int i = 0; i < 256; ++i) table[i] = uint8_t(i * 7 + 3);
    for (const auto& c : cases) {
        SCOPED_TRACE("byte 91 = " + std::to_string(c.width) + ", mode " + std::to_string(c.mode));
        model_ = std::make_unique<FeatureScanner>(c.features);
        pScanner = model_.get();
        vexo_emu::Scanner scanner(Rm140Profile());
        EmuIo io(scanner);
        pIo = &io;
        Inq(91, c.width);
        gNewScanParameter.ScanMode = c.mode;
        gNewScanParameter.ColorFilter = 2;
        std::memcpy(bGammaTable[2], table, 256);
        EXPECT_TRUE(DoSendGammaTable());
        std::vector<const vexo_emu::LogEntry*> sends;
        for (const auto& e : scanner.log())
            if (e.block[0] == vexo_emu::kSend && e.block[2] == 0x81) sends.push_back(&e);
        ASSERT_EQ(sends.size(), 1u);
        EXPECT_EQ(Hex(sends[0]->block.data(), 10).substr(8, 4), "0001") << "channel 1";
        std::vector<uint8_t> want;
        for (int i = 0; i < 256; ++i) {
            if (c.length == 512) want.push_back(c.zeroFirst ? 0 : table[i]);
            want.push_back(table[i]);
        }
        if (c.inverted)
            for (uint8_t& b : want) b = uint8_t(~b);
        EXPECT_EQ(sends[0]->dataOut, want);
    }
}

TEST_F(SetUpRules, PaddingValuesFromTheGammaTablesAtEntry220) {
    /* Without a background raster: v from the head-1 tables, w from the
     * head-2 tables, at entry 220; with no drop-out colour the weighted mean
     * (T1 + 3 T2 + 2 T3) / 6, else the drop-out colour's table. */
    const uint8_t at220[8] = {5, 30, 60, 91, 7, 120, 150, 211};
    const struct {
        uint8_t mode, filter;
        std::vector<uint8_t> want;
    } cases[] = {
        /* (30 + 180 + 182) / 6 = 65, (120 + 450 + 422) / 6 = 165. */
        {2, 0, {65, 0xEE, 0xEE, 165, 0xEE, 0xEE}},
        {2, 1, {30, 0xEE, 0xEE, 120, 0xEE, 0xEE}},
        {2, 2, {60, 0xEE, 0xEE, 150, 0xEE, 0xEE}},
        {2, 3, {91, 0xEE, 0xEE, 211, 0xEE, 0xEE}},
        /* A drop-out colour above 3 (the caller's byte, not checked) counts
         * as none: no table past the eight is read. */
        {2, 4, {65, 0xEE, 0xEE, 165, 0xEE, 0xEE}},
        {2, 5, {65, 0xEE, 0xEE, 165, 0xEE, 0xEE}},
        {2, 255, {65, 0xEE, 0xEE, 165, 0xEE, 0xEE}},
        {3, 0, {30, 60, 91, 120, 150, 211}},
        {4, 2, {30, 60, 91, 120, 150, 211}},
        {6, 0, {65, 0x80, 0x80, 165, 0x80, 0x80}},
        {6, 3, {91, 0x80, 0x80, 211, 0x80, 0x80}},
        {5, 0, {1, 2, 3, 1, 2, 3}},
        {12, 0, {1, 2, 3, 1, 2, 3}},
        {13, 0, {1, 2, 3, 1, 2, 3}},
        {7, 0, {0, 0, 0, 0, 0, 0}},
        {11, 0, {0, 0, 0, 0, 0, 0}},
    };
    Model({});
    for (const auto& c : cases) {
        SCOPED_TRACE("mode " + std::to_string(c.mode) + " filter " + std::to_string(c.filter));
        for (int k = 0; k < 8; ++k)
            for (int i = 0; i < 256; ++i) bGammaTable[k][i] = uint8_t(i == 220 ? at220[k] : 255 - i);
        const uint8_t before[6] = {c.mode == 2 ? uint8_t(0xEE) : uint8_t(1), c.mode == 2 ? uint8_t(0xEE) : uint8_t(2),
                                   c.mode == 2 ? uint8_t(0xEE) : uint8_t(3), 0xEE, 0xEE, 0xEE};
        std::memcpy(bPaddingValues, before, 6);
        gSaveScanParameter.ScanMode = c.mode;
        gSaveScanParameter.ColorFilter = c.filter;
        EXPECT_TRUE(CountingPaddingValues());
        EXPECT_EQ(std::vector<uint8_t>(bPaddingValues, bPaddingValues + 6), c.want);
    }
}

TEST_F(SetUpRules, BinaryPaddingIsWhiteOrBlackByEntry220AndTheInquiry) {
    /* Line art and halftone: black (0xFF) when the value is at most 128;
     * inquiry byte 154 bit 0x08 fixes both to 0xFF (bit 0x01 clear) or 0x00
     * (set), unless the model has feature 61, which inverts the computed
     * values whatever byte 154 says. */
    const struct {
        uint8_t mode, front, rear, byte154;
        std::vector<uint32_t> features;
        uint8_t want0, want3;
    } cases[] = {
        {0, 128, 129, 0x00, {}, 0xFF, 0x00},   {1, 129, 128, 0x00, {}, 0x00, 0xFF},
        {0, 0, 255, 0x00, {}, 0xFF, 0x00},     {0, 128, 129, 0x01, {}, 0xFF, 0x00},
        {0, 128, 129, 0xF7, {}, 0xFF, 0x00},   {0, 129, 129, 0x08, {}, 0xFF, 0xFF},
        {1, 128, 128, 0x09, {}, 0x00, 0x00},   {0, 128, 129, 0x08, {61}, 0x00, 0xFF},
        {0, 128, 129, 0x09, {61}, 0x00, 0xFF}, {1, 128, 129, 0x00, {61}, 0x00, 0xFF},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("mode " + std::to_string(c.mode) + " " + std::to_string(c.front) + "/" +
                     std::to_string(c.rear) + " byte 154 = " + std::to_string(c.byte154));
        model_ = std::make_unique<FeatureScanner>(c.features);
        pScanner = model_.get();
        for (int k = 0; k < 8; ++k)
            for (int i = 0; i < 256; ++i) bGammaTable[k][i] = uint8_t(i);
        bGammaTable[1][220] = c.front;
        bGammaTable[5][220] = c.rear;
        Inq(154, c.byte154);
        std::memset(bPaddingValues, 0x5A, 6);
        gSaveScanParameter.ScanMode = c.mode;
        gSaveScanParameter.ColorFilter = 1;
        EXPECT_TRUE(CountingPaddingValues());
        EXPECT_EQ(bPaddingValues[0], c.want0);
        EXPECT_EQ(bPaddingValues[3], c.want3);
        EXPECT_EQ(bPaddingValues[1], 0x5A);
    }
}
