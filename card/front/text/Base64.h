/* Base64 of RFC 4648 (standard alphabet, "=" padding, no line breaks). */
#ifndef CARDEON_BASE64_H
#define CARDEON_BASE64_H

/* Characters that Len bytes encode to: 4 x ceil(Len / 3). */
constexpr long Base64Length(long Len) { return (Len + 2) / 3 * 4; }

/* Encodes Len bytes into Out without a terminator (Len 0 writes one zero
 * byte); returns the character count, -1 for a null argument. */
long Base64Encode(const unsigned char* Data, int Len, char* Out);
/* Decodes a zero-terminated text; the byte count, 0 for an empty text, or:
 * -1 null argument, a character outside the alphabet, or no room; -2 a last
 * "=" without three pending symbols; -3 "==" without two; -4 no room for the
 * byte of "=="; -5 something other than blanks between a first "=" and the
 * last one; -6 a group of 1 to 3 symbols left without padding. */
long Base64Decode(const char* Text, unsigned char* Out);

#endif
