/* The extended operations that only models with a feature send, in process
 * on a scripted device: the clock (feature 59) and the scan-to-test data
 * (feature 60). */
#include <gtest/gtest.h>

#include <ctime>
#include <string>
#include <vector>

#include "NvmTestSupport.h"
#include "OvrDriverState.h"
#include "OvrLLD.h"
#include "ScriptIo.h"

using namespace ovrlld_test;

namespace {

// Runs the clock and scan-to-test exports against scripted answers and checks the exact bytes sent
// and returned. This transport keeps the data of each write and leaves the block log and the
// answers to its base. The fixture installs it together with a model that has both features, and
// clears the two global pointers afterwards because they point at its members.
class DataIo : public ScriptIo {
public:
    bool DoIo(const uint8_t* block, uint8_t* data, uint32_t readLength, uint32_t writeLength) override {
        if (writeLength) written.push_back(Hex(data, writeLength));
        return ScriptIo::DoIo(block, data, readLength, writeLength);
    }
    std::vector<std::string> written;
};

class ExtendFeatures : public ::testing::Test {
protected:
    void SetUp() override {
        ovrlld::pIo = &io;
        ovrlld::pScanner = &model;
    }
    void TearDown() override {
        ovrlld::pIo = nullptr;
        ovrlld::pScanner = nullptr;
        ovrlld::SetStatusPair(0, 0);
    }

    DataIo io;
    FeatureScanner model{59, 60};
};

TEST_F(ExtendFeatures, TheClockGoesAsNineBytes) {
    io.Good();
    // Taken before the call, so only year and month are compared; the later bytes may differ by
    // the time that passes.
    const std::time_t before = std::time(nullptr);
    ASSERT_EQ(SendDateTime(), 1u);
    ASSERT_EQ(io.sent.size(), 1u);
    EXPECT_EQ(io.sent[0].block, "2A00A800000000000900");
    ASSERT_EQ(io.written.size(), 1u);
    std::tm local{};
    localtime_r(&before, &local);
    char head[13];
    std::snprintf(head, sizeof head, "%08X%02X", unsigned(local.tm_year + 1900), unsigned(local.tm_mon + 1));
    EXPECT_EQ(io.written[0].substr(0, 10), std::string(head).substr(0, 10)) << "the year in four bytes, the month";
}

TEST_F(ExtendFeatures, ScanToTestReadsItsRecordAndData) {
    std::vector<uint8_t> record(36);
    // Bytes 1 to 36 make each position recognisable. The first four, 01 02 03 04, are a big-endian
    // value, which a little-endian host stores as 04 03 02 01; the rest stay in order.
    for (size_t i = 0; i < record.size(); ++i) record[i] = uint8_t(i + 1);
    io.Good(record);
    io.Good({9, 8, 7, 6, 5});
    // Four bytes longer than the record, so a write past byte 35 would show in the filler.
    std::vector<uint8_t> information(40, 0xEE);
    ASSERT_EQ(ScanToTestCommand(information.data()), 1u);
    EXPECT_EQ(Hex(information.data(), 8), "0403020105060708") << "the first 32-bit value in host order";
    EXPECT_EQ(information[35], 36);
    EXPECT_EQ(information[36], 0xEE);
    std::vector<uint8_t> data(6, 0xEE);
    ASSERT_EQ(ReadScanToTestData(5, data.data()), 1u);
    EXPECT_EQ(Hex(data.data(), 6), "0908070605EE") << "as the device sent it";
    ASSERT_EQ(io.sent.size(), 2u);
    EXPECT_EQ(io.sent[0].block, "2800A800000000002400");
    EXPECT_EQ(io.sent[1].block, "2800A900000000000500");
    /* A failed read fails the call with the transport's pair. */
    io.answers.push_back({1, {}});
    EXPECT_EQ(ScanToTestCommand(information.data()), 0u);
    EXPECT_EQ(ovrlld::dwStatus, 250u);
    EXPECT_EQ(ovrlld::dwStatusLong, 2023u);
}

}  // namespace
