#include "SSSEFunction.h"

#include <cstring>

namespace {

bool IsLead(unsigned char c) { return c >= 0x81 && c <= 0xFE; }
bool IsTrail(unsigned char c) { return c >= 0x40 && c <= 0xFE && c != 0x7F; }

/* Bytes of the character at p: 2 for a GB18030 double-byte character. */
size_t CharSize(const char* p) {
    return IsLead((unsigned char)p[0]) && p[1] && IsTrail((unsigned char)p[1]) ? 2 : 1;
}

}  // namespace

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

int str_replace(char* Text, const char* Old, const char* New, int n) {
    const size_t oldLength = Old ? std::strlen(Old) : 0;
    if (!Text || oldLength == 0) return -1;
    const std::string text = Text, replacement = New ? New : "";
    std::string result;
    int matches = 0;
    size_t at = 0, copied = 0;
    while (at < text.size()) {
        if (text.compare(at, oldLength, Old) == 0) {
            ++matches;
            if (n == 0 || matches == n) {
                result.append(text, copied, at - copied).append(replacement);
                copied = at + oldLength;
                if (n != 0) break;
                at = copied;
                continue;
            }
        }
        at += CharSize(text.c_str() + at);
    }
    if (matches == 0 || (n > 0 && matches < n)) return -1;
    result.append(text, copied, std::string::npos);
    std::memcpy(Text, result.c_str(), result.size() + 1);
    return 0;
}
