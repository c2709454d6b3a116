/* Sense data evaluation: every sense row through the real USB transport
 * against the emulated scanner's check conditions, and the response-code and
 * page-value rules on hand-made sense data. */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "Faults.h"
#include "LldClientRun.h"
#include "ScannerModel.h"
#include "ScriptIo.h"

using namespace ovrlld_test;

namespace {

struct SenseCase {
    uint8_t key, asc, ascq;
    uint32_t info;
    bool ok;
    uint32_t code;
};

std::vector<SenseCase> AllSenseCases() {
    std::vector<SenseCase> cases;
    const struct {
        uint16_t q;
        uint32_t code;
    } rows[] = {
        {0x1501, 2999}, {0x1502, 3001}, {0x1503, 3002}, {0x1504, 2008}, {0x1505, 2036}, {0x1A00, 2005},
        {0x2000, 2005}, {0x2600, 2005}, {0x2601, 2005}, {0x2602, 2005}, {0x2900, 2999}, {0x2C02, 2005},
        {0x2F00, 2999}, {0x3D00, 2999}, {0x4300, 2999}, {0x4400, 2999}, {0x4401, 3003}, {0x4402, 3004},
        {0x4403, 2024}, {0x4404, 2999}, {0x4700, 2999}, {0x4900, 2999}, {0x6000, 2007}, {0x6001, 3005},
        {0x6002, 3006}, {0x6003, 3010}, {0x6200, 2021}, {0x8001, 2013}, {0x8002, 2014}, {0x8003, 2015},
        {0x8004, 2022}, {0x8005, 3101}, {0x8006, 2999}, {0x8007, 196},  {0x8009, 2013}, {0x800A, 64001},
        {0x800B, 64002}, {0x800C, 64003}, {0x800D, 3201}, {0x800E, 3202}, {0x800F, 3203}, {0x8010, 3204},
        {0x8011, 3205}, {0x8012, 3206}, {0x8013, 3207}, {0x8015, 2027}, {0x8016, 3500}, {0x8017, 3501},
        {0x8018, 3502}, {0x8019, 3503}, {0x801A, 3504}, {0x801C, 2033}, {0x801D, 3211}, {0x801F, 3212},
        {0x8023, 2040}, {0x9000, 2001}, {0x9001, 3012}, {0xA001, 2001},
    };
    /* Each row under a key without a preset and under one with a preset:
     * the row replaces the preset. */
    for (const auto& r : rows) {
        cases.push_back({1, uint8_t(r.q >> 8), uint8_t(r.q), 0, false, r.code});
        cases.push_back({2, uint8_t(r.q >> 8), uint8_t(r.q), 0, false, r.code});
    }
    /* Presets of the sense keys when ASC/ASCQ is 00 00. */
    const uint32_t presets[16] = {2999, 0, 2009, 2004, 2004, 2005, 2004, 0, 0, 2004, 0, 2010, 0, 0, 0, 0};
    for (uint8_t key = 0; key < 16; ++key) cases.push_back({key, 0, 0, 0, presets[key] == 0, presets[key]});
    cases.push_back({2, 0x04, 0x01, 0, false, 2999});           // unknown ASC/ASCQ
    cases.push_back({0, 0x80, 0x01, 0x05000000, false, 3305});  // jam number in byte 3
    cases.push_back({0, 0x80, 0x01, 0x00FFFFFF, false, 2013});
    cases.push_back({0, 0x80, 0x09, 0x05000000, false, 2013});  // only 80 01 carries a jam number
    return cases;
}

}  // namespace

TEST(SenseOverUsb, EveryCheckConditionGivesItsLongCode) {
    const std::vector<SenseCase> cases = AllSenseCases();
    vexo_emu::Scanner scanner(*vexo_emu::FindProfile("CRm140"));
    std::vector<std::string> steps = OpenSteps();
    for (size_t i = 0; i < cases.size(); ++i) {
        const SenseCase& c = cases[i];
        char fault[64];
        std::snprintf(fault, sizeof fault, "check:%X,%02X,%02X,%X@op=00,k=%zu", c.key, c.asc, c.ascq, c.info, i + 1);
        scanner.AddFault(vexo_emu::ParseFault(fault));
        steps.push_back("tur");
    }
    vexo_emu::UsbBridge bridge(scanner);
    ClientRun run = RunLldClient(bridge, steps);
    ASSERT_EQ(run.status, 0) << run.Text();
    ASSERT_EQ(run.Step("open").at(1), "1");
    for (size_t i = 0; i < cases.size(); ++i) {
        const SenseCase& c = cases[i];
        const std::vector<std::string> want = {"tur", c.ok ? "1" : "0", std::to_string(c.code)};
        EXPECT_EQ(run.Step("tur", i), want) << "key " << int(c.key) << " ASC/ASCQ " << std::hex << int(c.asc) << " "
                                            << int(c.ascq) << " info " << c.info;
    }
    /* Every check condition was followed by a 22-byte request sense. */
    const auto& log = scanner.log();
    ASSERT_EQ(log.size(), 2 * cases.size());
    for (size_t i = 0; i < log.size(); i += 2) {
        EXPECT_EQ(Hex(log[i].block.data(), 10), "00000000000000000000");
        EXPECT_EQ(log[i].status, 2);
        EXPECT_EQ(Hex(log[i + 1].block.data(), 10), "03000000160000000000");
        EXPECT_EQ(log[i + 1].dataIn.size(), 22u);
        EXPECT_EQ(log[i + 1].status, 0);
    }
}

TEST(SenseOverUsb, EndOfPageKeepsTheReportedSize) {
    vexo_emu::Scanner scanner(*vexo_emu::FindProfile("CRm140"));
    scanner.AddFault(vexo_emu::ParseFault("check:0,80,04,1234@op=00"));
    vexo_emu::UsbBridge bridge(scanner);
    std::vector<std::string> steps = OpenSteps();
    for (const char* s : {"tur", "sense", "tur", "sense"}) steps.push_back(s);
    ClientRun run = RunLldClient(bridge, steps);
    ASSERT_EQ(run.status, 0) << run.Text();
    EXPECT_EQ(run.Step("tur", 0), (std::vector<std::string>{"tur", "0", "2022"}));
    EXPECT_EQ(run.Step("sense", 0).at(2), "4660");
    EXPECT_EQ(run.Step("tur", 1), (std::vector<std::string>{"tur", "1", "0"}));
}

TEST(ProcessSense, ResponseCodeAndPageValues) {
    auto sense = [](std::vector<uint8_t> bytes) {
        bytes.resize(32, 0);
        return bytes;
    };
    std::vector<uint8_t> eop = sense({0x70, 0, 0, 0, 0, 0x12, 0x34, 10, 0, 0, 0, 0, 0x80, 0x04});
    const uint8_t ext[10] = {0x01, 0x02, 0x03, 0x00, 0x10, 0x00, 0xDE, 0xAD, 0xBE, 0xEF};
    std::copy(ext, ext + 10, eop.begin() + 22);
    const struct {
        const char* name;
        std::vector<uint8_t> data;
        bool ok;
        uint32_t code, eopSize, v0, v1, v2;
    } cases[] = {
        {"all zero", sense({}), true, 0, 0, 0, 0, 0},
        {"valid bit, key 2, 04 01", sense({0xF0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x04, 0x01}), false, 2999, 0, 0,
         0, 0},
        {"key 2, 00 00", sense({0x70, 0, 2}), false, 2009, 0, 0, 0, 0},
        {"key 1, 00 00", sense({0x70, 0, 1}), true, 0, 0, 0, 0, 0},
        {"response 0x71", sense({0x71, 0, 1, 0, 0, 0, 9}), false, 113, 9, 0, 0, 0},
        {"response 0x7F as 0x70", sense({0x7F, 0, 5}), false, 2005, 0, 0, 0, 0},
        {"response 0x00 ignores the rest", sense({0x80, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x80, 0x04}), true, 0, 0,
         0, 0, 0},
        {"end of page with extended values", eop, false, 2022, 0x1234, 0x010203, 0x001000, 0xDEADBEEF},
    };
    for (const auto& c : cases) {
        ScriptIo io;
        io.dwEOPSize = 77;
        io.dwEOPValue[0] = io.dwEOPValue[1] = io.dwEOPValue[2] = 77;
        std::copy(c.data.begin(), c.data.end(), io.bSenseData);
        EXPECT_EQ(io.ProcessSense(), c.ok) << c.name;
        EXPECT_EQ(io.dwErrorCode, c.code) << c.name;
        EXPECT_EQ(io.dwEOPSize, c.eopSize) << c.name;
        EXPECT_EQ(io.dwEOPValue[0], c.v0) << c.name;
        EXPECT_EQ(io.dwEOPValue[1], c.v1) << c.name;
        EXPECT_EQ(io.dwEOPValue[2], c.v2) << c.name;
    }
}

TEST(ProcessSense, ACheckConditionGivesTheSenseResultAndARequestSenseCheckCountsAsGood) {
    ScriptIo io;
    io.Check(SenseOf(1, 0, 0));
    EXPECT_TRUE(io.TestUnit()) << "recovered error";
    io.Check(SenseOf(3, 0x44, 0x03));
    EXPECT_FALSE(io.TestUnit());
    EXPECT_EQ(io.dwErrorCode, 2024u);
    io.answers.push_back({2, std::vector<uint8_t>(22, 0)});
    EXPECT_TRUE(io.RequestSense()) << "status 2 on the request sense itself";
    EXPECT_EQ(io.sent.size(), 5u);
}
