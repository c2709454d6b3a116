/* Small conversions of the bank-card module and its random bytes. */
#ifndef CARDEON_BANKUTILS_H
#define CARDEON_BANKUTILS_H

extern "C" {
/* Local time as "%Y%m%d%H%M%S"; 0. */
int Krwl_getcurrenttime(char* buf);
/* The n characters read as hexadecimal; other characters add nothing but
 * keep their place. */
int Krwl_hexstrtoint(const char* text, int n);
/* Clears 8 output bytes, then one byte per pair of characters; 0. */
int Krwl_hexstrtointBuf(const char* hex, unsigned char* out);
/* strlen / 2 bytes, each pair read as a base-16 number; the count. */
int Krwl_hexStrToIntStr(const char* hex, unsigned char* out);
/* The digits (a leading "0" added to an odd count) packed two a byte, right-
 * aligned in out; outSize, or -1 when out is shorter than (len + 1) / 2. */
int byteBuf2BCDBuf(const char* text, int len, unsigned char* out, int outSize);
/* n bytes as 2n upper-case hexadecimal characters and a terminator; 2n. */
int BCDBuf2HexCharBuf(const unsigned char* in, int n, char* out);
/* Decimal value of the first n characters (n below 256). */
int Krwl_atoiLen(const char* text, int n);
/* 0 for a decimal digit, -1 otherwise. */
int Krwl_CharIsNum(char c);
/* Index of needle in text; -1 absent, -2 empty needle, -3 empty text. */
int Krwl_strpos(const char* needle, const char* text);
/* Replaces every occurrence in place (the result stays below 1,024
 * characters; the replacement must not contain the searched text); 0. */
int Krwl_strreplace(const char* search, const char* replacement, char* text);
/* n random bytes from the system's random source (the terminal's
 * unpredictable numbers); n, or -1 when the source fails. */
int Krwl_GetRandByte(unsigned char* buf, int n);
}

#endif
