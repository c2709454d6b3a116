/*
 * Checks how a scanner's inquiry bytes become the short and the extended ability record, in memory
 * and without a device. A test starts from an all-zero inquiry or the Rm140 answer, sets bytes by
 * their offset and converts through Short or Ex. What is given beside the inquiry, such as the
 * model's features, the accessory state and the endorser, goes in through an AbilitySource. That
 * source holds pointers, so the model and the endorser bytes have to live until the conversion
 * returns.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "InquiryData.h"
#include "RmModels.h"
#include "NvmTestSupport.h"

using namespace ovrlld;
using namespace ovrlld_test;

namespace {

Ovr_InquiryData ZeroInquiry() {
    Ovr_InquiryData q;
    std::memset(&q, 0, sizeof q);
    return q;
}

// Copies as many bytes as the record has, so the profile's inquiry has to be at least that long.
Ovr_InquiryData Rm140Inquiry() {
    Ovr_InquiryData q;
    std::memcpy(&q, Rm140Profile().inquiry.data(), sizeof q);
    return q;
}

// Offsets count from the first byte of the record. The reference writes straight into the caller's
// record, and the offset has to lie inside it.
uint8_t& At(Ovr_InquiryData& q, size_t offset) { return reinterpret_cast<uint8_t*>(&q)[offset]; }

// Words in the inquiry have their high byte first: 2550 is 0x09F6, so at offset 85 it puts 0x09 in
// byte 85 and 0xF6 in byte 86.
void PutWord(Ovr_InquiryData& q, size_t offset, uint16_t value) { PutBE16(&At(q, offset), value); }

// The record starts as zeros here, unlike the 0xEE fill in Ex, so a zero in the result may also be
// a field that the conversion did not write.
SCANNERABILITY Short(const Ovr_InquiryData& q, const AbilitySource& source = {}) {
    SCANNERABILITY a;
    std::memset(&a, 0, sizeof a);
    InquiryToScannerAbility(q, a, source);
    return a;
}

// Takes the inquiry by value because the extended conversion can clear a byte of the record it is
// given; the caller's record stays as it was for the next conversion.
SCANNERABILITYEX Ex(Ovr_InquiryData q, const AbilitySource& source = {}) {
    SCANNERABILITYEX a;
    std::memset(&a, 0xEE, sizeof a);  // the conversion clears it
    InquiryToScannerAbilityEx(q, a, source);
    return a;
}

// The member order matters: the table of capability bits below fills these five words by position.
struct Words {
    uint32_t sc, dfs, sc2, dfs2, sc3;
};

Words WordsOf(const SCANNERABILITYEX& a) {
    return {a.ScannerCapability, a.DriverFunctionSupport, a.ScannerCapability2, a.DriverFunctionSupport2,
            a.ScannerCapability3};
}

/* The capability words of an all-zero inquiry without features. */
const Words kZeroWords = {0x5 | 0x100000 | 0x4C0000 | 0x3000000 | 0x8000 | 0x210000, 0x82418BF7u | 0x01000000,
                          0x80000, 0x80000 | 0x800, 0x40000 | 0x8000000};

}  // namespace

// Model takes seven characters of the product name and a NUL, so two of the padding spaces stay in
// it; the extended record cuts them.
TEST(ScannerAbility, ShortRecordOfTheRm140Answer) {
    const SCANNERABILITY a = Short(Rm140Inquiry());
    EXPECT_EQ(std::string(a.Model, 8), std::string("Rm140  \0", 8));
    EXPECT_EQ(std::string(a.FirmwareVersion, 4), std::string("1.0\0", 4));
    EXPECT_EQ(+a.OpticalRes, 600);
    EXPECT_EQ(+a.MaxXRes, 600);
    EXPECT_EQ(+a.MaxYRes, 600);
    EXPECT_EQ(+a.DataWidth, 137);  // byte 60 [6]
    EXPECT_EQ(+a.HasExtendAbility, 1);
    EXPECT_EQ(+a.ImageType, 0xA0);
    EXPECT_EQ(+a.ScanMethod, 0xC4);
    EXPECT_EQ(+a.FlatbedMaxWidth, 2550);
    EXPECT_EQ(+a.FlatbedMaxLength, 3508);
    EXPECT_EQ(+a.ADFMaxWidth, 2550);
    EXPECT_EQ(+a.ADFMaxLength, 65535);
    EXPECT_EQ(+a.HighShadow, 1);
    EXPECT_EQ(+a.Invert, 1);
    EXPECT_EQ(+a.VersionOfExtendAbility, 0);
    EXPECT_EQ(+a.SizeOfExtendAbility, 0);
}

// With bit 5 of byte 39 clear, the 6 in byte 38 gives 600 dpi for each maximum. The words at 40 to
// 46 are filled from the start to show that they do not count yet.
TEST(ScannerAbility, ResolutionsFromBasicUnitOrFromTheWordList) {
    Ovr_InquiryData q = ZeroInquiry();
    At(q, 38) = 6;
    PutWord(q, 40, 100);
    PutWord(q, 42, 200);
    PutWord(q, 44, 300);
    PutWord(q, 46, 400);
    SCANNERABILITY s = Short(q);
    SCANNERABILITYEX e = Ex(q);
    EXPECT_EQ(+s.MaxXRes, 600);
    EXPECT_EQ(+s.MaxYRes, 600);
    for (uint16_t r : {e.MaxGrayXRes, e.MaxGrayYRes, e.MaxColorXRes, e.MaxColorYRes}) EXPECT_EQ(r, 600);

    // Bit 5 turns to the word list: gray X and Y at 40 and 42, colour X and Y at 44 and 46. Byte
    // 38 still holds 6, and no maximum is 600 any more.
    At(q, 39) = 0x20;
    s = Short(q);
    e = Ex(q);
    EXPECT_EQ(+s.MaxXRes, 300);  // the colour pair
    EXPECT_EQ(+s.MaxYRes, 400);
    EXPECT_EQ(+e.MaxGrayXRes, 100);
    EXPECT_EQ(+e.MaxGrayYRes, 200);
    EXPECT_EQ(+e.MaxColorXRes, 300);
    EXPECT_EQ(+e.MaxColorYRes, 400);
}

// The colour code chooses between 0x80, 0xC0 and 0xA0, and a code without a type of its own, such
// as 0x30, falls back to 0x80. Features 1, 4 and 7 or bit 6 of byte 128 add 0x10 to that: code
// 0x50 with feature 4 gives 0xA0 and 0x10, so 0xB0. Features 5 and 6 add nothing.
TEST(ScannerAbility, ImageTypeFromColourCodeFeaturesAndByte128) {
    struct Case {
        uint8_t colour;
        std::vector<uint32_t> features;
        uint8_t byte128;
        uint8_t type;
    } cases[] = {
        {0x00, {}, 0, 0x80},    {0x10, {}, 0, 0xC0},    {0x20, {}, 0, 0xA0},  {0x50, {}, 0, 0xA0},
        {0x30, {}, 0, 0x80},    {0x8F, {}, 0, 0x80},    {0x00, {7}, 0, 0x90}, {0x00, {1}, 0, 0x90},
        {0x50, {4}, 0, 0xB0},   {0x10, {}, 0x40, 0xD0}, {0x00, {5, 6}, 0, 0x80},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.colour) * 1000 + int(c.type));
        Ovr_InquiryData q = ZeroInquiry();
        At(q, 36) = c.colour;
        At(q, 128) = c.byte128;
        FeatureScanner model(c.features);
        AbilitySource source;
        source.scanner = &model;
        EXPECT_EQ(+Short(q, source).ImageType, c.type);
        const SCANNERABILITYEX e = Ex(q, source);
        EXPECT_EQ(+e.ImageType, c.type);
        // The name means the mask 0x10, not bit number 10. Byte 129 is zero in these cases, so the
        // 0x80 in the YCbCr byte comes with this image type bit and not from the inquiry.
        const bool bit10 = c.type & 0x10;
        EXPECT_EQ((e.ScannerCapability2 & 0x800000) != 0, bit10);
        EXPECT_EQ(+e.YCbCrCapability, bit10 ? 0x80 : 0);
    }
}

// Bit 3 of byte 50 counts when it is clear: set, as here, it takes away both flags that the Rm140
// answer reports as 1.
TEST(ScannerAbility, ShortRecordDataWidthAndShadowFlags) {
    Ovr_InquiryData q = ZeroInquiry();
    At(q, 60) = 0x43;
    At(q, 50) = 0x08;
    const SCANNERABILITY a = Short(q);
    EXPECT_EQ(+a.DataWidth, 137);
    EXPECT_EQ(+a.HighShadow, 0);
    EXPECT_EQ(+a.Invert, 0);
}

// The ADF goes only if the model has feature 46, bit 7 of byte 93 is set and the accessory state
// shows no feeder; the last three rows each break one of these conditions. The scan method changes
// with it: 0xC0 loses bit 6 and becomes 0x80, and 0x28 loses bit 5 but gains bit 7 and becomes
// 0x88. A method of bit 6 alone is left as it is, sizes included.
TEST(ScannerAbility, DetachedFeederTakesTheAdfOutOfBothRecords) {
    struct Case {
        bool feature46;
        uint8_t byte93;
        uint8_t accessory;
        uint8_t method;
        uint8_t shortMethod;
        uint16_t exMethod;
        bool adf;          // ADF sizes reported
        bool adfFlags;     // SC 0x400 and DFS 0x8 (extended)
    } cases[] = {
        {true, 0x80, 0, 0xC0, 0x80, 0x80, false, false},
        {true, 0x80, 0, 0x28, 0x88, 0x88, false, false},
        {true, 0x80, 0, 0x40, 0x40, 0x40, true, true},  // bit 6 alone: the ADF stays
        {true, 0x80, 1, 0xC0, 0xC0, 0xC0, true, true},  // feeder attached
        {false, 0x80, 0, 0xC0, 0xC0, 0xC0, true, true},
        {true, 0x00, 0, 0xC0, 0xC0, 0xC0, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.method) + 256 * c.accessory + 512 * c.feature46 + 1024 * (c.byte93 != 0));
        Ovr_InquiryData q = ZeroInquiry();
        At(q, 93) = c.byte93;
        At(q, 62) = c.method;
        // Each row gets real ADF sizes, so a zero in the result means that the conversion took
        // them out.
        PutWord(q, 85, 2550);
        PutWord(q, 87, 0xFFFF);
        FeatureScanner model = c.feature46 ? FeatureScanner{46} : FeatureScanner{};
        AbilitySource source;
        source.scanner = &model;
        source.accessoryState = c.accessory;

        const SCANNERABILITY s = Short(q, source);
        EXPECT_EQ(+s.ScanMethod, c.shortMethod);
        EXPECT_EQ(+s.ADFMaxWidth, c.adf ? 2550 : 0);
        EXPECT_EQ(+s.ADFMaxLength, c.adf ? 0xFFFF : 0);

        const SCANNERABILITYEX e = Ex(q, source);
        EXPECT_EQ(+e.ScanMethod, c.exMethod);
        EXPECT_EQ(+e.ADFMaxWidth, c.adf ? 2550 : 0);
        EXPECT_EQ(+e.ADFMaxLength, c.adf ? 0xFFFF : 0);
        EXPECT_EQ((e.ScannerCapability & 0x400) != 0, c.adfFlags);
        // The function bit also needs one of the method bits 0x40, 0x20 or 0x04. The rows that
        // keep the ADF all have 0x40, so here it follows the capability flag.
        EXPECT_EQ((e.DriverFunctionSupport & 0x8) != 0, c.adfFlags && (c.method & 0x64));
    }
}

// An all-zero inquiry does not give zero words, because some capabilities stand for an inquiry bit
// that is clear: the 0x5 of the first word goes away once bit 7 of byte 39 is set.
TEST(ScannerAbilityEx, ZeroInquiryGivesTheBaseWords) {
    const SCANNERABILITYEX a = Ex(ZeroInquiry());
    const Words w = WordsOf(a);
    EXPECT_EQ(w.sc, kZeroWords.sc);
    // 0x82418BF7 with 0x01000000 makes 0x83418BF7. The record holds it with the low byte first,
    // which is the F78B4183 compared below.
    EXPECT_EQ(w.dfs, kZeroWords.dfs);
    EXPECT_EQ(w.sc2, kZeroWords.sc2);
    EXPECT_EQ(w.dfs2, kZeroWords.dfs2);
    EXPECT_EQ(w.sc3, kZeroWords.sc3);
    EXPECT_EQ(+a.ImageType, 0x80);
    /* The start value of the function word in record order. */
    EXPECT_EQ(Hex(reinterpret_cast<const uint8_t*>(&a) + 72, 4), "F78B4183");
    // Ex filled the record with 0xEE beforehand, so these zeros had to be written by the
    // conversion.
    EXPECT_EQ(+a.ReserveA, 0u);
    EXPECT_EQ(+a.ReserveB, 0);
    EXPECT_EQ(+a.ExtIndex, 0);
    for (uint8_t b : a.PortType) EXPECT_EQ(b, 0);
    for (uint8_t b : a.Reserved) EXPECT_EQ(b, 0);
}

// A row sets one inquiry byte or gives the model one feature, in which case byte 0 just gets the 0
// it already has. Rows without bits show an incomplete condition: byte 156 needs 0x08 and 0x04
// together, and the low bits of byte 96 need feature 49. A new capability bit needs its row here
// and, if it is set for a zero inquiry, its place in kZeroWords.
TEST(ScannerAbilityEx, CapabilityBitsChangeOnlyTheirWords) {
    struct Case {
        size_t offset;
        uint8_t value;
        std::vector<uint32_t> features;
        Words bits;            // bits added to the words of the zero inquiry ...
        bool removes = false;  // ... or, for a clear-tested bit, removed
    } cases[] = {
        {39, 0x80, {}, {0x5, 0x01000000, 0, 0, 0}, true},
        {39, 0x40, {}, {0x100000, 0, 0, 0, 0}, true},
        {39, 0x10, {}, {0, 0, 0x2, 0, 0}},
        {39, 0x01, {}, {0, 0, 0x200, 0, 0}},
        {39, 0x02, {}, {0, 0, 0x200, 0, 0}},
        {50, 0x80, {}, {0x10000000, 0x300000, 0, 0, 0}},
        {50, 0x40, {}, {0x800000, 0x78000000, 0, 0, 0}},
        {50, 0x10, {}, {0, 0x2000, 0x2, 0, 0}},
        {50, 0x08, {}, {0x4C0000, 0, 0, 0, 0}, true},
        {50, 0x01, {}, {0x4000000, 0, 0, 0, 0}},
        {51, 0x08, {}, {0x9, 0, 0, 0, 0}},
        {51, 0x02, {}, {0, 0, 0x800, 0x1000, 0}},
        {52, 0x10, {}, {0x1000, 0, 0, 0x1, 0}},
        {52, 0x02, {}, {0x4000, 0, 0, 0x80000000, 0}},
        {52, 0x01, {}, {0, 0, 0x80, 0x4, 0}},
        {93, 0x80, {}, {0, 0, 0x20, 0x8, 0}},
        {93, 0x20, {}, {0x10, 0, 0, 0, 0}},
        {93, 0x01, {}, {0, 0, 0x1000, 0, 0}},
        {156, 0x0C, {}, {0, 0, 0x40000000, 0x30, 0}},
        {156, 0x08, {}, {0, 0, 0, 0, 0}},
        {156, 0x04, {}, {0, 0, 0, 0, 0}},
        {94, 0x40, {}, {0, 0, 0x10, 0, 0}},
        {94, 0x04, {}, {0, 0, 0, 0x80, 0}},
        {94, 0x02, {}, {0, 0, 0, 0x100, 0}},
        {157, 0x08, {}, {0, 0, 0, 0x10000, 0}},
        {157, 0x01, {}, {0, 0, 0x80000000, 0, 0}},
        {95, 0x40, {}, {0, 0, 0, 0x4000, 0}},
        {95, 0x04, {}, {0, 0, 0x40000, 0, 0}},
        {0, 0, {14}, {0, 0, 0x40000, 0, 0}},
        {128, 0x80, {}, {0, 0, 0x1000000, 0, 0}},
        {0, 0, {12}, {0, 0, 0x1000000, 0, 0}},
        {128, 0x10, {}, {0, 0, 0x400000, 0, 0}},
        {128, 0x01, {}, {0, 0, 0x4000000, 0, 0}},
        {133, 0x20, {}, {0, 0, 0x20000000, 0, 0}},
        {133, 0x04, {}, {0, 0, 0, 0, 0x1}},
        {133, 0x01, {}, {0, 0, 0, 0, 0x8}},
        {149, 0x80, {}, {0, 0, 0, 0, 0x10}},
        {149, 0x40, {}, {0, 0, 0x100000, 0, 0}},
        {149, 0x04, {}, {0, 0, 0, 0, 0x200}},
        {149, 0x01, {}, {0, 0, 0, 0, 0x800}},
        {148, 0x80, {}, {0, 0, 0, 0, 0x4}},
        {159, 0x80, {}, {0, 0, 0, 0, 0x20000}},
        {159, 0x40, {}, {0, 0, 0, 0, 0x40000}, true},
        {159, 0x01, {}, {0, 0, 0, 0, 0x800000}},
        {160, 0x10, {}, {0, 0, 0, 0, 0x8000000}, true},
        {164, 0x40, {}, {0, 0, 0, 0, 0x20}},
        {62, 0x04, {}, {0, 0x8, 0, 0, 0}},
        {96, 0x03, {}, {0, 0, 0, 0, 0}},
        {96, 0x01, {49}, {0, 0, 0x100000, 0, 0}},
        {96, 0x02, {49}, {0, 0, 0x200000, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "byte " << c.offset << " value " << int(c.value));
        Ovr_InquiryData q = ZeroInquiry();
        At(q, c.offset) = c.value;
        FeatureScanner model(c.features);
        AbilitySource source;
        source.scanner = &model;
        const Words w = WordsOf(Ex(q, source));
        // A bit that the base already has cannot show up as added: byte 51 with 0x08 stands for
        // 0x9, but the base holds 0x1 through its 0x5, so only 0x8 is new.
        auto expect = [&c](uint32_t base, uint32_t bits) { return c.removes ? base & ~bits : base | bits; };
        // All five words are compared for each row, so a bit that lands in the wrong word fails
        // just like a missing one.
        EXPECT_EQ(w.sc, expect(kZeroWords.sc, c.bits.sc));
        EXPECT_EQ(w.dfs, expect(kZeroWords.dfs, c.bits.dfs));
        EXPECT_EQ(w.sc2, expect(kZeroWords.sc2, c.bits.sc2));
        EXPECT_EQ(w.dfs2, expect(kZeroWords.dfs2, c.bits.dfs2));
        EXPECT_EQ(w.sc3, expect(kZeroWords.sc3, c.bits.sc3));
    }
}

// Without an endorser the option byte is ignored even though the pointer to its inquiry is set, as
// the last row shows.
TEST(ScannerAbilityEx, EndorserOptionsCountOnlyWithTheEndorserPresent) {
    uint8_t endorserInquiry[96] = {};
    struct Case {
        bool present;
        uint8_t options;
        uint32_t sc3;
    } cases[] = {{true, 0x10, 0x200}, {true, 0x20, 0x800}, {true, 0x30, 0xA00}, {false, 0x30, 0}};
    for (const Case& c : cases) {
        // The options are in the endorser's own inquiry, not the scanner's. They lead to the same
        // bits of the third word as 0x04 and 0x01 in the scanner's byte 149, so 0x30 gives 0x200
        // and 0x800, together 0xA00.
        endorserInquiry[42] = c.options;
        AbilitySource source;
        source.endorserPresent = c.present;
        source.endorserInquiry = endorserInquiry;
        // The exclusive or leaves every bit that differs from the base, so a base bit that got
        // lost would show too.
        EXPECT_EQ(Ex(ZeroInquiry(), source).ScannerCapability3 ^ kZeroWords.sc3, c.sc3);
    }
}

// Only trailing spaces go: A B keeps the space in its middle. A vendor name that fills its 8 bytes
// loses the last character, ABCDEFGH becoming ABCDEFG, while the 4 firmware characters all stay.
TEST(ScannerAbilityEx, TextsCutAtTheirLastNonSpace) {
    Ovr_InquiryData q = ZeroInquiry();
    std::memcpy(q.szVendor, "ABCDEFGH", 8);
    std::memcpy(q.szProduct, "A B             ", 16);
    std::memcpy(q.szFirmware, "2.10", 4);
    const SCANNERABILITYEX a = Ex(q);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(a.VendorName), 12), std::string("ABCDEFG\0\0\0\0\0", 12));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(a.ModelName), 20), std::string("A B", 3) + std::string(17, '\0'));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(a.FirmwareVersion), 8), std::string("2.10\0\0\0\0", 8));

    std::memcpy(q.szProduct, "ABC             ", 16);
    std::memcpy(q.szVendor, "VEXO    ", 8);
    const SCANNERABILITYEX b = Ex(q);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(b.ModelName), 20), "ABC" + std::string(17, '\0'));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(b.VendorName), 12), "VEXO" + std::string(8, '\0'));
    /* The short record keeps the spaces. */
    EXPECT_EQ(std::string(Short(q).Model, 8), std::string("ABC    \0", 8));
}

// The value 0x7F sets all the other bits of byte 94, which shows that bit 7 alone clears byte 53.
TEST(ScannerAbilityEx, Byte94Bit7ClearsByte53OfTheKeptRecord) {
    for (uint8_t byte94 : {uint8_t(0x80), uint8_t(0x7F)}) {
        Ovr_InquiryData q = ZeroInquiry();
        q.bByte53 = 0x5A;
        At(q, 94) = byte94;
        SCANNERABILITYEX a;
        // Called directly and not through Ex, which converts a copy, so that the change to the
        // inquiry can be seen.
        InquiryToScannerAbilityEx(q, a, {});
        EXPECT_EQ(+q.bByte53, byte94 == 0x80 ? 0 : 0x5A);
    }
}

// Each half of the byte counts only with its own top bit set, so a light source of 0x77 gives 0.
// The background adds up both halves: 0x88 gives 16 and 1, 0x98 gives 32 and 1. A half with a code
// unknown to the conversion adds nothing, which leaves 0xA9 with the 2 of its low half and 0xAA
// with 0.
TEST(ScannerAbilityEx, LightSourceAndBackgroundCodes) {
    struct Case {
        uint8_t light, lightCode;
        uint8_t background, backgroundCode;
    } cases[] = {
        {0xA9, 26, 0x88, 17}, {0x80, 8, 0x98, 33}, {0x08, 1, 0xA9, 2},
        {0xF7, 64, 0x80, 16}, {0x77, 0, 0x09, 2},  {0x00, 0, 0xAA, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.light) * 256 + c.background);
        Ovr_InquiryData q = ZeroInquiry();
        q.bLightSource = c.light;
        q.bBackgroundColor = c.background;
        const SCANNERABILITYEX a = Ex(q);
        EXPECT_EQ(+a.bLightSource, c.lightCode);
        EXPECT_EQ(+a.bBackgroundColor, c.backgroundCode);
    }
}

// Byte 155 is the high half of the extended scan method: 0x03 and 0x24 make 0x324. The function
// bit 0x8 comes with the bits of byte 62, as in the detached feeder test.
TEST(ScannerAbilityEx, ScanMethodAddsByte155ToByte62) {
    Ovr_InquiryData q = ZeroInquiry();
    At(q, 155) = 0x03;
    At(q, 62) = 0x24;
    const SCANNERABILITYEX a = Ex(q);
    EXPECT_EQ(+a.ScanMethod, 0x324);
    EXPECT_TRUE(a.DriverFunctionSupport & 0x8);
}

// An expected value from 54 to 59 names the byte it was read from, and a smaller one was fixed by
// a feature. Feature 29 replaces all six bounds, 31 only those of halftone and error diffusion,
// and 39 only the latter.
TEST(ScannerAbilityEx, PixelBoundsFromBytesOrModelFeatures) {
    struct Case {
        std::vector<uint32_t> features;
        uint8_t lineart, gray, colour, halftone, diffusion, gray4;
    } cases[] = {
        {{}, 57, 55, 54, 58, 59, 56},
        {{29}, 8, 1, 1, 8, 8, 2},
        {{31}, 57, 55, 54, 8, 8, 56},
        {{39}, 57, 55, 54, 58, 8, 56},
    };
    Ovr_InquiryData q = ZeroInquiry();
    for (uint8_t i = 54; i <= 59; ++i) At(q, i) = i;  // each bound holds its offset
    for (const Case& c : cases) {
        FeatureScanner model(c.features);
        AbilitySource source;
        source.scanner = &model;
        const SCANNERABILITYEX a = Ex(q, source);
        SCOPED_TRACE(c.features.empty() ? 0 : c.features[0]);
        EXPECT_EQ(+a.LineartPixelBound, c.lineart);
        EXPECT_EQ(+a.GrayPixelBound, c.gray);
        EXPECT_EQ(+a.ColorPixelBound, c.colour);
        EXPECT_EQ(+a.HalftonePixelBound, c.halftone);
        EXPECT_EQ(+a.ErrorDiffusionPixelBound, c.diffusion);
        EXPECT_EQ(+a.Gray4bitsPixelBound, c.gray4);
    }
}

// Features come first: 58 alone gives five halftones with the index 1 to 5, but together with 57
// it gives none and an empty index. Model codes 7 and 8 then set the error diffusions to 0 and
// code 9 keeps the inquiry's 2. Feature 39 holds its single error diffusion against code 7,
// whereas feature 58 does not.
TEST(ScannerAbilityEx, HalftoneOverridesByFeatureThenModelCode) {
    const std::vector<uint8_t> own = {9, 8, 7, 6, 5, 4, 3, 2};
    const std::vector<uint8_t> five = {1, 2, 3, 4, 5, 0, 0, 0};
    const std::vector<uint8_t> none(8, 0);
    struct Case {
        std::vector<uint32_t> features;
        uint8_t modelCode;
        uint8_t halftones, diffusions;
        std::vector<uint8_t> index;
    } cases[] = {
        {{}, 0, 3, 2, own},   {{31, 57}, 0, 5, 1, five}, {{57, 58}, 0, 0, 1, none}, {{58}, 7, 5, 0, five},
        {{39}, 7, 3, 1, own}, {{}, 7, 3, 0, own},        {{}, 8, 3, 0, own},        {{}, 9, 3, 2, own},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "features " << c.features.size() << " code " << int(c.modelCode));
        Ovr_InquiryData q = ZeroInquiry();
        q.bHalftoneNum = 3;
        q.bErrorDiffusionNum = 2;
        std::memcpy(q.bHalftoneIndex, own.data(), 8);
        q.bModelCode = c.modelCode;
        FeatureScanner model(c.features);
        AbilitySource source;
        source.scanner = &model;
        const SCANNERABILITYEX a = Ex(q, source);
        EXPECT_EQ(+a.HalftoneNum, c.halftones);
        EXPECT_EQ(+a.ErrorDiffusionNum, c.diffusions);
        // Compares all eight entries, so the 4, 3, 2 at the end of the inquiry's index must not
        // remain behind a list of five.
        EXPECT_EQ(std::vector<uint8_t>(a.HalftoneIndex, a.HalftoneIndex + 8), c.index);
    }
}

// Feature 66 clears the low four bits only when bit 3 is among them: 0x3C becomes 0x30, but 0x34
// passes unchanged. Feature 7 adds 0x80, as it does through the image type, and turns 0x3C into
// 0xBC.
TEST(ScannerAbilityEx, YCbCrCapabilityMaskAndExtension) {
    struct Case {
        uint8_t byte129;
        std::vector<uint32_t> features;
        uint8_t expected;
    } cases[] = {
        {0x3C, {}, 0x3C}, {0x3C, {66}, 0x30}, {0x34, {66}, 0x34}, {0x3C, {7}, 0xBC},
    };
    for (const Case& c : cases) {
        Ovr_InquiryData q = ZeroInquiry();
        q.bYCbCrCapability = c.byte129;
        FeatureScanner model(c.features);
        AbilitySource source;
        source.scanner = &model;
        EXPECT_EQ(+Ex(q, source).YCbCrCapability, c.expected) << int(c.byte129);
    }
}

// Covers the fields that are copied from the inquiry more or less as they are. The ADF length of
// 65535 has to come through as it is and still count as a size that sets the ADF capability 0x400.
TEST(ScannerAbilityEx, SizesCountsAndUnlimitedAdfOfTheRm140Answer) {
    Ovr_InquiryData q = Rm140Inquiry();
    PutWord(q, 77, 1200);  // transparency sizes count even with byte 39 [7] set
    PutWord(q, 79, 1700);
    AbilitySource source;
    // The sensor count is handed in beside the inquiry and reaches the record unchanged.
    source.ultraSonicSensorCount = 3;
    const SCANNERABILITYEX a = Ex(q, source);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(a.VendorName)), "VEXO");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(a.ModelName)), "Rm140");
    EXPECT_EQ(+a.OpticalRes, 600);
    EXPECT_EQ(+a.MaxShadingTarget, 240);
    EXPECT_EQ(+a.FlatbedMaxWidth, 2550);
    EXPECT_EQ(+a.FlatbedMaxLength, 3508);
    EXPECT_EQ(+a.ADFMaxWidth, 2550);
    EXPECT_EQ(+a.ADFMaxLength, 65535);
    EXPECT_TRUE(a.ScannerCapability & 0x400);
    EXPECT_EQ(+a.TransparencyMaxWidth, 1200);
    EXPECT_EQ(+a.TransparencyMaxLength, 1700);
    EXPECT_EQ(+a.ButtonNumber, 2);
    EXPECT_EQ(+a.UltraSonicSensorCount, 3);
    EXPECT_EQ(+a.ChannelsPerPixel, 0x43);
    EXPECT_EQ(+a.BitsPerChannel, 0x90);
    EXPECT_EQ(+a.ScanMethod, 0xC4);
    EXPECT_EQ(+a.ErrorDiffusionNum, 1);
    EXPECT_EQ(+a.Gray4bitsPixelBound, 2);
    EXPECT_TRUE(a.ScannerCapability2 & 0x80000000u);  // keeps date and time

    const SCANNERABILITY s = Short(q);
    EXPECT_EQ(+s.TransparencyMaxWidth, 1200);
    EXPECT_EQ(+s.TransparencyMaxLength, 1700);
}

// Uses the real model class in place of a feature list. Its bounds are those of feature 29 in the
// table above, so the 4 and 16 written into bytes 54 and 57 must not appear in the result.
TEST(ScannerAbilityEx, ModelOfTheDeviceTableFixesBoundsAndMasksYCbCr) {
    Ovr_InquiryData q = Rm140Inquiry();
    At(q, 54) = 4;
    At(q, 57) = 16;
    At(q, 129) = 0x0F;
    CRm140 model;
    AbilitySource source;
    source.scanner = &model;
    const SCANNERABILITYEX a = Ex(q, source);
    EXPECT_EQ(+a.LineartPixelBound, 8);
    EXPECT_EQ(+a.GrayPixelBound, 1);
    EXPECT_EQ(+a.ColorPixelBound, 1);
    EXPECT_EQ(+a.HalftonePixelBound, 8);
    EXPECT_EQ(+a.ErrorDiffusionPixelBound, 8);
    EXPECT_EQ(+a.Gray4bitsPixelBound, 2);
    // 0x0F has bit 3 set and loses its low four bits, which leaves nothing; 0x07 below lacks that
    // bit and stays whole.
    EXPECT_EQ(+a.YCbCrCapability, 0x00);
    /* Without the device's JPEG the YCbCr byte stays. */
    At(q, 129) = 0x07;
    EXPECT_EQ(+Ex(q, source).YCbCrCapability, 0x07);
}
