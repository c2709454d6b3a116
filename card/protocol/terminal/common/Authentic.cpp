/* The protocol library's half of the peer handshake: the answer is the
 * challenge decrypted under a session key derived from the shared key table. */
#include <cstring>

#include "Encrypt.h"
#include "HandshakeKeys.h"
#include "Library.h"

TELVANE_API long Authentic(int KeyIndex, int Levels, const unsigned char* Factor1, const unsigned char* Factor2,
                           const unsigned char* Factor3, const unsigned char* Challenge, unsigned char* Answer) {
    BANNER("Authentic()");
    if (IsDeviceOpened != 1) return -99;
    if (KeyIndex < 0 || KeyIndex >= kHandshakeKeyCount || Levels < 1 || Levels > 3) return -98;
    unsigned char table[kHandshakeKeyCount * kHandshakeKeySize];
    LoadHandshakeKeys(DllPath + kCardSettingsFileName, table);
    unsigned char derivation[24] = {0};
    std::memcpy(derivation, Factor2, 8);
    if (Levels >= 2) std::memcpy(derivation + 8, Factor3, 8);
    if (Levels >= 3) std::memcpy(derivation + 16, Factor1, 8);
    unsigned char sessionKey[32] = {0};
    if (DeliverySessionKey(1, Levels, derivation, table + KeyIndex * kHandshakeKeySize, sessionKey) != 0)
        return -97;
    TripleDES_Decrypt(Challenge, sessionKey, Answer);
    return 0;
}
