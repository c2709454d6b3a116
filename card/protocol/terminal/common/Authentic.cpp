/* The protocol library's half of the peer handshake: the answer is the
 * challenge decrypted under a session key derived from the shared key table. */
#include <exception>

#include "HandshakeKeys.h"
#include "Library.h"

TELVANE_API long Authentic(int KeyIndex, int Levels, const unsigned char* Factor1, const unsigned char* Factor2,
                           const unsigned char* Factor3, const unsigned char* Challenge, unsigned char* Answer) try {
    BANNER("Authentic()");
    if (IsDeviceOpened != 1) return -99;
    unsigned char table[kHandshakeKeyCount * kHandshakeKeySize];
    LoadHandshakeKeys(DllPath + kCardSettingsFileName, table);
    return HandshakeAnswer(table, KeyIndex, Levels, Factor1, Factor2, Factor3, Challenge, Answer);
} catch (const std::exception&) {
    return kTelvaneFailed;
}
