/* The challenge-response handshake that proves the bound protocol library
 * to be the front library's partner: both compute the answer to one
 * challenge from the shared key table (the setting "AuthenticKeys" of
 * "CardLibrary.ini" beside the libraries, or the built-in default). */
#ifndef CARDEON_HANDSHAKE_H
#define CARDEON_HANDSHAKE_H

/* The front library's own half: 0, -98 or -97 (see HandshakeAnswer). */
long FrontAuthentic(int KeyIndex, int Level, const unsigned char* Q0, const unsigned char* Q1,
                    const unsigned char* Q2, const unsigned char* Q3, unsigned char* Answer);
/* Always 0. */
long CheckDevice();
/* True when the protocol library answers a fresh challenge as the front
 * library does; false when it has no Authentic or answers otherwise. */
bool VerifyDll();

#endif
