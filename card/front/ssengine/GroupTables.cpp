/* The record group and record file tables (which records a group covers
 * and the items of one record) and the money item tables (the names whose
 * values are amounts), of the two layout versions. Rows in loading order. */
#include "SSSE.h"

namespace {

struct GroupRow {
    const char* name;
    unsigned char record_offset, record_count, item_count;
    const char* items[10];
};

struct MoneyRow {
    const char* name;
    unsigned char code;
};

const GroupRow kGroups1[] = {
    {"40", 0, 1, 3, {"57", "58", "59"}},
    {"41", 1, 1, 3, {"57", "58", "59"}},
    {"43", 3, 1, 4, {"5A", "5B", "5C", "5D"}},
    {"44", 4, 1, 4, {"5A", "5B", "5C", "5D"}},
    {"DF02EF07", 0, 4, 4, {"JYJL1", "JYJL2", "JYJL3", "JYJL4"}},
    {"DF04EF08", 0, 30, 7, {"JYMX1", "JYMX2", "JYMX3", "JYMX4", "JYMX5", "JYMX6", "JYMX7"}},
};

const GroupRow kGroups2[] = {
    {"40", 1, 3, 3, {"57", "58", "59"}},
    {"43", 2, 2, 5, {"5A", "5B", "5C", "5D", "5E"}},
    {"44", 4, 2, 4, {"33", "34", "35", "36"}},
    {"99", 0, 4, 3, {"10", "11", "12"}},
    {"4A", 7, 3, 5, {"13", "14", "15", "16", "17"}},
    {"79", 0, 4, 7, {"18", "19", "1A", "1B", "1C", "1D", "1E"}},
    {"A3", 5, 5, 2, {"A5", "A6"}},
    {"A4", 10, 5, 2, {"A7", "A8"}},
    {"C3", 2, 1, 5, {"E3", "E4", "E5", "E6", "E7"}},
    {"C4", 3, 1, 5, {"E3", "E4", "E5", "E6", "E7"}},
    {"C5", 4, 1, 5, {"E3", "E4", "E5", "E6", "E7"}},
    {"DF02EF07", 0, 4, 4, {"JYJL1", "JYJL2", "JYJL3", "JYJL4"}},
    {"DF02EF16", 0, 4, 5, {"FCZC1", "FCZC2", "FCZC3", "FCZC4", "FCZC5"}},
    {"DF04EF08", 0, 30, 7, {"JYMX1", "JYMX2", "JYMX3", "JYMX4", "JYMX5", "JYMX6", "JYMX7"}},
    {"DF04EF15", 0, 8, 2, {"TSYL1", "TSYL2"}},
};

const MoneyRow kMoney1[] = {
    {"37", 1},
    {"38", 1},
    {"JYMX5", 2},
    {"JYMX6", 2},
    {"JYMX7", 2},
    {"61", 1},
    {"6D", 1},
    {"71", 1},
    {"72", 1},
    {"90", 1},
    {"92", 1},
    {"93", 1},
};

const MoneyRow kMoney2[] = {
    {"1C", 1},
    {"92", 1},
    {"JYMX5", 2},
    {"JYMX6", 2},
    {"JYMX7", 2},
    {"E6", 1},
};

template <size_t N>
void LoadGroups(const GroupRow (&rows)[N], std::map<std::string, b_tlv>& map) {
    map.clear();
    for (const GroupRow& r : rows) {
        b_tlv& g = map[r.name];
        g = b_tlv();
        g.name = r.name;
        g.record_offset = r.record_offset;
        g.record_count = r.record_count;
        g.item_count = r.item_count;
        for (int i = 0; i < 10; ++i) g.items[i] = r.items[i] ? r.items[i] : "";
    }
}

template <size_t N>
void LoadMoney(const MoneyRow (&rows)[N], std::map<std::string, unsigned char>& map) {
    map.clear();
    for (const MoneyRow& r : rows) map[r.name] = r.code;
}

}  // namespace

void SSSE::init_btlv_map_1(std::map<std::string, b_tlv>& map) { LoadGroups(kGroups1, map); }
void SSSE::init_btlv_map_2(std::map<std::string, b_tlv>& map) { LoadGroups(kGroups2, map); }
void SSSE::init_money_map_1(std::map<std::string, unsigned char>& map) { LoadMoney(kMoney1, map); }
void SSSE::init_money_map_2(std::map<std::string, unsigned char>& map) { LoadMoney(kMoney2, map); }
