/* Digest and text helpers for callers: CRC-16, MD5 with its RFC 1321 steps,
 * the short-input digests, hex text, and file size and read. */
#include <cstdio>
#include <cstring>

#include "Exports.h"
#include "FqxRarod.h"

namespace {

/* The table of the CRC polynomial 0x1021, most significant bit first. */
struct CrcTable {
    unsigned short entries[256];
};
constexpr CrcTable MakeCrcTable() {
    CrcTable t{};
    for (int i = 0; i < 256; ++i) {
        unsigned crc = static_cast<unsigned>(i) << 8;
        for (int b = 0; b < 8; ++b) crc = crc & 0x8000 ? (crc << 1) ^ 0x1021 : crc << 1;
        t.entries[i] = static_cast<unsigned short>(crc);
    }
    return t;
}
constexpr CrcTable kCrc = MakeCrcTable();

/* The XOR byte of the short-input digests; obfuscation only. */
constexpr unsigned char kDigestXor = 0x5C;
/* Bytes of a short input the digests take; the work buffer holds 20. */
constexpr int kDigestInput = 10;
constexpr int kWorkSize = 20;

uint32_t Rotate(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

}  // namespace

extern "C" {

const unsigned short ccitt_16Table[256] = {
#define ROW(i) kCrc.entries[i], kCrc.entries[i + 1], kCrc.entries[i + 2], kCrc.entries[i + 3]
    ROW(0),   ROW(4),   ROW(8),   ROW(12),  ROW(16),  ROW(20),  ROW(24),  ROW(28),  ROW(32),  ROW(36),  ROW(40),
    ROW(44),  ROW(48),  ROW(52),  ROW(56),  ROW(60),  ROW(64),  ROW(68),  ROW(72),  ROW(76),  ROW(80),  ROW(84),
    ROW(88),  ROW(92),  ROW(96),  ROW(100), ROW(104), ROW(108), ROW(112), ROW(116), ROW(120), ROW(124), ROW(128),
    ROW(132), ROW(136), ROW(140), ROW(144), ROW(148), ROW(152), ROW(156), ROW(160), ROW(164), ROW(168), ROW(172),
    ROW(176), ROW(180), ROW(184), ROW(188), ROW(192), ROW(196), ROW(200), ROW(204), ROW(208), ROW(212), ROW(216),
    ROW(220), ROW(224), ROW(228), ROW(232), ROW(236), ROW(240), ROW(244), ROW(248), ROW(252),
#undef ROW
};
FQX_EXPORT unsigned char PADDING[64] = {0x80};
FQX_EXPORT unsigned char Md5Buffer[32];
FQX_EXPORT char BcdString[40];

/* CRC-16/XMODEM (initial 0, no reflection, no final XOR), bytes swapped. */
FQX_EXPORT unsigned short CRC16(const unsigned char* bytes, unsigned short count) {
    unsigned short crc = 0;
    for (unsigned i = 0; i < count; ++i)
        crc = static_cast<unsigned short>((crc << 8) ^ ccitt_16Table[((crc >> 8) ^ bytes[i]) & 0xFF]);
    return static_cast<unsigned short>((crc << 8) | (crc >> 8));
}

FQX_EXPORT void MD5_memcpy(unsigned char* output, const unsigned char* input, unsigned int length) {
    for (unsigned i = 0; i < length; ++i) output[i] = input[i];
}

FQX_EXPORT void MD5_memset(unsigned char* output, int value, unsigned int length) {
    for (unsigned i = 0; i < length; ++i) output[i] = static_cast<unsigned char>(value);
}

/* 32-bit words to little-endian bytes; length in bytes, a multiple of 4. */
FQX_EXPORT void Encode(unsigned char* output, const uint32_t* input, unsigned int length) {
    for (unsigned i = 0, j = 0; j < length; ++i, j += 4)
        for (int k = 0; k < 4; ++k) output[j + k] = static_cast<unsigned char>(input[i] >> (8 * k));
}

FQX_EXPORT void Decode(uint32_t* output, const unsigned char* input, unsigned int length) {
    for (unsigned i = 0, j = 0; j < length; ++i, j += 4)
        output[i] = uint32_t{input[j]} | uint32_t{input[j + 1]} << 8 | uint32_t{input[j + 2]} << 16 |
                    uint32_t{input[j + 3]} << 24;
}

FQX_EXPORT void MD5Init(MD5_CTX* context) {
    context->count[0] = context->count[1] = 0;
    context->state[0] = 0x67452301;
    context->state[1] = 0xefcdab89;
    context->state[2] = 0x98badcfe;
    context->state[3] = 0x10325476;
}

/* The four rounds of 16 steps over one 64-byte block. */
FQX_EXPORT void MD5Transform(uint32_t state[4], const unsigned char block[64]) {
    static const int kShift[4][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};
    /* T[i] = floor(2^32 x |sin(i + 1)|). */
    static const uint32_t kT[64] = {
        0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
        0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
        0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
        0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
        0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
        0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
        0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
        0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};
    uint32_t x[16];
    Decode(x, block, 64);
    uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    for (int i = 0; i < 64; ++i) {
        const int round = i / 16;
        uint32_t f;
        int k;
        switch (round) {
        case 0: f = (b & c) | (~b & d); k = i; break;
        case 1: f = (b & d) | (c & ~d); k = (5 * i + 1) % 16; break;
        case 2: f = b ^ c ^ d; k = (3 * i + 5) % 16; break;
        default: f = c ^ (b | ~d); k = (7 * i) % 16; break;
        }
        const uint32_t next = b + Rotate(a + f + x[k] + kT[i], kShift[round][i % 4]);
        a = d;
        d = c;
        c = b;
        b = next;
    }
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
    MD5_memset(reinterpret_cast<unsigned char*>(x), 0, sizeof x);
}

FQX_EXPORT void MD5Update(MD5_CTX* context, const unsigned char* input, unsigned int length) {
    unsigned index = (context->count[0] >> 3) & 0x3F;
    if ((context->count[0] += length << 3) < (length << 3)) ++context->count[1];
    context->count[1] += length >> 29;
    const unsigned part = 64 - index;
    unsigned i = 0;
    if (length >= part) {
        MD5_memcpy(&context->buffer[index], input, part);
        MD5Transform(context->state, context->buffer);
        for (i = part; i + 63 < length; i += 64) MD5Transform(context->state, &input[i]);
        index = 0;
    }
    MD5_memcpy(&context->buffer[index], &input[i], length - i);
}

/* Pads to 56 bytes modulo 64, appends the bit count, writes the digest and
 * wipes the context. */
FQX_EXPORT void MD5Final(unsigned char digest[16], MD5_CTX* context) {
    unsigned char bits[8];
    Encode(bits, context->count, 8);
    const unsigned index = (context->count[0] >> 3) & 0x3F;
    const unsigned pad = index < 56 ? 56 - index : 120 - index;
    MD5Update(context, PADDING, pad);
    MD5Update(context, bits, 8);
    Encode(digest, context->state, 16);
    MD5_memset(reinterpret_cast<unsigned char*>(context), 0, sizeof *context);
}

/* The digest in bytes 0 to 15, then a zero at byte count, also inside the
 * digest: callers take the result as it stands (Encrypt's ends at byte 10).
 * A count past the buffer writes no zero. */
FQX_EXPORT unsigned char* Md5String(const unsigned char* bytes, int count) {
    MD5_CTX context;
    MD5Init(&context);
    MD5Update(&context, bytes, count > 0 ? static_cast<unsigned>(count) : 0);
    MD5Final(Md5Buffer, &context);
    if (count >= 0 && count < static_cast<int>(sizeof Md5Buffer)) Md5Buffer[count] = 0;
    return Md5Buffer;
}

/* Obfuscation of a short text, not a password hash: the text XORed with a
 * fixed byte (a byte that turns into zero ends the pass), then the digest of
 * the first 10 bytes. Texts of 20 characters or more are cut to 19. */
FQX_EXPORT unsigned char* Encrypt(const char* text) {
    unsigned char work[kWorkSize] = {};
    const size_t length = std::strlen(text);
    std::memcpy(work, text, length < kWorkSize ? length : kWorkSize - 1);
    for (size_t i = 0; i < std::strlen(reinterpret_cast<const char*>(work)); ++i) work[i] ^= kDigestXor;
    return Md5String(work, kDigestInput);
}

FQX_EXPORT unsigned char* Encrypt1(const unsigned char* bytes, int count) {
    unsigned char work[kWorkSize] = {};
    const int n = count < 0 ? 0 : count > kWorkSize ? kWorkSize : count;
    std::memcpy(work, bytes, static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) work[i] ^= kDigestXor;
    return Md5String(work, kDigestInput);
}

FQX_EXPORT char BinToTxt(int value) { return "0123456789abcdef"[value & 0xF]; }

/* Lower-case hex; at most 19 bytes fit the buffer, more are left out. */
FQX_EXPORT char* HexToBcd(const unsigned char* bytes, int count) {
    const int n = count < 0 ? 0 : count > 19 ? 19 : count;
    for (int i = 0; i < n; ++i) {
        BcdString[2 * i] = BinToTxt(bytes[i] >> 4);
        BcdString[2 * i + 1] = BinToTxt(bytes[i]);
    }
    BcdString[2 * n] = '\0';
    return BcdString;
}

FQX_EXPORT unsigned int GetFileSize(const char* path) {
    FILE* f = std::fopen(path, "rb");
    if (!f) return 0;
    long size = -1;
    if (std::fseek(f, 0, SEEK_END) == 0) size = std::ftell(f);
    std::fclose(f);
    return size < 0 ? 0 : static_cast<unsigned int>(size);
}

FQX_EXPORT int ReadFile(const char* path, void* buffer, int count, long offset) {
    FILE* f = std::fopen(path, "rb");
    if (!f) return 0;
    bool ok = count >= 0 && std::fseek(f, offset, SEEK_SET) == 0 &&
              std::fread(buffer, 1, static_cast<size_t>(count), f) == static_cast<size_t>(count);
    std::fclose(f);
    return ok ? 1 : 0;
}

}  // extern "C"
