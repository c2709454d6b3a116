/* Log upload client: sends one diagnostic file to the log server with a single
 * HTTP/1.1 POST and logs the server's first reply. Fire-and-forget: nothing is
 * reported back to the caller.
 *
 * The server comes from the caller's address and port, or else from the
 * settings of section "Imvara" in "Imvara.ini":
 *   UploadHost       host name (at most 31 characters), default none
 *   UploadAddress    IPv4 address, used alone or when UploadHost cannot be resolved
 *   UploadPort       port, default 18080
 *   UploadTokenFile  file holding the bearer token (owner-only regular file), default none
 *   UploadTimeoutMs  bound of each connect, send and receive wait, default 5000 */
#ifndef IMVA_QUORVEL_MANAGER_H
#define IMVA_QUORVEL_MANAGER_H

#include <cstddef>
#include <cstdint>

namespace imva {

void Quorvel_UploadData(const uint8_t* pBody, int32_t BodyLen, const char* szLog, const char* szFile,
                        const char* szIP, uint16_t port);

/* Copies the characters 0-9, A-Z, a-z, '-', '.' and '_' of src, in order, into
 * dst with a NUL; dst must hold strlen(src) + 1 bytes. Returns the length. */
size_t QuorvelCleanText(const char* src, char* dst);

/* Parses 1 to 16 characters of digits and dots with exactly three dots, each
 * part at most 255 (an empty part is 0), into four bytes in text order.
 * Returns false for anything else, including null. */
bool QuorvelParseIPv4(const char* text, uint8_t address[4]);

}  // namespace imva

#endif
