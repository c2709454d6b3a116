/* Single DES, two-key triple DES, the CBC/retail and ECB MACs and the
 * multi-level session-key derivation, on 8-byte blocks.
 *
 * Legacy ciphers: they are kept only because the terminals and the peer
 * handshake speak them; nothing new should protect data with them.
 * Every routine reads all its input before writing, so the output may be the
 * same memory as an input block or the key (except DeliverySessionKey in
 * mode 1, whose output must not overlap its key). */
#ifndef CARD_SHARED_ENCRYPT_H
#define CARD_SHARED_ENCRYPT_H

#define CARD_API __attribute__((visibility("default")))

#ifdef __cplusplus
extern "C" {
#endif

CARD_API int DES_Encrypt(const unsigned char* in, const unsigned char* key, unsigned char* out);
CARD_API int DES_Decrypt(const unsigned char* in, const unsigned char* key, unsigned char* out);
CARD_API int TripleDES_Encrypt(const unsigned char* in, const unsigned char* key, unsigned char* out);
CARD_API int TripleDES_Decrypt(const unsigned char* in, const unsigned char* key, unsigned char* out);
/* mode 0: CBC-MAC under the first 8 key bytes; mode 1: retail MAC with the
 * 16-byte key. The data are ceil(len / 8) whole blocks; -3 for another mode. */
CARD_API int GenerateMAC_CBC(int mode, const unsigned char* iv, const unsigned char* data, int len,
                             const unsigned char* key, unsigned char* mac);
CARD_API int GenerateMAC_ECB(int mode, const unsigned char* iv, const unsigned char* data, int len,
                             const unsigned char* key, unsigned char* mac);
/* Derives a key over 1 to 3 levels of 8 data bytes each; mode 0 gives an
 * 8-byte DES key, mode 1 a 16-byte triple-DES key; -3 for other modes or
 * level counts (nothing written). */
CARD_API int DeliverySessionKey(int mode, int levels, const unsigned char* data, const unsigned char* key,
                                unsigned char* out);
CARD_API void hex22asc(const unsigned char* bytes, int count, char* text);
CARD_API void asc22hex(const char* text, int count, unsigned char* bytes);

#ifdef __cplusplus
}
#endif

#endif
