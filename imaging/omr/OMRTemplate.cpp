/* The OMR template reader. The text is searched key by key in a fixed
 * order rather than parsed, so layout and brackets do not matter; every
 * value stands in double quotes. */
#include <cstdio>
#include <cstring>

#include "core/ImvaMemory.h"
#include "OMRInternal.h"

namespace imva {
namespace {

constexpr size_t kNone = size_t(-1);
constexpr size_t kMaxValue = 23;

struct Text {
    const char* s;
    size_t n;

    size_t Find(size_t from, const char* key) const {
        const size_t k = std::strlen(key);
        for (size_t i = from; i != kNone && i + k <= n; ++i)
            if (std::memcmp(s + i, key, k) == 0) return i;
        return kNone;
    }
    size_t FindChar(size_t from, char c) const {
        for (size_t i = from; i != kNone && i < n; ++i)
            if (s[i] == c) return i;
        return kNone;
    }
    /* The quoted value whose opening quote is the first at or after `from`;
     * returns the position after its closing quote, kNone when a quote is
     * missing or the value is too long. */
    size_t Value(size_t from, int32_t* out) const {
        const size_t open = FindChar(from, '"');
        const size_t close = open == kNone ? kNone : FindChar(open + 1, '"');
        if (close == kNone || close - open - 1 > kMaxValue) return kNone;
        size_t i = open + 1;
        while (i < close && s[i] == ' ') ++i;
        bool negative = false;
        if (i < close && (s[i] == '-' || s[i] == '+')) negative = s[i++] == '-';
        /* Unsigned, so that a value too long for 64 bits wraps instead of
         * overflowing; the low 32 bits are kept either way. */
        uint64_t v = 0;
        for (; i < close && s[i] >= '0' && s[i] <= '9'; ++i) v = v * 10 + uint64_t(s[i] - '0');
        if (negative) v = 0 - v;
        *out = int32_t(uint32_t(v));
        return close + 1;
    }
    /* The value of a key found at or after `from`. */
    size_t KeyValue(size_t from, const char* key, int32_t* out) const {
        const size_t at = Find(from, key);
        return at == kNone ? kNone : Value(at + std::strlen(key), out);
    }
    /* Whether the next "}" at or after `from` is followed by ","; `next`
     * is the position after it. */
    bool MoreAfterBrace(size_t from, size_t* next) const {
        const size_t brace = FindChar(from, '}');
        if (brace == kNone || brace + 1 >= n || s[brace + 1] != ',') return false;
        *next = brace + 1;
        return true;
    }
};

}  // namespace

void OMRFreeTemplate(OMRTemplate* t) {
    FreeMemoryBlock(t->sort);
    t->sort = nullptr;
    t->sortCount = 0;
}

int OMRParseTemplate(const char* s, size_t n, OMRTemplate* t) {
    const Text text{s, n};
    bool malformed = false;
    size_t pos = 0;
    size_t at = text.Find(0, "\"pick point\"");
    if (at != kNone) {
        pos = at;
        for (;;) {
            const size_t x0 = text.Find(pos, "\"x0\":");
            int32_t number = 0;
            const size_t end = x0 == kNone ? kNone : text.KeyValue(x0, "\"number\":", &number);
            if (end == kNone) {
                malformed = true;
                break;
            }
            if (t->minNumber == 0 || number < t->minNumber) t->minNumber = number;
            pos = end;
            if (!text.MoreAfterBrace(pos, &pos)) break;
        }
    }
    at = text.Find(pos, "\"full size\"");
    if (at != kNone) {
        pos = at;
        size_t end = text.KeyValue(pos, "\"width\":", &t->width);
        if (end != kNone) pos = end;
        end = text.KeyValue(pos, "\"height\":", &t->height);
        if (end != kNone) pos = end;
    }
    int32_t positions = 0;
    at = text.Find(pos, "\"mark\"");
    if (at != kNone) {
        pos = at;
        bool more = true;
        while (more) {
            const size_t range = text.Find(pos, "\"range\"");
            if (range == kNone) break;
            pos = range + 7;
            for (;;) {
                const size_t p = text.Find(pos, "\"pos\"");
                if (p == kNone) {
                    more = false;
                    break;
                }
                const size_t brace = text.FindChar(p, '}');
                if (brace == kNone) {
                    more = false;
                    break;
                }
                ++positions;
                pos = brace;
                if (brace + 1 >= n || s[brace + 1] != ',') break;
                pos = brace + 1;
            }
            if (more) more = text.MoreAfterBrace(pos + 1, &pos);
        }
    }
    at = text.Find(pos, "\"sort\"");
    if (at != kNone && positions > 0 && !malformed) {
        const int64_t room = int64_t(positions) + 4;
        t->sort = static_cast<OMRPoint*>(AllocateMemory(nullptr, uint32_t(room * sizeof(OMRPoint)), kAllocZero));
        if (t->sort == nullptr) return -4001;
        t->sortCount = 0;
        pos = at;
        for (;;) {
            OMRPoint point{};
            const size_t xEnd = text.KeyValue(pos, "\"x\"", &point.x);
            const size_t y = xEnd == kNone ? kNone : text.FindChar(xEnd, 'y');
            const size_t yEnd = y == kNone || y + 3 > n ? kNone : text.Value(y + 3, &point.y);
            /* More points than the template has positions for do not fit. */
            if (yEnd == kNone || t->sortCount >= room) {
                malformed = true;
                break;
            }
            t->sort[t->sortCount++] = point;
            pos = yEnd;
            if (!text.MoreAfterBrace(pos, &pos)) break;
        }
    }
    if (malformed) {
        OMRFreeTemplate(t);
        return -1;
    }
    return 0;
}

int OMRReadTemplate(const char* path, OMRTemplate* t) {
    FILE* f = path ? std::fopen(path, "rb") : nullptr;
    if (f == nullptr) return -4008;
    long length = -1;
    if (std::fseek(f, 0, SEEK_END) == 0) length = std::ftell(f);
    if (length < 0 || std::fseek(f, 0, SEEK_SET) != 0) {
        std::fclose(f);
        return -4008;
    }
    char* text = length < 0x7fffffff ? static_cast<char*>(AllocateMemoryInternal(nullptr, uint32_t(length + 1), 0))
                                     : nullptr;
    if (text == nullptr) {
        std::fclose(f);
        return -4001;
    }
    const size_t got = std::fread(text, 1, size_t(length), f);
    std::fclose(f);
    text[got] = 0;
    const int result = OMRParseTemplate(text, got, t);
    FreeMemoryInternal(text);
    return result;
}

}  // namespace imva
