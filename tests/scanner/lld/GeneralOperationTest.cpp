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
#include "ScriptIo.h"

using namespace ovrlld_test;

// A gsend step names tag, element type and data in hex; a gread step names tag, element type and
// count. Field 4 of a gread reply is the target in hex, so positions and lengths in substr are
// twice the byte counts. The tests named OverUsb go through RunApi, while the in-process ones call
// GeneralOperation on the driver's globals and must put those back when done.
TEST(GeneralOperationOverUsb, GenericTagsConvertEachElement) {
    vexo_emu::Scanner scanner(Rm140Profile());
    /* Three 32-bit values sent and read back under tag 300 (0x12C). */
    ClientRun run = RunApi(scanner, {"gsend", "300", "4", "010000000200000003000000", "gread", "300", "4", "3",
                                     "gread", "300", "3", "2"});
    ASSERT_EQ(run.status, 0) << run.Text();
    EXPECT_EQ(run.Step("gsend"), W({"gsend", "1", "0", "0"}));
    const auto sends = Commands(scanner, 0x2A, 0xD2);
    ASSERT_EQ(sends.size(), 1u);
    // Bytes 4-5 of the block hold the tag, 0x012C, and bytes 6-8 the length: 3 elements of 4 bytes
    // are 0x00000C.
    EXPECT_EQ(sends[0].block, "2A00D200012C00000C00");
    EXPECT_EQ(sends[0].out, "000000010000000200000003");
    EXPECT_EQ(run.Step("gread", 0)[4].substr(0, 24), "010000000200000003000000");
    EXPECT_EQ(run.Step("gread", 0)[4].substr(24), std::string(40, 'E'))
        << "the target beyond the data size is untouched";
    // The device's first four bytes are 00 00 00 01. Turned as two 16-bit elements they give 0000
    // 0100, where one 32-bit element would give 01000000.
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
    // Each value takes two digits, so the 162 values end at digit 324 and digits 322-323 are the
    // last one, FA. The other 38 bytes of the 200 are the 76 zeros.
    const std::string values = run.Step("gread", 1)[4];
    EXPECT_EQ(values.substr(0, 8), "01020300");
    EXPECT_EQ(values.substr(324, 76), std::string(76, '0')) << "162 values, the rest of the 200 bytes zero";
    EXPECT_EQ(values.substr(322, 2), "FA");
    // Operation 3 is refused with 0 while the status pair stays 0, so only the return value tells
    // the caller.
    EXPECT_EQ(run.Step("gop"), W({"gop", "0", "0", "0"}));
    // Without a data type the filter counts reads of every type, so this also shows that tags 10,
    // 0x4004 and 14 were answered without asking the device.
    EXPECT_EQ(Commands(scanner, 0x28).size(), 1u) << "only the NVM read of the scanner start";
}

TEST(GeneralOperationOverUsb, IndexedRecordsAreCheckedAndSentOneByOne) {
    vexo_emu::Scanner scanner(Rm140Profile());
    /* 66 bytes: records 1 and 2 of value 0x1234 / 0x0005 and three bytes each. */
    const std::string good = "42000000" "01" "3412" "AABBCC" + std::string(54, '0') + "02" "0500" "010203" +
                             std::string(54, '0');
    // The byte count 0x42 is right, but the records are numbered 2 and 1 instead of 1 and 2. Each
    // is 33 bytes: the index byte and 32 bytes of record.
    const std::string badIndex = "42000000" "02" + std::string(64, '0') + "01" + std::string(64, '0');
    ClientRun run = RunApi(scanner, {"gsend", "0x4012", "2", good, "gsend", "0x4012", "2", badIndex, "gread", "39",
                                     "2", "70"});
    ASSERT_EQ(run.status, 0) << run.Text();
    EXPECT_EQ(run.Step("gsend", 0), W({"gsend", "1", "0", "0"}));
    EXPECT_EQ(run.Step("gsend", 1), W({"gsend", "0", "151", "2005"}));
    const auto sends = Commands(scanner, 0x2A, 0xB3);
    // Both sends belong to the first call. The list in the wrong order is refused before any of it
    // reaches the device.
    ASSERT_EQ(sends.size(), 2u);
    // The index byte is not sent, so the length is 0x20, 32 bytes. Record 1 goes out with
    // qualifier 0 in bytes 4-5 and record 2 with qualifier 1.
    EXPECT_EQ(sends[0].block, "2A00B300000000002000");
    EXPECT_EQ(sends[1].block, "2A00B300000100002000");
    // Only the leading word is turned, 3412 to 1234; the bytes after it keep their order.
    EXPECT_EQ(sends[0].out.substr(0, 10), "1234AABBCC");
    // 140 digits are 70 bytes: the 4-byte count and two 33-byte records, index bytes included, in
    // the caller's byte order again.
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
    // The return value of a read does not show a device failure: it is 1 and the data is zero, so
    // a caller has to look at the status pair. The send below returns 0 for the same fault, with
    // the same pair.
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
        // The names give the byte offsets in the inquiry record. The order is that of the attach
        // tags 1, 3, 5 and 7, so the four words line up with every other entry of answers: 0x0202
        // in w134 is the 514 of tag 3.
        uint16_t w138, w134, w140, w136;
        uint8_t byte94, byte128;
    };
    // The fifth case sets every bit except the two tested, 0xFB for 0x04 and 0xEF for 0x10, so
    // reading a neighbouring bit would show up as 120. The last one mixes both sources: tag 1
    // answers its word 1 and tag 5 its word 256, while tags 3 and 7 find a zero word and fall back
    // to 120.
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
        // The record is a global, so it is cleared for each case; otherwise a word of the case
        // before could answer for this one.
        std::memset(q, 0, sizeof ovrlld::InquiryData);
        PutBE16(q + 138, c.inquiry.w138);
        PutBE16(q + 134, c.inquiry.w134);
        PutBE16(q + 140, c.inquiry.w140);
        PutBE16(q + 136, c.inquiry.w136);
        q[94] = c.inquiry.byte94;
        q[128] = c.inquiry.byte128;
        for (uint16_t tag = 1; tag <= 8; ++tag) {
            // 0xEEEE is none of the expected answers, so a tag that returns 1 without writing its
            // target fails the check.
            uint16_t answer = 0xEEEE;
            EXPECT_EQ(GeneralOperation(GENOP_READ, tag, 3, 1, &answer), 1u) << tag;
            EXPECT_EQ(answer, c.answers[tag - 1]) << "tag " << tag;
        }
    }
    // Other tests in this process read the same record and would get these words and bits.
    std::memset(&ovrlld::InquiryData, 0, sizeof ovrlld::InquiryData);
}

TEST(GeneralOperation, DriverHeldReadTagsAnswerTheirBytesAndBits) {
    /* Each case pokes bytes of the inquiry record (q) and the endorser's
     * inquiry record (e), then reads the tag into a target of the type's
     * elements; words are big-endian in the records and host order in the
     * answer, which is cut at the target's size. */
    struct Poke {
        // Chooses the record to poke: the endorser's when true, the scanner's when false.
        bool endorser;
        size_t offset;
        uint8_t value;
    };
    // For tag 11, bytes 130-132 form the page length and bytes 87-88 the feeder's. 0x010203 is
    // above 0x0001, so it is answered as 03020100; an equal length, or a feeder length of 0xFFFF,
    // answers 0. Bit fields are shifted down to bit 0: 0x60 in byte 156 gives 3 and 0x3C in byte
    // 155 gives 0x0F. The cases for clear bits set all the other bits of the byte, so a mask that
    // is too wide would show.
    const struct {
        const char* name;
        uint16_t tag;
        uint32_t type;  // 2: bytes, 3: 16-bit, 4: 32-bit
        uint16_t count;
        std::vector<Poke> pokes;
        // Tag 89 depends on the status as well as on the record: byte 42 of 0xFF answers 00 at
        // status 2, while 0x40 answers 01 at status 1.
        uint8_t endorserStatus, imprinterStatus;
        // Covers count times the element size, low byte first. Word 144 holding 0x1234 reads as
        // 3412, and a one-byte target keeps just 34.
        std::string answer;  // hex of the whole target
    } cases[] = {
        {"product text, 15 characters at most", 10, 2, 16,
         {{false, 16, 'A'}, {false, 17, 'B'}, {false, 30, 'X'}, {false, 31, 'Y'}}, 0, 0,
         "4142202020202020202020202020" "5800"},  // the 16th character Y is dropped
        {"product text, trailing spaces cut", 10, 2, 8, {{false, 16, 'A'}, {false, 17, ' '}, {false, 18, ' '}}, 0, 0,
         "4100000000000000"},
        {"page length above the feeder's", 11, 4, 1,
         {{false, 130, 0x01}, {false, 131, 0x02}, {false, 132, 0x03}, {false, 87, 0x00}, {false, 88, 0x01}}, 0, 0,
         "03020100"},
        {"page length equal to the feeder's", 11, 4, 1,
         {{false, 131, 0x02}, {false, 132, 0x03}, {false, 87, 0x02}, {false, 88, 0x03}}, 0, 0, "00000000"},
        {"page length of an unlimited feeder", 11, 4, 1,
         {{false, 130, 0x01}, {false, 87, 0xFF}, {false, 88, 0xFF}}, 0, 0, "00000000"},
        {"word 144", 13, 3, 1, {{false, 144, 0x12}, {false, 145, 0x34}}, 0, 0, "3412"},
        {"word 144 cut to one byte", 13, 2, 1, {{false, 144, 0x12}, {false, 145, 0x34}}, 0, 0, "34"},
        {"byte 146", 14, 2, 1, {{false, 146, 0x9C}}, 0, 0, "9C"},
        {"endorser status", 15, 2, 1, {}, 7, 0, "07"},
        {"endorser product text", 16, 2, 8, {{true, 16, 'E'}, {true, 17, 'N'}, {true, 18, ' '}}, 1, 0,
         "454E000000000000"},
        {"endorser firmware text", 17, 2, 8, {{true, 32, '1'}, {true, 33, '.'}, {true, 34, '2'}, {true, 35, ' '}}, 1,
         0, "312E320000000000"},
        {"imprinter status", 18, 2, 1, {}, 0, 3, "03"},
        {"word 151", 19, 3, 1, {{false, 151, 0xAB}, {false, 152, 0xCD}}, 0, 0, "CDAB"},
        {"byte 156 bits 5-6, both", 21, 2, 1, {{false, 156, 0x60}}, 0, 0, "03"},
        {"byte 156 bits 5-6, bit 6", 21, 2, 1, {{false, 156, 0x40}}, 0, 0, "02"},
        {"byte 156 bits 5-6, none", 21, 2, 1, {{false, 156, 0x9F}}, 0, 0, "00"},
        {"endorser byte 42 bit 0", 22, 2, 1, {{true, 42, 0xFF}}, 1, 0, "01"},
        {"endorser byte 42 bit 0 clear", 22, 2, 1, {{true, 42, 0xFE}}, 1, 0, "00"},
        {"endorser word 50", 23, 3, 1, {{true, 50, 0x01}, {true, 51, 0x02}}, 1, 0, "0201"},
        {"byte 155 bits 2-5, all", 24, 2, 1, {{false, 155, 0x3C}}, 0, 0, "0F"},
        {"byte 155 bits 2-5, lowest", 24, 2, 1, {{false, 155, 0x04}}, 0, 0, "01"},
        {"byte 155 bits 2-5, none", 24, 2, 1, {{false, 155, 0xC3}}, 0, 0, "00"},
        {"byte 155 bit 7", 26, 2, 1, {{false, 155, 0x80}}, 0, 0, "01"},
        {"byte 155 bit 7 clear", 26, 2, 1, {{false, 155, 0x7F}}, 0, 0, "00"},
        {"byte 157 bit 5", 30, 2, 1, {{false, 157, 0x20}}, 0, 0, "01"},
        {"byte 157 bit 5 clear", 30, 2, 1, {{false, 157, 0xDF}}, 0, 0, "00"},
        {"byte 157 bit 3", 37, 2, 1, {{false, 157, 0x08}}, 0, 0, "01"},
        {"byte 157 bit 3 clear", 37, 2, 1, {{false, 157, 0xF7}}, 0, 0, "00"},
        {"byte 157 bit 1", 38, 2, 1, {{false, 157, 0x02}}, 0, 0, "01"},
        {"byte 157 bit 1 clear", 38, 2, 1, {{false, 157, 0xFD}}, 0, 0, "00"},
        {"byte 158 bit 7", 40, 2, 1, {{false, 158, 0x80}}, 0, 0, "01"},
        {"byte 158 bit 7 clear", 40, 2, 1, {{false, 158, 0x7F}}, 0, 0, "00"},
        {"endorser word 36", 66, 3, 1, {{true, 36, 0x0A}, {true, 37, 0x0B}}, 1, 0, "0B0A"},
        {"byte 164 bit 0x20", 86, 2, 1, {{false, 164, 0x20}}, 0, 0, "01"},
        {"byte 164 bit 0x20 clear", 86, 2, 1, {{false, 164, 0xDF}}, 0, 0, "00"},
        {"endorser byte 42 bit 6, attached", 89, 2, 1, {{true, 42, 0x40}}, 1, 0, "01"},
        {"endorser byte 42 bit 6, not attached", 89, 2, 1, {{true, 42, 0xFF}}, 2, 0, "00"},
        {"endorser byte 42 bit 6 clear", 89, 2, 1, {{true, 42, 0xBF}}, 1, 0, "00"},
        {"byte 164 bit 3", 94, 2, 1, {{false, 164, 0x08}}, 0, 0, "01"},
        {"byte 164 bit 3 clear", 94, 2, 1, {{false, 164, 0xF7}}, 0, 0, "00"},
    };
    uint8_t* q = reinterpret_cast<uint8_t*>(&ovrlld::InquiryData);
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + ", tag " + std::to_string(c.tag));
        std::memset(q, 0, sizeof ovrlld::InquiryData);
        // The product text at bytes 16-31 starts as spaces, so a case pokes only its own
        // characters and the read has trailing spaces to cut. In the first case byte 30 is the
        // 15th character, X, the last one kept.
        std::memset(q + 16, ' ', 16);
        std::memset(ovrlld::EndorserInquiryData, 0, sizeof ovrlld::EndorserInquiryData);
        // 20 bytes cover both endorser texts, the product at 16-31 and the firmware at 32-35.
        std::memset(ovrlld::EndorserInquiryData + 16, ' ', 20);
        // The pokes come after the fills, which would otherwise wipe them out.
        for (const Poke& p : c.pokes) (p.endorser ? ovrlld::EndorserInquiryData : q)[p.offset] = p.value;
        ovrlld::bEndorserStatus = c.endorserStatus;
        ovrlld::bImprinterStatus = c.imprinterStatus;
        const size_t size = size_t(c.count) * (c.type == 4 ? 4 : c.type == 3 ? 2 : 1);
        // Four bytes more than the tag may write, filled with 0xEE, so that a write past the data
        // size is caught below.
        std::vector<uint8_t> target(size + 4, 0xEE);
        EXPECT_EQ(GeneralOperation(GENOP_READ, c.tag, c.type, c.count, target.data()), 1u);
        EXPECT_EQ(vexo_emu::Hex(target.data(), size), c.answer);
        EXPECT_EQ(vexo_emu::Hex(target.data() + size, 4), "EEEEEEEE") << "nothing beyond the data size";
    }
    // Records and status bytes are shared with the other in-process tests, so all four go back to
    // zero.
    std::memset(q, 0, sizeof ovrlld::InquiryData);
    std::memset(ovrlld::EndorserInquiryData, 0, sizeof ovrlld::EndorserInquiryData);
    ovrlld::bEndorserStatus = 0;
    ovrlld::bImprinterStatus = 0;
}

TEST(GeneralOperation, SkewAngleTagTakesTheOldestAngleOut) {
    // Each entry gets its own value, so the checks can tell where an entry came from after the
    // shift.
    for (size_t i = 0; i < ovrlld::kSkewAngleQueueSize; ++i) ovrlld::bSkewAngle[i] = uint16_t(0x100 + i);
    uint16_t angle = 0;
    ASSERT_EQ(GeneralOperation(GENOP_READ, 50, 3, 1, &angle), 1u);
    EXPECT_EQ(angle, 0x100);
    EXPECT_EQ(ovrlld::bSkewAngle[0], 0x101) << "the queue moves up by one entry";
    // The value filled in at the last index is now one place lower, which shows that the shift
    // reached the end of the queue.
    EXPECT_EQ(ovrlld::bSkewAngle[ovrlld::kSkewAngleQueueSize - 2], 0x100 + ovrlld::kSkewAngleQueueSize - 1);
    EXPECT_EQ(ovrlld::bSkewAngle[ovrlld::kSkewAngleQueueSize - 1], 0xFFFF) << "and its last entry is free";
    ASSERT_EQ(GeneralOperation(GENOP_READ, 50, 3, 1, &angle), 1u);
    EXPECT_EQ(angle, 0x101);
    // Bytes of 0xFF make each 16-bit entry 0xFFFF, the mark of a free one, so the queue is left
    // empty.
    std::memset(ovrlld::bSkewAngle, 0xFF, sizeof ovrlld::bSkewAngle);
}

TEST(GeneralOperationOverUsb, RecordTagsConvertTheirWordsBothWays) {
    vexo_emu::ModelProfile profile = Rm140Profile();
    profile.inquiry[159] |= 0x12;  // the 0x6E records and the 0x50/0x51 words
    vexo_emu::Scanner scanner(profile);
    /* A 260-byte record: a word, the conversion flag (byte 2), the byte count
     * of the words from byte 6 (byte 3), two bytes left alone, two words. */
    const std::string record = "3412" "01" "04" "AABB" "7856" "BC9A" + std::string(500, '0');
    // The same 260 bytes with byte 2 cleared, although byte 3 still counts 4 bytes of words.
    const std::string unflagged = "3412" "00" "04" "AABB" "7856" "BC9A" + std::string(500, '0');
    // A leading word and one group of seven words, 16 bytes in all. Each word is stored low byte
    // first, so the turned result must count up from 01 to 10 and a word left unturned stands out.
    const std::string groups = "0201" "0403" "0605" "0807" "0A09" "0C0B" "0E0D" "100F";
    // The replies are picked by position among the gread steps: 0 is tag 51, 1 is tag 52, 2 to 4
    // are tag 53 with 520, 300 and 0 bytes, and 5 is tag 56. Each read follows the send whose data
    // it returns, and tag 53 is read before the unflagged record replaces the flagged one.
    ClientRun run = RunApi(scanner, {"gsend", "0x4017", "2", "01020304050607080910111213141516",
                                     "gread", "51", "2", "16",
                                     "gsend", "0x4018", "3", "3412",
                                     "gread", "52", "2", "260",
                                     "gsend", "0x4019", "2", record,
                                     "gread", "53", "2", "520",
                                     "gread", "53", "2", "300",
                                     "gread", "53", "2", "0",
                                     "gsend", "0x4019", "2", unflagged,
                                     "gsend", "0x401B", "2", groups,
                                     "gread", "56", "3", "1"});
    ASSERT_EQ(run.status, 0) << run.Text();
    const auto sends = Commands(scanner, 0x2A, 0x6E);
    // One send each for 0x4017 and 0x4018 and two for 0x4019; 0x401B goes out under data type 0x50
    // and is counted further down.
    ASSERT_EQ(sends.size(), 4u);
    /* 0x4017: only the first 32-bit value is turned. */
    EXPECT_EQ(sends[0].block, "2A006E00000000001000");
    // The send leaves bytes 4-5 as 0506, while the read turns them as well, so they come back as
    // 0605.
    EXPECT_EQ(sends[0].out, "04030201050607080910111213141516");
    /* Read back as tag 51: the 32-bit value and the word after it. */
    EXPECT_EQ(run.Step("gread", 0)[4].substr(0, 32), "01020304060507080910111213141516");
    EXPECT_EQ(sends[1].block, "2A006E00000100000200");
    EXPECT_EQ(sends[1].out, "1234");
    EXPECT_EQ(run.Step("gread", 1)[4].substr(0, 520), "3412" + std::string(516, '0'));
    // The qualifier is 2 and the length 0x000104, which is 260, one record.
    EXPECT_EQ(sends[2].block, "2A006E00000200010400");
    // Byte 3 counts bytes, not words: 4 covers the two words 7856 and BC9A. The first word is
    // turned too, and AABB between them stays.
    EXPECT_EQ(sends[2].out, "1234" "01" "04" "AABB" "5678" "9ABC" + std::string(500, '0'));
    /* Tag 53: whole records only, each converted as it is read. */
    EXPECT_EQ(run.Step("gread", 2)[1], "1");
    // 520 bytes are two records: the one sent, in its original form again, and a second one of
    // zeros.
    EXPECT_EQ(run.Step("gread", 2)[4].substr(0, 1040), record + std::string(520, '0'));
    EXPECT_EQ(run.Step("gread", 3)[1], "0") << "300 bytes are no whole record";
    // Even a refused read clears the target, so the caller finds zeros and not its old contents.
    EXPECT_EQ(run.Step("gread", 3)[4].substr(0, 600), std::string(600, '0'));
    EXPECT_EQ(run.Step("gread", 4)[1], "1") << "no record at all is a whole number of them";
    const auto reads = Commands(scanner, 0x28, 0x6E);
    // Tags 51 and 52 and tag 53 with 520 and 0 bytes make four reads. The 300-byte request is 260
    // and 40 over, and is refused without a command.
    ASSERT_EQ(reads.size(), 4u);
    // Both records come in one command, with length 0x000208, 520 bytes.
    EXPECT_EQ(reads[2].block, "28006E00000200020800");
    // A request for no bytes is still sent, with length 0.
    EXPECT_EQ(reads[3].block, "28006E00000200000000");
    /* Without the flag of byte 2 a sent record turns its first word only. */
    EXPECT_EQ(sends[3].out, "1234" "00" "04" "AABB" "7856" "BC9A" + std::string(500, '0'));
    /* 0x401B: the first word and the words of each 14-byte group; tag 56
     * reads the first word back and answers its low byte. */
    const auto words = Commands(scanner, 0x2A, 0x50);
    ASSERT_EQ(words.size(), 1u);
    EXPECT_EQ(words[0].block, "2A005000000000001000");
    EXPECT_EQ(words[0].out, "0102030405060708090A0B0C0D0E0F10");
    // The device's first word is 0x0102; its low byte 0x02, stored as a 16-bit value, reads 0200.
    EXPECT_EQ(run.Step("gread", 5)[4].substr(0, 4), "0200");
}

TEST(GeneralOperationOverUsb, RecordTagsWithoutTheirInquiryBitSendAndReadNothing) {
    vexo_emu::ModelProfile profile = Rm140Profile();
    // Clears both bits whatever the profile had there and leaves the rest of byte 159 alone.
    profile.inquiry[159] &= uint8_t(~0x12);
    vexo_emu::Scanner scanner(profile);
    ClientRun run = RunApi(scanner, {"gsend", "0x4017", "2", "01020304", "gsend", "0x401B", "2", "0102",
                                     "gread", "51", "2", "16", "gread", "53", "2", "260", "gread", "56", "3", "1"});
    ASSERT_EQ(run.status, 0) << run.Text();
    // With its bit clear, 0x4017 reports success although nothing is sent.
    EXPECT_EQ(run.Step("gsend", 0), W({"gsend", "1", "0", "0"}));
    EXPECT_EQ(run.Step("gsend", 1), W({"gsend", "0", "0", "0"})) << "0x401B alone fails";
    EXPECT_EQ(run.Step("gread", 0)[1], "1");
    EXPECT_EQ(run.Step("gread", 0)[4].substr(0, 32), std::string(32, '0'));
    // 260 bytes are one whole record, so this failure comes from the missing bit and not from the
    // length. Tags 51 and 56 return 1 with zeros instead.
    EXPECT_EQ(run.Step("gread", 1)[1], "0");
    EXPECT_EQ(run.Step("gread", 2)[1], "1");
    EXPECT_EQ(run.Step("gread", 2)[4].substr(0, 4), "0000");
    EXPECT_TRUE(Commands(scanner, 0x2A, 0x6E).empty());
    EXPECT_TRUE(Commands(scanner, 0x2A, 0x50).empty());
    EXPECT_TRUE(Commands(scanner, 0x28, 0x6E).empty());
    EXPECT_TRUE(Commands(scanner, 0x28, 0x50).empty());
}

TEST(GeneralOperationOverUsb, DeviceReadTagsAskTheirDataTypeAndQualifier) {
    vexo_emu::ModelProfile profile = Rm140Profile();
    profile.inquiry[159] |= 0x02;
    profile.inquiry[164] |= 0x20;
    vexo_emu::Scanner scanner(profile);
    ClientRun run = RunApi(scanner, {"gread", "25", "2", "1", "gread", "27", "2", "8", "gread", "87", "3", "1",
                                     "gread", "54", "3", "1", "gread", "55", "2", "16", "gread", "57", "2", "32",
                                     "gsend", "0x400D", "2", "05"});
    ASSERT_EQ(run.status, 0) << run.Text();
    for (size_t i = 0; i < 6; ++i) EXPECT_EQ(run.Step("gread", i)[1], "1") << i;
    EXPECT_EQ(run.Step("gsend"), W({"gsend", "1", "0", "0"}));
    std::vector<std::string> reads;
    // Digits 4-5 of the block are its byte 2, the data type code.
    for (const auto& c : Commands(scanner, 0x28))
        if (c.block.substr(4, 2) != "69") reads.push_back(c.block);  // not the start's NVM read
    // The blocks follow the call order: tags 25, 27, 87, 54, 55 and 57. Tag 27 asks the device for
    // 0x40, 64 bytes, although the caller wants 8. Tags 27 and 87 share data type AD and differ in
    // the qualifier, 0A0D against 0005; tags 54 and 55 share 51 with qualifiers 0 and 1.
    EXPECT_EQ(reads, (std::vector<std::string>{"2800AC000A0D00000100", "2800AD000A0D00004000", "2800AD00000500000200",
                                               "28005100000000000200", "28005100000100001000",
                                               "28005000000100002000"}));
    const auto sends = Commands(scanner, 0x2A, 0xAC);
    ASSERT_EQ(sends.size(), 1u);
    EXPECT_EQ(sends[0].block, "2A00AC00000000000100");
    EXPECT_EQ(sends[0].out, "05");
}

TEST(GeneralOperationOverUsb, JpegTablesAndTheMicrSwitchAreTheDriversOwn) {
    vexo_emu::Scanner scanner(Rm140Profile());
    /* A values table takes no more than its 16 length counts add up to. */
    ClientRun run = RunApi(scanner, {"gsend", "0x4004", "2", std::string(340, 'A'), "gread", "0x4004", "2", "200",
                                     "gsend", "0x4003", "2", std::string(32, '0').replace(0, 2, "10"),
                                     "gread", "0x4004", "2", "200", "gsend", "0x4001", "2", std::string(128, '7'),
                                     "gread", "0x4001", "2", "64", "gsend", "0x400B", "2", "01",
                                     "gread", "0x400B", "2", "1"});
    ASSERT_EQ(run.status, 0) << run.Text();
    // The send offers 340 digits, 170 bytes, but the length counts in force add up to 162, so 324
    // digits are kept and the other 38 bytes of the answer are zero.
    EXPECT_EQ(run.Step("gread", 0)[4].substr(0, 400), std::string(324, 'A') + std::string(76, '0'));
    // The new counts are 0x10 followed by fifteen zeros, 16 in total. The values are not sent
    // again; the same table now answers only its first 16 bytes.
    EXPECT_EQ(run.Step("gread", 1)[4].substr(0, 400), std::string(32, 'A') + std::string(368, '0'))
        << "16 values after the lengths were replaced";
    EXPECT_EQ(run.Step("gread", 2)[4].substr(0, 128), std::string(128, '7'));
    EXPECT_EQ(run.Step("gread", 3)[4].substr(0, 2), "01");
    EXPECT_EQ(scanner.log().size(), 3u) << "no device access beyond the start";
}

TEST(GeneralOperation, GenericTagsConvertByTheElementTypesByteOrderClass) {
    /* Read: the device's 16 bytes 00 01 .. 0F, turned per element; send: the
     * same turn back, so the caller's bytes go out as the device sent them. */
    class DataIo : public ScriptIo {
    public:
        // Keeps what a send carries as hex text before passing the call on. Reads have a write
        // length of 0 and add nothing.
        bool DoIo(const uint8_t* block, uint8_t* data, uint32_t readLength, uint32_t writeLength) override {
            if (writeLength) written.push_back(Hex(data, writeLength));
            return ScriptIo::DoIo(block, data, readLength, writeLength);
        }
        std::vector<std::string> written;
    };
    // Types 2, 6, 9 and 10 are single bytes and stay as they are; 3, 7 and 11 turn each pair; 4,
    // 8, 12 and 14 turn each group of four. Types 5 and 13 take 8 bytes as two groups of four
    // turned separately, while type 15 turns all 8 at once: 00 to 07 becomes 07 to 00.
    const struct {
        uint32_t type;
        uint16_t count;
        std::string host;  // "": a type of no size, nothing read or sent
    } cases[] = {
        {2, 16, "000102030405060708090A0B0C0D0E0F"},  {6, 4, "00010203"},
        {9, 2, "0001"},                               {10, 1, "00"},
        {3, 8, "010003020504070609080B0A0D0C0F0E"},  {7, 2, "01000302"},
        {11, 1, "0100"},                              {4, 4, "03020100070605040B0A09080F0E0D0C"},
        {8, 1, "03020100"},                           {12, 2, "0302010007060504"},
        {14, 1, "03020100"},                          {5, 2, "03020100070605040B0A09080F0E0D0C"},
        {13, 1, "0302010007060504"},                  {15, 2, "07060504030201000F0E0D0C0B0A0908"},
        {0, 4, ""}, {1, 4, ""}, {16, 4, ""},
    };
    uint8_t* q = reinterpret_cast<uint8_t*>(&ovrlld::InquiryData);
    std::memset(q, 0, sizeof ovrlld::InquiryData);
    q[128] = 0x08;
    std::vector<uint8_t> device(16);
    // Each byte equals its own position, so the result shows where every byte was moved from.
    for (size_t i = 0; i < device.size(); ++i) device[i] = uint8_t(i);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        DataIo io;
        ovrlld::pIo = &io;
        // The replies are scripted in the order of the calls: the device's 16 bytes for the read,
        // then a plain success for the send.
        io.Good(device);
        io.Good();
        std::vector<uint8_t> target(20, 0xEE);
        EXPECT_EQ(GeneralOperation(GENOP_READ, 300, c.type, c.count, target.data()), 1u);
        const size_t size = c.host.size() / 2;
        // The two bytes after the data must still be 0xEE. For a type of no size they are the
        // first two of the target, so nothing may be written at all.
        EXPECT_EQ(Hex(target.data(), size) + Hex(target.data() + size, 2), c.host + "EEEE");
        // The source is the converted data in host order, cut to its size, so the send has to undo
        // the turn: with type 11 the device's 0001 was read as 0100 and must go out as 0001.
        std::vector<uint8_t> source(target.begin(), target.begin() + long(size));
        EXPECT_EQ(GeneralOperation(GENOP_SEND, 300, c.type, c.count, source.data()), 1u);
        if (c.host.empty()) {
            EXPECT_EQ(io.sent.size(), 1u) << "only the send of no bytes";
            continue;
        }
        ASSERT_EQ(io.sent.size(), 2u);
        // Twelve digits reach up to the tag 0x012C and leave out the length, which differs from
        // case to case.
        EXPECT_EQ(io.sent[0].block.substr(0, 12), "2800D200012C");
        EXPECT_EQ(io.written, (std::vector<std::string>{Hex(device.data(), size)}));
    }
    // The transport lives inside the loop body and is gone by now, so the global must not keep
    // pointing at it.
    ovrlld::pIo = nullptr;
    std::memset(q, 0, sizeof ovrlld::InquiryData);
}
