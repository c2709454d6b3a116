/*
 * Converts between encodings by passing each public call through one iconv helper that differs
 * only in the encoding names and the output space. The trims edit zero-terminated text in place
 * and share no state with the conversions.
 */
#include "TextCodec.h"

#include <iconv.h>

#include <cstring>
#include <vector>

namespace {

/* One conversion: open, convert everything, close. */
int Convert(const char* from, const char* to, const char* In, long Len, char* Out, long space) {
    if (!In || !Out || Len < 0) return 0;
    iconv_t cd = iconv_open(to, from);
    if (cd == (iconv_t)-1) return 0;
    char* in = const_cast<char*>(In);
    char* out = Out;
    size_t inLeft = size_t(Len), outLeft = size_t(space);
    const size_t r = iconv(cd, &in, &inLeft, &out, &outLeft);
    iconv_close(cd);
    // iconv returns the number of irreversible conversions, or (size_t)-1 on error, so requiring 0
    // also refuses text that was converted only approximately.
    return r == 0 && inLeft == 0 ? 1 : 0;
}

}  // namespace

int UnicodeToGBK(const char* In, long Len, char* Out) {
    return Convert("UTF-16LE", "GB18030", In, Len, Out, kUnicodeToGbkSpace * Len);
}
int GBKToUnicode(const char* In, long Len, char* Out) { return Convert("GB18030", "UTF-16LE", In, Len, Out, 2 * Len); }
int UnicodeToUTF8(const char* In, long Len, char* Out) { return Convert("UTF-16LE", "UTF-8", In, Len, Out, 2 * Len); }
int UTF8ToUnicode(const char* In, long Len, char* Out) { return Convert("UTF-8", "UTF-16LE", In, Len, Out, 2 * Len); }
// A two-byte UTF-8 character can take four GB18030 bytes, which 2 x Len just covers.
int UTF8ToGBK(const char* In, long Len, char* Out) { return Convert("UTF-8", "GB18030", In, Len, Out, 2 * Len); }
int GBKToUTF8(const char* In, long Len, char* Out) { return Convert("GB18030", "UTF-8", In, Len, Out, 3 * Len); }

std::string Gb18030(const std::string& utf8) {
    // The zero fill and the extra byte supply the terminator that the conversion does not write.
    std::vector<char> out(2 * utf8.size() + 1, 0);
    UTF8ToGBK(utf8.data(), long(utf8.size()), out.data());
    return out.data();
}

namespace {

// A text of blanks only ends with n equal to start and becomes empty. Only the trailing end uses
// the tail set.
char* Trim(char* Text, const char* tail) {
    if (!Text) return Text;
    size_t start = 0, n = std::strlen(Text);
    while (start < n && Text[start] == ' ') ++start;
    while (n > start && std::strchr(tail, Text[n - 1])) --n;
    std::memmove(Text, Text + start, n - start);
    Text[n - start] = '\0';
    return Text;
}

}  // namespace

char* GbkTrimStr(char* Text) { return Trim(Text, " "); }
char* IniGbkTrimStr(char* Text) { return Trim(Text, " \r\n"); }

char* UnicodeTrimStr(char* Text) {
    if (!Text) return Text;
    size_t units = 0;
    while (Text[2 * units] || Text[2 * units + 1]) ++units;
    while (units > 0 && Text[2 * units - 2] == ' ' && Text[2 * units - 1] == 0) {
        --units;
        // Clearing the low byte is enough, since the loop condition found the high byte zero.
        Text[2 * units] = 0;
    }
    return Text;
}
