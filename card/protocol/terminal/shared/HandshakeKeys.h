/* The key table of the peer handshake between the front library and the
 * protocol library: 8 two-key triple-DES keys of 16 bytes.
 *
 * The table is a setting, not a constant: the line
 *   AuthenticKeys = <256 hexadecimal digits>
 * in the card libraries' settings file (CardSettings.h) replaces the built-in default, which both libraries
 * share from this module. The handshake only tells the two libraries of one
 * installation apart from foreign ones; it protects no data. */
#ifndef CARD_SHARED_HANDSHAKEKEYS_H
#define CARD_SHARED_HANDSHAKEKEYS_H

#include <string>

#include "CardSettings.h"

constexpr int kHandshakeKeyCount = 8;
constexpr int kHandshakeKeySize = 16;

/* Fills table (128 bytes) from the settings file, or with the default when the
 * file or the setting is missing or malformed. */
void LoadHandshakeKeys(const std::string& settingsPath, unsigned char* table);

/* The answer both libraries compute for a challenge: the session key is
 * derived over Level blocks of Q1, Q2, Q0 (in this order) from key KeyIndex
 * of table, and the answer is Q3 triple-DES-decrypted under it. 0; -98 for a
 * key index outside 0 to 7 or a level outside 1 to 3; -97 when the key
 * derivation fails. */
long HandshakeAnswer(const unsigned char* table, int KeyIndex, int Level, const unsigned char* Q0,
                     const unsigned char* Q1, const unsigned char* Q2, const unsigned char* Q3, unsigned char* Answer);

#endif
