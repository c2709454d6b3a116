/*
 * Checks the byte-order helpers and the inquiry reader against an emulated scanner. A test adjusts
 * the device profile, fills the record with 0xEE, calls ReadInquiryData and then compares the
 * record with the profile and the device log with the expected command blocks. The profile must be
 * changed before the Scanner is built from it. The 0xEE fill tells bytes the call left alone from
 * bytes it stored or cleared.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "InquiryData.h"
#include "NvmTestSupport.h"

using namespace ovrlld;
using namespace ovrlld_test;

TEST(InquiryByteOrder, SwapsValuesAndUnalignedFieldsInPlace) {
    EXPECT_EQ(DeviceToHostWORD(0x1234), 0x3412);
    EXPECT_EQ(DeviceToHostDWORD(0x12345678u), 0x78563412u);

    uint8_t bytes[12] = {0xEE, 0x12, 0x34, 0xEE, 0x01, 0x02, 0x03, 0x04, 0xEE, 0xEE, 0xEE, 0xEE};
    // The pointer helpers both return the converted value and leave it stored: 12 34 is returned
    // as 0x1234 and stays in memory as 34 12. The odd offset exercises an unaligned field, and the
    // 0xEE neighbours expose a write outside it.
    EXPECT_EQ(DeviceToHostWORDPtr(bytes + 1), 0x1234);
    EXPECT_EQ(bytes[1], 0x34);
    EXPECT_EQ(bytes[2], 0x12);
    EXPECT_EQ(DeviceToHostDWORDPtr(bytes + 4), 0x01020304u);
    EXPECT_EQ(Hex(bytes + 4, 4), "04030201");
    EXPECT_EQ(bytes[3], 0xEE);
    EXPECT_EQ(bytes[8], 0xEE);

    uint8_t q[9] = {0xEE, 1, 2, 3, 4, 5, 6, 7, 8};
    DeviceToHostQWORDPtr(q + 1);
    EXPECT_EQ(Hex(q, 9), "EE0807060504030201");
}

TEST(InquiryRead, ReadsHeadThenAnnouncedLengthIntoTheNamedFields) {
    vexo_emu::Scanner device(Rm140Profile());
    EmuIo io(device);
    Ovr_InquiryData q;
    std::memset(&q, 0xEE, sizeof q);
    ASSERT_TRUE(ReadInquiryData(io, q, 166, 0));

    ASSERT_EQ(device.log().size(), 2u);
    EXPECT_EQ(BlockOf(device.log()[0]), "12000000050000000000");
    EXPECT_EQ(BlockOf(device.log()[1]), "12000000A50000000000");  // 160 + 5, below the 166 asked for
    EXPECT_EQ(std::memcmp(&q, device.profile().inquiry.data(), sizeof q), 0);

    EXPECT_EQ(std::string(q.szVendor, 8), "VEXO    ");
    EXPECT_EQ(std::string(q.szProduct, 16), "Rm140           ");
    EXPECT_EQ(std::string(q.szFirmware, 4), "1.00");
    EXPECT_EQ(+q.bColorCapability, 0x50);
    EXPECT_EQ(+q.bBasicResolution, 6);
    // Multi-byte fields stay in device order inside the record, so they are converted before being
    // compared.
    EXPECT_EQ(DeviceToHostWORD(q.wMaxColorYRes), 600);
    EXPECT_EQ(+q.bFlags50[0], 0x46);
    EXPECT_EQ(+q.bGray4bitsPixelBound, 2);
    EXPECT_EQ(+q.bScanMethod, 0xC4);
    EXPECT_EQ(DeviceToHostWORD(q.wMaxShadingTarget), 240);
    EXPECT_EQ(DeviceToHostWORD(q.wFlatbedMaxLength), 3508);
    EXPECT_EQ(DeviceToHostWORD(q.wADFMaxLength), 0xFFFF);
    EXPECT_EQ(DeviceToHostWORD(q.wOpticalRes), 600);
    EXPECT_EQ(+q.bButtonNumber, 2);
    EXPECT_EQ(+q.bFlags128, 0x08);
    EXPECT_EQ(+q.bFlags155[2], 0x01);  // byte 157
}

TEST(InquiryRead, OtherUnitGoesIntoByteOneAndARefusalLeavesTheRecord) {
    vexo_emu::Scanner device(Rm140Profile());
    EmuIo io(device);
    Ovr_InquiryData q;
    std::memset(&q, 0xEE, sizeof q);
    EXPECT_FALSE(ReadInquiryData(io, q, 165, 2));  // the emulated device has unit 0 only
    // The unit occupies the top three bits of byte 1: 2 << 5 is 0x40. The refusal comes at the
    // 5-byte head.
    EXPECT_EQ(BlockOf(device.log().at(0)), "12400000050000000000");
    EXPECT_NE(io.dwErrorCode, 0u);
    EXPECT_EQ(+q.bAdditionalLength, 0xEE);
}

TEST(InquiryRead, LyingLengthByteFailsAndNeverReportsOldBytes) {
    // The answer's full length is the length byte plus the 5 head bytes, so 250 gives 255, the
    // largest length one command byte can hold.
    struct Case {
        uint8_t lengthByte;
        uint32_t asked;
        bool ok;
    } cases[] = {
        {200, 255, false},  // announces 205 bytes but has 165: short transfer
        {251, 165, false},  // 256 bytes cannot be announced in one byte
        {255, 165, false},
        {250, 165, true},   // 255 announced, 165 asked for and delivered
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.lengthByte));
        vexo_emu::ModelProfile profile = Rm140Profile();
        profile.inquiry[4] = c.lengthByte;
        vexo_emu::Scanner device(profile);
        EmuIo io(device);
        Ovr_InquiryData q;
        std::memset(&q, 0xEE, sizeof q);
        EXPECT_EQ(ReadInquiryData(io, q, c.asked, 0), c.ok);
        if (c.ok) {
            EXPECT_EQ(std::memcmp(&q, profile.inquiry.data(), sizeof q), 0);
        } else {
            EXPECT_EQ(+io.dwErrorCode, kLongSystemError);
            // Bytes 4 and 164 still hold the fill, so even the head that did arrive is not copied
            // out on failure.
            EXPECT_EQ(+q.bAdditionalLength, 0xEE);
            EXPECT_EQ(+q.bFlags164, 0xEE);
        }
    }
}

TEST(InquiryRead, ShorterAnswerClearsTheBytesItDoesNotSend) {
    vexo_emu::ModelProfile profile = Rm140Profile();
    profile.inquiry[4] = 91;  // a 96-byte answer
    vexo_emu::Scanner device(profile);
    EmuIo io(device);
    Ovr_InquiryData q;
    std::memset(&q, 0xEE, sizeof q);
    ASSERT_TRUE(ReadInquiryData(io, q, 165, 0));
    // 91 + 5 is 96, or 0x60, which becomes the second request's length although 165 was asked for.
    EXPECT_EQ(BlockOf(device.log().at(1)), "12000000600000000000");
    EXPECT_EQ(std::memcmp(&q, profile.inquiry.data(), 96), 0);
    const uint8_t* raw = reinterpret_cast<const uint8_t*>(&q);
    for (size_t i = 96; i < sizeof q; ++i) ASSERT_EQ(raw[i], 0) << i;
}
