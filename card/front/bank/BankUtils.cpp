#include "BankUtils.h"

#include <sys/random.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <exception>
#include <string>

#include "FrontLibrary.h"

namespace {

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

}  // namespace

CARDEON_API int Krwl_getcurrenttime(char* buf) {
    const std::time_t now = std::time(nullptr);
    struct tm local;
    localtime_r(&now, &local);
    std::strftime(buf, 15, "%Y%m%d%H%M%S", &local);
    return 0;
}

CARDEON_API int Krwl_hexstrtoint(const char* text, int n) {
    int v = 0;
    for (int i = 0; i < n; ++i) {
        const int d = HexDigit(text[i]);
        v = v * 16 + (d < 0 ? 0 : d);
    }
    return v;
}

CARDEON_API int Krwl_hexstrtointBuf(const char* hex, unsigned char* out) {
    std::memset(out, 0, 8);
    const int pairs = int(std::strlen(hex)) / 2;
    for (int i = 0; i < pairs; ++i) out[i] = (unsigned char)Krwl_hexstrtoint(hex + 2 * i, 2);
    return 0;
}

CARDEON_API int Krwl_hexStrToIntStr(const char* hex, unsigned char* out) {
    const int pairs = int(std::strlen(hex)) / 2;
    for (int i = 0; i < pairs; ++i) {
        const char pair[3] = {hex[2 * i], hex[2 * i + 1], '\0'};
        out[i] = (unsigned char)std::strtol(pair, nullptr, 16);
    }
    return pairs;
}

CARDEON_API int byteBuf2BCDBuf(const char* text, int len, unsigned char* out, int outSize) try {
    if (outSize < (len + 1) / 2) return -1;
    std::string digits(text, size_t(len));
    digits = digits.substr(0, std::strlen(digits.c_str()));
    if (digits.size() % 2) digits.insert(digits.begin(), '0');
    const int bytes = int(digits.size() / 2);
    unsigned char* at = out + outSize - bytes;
    for (int i = 0; i < bytes; ++i) at[i] = (unsigned char)Krwl_hexstrtoint(digits.c_str() + 2 * i, 2);
    return outSize;
} catch (const std::exception&) {
    return kFrontFailed;
}

CARDEON_API int BCDBuf2HexCharBuf(const unsigned char* in, int n, char* out) {
    static const char kHex[] = "0123456789ABCDEF";
    for (int i = 0; i < n; ++i) {
        out[2 * i] = kHex[in[i] >> 4];
        out[2 * i + 1] = kHex[in[i] & 15];
    }
    out[2 * (n > 0 ? n : 0)] = '\0';
    return 2 * n;
}

CARDEON_API int Krwl_atoiLen(const char* text, int n) {
    char digits[256] = {0};
    std::strncpy(digits, text, size_t(n > 0 && n < 256 ? n : 0));
    return std::atoi(digits);
}

CARDEON_API int Krwl_CharIsNum(char c) { return c >= '0' && c <= '9' ? 0 : -1; }

CARDEON_API int Krwl_strpos(const char* needle, const char* text) {
    if (!needle || !*needle) return -2;
    if (!text || !*text) return -3;
    const char* found = std::strstr(text, needle);
    return found ? int(found - text) : -1;
}

CARDEON_API int Krwl_strreplace(const char* search, const char* replacement, char* text) try {
    if (!search || !*search || !replacement || std::strstr(replacement, search)) return 0;
    std::string s = text;
    for (size_t at; (at = s.find(search)) != std::string::npos;) s.replace(at, std::strlen(search), replacement);
    if (s.size() > 1023) s.resize(1023);
    std::memcpy(text, s.c_str(), s.size() + 1);
    return 0;
} catch (const std::exception&) {
    return kFrontFailed;
}

CARDEON_API int Krwl_GetRandByte(unsigned char* buf, int n) {
    for (int got = 0; got < n;) {
        const ssize_t r = getrandom(buf + got, size_t(n - got), 0);
        if (r < 0) {
            if (errno == EINTR) continue;
            return -1;
        }
        got += int(r);
    }
    return n;
}
