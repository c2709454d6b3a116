/* Text, money and TLV conversions of the social-security driver, which the
 * rest of the front library uses too. */
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>

#include "FrontLibrary.h"
#include "SSSEFunction.h"

namespace {

bool IsLead(unsigned char c) { return c >= 0x81 && c <= 0xFE; }
bool IsTrail(unsigned char c) { return c >= 0x40 && c <= 0xFE && c != 0x7F; }

/* Bytes of the character at p: 2 for a GB18030 double-byte character. */
size_t CharSize(const char* p) {
    return IsLead((unsigned char)p[0]) && p[1] && IsTrail((unsigned char)p[1]) ? 2 : 1;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

/* Money texts are at most this long. */
constexpr size_t kMoneyTextMax = 511;

/* The amount in fen as a digit string, or false when the text is refused. */
bool FenDigits(const char* text, std::string* digits) {
    if (!text || std::strlen(text) > kMoneyTextMax) return false;
    std::string t = text;
    const size_t point = t.find('.');
    if (point == std::string::npos) {
        t += ".00";
    } else {
        if (t.find('.', point + 1) != std::string::npos || t.size() - point - 1 > 2) return false;
        while (t.size() - point - 1 < 2) t += '0';
    }
    t.erase(t.find('.'), 1);
    for (char c : t)
        if (c < '0' || c > '9') return false;
    *digits = t;
    return true;
}

}  // namespace

std::string HexDigits(const unsigned char* bytes, size_t count) {
    static const char kDigits[] = "0123456789ABCDEF";
    std::string s;
    s.reserve(count * 2);
    for (size_t i = 0; i < count; ++i) {
        s += kDigits[bytes[i] >> 4];
        s += kDigits[bytes[i] & 15];
    }
    return s;
}

CARDEON_API void hex2asc(const unsigned char* bytes, int count, char* text) try {
    if (count <= 0) return;
    const std::string s = HexDigits(bytes, size_t(count));
    std::memcpy(text, s.c_str(), s.size() + 1);
} catch (const std::exception&) {
}

CARDEON_API int asc2hex(const char* text, int count, unsigned char* bytes) try {
    int digitsOnly = 1;
    for (const char* p = text; *p; ++p)
        if (*p < '0' || *p > '9') digitsOnly = 0;
    if (count <= 0) return digitsOnly;
    std::string t = text;
    if (t.size() < size_t(count) * 2) t.resize(size_t(count) * 2, 'F');
    for (int i = 0; i < count; ++i) {
        int value = 0;
        for (int k = 0; k < 2; ++k) {
            const int d = HexDigit(t[size_t(2 * i + k)]);
            if (d < 0) break;
            value = value * 16 + d;
        }
        bytes[i] = (unsigned char)value;
    }
    return digitsOnly;
} catch (const std::exception&) {
    return kFrontFailed;
}

CARDEON_API int ascmoney_to_hexmoney(const char* text, unsigned char* out) try {
    std::string digits;
    if (!FenDigits(text, &digits)) return 0;
    const unsigned value = (unsigned)std::strtoull(digits.c_str(), nullptr, 10);
    char hex[16];
    std::snprintf(hex, sizeof hex, "%08X", value);
    asc2hex(hex, 4, out);
    return 1;
} catch (const std::exception&) {
    return kFrontFailed;
}

CARDEON_API int ascmoney_to_hexmoney2(const char* text, unsigned char* out) try {
    std::string digits;
    if (!FenDigits(text, &digits)) return 0;
    asc2hex(digits.c_str(), 4, out);
    return 1;
} catch (const std::exception&) {
    return kFrontFailed;
}

CARDEON_API void hexmoney_to_ascmoney(const unsigned char* in, char* out) {
    const unsigned value = unsigned(in[0]) << 24 | unsigned(in[1]) << 16 | unsigned(in[2]) << 8 | in[3];
    std::sprintf(out, "%.2lf", value / 100.0);
}

CARDEON_API void hexmoney_to_ascmoney2(const unsigned char* in, char* out) try {
    std::string hex = HexDigits(in, 4);
    while (!hex.empty() && hex.back() == 'F') hex.pop_back();
    std::sprintf(out, "%.2lf", double(std::strtoull(hex.c_str(), nullptr, 10)) / 100.0);
} catch (const std::exception&) {
}

CARDEON_API int FindTLV_Buffer(unsigned int tag, int len, const unsigned char* buf, int* itemlen,
                               unsigned char* item) {
    const bool wantTwo = tag > 0xFF;
    int p = 0;
    while (p < len) {
        const bool two = (buf[p] & 0x1F) == 0x1F;
        const int head = two ? 3 : 2;
        if (p + head > len) return 0;
        const int length = buf[p + head - 1];
        const bool match = two ? wantTwo && buf[p] == (tag >> 8) && buf[p + 1] == (tag & 0xFF)
                               : !wantTwo && buf[p] == tag;
        if (match) {
            if (p + head + length > len) {
                *itemlen = 0;
                return 0;
            }
            *itemlen = head + length;
            std::memcpy(item, buf + p, size_t(*itemlen));
            return 1;
        }
        p += head + length;
    }
    return 0;
}

CARDEON_API int IsDateTimeValid(const char* text) {
    if (!text || std::strlen(text) != 14) return 0;
    for (int i = 0; i < 14; ++i)
        if (text[i] < '0' || text[i] > '9') return 0;
    auto number = [text](int at, int n) {
        int v = 0;
        for (int i = 0; i < n; ++i) v = v * 10 + (text[at + i] - '0');
        return v;
    };
    const int year = number(0, 4), month = number(4, 2), day = number(6, 2);
    if (month < 1 || month > 12 || day < 1 || day > 31) return 0;
    if (number(8, 2) > 23 || number(10, 2) > 59 || number(12, 2) > 59) return 0;
    if ((month == 4 || month == 6 || month == 9 || month == 11) && day > 30) return 0;
    if (month == 2) {
        const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
        if (day > (leap ? 29 : 28)) return 0;
    }
    return 1;
}

CARDEON_API char* strrev(char* text) {
    if (!text) return text;
    for (size_t i = 0, j = std::strlen(text); i + 1 < j; ++i, --j) std::swap(text[i], text[j - 1]);
    return text;
}

void ParaSplit(const char* Text, std::vector<std::string>& Parts) {
    std::string piece;
    for (const char* p = Text ? Text : ""; *p;) {
        if (*p == '|') {
            Parts.push_back(piece);
            piece.clear();
            ++p;
            continue;
        }
        const size_t n = CharSize(p);
        piece.append(p, n);
        p += n;
    }
    if (!piece.empty()) Parts.push_back(piece);
}

namespace {

/* The text after replacing (n = 0: every match, not overlapping; n > 0:
 * only the n-th, overlapping matches counted); false when there is no such
 * match or Old is empty. */
bool Replaced(const std::string& text, const char* Old, const char* New, int n, std::string* result) {
    const size_t oldLength = Old ? std::strlen(Old) : 0;
    if (oldLength == 0) return false;
    const std::string replacement = New ? New : "";
    int matches = 0;
    size_t at = 0, copied = 0;
    while (at < text.size()) {
        if (text.compare(at, oldLength, Old) == 0) {
            ++matches;
            if (n == 0 || matches == n) {
                result->append(text, copied, at - copied).append(replacement);
                copied = at + oldLength;
                if (n != 0) break;
                at = copied;
                continue;
            }
        }
        at += CharSize(text.c_str() + at);
    }
    if (matches == 0 || (n > 0 && matches < n)) return false;
    result->append(text, copied, std::string::npos);
    return true;
}

}  // namespace

CARDEON_API int str_replace(char* Text, const char* Old, const char* New, int n) try {
    if (!Text) return -1;
    std::string result;
    if (!Replaced(Text, Old, New, n, &result)) return -1;
    std::memcpy(Text, result.c_str(), result.size() + 1);
    return 0;
} catch (const std::exception&) {
    return kFrontFailed;
}

int StrReplace(std::string& text, const char* from, const char* to) {
    std::string result;
    if (!Replaced(text, from, to, 0, &result)) return -1;
    text = result;
    return 0;
}
