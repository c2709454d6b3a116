#include "HandshakeKeys.h"

#include <cctype>
#include <cstring>

#include "Encrypt.h"

namespace {

const unsigned char kDefaultKeys[kHandshakeKeyCount * kHandshakeKeySize] = {
    0x3A, 0x91, 0x5C, 0x07, 0xE2, 0x48, 0xB6, 0x1D, 0x6F, 0xC4, 0x23, 0x8E, 0x55, 0x0B, 0xD9, 0x72,
    0x84, 0x1F, 0xA7, 0x62, 0x3D, 0xF0, 0x19, 0xCB, 0x40, 0x96, 0x5E, 0x27, 0xB3, 0x8A, 0x0C, 0xE5,
    0xD1, 0x6B, 0x08, 0x9F, 0x74, 0x2A, 0xC6, 0x53, 0xEE, 0x31, 0x87, 0x4C, 0x1B, 0xA0, 0x65, 0xF9,
    0x2F, 0xB8, 0x43, 0xDC, 0x16, 0x7D, 0xE9, 0x80, 0x5A, 0x03, 0xCE, 0x37, 0x94, 0x6E, 0x21, 0xBA,
    0x68, 0xC3, 0x1E, 0x75, 0xAB, 0x04, 0x5F, 0x92, 0xD7, 0x3C, 0x81, 0xE6, 0x29, 0x4A, 0xF3, 0x0D,
    0x9C, 0x57, 0xE0, 0x2B, 0x86, 0xD4, 0x39, 0x61, 0x0A, 0xBF, 0x72, 0xC8, 0x15, 0xAD, 0x4E, 0x93,
    0x47, 0x0E, 0xB1, 0xFA, 0x5D, 0x26, 0x98, 0x73, 0xCC, 0x11, 0x6A, 0xE4, 0x3F, 0x82, 0xD5, 0x58,
    0xF6, 0x2C, 0x79, 0x90, 0x13, 0xAE, 0x64, 0x3B, 0x85, 0xDA, 0x07, 0x4F, 0xB2, 0x69, 0xC1, 0x1C};

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    c = (char)std::toupper((unsigned char)c);
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

/* Parses exactly 256 hexadecimal digits; false for anything else. */
bool ParseTable(const std::string& text, unsigned char* table) {
    if (text.size() != 2u * sizeof kDefaultKeys) return false;
    for (size_t i = 0; i < sizeof kDefaultKeys; ++i) {
        int hi = HexValue(text[2 * i]), lo = HexValue(text[2 * i + 1]);
        if (hi < 0 || lo < 0) return false;
        table[i] = (unsigned char)(hi * 16 + lo);
    }
    return true;
}

}  // namespace

void LoadHandshakeKeys(const std::string& settingsPath, unsigned char* table) {
    std::memcpy(table, kDefaultKeys, sizeof kDefaultKeys);
    unsigned char parsed[sizeof kDefaultKeys];
    if (ParseTable(ReadCardSetting(settingsPath, "AuthenticKeys", ""), parsed)) std::memcpy(table, parsed, sizeof parsed);
}

long HandshakeAnswer(const unsigned char* table, int KeyIndex, int Level, const unsigned char* Q0,
                     const unsigned char* Q1, const unsigned char* Q2, const unsigned char* Q3, unsigned char* Answer) {
    if (KeyIndex < 0 || KeyIndex >= kHandshakeKeyCount || Level < 1 || Level > 3) return -98;
    unsigned char derivation[24] = {0};
    std::memcpy(derivation, Q1, 8);
    if (Level >= 2) std::memcpy(derivation + 8, Q2, 8);
    if (Level >= 3) std::memcpy(derivation + 16, Q0, 8);
    unsigned char sessionKey[32] = {0};
    if (DeliverySessionKey(1, Level, derivation, table + KeyIndex * kHandshakeKeySize, sessionKey) != 0) return -97;
    TripleDES_Decrypt(Q3, sessionKey, Answer);
    return 0;
}
