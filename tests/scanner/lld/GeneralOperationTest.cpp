/* Tagged reads and sends through the shared library and the real USB
 * transport: generic tags with their byte order, driver-held answers, the
 * indexed records and the failure reports; the overscan tags in process. */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Faults.h"
#include "LldApiRun.h"
#include "NvmTestSupport.h"
#include "OvrDriverState.h"
#include "OvrLLD.h"

using namespace ovrlld_test;

TEST(GeneralOperationOverUsb, GenericTagsConvertEachElement) {
    vexo_emu::Scanner scanner(Rm140Profile());
    /* Three 32-bit values sent and read back under tag 300 (0x12C). */
    ClientRun run = RunApi(scanner, {"gsend", "300", "4", "010000000200000003000000", "gread", "300", "4", "3",
                                     "gread", "300", "3", "2"});
    ASSERT_EQ(run.status, 0) << run.Text();
    EXPECT_EQ(run.Step("gsend"), W({"gsend", "1", "0", "0"}));
    const auto sends = Commands(scanner, 0x2A, 0xD2);
    ASSERT_EQ(sends.size(), 1u);
    EXPECT_EQ(sends[0].block, "2A00D200012C00000C00");
    EXPECT_EQ(sends[0].out, "000000010000000200000003");
    EXPECT_EQ(run.Step("gread", 0)[4].substr(0, 24), "010000000200000003000000");
    EXPECT_EQ(run.Step("gread", 0)[4].substr(24), std::string(40, 'E'))
        << "the target beyond the data size is untouched";
    EXPECT_EQ(run.Step("gread", 1)[4].substr(0, 8), "00000100") << "16-bit elements swap within their own bytes";
    EXPECT_EQ(Commands(scanner, 0x28, 0xD2).at(0).block, "2800D200012C00000C00");
}

TEST(GeneralOperationOverUsb, DriverHeldAnswers) {
    vexo_emu::Scanner scanner(Rm140Profile());
    ClientRun run = RunApi(scanner, {"gread", "10", "2", "16", "gread", "0x4004", "2", "200", "gread", "14", "2", "1",
                                     "gop", "3"});
    ASSERT_EQ(run.status, 0) << run.Text();
    /* "Rm140" and its terminator, the rest zero. */
    EXPECT_EQ(run.Step("gread", 0)[4].substr(0, 32), "526D3134300000000000000000000000");
    const std::string values = run.Step("gread", 1)[4];
    EXPECT_EQ(values.substr(0, 8), "01020300");
    EXPECT_EQ(values.substr(324, 76), std::string(76, '0')) << "162 values, the rest of the 200 bytes zero";
    EXPECT_EQ(values.substr(322, 2), "FA");
    EXPECT_EQ(run.Step("gop"), W({"gop", "0", "0", "0"}));
    EXPECT_EQ(Commands(scanner, 0x28).size(), 1u) << "only the NVM read of the scanner start";
}

TEST(GeneralOperationOverUsb, IndexedRecordsAreCheckedAndSentOneByOne) {
    vexo_emu::Scanner scanner(Rm140Profile());
    /* 66 bytes: records 1 and 2 of value 0x1234 / 0x0005 and three bytes each. */
    const std::string good = "42000000" "01" "3412" "AABBCC" + std::string(54, '0') + "02" "0500" "010203" +
                             std::string(54, '0');
    const std::string badIndex = "42000000" "02" + std::string(64, '0') + "01" + std::string(64, '0');
    ClientRun run = RunApi(scanner, {"gsend", "0x4012", "2", good, "gsend", "0x4012", "2", badIndex, "gread", "39",
                                     "2", "70"});
    ASSERT_EQ(run.status, 0) << run.Text();
    EXPECT_EQ(run.Step("gsend", 0), W({"gsend", "1", "0", "0"}));
    EXPECT_EQ(run.Step("gsend", 1), W({"gsend", "0", "151", "2005"}));
    const auto sends = Commands(scanner, 0x2A, 0xB3);
    ASSERT_EQ(sends.size(), 2u);
    EXPECT_EQ(sends[0].block, "2A00B300000000002000");
    EXPECT_EQ(sends[1].block, "2A00B300000100002000");
    EXPECT_EQ(sends[0].out.substr(0, 10), "1234AABBCC");
    EXPECT_EQ(run.Step("gread")[4].substr(0, 140), good.substr(0, 140)) << "read back as sent";
}

TEST(GeneralOperationOverUsb, FailedReadAnswersZeroButSetsThePair) {
    vexo_emu::Scanner scanner(Rm140Profile());
    scanner.AddFault(vexo_emu::ParseFault("check:5,26,00@op=28/D2"));
    scanner.AddFault(vexo_emu::ParseFault("check:5,26,00@op=2A/D2"));
    ClientRun run = RunApi(scanner, {"gread", "300", "4", "1", "gsend", "300", "4", "01000000"});
    ASSERT_EQ(run.status, 0) << run.Text();
    const auto read = run.Step("gread");
    ASSERT_EQ(read.size(), 5u);
    EXPECT_EQ(read[1], "1");
    EXPECT_NE(read[3], "0") << "a failed read differs from a real zero";
    EXPECT_EQ(read[4].substr(0, 8), "00000000");
    EXPECT_EQ(run.Step("gsend"), W({"gsend", "0", read[2].c_str(), read[3].c_str()}));
}

TEST(GeneralOperation, OverscanTagsAnswerTheInquiryWordOr120ByTheInquiryBit) {
    /* The attach tags read a big-endian word of the inquiry record (1: bytes
     * 138-139, 3: 134-135, 5: 140-141, 7: 136-137); when it is 0, and always
     * for the truncate tags 2, 4, 6 and 8, the answer is 120 when the
     * inquiry bit is set (byte 94 bit 0x04 for 1-4, byte 128 bit 0x10 for
     * 5-8), else 0. */
    struct Inquiry {
        uint16_t w138, w134, w140, w136;
        uint8_t byte94, byte128;
    };
    const struct {
        Inquiry inquiry;
        uint16_t answers[8];  // tags 1 to 8
    } cases[] = {
        {{0x0101, 0x0202, 0x0303, 0x0404, 0x04, 0x10}, {257, 120, 514, 120, 771, 120, 1028, 120}},
        {{0x0101, 0x0202, 0x0303, 0x0404, 0x00, 0x00}, {257, 0, 514, 0, 771, 0, 1028, 0}},
        {{0, 0, 0, 0, 0x04, 0x00}, {120, 120, 120, 120, 0, 0, 0, 0}},
        {{0, 0, 0, 0, 0x00, 0x10}, {0, 0, 0, 0, 120, 120, 120, 120}},
        {{0, 0, 0, 0, 0xFB, 0xEF}, {0, 0, 0, 0, 0, 0, 0, 0}},
        {{0x0001, 0, 0x0100, 0, 0xFF, 0xFF}, {1, 120, 120, 120, 256, 120, 120, 120}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("bytes 94/128 = " + std::to_string(c.inquiry.byte94) + "/" + std::to_string(c.inquiry.byte128) +
                     ", words " + std::to_string(c.inquiry.w138) + " " + std::to_string(c.inquiry.w134));
        uint8_t* q = reinterpret_cast<uint8_t*>(&ovrlld::InquiryData);
        std::memset(q, 0, sizeof ovrlld::InquiryData);
        PutBE16(q + 138, c.inquiry.w138);
        PutBE16(q + 134, c.inquiry.w134);
        PutBE16(q + 140, c.inquiry.w140);
        PutBE16(q + 136, c.inquiry.w136);
        q[94] = c.inquiry.byte94;
        q[128] = c.inquiry.byte128;
        for (uint16_t tag = 1; tag <= 8; ++tag) {
            uint16_t answer = 0xEEEE;
            EXPECT_EQ(GeneralOperation(GENOP_READ, tag, 3, 1, &answer), 1u) << tag;
            EXPECT_EQ(answer, c.answers[tag - 1]) << "tag " << tag;
        }
    }
    std::memset(&ovrlld::InquiryData, 0, sizeof ovrlld::InquiryData);
}
