/* What the library's units share beyond the exported interface. */
#ifndef FQXRAROD_READER_INTERNAL_H
#define FQXRAROD_READER_INTERNAL_H

#include <cstddef>
#include <cstdint>

namespace fqx {

constexpr int kReplySize = 2500;
constexpr uint8_t kGaHead[5] = {0xAA, 0xAA, 0xAA, 0x96, 0x69};
/* Where a base-message reply's card text starts: plain and extended read. */
constexpr int kPlainTextAt = 14;
constexpr int kExtendedTextAt = 16;
constexpr int kCardTextSize = 256;
constexpr int kPhotoSize = 1024;
constexpr int kFingerprintMax = 1024;
constexpr int kPersonSize = 2610;
constexpr int kBmpSize = 38862;

/* Milliseconds of the monotonic clock, for the library's own waits. */
uint32_t TickMs();
/* The extended-read parser with the fingerprint bytes that follow the text
 * (more than the record holds are cut). */
int ParseExtended(const unsigned char* text, int fingerprintAvailable);
/* The text record of the last card, pieces joined by "|" (and "-" between
 * the validity dates), into out. */
void BuildTextRecord(char* out, size_t size);
/* Appends text behind the at bytes of the zero-ended record in out (size
 * bytes), cut at its end; at becomes the record's length. */
void AppendText(char* out, size_t size, size_t& at, const char* text);

}  // namespace fqx

#endif
