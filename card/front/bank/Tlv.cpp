#include "Tlv.h"

#include <cstdlib>
#include <cstring>

#include "FrontLibrary.h"

namespace {

bool TwoByteTag(unsigned char first) { return (first & 0x1F) == 0x1F; }

/* Tag size at p, 0 when it does not fit. */
int parse_tlv_tag(const unsigned char* p, int remaining) {
    const int size = remaining >= 1 && TwoByteTag(p[0]) ? 2 : 1;
    return remaining >= size ? size : 0;
}

/* Length octets at p: their count (0 when invalid) and the length. */
int parse_tlv_length(const unsigned char* p, int remaining, int* length) {
    if (remaining < 1) return 0;
    const unsigned char b = p[0];
    if (b <= 0x80) {
        *length = b;
        return 1;
    }
    const int extra = b - 0x80;
    if (extra > 3 || remaining < 1 + extra) return 0;
    int v = 0;
    for (int i = 1; i <= extra; ++i) v = v << 8 | p[i];
    *length = v;
    return 1 + extra;
}

/* One element at p: 0 with its slices and total length, or -1. */
int tlv_parser(_TlvData* e, unsigned char* p, int remaining, int* total) {
    const int tagSize = parse_tlv_tag(p, remaining);
    if (!tagSize) return -1;
    int length = 0;
    const int octets = parse_tlv_length(p + tagSize, remaining - tagSize, &length);
    if (!octets || length > remaining - tagSize - octets) return -1;
    e->tag = {tagSize, p};
    e->val = {length, length > 0 ? p + tagSize + octets : nullptr};
    *total = tagSize + octets + length;
    return 0;
}

bool SameTag(const _TlvData& e, const unsigned char* tag, int tagSize) {
    return e.tag.size == tagSize && std::memcmp(e.tag.data, tag, size_t(tagSize)) == 0;
}

/* The first top-level element with the tag: its value size, -1 at a bad
 * element, -2 when the buffer ends without a match. */
int parse_tlv_data_t(unsigned char** value, const unsigned char* tag, int tagSize, unsigned char* buf, int size) {
    for (int at = 0; at < size;) {
        _TlvData e;
        int total = 0;
        if (tlv_parser(&e, buf + at, size - at, &total) != 0) return -1;
        if (SameTag(e, tag, tagSize)) {
            *value = e.val.data;
            return e.val.size;
        }
        at += total;
    }
    return -2;
}

const unsigned char* TagBytes(const char* tag) { return reinterpret_cast<const unsigned char*>(tag); }

}  // namespace

CARDEON_API int count_tlv_substring(unsigned char* buf, int size, int mode) {
    int count = 0;
    for (int at = 0; at < size; ++count) {
        _TlvData e;
        int total = 0;
        if (tlv_parser(&e, buf + at, size - at, &total) != 0) return mode ? -1 : count;
        at += total;
    }
    return count;
}

CARDEON_API int unpack_tlv_data(_TlvData** list, unsigned char* buf, int size, int mode) {
    *list = nullptr;
    const int count = count_tlv_substring(buf, size, mode);
    if (count < 0) return -1;
    if (count == 0) return 0;
    *list = static_cast<_TlvData*>(std::calloc(size_t(count), sizeof(_TlvData)));
    if (!*list) return -2;
    for (int i = 0, at = 0; i < count; ++i) {
        int total = 0;
        if (tlv_parser(&(*list)[i], buf + at, size - at, &total) != 0) {
            std::free(*list);
            *list = nullptr;
            return -3;
        }
        at += total;
    }
    return count;
}

CARDEON_API int parse_tlv_data(unsigned char* out, const char* tag, unsigned char* buf, int size) {
    unsigned char* value = nullptr;
    const int n = parse_tlv_data_t(&value, TagBytes(tag), int(std::strlen(tag)), buf, size);
    if (n < 0) return -1;
    if (n > 0) std::memcpy(out, value, size_t(n));
    return n;
}

CARDEON_API int parse_tlv_data_tmplt(unsigned char* out, const char* tag, const char* path, unsigned char* buf, int size) {
    unsigned char* level = buf;
    int levelSize = size;
    for (const char* t = path; *t; ++t) {
        unsigned char* value = nullptr;
        const int n = parse_tlv_data_t(&value, TagBytes(t), 1, level, levelSize);
        if (n < 0) return -1;
        if (n == 0) return -2;
        level = value;
        levelSize = n;
    }
    unsigned char* value = nullptr;
    const int n = parse_tlv_data_t(&value, TagBytes(tag), int(std::strlen(tag)), level, levelSize);
    if (n < 0) return -3;
    if (n > 0) std::memcpy(out, value, size_t(n));
    return n;
}

CARDEON_API int pack_tlv_data(unsigned char* out, const char* tag, const unsigned char* value, int len) {
    const int tagSize = int(std::strlen(tag));
    if (tagSize < 1 || tagSize > 2 || (tagSize == 2) != TwoByteTag(TagBytes(tag)[0])) return -1;
    if (len >= 16777216) return -2;
    int at = 0;
    std::memcpy(out, tag, size_t(tagSize));
    at += tagSize;
    if (len < 128) {
        out[at++] = (unsigned char)len;
    } else {
        const int extra = len < 256 ? 1 : len < 65536 ? 2 : 3;
        out[at++] = (unsigned char)(0x80 + extra);
        for (int i = extra - 1; i >= 0; --i) out[at++] = (unsigned char)(len >> (8 * i));
    }
    if (len > 0) std::memcpy(out + at, value, size_t(len));
    return at + len;
}

int FindTag(unsigned char* buf, int len, const unsigned char* tag, int tagSize, unsigned char* out, int* outLen,
            int mode) {
    if (len < 3) return -3;
    if (*outLen >= 1) return -1;
    _TlvData* list = nullptr;
    const int count = unpack_tlv_data(&list, buf, len, mode);
    if (count < 1) {
        std::free(list);
        return -2;
    }
    for (int i = 0; i < count; ++i) {
        const _TlvData& e = list[i];
        if (SameTag(e, tag, tagSize)) {
            if (e.val.size > 0) std::memcpy(out, e.val.data, size_t(e.val.size));
            *outLen = e.val.size;
            const int size = e.val.size;
            std::free(list);
            return size;
        }
        FindTag(e.val.data, e.val.size, tag, tagSize, out, outLen, mode);
    }
    std::free(list);
    return 0;
}

CARDEON_API int Krwl_R7q_GetTagValue(unsigned char* buf, int len, const char* tag, unsigned char* out, int* outLen,
                                     int mode) {
    return FindTag(buf, len, TagBytes(tag), int(std::strlen(tag)), out, outLen, mode);
}

CARDEON_API void Krwl_TLV_debugWriteLog(const char*, const void*, int) {}
