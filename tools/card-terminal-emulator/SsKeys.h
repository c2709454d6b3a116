/* The key hierarchy that the emulated social-security card, the emulated
 * PSAM and the tests share (emulator-only keys, nothing of a real scheme):
 *
 * - a master key per PSAM key reference (the usage byte's low nibble and the
 *   index, e.g. 67 0A -> 7/0A): the first 16 bytes of SHA-256 of
 *   "vexo-ss-master-<nibble>-<index>" (hexadecimal);
 * - the province, city and card keys below it: Div(master, f3), Div(., f2),
 *   Div(., f1) over the card's dispersion factors;
 * - a session key: Div(card key, data) with 8-byte blocks, the card key's
 *   AES-128 encryption of the 16-byte data block otherwise.
 *
 * Div(K, f): environment 1 (8-byte blocks) two-key triple DES of f and of
 * its complement, one after the other; environments 2 and 3 (16-byte
 * blocks) AES-128 of f followed by its complement. Encryption is ECB in the
 * environment's cipher; a MAC is its CBC over padded data from an initial
 * value, the first 4 bytes of the last block. */
#ifndef VEXO_CARD_EMU_SSKEYS_H
#define VEXO_CARD_EMU_SSKEYS_H

#include <string>

#include "CardData.h"

namespace vexo_card_emu {
namespace sskeys {

struct KeyRef {
    uint8_t usage;  // the low nibble counts; the high nibble is the level of a delivery
    uint8_t index;
    bool operator<(const KeyRef& o) const {
        return (usage & 0x0F) != (o.usage & 0x0F) ? (usage & 0x0F) < (o.usage & 0x0F) : index < o.index;
    }
};

/* Fixed references beside the file keys. */
constexpr KeyRef kInternalKey{0x67, 0x08};  // internal authentication
constexpr KeyRef kPinKey{0x48, 0x10};       // external authentication before PIN unblock and reload
constexpr KeyRef kPinMacKey{0x48, 0x09};    // MAC and encryption of the secured PIN commands
constexpr KeyRef kPurchaseKey{0x48, 0x4A};  // purchase (MAC1, MAC2)
constexpr KeyRef kTacKey{0x48, 0xB5};       // the card's transaction authentication code

size_t BlockSize(int environment);
Bytes MasterKey(KeyRef ref);
Bytes Div(int environment, const Bytes& key, const Bytes& factor8);
/* The card key of a master key over the three factors. */
Bytes CardKey(int environment, const Bytes& master, const Bytes& f1, const Bytes& f2, const Bytes& f3);
/* data: a whole block (8 or 16 bytes). */
Bytes SessionKey(int environment, const Bytes& cardKey, const Bytes& data);
Bytes Encipher(int environment, const Bytes& key, const Bytes& data);
Bytes Decipher(int environment, const Bytes& key, const Bytes& data);
/* data: whole blocks; iv: one block. */
Bytes Mac(int environment, const Bytes& key, const Bytes& iv, const Bytes& data);
/* data padded with 80 and zeros to whole blocks (at least one byte added). */
Bytes Pad(int environment, const Bytes& data);
/* The 8-byte cryptogram of a ciphertext: XOR of its halves with 16-byte
 * blocks, its first 8 bytes with 8-byte blocks. */
Bytes Fold(int environment, const Bytes& cipher);

/* The card's dispersion factors: f1 the historical bytes 6 to 13, f2 the
 * region's six digits (the last two "00" in region 33) and "sx", f3 the
 * province's two digits, "0000" and "sh". */
struct Factors {
    Bytes f1, f2, f3;
};
Factors CardFactors(const std::string& region, const Bytes& history);
/* The card's answer to an internal authentication (challenges first and
 * second as sent: the card receives the second one first). */
Bytes InternalAnswer(int environment, const Factors& f, const Bytes& first, const Bytes& second);
/* The cryptogram of an external authentication: challenge a enciphered
 * under the session key of challenge b (the card's last one). */
Bytes ExternalCryptogram(int environment, const Bytes& master, const Factors& f, const Bytes& a, const Bytes& b);

/* The purchase's session key, MAC1 (kind: the transaction kind byte), MAC2
 * and TAC. */
Bytes PurchaseSessionKey(int environment, const Factors& f, const Bytes& random4, const Bytes& counter2,
                         const Bytes& serial4);
Bytes Mac1(int environment, const Bytes& session, const Bytes& amounts12, uint8_t kind, const Bytes& terminal6,
           const Bytes& dateTime7);
Bytes Mac2(int environment, const Bytes& session, const Bytes& amounts12);
Bytes Tac(int environment, const Factors& f, const Bytes& amounts12, const Bytes& terminal6, const Bytes& serial4,
          const Bytes& dateTime7);

Bytes FromHex(const std::string& hex);
std::string Hex(const Bytes& b);

}  // namespace sskeys
}  // namespace vexo_card_emu

#endif
