/*
 * Derives card keys from text-seeded master keys and turns them into the cryptograms and MACs that
 * card and PSAM compare. A key passes from MasterKey through three Div steps to the card key and
 * mostly on to a session key; results leave through Fold as 8 bytes or Mac as 4. Nothing is kept
 * between calls, so equal inputs give both sides equal results. The environment number picks
 * cipher and block size and must stay the same along one chain.
 */
#include "SsKeys.h"

#include <openssl/evp.h>
#include <openssl/sha.h>

#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace vexo_card_emu {
namespace sskeys {

namespace {

Bytes Ecb(int environment, const Bytes& key, const Bytes& data, bool encrypt) {
    const EVP_CIPHER* cipher = environment == 1 ? EVP_des_ede_ecb() : EVP_aes_128_ecb();
    Bytes out(data.size() + 32);
    int n = 0, m = 0;
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    EVP_CipherInit_ex(ctx, cipher, nullptr, key.data(), nullptr, encrypt ? 1 : 0);
    // With padding on, the library would add a block and 8 bytes would come back as 16; with it
    // off, data must be whole blocks.
    EVP_CIPHER_CTX_set_padding(ctx, 0);
    EVP_CipherUpdate(ctx, out.data(), &n, data.data(), int(data.size()));
    EVP_CipherFinal_ex(ctx, out.data() + n, &m);
    EVP_CIPHER_CTX_free(ctx);
    out.resize(size_t(n + m));
    return out;
}

Bytes Ascii(const std::string& s) { return Bytes(s.begin(), s.end()); }

Bytes Concat(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

}  // namespace

size_t BlockSize(int environment) { return environment == 1 ? 8 : 16; }

Bytes MasterKey(KeyRef ref) {
    char text[64];
    // Only the low nibble of usage enters the text, so 48 4A and 68 4A both give
    // "vexo-ss-master-8-4A" and share one master key.
    std::snprintf(text, sizeof text, "vexo-ss-master-%X-%02X", ref.usage & 0x0F, ref.index);
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(text), std::strlen(text), digest);
    return Bytes(digest, digest + 16);
}

// The result is 16 bytes in every environment, the key length of both ciphers, so it can be the
// key of the next Div. The factor must hold at least 8 bytes; later ones are ignored.
Bytes Div(int environment, const Bytes& key, const Bytes& factor8) {
    Bytes f(factor8.begin(), factor8.begin() + 8), complement(8);
    for (size_t i = 0; i < 8; ++i) complement[i] = uint8_t(~f[i]);
    if (environment == 1) return Concat(Ecb(1, key, f, true), Ecb(1, key, complement, true));
    return Ecb(environment, key, Concat(f, complement), true);
}

Bytes CardKey(int environment, const Bytes& master, const Bytes& f1, const Bytes& f2, const Bytes& f3) {
    return Div(environment, Div(environment, Div(environment, master, f3), f2), f1);
}

Bytes SessionKey(int environment, const Bytes& cardKey, const Bytes& data) {
    // An 8-byte block enciphers to only half a key, so Div supplies the other half from the
    // complement.
    if (environment == 1) return Div(1, cardKey, data);
    return Ecb(environment, cardKey, Bytes(data.begin(), data.begin() + 16), true);
}

Bytes Encipher(int environment, const Bytes& key, const Bytes& data) { return Ecb(environment, key, data, true); }
Bytes Decipher(int environment, const Bytes& key, const Bytes& data) { return Ecb(environment, key, data, false); }

Bytes Mac(int environment, const Bytes& key, const Bytes& iv, const Bytes& data) {
    const size_t block = BlockSize(environment);
    Bytes chain(iv.begin(), iv.begin() + long(block));
    // A tail shorter than a block stays out of the MAC, so the callers here run Pad first.
    for (size_t at = 0; at + block <= data.size(); at += block) {
        for (size_t i = 0; i < block; ++i) chain[i] ^= data[at + i];
        chain = Ecb(environment, key, chain, true);
    }
    return Bytes(chain.begin(), chain.begin() + 4);
}

Bytes Pad(int environment, const Bytes& data) {
    const size_t block = BlockSize(environment);
    // With 8-byte blocks, 12 bytes become 16, and 16 become 24: full data still gains a block, so
    // the 80 marker always has room.
    Bytes padded((data.size() / block + 1) * block, 0);
    std::copy(data.begin(), data.end(), padded.begin());
    padded[data.size()] = 0x80;
    return padded;
}

Bytes Fold(int environment, const Bytes& cipher) {
    Bytes out(cipher.begin(), cipher.begin() + 8);
    if (environment != 1)
        for (size_t i = 0; i < 8; ++i) out[i] ^= cipher[i + 8];
    return out;
}

Factors CardFactors(const std::string& region, const Bytes& history) {
    Factors f;
    std::string city = region;
    // Region 330102 gives f2 "330100sx", while 310105 keeps its digits as "310105sx".
    if (city.compare(0, 2, "33") == 0) city.replace(4, 2, "00");
    f.f2 = Ascii(city + "sx");
    f.f3 = Ascii(region.substr(0, 2) + "0000sh");
    f.f1.assign(8, 0);
    for (size_t i = 0; i < 8 && 5 + i < history.size(); ++i) f.f1[i] = history[5 + i];
    return f;
}

Bytes InternalAnswer(int environment, const Factors& f, const Bytes& first, const Bytes& second) {
    const Bytes key = CardKey(environment, MasterKey(kInternalKey), f.f1, f.f2, f.f3);
    // The second challenge makes the session key and the first is enciphered under it; swapping
    // them changes the answer. Zeros extend 8-byte challenges to a 16-byte block.
    Bytes b = second, a = first;
    b.resize(BlockSize(environment), 0);
    a.resize(BlockSize(environment), 0);
    return Fold(environment, Encipher(environment, SessionKey(environment, key, b), a));
}

Bytes ExternalCryptogram(int environment, const Bytes& master, const Factors& f, const Bytes& a, const Bytes& b) {
    const Bytes key = CardKey(environment, master, f.f1, f.f2, f.f3);
    Bytes block = b, plain = a;
    block.resize(BlockSize(environment), 0);
    plain.resize(BlockSize(environment), 0);
    return Fold(environment, Encipher(environment, SessionKey(environment, key, block), plain));
}

Bytes PurchaseSessionKey(int environment, const Factors& f, const Bytes& random4, const Bytes& counter2,
                         const Bytes& serial4) {
    const Bytes key = CardKey(environment, MasterKey(kPurchaseKey), f.f1, f.f2, f.f3);
    // 4 + 2 + 2 bytes make the 8 that Div takes: only the serial's low half enters, 01 00 for
    // serial 00 00 01 00.
    Bytes data = Concat(Concat(random4, counter2), Bytes(serial4.begin() + 2, serial4.end()));
    return Div(environment, key, data);
}

Bytes Mac1(int environment, const Bytes& session, const Bytes& amounts12, uint8_t kind, const Bytes& terminal6,
           const Bytes& dateTime7) {
    const Bytes data = Concat(Concat(Concat(amounts12, {kind}), terminal6), dateTime7);
    return Mac(environment, session, Bytes(16, 0), Pad(environment, data));
}

Bytes Mac2(int environment, const Bytes& session, const Bytes& amounts12) {
    return Mac(environment, session, Bytes(16, 0), Pad(environment, amounts12));
}

Bytes Tac(int environment, const Factors& f, const Bytes& amounts12, const Bytes& terminal6, const Bytes& serial4,
          const Bytes& dateTime7) {
    const Bytes key = CardKey(environment, MasterKey(kTacKey), f.f1, f.f2, f.f3);
    // 12 + 1 + 6 + 4 + 7 = 30 bytes, padded to 32. They are MACed under the card key itself,
    // without a session key.
    const Bytes data = Concat(Concat(Concat(Concat(amounts12, {0x32}), terminal6), serial4), dateTime7);
    return Mac(environment, key, Bytes(16, 0), Pad(environment, data));
}

Bytes FromHex(const std::string& hex) {
    Bytes b;
    // A last odd digit is dropped: "ABC" gives the single byte AB.
    for (size_t i = 0; i + 1 < hex.size(); i += 2) b.push_back(uint8_t(std::stoul(hex.substr(i, 2), nullptr, 16)));
    return b;
}

std::string Hex(const Bytes& b) {
    static const char digits[] = "0123456789ABCDEF";
    std::string s;
    for (uint8_t c : b) {
        s += digits[c >> 4];
        s += digits[c & 15];
    }
    return s;
}

}  // namespace sskeys
}  // namespace vexo_card_emu
