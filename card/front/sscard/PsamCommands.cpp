/* The PSAM commands and the routines that pair them with user-card
 * commands: the dispersion factors, key delivery with its fall-back over the
 * key levels, internal and external authentication, MAC and encryption of
 * the secured PIN commands, and the PSAM side of a purchase. Every routine
 * that switches to the PSAM switches back to the user card before it
 * returns. */
#include <cstring>
#include <string>
#include <vector>

#include "SSSEFunction.h"

namespace ss {

namespace {

using Bytes = std::vector<unsigned char>;

/* The PSAM application of an algorithm environment: "sxN.sh." and 社会保障. */
const unsigned char kPsamName[15] = {'s', 'x', '1', '.', 's', 'h', '.', 0xC9, 0xE7, 0xBB, 0xE1, 0xB1, 0xA3, 0xD5, 0xCF};

long Send(const Bytes& command, Reply& r) { return APDU(long(command.size()), command.data(), r); }

Bytes With(Bytes head, const unsigned char* data, size_t n) {
    head.insert(head.end(), data, data + n);
    return head;
}

size_t BlockSize() { return ALGORITHM_ENVIRONMENT == 1 ? 8 : 16; }

/* A random challenge of the user card in a 16-byte block: the data of the
 * card's answer (at most 8 bytes) with zeros behind it, its status word left
 * out. A refused GET CHALLENGE gives no data; the command built on the
 * challenge then carries zeros, and the card's answer to it decides. */
void Challenge(unsigned char* block) {
    ReplyArea<64> r;
    std::memset(block, 0, 16);
    GetRandom(8, r);
    std::memcpy(block, r.data, size_t(r.DataLength() < 8 ? r.DataLength() : 8));
}

/* The expected cryptogram: the ciphertext folded by XOR of its halves with
 * 16-byte blocks, the ciphertext itself with 8-byte blocks. */
void Fold(const unsigned char* cipher, unsigned char* out) {
    for (int i = 0; i < 8; ++i) out[i] = BlockSize() == 16 ? cipher[i] ^ cipher[i + 8] : cipher[i];
}

/* Selects DF01 of the PSAM and delivers the session key over challenge; 0
 * when the PSAM accepted it (r keeps its reply either way). */
long Deliver(const unsigned char* f1, const unsigned char* f2, const unsigned char* f3, unsigned char p1,
             unsigned char p2, const unsigned char* data, Reply& r) {
    ReplyArea<64> select;
    SelectPsamFile(1, 0, select);
    const long result = DeliverySessionKey(p1, p2, f1, f2, f3, data, r);
    return result == 0 && r.length > 0 && r.data[0] == 0x90 ? 0 : -1;
}

/* The data padded with 80 and zeros to whole blocks. */
Bytes Padded(const unsigned char* data, size_t length) {
    const size_t block = BlockSize();
    Bytes padded((length / block + 1) * block, 0);
    std::memcpy(padded.data(), data, length);
    padded[length] = 0x80;
    return padded;
}

}  // namespace

long SelectPsamFile(unsigned char df, unsigned char ef, Reply& r) {
    if (ALGORITHM_ENVIRONMENT < 1 || ALGORITHM_ENVIRONMENT > 3) {
        r.SetStatus(0x6A, 0x82);
        return 0;
    }
    Bytes name(kPsamName, kPsamName + 15);
    name[2] = (unsigned char)('0' + ALGORITHM_ENVIRONMENT);
    long result = Send(With({0x00, 0xA4, 0x04, 0x00, 0x0F}, name.data(), name.size()), r);
    if (result != 0 || !r.Ok()) return result;
    if (df != 0) {
        result = Send({0x00, 0xA4, 0x00, 0x00, 0x02, 0xDF, df}, r);
        if (result != 0 || !r.Ok()) return result;
    }
    if (ef != 0) result = Send({0x00, 0xA4, 0x02, 0x00, 0x02, 0x00, ef}, r);
    return result;
}

long PsamInitializeEnvironment(unsigned char environment, Reply& r) {
    return Send({0xBF, 0xEC, 0x00, 0x00, 0x01, environment}, r);
}

long DeliverySessionKey(unsigned char p1, unsigned char p2, const unsigned char* f1, const unsigned char* f2,
                        const unsigned char* f3, const unsigned char* data, Reply& r) {
    int level = p1 >> 4;
    if (level != 6 && level != 4 && level != 2) return -3;
    if (r.capacity < 3) return -3;
    const size_t block = BlockSize();
    for (;; level -= 2) {
        r.data[2] = (unsigned char)level;
        if (level == 4 && IcPsamIsSameProvince != 1) break;
        if (level == 2 && IcPsamIsSameCity != 1) break;
        const int factors = level / 2;
        Bytes command = {0xBF, 0xDE, (unsigned char)((p1 & 0x0F) | (level << 4)), p2,
                         (unsigned char)(8 * factors + block)};
        command = With(command, f1, 8);
        if (factors >= 2) command = With(command, f2, 8);
        if (factors == 3) command = With(command, f3, 8);
        command = With(command, data, block);
        const long result = Send(command, r);
        if (level == 2 || result != 0 || r.Sw1() != 0x6A || r.Sw2() != 0x88) return result;
    }
    r.SetStatus(0x88, 0x88);
    return -2;
}

long CipherData(unsigned char len, const unsigned char* data, Reply& r) {
    return Send(With({0x80, 0xFA, 0x00, 0x00, len}, data, len), r);
}

long MacCipherData(long len1, const unsigned char* data1, unsigned char len2, const unsigned char* data2, Reply& r) {
    if (len1 < 0 || len1 + len2 > 255) {
        r.SetStatus(0x6F, 0x00);
        return -1;
    }
    return Send(With(With({0x80, 0xFA, 0x05, 0x00, (unsigned char)(len1 + len2)}, data1, size_t(len1)), data2, len2), r);
}

long GetFSYZ(long atrlen, const unsigned char* atr, unsigned char* f1, unsigned char* f2, unsigned char* f3) {
    ReplyArea<256> r;
    if (SelectFile(0, 5, r) != 0 || !r.Ok()) return -1;
    if (ReadRecord(1, 16, r) != 0 || !r.Ok() || r.DataLength() < 18) return -1;
    std::string region = HexDigits(r.data + 2, 3);
    std::memcpy(f3, (region.substr(0, 2) + "0000sh").c_str(), 8);
    if (region.compare(0, 2, "33") == 0) region.replace(4, 2, "00");
    std::memcpy(f2, (region + "sx").c_str(), 8);
    unsigned char history[256] = {0};
    long count = 0;
    GetHistoryByte(atrlen, atr, IC_SLOT, &count, history);
    std::memset(f1, 0, 8);
    if (count > 5) std::memcpy(f1, history + 5, size_t(count - 5 < 8 ? count - 5 : 8));
    return 0;
}

long InternalAuthentic(const unsigned char* f1, const unsigned char* f2, const unsigned char* f3, unsigned char p1,
                       unsigned char p2) {
    unsigned char a[16], b[16];
    Challenge(a);
    Challenge(b);
    ReplyArea<256> card;
    /* The card's answer must carry its 8-byte cryptogram. */
    if (InternalAuth(a, b, card) != 0 || !card.Ok() || card.DataLength() != 8) return -2;
    SwitchToSlot(PSAM_SLOT);
    ReplyArea<256> psam;
    long result = -1;
    if (Deliver(f1, f2, f3, p1, p2, b, psam) == 0) {
        const size_t block = BlockSize();
        result = -2;
        if (CipherData((unsigned char)block, a, psam) == 0 && psam.Ok() && size_t(psam.DataLength()) >= block) {
            unsigned char expected[8];
            Fold(psam.data, expected);
            if (std::memcmp(expected, card.data, 8) == 0) result = 0;
        }
    }
    SwitchToSlot(IC_SLOT);
    return result;
}

long ExternalAuthentic(const unsigned char* f1, const unsigned char* f2, const unsigned char* f3, unsigned char,
                       unsigned char, unsigned char key, unsigned char p1, unsigned char p2, Reply& r) {
    unsigned char a[16], b[16];
    Challenge(a);
    Challenge(b);
    SwitchToSlot(PSAM_SLOT);
    ReplyArea<256> psam;
    if (Deliver(f1, f2, f3, p1, p2, b, psam) != 0) {
        r.TakeHead(psam);
        SwitchToSlot(IC_SLOT);
        return -1;
    }
    const size_t block = BlockSize();
    if (CipherData((unsigned char)block, a, psam) != 0 || !psam.Ok() || size_t(psam.DataLength()) < block) {
        r.TakeHead(psam);
        SwitchToSlot(IC_SLOT);
        return -2;
    }
    unsigned char cryptogram[8];
    Fold(psam.data, cryptogram);
    SwitchToSlot(IC_SLOT);
    return ExternalAuth(key, cryptogram, a, r);
}

namespace {

/* GetMac and GetEncryptionData: the key delivered over challenge, then the
 * padded data MACed (mac) or enciphered. */
long Secure(bool mac, const unsigned char* challenge, const unsigned char* f1, const unsigned char* f2,
            const unsigned char* f3, unsigned char p1, unsigned char p2, long ivlen, const unsigned char* iv,
            unsigned char datalen, const unsigned char* data, Reply& r) {
    const Bytes padded = Padded(data, datalen);
    unsigned char block[16] = {0};
    std::memcpy(block, challenge, 8);
    SwitchToSlot(PSAM_SLOT);
    ReplyArea<256> psam;
    if (Deliver(f1, f2, f3, p1, p2, block, psam) != 0) {
        r.TakeHead(psam);
        SwitchToSlot(IC_SLOT);
        return -1;
    }
    const long result = mac ? MacCipherData(ivlen, iv, (unsigned char)padded.size(), padded.data(), psam)
                            : CipherData((unsigned char)padded.size(), padded.data(), psam);
    SwitchToSlot(IC_SLOT);
    if (result != 0 || !psam.Ok() || (mac && psam.DataLength() < 4)) {
        r.TakeHead(psam);
        return -2;
    }
    const size_t n = mac ? 4 : size_t(psam.length);
    if (n > r.capacity) {
        r.SetStatus(0xFF, 0xFF);
        return -2;
    }
    std::memcpy(r.data, psam.data, n);
    r.length = long(n);
    return 0;
}

}  // namespace

long GetMac(long, const unsigned char* challenge, const unsigned char* f1, const unsigned char* f2,
            const unsigned char* f3, unsigned char p1, unsigned char p2, long ivlen, const unsigned char* iv,
            unsigned char datalen, const unsigned char* data, Reply& r) {
    return Secure(true, challenge, f1, f2, f3, p1, p2, ivlen, iv, datalen, data, r);
}

long GetEncryptionData(long, const unsigned char* challenge, const unsigned char* f1, const unsigned char* f2,
                       const unsigned char* f3, unsigned char p1, unsigned char p2, unsigned char datalen,
                       const unsigned char* data, Reply& r) {
    return Secure(false, challenge, f1, f2, f3, p1, p2, 0, nullptr, datalen, data, r);
}

namespace {

/* Reads n bytes of a PSAM file into reply r; the select's outcome is not
 * looked at, the read's status decides. */
long ReadPsamFile(unsigned char df, unsigned char ef, unsigned char n, Reply& r) {
    SwitchToSlot(PSAM_SLOT);
    ReplyArea<256> select;
    SelectPsamFile(df, ef, select);
    const long result = ReadBinary(0, 0, n, r);
    SwitchToSlot(IC_SLOT);
    return result;
}

}  // namespace

long GetPsamInfo0016(unsigned char* terminal) {
    ReplyArea<256> r;
    if (ReadPsamFile(0, 0x16, 6, r) != 0 || !r.Ok() || r.DataLength() < 6) return -1;
    std::memcpy(terminal, r.data, 6);
    return 0;
}

long GetPsamInfo0015(char* o1, char* o2, char* o3, char* o4, char* o5) {
    ReplyArea<256> r;
    if (ReadPsamFile(0, 0x15, 15, r) != 0 || !r.Ok() || r.DataLength() < 15) return -111;
    const struct {
        char* out;
        int at, n;
    } parts[] = {{o1, 0, 1}, {o2, 1, 10}, {o3, 11, 1}, {o4, 12, 1}, {o5, 13, 2}};
    for (const auto& p : parts)
        if (p.out) hex2asc(r.data + p.at, p.n, p.out);
    return 0;
}

long GetPsamInfo0019(unsigned char* out) {
    ReplyArea<256> r;
    ReadPsamFile(1, 0x19, 4, r);
    std::memcpy(out, r.data, size_t(r.length < 6 ? r.length : 6));
    return 0;
}

long InitSamForPurchase(unsigned char len, const unsigned char* data, Reply& r) {
    if (len != 0x24 && len != 0x2C && len != 0x34) {
        r.SetStatus(0x6F, 0x00);
        return -1;
    }
    SwitchToSlot(PSAM_SLOT);
    ReplyArea<64> select;
    SelectPsamFile(1, 0, select);
    const unsigned char zeros[16] = {0};
    ReplyArea<256> probe;
    const long delivered = DeliverySessionKey(0x48, 0x4A, zeros, zeros, zeros, zeros, probe);
    if (delivered != 0 || probe.length < 1 || probe.data[0] != 0x90) {
        r.TakeHead(probe);
        SwitchToSlot(IC_SLOT);
        return -1;
    }
    const unsigned char level = probe.data[2];
    const unsigned char lc = level == 2 ? 0x24 : level == 4 ? 0x2C : len;
    const long result = Send(With({0x80, 0x70, 0x01, 0x00, lc}, data, lc < len ? lc : len), r);
    SwitchToSlot(IC_SLOT);
    return result == 0 && r.Ok() ? 0 : -2;
}

long CreditSamForPurchase(const unsigned char* mac2, Reply& r) {
    SwitchToSlot(PSAM_SLOT);
    const long result = Send(With({0x80, 0x72, 0x00, 0x00, 0x04}, mac2, 4), r);
    SwitchToSlot(IC_SLOT);
    return result == 0 && r.Ok() ? 0 : -2;
}

long UnblockPIN(long atrlen, const unsigned char* atr, const unsigned char* mac, const unsigned char* ext, Reply& r) {
    unsigned char f1[8], f2[8], f3[8];
    if (GetFSYZ(atrlen, atr, f1, f2, f3) != 0) {
        r.SetStatus(0x6A, 0x82);
        return -1;
    }
    ReplyArea<256> step;
    if (ExternalAuthentic(f1, f2, f3, 0, 0, ext[0], ext[1], ext[2], step) != 0 || !step.Ok()) {
        r.TakeHead(step);
        return -2;
    }
    unsigned char challenge[16];
    Challenge(challenge);
    const unsigned char header[5] = {0x84, 0x24, 0x00, 0x00, 0x04};
    const unsigned char iv[16] = {0};
    if (GetMac(0, challenge, f1, f2, f3, mac[0], mac[1], long(BlockSize()), iv, 5, header, step) != 0) {
        r.TakeHead(step);
        return -3;
    }
    return Send(With(Bytes(header, header + 5), step.data, 4), r);
}

long ReloadPIN(long atrlen, const unsigned char* atr, const char* pin, const unsigned char* key,
               const unsigned char* ext, Reply& r) {
    const size_t digits = pin ? std::strlen(pin) : 0;
    if (digits < 4 || digits > 16) {
        r.SetStatus(0x6F, 0x00);
        return -1;
    }
    Bytes plain = PackPin(pin);
    plain.insert(plain.begin(), (unsigned char)plain.size());
    unsigned char f1[8], f2[8], f3[8];
    ReplyArea<256> step;
    long result = 0;
    if (GetFSYZ(atrlen, atr, f1, f2, f3) != 0) {
        r.SetStatus(0x6A, 0x82);
        result = -1;
    } else if (ExternalAuthentic(f1, f2, f3, 0, 0, ext[0], ext[1], ext[2], step) != 0 || !step.Ok()) {
        r.TakeHead(step);
        result = -2;
    }
    unsigned char challenge[16];
    if (result == 0) Challenge(challenge);
    if (result == 0 && (GetEncryptionData(0, challenge, f1, f2, f3, key[0], key[1], (unsigned char)plain.size(),
                                          plain.data(), step) != 0 ||
                        !step.Ok())) {
        r.TakeHead(step);
        result = -3;
    }
    Wipe(plain.data(), plain.size());
    if (result != 0) return result;
    const Bytes cipher(step.data, step.data + step.DataLength());
    Wipe(step.data, step.capacity);
    const unsigned char lc = (unsigned char)(cipher.size() + 4);
    Bytes macInput = With({0x84, 0x24, 0x00, 0x01, lc}, cipher.data(), cipher.size());
    const unsigned char iv[16] = {0};
    if (GetMac(0, challenge, f1, f2, f3, key[0], key[1], long(BlockSize()), iv, (unsigned char)macInput.size(),
               macInput.data(), step) != 0) {
        r.TakeHead(step);
        return -4;
    }
    return Send(With(macInput, step.data, 4), r);
}

}  // namespace ss
