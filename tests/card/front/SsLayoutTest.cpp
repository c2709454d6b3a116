/* The social-security engine's layout tables as loaded per card version:
 * the worked values of their rows, and one property test of the rules that
 * tie the tables together (which catches a slip in a transcribed row). */
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "FrontTree.h"
#include "SSSE.h"

namespace {

// Exercises the SSSE engine on its own, with no card or reader. The layout tests reload one engine
// with several versions and compare the four maps with expected rows, so each load has to replace
// what the one before left. A property test then follows the names from map to map in both
// directions, where a wrong single row shows as a broken link or length. The request tests pass
// texts through the splitting into groups and items, the splitting of record values, and
// CheckPara, whose answers depend on the tables loaded at that time.
TEST(SsLayout, EachVersionLoadsItsRowsAndNothingElse) {
    SSSE e;  // version 2 from its construction
    // The order 2, 1, 3, 1 changes the sizes at each step: 244 records shrink to 115, grow again
    // and shrink again. Rows left over from an earlier load would make a count too high. The loop
    // ends on version 1, which the checks after it rely on.
    const struct {
        char version;
        size_t files, records, groups, money;
    } cases[] = {{'2', 41, 244, 15, 6}, {'1', 21, 115, 6, 12}, {'3', 41, 244, 15, 6}, {'1', 21, 115, 6, 12}};
    EXPECT_EQ(e.file_info_map.size(), 41u);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        e.LoadVersion(c.version);
        EXPECT_EQ(e.file_info_map.size(), c.files);
        EXPECT_EQ(e.record_map.size(), c.records);
        EXPECT_EQ(e.btlv_map.size(), c.groups);
        EXPECT_EQ(e.money_map.size(), c.money);
    }
    e.LoadVersion('9');
    // The 21 files are those of version 1, the last one loaded. The name checks down to the next
    // LoadVersion read that version's rows too.
    EXPECT_EQ(e.file_info_map.size(), 21u) << "an unknown version leaves the tables";
    // Absence is tested with count, because operator[] would insert an empty row for a missing
    // name and so change the table under test.
    for (const char* name : {"SSSEEF08", "DF01EF16", "DF02EF16", "FCZC1", "TSYL2", "4A", "A0", "F9"})
        EXPECT_EQ(e.record_map.count(name), 0u) << name;
    for (const char* name : {"22", "25", "52", "95"}) EXPECT_EQ(e.record_map.count(name), 1u) << name;
    EXPECT_EQ(e.file_info_map.count("DF02EF08"), 1u);
    EXPECT_EQ(e.file_info_map.count("DF01EF15"), 0u);
    EXPECT_EQ(e.record_map["41"].type, 3);
    EXPECT_EQ(e.record_map["43"].len, 29);
    EXPECT_EQ(e.record_map["5C"].len, 9);
    EXPECT_EQ(e.btlv_map["44"].items[0], "5A");
    EXPECT_EQ(e.money_map.count("37"), 1u);
    e.LoadVersion('2');
    EXPECT_EQ(e.record_map["41"].type, 0);
    EXPECT_EQ(e.record_map["41"].len, 3);
    EXPECT_EQ(e.record_map["43"].len, 108);
    EXPECT_EQ(e.record_map["44"].len, 101);
    EXPECT_EQ(e.record_map["SSSEEF08"].len, 32);
    EXPECT_EQ(e.record_map["SSSEEF07"].len, 6);
    EXPECT_EQ(e.record_map["37"].type, 0);
    EXPECT_EQ(e.money_map.count("37"), 0u);
    EXPECT_EQ(e.btlv_map["4A"].record_offset + 2, 9) << "record 2 of group 4A is card record 9";
    // The offset is 10, so the group's record 1 is the card's record 11.
    EXPECT_EQ(e.btlv_map["A4"].record_offset + 1, 11);
    EXPECT_EQ(e.file_info_map["SSSEEF06"].read_mode, 0);
    e.LoadVersion('3');
    // f refers to a row inside the map, so it is taken after the load, and no other load may come
    // before its last use.
    const FILE_INFO& f = e.file_info_map["SSSEEF06"];
    EXPECT_EQ(f.read_mode, 2);
    EXPECT_EQ(f.read_key_id, 0x0A);
    EXPECT_EQ(f.read_psam_usage, 0x67);
    EXPECT_EQ(f.read_psam_index, 0x0A);
    EXPECT_EQ(f.read_hsm_key, "004C");
    EXPECT_EQ(e.record_map.size(), 244u) << "version 3 shares the item tables of version 2";
}

/* The card records each group covers (first and last), as the two
 * versions' tables give them, so that a slipped offset or count shows. */
TEST(SsLayout, EachGroupCoversItsCardRecords) {
    SSSE e;
    const struct {
        char version;
        const char* name;
        int first, last;
    } cases[] = {{'2', "40", 2, 4},        {'2', "43", 3, 4},        {'2', "44", 5, 6},
                 {'2', "99", 1, 4},        {'2', "4A", 8, 10},       {'2', "79", 1, 4},
                 {'2', "A3", 6, 10},       {'2', "A4", 11, 15},      {'2', "C3", 3, 3},
                 {'2', "C4", 4, 4},        {'2', "C5", 5, 5},        {'2', "DF02EF07", 1, 4},
                 {'2', "DF02EF16", 1, 4},  {'2', "DF04EF08", 1, 30}, {'2', "DF04EF15", 1, 8},
                 {'1', "40", 1, 1},        {'1', "41", 2, 2},        {'1', "43", 4, 4},
                 {'1', "44", 5, 5},        {'1', "DF02EF07", 1, 4},  {'1', "DF04EF08", 1, 30}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(1, c.version) + " " + c.name);
        e.LoadVersion(c.version);
        // at() throws for a missing name, so the test stops here first.
        ASSERT_EQ(e.btlv_map.count(c.name), 1u);
        const b_tlv& g = e.btlv_map.at(c.name);
        EXPECT_EQ(g.record_offset + 1, c.first);
        // Record numbers count from 1, while the offset counts the records before the group. For
        // A4, offset 10 and count 5 give 11 as the first record and 15 as the last.
        EXPECT_EQ(g.record_offset + g.record_count, c.last);
    }
}

// Accepts exactly four hex digits, with letters in upper case: "004C" passes, "004c" and "04C" do
// not. The casts matter because the character functions are undefined for negative char values.
bool IsHexKey(const std::string& k) {
    return k.size() == 4 && std::all_of(k.begin(), k.end(), [](char c) { return std::isxdigit((unsigned char)c) && !std::islower((unsigned char)c); });
}

// Checks only the shape and the length of 8, as in "SSSEEF06" or "DF02EF16", not that the numbers
// are hex. The length is tested before substr, which would throw on a name shorter than four
// characters.
bool IsFileName(const std::string& n) { return (n.rfind("SSSEEF", 0) == 0 && n.size() == 8) || (n.rfind("DF", 0) == 0 && n.size() == 8 && n.substr(4, 2) == "EF"); }

// Walks the maps in turn for each version. The loop over the groups comes first because its ASSERT
// proves that each group has a row, and the later search through the groups calls at() on that
// ground.
TEST(SsLayout, TheTablesKeepTheirRules) {
    SSSE e;
    for (char version : {'1', '2', '3'}) {
        SCOPED_TRACE(version);
        e.LoadVersion(version);
        for (const auto& [name, g] : e.btlv_map) {
            SCOPED_TRACE(name);
            ASSERT_EQ(e.record_map.count(name), 1u);
            const record_struct& row = e.record_map.at(name);
            ASSERT_TRUE(row.type == 3 || row.type == 4);
            int used = 0, length = 0;
            // Set at the first empty slot. A name after it fails the test, since item_count could
            // then no longer tell which slots are in use.
            bool gap = false;
            for (const std::string& item : g.items) {
                if (item.empty()) {
                    gap = true;
                    continue;
                }
                EXPECT_FALSE(gap) << "used entries come first";
                ++used;
                ASSERT_EQ(e.record_map.count(item), 1u) << item;
                const record_struct& r = e.record_map.at(item);
                // A type 3 row takes items of type 0 or 1, while a type 4 row takes type 2 as
                // well.
                if (row.type == 3) EXPECT_TRUE(r.type == 0 || r.type == 1) << item;
                else EXPECT_TRUE(r.type <= 2) << item;
                // In a type 3 row each item takes two bytes besides its value. Two items of 4
                // bytes thus make 12 bytes there, but 8 in a type 4 row.
                length += r.len + (row.type == 3 ? 2 : 0);
            }
            EXPECT_EQ(used, g.item_count);
            EXPECT_LE(used, 7);
            EXPECT_EQ(length, row.len) << "the record is its items";
            EXPECT_GE(g.record_count, 1);
        }
        for (const auto& [name, row] : e.record_map) {
            SCOPED_TRACE(name);
            EXPECT_EQ(row.name, name);
            // The reverse of the group loop: a row of type 3 or 4 without a group would have no
            // list of items.
            if (row.type == 3 || row.type == 4) EXPECT_EQ(e.btlv_map.count(name), 1u);
            if (IsFileName(name)) {
                ASSERT_EQ(e.file_info_map.count(name), 1u) << "a file row belongs to a file";
                // The row's type follows the file's: 2 for a file of type 2, otherwise 4, and a
                // row of type 4 must have a group by the check above.
                EXPECT_EQ(row.type, e.file_info_map.at(name).type == 2 ? 2 : 4);
            } else if (row.type == 2) {
                bool field = false;
                // g is the group's name here and b its data. All ten slots are searched, and one
                // type 4 group that lists the item is enough.
                for (const auto& [g, b] : e.btlv_map)
                    field = field || (e.record_map.at(g).type == 4 && std::find(b.items, b.items + 10, name) != b.items + 10);
                EXPECT_TRUE(field) << "binary fields only in fixed-layout records";
            }
            EXPECT_TRUE(row.type <= 4 || (row.type == 9 && name == "00"));
        }
        for (const auto& [name, code] : e.money_map) {
            SCOPED_TRACE(name);
            ASSERT_EQ(e.record_map.count(name), 1u);
            EXPECT_EQ(e.record_map.at(name).len, 4);
            // The map's value repeats the type in the item's row, so the two have to be changed
            // together.
            EXPECT_EQ(e.record_map.at(name).type, code);
        }
        for (const auto& [name, f] : e.file_info_map) {
            SCOPED_TRACE(name);
            char expected[16];
            // The name is rebuilt from the numbers: df 2 and ef 0x16 give "DF02EF16", while df 0
            // gives the "SSSEEF" form.
            if (f.df == 0) std::snprintf(expected, sizeof expected, "SSSEEF%02X", f.ef);
            else std::snprintf(expected, sizeof expected, "DF%02XEF%02X", f.df, f.ef);
            EXPECT_EQ(name, expected);
            EXPECT_EQ(f.name, name);
            if (f.type >= 2) ASSERT_EQ(e.record_map.count(name), 1u) << "its layout row";
            EXPECT_LE(f.read_mode, 4);
            EXPECT_TRUE(f.write_mode == 2 || f.write_mode == 255);
            // Read modes 0 and 1 go with a usage of zero, higher ones with a nonzero usage.
            // SSSEEF06 shows both: mode 0 in version 2, mode 2 with usage 0x67 in version 3.
            const bool readKey = f.read_mode >= 2;
            EXPECT_EQ(readKey, f.read_psam_usage != 0);
            for (unsigned usage : {unsigned(f.read_psam_usage), unsigned(f.write_psam_usage)})
                EXPECT_TRUE(usage == 0 || usage == 0x47 || usage == 0x48 || usage == 0x67) << usage;
            for (const std::string& key : {f.read_hsm_key, f.write_hsm_key})
                EXPECT_TRUE(key.empty() || IsHexKey(key) || (name == "SSSEEF0C" && key == "RKMFEF0C_370000")) << key;
        }
    }
}

struct Groups {
    long result;
    std::vector<FileDataItems> groups;
};

// Starts with the entry "kept" in the list, so that a case shows whether the parser left the
// caller's list alone or replaced it.
Groups Parse(const std::string& request) {
    SSSE e;
    Groups g{0, {FileDataItems{"kept", {}}}};
    g.result = e.ParaAnalysis_Items(request, g.groups);
    return g;
}

TEST(SsRequests, TheGrammar) {
    using G = std::vector<FileDataItems>;
    // The byte 7C is '|' in ASCII but can also be the second byte of a GB18030 character. After B0
    // or 81 40 FE in an item it belongs to the text; after FF, which starts no character, it
    // separates. In a group's name it separates even after B0.
    const struct {
        std::string request;
        // A result of -1 does not mean an untouched list: "A|01$" fails with the group A already
        // stored, but without its item.
        long result;
        G groups;
    } cases[] = {
        {"AB$", 0, {{"AB", {}}}},
        {"A$", -1, {{"kept", {}}}},
        {"A|01|", -1, {{"kept", {}}}},
        {"A|01$", -1, {{"A", {}}}},
        {"A|01|$", 0, {{"A", {"01"}}}},
        {"$$$", 0, {{"", {}}, {"", {}}, {"", {}}}},
        {"A||$", 0, {{"A", {""}}}},
        {"A|01|02|$B$", 0, {{"A", {"01", "02"}}, {"B", {}}}},
        {"DF04EF08:3|$SSSEEF05|01:2|$", 0, {{"DF04EF08:3", {}}, {"SSSEEF05", {"01:2"}}}},
        {"A|\xB0\x7C|$", 0, {{"A", {"\xB0\x7C"}}}},
        {"A|\x81\x40\xFE\x7C|$", 0, {{"A", {"\x81\x40\xFE\x7C"}}}},
        {"A|\xFF\x7C$", 0, {{"A", {"\xFF"}}}},
        {"A|\xB0\x7F|$", 0, {{"A", {"\xB0\x7F"}}}},
        {"\xB0|01|$", 0, {{"\xB0", {"01"}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.request);
        const Groups g = Parse(c.request);
        EXPECT_EQ(g.result, c.result);
        // The loop below indexes the expected groups by the parsed count, so the sizes have to
        // agree first.
        ASSERT_EQ(g.groups.size(), c.groups.size());
        for (size_t i = 0; i < g.groups.size(); ++i) {
            EXPECT_EQ(g.groups[i].file, c.groups[i].file);
            EXPECT_EQ(g.groups[i].items, c.groups[i].items);
        }
    }
}

TEST(SsRequests, ValuesOfRecords) {
    using R = std::vector<std::vector<std::string>>;
    // A closing '^' or '/' adds nothing after it, but an empty place between separators counts:
    // "a^^b" has three fields and "a//b" three records. An empty text has no record, while "/" has
    // one without fields.
    const struct {
        std::string value;
        R records;
    } cases[] = {{"a^b^/c^d^", {{"a", "b"}, {"c", "d"}}}, {"", {}},        {"/", {{}}},
                 {"a^^b", {{"a", "", "b"}}},              {"a//b", {{"a"}, {}, {"b"}}}, {"a^b", {{"a", "b"}}}};
    SSSE e;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        R records;
        EXPECT_EQ(e.ParaAnalysis_BTLV(c.value, records), 0);
        EXPECT_EQ(records, c.records);
    }
}

TEST(SsRequests, TheChecksAgainstTheTables) {
    const std::string e14 = "（发给动态库的）命令参数错", e25 = "此卡文件结构中无传入的文件名或数据项";
    const struct {
        std::string request;
        int authKind;
        // A name or item missing from the tables gives -25, in a later group too, and "0a" does
        // not match in lower case. A text that cannot be split gives -14, as does item 40 under
        // kind 2 with no number, with 0 or with a letter after the colon.
        long result;
        bool psam;
    } cases[] = {
        {"SSSEEF05|01|02|$", 1, 0, false},
        {"DF01EF05|20|$", 1, 0, false},   // condition 3 by PIN
        {"DF01EF05|20|$", 2, 0, true},    // condition 3 by the PSAM
        {"SSSEEF07|00|$", 1, 0, true},    // condition 2
        {"DF04EF06|01|$", 1, 0, true},    // condition 4
        {"DF04EF08|zz|$", 1, 0, false},   // items of a record file are not examined
        {"SSSEEF05|01|$DF09EF05|01|$", 1, -25, false},
        {"SSSEEF05|0a|$", 1, -25, false},
        {"SSSEEF05||$", 1, -25, false},
        {"$$$", 1, -25, false},
        {"DF01EF06|40|$", 2, -14, false},
        {"DF01EF06|40:0|$", 2, -14, false},
        {"DF01EF06|40:x|$", 2, -14, false},
        {"DF01EF06|40:2|$", 1, 0, false},
        {"SSSEEF05|01|", 1, -14, false},
    };
    SSSE e;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.request + " " + std::to_string(c.authKind));
        char message[64];
        std::memset(message, 'Q', sizeof message);
        // Starts as the opposite of the expected value, so that the comparison holds only if
        // CheckPara has set it.
        bool psam = !c.psam;
        EXPECT_EQ(e.CheckPara(c.authKind, c.request.c_str(), message, psam), c.result);
        if (c.result == 0) {
            EXPECT_EQ(psam, c.psam);
            EXPECT_EQ(message[0], 'Q') << "the message is written only on failure";
        } else {
            // The longer text has 18 characters of two bytes each, which makes 37 bytes with the
            // terminator.
            EXPECT_LE(std::strlen(message) + 1, 37u);
            EXPECT_EQ(cardeon_test::FromGb(message), c.result == -14 ? e14 : e25);
        }
        char plain[64] = {0};
        // The form without an authentication kind has to give the same result, also for the cases
        // run with kind 2.
        EXPECT_EQ(e.CheckPara(c.request.c_str(), plain), c.result);
    }
}

}  // namespace
