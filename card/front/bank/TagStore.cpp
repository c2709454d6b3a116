#include "TagStore.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>

#include "FrontLibrary.h"
#include "Tlv.h"

char gTagList[kTagPlaces + 1] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ1234567890";
int gApduTagList[kTagPlaces] = {
    0x5A,   0x5F20, 0x9F62, 0x9F61, 0x9F79, 0x9F77, 0x9F78, 0,      0x5F24, 0x5F34, 0x57,   0x9F1F, 0x0C,
    0x0D,   0x9F13, 0x9F02, 0x9F03, 0x5F2A, 0x9A,   0x9C,   0x9F21, 0x9F1A, 0x9F4E, 0,      0x4F,   0x82,
    0x95,   0x9F37, 0x8C,   0x8D,   0x9F26, 0x9F27, 0x9F10, 0x9F36, 0x94,   0xDF60};
unsigned char gTagListValue[kTagPlaces][kTagEntrySize];
std::string gFindedTagList;

namespace {

const char kChinaCode[] = "0156";

int TagNumber(const unsigned char* tag, int size) { return size == 2 ? tag[0] << 8 | tag[1] : tag[0]; }

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return 0;
}

/* Builds data for a data-object list; quick: the contactless constants. */
int BuildDolData(const unsigned char* dol, int dolLen, const unsigned char* un, unsigned char* out, int* outLen,
                 bool quick) {
    if (dolLen < 1) return -1;
    initTagListValue();
    int at = 0;
    for (int i = 0; i < dolLen;) {
        const int tagSize = (dol[i] & 0x1F) == 0x1F ? 2 : 1;
        if (i + tagSize >= dolLen) break;
        const int tag = TagNumber(dol + i, tagSize), length = dol[i + tagSize];
        i += tagSize + 1;
        if (at + (tag == 0x95 ? 5 : length) > kDolDataMax) return -1;
        unsigned char* o = out + at;
        if (tag == 0x9F37) {
            std::memcpy(o, un, 4);
        } else if (tag == 0x9F4E) {
            const std::string v = StoredValue(tag);
            std::memcpy(o, v.data(), std::min(v.size(), size_t(length)));
        } else if (tag == 0x95) {
            const unsigned char tvr[5] = {0, 0, 0, (unsigned char)(quick ? 0 : 0x08), 0};
            StoreTagValue(0x95, tvr, 5);
            std::memcpy(o, tvr, 5);
            at += 5;
            continue;
        } else if (EntryOfTag(tag)) {
            const std::string v = StoredHexBytes(tag);
            std::memcpy(o, v.data(), std::min(v.size(), size_t(length)));
        } else {
            static const unsigned char k9F66[4] = {0xF4, 0, 0, 0}, kQ9F66[4] = {0x36, 0, 0, 0};
            static const unsigned char k9F7B[6] = {0, 0, 1, 0, 0, 0};
            if (tag == 0x9F7A) o[0] = 0;
            else if (tag == 0x9F66) std::memcpy(o, quick ? kQ9F66 : k9F66, 4);
            else if (tag == 0x9F7B) std::memcpy(o, k9F7B, 6);
            else if (tag == 0xDF69) o[0] = 1;
        }
        at += length;
    }
    *outLen = at;
    return 0;
}

}  // namespace

std::string HexText(const unsigned char* data, long length) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string s;
    for (long i = 0; i < length; ++i) {
        s += kHex[data[i] >> 4];
        s += kHex[data[i] & 15];
    }
    return s;
}

CARDEON_API int Krwl_R7q_GetTagListIndex(char letter) {
    for (int i = 0; i < kTagPlaces && gTagList[i]; ++i)
        if (gTagList[i] == letter) return i;
    return -1;
}

CARDEON_API int Krwl_R7q_GetApduTagListIndexFromInt(int tag) {
    for (int i = 0; i < kTagPlaces; ++i)
        if (gApduTagList[i] == tag) return i;
    return -1;
}

CARDEON_API int Krwl_R7q_GetApduTagListIndex(const unsigned char* tag, int tagSize) {
    return Krwl_R7q_GetApduTagListIndexFromInt(TagNumber(tag, tagSize));
}

void ClearTagStore() { std::memset(gTagListValue, 0, sizeof gTagListValue); }
void ClearFoundLetters() { gFindedTagList.clear(); }

void AddFoundLetter(char letter) {
    if (letter && gFindedTagList.find(letter) == std::string::npos) gFindedTagList += letter;
}

unsigned char* EntryOfTag(int tag) {
    if (tag == 0) return nullptr;
    const int place = Krwl_R7q_GetApduTagListIndexFromInt(tag);
    return place < 0 ? nullptr : gTagListValue[place];
}

void StoreTagValue(int tag, const unsigned char* value, long length) {
    unsigned char* entry = EntryOfTag(tag);
    if (!entry || length < 0 || length > kMaxStoredValue) return;
    std::memset(entry, 0, kTagEntrySize);
    entry[0] = (unsigned char)length;
    if (length > 0) std::memcpy(entry + 1, value, size_t(length));
}

void StoreTagText(int tag, const std::string& text) {
    StoreTagValue(tag, reinterpret_cast<const unsigned char*>(text.data()), long(text.size()));
}

std::string StoredValue(int tag) {
    const unsigned char* entry = EntryOfTag(tag);
    return entry ? std::string(reinterpret_cast<const char*>(entry + 1), entry[0]) : std::string();
}

std::string StoredHexBytes(int tag) {
    const std::string text = StoredValue(tag);
    std::string bytes;
    for (size_t i = 0; i + 1 < text.size(); i += 2) bytes += char(HexValue(text[i]) * 16 + HexValue(text[i + 1]));
    return bytes;
}

CARDEON_API int Krwl_R7q_ParseTagValue(unsigned char* buf, int len, int mode) try {
    _TlvData* list = nullptr;
    const int count = unpack_tlv_data(&list, buf, len, mode);
    for (int i = 0; i < count; ++i) {
        const _TlvData& e = list[i];
        const int tag = TagNumber(e.tag.data, e.tag.size);
        const int place = tag ? Krwl_R7q_GetApduTagListIndexFromInt(tag) : -1;
        const long n = e.val.size;
        if (place >= 0 && n <= kMaxStoredValue) {
            std::string value;
            if (tag == 0x5A) {
                value = HexText(e.val.data, n);
                value = value.substr(0, value.find_first_not_of("0123456789"));
            } else if (tag == 0x57 || tag == 0x5F24 || tag == 0x5F34 || tag == 0x9F1F || tag == 0x9F62) {
                value = HexText(e.val.data, n);
            } else if (n == 0) {
                value.clear();
            } else if (tag == 0x5F20 || tag == 0x9F61) {
                value.assign(reinterpret_cast<const char*>(e.val.data), strnlen((const char*)e.val.data, size_t(n)));
            } else {
                value.assign(reinterpret_cast<const char*>(e.val.data), size_t(n));
            }
            if (long(value.size()) <= kMaxStoredValue) {
                AddFoundLetter(gTagList[place]);
                StoreTagText(tag, value);
            }
        }
        if (e.tag.data[0] & 0x20) Krwl_R7q_ParseTagValue(e.val.data, e.val.size, 1);
    }
    std::free(list);
    return 0;
} catch (const std::exception&) {
    return kFrontFailed;
}

CARDEON_API void initTagListValue() try {
    for (int tag : {0x9F1A, 0x5F2A})
        if (EntryOfTag(tag)[0] == 0) StoreTagText(tag, kChinaCode);
} catch (const std::exception&) {
}

CARDEON_API int Krwl_ParaseTrData(const char* trData) try {
    StoreTagText(0x9F1A, kChinaCode);
    const std::string text = trData ? trData : "";
    for (size_t at = 0; at < text.size();) {
        const int place = Krwl_R7q_GetTagListIndex(text[at]);
        if (place < 0 || place >= 36) return -2;
        const size_t length = size_t(std::atoi(text.substr(at + 1, 3).c_str()));
        const std::string value = text.substr(std::min(text.size(), at + 4), length);
        const int tag = gApduTagList[place];
        std::string stored = value;
        if (text[at] == 'R') {
            char currency[16];
            std::snprintf(currency, sizeof currency, "%04d", std::atoi(value.c_str()));
            stored = currency;
        } else if (text[at] == 'S') {
            stored = value.size() > 6 ? value.substr(value.size() - 6) : value;
        }
        if (text[at] != 'V') {
            if (tag) StoreTagText(tag, stored);
            else if (stored.size() <= size_t(kMaxStoredValue)) {
                unsigned char* entry = gTagListValue[place];
                std::memset(entry, 0, kTagEntrySize);
                entry[0] = (unsigned char)stored.size();
                std::memcpy(entry + 1, stored.data(), stored.size());
            }
        }
        if (text.size() - at < length + 4) return 0;
        at += 4 + length;
    }
    return 0;
} catch (const std::exception&) {
    return kFrontFailed;
}

CARDEON_API int Krwl_GetApduDataFromCDOL(const unsigned char* dol, int dolLen, const unsigned char* un,
                                         unsigned char* out, int* outLen) try {
    return BuildDolData(dol, dolLen, un, out, outLen, false);
} catch (const std::exception&) {
    return kFrontFailed;
}

CARDEON_API int QGetApduDataFromCDOL(const unsigned char* dol, int dolLen, const unsigned char* un, unsigned char* out,
                                     int* outLen) try {
    return BuildDolData(dol, dolLen, un, out, outLen, true);
} catch (const std::exception&) {
    return kFrontFailed;
}

CARDEON_API int Krwl_SetTLV(const unsigned char* tag, int len, const unsigned char* value, unsigned char* out) {
    const int tagSize = (tag[0] & 0x1F) == 0x1F ? 2 : 1;
    std::memcpy(out, tag, size_t(tagSize));
    out[tagSize] = (unsigned char)len;
    if (len > 0) std::memcpy(out + tagSize + 1, value, size_t(len));
    return tagSize + 1 + len;
}

CARDEON_API int Krwl_R7q_ICC_PareseSecondTrackData() try {
    const std::string track = StoredValue(0x9F79);
    if (track.empty()) return -1;
    const size_t d = track.find('D');
    StoreTagText(0x5A, track.substr(0, d));
    StoreTagText(0x5F24, d == std::string::npos ? std::string() : track.substr(d + 1, 4));
    return 0;
} catch (const std::exception&) {
    return kFrontFailed;
}
