/* Reading and writing one named thing of the selected file by its coding:
 * data items (text or compressed numeric, by their tag), transparent files
 * in 128-byte blocks, record groups of TLV items and files of fixed-layout
 * records by record number, and the whole record file. */
#include <cstring>

#include "SSSE.h"
#include "SSSEFunction.h"

namespace {

using Bytes = std::vector<unsigned char>;

constexpr size_t kOutSize = 8193;       // the text of 32 blocks and its terminator
/* A read's reply area: a whole record file (item 00) arrives in one reply,
 * gathered from GET RESPONSE parts. */
constexpr size_t kReadReplySize = 102400;
constexpr unsigned char kMaxBlocks = 32;
constexpr long kRefused = -111;

unsigned char TagOf(const std::string& name) {
    unsigned char tag = 0;
    asc2hex(name.c_str(), 1, &tag);
    return tag;
}

bool AllFF(const unsigned char* p, size_t n) {
    for (size_t i = 0; i < n; ++i)
        if (p[i] != 0xFF) return false;
    return true;
}

/* The refusing status word as the result of a read. */
long Refused(const ss::Reply& r, unsigned char* out) {
    out[0] = r.Sw1();
    out[1] = r.Sw2();
    return kRefused;
}

}  // namespace

namespace {

/* A value as text by its row's coding and whether it is an amount; other
 * codings give the empty text. */
std::string Render(const SSSE& e, const record_struct& row, const unsigned char* v, size_t n) {
    const bool amount = e.money_map.count(row.name) != 0;
    char text[64] = {0};
    switch (row.type) {
    case 0: return std::string(reinterpret_cast<const char*>(v), strnlen(reinterpret_cast<const char*>(v), n));
    case 1: {
        if (AllFF(v, n)) return "";
        if (amount && n >= 4) {
            hexmoney_to_ascmoney2(v, text);
            return text;
        }
        std::string hex = HexDigits(v, n);
        if (row.name != "01")
            while (!hex.empty() && hex.back() == 'F') hex.pop_back();
        return hex;
    }
    case 2:
        if (amount && n >= 4) {
            hexmoney_to_ascmoney(v, text);
            return text;
        }
        return HexDigits(v, n);
    default: return "";
    }
}

/* A value converted to its row's bytes (length row.len); false when a
 * compressed-numeric value is not convertible. */
bool Convert(const SSSE& e, const record_struct& row, const std::string& value, unsigned char* out) {
    const bool amount = e.money_map.count(row.name) != 0;
    std::memset(out, 0, row.len);
    switch (row.type) {
    case 0: std::memcpy(out, value.data(), value.size() < row.len ? value.size() : row.len); return true;
    case 1:
        if (amount) return row.len >= 4 && ascmoney_to_hexmoney2(value.c_str(), out);
        return asc2hex(value.c_str(), row.len, out) || row.name == "01";
    case 2:
        if (amount) {
            if (row.len >= 4) ascmoney_to_hexmoney(value.c_str(), out);
        } else {
            asc2hex(value.c_str(), row.len, out);
        }
        return true;
    default: return true;
    }
}

const record_struct* RowOf(const SSSE& e, const std::string& name) {
    const auto it = e.record_map.find(name);
    return it == e.record_map.end() ? nullptr : &it->second;
}

void Keep(const std::string& text, unsigned char* out) {
    const size_t n = text.size() < kOutSize - 1 ? text.size() : kOutSize - 1;
    std::memcpy(out, text.data(), n);
    out[n] = 0;
}

}  // namespace

long SSSE::ReadAllType(const std::string& name, unsigned char len, unsigned char type, unsigned char record,
                       long* reply_len, unsigned char* out) {
    std::vector<unsigned char> area(kReadReplySize);
    ss::Reply r(area.data(), area.size());
    std::string text;
    switch (type) {
    case 0:
    case 1: {
        ss::ReadRecord(TagOf(name), len, r);
        if (!r.Ok()) return Refused(r, out);
        long n = r.DataLength() - 2;  // the value behind the tag and length bytes
        if (n < 0) n = 0;
        if (n > long(len)) n = long(len);
        const record_struct row{name, type, len};
        if (type == 1 && AllFF(r.data + 2, size_t(n))) *reply_len = 0;
        text = Render(*this, row, r.data + 2, size_t(n));
        break;
    }
    case 2: {
        if (len > kMaxBlocks) return -3;
        Bytes file(size_t(len) * 128, 0);
        for (unsigned i = 0; i < len; ++i) {
            const unsigned offset = 128 * i;
            const unsigned char p1 = (unsigned char)(offset / 256), p2 = (unsigned char)(offset % 256);
            ss::ReadBinary(p1, p2, 128, r);
            /* 6Cxx names what is left of the file: that much is its last
             * block. APDU repeats such a command itself, so the answer to
             * the repeat, a block shorter than 128 bytes, ends the file too. */
            const bool rest = r.Sw1() == 0x6C;
            if (rest) ss::ReadBinary(p1, p2, r.Sw2(), r);
            if (!r.Ok()) return Refused(r, out);
            const long n = r.DataLength() < 128 ? r.DataLength() : 128;
            std::memcpy(file.data() + offset, r.data, size_t(n));
            if (rest || n < 128) break;
        }
        text = HexDigits(file.data(), file.size());
        break;
    }
    case 3:
    case 4: {
        const auto group = btlv_map.find(name);
        if (group == btlv_map.end()) return -3;
        const b_tlv& g = group->second;
        const unsigned first = record ? record : 1, last = record ? record : g.record_count;
        for (unsigned k = first; k <= last; ++k) {
            const unsigned char fileRecord = (unsigned char)(type == 3 ? g.record_offset + k : k);
            ss::ReadRecordByNo(fileRecord, (unsigned char)(type == 3 ? len + 2 : len), r);
            if (r.Sw1() == 0x6A && r.Sw2() == 0x83) break;  // no more records
            if (!r.Ok()) return Refused(r, out);
            if (k > first) text += "/";
            const long data = r.DataLength();
            long at = type == 3 ? 2 : 0;
            for (int j = 0; j < g.item_count && j < 10; ++j) {
                const record_struct* item = RowOf(*this, g.items[j]);
                const long itemLength = item ? item->len : 0;
                if (type == 3) {
                    if (item && at + 2 + itemLength <= data && r.data[at] == TagOf(item->name) &&
                        r.data[at + 1] == item->len)
                        text += Render(*this, *item, r.data + at + 2, size_t(itemLength));
                    at += 2 + itemLength;
                } else {
                    if (item && at + itemLength <= data) text += Render(*this, *item, r.data + at, size_t(itemLength));
                    at += itemLength;
                }
                text += "^";
            }
        }
        break;
    }
    case 9:
        ss::ReadRecord(0, 0, r);
        if (!r.Ok()) return Refused(r, out);
        text = HexDigits(r.data, size_t(r.length));
        break;
    default: return -3;
    }
    Keep(text, out);
    return 0;
}

long SSSE::WriteAllType(const std::string& name, unsigned char len, unsigned char type, unsigned char record,
                        const std::string& value, long* reply_len, unsigned char* reply) {
    ss::ReplyArea<512> r;
    auto refused = [&]() {
        *reply_len = r.length;
        std::memcpy(reply, r.data, size_t(r.length));
        return kRefused;
    };
    auto unwritable = [&]() {
        r.SetStatus(0x6F, 0x00);
        return refused();
    };
    switch (type) {
    case 0:
    case 1: {
        unsigned char bytes[256] = {0};
        if (!Convert(*this, record_struct{name, type, len}, value, bytes)) return -14;
        ss::UpdateRecord(TagOf(name), len, bytes, r);
        return r.Ok() ? 0 : refused();
    }
    case 2: {
        if (len > kMaxBlocks) return -3;
        Bytes file(size_t(len) * 128, 0xFF);
        asc2hex(value.c_str(), int(file.size()), file.data());
        for (unsigned i = 0; i < len; ++i) {
            const unsigned offset = 128 * i;
            ss::UpdateBinary((unsigned char)(offset / 256), (unsigned char)(offset % 256), 128, file.data() + offset, r);
            if (!r.Ok()) return refused();
        }
        return 0;
    }
    case 3:
    case 4: {
        const auto group = btlv_map.find(name);
        if (group == btlv_map.end()) return -3;
        const b_tlv& g = group->second;
        std::vector<std::vector<std::string>> records;
        ParaAnalysis_BTLV(value, records);
        if (type == 4 && record != 0) return unwritable();
        const bool all = type == 3 && record == 0;
        if (all ? records.size() != g.record_count : records.size() != 1) return unwritable();
        for (const auto& rec : records)
            if (type == 4 || all ? rec.size() != g.item_count : rec.size() < g.item_count) return unwritable();
        for (size_t k = 0; k < records.size(); ++k) {
            Bytes image;
            if (type == 3) image = {TagOf(name), len};
            for (int j = 0; j < g.item_count && j < 10; ++j) {
                const record_struct* item = RowOf(*this, g.items[j]);
                const record_struct row = item ? *item : record_struct{g.items[j], 0xFF, 0};
                if (type == 3) {
                    image.push_back(TagOf(row.name));
                    image.push_back(row.len);
                }
                unsigned char bytes[256] = {0};
                if (!Convert(*this, row, records[k][size_t(j)], bytes)) return -14;
                image.insert(image.end(), bytes, bytes + row.len);
            }
            image.resize(type == 3 ? size_t(len) + 2 : size_t(len), 0);
            if (type == 3) {
                const unsigned char n = (unsigned char)(g.record_offset + (all ? k + 1 : record));
                ss::UpdateRecordByNo(n, (unsigned char)(len + 2), image.data(), r);
            } else {
                ss::UpdateCycleRecord(len, image.data(), r);
            }
            if (!r.Ok()) return refused();
        }
        return 0;
    }
    default: return -3;
    }
}
