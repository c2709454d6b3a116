/* DES after FIPS 46-3, on arrays of one bit per byte, and the modes built on
 * it. Tables hold the standard's 1-based bit positions. */
#include "Encrypt.h"

#include "WriteLog.h"

#include <cstring>

namespace {

typedef unsigned char Bit;

const unsigned char kIP[64] = {
    58, 50, 42, 34, 26, 18, 10, 2, 60, 52, 44, 36, 28, 20, 12, 4,
    62, 54, 46, 38, 30, 22, 14, 6, 64, 56, 48, 40, 32, 24, 16, 8,
    57, 49, 41, 33, 25, 17, 9,  1, 59, 51, 43, 35, 27, 19, 11, 3,
    61, 53, 45, 37, 29, 21, 13, 5, 63, 55, 47, 39, 31, 23, 15, 7};
const unsigned char kIPInverse[64] = {
    40, 8, 48, 16, 56, 24, 64, 32, 39, 7, 47, 15, 55, 23, 63, 31,
    38, 6, 46, 14, 54, 22, 62, 30, 37, 5, 45, 13, 53, 21, 61, 29,
    36, 4, 44, 12, 52, 20, 60, 28, 35, 3, 43, 11, 51, 19, 59, 27,
    34, 2, 42, 10, 50, 18, 58, 26, 33, 1, 41, 9,  49, 17, 57, 25};
const unsigned char kE[48] = {
    32, 1,  2,  3,  4,  5,  4,  5,  6,  7,  8,  9,  8,  9,  10, 11,
    12, 13, 12, 13, 14, 15, 16, 17, 16, 17, 18, 19, 20, 21, 20, 21,
    22, 23, 24, 25, 24, 25, 26, 27, 28, 29, 28, 29, 30, 31, 32, 1};
const unsigned char kP[32] = {
    16, 7, 20, 21, 29, 12, 28, 17, 1,  15, 23, 26, 5,  18, 31, 10,
    2,  8, 24, 14, 32, 27, 3,  9,  19, 13, 30, 6,  22, 11, 4,  25};
const unsigned char kPC1[56] = {
    57, 49, 41, 33, 25, 17, 9,  1,  58, 50, 42, 34, 26, 18,
    10, 2,  59, 51, 43, 35, 27, 19, 11, 3,  60, 52, 44, 36,
    63, 55, 47, 39, 31, 23, 15, 7,  62, 54, 46, 38, 30, 22,
    14, 6,  61, 53, 45, 37, 29, 21, 13, 5,  28, 20, 12, 4};
const unsigned char kPC2[48] = {
    14, 17, 11, 24, 1,  5,  3,  28, 15, 6,  21, 10,
    23, 19, 12, 4,  26, 8,  16, 7,  27, 20, 13, 2,
    41, 52, 31, 37, 47, 55, 30, 40, 51, 45, 33, 48,
    44, 49, 39, 56, 34, 53, 46, 42, 50, 36, 29, 32};
const unsigned char kShifts[16] = {1, 1, 2, 2, 2, 2, 2, 2, 1, 2, 2, 2, 2, 2, 2, 1};
const unsigned char kSBox[8][4][16] = {
    {{14, 4, 13, 1, 2, 15, 11, 8, 3, 10, 6, 12, 5, 9, 0, 7},
     {0, 15, 7, 4, 14, 2, 13, 1, 10, 6, 12, 11, 9, 5, 3, 8},
     {4, 1, 14, 8, 13, 6, 2, 11, 15, 12, 9, 7, 3, 10, 5, 0},
     {15, 12, 8, 2, 4, 9, 1, 7, 5, 11, 3, 14, 10, 0, 6, 13}},
    {{15, 1, 8, 14, 6, 11, 3, 4, 9, 7, 2, 13, 12, 0, 5, 10},
     {3, 13, 4, 7, 15, 2, 8, 14, 12, 0, 1, 10, 6, 9, 11, 5},
     {0, 14, 7, 11, 10, 4, 13, 1, 5, 8, 12, 6, 9, 3, 2, 15},
     {13, 8, 10, 1, 3, 15, 4, 2, 11, 6, 7, 12, 0, 5, 14, 9}},
    {{10, 0, 9, 14, 6, 3, 15, 5, 1, 13, 12, 7, 11, 4, 2, 8},
     {13, 7, 0, 9, 3, 4, 6, 10, 2, 8, 5, 14, 12, 11, 15, 1},
     {13, 6, 4, 9, 8, 15, 3, 0, 11, 1, 2, 12, 5, 10, 14, 7},
     {1, 10, 13, 0, 6, 9, 8, 7, 4, 15, 14, 3, 11, 5, 2, 12}},
    {{7, 13, 14, 3, 0, 6, 9, 10, 1, 2, 8, 5, 11, 12, 4, 15},
     {13, 8, 11, 5, 6, 15, 0, 3, 4, 7, 2, 12, 1, 10, 14, 9},
     {10, 6, 9, 0, 12, 11, 7, 13, 15, 1, 3, 14, 5, 2, 8, 4},
     {3, 15, 0, 6, 10, 1, 13, 8, 9, 4, 5, 11, 12, 7, 2, 14}},
    {{2, 12, 4, 1, 7, 10, 11, 6, 8, 5, 3, 15, 13, 0, 14, 9},
     {14, 11, 2, 12, 4, 7, 13, 1, 5, 0, 15, 10, 3, 9, 8, 6},
     {4, 2, 1, 11, 10, 13, 7, 8, 15, 9, 12, 5, 6, 3, 0, 14},
     {11, 8, 12, 7, 1, 14, 2, 13, 6, 15, 0, 9, 10, 4, 5, 3}},
    {{12, 1, 10, 15, 9, 2, 6, 8, 0, 13, 3, 4, 14, 7, 5, 11},
     {10, 15, 4, 2, 7, 12, 9, 5, 6, 1, 13, 14, 0, 11, 3, 8},
     {9, 14, 15, 5, 2, 8, 12, 3, 7, 0, 4, 10, 1, 13, 11, 6},
     {4, 3, 2, 12, 9, 5, 15, 10, 11, 14, 1, 7, 6, 0, 8, 13}},
    {{4, 11, 2, 14, 15, 0, 8, 13, 3, 12, 9, 7, 5, 10, 6, 1},
     {13, 0, 11, 7, 4, 9, 1, 10, 14, 3, 5, 12, 2, 15, 8, 6},
     {1, 4, 11, 13, 12, 3, 7, 14, 10, 15, 6, 8, 0, 5, 9, 2},
     {6, 11, 13, 8, 1, 4, 10, 7, 9, 5, 0, 15, 14, 2, 3, 12}},
    {{13, 2, 8, 4, 6, 15, 11, 1, 10, 9, 3, 14, 5, 0, 12, 7},
     {1, 15, 13, 8, 10, 3, 7, 4, 12, 5, 6, 11, 0, 14, 9, 2},
     {7, 11, 4, 1, 9, 12, 14, 2, 0, 6, 10, 13, 15, 3, 5, 8},
     {2, 1, 14, 7, 4, 10, 8, 13, 15, 12, 9, 0, 3, 5, 6, 11}}};

void Char8ToBit64(const unsigned char* in, Bit* bits) {
    for (int i = 0; i < 64; ++i) bits[i] = (in[i / 8] >> (7 - i % 8)) & 1;
}

void Bit64ToChar8(const Bit* bits, unsigned char* out) {
    for (int i = 0; i < 8; ++i) {
        unsigned char b = 0;
        for (int j = 0; j < 8; ++j) b = (unsigned char)((b << 1) | bits[i * 8 + j]);
        out[i] = b;
    }
}

/* out[i] = in[table[i] - 1] for n entries; out must not alias in. */
void Permute(const Bit* in, const unsigned char* table, int n, Bit* out) {
    for (int i = 0; i < n; ++i) out[i] = in[table[i] - 1];
}

void DES_XOR(Bit* a, const Bit* b, int n) {
    for (int i = 0; i < n; ++i) a[i] ^= b[i];
}

/* Left rotation of both 28-bit halves of the 56-bit key state. */
void DES_ROL(Bit* cd, int count) {
    Bit tmp[56];
    for (int i = 0; i < 28; ++i) {
        tmp[i] = cd[(i + count) % 28];
        tmp[28 + i] = cd[28 + (i + count) % 28];
    }
    std::memcpy(cd, tmp, 56);
}

void DES_MakeSubKeys(const unsigned char* key, Bit subKeys[16][48]) {
    Bit keyBits[64], cd[56];
    Char8ToBit64(key, keyBits);
    Permute(keyBits, kPC1, 56, cd);
    for (int round = 0; round < 16; ++round) {
        DES_ROL(cd, kShifts[round]);
        Permute(cd, kPC2, 48, subKeys[round]);
    }
}

void DES_SBOX(const Bit* in48, Bit* out32) {
    for (int box = 0; box < 8; ++box) {
        const Bit* six = in48 + box * 6;
        int row = six[0] * 2 + six[5];
        int col = six[1] * 8 + six[2] * 4 + six[3] * 2 + six[4];
        int v = kSBox[box][row][col];
        for (int j = 0; j < 4; ++j) out32[box * 4 + j] = (v >> (3 - j)) & 1;
    }
}

/* f(R, K) of one round. */
void Feistel(const Bit* right, const Bit* subKey, Bit* out32) {
    Bit expanded[48], sboxed[32];
    Permute(right, kE, 48, expanded);
    DES_XOR(expanded, subKey, 48);
    DES_SBOX(expanded, sboxed);
    Permute(sboxed, kP, 32, out32);
}

void DES_Block(const unsigned char* in, const unsigned char* key, unsigned char* out, bool decrypt) {
    Bit subKeys[16][48];
    DES_MakeSubKeys(key, subKeys);
    Bit bits[64], state[64], f[32];
    Char8ToBit64(in, bits);
    Permute(bits, kIP, 64, state);
    Bit* left = state;
    Bit* right = state + 32;
    for (int round = 0; round < 16; ++round) {
        Feistel(right, subKeys[decrypt ? 15 - round : round], f);
        DES_XOR(left, f, 32);
        if (round != 15) {  // no swap after the last round
            Bit tmp[32];
            std::memcpy(tmp, left, 32);
            std::memcpy(left, right, 32);
            std::memcpy(right, tmp, 32);
        }
    }
    Permute(state, kIPInverse, 64, bits);
    Bit64ToChar8(bits, out);
}

/* Encrypts one block with single DES (mode 0, first 8 key bytes) or
 * two-key triple DES (mode 1). */
void EncryptByMode(int mode, const unsigned char* in, const unsigned char* key, unsigned char* out) {
    if (mode == 0)
        DES_Encrypt(in, key, out);
    else
        TripleDES_Encrypt(in, key, out);
}

void XorBlock(unsigned char* state, const unsigned char* block) {
    for (int j = 0; j < 8; ++j) state[j] ^= block[j];
}

/* The data are taken as ceil(len / 8) whole blocks: the caller supplies the
 * bytes that complete the last one. */
int BlockCount(int len) { return len > 0 ? (len + 7) / 8 : 0; }

}  // namespace

extern "C" {

int DES_Encrypt(const unsigned char* in, const unsigned char* key, unsigned char* out) {
    DES_Block(in, key, out, false);
    return 0;
}

int DES_Decrypt(const unsigned char* in, const unsigned char* key, unsigned char* out) {
    DES_Block(in, key, out, true);
    return 0;
}

int TripleDES_Encrypt(const unsigned char* in, const unsigned char* key, unsigned char* out) {
    unsigned char k[16], a[8], b[8];
    std::memcpy(k, key, 16);
    DES_Encrypt(in, k, a);
    DES_Decrypt(a, k + 8, b);
    DES_Encrypt(b, k, out);
    return 0;
}

int TripleDES_Decrypt(const unsigned char* in, const unsigned char* key, unsigned char* out) {
    unsigned char k[16], a[8], b[8];
    std::memcpy(k, key, 16);
    DES_Decrypt(in, k, a);
    DES_Encrypt(a, k + 8, b);
    DES_Decrypt(b, k, out);
    return 0;
}

int GenerateMAC_CBC(int mode, const unsigned char* iv, const unsigned char* data, int len,
                    const unsigned char* key, unsigned char* mac) {
    if (mode != 0 && mode != 1) return -3;
    unsigned char k[16] = {0}, state[8];
    std::memcpy(k, key, mode == 1 ? 16 : 8);
    std::memcpy(state, iv, 8);
    for (int i = 0; i < BlockCount(len); ++i) {
        XorBlock(state, data + i * 8);
        DES_Encrypt(state, k, state);
    }
    if (mode == 1) {
        DES_Decrypt(state, k + 8, state);
        DES_Encrypt(state, k, state);
    }
    std::memcpy(mac, state, 8);
    return 0;
}

int GenerateMAC_ECB(int mode, const unsigned char* iv, const unsigned char* data, int len,
                    const unsigned char* key, unsigned char* mac) {
    unsigned char state[8];
    std::memcpy(state, iv, 8);
    for (int i = 0; i < BlockCount(len); ++i) XorBlock(state, data + i * 8);
    char text[17];
    hex22asc(state, 8, text);
    if (mode != 0 && mode != 1) return -3;
    unsigned char k[16] = {0}, block[8];
    std::memcpy(k, key, mode == 1 ? 16 : 8);
    EncryptByMode(mode, reinterpret_cast<unsigned char*>(text), k, block);
    for (int j = 0; j < 8; ++j) block[j] ^= (unsigned char)text[8 + j];
    EncryptByMode(mode, block, k, mac);
    return 0;
}

int DeliverySessionKey(int mode, int levels, const unsigned char* data, const unsigned char* key,
                       unsigned char* out) {
    if ((mode != 0 && mode != 1) || levels < 1 || levels > 3) return -3;
    unsigned char current[16];
    std::memcpy(current, key, mode == 1 ? 16 : 8);
    for (int level = 0; level < levels; ++level) {
        const unsigned char* d = data + level * 8;
        if (mode == 0) {
            DES_Encrypt(d, current, current);
            continue;
        }
        unsigned char complement[8], next[16];
        for (int j = 0; j < 8; ++j) complement[j] = (unsigned char)~d[j];
        TripleDES_Encrypt(d, current, next);
        TripleDES_Encrypt(complement, current, next + 8);
        std::memcpy(current, next, 16);
    }
    std::memcpy(out, current, mode == 1 ? 16 : 8);
    return 0;
}

void hex22asc(const unsigned char* bytes, int count, char* text) { hex_to_asc(bytes, count, text); }

void asc22hex(const char* text, int count, unsigned char* bytes) { asc_to_hex(text, count, bytes); }

}  // extern "C"
