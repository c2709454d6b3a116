/* The ability record's four capability words, built from the capability
 * bytes of the inquiry record (and the extension's byte 6), against a plain
 * transcription of their tables: every bit alone, every pair of bits of a
 * byte, and random records. Also the lists' count limit of eight. */
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "CScanner.h"
#include "ExportSession.h"

using namespace ovrdrv;
using namespace ovrdrv_test;

namespace {

/* The capability bytes; from 1000 on the extension's. */
const int kBytes[] = {88, 89, 90, 91, 92, 96, 97, 98, 99, 100, 101, 102, 120, 125, 1006};

// Neither array has an initializer, so a record must be filled from the model before a single byte
// of it is changed.
struct Record {
    uint8_t q[kInquirySize];
    uint8_t ext[kInquiryExtSize];
    // Offsets from 1000 on read the extension: 1006 is ext[6]. They read as 0 while bit 7 of byte
    // 125 is clear, whatever ext holds, so the rows built on them need no test of their own.
    bool Bit(int at, int n) const {
        const uint8_t byte = at >= 1000 ? ((q[125] & 0x80) ? ext[at - 1000] : 0) : q[at];
        return (byte >> n) & 1;
    }
};

// Four 32-bit words leave no padding, which is what lets memcmp compare them.
struct Words {
    uint32_t w[4];
    bool operator==(const Words& o) const { return std::memcmp(w, o.w, sizeof w) == 0; }
};

// GoogleTest finds this by argument-dependent lookup and prints a failed comparison as four hex
// words, so it must stay in the namespace of Words.
void PrintTo(const Words& v, std::ostream* os) {
    *os << std::hex << v.w[0] << " " << v.w[1] << " " << v.w[2] << " " << v.w[3];
}

/* The tables, row by row. */
Words Expected(const Record& r) {
    auto b = [&r](int at, int n) { return r.Bit(at, n); };
    Words v = {};
    uint32_t& c0 = v.w[0];
    if (b(89, 0)) c0 |= 0x00000001;
    if (b(90, 4)) c0 |= 0x00000002;
    // Two bits pick one of two flags: bit 6 enables, bit 7 selects. Byte 98 = 0x40 gives 0x04,
    // 0xC0 gives 0x08, and 0x80 alone gives neither.
    if (b(98, 6) && !b(98, 7)) c0 |= 0x00000004;
    if (b(98, 6) && b(98, 7)) c0 |= 0x00000008;
    if (b(98, 5)) c0 |= 0x00000010;
    if (b(98, 4)) c0 |= 0x00000020;
    // From here on the higher bit of a pair enables and the lower one selects: 0x08 gives 0x40,
    // 0x0C gives 0x80, 0x04 gives nothing.
    if (b(98, 3) && !b(98, 2)) c0 |= 0x00000040;
    if (b(98, 3) && b(98, 2)) c0 |= 0x00000080;
    if (b(98, 1) && !b(98, 0)) c0 |= 0x00000100;
    if (b(98, 1) && b(98, 0)) c0 |= 0x00000200;
    if (b(99, 7) && !b(99, 6)) c0 |= 0x00000400;
    if (b(99, 7) && b(99, 6)) c0 |= 0x00000800;
    if (b(99, 5) && !b(99, 4)) c0 |= 0x00001000;
    if (b(99, 5) && b(99, 4)) c0 |= 0x00002000;
    if (b(99, 3) && !b(99, 2)) c0 |= 0x00004000;
    if (b(99, 3) && b(99, 2)) c0 |= 0x00008000;
    if (b(99, 1) && !b(99, 0)) c0 |= 0x00010000;
    if (b(99, 1) && b(99, 0)) c0 |= 0x00020000;
    if (b(100, 7) && !b(100, 6)) c0 |= 0x00040000;
    if (b(100, 7) && b(100, 6)) c0 |= 0x00080000;
    if (b(100, 5) && !b(100, 4)) c0 |= 0x00100000;
    if (b(100, 5) && b(100, 4)) c0 |= 0x00200000;
    if (b(101, 7) && !b(101, 6)) c0 |= 0x00400000;
    if (b(101, 7) && b(101, 6)) c0 |= 0x00800000;
    if (b(100, 3) && !b(100, 2)) c0 |= 0x01000000;
    if (b(100, 3) && b(100, 2)) c0 |= 0x02000000;
    if (b(100, 1) && !b(100, 0)) c0 |= 0x04000000;
    if (b(100, 1) && b(100, 0)) c0 |= 0x08000000;
    // No row sets 0x10000000 or 0x20000000, so a built word with either bit fails the comparison.
    if (b(101, 3) && !b(101, 2)) c0 |= 0x40000000;
    if (b(101, 3) && b(101, 2)) c0 |= 0x80000000;

    uint32_t& c1 = v.w[1];
    if (b(88, 7)) c1 |= 0x00000001;
    if (b(88, 6)) c1 |= 0x00000002;
    if (b(88, 5)) c1 |= 0x00000004;
    if (b(88, 2)) c1 |= 0x00000008;
    if (b(88, 1)) c1 |= 0x00000010;
    if (b(89, 7)) c1 |= 0x00000020;
    if (b(89, 6)) c1 |= 0x00000040;
    if (b(89, 3)) c1 |= 0x00000080;
    if (b(89, 4)) c1 |= 0x00000100;
    if (b(89, 1)) c1 |= 0x00000200;
    if (b(89, 2)) c1 |= 0x00000400;
    if (b(90, 5)) c1 |= 0x00000800;
    if (b(90, 3)) c1 |= 0x00001000;
    if (b(96, 4)) c1 |= 0x00002000;
    // Bit 6 takes precedence over bit 5: byte 91 = 0x20 gives 0x8000, while 0x60 gives only
    // 0x10000.
    if (b(91, 5) && !b(91, 6)) c1 |= 0x00008000;
    if (b(91, 6)) c1 |= 0x00010000;
    if (b(96, 3)) c1 |= 0x00020000;
    if (b(96, 2)) c1 |= 0x00040000;
    if (b(91, 1)) c1 |= 0x00080000;
    if (b(91, 0)) c1 |= 0x00100000;
    if (b(92, 7)) c1 |= 0x00200000;
    if (b(92, 6)) c1 |= 0x00400000;
    // Bits 0 to 5 land in order on bits 23 to 28, from 0x00800000 up to 0x10000000, just below the
    // first flag of byte 97.
    for (int n = 0; n <= 5; ++n)
        if (b(92, n)) c1 |= 1u << (23 + n);
    if (b(97, 7)) c1 |= 0x20000000;
    if (b(97, 6)) c1 |= 0x40000000;
    if (b(97, 5)) c1 |= 0x80000000;

    uint32_t& c2 = v.w[2];
    for (int n = 0; n <= 2; ++n)
        if (b(90, n)) c2 |= 1u << n;
    // Shifted up by two, bits 2 to 4 become 0x10 to 0x40; 0x08 and 0x80 stay clear in this word.
    for (int n = 2; n <= 4; ++n)
        if (b(91, n)) c2 |= 1u << (n + 2);
    for (int n = 4; n <= 7; ++n)
        if (b(102, n)) c2 |= 1u << (n + 4);
    if (b(97, 3)) c2 |= 0x00001000;
    if (b(97, 2)) c2 |= 0x00002000;
    if (b(97, 1)) c2 |= 0x00004000;
    if (b(97, 0)) c2 |= 0x00008000;
    if (b(120, 3)) c2 |= 0x00010000;
    if (b(120, 2)) c2 |= 0x00020000;
    if (b(120, 0)) c2 |= 0x00040000;
    // The enabling bit is in byte 101 but the selecting one is in byte 100, so 0x00100000 needs
    // both bytes set. The sweep over single bytes cannot reach it; the random records can.
    if (b(101, 1) && !b(100, 0)) c2 |= 0x00080000;
    if (b(101, 1) && b(100, 0)) c2 |= 0x00100000;
    if (b(120, 1)) c2 |= 0x00200000;
    if (b(102, 3) && !b(102, 2)) c2 |= 0x00400000;
    if (b(102, 3) && b(102, 2)) c2 |= 0x00800000;
    if (b(102, 1) && !b(102, 0)) c2 |= 0x01000000;
    if (b(102, 1) && b(102, 0)) c2 |= 0x02000000;
    // Needs a bit from each of three bytes, which random records meet only about once in eight;
    // the test therefore also checks it with fixed records.
    if (b(97, 3) && b(120, 2) && b(125, 6)) c2 |= 0x04000000;
    if (b(125, 5)) c2 |= 0x08000000;
    if (b(125, 4)) c2 |= 0x10000000;
    if (b(90, 7)) c2 |= 0x20000000;
    if (b(125, 3)) c2 |= 0x40000000;

    uint32_t& c3 = v.w[3];
    if (b(125, 1) && !b(125, 0)) c3 |= 0x01;
    if (b(125, 1) && b(125, 0)) c3 |= 0x02;
    if (b(1006, 0)) c3 |= 0x04;
    if (b(1006, 6)) c3 |= 0x08;
    if (b(1006, 7)) c3 |= 0x10;
    if (b(1006, 5)) c3 |= 0x20;
    if (b(1006, 4)) c3 |= 0x40;
    if (b(1006, 3)) c3 |= 0x80;
    return v;
}

/* The emulated record with every capability byte cleared. */
Record Blank(CScanner* model) {
    // Bytes outside the capability list keep the emulated device's values, so the model still gets
    // a complete record.
    Record r;
    model->GetInquiryData(r.q);
    model->GetInquiryDataEAT(r.ext);
    for (int at : kBytes) {
        if (at >= 1000) r.ext[at - 1000] = 0;
        else r.q[at] = 0;
    }
    return r;
}

// Replaces the whole byte. For byte 125 that includes the extension's presence bit, so a caller
// that wants the bit must set it afterwards.
void SetByte(Record& r, int at, uint8_t value) {
    if (at >= 1000) r.ext[at - 1000] = value;
    else r.q[at] = value;
}

// Loads the record into the session's own model, then reads the words back through the exported
// call. The model keeps the record afterwards, so each call passes a complete one.
Words Built(Session& s, const Record& r) {
    CScanner* model = s.item()->pScanner;
    EXPECT_TRUE(model->SetInquiryData(r.q, r.ext));
    DEVICEABILITY_VER200* a = nullptr;
    EXPECT_EQ(OvrGetDeviceAbility(kApp, &s.handle, &a), 0);
    Words v = {{a->ScannerCapability0, a->ScannerCapability1, a->ScannerCapability2, a->ScannerCapability3}};
    EXPECT_EQ(+a->ScannerCapability4, 0u);
    // The strings are blocks of their own and their pointers live in the record, so they are freed
    // before it.
    for (char* p : {a->pVendorName, a->pModelName, a->pFWVersion, a->pPortType, a->pPortAddress}) OvrMemFree(kApp, p);
    OvrMemFree(kApp, a);
    return v;
}

}  // namespace

TEST(Ability, CapabilityWordsFollowTheirTables) {
    Session s(Link::Net);
    ASSERT_EQ(s.opened, 0);
    const Record blank = Blank(s.item()->pScanner);
    /* The extension is read only when byte 125 bit 7 says it is there. */
    for (const uint8_t present : {0x80, 0x00}) {
        SCOPED_TRACE(testing::Message() << "byte 125 bit 7 " << (present ? "set" : "clear"));
        for (int at : kBytes) {
            for (int i = 0; i < 8; ++i) {
                // Starting at j = i makes the equal case a single bit: 8 single bits and 28 pairs,
                // 36 records a byte.
                for (int j = i; j < 8; ++j) {
                    Record r = blank;
                    SetByte(r, at, uint8_t(1u << i | 1u << j));
                    // This has to follow SetByte, which would overwrite it when the byte is 125.
                    // In the clear pass the OR changes nothing, so patterns of byte 125 that
                    // contain bit 7 still turn the extension on.
                    r.q[125] |= present;
                    ASSERT_EQ(Built(s, r), Expected(r)) << "byte " << at << ", bits " << i << " and " << j;
                }
            }
        }
    }
    /* Conditions across bytes, and whole random records. */
    std::mt19937 random(2024);
    // The fixed seed repeats the same records on every run, so a reported record number can be
    // reproduced.
    for (int n = 0; n < 300; ++n) {
        Record r = blank;
        for (int at : kBytes) SetByte(r, at, uint8_t(random()));
        ASSERT_EQ(Built(s, r), Expected(r)) << "record " << n;
    }
    Record all = blank;
    all.q[97] = 0x08, all.q[120] = 0x04, all.q[125] = 0x40;
    EXPECT_EQ(Built(s, all).w[2] & 0x04000000u, 0x04000000u);
    // Clearing one byte at a time shows that no two of the three conditions are enough.
    for (const auto& [at, value] : std::vector<std::pair<int, uint8_t>>{{97, 0}, {120, 0}, {125, 0}}) {
        Record one = all;
        one.q[at] = value;
        EXPECT_EQ(Built(s, one).w[2] & 0x04000000u, 0u) << at;
    }
}

/* A list's count byte gives at most eight indexes. */
TEST(Ability, HalftoneAndDiffusionListsHoldAtMostEight) {
    Session s(Link::Net);
    ASSERT_EQ(s.opened, 0);
    CScanner* model = s.item()->pScanner;
    Record base;
    model->GetInquiryData(base.q);
    model->GetInquiryDataEAT(base.ext);
    for (const uint8_t count : {0, 1, 7, 8, 9, 12, 255}) {
        SCOPED_TRACE(int(count));
        Record r = base;
        // The offsets are read from the record, most significant byte first: 0x01, 0x04 would mean
        // 260.
        const uint16_t halftone = uint16_t(r.q[66] << 8 | r.q[67]), diffusion = uint16_t(r.q[68] << 8 | r.q[69]);
        r.q[halftone] = count;
        r.q[diffusion] = count;
        // Twelve entries are written whatever the count, so an index taken past the limit shows up
        // as 18 or 48 instead of 0. Both lists need 13 bytes inside the record without
        // overlapping.
        for (int i = 0; i < 12; ++i) r.q[halftone + 1 + i] = uint8_t(10 + i), r.q[diffusion + 1 + i] = uint8_t(40 + i);
        ASSERT_TRUE(model->SetInquiryData(r.q, r.ext));
        DEVICEABILITY_VER200* a = nullptr;
        ASSERT_EQ(OvrGetDeviceAbility(kApp, &s.handle, &a), 0);
        const int kept = count < 8 ? count : 8;
        EXPECT_EQ(+a->HalftoneNum, kept);
        EXPECT_EQ(+a->ErrorDiffusionNum, kept);
        // Slots past the kept count must be 0: a count of 7 leaves the last one empty, while 9 and
        // 255 fill all eight.
        for (int i = 0; i < 8; ++i) {
            EXPECT_EQ(+a->HalftoneIndex[i], i < kept ? 10 + i : 0) << i;
            EXPECT_EQ(+a->DiffusionIndex[i], i < kept ? 40 + i : 0) << i;
        }
        for (char* p : {a->pVendorName, a->pModelName, a->pFWVersion, a->pPortType, a->pPortAddress})
            OvrMemFree(kApp, p);
        OvrMemFree(kApp, a);
    }
}
