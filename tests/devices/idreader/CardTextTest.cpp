/* The card text: the pair table against Python's gb18030 codec (the 2000
 * edition) with the table's own exceptions, the conversion's rules, and
 * the parsers of the three card kinds with their sex and nation texts. */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "CardData.h"
#include "FqxRarod.h"
#include "ReaderTestSupport.h"

using idreader_test::Gbk;

namespace {

/* The codes that carry CJK Extension A characters and one Latin letter in
 * place of the mapping of GB 18030 (2000 edition). */
const std::map<unsigned, unsigned> kExceptions = {
    {0xA383, 0x3575}, {0xA384, 0x3B2B}, {0xA385, 0x4B70}, {0xA8BC, 0x1E3F}, {0xAAA1, 0x3405}, {0xAAA2, 0x3428},
    {0xAAA3, 0x3435}, {0xAAA4, 0x3437}, {0xAAA5, 0x3438}, {0xAAA6, 0x343B}, {0xAAA7, 0x343D}, {0xAAA8, 0x343E},
    {0xAAAA, 0x344E}, {0xAAAB, 0x3457}, {0xAAAC, 0x345A}, {0xAAAD, 0x3469}, {0xAAAE, 0x3472}, {0xAAAF, 0x347A},
    {0xAAB0, 0x34AC}, {0xAAB1, 0x34E5}, {0xAAB2, 0x34E6}, {0xAAB3, 0x34FB}, {0xAAB4, 0x3545}, {0xAAB5, 0x354A},
    {0xAAB6, 0x3564}, {0xAAB7, 0x3578}, {0xAAB8, 0x3592}, {0xAABA, 0x35C4}, {0xAABB, 0x35CA}, {0xAABC, 0x35D1},
    {0xAABD, 0x362B}, {0xAABE, 0x362E}, {0xAABF, 0x3630}, {0xAAC0, 0x3635}, {0xAAC1, 0x363B}, {0xAAC2, 0x363C},
    {0xAAC3, 0x364B}, {0xAAC4, 0x364D}, {0xAAC5, 0x3658}, {0xAAC6, 0x365E}, {0xAAC7, 0x365F}, {0xAAC8, 0x3666},
    {0xAAC9, 0x3669}, {0xAACA, 0x3681}, {0xAACB, 0x36A2}, {0xAACC, 0x36A5}, {0xAACD, 0x36AC}, {0xAACE, 0x36B0},
    {0xAACF, 0x36B1}, {0xAAD0, 0x36B4}, {0xAAD1, 0x36B5}, {0xAAD2, 0x36B8}, {0xAAD3, 0x36C3}, {0xAAD4, 0x36C4},
    {0xAAD5, 0x36C5}, {0xAAD6, 0x36C7}, {0xAAD7, 0x36C8}, {0xAAD8, 0x36C9}, {0xAAD9, 0x36D3}, {0xAADA, 0x36D6},
    {0xAADB, 0x36DA}, {0xAADC, 0x36DF}, {0xAADD, 0x36E0}, {0xAADE, 0x36E1}, {0xAADF, 0x36E2}, {0xAAE0, 0x36E3},
    {0xAAE1, 0x36E4}, {0xAAE2, 0x36E6}, {0xAAE3, 0x36EB}, {0xAAE4, 0x36FE}, {0xAAE5, 0x3701}, {0xAAE6, 0x370A},
    {0xAAE7, 0x3723}, {0xAAE8, 0x372C}, {0xAAE9, 0x3743}, {0xAAEA, 0x374B}, {0xAAEB, 0x37A7}, {0xAAEC, 0x37A9},
    {0xAAED, 0x37AD}, {0xAAEE, 0x37AF}, {0xAAEF, 0x37B5}, {0xAAF0, 0x37CD}, {0xAAF1, 0x37CF}, {0xAAF2, 0x37D6},
    {0xAAF3, 0x37E4}, {0xAAF4, 0x37EA}, {0xAAF5, 0x37F7}, {0xAAF6, 0x3809}, {0xAAF7, 0x382D}, {0xAAF8, 0x3880},
    {0xAAF9, 0x388D}, {0xAAFA, 0x38B7}, {0xAAFB, 0x390F}, {0xAAFC, 0x3954}, {0xAAFE, 0x39D1}, {0xABA1, 0x39E5},
    {0xABA2, 0x3A44}, {0xABA3, 0x3AC3}, {0xABA4, 0x3AE4}, {0xABA5, 0x3AEC}, {0xABA6, 0x3B07}, {0xABA7, 0x3B0A},
    {0xABA8, 0x3B33}, {0xABA9, 0x3B41}, {0xABAB, 0x3B4F}, {0xABAC, 0x3B60}, {0xABAD, 0x3B6A}, {0xABAE, 0x3B6B},
    {0xABAF, 0x3B80}, {0xABB0, 0x3B8A}, {0xABB1, 0x3B9F}, {0xABB2, 0x3BA0}, {0xABB3, 0x3BA1}, {0xABB4, 0x3BA9},
    {0xABB5, 0x3BBE}, {0xABB6, 0x3BCC}, {0xABB7, 0x3BCE}, {0xABB8, 0x3BDD}, {0xABB9, 0x3BF3}, {0xABBA, 0x3C54},
    {0xABBB, 0x3CBF}, {0xABBC, 0x3CC5}, {0xABBD, 0x3CC7}, {0xABBE, 0x3CCB}, {0xABBF, 0x3CCD}, {0xABC0, 0x3CD4},
    {0xABC1, 0x3CD5}, {0xABC2, 0x3CEF}, {0xABC3, 0x3CF1}, {0xABC4, 0x3CFD}, {0xABC5, 0x3D0B}, {0xABC6, 0x3D13},
    {0xABC7, 0x3D3B}, {0xABC8, 0x3D58}, {0xABC9, 0x3D59}, {0xABCA, 0x3D72}, {0xABCB, 0x3D7F}, {0xABCC, 0x3D89},
    {0xABCD, 0x3DA5}, {0xABCE, 0x3DAC}, {0xABCF, 0x3DB2}, {0xABD0, 0x3DB4}, {0xABD1, 0x3DBB}, {0xABD2, 0x3DBF},
    {0xABD3, 0x3DD2}, {0xABD4, 0x3DE7}, {0xABD5, 0x3DEC}, {0xABD6, 0x3DFD}, {0xABD7, 0x3E20}, {0xABD8, 0x3E67},
    {0xABD9, 0x3EAA}, {0xABDA, 0x3EAC}, {0xABDB, 0x3EAD}, {0xABDC, 0x3EB5}, {0xABDD, 0x3EB6}, {0xABDE, 0x3EC2},
    {0xABDF, 0x3EC5}, {0xABE0, 0x3EC7}, {0xABE1, 0x3ECC}, {0xABE2, 0x3ECD}, {0xABE3, 0x3ED0}, {0xABE4, 0x3ED1},
    {0xABE5, 0x3ED6}, {0xABE6, 0x3ED9}, {0xABE7, 0x3EDA}, {0xABE8, 0x3EDB}, {0xABE9, 0x3EDE}, {0xABEA, 0x3EE2},
    {0xABEB, 0x3EE6}, {0xABEC, 0x3EF4}, {0xABED, 0x3EFF}, {0xABEE, 0x3F06}, {0xABEF, 0x3F4F}, {0xABF0, 0x3F58},
    {0xABF1, 0x3FE0}, {0xABF2, 0x402A}, {0xABF3, 0x4039}, {0xABF4, 0x40AC}, {0xABF5, 0x40AD}, {0xABF6, 0x40BC},
    {0xABF7, 0x40C2}, {0xABF8, 0x40C5}, {0xABF9, 0x40C6}, {0xABFA, 0x40CE}, {0xABFB, 0x40D7}, {0xABFC, 0x40E5},
    {0xABFD, 0x40FF}, {0xABFE, 0x410E}, {0xACA1, 0x4113}, {0xACA2, 0x4119}, {0xACA3, 0x4120}, {0xACA4, 0x4138},
    {0xACA5, 0x413B}, {0xACA7, 0x417C}, {0xACA8, 0x4194}, {0xACA9, 0x41DB}, {0xACAA, 0x41ED}, {0xACAB, 0x41EF},
    {0xACAC, 0x41F9}, {0xACAD, 0x426A}, {0xACAF, 0x4339}, {0xACB0, 0x433B}, {0xACB1, 0x433D}, {0xACB2, 0x4386},
    {0xACB3, 0x4463}, {0xACB4, 0x4469}, {0xACB5, 0x4495}, {0xACB6, 0x44A9}, {0xACB7, 0x44B5}, {0xACB8, 0x44C2},
    {0xACB9, 0x44CA}, {0xACBA, 0x44EB}, {0xACBB, 0x44F5}, {0xACBC, 0x44F6}, {0xACBD, 0x4509}, {0xACBE, 0x451F},
    {0xACBF, 0x4527}, {0xACC0, 0x453D}, {0xACC1, 0x4555}, {0xACC2, 0x4591}, {0xACC3, 0x461E}, {0xACC4, 0x475E},
    {0xACC6, 0x4880}, {0xACC7, 0x4881}, {0xACC8, 0x48B0}, {0xACC9, 0x48BA}, {0xACCA, 0x4930}, {0xACCC, 0x4980},
    {0xACCD, 0x49C4}, {0xACCE, 0x4A0C}, {0xACCF, 0x4A12}, {0xACD0, 0x4A1D}, {0xACD1, 0x4A44}, {0xACD2, 0x4BBE},
    {0xACD3, 0x4C8E}, {0xACD4, 0x4C9E}, {0xACDA, 0x4D4D}, {0xACDB, 0x4D5A},
};

// Runs the Python script through a pipe and reads its output as lines of two hex numbers, the
// two-byte code and its UCS-2 character. Reading stops at the end of the output or at the first
// text that is not such a pair. A script that cannot run gives an empty or short map, so the
// caller must check the size before it relies on the contents.
std::map<unsigned, unsigned> PythonTwoByteCodes() {
    FILE* p = popen(PYTHON3 " " GB18030_ORACLE, "r");
    std::map<unsigned, unsigned> codes;
    if (!p) return codes;
    unsigned gbk, ucs;
    while (std::fscanf(p, "%x %x", &gbk, &ucs) == 2) codes[gbk] = ucs;
    pclose(p);
    return codes;
}

// A table entry is four bytes: the GBK code with its high byte first, then the UCS-2 code with its
// low byte first. The pair 0xB0A1 and 0x554A is stored as B0 A1 4A 55, so GbkOf joins bytes 0 and
// 1 and UcsOf joins bytes 3 and 2. Single-byte codes have 0 as their first byte.
unsigned GbkOf(int entry) { return unsigned(Gbk2Gb13000Pairs[entry][0]) << 8 | Gbk2Gb13000Pairs[entry][1]; }
unsigned UcsOf(int entry) { return unsigned(Gbk2Gb13000Pairs[entry][3]) << 8 | Gbk2Gb13000Pairs[entry][2]; }

TEST(FqxGbkTable, EveryEntryIsThe2000EditionsOrOneOfTheExceptions) {
    const std::map<unsigned, unsigned> python = PythonTwoByteCodes();
    // The lead bytes 0x81 to 0xFE (126) times the trail bytes 0x40 to 0xFE without 0x7F (190) make
    // 23940 codes. The check also stops the test when the script gave no output, because the loop
    // below would then compare nothing.
    ASSERT_EQ(python.size(), 23940u);
    ASSERT_EQ(kExceptions.size(), 238u);
    // The first 128 entries are ASCII, mapped to themselves, so an ASCII character's entry number
    // is its code.
    for (int c = 0; c < 128; ++c) {
        EXPECT_EQ(GbkOf(c), unsigned(c));
        EXPECT_EQ(UcsOf(c), unsigned(c));
    }
    // The two-byte codes start right behind the ASCII entries. The map hands them out in ascending
    // order and entry moves on by one for each, so the table has to be sorted by GBK code without
    // gaps or repeats.
    int entry = 128, exceptions = 0;
    for (const auto& [gbk, ucs] : python) {
        ASSERT_EQ(GbkOf(entry), gbk) << entry;
        const auto exception = kExceptions.find(gbk);
        const unsigned expected = exception == kExceptions.end() ? ucs : exception->second;
        // Counts the exceptions that were met. The total of 238 at the end shows that no key of
        // kExceptions lies outside the codes Python lists, where it would never have been
        // compared.
        exceptions += exception != kExceptions.end();
        ASSERT_EQ(UcsOf(entry), expected) << std::hex << gbk;
        ++entry;
    }
    // 128 ASCII entries and 23940 two-byte codes make 24068.
    EXPECT_EQ(entry, 24068);
    EXPECT_EQ(exceptions, 238);
}

// The conversion goes from UCS-2 to GBK, against the order the table is sorted in. If a UCS-2 code
// stood in two entries, the result would depend on which one the search reached first.
TEST(FqxGbkTable, EachUcs2CodeOccursOnce) {
    std::set<unsigned> seen;
    for (int e = 0; e < 24068; ++e) EXPECT_TRUE(seen.insert(UcsOf(e)).second) << std::hex << UcsOf(e);
}

// Converts with an output size of n bytes, the terminating zero included. The source is laid out
// low byte first and filled with zeros to n + 1 characters, so a short text is followed by a zero
// character. The output has one byte more than n, and the 'X' in it must survive: the conversion
// may not write at index n.
std::string Convert(const std::vector<uint16_t>& ucs, int n) {
    std::vector<unsigned char> source;
    for (uint16_t c : ucs) {
        source.push_back(uint8_t(c));
        source.push_back(uint8_t(c >> 8));
    }
    source.resize(2 * size_t(n) + 2, 0);
    std::vector<char> out(size_t(n) + 1, 'X');
    fqx_wtoa1(source.data(), out.data(), n);
    EXPECT_EQ(out[size_t(n)], 'X');
    return std::string(out.data());
}

TEST(FqxCardText, ConversionRules) {
    EXPECT_EQ(Convert({'A', '1'}, 10), "A1");
    EXPECT_EQ(Convert({0x554A}, 10), "\xB0\xA1");
    EXPECT_EQ(Convert({0x3405}, 10), "\xAA\xA1");
    EXPECT_EQ(Convert({0x3400, 'B'}, 10), "B");  /* a character the table lacks is dropped */
    // A zero character ends the text, so the D behind it is not converted.
    EXPECT_EQ(Convert({'C', 0, 'D'}, 10), "C");
    /* The next character's bytes must leave room for the zero. */
    EXPECT_EQ(Convert({0x554A, 0x554A}, 4), "\xB0\xA1");
    // Two bytes for the first character, one for E and the zero fill the four bytes exactly, while
    // a second two-byte character would have needed five. The literal is split because a hex
    // escape takes in every hex digit that follows, and E is one.
    EXPECT_EQ(Convert({0x554A, 'E'}, 4), "\xB0\xA1" "E");
    // Fifteen two-byte characters and the zero take 31 bytes, exactly the size given. A sixteenth
    // would need 33, so it is left out whole and the length stays 30, never a half character.
    const std::vector<uint16_t> fifteen(15, 0x554A);
    EXPECT_EQ(Convert(fifteen, 31).size(), 30u);
    EXPECT_EQ(Convert(std::vector<uint16_t>(16, 0x554A), 31).size(), 30u);
}

TEST(FqxCardText, NumbersAndTrimming) {
    const struct {
        const char* text;
        int value;
    } cases[] = {{"", -1}, {"12", 12}, {"007", 7}, {"1a", -1}, {" 1", -1}, {"-1", -1}, {"9", 9}};
    // Only a text made up entirely of digits has a value. The empty text, a leading blank, a sign
    // or a trailing letter give -1, so the result for "-1" is the refusal and not a parsed number.
    for (const auto& c : cases) EXPECT_EQ(fqx_ToInt(c.text), c.value) << c.text;
    char text[16] = "ab c  ";
    // Trimming shortens the text in place and returns the pointer it was given. Only blanks at the
    // end go: the one inside "ab c" stays, and a tab counts as text.
    EXPECT_EQ(fqx_TrimRight(text), text);
    EXPECT_STREQ(text, "ab c");
    char tab[8] = "x\t";
    EXPECT_STREQ(fqx_TrimRight(tab), "x\t");
}

TEST(FqxCardText, SamIdentityText) {
    char text[50];
    const std::vector<unsigned char> id = vexo_card_emu::SamId();
    // The result is the length of the text without its zero: 31 characters here.
    EXPECT_EQ(SamID_Caculate(id.data(), text), 31);
    EXPECT_STREQ(text, "5-1-20211115-12345678-987654321");
    const unsigned char high[16] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    // All bits set give the longest text: two 16-bit numbers of 5 digits, three 32-bit numbers of
    // 10 and four dashes, 44 characters and the zero. A caller's buffer has to hold 45 bytes, and
    // the fields have to be printed as unsigned.
    SamID_Caculate(high, text);
    EXPECT_STREQ(text, "65535-65535-4294967295-4294967295-4294967295");
}

/* A card text with the sex and nation fields given (the rest the resident
 * card's). */
std::vector<unsigned char> ResidentText(const char* sex, const char* nation) {
    // Starts from the emulator's resident card so that only the two fields under test differ
    // between cases. The result is extended with zeros to 256 bytes of text and 1024 of photo, the
    // block that SetBaseData is given.
    vexo_card_emu::IdHolder h = vexo_card_emu::ResidentHolder();
    h.sex = sex;
    h.nation = nation;
    std::vector<unsigned char> text = vexo_card_emu::IdText(h);
    text.resize(256 + 1024, 0);
    return text;
}

// Copies a field out of the shared record m_PeoInf up to its first zero. The next parse overwrites
// the record, so fields have to be checked before another SetBaseData call.
std::string Field(int offset) { return reinterpret_cast<const char*>(m_PeoInf + offset); }

TEST(FqxCardText, SexCodes) {
    const struct {
        const char* code;
        std::string text;
        int number;
    } cases[] = {{"0", Gbk("未知"), 0}, {"1", Gbk("男"), 1}, {"2", Gbk("女"), 2},
                 {"9", Gbk("未明"), 9}, {"5", "5", 5},          {" ", "", -1}};
    // A code without a text of its own is passed through as it stands ("5"), and its number is
    // still set. A blank leaves the text empty and the number -1, so callers can tell a missing
    // code from code 0.
    for (const auto& c : cases) {
        SetBaseData(ResidentText(c.code, "01").data());
        EXPECT_EQ(Field(PEO_SEX), c.text) << c.code;
        EXPECT_EQ(g_sexCode, c.number) << c.code;
    }
}

TEST(FqxCardText, NationCodes) {
    const struct {
        const char* code;
        std::string text;
        int number;
    } cases[] = {{"01", Gbk("汉"), 1},      {"56", Gbk("基诺"), 56},     {"29", Gbk("柯尔克孜"), 29},
                 {"97", Gbk("其他"), 97},   {"98", Gbk("外国血统"), 98}, {"57", Gbk("未知"), 57},
                 {"00", Gbk("未知"), 0},    {"99", Gbk("未知"), 99},     {"  ", Gbk("未知"), -1}};
    // Unlike the sex field, a nation code without a name gives the text for unknown and not the
    // code itself. The number still tells the cases apart: "57" gives 57, "00" gives 0 and a blank
    // field gives -1.
    for (const auto& c : cases) {
        SetBaseData(ResidentText("1", c.code).data());
        EXPECT_EQ(Field(PEO_NATION), c.text) << c.code;
        EXPECT_EQ(g_nationCode, c.number) << c.code;
    }
}

TEST(FqxCardText, ThreeCardKinds) {
    std::vector<unsigned char> text = vexo_card_emu::IdText(vexo_card_emu::ForeignerHolder());
    // The photo part is filled with 0x42 so that the check of PEO_PHOTO below can tell that the
    // bytes behind the text reached the record.
    text.resize(256 + 1024, 0x42);
    // A foreigner's card has no nation code, and its parser leaves the global alone. The 33 set
    // here must still be there afterwards, so g_nationCode means nothing after such a card.
    g_nationCode = 33;
    EXPECT_EQ(SetBaseData(text.data()), 1);
    // The fields are reused by this kind: the address field holds the Latin name, the nation field
    // the three-letter country code, and the name field the Chinese name.
    EXPECT_EQ(Field(PEO_ADDRESS), "SMITH, JOHN");
    EXPECT_EQ(Field(PEO_NATION), "USA");
    EXPECT_EQ(Field(PEO_NAME), Gbk("约翰"));
    EXPECT_EQ(Field(PEO_OFFICE), "031500");
    EXPECT_EQ(Field(PEO_BIRTH), "19890101");
    EXPECT_EQ(Field(PEO_EXTRA), "");
    EXPECT_EQ(g_nationCode, 33);
    EXPECT_EQ(m_PeoInf[PEO_PHOTO], 0x42);
    /* The kinds' own parsers, called directly, answer 1 as well. */
    EXPECT_EQ(SetBaseData_wgr(text.data()), 1);
    EXPECT_EQ(Field(PEO_NATION), "USA");

    text = vexo_card_emu::IdText(vexo_card_emu::HmtHolder());
    text.resize(256 + 1024, 0);
    EXPECT_EQ(SetBaseData(text.data()), 1);
    // This kind leaves the nation empty, although the foreigner's card parsed just before had put
    // "USA" there, and it is the one that fills the extra field.
    EXPECT_EQ(Field(PEO_NATION), "");
    EXPECT_EQ(Field(PEO_EXTRA), "J01H00000001");
    EXPECT_EQ(Field(PEO_SEX), Gbk("女"));
    EXPECT_EQ(Field(PEO_ADDRESS), Gbk(vexo_card_emu::HmtHolder().address));
    EXPECT_EQ(SetBaseData_gat(text.data()), 1);
    EXPECT_EQ(Field(PEO_EXTRA), "J01H00000001");
    /* Every field of the record ends within its width. */
    for (int offset : {PEO_NAME, PEO_SEX, PEO_NATION, PEO_BIRTH, PEO_ADDRESS, PEO_NUMBER, PEO_OFFICE, PEO_VALID_FROM,
                       PEO_VALID_TO, PEO_EXTRA})
        EXPECT_LT(Field(offset).size(), 71u);
}

/* The plain read leaves no fingerprint; the extended read takes its length
 * from the two bytes in front of the text, at most what the record holds. */
TEST(FqxCardText, FingerprintOfTheExtendedRead) {
    const struct {
        uint16_t declared;
        int16_t stored;
    } cases[] = {{0, 0}, {700, 700}, {1024, 1024}, {1500, 1024}, {0x8000, 0}};
    // A length above 1024 is cut to 1024, the size of the fingerprint area. 0x8000 is negative as
    // a signed 16-bit number and counts as no fingerprint, not as a very long one.
    for (const auto& c : cases) {
        // The reply is laid out as two length bytes, 256 bytes of text, 1024 of photo and 1024 of
        // fingerprint.
        std::vector<unsigned char> reply(2 + 256 + 1024 + 1024, 0x17);
        const std::vector<unsigned char> text = vexo_card_emu::IdText(vexo_card_emu::ResidentHolder());
        std::copy(text.begin(), text.end(), reply.begin() + 2);
        reply[0] = uint8_t(c.declared >> 8);
        reply[1] = uint8_t(c.declared);
        // The pointer passed is that of the text, and the length is read from the two bytes before
        // it, high byte first. SetBaseData1 may therefore only be given a pointer into a buffer
        // that has those bytes in front.
        SetBaseData1(reply.data() + 2);
        int16_t stored;
        std::memcpy(&stored, m_PeoInf + PEO_FP_LENGTH, 2);
        EXPECT_EQ(stored, c.stored) << c.declared;
        // The same record is parsed again by the plain read, which must reset the length.
        // Otherwise the fingerprint length of the card before would stay in the record.
        SetBaseData(reply.data() + 2);
        std::memcpy(&stored, m_PeoInf + PEO_FP_LENGTH, 2);
        EXPECT_EQ(stored, 0) << c.declared;
    }
}

TEST(FqxCardText, TablesForCallers) {
    // Nation is indexed by the code itself, with the text for unknown at both ends, 0 and 57,
    // around the 56 named nations.
    EXPECT_STREQ(Nation[0], Gbk("未知").c_str());
    EXPECT_STREQ(Nation[1], Gbk("汉").c_str());
    EXPECT_STREQ(Nation[56], Gbk("基诺").c_str());
    EXPECT_STREQ(Nation[57], Gbk("未知").c_str());
    EXPECT_STREQ(Nation1[0], Gbk("芒人").c_str());
    EXPECT_STREQ(Nation1[6], Gbk("外国血统").c_str());
    EXPECT_STREQ(GuoJiPairs[0].numeric, "004");
    EXPECT_STREQ(GuoJiPairs[0].alpha3, "AFG");
    EXPECT_STREQ(GuoJiPairs[1].alpha3, "ALB");
    EXPECT_STREQ(GuoJiPairs[2].alpha3, "DZA");
    std::set<std::string> codes;
    int china = -1;
    for (int i = 0; i < 239; ++i) {
        EXPECT_EQ(std::strlen(GuoJiPairs[i].numeric), 3u) << i;
        EXPECT_EQ(std::strlen(GuoJiPairs[i].alpha3), 3u) << i;
        EXPECT_GT(std::strlen(GuoJiPairs[i].name), 0u) << i;
        EXPECT_TRUE(codes.insert(GuoJiPairs[i].alpha3).second) << GuoJiPairs[i].alpha3;
        // China's index is looked up because the next checks depend on the neighbours: Hong Kong,
        // Macao and Taiwan follow it directly, out of alphabetical order.
        if (std::strcmp(GuoJiPairs[i].alpha3, "CHN") == 0) china = i;
    }
    ASSERT_GE(china, 0);
    EXPECT_STREQ(GuoJiPairs[china].name, Gbk("中国").c_str());
    EXPECT_STREQ(GuoJiPairs[china + 1].alpha3, "HKG");
    EXPECT_STREQ(GuoJiPairs[china + 2].alpha3, "MAC");
    EXPECT_STREQ(GuoJiPairs[china + 3].alpha3, "TWN");
    // The table has the country codes of an older ISO 3166 list: YUG and TMP are still in it,
    // while their successors SRB and TLS, and the later SSD, are not. Each count is 0 or 1, so a
    // sum of 3 means that all three are present.
    EXPECT_EQ(codes.count("USA") + codes.count("YUG") + codes.count("TMP"), 3u);
    EXPECT_EQ(codes.count("SSD") + codes.count("SRB") + codes.count("TLS"), 0u);
}

}  // namespace
