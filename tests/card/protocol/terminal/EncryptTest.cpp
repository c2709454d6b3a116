/* DES, triple DES, the MACs and the session-key derivation: published known
 * answers, and agreement with OpenSSL's libcrypto on random blocks (the
 * cross-check is test-only; the product never links libcrypto). */
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/des.h>

#include <gtest/gtest.h>

#include <random>

#include "Encrypt.h"
#include "LoadedLibrary.h"

using telvane_test::Bytes;
using telvane_test::FromHex;
using telvane_test::ToHex;

namespace {

struct KnownAnswer {
    const char* key;
    const char* plain;
    const char* cipher;
};

// FIPS 46-3 worked example and entries of the NIST known-answer tables
// (variable plaintext, variable key, permutation and substitution tables).
const KnownAnswer kDesAnswers[] = {
    {"133457799BBCDFF1", "0123456789ABCDEF", "85E813540F0AB405"},
    {"0123456789ABCDEF", "4E6F772069732074", "3FA40E8A984D4815"},
    {"0E329232EA6D0D73", "8787878787878787", "0000000000000000"},
    {"0101010101010101", "8000000000000000", "95F8A5E5DD31D900"},
    {"0101010101010101", "4000000000000000", "DD7F121CA5015619"},
    {"8001010101010101", "0000000000000000", "95A8D72813DAA94D"},
    {"10316E028C8F3B4A", "0000000000000000", "82DCBAFBDEAB6602"},
    {"7CA110454A1A6E57", "01A1D6D039776742", "690F5B0D9A26939B"},
};

TEST(DesKnownAnswers, EncryptAndDecrypt) {
    for (const KnownAnswer& k : kDesAnswers) {
        SCOPED_TRACE(k.key);
        Bytes key = FromHex(k.key), plain = FromHex(k.plain), out(8);
        EXPECT_EQ(DES_Encrypt(plain.data(), key.data(), out.data()), 0);
        EXPECT_EQ(ToHex(out), k.cipher);
        EXPECT_EQ(DES_Decrypt(out.data(), key.data(), out.data()), 0);  // in place
        EXPECT_EQ(ToHex(out), k.plain);
    }
}

Bytes Random(std::mt19937& rng, size_t n) {
    Bytes b(n);
    for (auto& x : b) x = (unsigned char)rng();
    return b;
}

DES_cblock* Block(const Bytes& b, size_t at = 0) {
    return reinterpret_cast<DES_cblock*>(const_cast<unsigned char*>(b.data() + at));
}

struct OpenSslKeys {
    DES_key_schedule k1, k2;
    explicit OpenSslKeys(const Bytes& key) {
        DES_set_key_unchecked(Block(key), &k1);
        DES_set_key_unchecked(Block(key, key.size() > 8 ? 8 : 0), &k2);
    }
    Bytes Des(const Bytes& in, bool encrypt) {
        Bytes out(8);
        DES_ecb_encrypt(Block(in), Block(out),
                        &k1, encrypt ? DES_ENCRYPT : DES_DECRYPT);
        return out;
    }
    Bytes Des2(const Bytes& in, bool encrypt) {
        Bytes out(8);
        DES_ecb_encrypt(Block(in), Block(out),
                        &k2, encrypt ? DES_ENCRYPT : DES_DECRYPT);
        return out;
    }
    Bytes TripleDes(const Bytes& in, bool encrypt) {
        Bytes out(8);
        DES_ecb3_encrypt(Block(in), Block(out),
                         &k1, &k2, &k1, encrypt ? DES_ENCRYPT : DES_DECRYPT);
        return out;
    }
};

TEST(CipherCrossCheck, AgreesWithLibcryptoOnRandomBlocks) {
    std::mt19937 rng(46);
    for (int i = 0; i < 200; ++i) {
        Bytes key = Random(rng, 16), block = Random(rng, 8), out(8);
        OpenSslKeys ref(key);
        DES_Encrypt(block.data(), key.data(), out.data());
        ASSERT_EQ(out, ref.Des(block, true));
        DES_Decrypt(block.data(), key.data(), out.data());
        ASSERT_EQ(out, ref.Des(block, false));
        TripleDES_Encrypt(block.data(), key.data(), out.data());
        ASSERT_EQ(out, ref.TripleDes(block, true));
        TripleDES_Decrypt(block.data(), key.data(), out.data());
        ASSERT_EQ(out, ref.TripleDes(block, false));
    }
}

TEST(CipherCrossCheck, MacsAgreeWithLibcryptoChains) {
    std::mt19937 rng(9797);
    for (int i = 0; i < 50; ++i) {
        Bytes key = Random(rng, 16), iv = Random(rng, 8), data = Random(rng, 8 * (1 + i % 5));
        OpenSslKeys ref(key);
        Bytes state = iv;
        for (size_t b = 0; b < data.size(); b += 8) {
            for (int j = 0; j < 8; ++j) state[j] ^= data[b + j];
            state = ref.Des(state, true);
        }
        Bytes mac(8);
        ASSERT_EQ(GenerateMAC_CBC(0, iv.data(), data.data(), (int)data.size(), key.data(), mac.data()), 0);
        ASSERT_EQ(mac, state);
        Bytes retail = ref.Des(ref.Des2(state, false), true);
        ASSERT_EQ(GenerateMAC_CBC(1, iv.data(), data.data(), (int)data.size(), key.data(), mac.data()), 0);
        ASSERT_EQ(mac, retail);
    }
}

/* A length that is not a multiple of 8 takes the whole block that holds its
 * last byte (the caller's bytes complete it): 1..8 bytes are one block, 64
 * eight, 65 nine. */
TEST(CipherCrossCheck, MacsTakeTheWholeBlocksThatHoldTheLength) {
    std::mt19937 rng(5);
    const struct {
        int length, blocks;
    } cases[] = {{1, 1}, {7, 1}, {8, 1}, {9, 2}, {15, 2}, {16, 2}, {63, 8}, {64, 8}, {65, 9}, {72, 9}};
    for (const auto& c : cases) {
        Bytes key = Random(rng, 16), iv = Random(rng, 8), data = Random(rng, 80);
        OpenSslKeys ref(key);
        Bytes state = iv;
        for (int b = 0; b < c.blocks; ++b) {
            for (int j = 0; j < 8; ++j) state[size_t(j)] ^= data[size_t(8 * b + j)];
            state = ref.Des(state, true);
        }
        Bytes mac(8);
        ASSERT_EQ(GenerateMAC_CBC(0, iv.data(), data.data(), c.length, key.data(), mac.data()), 0);
        EXPECT_EQ(mac, state) << c.length;
    }
}

TEST(CipherCrossCheck, SessionKeyIsTripleDesOfDataAndComplement) {
    std::mt19937 rng(3);
    for (int levels = 1; levels <= 3; ++levels) {
        Bytes key = Random(rng, 16), data = Random(rng, 24), out(16);
        Bytes expected = key;
        for (int l = 0; l < levels; ++l) {
            OpenSslKeys ref(expected);
            Bytes d(data.begin() + 8 * l, data.begin() + 8 * l + 8), c = d;
            for (auto& x : c) x = (unsigned char)~x;
            Bytes left = ref.TripleDes(d, true), right = ref.TripleDes(c, true);
            expected.assign(left.begin(), left.end());
            expected.insert(expected.end(), right.begin(), right.end());
        }
        ASSERT_EQ(DeliverySessionKey(1, levels, data.data(), key.data(), out.data()), 0);
        EXPECT_EQ(out, expected) << levels;
        Bytes single(8);
        ASSERT_EQ(DeliverySessionKey(0, levels, data.data(), key.data(), single.data()), 0);
        Bytes k(key.begin(), key.begin() + 8);
        for (int l = 0; l < levels; ++l) {
            OpenSslKeys ref(k);
            k = ref.Des(Bytes(data.begin() + 8 * l, data.begin() + 8 * l + 8), true);
        }
        EXPECT_EQ(single, k) << levels;
    }
}

TEST(Cipher, TripleDesWithEqualHalvesIsSingleDes) {
    Bytes key = FromHex("133457799BBCDFF1133457799BBCDFF1"), block = FromHex("0123456789ABCDEF"), out(8);
    TripleDES_Encrypt(block.data(), key.data(), out.data());
    EXPECT_EQ(ToHex(out), "85E813540F0AB405");
}

TEST(Cipher, EmptyCbcMacIsTheInitialValue) {
    Bytes iv = FromHex("0102030405060708"), key(16, 0x11), mac(8);
    EXPECT_EQ(GenerateMAC_CBC(0, iv.data(), nullptr, 0, key.data(), mac.data()), 0);
    EXPECT_EQ(mac, iv);
}

TEST(Cipher, EcbMacEncryptsTheHexOfTheXoredBlocks) {
    Bytes iv(8, 0), key = FromHex("0123456789ABCDEFFEDCBA9876543210"), data = FromHex("1122334455667788AABBCCDD00000000");
    Bytes mac(8);
    ASSERT_EQ(GenerateMAC_ECB(1, iv.data(), data.data(), 16, key.data(), mac.data()), 0);
    // XOR of the blocks = BB99FF9955667788, as text "BB99FF99" "55667788".
    const char* text = "BB99FF9955667788";
    Bytes first(text, text + 8), second(text + 8, text + 16), step(8);
    TripleDES_Encrypt(first.data(), key.data(), step.data());
    for (int j = 0; j < 8; ++j) step[j] ^= second[j];
    Bytes expected(8);
    TripleDES_Encrypt(step.data(), key.data(), expected.data());
    EXPECT_EQ(mac, expected);
}

TEST(Cipher, UnsupportedModesAndLevelsAnswerMinus3) {
    Bytes iv(8), key(16), data(24), out(16, 0xEE);
    EXPECT_EQ(GenerateMAC_CBC(2, iv.data(), data.data(), 8, key.data(), out.data()), -3);
    EXPECT_EQ(GenerateMAC_ECB(-1, iv.data(), data.data(), 8, key.data(), out.data()), -3);
    EXPECT_EQ(DeliverySessionKey(1, 4, data.data(), key.data(), out.data()), -3);
    EXPECT_EQ(DeliverySessionKey(1, 0, data.data(), key.data(), out.data()), -3);
    EXPECT_EQ(DeliverySessionKey(2, 1, data.data(), key.data(), out.data()), -3);
    EXPECT_EQ(out, Bytes(16, 0xEE));
}

TEST(Cipher, HexConversionsPadShortTextWithF) {
    unsigned char bytes[2];
    asc22hex("1A2", 2, bytes);
    EXPECT_EQ(ToHex(bytes, 2), "1A2F");
    char text[5];
    hex22asc(bytes, 2, text);
    EXPECT_STREQ(text, "1A2F");
}

}  // namespace
