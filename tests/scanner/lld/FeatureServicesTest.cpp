/* The device services whose path depends on the model's features or on the
 * driver's job state, run in-process on a model object with those features
 * against the emulated scanner: shading and flash information through the
 * raw-data exchange (feature 37), the clock (feature 59), the scan-to-test
 * data (feature 60) and the buttons during a job. The model of the shared
 * library has none of these features, so the end-to-end tests see the other
 * paths. */
#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <vector>

#include "LldApiRun.h"
#include "NvmTestSupport.h"
#include "OvrDriverState.h"
#include "OvrLLD.h"
#include "ovrapi_internal.h"

using namespace ovrlld_test;

namespace {

constexpr uint32_t kPixels = 5100;  // the emulated sensor line

/* The driver's globals bound to an emulated scanner and a model object. */
class FeatureServices : public ::testing::Test {
protected:
    FeatureServices() : scanner_(Rm140Profile()), io_(scanner_), model_({37, 59, 60}) {
        ovrlld::pIo = &io_;
        ovrlld::pScanner = &model_;
        ClearStatusPair();
    }
    ~FeatureServices() override {
        ovrlld::pIo = nullptr;
        ovrlld::pScanner = nullptr;
    }

    /* A raw-data control record with the image mode at byte 16. */
    static std::vector<uint8_t> Control(uint8_t mode) {
        std::vector<uint8_t> c(32, 0);
        c[0] = 0x34;
        c[1] = 0x12;
        c[16] = mode;
        c[17] = 5;
        return c;
    }

    vexo_emu::Scanner scanner_;
    EmuIo io_;
    FeatureScanner model_;
};

uint32_t Host32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

}  // namespace

TEST_F(FeatureServices, ShadingGoesThroughTheRawDataExchange) {
    std::vector<uint8_t> control = Control(2);
    ASSERT_EQ(SendRawDataControl(control.data()), 1u);
    ASSERT_EQ(ShadingCalibration(9), 1u);
    const auto sends = Commands(scanner_, 0x2A, 0x93);
    ASSERT_EQ(sends.size(), 1u);
    EXPECT_EQ(sends[0].out, "123400000000000002090105" "00000000");
    EXPECT_EQ(Commands(scanner_, 0x28, 0x99).size(), 1u);
    EXPECT_TRUE(Commands(scanner_, 0x2A, 0x88).empty()) << "no shading offset on this path";
}

TEST_F(FeatureServices, FlashInformationComesFromTheRawDataFormat) {
    /* W = pixels per line of the last format (5100, not a multiple of 8: an
     * eighth truncates to 637); the size follows the image mode. */
    const struct {
        uint8_t mode;
        uint32_t size;
    } cases[] = {{0, 637}, {1, 637}, {2, 5100}, {3, 15300}, {4, 15300}, {5, 5100}};
    for (const auto& c : cases) {
        std::vector<uint8_t> control = Control(c.mode);
        ASSERT_EQ(SendRawDataControl(control.data()), 1u);
        ASSERT_EQ(ShadingCalibration(1), 1u);
        const size_t commands = scanner_.log().size();
        uint8_t info[40] = {};
        info[1] = 0x01;
        ASSERT_EQ(ReadFlashRAMInfo(info), 1u);
        EXPECT_EQ(scanner_.log().size(), commands) << "answered without the device";
        EXPECT_EQ(info[0], 1);
        EXPECT_EQ(info[1], 0x05) << "bit 2 is added to what the record held";
        EXPECT_EQ(Host32(info + 6), 0x00AABBCCu);
        EXPECT_EQ(Host32(info + 10), c.size) << int(c.mode);
    }
}

TEST_F(FeatureServices, FlashDataIsTheRawData) {
    std::vector<uint8_t> control = Control(2);
    ASSERT_EQ(SendRawDataControl(control.data()), 1u);
    std::vector<uint8_t> data(64, 0xEE);
    ASSERT_EQ(ReadFlashRAMData(data.data(), uint32_t(data.size())), 1u);
    EXPECT_TRUE(Commands(scanner_, 0x28, 0x6B).empty());
    const auto reads = Commands(scanner_, 0x28, 0x9A);
    ASSERT_EQ(reads.size(), 1u);
    EXPECT_EQ(reads[0].block, "28009A000A0D00004000");
    EXPECT_EQ(Hex(data.data(), data.size()), reads[0].in);
}

TEST_F(FeatureServices, ScanToTestReadsTheInformationAndTheData) {
    uint8_t info[36];
    std::memset(info, 0xEE, sizeof info);
    ASSERT_EQ(ScanToTestCommand(info), 1u);
    EXPECT_EQ(Host32(info), 64u) << "the data size in host order";
    EXPECT_EQ(Commands(scanner_, 0x28, 0xA8).at(0).block, "2800A800000000002400");
    uint8_t data[6];
    ASSERT_EQ(ReadScanToTestData(sizeof data, data), 1u);
    EXPECT_EQ(Hex(data, sizeof data), "000102030405");
    EXPECT_EQ(Commands(scanner_, 0x28, 0xA9).at(0).block, "2800A900000000000600");
    EXPECT_EQ(ovrlld::dwStatusLong, 0u);
}

TEST_F(FeatureServices, MissingArgumentsAreParameterErrors) {
    EXPECT_EQ(ScanToTestCommand(nullptr), 0u);
    EXPECT_EQ(ovrlld::dwStatusLong, 2005u);
    EXPECT_EQ(SendControlRawData(nullptr, nullptr), 0u);
    EXPECT_EQ(ReadFlashRAMInfo(nullptr), 0u);
    EXPECT_EQ(ReadUltraSonicRawData(nullptr, 4), 0u);
    EXPECT_EQ(ReadScanProfileList(nullptr, 4), 0u);
    EXPECT_EQ(ovrlld::dwStatusLong, 2005u);
    EXPECT_TRUE(scanner_.log().empty());
}

TEST_F(FeatureServices, TheClockIsSentAsTheLocalDate) {
    const std::time_t before = std::time(nullptr);
    ASSERT_EQ(SendDateTime(), 1u);
    const auto sends = Commands(scanner_, 0x2A, 0xA8);
    ASSERT_EQ(sends.size(), 1u);
    EXPECT_EQ(sends[0].block, "2A00A800000000000900");
    const std::vector<uint8_t>& record = scanner_.dateTime();
    ASSERT_EQ(record.size(), 9u) << "the device took the record";
    std::tm local = {};
    localtime_r(&before, &local);
    EXPECT_EQ(BE32(record.data()), uint32_t(local.tm_year + 1900));
    EXPECT_EQ(record[4], local.tm_mon + 1);
    EXPECT_EQ(record[5], local.tm_mday);
}

TEST_F(FeatureServices, ButtonsAreLeftAloneWhileAJobRuns) {
    scanner_.PushButton({1, 2, 3, 4, 5, 6, 7, 8});
    READBUTTONINDEX state;
    std::memset(&state, 0xEE, sizeof state);
    ovrlld::blAPJobWorking = true;
    ASSERT_EQ(ReadPushButton(&state), 1u);
    EXPECT_EQ(Hex(&state, sizeof state), std::string(32, '0'));
    ovrlld::blAPJobWorking = false;
    ASSERT_EQ(ReadPushButton(&state), 1u);
    EXPECT_EQ(Hex(&state, sizeof state), "01020304050607" + std::string(18, '0')) << "the report waited";
}

namespace {

/* A transport whose endorser is attached. */
class EndorsedEmuIo : public EmuIo {
public:
    using EmuIo::EmuIo;
    uint8_t GetEndorserStatus() override { return 1; }
};

}  // namespace

TEST(DriverStart, EndorserReadAbortFollowsTheModel) {
    for (const bool feature : {true, false}) {
        vexo_emu::Scanner scanner(Rm140Profile());
        EndorsedEmuIo io(scanner);
        FeatureScanner model = feature ? FeatureScanner({47}) : FeatureScanner({});
        ovrlld::pIo = &io;
        ovrlld::pScanner = &model;
        EXPECT_EQ(ovrlld::InternalInitializeScanner(), 1u);
        EXPECT_EQ(io.blEndorserReadAbort, feature);
        ovrlld::pIo = nullptr;
        ovrlld::pScanner = nullptr;
    }
}

TEST_F(FeatureServices, RawColourLinesInThreePlanesArePackedIntoPixels) {
    /* The device sends a colour line as its red, green and blue planes
     * (inquiry byte 94 bit 6, image mode 4): the read packs them. */
    reinterpret_cast<uint8_t*>(&ovrlld::InquiryData)[94] = 0x40;
    std::vector<uint8_t> control(16, 0), format(32, 0);
    control[8] = 4;
    control[10] = 1;  // one line
    ASSERT_EQ(SendControlRawData(control.data(), format.data()), 1u);
    std::vector<uint8_t> data(3 * kPixels, 0xEE);
    ASSERT_EQ(ReadRawData(data.data(), uint32_t(data.size())), 1u);
    for (uint32_t k = 0; k < kPixels; ++k)
        for (uint32_t c = 0; c < 3; ++c) ASSERT_EQ(data[3 * k + c], uint8_t(200 + (c * kPixels + k) % 40)) << k;
    /* Without the planes the raw bytes stay as read. */
    reinterpret_cast<uint8_t*>(&ovrlld::InquiryData)[94] = 0;
    ASSERT_EQ(ReadRawData(data.data(), uint32_t(data.size())), 1u);
    for (uint32_t i = 0; i < data.size(); ++i) ASSERT_EQ(data[i], uint8_t(200 + i % 40)) << i;
}
