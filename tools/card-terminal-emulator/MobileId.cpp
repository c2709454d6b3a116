/*
 * Answers the mobile ID commands of the terminal with fixed test data. MobileIdCommand() checks
 * the length of the request, then builds the reply from the MId helpers, whose values do not
 * change between calls, so a test can compute the expected bytes with the same functions. Replies
 * are plain concatenations without tags, so the order of the Put calls is the format.
 */
#include "MobileId.h"

#include <cstring>

namespace vexo_card_emu {
namespace {

Bytes Fill(size_t n, uint8_t v) { return Bytes(n, v); }

void Put(Bytes& out, const Bytes& b) { out.insert(out.end(), b.begin(), b.end()); }
void Put16(Bytes& out, size_t n) {
    out.push_back(uint8_t(n >> 8));
    out.push_back(uint8_t(n));
}

/* RemainAuthNum, SamId22 and the 16 bytes that no caller reads. */
Bytes CheckHead() {
    // The head is 1 + 22 + 16 = 39 bytes long, the same for the five check commands.
    Bytes r = {kMIdRemainAuthNum};
    Put(r, Bytes(kMIdSamId22, kMIdSamId22 + 22));
    Put(r, Fill(16, 0));
    return r;
}

void PutCheckData(Bytes& r, const Bytes& random16) {
    const Bytes check = MIdCheckData(random16);
    // Check data of a 16-byte random number is 32 bytes, so the length goes out as 00 20.
    Put16(r, check.size());
    Put(r, check);
}

/* Hash32, Sign64, the photo and the fingerprint with their lengths. */
void PutPhotoFingerprint(Bytes& r, const Bytes& photo) {
    const Bytes fp = IdFingerprint();
    Put(r, MIdHash());
    Put(r, MIdSign());
    // Both lengths come before both contents, so a reader needs the two of them to find the
    // fingerprint.
    Put16(r, photo.size());
    Put16(r, fp.size());
    Put(r, photo);
    Put(r, fp);
}

/* One match byte per code: 1 when it is the card's code. */
Bytes MatchCodes(const Bytes& data, size_t shortCount, size_t longCount) {
    // The codes start at byte 18, behind the random number and the two counts, short ones first.
    // With two short codes and one long code the long one starts at 18 + 32 = 50. Nothing is
    // checked here: the caller must have matched the data size to the counts.
    Bytes match;
    for (size_t i = 0; i < shortCount; ++i)
        match.push_back(std::memcmp(data.data() + 18 + 16 * i, MIdShortCode().data(), 16) == 0);
    for (size_t i = 0; i < longCount; ++i)
        match.push_back(std::memcmp(data.data() + 18 + 16 * shortCount + 64 * i, MIdLongCode().data(), 64) == 0);
    return match;
}

}  // namespace

Bytes MIdCertificate() {
    Bytes b(256);
    // As 5 is odd, the 256 bytes take each value once, beginning 07 0C 11.
    for (size_t i = 0; i < b.size(); ++i) b[i] = uint8_t((i * 5 + 7) & 0xFF);
    return b;
}
Bytes MIdSecondCert() { return Fill(64, 0x21); }
Bytes MIdEncryptCert() { return Fill(48, 0x32); }
Bytes MIdSignCert() { return Fill(32, 0x43); }
Bytes MIdAuthRequest() {
    Bytes b(56);
    for (size_t i = 0; i < b.size(); ++i) b[i] = uint8_t(i + 0x40);
    return b;
}
Bytes MIdBeginAndValidTerm() {
    Bytes b = {'2', '0', '2', '0', '0', '1', '0', '1', '2', '0', '4', '0', '0', '1', '0', '1'};
    b.resize(32, ' ');
    return b;
}
Bytes MIdShortCode() { return Fill(16, 0x5A); }
Bytes MIdLongCode() { return Fill(64, 0x6B); }
Bytes MIdHash() { return Fill(32, 0xAB); }
Bytes MIdSign() { return Fill(64, 0xCD); }

Bytes MIdCheckData(const Bytes& random16) {
    Bytes b = random16;
    const Bytes term = MIdBeginAndValidTerm();
    // Takes only the 16 date digits and leaves out the spaces that fill the term to 32 bytes.
    b.insert(b.end(), term.begin(), term.begin() + 16);
    return b;
}

// The return value says only whether the command is known. A wrong length still returns true, with
// kBadLength in status and an empty reply.
bool MobileIdCommand(uint16_t command, const Bytes& data, const Bytes& photo, uint8_t* status, Bytes* reply) {
    *status = kOk;
    reply->clear();
    Bytes& r = *reply;
    switch (command) {
    case 0x2B03: r = MIdCertificate(); return true;
    case 0x2B04: case 0x2B05:
        if (data.empty()) *status = kBadLength;
        return true;
    case 0x2B06:
        r = {0x01};
        Put16(r, kMIdRemainNum);
        Put(r, Bytes(kMIdEnableTime, kMIdEnableTime + 14));
        Put(r, Bytes(kMIdDisableTime, kMIdDisableTime + 14));
        // The three lengths stand together ahead of the three certificates.
        Put16(r, MIdSecondCert().size());
        Put16(r, MIdEncryptCert().size());
        Put16(r, MIdSignCert().size());
        Put(r, MIdSecondCert());
        Put(r, MIdEncryptCert());
        Put(r, MIdSignCert());
        return true;
    case 0x2B07: r = MIdAuthRequest(); return true;
    case 0x2B08:
        if (data.size() != 89) *status = kBadLength;
        return true;
    case 0x1320: case 0x1321: {
        if (data.size() != 16) {
            *status = kBadLength;
            return true;
        }
        r = CheckHead();
        Put(r, MIdBeginAndValidTerm());
        Put(r, MIdShortCode());
        PutCheckData(r, data);
        // The even command of each pair ends with the signature, the odd one with hash, signature,
        // photo and fingerprint.
        if (command == 0x1320) Put(r, MIdSign());
        else PutPhotoFingerprint(r, photo);
        return true;
    }
    case 0x1322: case 0x1323: {
        // The counts are read only when their bytes exist; one short and one long code need 18 +
        // 16 + 64 = 98 bytes.
        const size_t s = data.size() >= 18 ? data[16] : 0, l = data.size() >= 18 ? data[17] : 0;
        if (data.size() < 18 || data.size() != 18 + 16 * s + 64 * l) {
            *status = kBadLength;
            return true;
        }
        r = CheckHead();
        Put(r, MIdBeginAndValidTerm());
        const Bytes match = MatchCodes(data, s, l);
        r.push_back(uint8_t(match.size()));
        Put(r, match);
        PutCheckData(r, Bytes(data.begin(), data.begin() + 16));
        if (command == 0x1322) Put(r, MIdSign());
        else PutPhotoFingerprint(r, photo);
        return true;
    }
    case 0x1324: {
        if (data.size() < 17) {
            *status = kBadLength;
            return true;
        }
        r = CheckHead();
        // Sends back byte 16 and whatever follows it; a request of exactly 17 bytes has nothing to
        // follow.
        r.push_back(data[16]);
        r.insert(r.end(), data.begin() + 17, data.end());
        r.push_back(kMIdPropertyMatches);
        PutCheckData(r, Bytes(data.begin(), data.begin() + 16));
        Put(r, MIdSign());
        return true;
    }
    default: return false;
    }
}

}  // namespace vexo_card_emu
