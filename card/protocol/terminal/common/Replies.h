/* Reply layouts that both variants parse: the GA 467 reply that the ID and
 * SAM commands carry inside their data, the message parts of an ID-card
 * read, and the SAM identity. Every length read from a reply is checked
 * against the bytes that arrived: a reply that lies about them gives -1. */
#ifndef TELVANE_REPLIES_H
#define TELVANE_REPLIES_H

/* Offset of the GA 467 data inside an ID or SAM command's reply. */
constexpr long kIdReplyData = 10;
/* Room the exported ID-card reads give the reply. */
constexpr long kIdReplyArea = 4096;

/* 0 when the reply begins with the GA 467 preamble and carries SW3 = 0x90,
 * else -1. */
long CheckIdReplyHead(const unsigned char* reply, long length);

/* Message parts (text, photo[, fingerprint]): `parts` big-endian 16-bit
 * lengths at `at`, the parts behind them in order. Copies each part into its
 * output and writes its length; -1 when the lengths exceed the reply. */
long SplitMessageParts(const unsigned char* reply, long length, long at, int parts, unsigned char* const* outs,
                       unsigned long* const* lengths);

/* Text and photo (and fingerprint, when fp is given) of a base-message read
 * whose lengths stand at `at`. */
long SplitBaseMessage(const unsigned char* reply, long length, long at, unsigned char* ch, unsigned long* chLen,
                      unsigned char* ph, unsigned long* phLen, unsigned char* fp = nullptr,
                      unsigned long* fpLen = nullptr);
/* The same inside an ID command's GA 467 reply: -1 without its head. */
long ParseIdMessage(const unsigned char* reply, long length, unsigned char* ch, unsigned long* chLen,
                    unsigned char* ph, unsigned long* phLen, unsigned char* fp = nullptr,
                    unsigned long* fpLen = nullptr);
/* Appended address inside an ID command's reply: 145 when SW3 says the card
 * has none, -1 without the head, else 0 with the 70 bytes. */
long ParseIdAppendedAddress(const unsigned char* reply, long length, unsigned char* out, unsigned long* outLength);

/* The appended-address message: 70 bytes at `at`; -1 when the reply is shorter. */
long CopyAppendedAddress(const unsigned char* reply, long length, long at, unsigned char* out,
                         unsigned long* outLength);

/* SAM id reply: the 10-byte head AA AA AA 96 69 00 14 00 00 90, the id, the
 * XOR byte. 0 with SamId and SamIdLen, else -1. */
long ParseSamIdReply(const unsigned char* reply, long length, unsigned char* SamId, unsigned long* SamIdLen);

/* The 16-byte identity as "%02u.%02u-%08u-%010u-%010u" (37 bytes with NUL). */
void FormatSamId(const unsigned char* id, char* text);

#endif
