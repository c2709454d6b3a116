/* The built-in signature records and their index: the layout's invariants
 * over all 730 records, the per-script counts, groups and positions, the
 * code points, the names, the fixed rows, and the per-run match lists. */
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <string>

#include "AO/AOPreprocess.h"
#include "AO/AOanalysis.h"

namespace {

using namespace imva;

// Walks the record table by position and holds it against the index in AOSignatureSet, so an edit
// to either shows up as a broken rule, count or row. The scripts lie one after another from 4 down
// to 0, and within a script the groups run from the highest inner count to none, without gaps.
// ScriptAt and the table of scripts both spell out these bounds and must change together. Only the
// last test writes to the shared set, and it clears the match lists again. Utf32 turns literals
// into code points and expects well-formed UTF-8, as it does not check continuation bytes.
std::u32string Utf32(const char* s) {
    std::u32string out;
    const auto* p = reinterpret_cast<const unsigned char*>(s);
    while (*p) {
        uint32_t c = *p++;
        // The lead byte tells how many bytes follow; below 0xC0 it is taken as it is.
        int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
        // Drops the length bits of the lead byte. For E4 B8 81, extra is 2 and the mask 0x0F
        // leaves 4, then 0x138 and at last 0x4E01 as the two following bytes add six bits each.
        if (extra) c &= (0x3F >> extra);
        while (extra-- > 0) c = (c << 6) | (*p++ & 0x3F);
        out.push_back(char32_t(c));
    }
    return out;
}

// Names compare byte for byte, so "Santander" and "santander" are two entries, as are "batangche2"
// and "btangche2".
const std::set<std::string> kNames = {
    "Arial", "ArialBlack", "Bank", "BankLike", "BankLike-2", "BankLike2", "BankLike2-2", "BankLike3", "BankLike4",
    "BankLike5", "BankLike6", "BankLike7", "batangche", "batangche2", "batangche3", "batangche4", "Bkai", "Bkai2",
    "Bkai3", "Bkai4", "Bkai5", "bradesco", "bradesco2", "BRB", "BRB2", "btangche2", "btangche3", "btangche4",
    "btangche5", "btangche6", "btangche7", "btangche8", "btangche9", "CalibriBold", "ClassicBoldSim", "ClientRequest",
    "ClientRequest2", "ClientRequest3", "ClientRequest4", "ClientRequest5", "FangSong", "gulimche", "gulimche2",
    "gulimche3", "gulimche4", "gungsuhche", "gungsuhche2", "gungsuhche3", "Impact", "itau", "itau2", "itauUniclass",
    "LTUnivers420Con", "Magazine", "Magazine2", "manual", "MSGothic", "MSJhbd", "MSJhbd2", "MSJhbd3", "MSJhbd4",
    "MSJhbd5", "MSSansSerif", "NewMingLiU", "NewMingLiU2", "NewMingLiU3", "NewMingLiU4", "NewMingLiU5", "Newspaper",
    "Newspaper1", "NSimSun", "PGothic", "PGothic2", "PGothic3", "PGothic4", "PGothic?", "PMincho", "PMincho2",
    "PMincho3", "PMincho4", "sans", "sans2", "sans3", "sans4", "Santander", "santander", "Santander2", "santander2",
    "SimSun", "TestTeam", "TestTeam2", "TimesNewRoman"};

/* Script of a record position: blocks 4, 3, 2, 1, 0. */
int ScriptAt(int position) {
    // Each bound is the first position of the next script: 354 is still script 2 and 355 is script
    // 1. The position itself is not checked against the table's size.
    return position < 21 ? 4 : position < 202 ? 3 : position < 355 ? 2 : position < 469 ? 1 : 0;
}

TEST(SignatureRecords, EveryRecordKeepsTheInvariants) {
    for (int i = 0; i < kAORecordCount; ++i) {
        const AOSignatureRecord& r = kAOSignatureRecords[i];
        // The assertions stop at the first broken record, and this adds its position to the
        // message.
        SCOPED_TRACE(i);
        ASSERT_EQ(r.magnitudes[0], 10000);
        double sum = 0;
        for (int j = 0; j < 16; ++j) {
            ASSERT_GE(r.magnitudes[j], 0);
            sum += double(r.magnitudes[j]) * r.magnitudes[j];
        }
        // Whole numbers add up exactly in a double while the sum stays below 2^53, so comparing
        // with == is sound here.
        ASSERT_EQ(r.normSquared, sum) << "the exact sum of squares";
        ASSERT_EQ(*std::max_element(r.radial, r.radial + 128), 128);
        ASSERT_EQ(r.angle[0], r.startReference == 0 ? 32 : 0);
        // The line above treats every reference other than 0 alike, so this one is needed to rule
        // out values beyond 1.
        ASSERT_LE(r.startReference, 1);
        ASSERT_LE(r.innerCount, 7u);
        ASSERT_GT(r.residualLimit, 0);
        ASSERT_GT(r.l1Limit, 0u);
        ASSERT_LT(r.aspectMin, r.aspectMax);
        ASSERT_GT(r.angleLimit, 1);
        // A result of 16 would mean that no terminator was found. This has to hold before the
        // lookup below reads the name as a C string. The longest listed name, "LTUnivers420Con",
        // takes 15 characters and fills the field.
        ASSERT_LT(strnlen(r.name, 16), 16u) << "NUL-terminated";
        for (size_t k = strnlen(r.name, 16); k < 16; ++k) ASSERT_EQ(r.name[k], '\0') << "NUL-padded";
        ASSERT_TRUE(kNames.count(r.name)) << r.name;
        for (const uint8_t b : r.reserved) ASSERT_EQ(b, 0);
    }
    int open = 0;
    // Adds 1 for each record whose angle limit is exactly 10000000, the value that three of the
    // rows in FixedRows carry.
    for (const AOSignatureRecord& r : kAOSignatureRecords) open += r.angleLimit == 10000000;
    EXPECT_EQ(open, 10);
}

TEST(SignatureRecords, ScriptsGroupsAndPositions) {
    const struct {
        int script, first, records, distinct;
        std::map<int, int> groups; /* inner count -> count */
    } scripts[] = {
        {4, 0, 21, 4, {{1, 4}, {0, 17}}},
        {3, 21, 181, 37, {{2, 10}, {1, 50}, {0, 121}}},
        {2, 202, 153, 40, {{2, 8}, {1, 32}, {0, 113}}},
        {1, 355, 114, 43, {{2, 2}, {1, 26}, {0, 86}}},
        {0, 469, 261, 102, {{7, 1}, {6, 2}, {5, 1}, {4, 7}, {3, 4}, {2, 45}, {1, 30}, {0, 171}}},
    };
    for (const auto& s : scripts) {
        SCOPED_TRACE(s.script);
        const AOScriptBlock& b = AOSignatureSet[s.script];
        // Runs on through all groups of the script and is never reset, so a single wrong count
        // also shifts the expected address of every later group.
        int position = s.first, total = 0;
        std::set<uint32_t> codePoints;
        // Goes downwards because the highest inner count lies first. In script 3 group 2 starts at
        // 21, group 1 at 21 + 10 = 31 and group 0 at 31 + 50 = 81.
        for (int g = 11; g >= 0; --g) {
            const auto it = s.groups.find(g);
            const uint32_t count = it == s.groups.end() ? 0 : uint32_t(it->second);
            ASSERT_EQ(b.groupCounts[g], count) << g;
            // A group without records must hold a null pointer, and it takes up no position.
            if (count == 0) {
                EXPECT_EQ(b.groups[g], nullptr) << g;
                continue;
            }
            ASSERT_EQ(b.groups[g], &kAOSignatureRecords[position]) << "group " << g << " lies at " << position;
            for (uint32_t k = 0; k < count; ++k, ++position) {
                ASSERT_EQ(kAOSignatureRecords[position].innerCount, uint32_t(g));
                ASSERT_EQ(ScriptAt(position), s.script);
                codePoints.insert(kAOSignatureRecords[position].codePoint);
            }
            total += int(count);
        }
        EXPECT_EQ(total, s.records);
        // Several records may share a code point, so this is lower than the record count: the 21
        // records of script 4 cover four digits.
        EXPECT_EQ(int(codePoints.size()), s.distinct);
        // Here the whole set is compared, 18 capitals and 19 small letters making the 37 above.
        // The end is moved back by one to keep the literal's closing zero out of the set.
        if (s.script == 3)
            EXPECT_EQ(codePoints, std::set<uint32_t>(std::begin(U"ABCDEFGJKLMNPRTUVWabcdefghjkmnrtuvwyz"),
                                                     std::end(U"ABCDEFGJKLMNPRTUVWabcdefghjkmnrtuvwyz") - 1));
        if (s.script == 4) EXPECT_EQ(codePoints, (std::set<uint32_t>{'2', '3', '4', '5'}));
        // For scripts 0, 1 and 2 only a sample is looked up; the rest is held by the distinct
        // count alone.
        if (s.script == 0)
            for (const char32_t c : Utf32("丁中书銀期要用页亻扌辶")) EXPECT_TRUE(codePoints.count(uint32_t(c))) << c;
        if (s.script == 1)
            for (const char32_t c : Utf32("あいすアクﾄ")) EXPECT_TRUE(codePoints.count(uint32_t(c))) << c;
        if (s.script == 2)
            for (const char32_t c : Utf32("ㄱㅂ거며호")) EXPECT_TRUE(codePoints.count(uint32_t(c))) << c;
    }
}

TEST(SignatureRecords, NamesAcrossScripts) {
    std::map<std::string, std::set<int>> scripts;
    for (int i = 0; i < kAORecordCount; ++i) scripts[kAOSignatureRecords[i].name].insert(ScriptAt(i));
    // Each record's name is known to be listed from the invariants test, so equal sizes mean that
    // no listed name is unused. This must come before the loops below, since scripts[n] would
    // insert a name that is absent.
    EXPECT_EQ(scripts.size(), kNames.size()) << "all 92 names";
    for (const char* n : {"itau", "itau2", "santander", "CalibriBold"})
        EXPECT_EQ(scripts[n], (std::set<int>{3, 4})) << n;
    for (const char* n : {"Magazine", "PMincho2", "TestTeam", "ClientRequest2"})
        EXPECT_EQ(scripts[n], (std::set<int>{0, 1})) << n;
    // The reverse of the two loops above: a name found in more than one script has to be one of
    // these eight.
    for (const auto& kv : scripts)
        if (kv.second.size() > 1)
            EXPECT_TRUE(std::set<std::string>({"itau", "itau2", "santander", "CalibriBold", "Magazine", "PMincho2",
                                               "TestTeam", "ClientRequest2"})
                            .count(kv.first))
                << kv.first;
}

TEST(SignatureRecords, FixedRows) {
    // Each row is the first record of a script or of a group: 4 follows the four records of group
    // 1 in script 4, and 559 is where group 0 of script 0 starts, after 90 records with holes.
    const struct {
        int position;
        const char* name;
        uint32_t codePoint, inner;
        uint8_t ref;
        double residual;
        uint32_t l1;
        int32_t aspectMin, aspectMax, angle;
    } rows[] = {
        {0, "bradesco", 0x0034, 1, 1, 112209.28638, 739, 5769, 11153, 10000000},
        {4, "bradesco", 0x0032, 0, 1, 66704.451009, 670, 4846, 9769, 2498},
        {21, "Arial", 0x0042, 2, 1, 22575.381587, 412, 4982, 9973, 60723},
        {31, "Arial", 0x0061, 1, 0, 64321.54688, 728, 6000, 11500, 1861},
        {202, "batangche", 0xBA70, 2, 1, 408976.590587, 1559, 5375, 10562, 892},
        {355, "PGothic", 0x3042, 2, 0, 170484.03689, 1048, 6024, 11536, 10000000},
        {469, "BankLike", 0x671F, 7, 1, 169000.40624, 1075, 7444, 13666, 10000000},
        {559, "BankLike2", 0x4E01, 0, 0, 187478.98857, 936, 6538, 12307, 1105},
    };
    for (const auto& r : rows) {
        const AOSignatureRecord& k = kAOSignatureRecords[r.position];
        SCOPED_TRACE(r.position);
        EXPECT_STREQ(k.name, r.name);
        EXPECT_EQ(k.codePoint, r.codePoint);
        EXPECT_EQ(k.innerCount, r.inner);
        EXPECT_EQ(k.startReference, r.ref);
        // Compared without a tolerance, so the stored limit has to be the very double that the
        // literal gives.
        EXPECT_EQ(k.residualLimit, r.residual);
        EXPECT_EQ(k.l1Limit, r.l1);
        EXPECT_EQ(k.aspectMin, r.aspectMin);
        EXPECT_EQ(k.aspectMax, r.aspectMax);
        EXPECT_EQ(k.angleLimit, r.angle);
    }
}

TEST(SignatureRecords, TheMatchListsAreClearedPerRun) {
    AOScriptBlock before[kAOScripts];
    // Keeps the group pointers and counts as they were, for comparison after the clear.
    memcpy(before, AOSignatureSet, sizeof before);
    for (AOScriptBlock& b : AOSignatureSet) {
        b.matchCount = 7;
        b.votedCount = 3;
        b.matchCodePoints[19] = 99;
        // Copies 16 bytes, the 15 characters and their terminator, so the whole name field is
        // filled.
        memcpy(b.matchNames[0], "LTUnivers420Con", 16);
        b.matchAngles[5] = 270;
    }
    AOPClearSignatureMatches();
    for (int s = 0; s < kAOScripts; ++s) {
        const AOScriptBlock& b = AOSignatureSet[s];
        EXPECT_EQ(b.matchCount, 0);
        EXPECT_EQ(b.votedCount, 0);
        EXPECT_EQ(b.matchCodePoints[19], 0u);
        EXPECT_EQ(b.matchNames[0][0], '\0');
        EXPECT_EQ(b.matchAngles[5], 0);
        // The clear may touch only the match lists. Zeroing whole blocks would also wipe the group
        // pointers and counts, and with them the way from a script to its records.
        EXPECT_EQ(memcmp(b.groups, before[s].groups, sizeof b.groups), 0);
        EXPECT_EQ(memcmp(b.groupCounts, before[s].groupCounts, sizeof b.groupCounts), 0);
        // Agrees with the highest inner count of 7 among the records.
        for (int g = 8; g < kAOGroups; ++g) EXPECT_EQ(b.groupCounts[g], 0u);
    }
}

}  // namespace
