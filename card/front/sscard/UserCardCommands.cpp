/* The commands of the social-security user card, each built byte by byte and
 * sent with APDU on the current slot. */
#include <cstring>
#include <vector>

#include "SSSEFunction.h"

namespace ss {

namespace {

using Bytes = std::vector<unsigned char>;

/* The social-security application: "sx1.sh." and the GB18030 words 社会保障. */
const unsigned char kApplicationName[15] = {'s', 'x', '1', '.', 's', 'h', '.', 0xC9, 0xE7, 0xBB, 0xE1, 0xB1, 0xA3, 0xD5, 0xCF};

long Send(const Bytes& command, Reply& r) { return APDU(long(command.size()), command.data(), r); }

Bytes With(Bytes head, const unsigned char* data, size_t n) {
    head.insert(head.end(), data, data + n);
    return head;
}

}  // namespace

std::vector<unsigned char> PackPin(const char* pin) {
    std::string digits = pin ? pin : "";
    if (digits.size() % 2) digits += 'F';
    std::vector<unsigned char> packed(digits.size() / 2);
    if (!packed.empty()) asc2hex(digits.c_str(), int(packed.size()), packed.data());
    Wipe(&digits[0], digits.size());
    return packed;
}

long SelectFile(unsigned char df, unsigned char ef, Reply& r) {
    long result = Send(With({0x00, 0xA4, 0x04, 0x00, 0x0F}, kApplicationName, 15), r);
    if (result != 0 || !r.Ok()) return result;
    if (df != 0) {
        result = Send({0x00, 0xA4, 0x00, 0x00, 0x02, 0xDF, df}, r);
        if (result != 0 || !r.Ok()) return result;
    }
    if (ef != 0) result = Send({0x00, 0xA4, 0x02, 0x00, 0x02, 0xEF, ef}, r);
    return result;
}

long ReadRecord(unsigned char tag, unsigned char len, Reply& r) {
    if (tag == 0) return Send({0x00, 0xB2, 0x01, 0x05, 0x00}, r);
    return Send({0x00, 0xB2, tag, 0x00, (unsigned char)(len + 2)}, r);
}

long ReadNextRecord(unsigned char tag, unsigned char len, Reply& r) {
    return Send({0x00, 0xB2, tag, 0x02, (unsigned char)(len + 2)}, r);
}

long ReadRecordByNo(unsigned char record, unsigned char len, Reply& r) {
    return Send({0x00, 0xB2, record, 0x04, len}, r);
}

long ReadBinary(unsigned char p1, unsigned char p2, unsigned char le, Reply& r) {
    return Send({0x00, 0xB0, p1, p2, le}, r);
}

long UpdateRecord(unsigned char tag, unsigned char len, const unsigned char* data, Reply& r) {
    return Send(With({0x00, 0xDC, tag, 0x00, (unsigned char)(len + 2), tag, len}, data, len), r);
}

long UpdateNextRecord(unsigned char tag, unsigned char len, const unsigned char* data, Reply& r) {
    return Send(With({0x00, 0xDC, tag, 0x02, (unsigned char)(len + 2), tag, len}, data, len), r);
}

long UpdateCycleRecord(unsigned char len, const unsigned char* data, Reply& r) {
    return Send(With({0x00, 0xDC, 0x00, 0x03, len}, data, len), r);
}

long UpdateRecordByNo(unsigned char record, unsigned char len, const unsigned char* data, Reply& r) {
    return Send(With({0x00, 0xDC, record, 0x04, len}, data, len), r);
}

long UpdateBinary(unsigned char p1, unsigned char p2, unsigned char len, const unsigned char* data, Reply& r) {
    return Send(With({0x00, 0xD6, p1, p2, len}, data, len), r);
}

long GetRandom(unsigned char, Reply& r) { return Send({0x00, 0x84, 0x00, 0x00, 0x08}, r); }

long GetResponse(unsigned char le, Reply& r) { return Send({0x00, 0xC0, 0x00, 0x00, le}, r); }

long InternalAuth(const unsigned char* first, const unsigned char* second, Reply& r) {
    return Send(With(With({0x00, 0x88, 0x00, 0x00, 0x10}, second, 8), first, 8), r);
}

long ExternalAuth(unsigned char key, const unsigned char* cryptogram, const unsigned char* challenge, Reply& r) {
    return Send(With(With({0x00, 0x82, 0x00, key, 0x10}, cryptogram, 8), challenge, 8), r);
}

long VerifyPIN(const char* pin, Reply& r) {
    const long select = SelectFile(0, 0, r);
    if (select != 0 || !r.Ok()) return -1;
    Bytes packed = PackPin(pin);
    if (packed.size() < 2 || packed.size() > 8) {
        Wipe(packed.data(), packed.size());
        r.SetStatus(0x6F, 0x00);
        return -1;
    }
    Bytes command = With({0x00, 0x20, 0x00, 0x00, (unsigned char)packed.size()}, packed.data(), packed.size());
    const long result = Send(command, r);
    Wipe(packed.data(), packed.size());
    Wipe(command.data(), command.size());
    return result;
}

long ChangePIN(const char* oldPin, const char* newPin, Reply& r) {
    const size_t oldLength = oldPin ? std::strlen(oldPin) : 0, newLength = newPin ? std::strlen(newPin) : 0;
    if (oldLength < 4 || oldLength > 16 || newLength < 4 || newLength > 16) {
        r.SetStatus(0x6F, 0x00);
        return -1;
    }
    Bytes oldPacked = PackPin(oldPin), newPacked = PackPin(newPin);
    Bytes command = {0x80, 0x5E, 0x01, 0x00, (unsigned char)(oldPacked.size() + newPacked.size() + 1)};
    command = With(command, oldPacked.data(), oldPacked.size());
    command.push_back(0xFF);
    command = With(command, newPacked.data(), newPacked.size());
    Wipe(oldPacked.data(), oldPacked.size());
    Wipe(newPacked.data(), newPacked.size());
    /* A select the reader failed ends as its FF FF: -65535. */
    SelectFile(0, 0, r);
    const long result = r.Ok() ? Send(command, r) : -(long(r.Sw1()) * 256 + r.Sw2());
    Wipe(command.data(), command.size());
    return result;
}

long InitForLoad(unsigned char key, const unsigned char* amount, Reply& r) {
    unsigned char terminal[6] = {0};
    if (GetPsamInfo0016(terminal) != 0) return -1;
    return Send(With(With({0xB0, 0x28, 0x00, 0x01, 0x0B, key}, amount, 4), terminal, 6), r);
}

long CreditForLoad(const unsigned char* dateTime, const unsigned char* mac2, Reply& r) {
    Bytes command = With(With({0xB0, 0x2A, 0x00, 0x00, 0x0B}, dateTime, 7), mac2, 4);
    command.push_back(0x04);
    return Send(command, r);
}

long InitForPurchase(unsigned char key, const unsigned char* m1, const unsigned char* m2, const unsigned char* m3,
                     const unsigned char* terminal, Reply& r) {
    return Send(With(With(With(With({0xB0, 0x28, 0x01, 0x01, 0x13, key}, m1, 4), m2, 4), m3, 4), terminal, 6), r);
}

long DebitForPurchase(const unsigned char* number, const unsigned char* dateTime, const unsigned char* mac1,
                      Reply& r) {
    const long result = Send(With(With(With({0xB0, 0x2C, 0x01, 0x00, 0x0F}, number, 4), dateTime, 7), mac1, 4), r);
    return result == 0 && r.Ok() ? 0 : -1;
}

long GetCIA(Reply& r) { return Send({0xB0, 0x26, 0x00, 0x01, 0x04}, r); }
long GetSPIP(Reply& r) { return Send({0xB0, 0x26, 0x00, 0x02, 0x06}, r); }
long GetSPFP(Reply& r) { return Send({0xB0, 0x26, 0x00, 0x03, 0x06}, r); }

long GetHistoryByte(long atrlen, const unsigned char* atr, unsigned char slot, long* outlen, unsigned char* out) {
    if (slot == 1) {
        if (atrlen < 2) return 0;
        const long k = atr[1] & 0x0F;
        long end;
        switch (atr[1] >> 4) {
        case 0x2: case 0x3: case 0x6: case 0x7: end = atrlen; break;
        case 0x8: case 0x9: case 0xC: case 0xD: end = atrlen - 1; break;
        default: return 0;
        }
        if (end - k < 2) return 0;
        *outlen = k;
        std::memcpy(out, atr + end - k, size_t(k));
        return 0;
    }
    if (atrlen < 2) return 0;
    const long interface = (atr[1] & 0x10 ? 1 : 0) + (atr[1] & 0x20 ? 1 : 0) + (atr[1] & 0x40 ? 1 : 0);
    long count = long(atr[0]) - interface - 2;
    if (count < 0 || count > atrlen - 2 - interface) count = 0;
    *outlen = count;
    std::memcpy(out, atr + atrlen - count, size_t(count));
    return 0;
}

}  // namespace ss
