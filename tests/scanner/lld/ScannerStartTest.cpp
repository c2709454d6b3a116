/* The start of the selected device, in process on a scripted transport: the
 * inquiry and its retry, the clock, the accessory state, the NVM read and the
 * endorser's records, each by the model's features and the inquiry bits. */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "NvmTestSupport.h"
#include "OvrDriverState.h"
#include "ScriptIo.h"
#include "ovrapi_internal.h"

using namespace ovrlld_test;

namespace {

constexpr const char* kInquiryHead = "12000000050000000000";
constexpr const char* kInquiryFull = "12000000A50000000000";
constexpr const char* kNvmRead = "280069000A0D00008000";

/* A scripted device with an endorser channel of its own. */
class StartIo : public ScriptIo {
public:
    bool DoIo(const uint8_t* block, uint8_t* data, uint32_t readLength, uint32_t writeLength) override {
        if (writeLength) sentData.push_back(Hex(data, writeLength));
        return ScriptIo::DoIo(block, data, readLength, writeLength);
    }
    uint8_t GetEndorserStatus() override { return endorserStatus; }
    uint8_t GetImprinterStatus() override { return imprinterStatus; }
    bool EndorserInquiry(uint8_t* buffer, uint32_t length) override {
        std::memcpy(buffer, endorserInquiry.data(), std::min<size_t>(length, endorserInquiry.size()));
        return true;
    }
    bool EndoserDoIo(const uint8_t* block, uint8_t* data, uint32_t readLength, uint32_t writeLength) override {
        endorserBlocks.push_back(Hex(block, ovrlld::kCommandBlockSize));
        if (readLength) std::memset(data, 0x5A, readLength);
        if (writeLength) endorserData.push_back(Hex(data, writeLength));
        return true;
    }

    uint8_t endorserStatus = 0, imprinterStatus = 0;
    std::vector<uint8_t> endorserInquiry = std::vector<uint8_t>(ovrlld::kEndorserInquirySize, 0);
    std::vector<std::string> sentData, endorserBlocks, endorserData;
};

/* A 165-byte inquiry answer with the given bytes set. */
std::vector<uint8_t> InquiryWith(std::initializer_list<std::pair<size_t, uint8_t>> bytes) {
    std::vector<uint8_t> q(ovrlld::kInquiryDataSize, 0);
    q[4] = uint8_t(ovrlld::kInquiryDataSize - 5);
    for (const auto& b : bytes) q[b.first] = b.second;
    return q;
}

/* Runs the start on io as the selected device of a model with `features`. */
uint32_t Start(StartIo& io, const std::vector<uint32_t>& features) {
    FeatureScanner model(features);
    ovrlld::pIo = &io;
    ovrlld::pScanner = &model;
    ClearStatusPair();
    const uint32_t ret = ovrlld::InternalInitializeScanner();
    ovrlld::pIo = nullptr;
    ovrlld::pScanner = nullptr;
    return ret;
}

std::vector<std::string> Blocks(const ScriptIo& io) {
    std::vector<std::string> blocks;
    for (const auto& s : io.sent) blocks.push_back(s.block);
    return blocks;
}

using Strings = std::vector<std::string>;

/* The driver's device records are left as a fresh process has them. */
class ScannerStart : public ::testing::Test {
protected:
    void TearDown() override {
        std::memset(&ovrlld::InquiryData, 0, sizeof ovrlld::InquiryData);
        std::memset(&ovrlld::NvmScanner, 0, sizeof ovrlld::NvmScanner);
        std::memset(ovrlld::bAccessoriyState, 0, sizeof ovrlld::bAccessoriyState);
        std::memset(ovrlld::EndorserInquiryData, 0, sizeof ovrlld::EndorserInquiryData);
        std::memset(ovrlld::NvmEndorser, 0, sizeof ovrlld::NvmEndorser);
        ovrlld::bEndorserStatus = ovrlld::bImprinterStatus = 0;
        ovrlld::wImprinterVersion = 0;
        ClearStatusPair();
    }
};

TEST_F(ScannerStart, ReadsTheInquiryAndTheNvmAndForgetsTheSentParameters) {
    StartIo io;
    const auto q = InquiryWith({{16, 'R'}});
    io.Good(q);
    io.Good(q);
    io.Good(std::vector<uint8_t>(128, 0x01));
    ovrlld::blHadSendScanParameter = ovrlld::blHadSendGammaTable = true;
    std::memset(&ovrlld::gFirmwareScanParameter, 0xEE, sizeof ovrlld::gFirmwareScanParameter);
    ASSERT_EQ(Start(io, {}), 1u);
    EXPECT_EQ(Blocks(io), (Strings{kInquiryHead, kInquiryFull, kNvmRead}));
    EXPECT_EQ(ovrlld::InquiryData.szProduct[0], 'R');
    EXPECT_EQ(ovrlld::NvmScanner.PadScanCount, 0x01010101u);
    EXPECT_FALSE(ovrlld::blHadSendScanParameter);
    EXPECT_FALSE(ovrlld::blHadSendGammaTable);
    const auto* p = reinterpret_cast<const uint8_t*>(&ovrlld::gFirmwareScanParameter);
    EXPECT_TRUE(std::all_of(p, p + sizeof ovrlld::gFirmwareScanParameter, [](uint8_t b) { return b == 0; }));
}

TEST_F(ScannerStart, AFailedInquiryIsRetriedWith165BytesOnlyByModelsWithFeature42) {
    for (const bool retry : {false, true}) {
        SCOPED_TRACE(retry);
        StartIo io;
        const auto q = InquiryWith({});
        io.answers.push_back({1, {}});  // the first inquiry fails
        io.Good(q);
        io.Good(q);
        io.Good(std::vector<uint8_t>(128, 0));
        const uint32_t ret = Start(io, retry ? std::vector<uint32_t>{42} : std::vector<uint32_t>{});
        if (!retry) {
            EXPECT_EQ(ret, 0u);
            EXPECT_EQ(ovrlld::dwStatus, 250u);
            EXPECT_EQ(ovrlld::dwStatusLong, 2023u);
            EXPECT_EQ(Blocks(io), (Strings{kInquiryHead}));
            continue;
        }
        EXPECT_EQ(ret, 1u);
        EXPECT_EQ(Blocks(io), (Strings{kInquiryHead, kInquiryHead, kInquiryFull, kNvmRead}));
    }
}

TEST_F(ScannerStart, TheClockIsSentByModelsWithFeature59ToDevicesThatKeepIt) {
    const struct {
        bool feature59;
        uint8_t byte157;
        bool sent;
    } cases[] = {{true, 0x01, true}, {true, 0xFE, false}, {false, 0x01, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.feature59) + " " + std::to_string(c.byte157));
        StartIo io;
        const auto q = InquiryWith({{157, c.byte157}});
        io.Good(q);
        io.Good(q);
        if (c.sent) io.Good();
        io.Good(std::vector<uint8_t>(128, 0));
        const std::time_t before = std::time(nullptr);
        ASSERT_EQ(Start(io, c.feature59 ? std::vector<uint32_t>{59} : std::vector<uint32_t>{}), 1u);
        if (!c.sent) {
            EXPECT_EQ(Blocks(io), (Strings{kInquiryHead, kInquiryFull, kNvmRead}));
            continue;
        }
        ASSERT_EQ(io.sent.size(), 4u);
        EXPECT_EQ(io.sent[2].block, "2A00A800000000000900");
        EXPECT_EQ(io.sent[2].writeLength, 9u);
        std::tm local{};
        localtime_r(&before, &local);
        char year[9];
        std::snprintf(year, sizeof year, "%08X", unsigned(local.tm_year + 1900));
        EXPECT_EQ(io.sentData.at(0).substr(0, 8), year) << "the year, big-endian in four bytes";
        EXPECT_EQ(io.sent[3].block, kNvmRead);
    }
}

TEST_F(ScannerStart, TheAccessoryStateIsReadAndTheFeederAssumedWhenTheDeviceCannotScanOtherwise) {
    const struct {
        bool feature46;
        uint8_t byte93, byte62, state;
        bool read;
        uint8_t kept;
    } cases[] = {
        {true, 0x80, 0x00, 0x00, true, 0x01},  // no other scan method: the feeder counts as attached
        {true, 0x80, 0x57, 0x00, true, 0x01},  // bits 0x57 hold none of 0xA8
        {true, 0x80, 0x80, 0x00, true, 0x00},  // one of the bits 0xA8: as read
        {true, 0x80, 0x20, 0x00, true, 0x00},
        {true, 0x80, 0x08, 0x00, true, 0x00},
        {true, 0x80, 0x80, 0x03, true, 0x03},
        {true, 0x7F, 0x00, 0x00, false, 0xEE},
        {false, 0x80, 0x00, 0x00, false, 0xEE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.feature46) + " " + std::to_string(c.byte93) + " " + std::to_string(c.byte62) +
                     " " + std::to_string(c.state));
        StartIo io;
        const auto q = InquiryWith({{93, c.byte93}, {62, c.byte62}});
        io.Good(q);
        io.Good(q);
        if (c.read) io.Good({c.state, 0x44, 0, 0, 0, 0, 0, 0x77});
        io.Good(std::vector<uint8_t>(128, 0));
        std::memset(ovrlld::bAccessoriyState, 0xEE, sizeof ovrlld::bAccessoriyState);
        ASSERT_EQ(Start(io, c.feature46 ? std::vector<uint32_t>{46} : std::vector<uint32_t>{}), 1u);
        EXPECT_EQ(ovrlld::bAccessoriyState[0], c.kept);
        if (!c.read) {
            EXPECT_EQ(Blocks(io), (Strings{kInquiryHead, kInquiryFull, kNvmRead}));
            continue;
        }
        EXPECT_EQ(Blocks(io), (Strings{kInquiryHead, kInquiryFull, "280064000A0D00000800", kNvmRead}));
        EXPECT_EQ(ovrlld::bAccessoriyState[7], 0x77);
    }
}

TEST_F(ScannerStart, ModelsWithFeature40ReadNoNvm) {
    StartIo io;
    const auto q = InquiryWith({});
    io.Good(q);
    io.Good(q);
    std::memset(&ovrlld::NvmScanner, 0xEE, sizeof ovrlld::NvmScanner);
    ASSERT_EQ(Start(io, {40}), 1u);
    EXPECT_EQ(Blocks(io), (Strings{kInquiryHead, kInquiryFull}));
    const auto* p = reinterpret_cast<const uint8_t*>(&ovrlld::NvmScanner);
    EXPECT_TRUE(std::all_of(p, p + sizeof ovrlld::NvmScanner, [](uint8_t b) { return b == 0; }));
}

TEST_F(ScannerStart, AnEndorserGivesItsRecordsAndWithAnImprinterItsVersionAndTheClock) {
    const struct {
        uint8_t imprinter;
        const char* revision;  // endorser inquiry bytes 32-35
        uint16_t version;      // 0xEEEE: left as it was
    } cases[] = {
        {1, "1.23", 123}, {2, "9.05", 905}, {1, "1x23", 0xEEEE}, {1, "1.2 ", 0xEEEE}, {1, "A.23", 0xEEEE},
        {0, "1.23", 0xEEEE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.revision) + " imprinter " + std::to_string(c.imprinter));
        StartIo io;
        io.endorserStatus = 1;
        io.imprinterStatus = c.imprinter;
        std::memcpy(io.endorserInquiry.data() + 32, c.revision, 4);
        io.endorserInquiry[42] = 0x30;
        const auto q = InquiryWith({});
        io.Good(q);
        io.Good(q);
        io.Good(std::vector<uint8_t>(128, 0));
        ovrlld::wImprinterVersion = 0xEEEE;
        std::memset(ovrlld::NvmEndorser, 0, sizeof ovrlld::NvmEndorser);
        const std::time_t before = std::time(nullptr);
        ASSERT_EQ(Start(io, {}), 1u);
        EXPECT_EQ(ovrlld::bEndorserStatus, 1);
        EXPECT_EQ(ovrlld::bImprinterStatus, c.imprinter);
        EXPECT_EQ(ovrlld::EndorserInquiryData[42], 0x30);
        EXPECT_EQ(ovrlld::NvmEndorser[0], 0x5A);
        EXPECT_EQ(ovrlld::NvmEndorser[127], 0x5A);
        EXPECT_EQ(ovrlld::wImprinterVersion, c.version);
        if (!c.imprinter) {
            EXPECT_EQ(io.endorserBlocks, (Strings{"28006900000000008000"}));
            continue;
        }
        EXPECT_EQ(io.endorserBlocks, (Strings{"28006900000000008000", "2A004800000000000700"}));
        ASSERT_EQ(io.endorserData.size(), 1u);
        std::tm local{};
        localtime_r(&before, &local);
        char year[5];
        std::snprintf(year, sizeof year, "%04X", unsigned(local.tm_year + 1900));
        EXPECT_EQ(io.endorserData[0].size(), 14u);
        EXPECT_EQ(io.endorserData[0].substr(0, 4), year) << "the year, big-endian in two bytes";
    }
}

}  // namespace
