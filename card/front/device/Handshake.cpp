#include "Handshake.h"

#include <cstdlib>
#include <cstring>
#include <ctime>

#include "FrontLibrary.h"
#include "HandshakeKeys.h"
#include "TelvaneBinding.h"

long FrontAuthentic(int KeyIndex, int Level, const unsigned char* Q0, const unsigned char* Q1,
                    const unsigned char* Q2, const unsigned char* Q3, unsigned char* Answer) {
    unsigned char table[kHandshakeKeyCount * kHandshakeKeySize];
    LoadHandshakeKeys(BesideLibrary(kCardSettingsFileName), table);
    return HandshakeAnswer(table, KeyIndex, Level, Q0, Q1, Q2, Q3, Answer);
}

long CheckDevice() { return 0; }

bool VerifyDll() {
    if (!telvane::pAuthentic) return false;
    std::srand(unsigned(std::time(nullptr)));
    const int keyIndex = std::rand() % 8;
    const int level = std::rand() % 3 + 1;
    unsigned char q[32];
    for (unsigned char& b : q) b = (unsigned char)(std::rand() % 256);
    unsigned char expected[8] = {0}, peer[8] = {0};
    FrontAuthentic(keyIndex, level, q, q + 8, q + 16, q + 24, expected);
    telvane::pAuthentic(keyIndex, level, q, q + 8, q + 16, q + 24, peer);
    return std::memcmp(expected, peer, 8) == 0 && CheckDevice() == 0;
}
