/* Conversions between the three text encodings of the front library's
 * interface (GB18030, UTF-16LE, UTF-8) and the trims of card fields.
 *
 * Each conversion takes Len input bytes, offers a fixed multiple of Len as
 * output space and writes no terminator: the caller passes a zeroed Out with
 * that space plus the terminator (two zero bytes for UTF-16LE). 1 when the
 * whole input converted; 0 for a null argument, an invalid or incomplete
 * sequence or exhausted space (what converted before stays in Out). */
#ifndef CARDEON_TEXTCODEC_H
#define CARDEON_TEXTCODEC_H

#include <string>

/* Output space per input byte of each conversion. UTF-16LE to GB18030 needs
 * two: a character of the CJK extensions takes 4 GB18030 bytes for its 2
 * UTF-16 bytes. */
constexpr long kUnicodeToGbkSpace = 2;

int UnicodeToGBK(const char* In, long Len, char* Out);   // UTF-16LE -> GB18030, 2 x Len
int GBKToUnicode(const char* In, long Len, char* Out);   // GB18030 -> UTF-16LE, 2 x Len
int UnicodeToUTF8(const char* In, long Len, char* Out);  // UTF-16LE -> UTF-8, 2 x Len
int UTF8ToUnicode(const char* In, long Len, char* Out);  // UTF-8 -> UTF-16LE, 2 x Len
int UTF8ToGBK(const char* In, long Len, char* Out);      // UTF-8 -> GB18030, 2 x Len
int GBKToUTF8(const char* In, long Len, char* Out);      // GB18030 -> UTF-8, 3 x Len

/* A UTF-8 text (the front library's own texts) in GB18030. */
std::string Gb18030(const std::string& utf8);

/* Leading and trailing blanks of a zero-terminated byte text; the rest moves
 * to the start. Returns Text. */
char* GbkTrimStr(char* Text);
/* Trailing U+0020 units of a UTF-16LE text ended by a zero unit become zero
 * units; leading blanks stay. */
char* UnicodeTrimStr(char* Text);
/* Leading blanks, trailing blanks, CR and LF (settings lines). */
char* IniGbkTrimStr(char* Text);

#endif
