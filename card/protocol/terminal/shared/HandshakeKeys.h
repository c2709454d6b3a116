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

#endif
