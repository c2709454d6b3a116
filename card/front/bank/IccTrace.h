/* The bank-card module's trace log "icc.txt" beside the front library,
 * written only when a file of that name exists in the process's current
 * directory at the first trace call (the test is not repeated). It rolls
 * over to "icc.txt.bak" above 2 MiB.
 *
 * Card numbers and track data never reach it in the clear: card bytes and
 * result texts are traced through the masking helpers below, which keep the
 * first six and last four digits of a card number and hide the whole of the
 * track data. Card bytes that do not parse as BER-TLV are hidden whole. */
#ifndef CARDEON_ICCTRACE_H
#define CARDEON_ICCTRACE_H

#include <string>

extern "C" {
/* One trace line: the format's text before its first "%" is the prefix, the
 * rest the conversion ("%s", "%d", "%02x", "%x", "%c") of the value. */
void Krwl_debugWriteLogLen(const char* format, const void* value, int len);
/* The same into path, without the presence test. */
void Krwl_writeLog(const char* path, const char* format, const void* value, int len);
}

/* BER-TLV data as spaced hexadecimal with sensitive values masked ("**" per
 * hidden byte). */
void TraceBytes(const char* label, const unsigned char* data, int len);
/* A command: its header and length byte as they are, its data as above. */
void TraceCommand(const char* label, const unsigned char* cmd, int len);
/* A card answer: its data as above, its status word as it is. */
void TraceAnswer(const char* label, const unsigned char* resp, int len);
/* A TagLetterList with the values of the card number (A) and the track data
 * (K, L) masked. */
void TraceLetterList(const char* label, const char* text, int len);
/* Hexadecimal text of tag, one-byte length and value items (the tag-store
 * dump) with sensitive values masked. */
void TraceStoreHex(const char* label, const char* hex);
/* A plain text or number. */
void TraceText(const char* label, const char* text);
void TraceInt(const char* label, int value);

/* The masked forms the helpers write (exposed for the tests of the masks). */
std::string MaskedBytes(const unsigned char* data, int len);
std::string MaskedLetterList(const char* text, int len);

#endif
