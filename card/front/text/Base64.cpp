#include "Base64.h"

#include <cstring>
#include <string>

namespace {

const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

bool Blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

int Symbol(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

}  // namespace

long Base64Encode(const unsigned char* Data, int Len, char* Out) {
    if (!Data || !Out) return -1;
    if (Len <= 0) {
        Out[0] = '\0';
        return 0;
    }
    long n = 0;
    for (int i = 0; i < Len; i += 3) {
        const int rest = Len - i;
        const unsigned v = unsigned(Data[i]) << 16 | (rest > 1 ? unsigned(Data[i + 1]) << 8 : 0u) |
                           (rest > 2 ? unsigned(Data[i + 2]) : 0u);
        Out[n++] = kAlphabet[v >> 18 & 63];
        Out[n++] = kAlphabet[v >> 12 & 63];
        Out[n++] = rest > 1 ? kAlphabet[v >> 6 & 63] : '=';
        Out[n++] = rest > 2 ? kAlphabet[v & 63] : '=';
    }
    return n;
}

long Base64Decode(const char* Text, unsigned char* Out) {
    if (!Text || !Out) return -1;
    std::string text = Text;
    while (!text.empty() && Blank(text.back())) text.pop_back();
    if (text.empty()) return 0;
    long symbols = 0, pads = 0;
    for (char c : text) {
        if (c == '=') ++pads;
        else if ((unsigned char)c > ' ') ++symbols;
    }
    long space = pads > 2 ? 0 : symbols / 4 * 3 + (pads == 1 ? 2 : pads == 2 ? 1 : 0);
    long written = 0;
    unsigned v = 0;
    int pending = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (Blank(c)) continue;
        if (c == '=') {
            if (i == text.size() - 1) {
                if (pending != 3) return -2;
                if (space - written < 2) return -1;
                Out[written++] = (unsigned char)(v >> 10);
                Out[written++] = (unsigned char)(v >> 2);
                return written;
            }
            size_t j = i + 1;
            while (j < text.size() && Blank(text[j])) ++j;
            if (j != text.size() - 1 || text[j] != '=') return -5;
            if (pending != 2) return -3;
            if (space - written < 1) return -4;
            Out[written++] = (unsigned char)(v >> 4);
            return written;
        }
        const int s = Symbol(c);
        if (s < 0) return -1;
        v = v << 6 | unsigned(s);
        if (++pending == 4) {
            if (space - written < 3) return -1;
            Out[written++] = (unsigned char)(v >> 16);
            Out[written++] = (unsigned char)(v >> 8);
            Out[written++] = (unsigned char)v;
            v = 0;
            pending = 0;
        }
    }
    return pending ? -6 : written;
}
