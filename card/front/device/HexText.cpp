/* The two hexadecimal text conversions of the front library. */
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

#include "FrontLibrary.h"

namespace {

int Digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

}  // namespace

/* Len bytes as upper-case digit pairs and a terminator; Out holds 2 x Len + 1. */
CARDEON_API long HexToAsc(const unsigned char* Bin, long Len, char* Out) {
    for (long i = 0; i < Len; ++i) std::snprintf(Out + 2 * i, 3, "%02X", Bin[i]);
    if (Len >= 0) Out[2 * (Len > 0 ? Len : 0)] = '\0';
    return 0;
}

/* Len bytes from pairs of Hex, each read as a base-16 number up to its first
 * non-digit (a pair that does not begin with a digit gives 0); a short text is padded with "F". */
CARDEON_API long AscToHex(const char* Hex, long Len, unsigned char* Out) try {
    if (Len <= 0) return 0;
    std::string text(Hex ? Hex : "");
    if (text.size() < size_t(2 * Len)) text.append(size_t(2 * Len) - text.size(), 'F');
    for (long i = 0; i < Len; ++i) {
        const int hi = Digit(text[size_t(2 * i)]), lo = Digit(text[size_t(2 * i + 1)]);
        Out[i] = (unsigned char)(hi < 0 ? 0 : lo < 0 ? hi : hi * 16 + lo);
    }
    return 0;
} catch (const std::exception&) {
    return kFrontFailed;
}
