/*
 * Simulates a social-security card and the PSAM that works with it, both driven by APDUs and
 * answering with data and a two-byte status word. SsCard::Apdu handles GET RESPONSE and chaining
 * and passes other commands to Answer, which dispatches to the handlers; these work on the
 * selected folder and file, the PIN state and the authenticated keys. On the PSAM, an application
 * must be selected before a session key can be derived. A purchase runs through both: the card's
 * initialisation, the PSAM's MAC1, the card's debit with MAC2, and the PSAM's check of MAC2.
 */
#include "SsCard.h"

#include <algorithm>
#include <cstring>

namespace vexo_card_emu {

using namespace sskeys;

namespace {

constexpr uint16_t kOkSw = 0x9000;
/* The purchase: its transaction kind, and the version of the purse key,
 * which the card announces and the PSAM's input names again. */
constexpr uint8_t kPurchaseKind = 0x32;
constexpr uint8_t kPurchaseKeyVersion = 0x01;
const Bytes kApplicationName = {'s', 'x', '1', '.', 's', 'h', '.', 0xC9, 0xE7, 0xBB, 0xE1, 0xB1, 0xA3, 0xD5, 0xCF};

Bytes Sw(uint16_t sw) { return {uint8_t(sw >> 8), uint8_t(sw)}; }

Bytes WithSw(Bytes data, uint16_t sw = kOkSw) {
    data.push_back(uint8_t(sw >> 8));
    data.push_back(uint8_t(sw));
    return data;
}

// The length is a single byte, so a value may have at most 255 bytes for the record to stay
// readable.
Bytes Tlv(uint8_t tag, const Bytes& value) {
    Bytes r = {tag, uint8_t(value.size())};
    r.insert(r.end(), value.begin(), value.end());
    return r;
}

// A short text is filled with zero bytes and a long one cut, so the field has n bytes in either
// case.
Bytes Text(const std::string& s, size_t n) {
    Bytes b(n, 0);
    std::copy_n(s.begin(), std::min(n, s.size()), b.begin());
    return b;
}

/* Decimal digits two to a byte, padded with F. */
Bytes Packed(const std::string& digits, size_t n) {
    // The resize pads or cuts: "100" in three bytes becomes "100FFF", that is 10 0F FF.
    std::string d = digits;
    d.resize(2 * n, 'F');
    return FromHex(d);
}

Bytes Concat(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Reads four bytes, highest first, and so needs four readable bytes at p; Four is its inverse.
uint32_t Number(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }

Bytes Four(uint32_t v) { return {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)}; }

}  // namespace

// The region's bytes come first, then 13 fixed ones, and the result is cut or zero-filled to 16. A
// region of six hex digits gives three bytes and fills it exactly.
Bytes SsIdentificationCode(const SsSetup& s) {
    Bytes code = FromHex(s.region);
    const Bytes rest = {0xD1, 0x56, 0x00, 0x00, 0x05, 0x01, 0x00, 0x00, 0x00, 0x01, 0x23, 0x45, 0x67};
    code.insert(code.end(), rest.begin(), rest.end());
    code.resize(16, 0);
    return code;
}

// These 13 bytes are the historical bytes of both Atr and Ats, and they also enter the key factors
// through Dispersion. Changing them therefore changes the card's derived keys; changing their
// number also requires new length values in Atr and Ats.
Bytes SsHistory() { return {0x86, 0x53, 0x53, 0x01, 0x02, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88}; }

// The low half of 6D announces the 13 historical bytes that follow the interface bytes.
Bytes SsCard::Atr() { return Concat({0x3B, 0x6D, 0x00, 0x00}, SsHistory()); }

// The leading 12 is the length of the whole ATS, itself included: 5 + 13 = 18 bytes.
Bytes SsCard::Ats() { return Concat({0x12, 0x78, 0x80, 0x70, 0x02}, SsHistory()); }

// Builds the file system from the layout of the card version, then fills in the holder's data. An
// empty version counts as '2', and one other than '1' or '3' also gets the layout of '2'.
SsCard::SsCard(const SsSetup& setup)
    : setup_(setup), pin_(setup.pin), tries_(setup.pinTries), balance_(setup.balance), counter_(setup.counter) {
    const char version = setup.version.empty() ? '2' : setup.version[0];
    for (const FileLayout& l : SsFiles(version == '1' || version == '3' ? version : '2')) {
        File f{l, {}, {}};
        if (l.kind == Kind::Binary) f.binary.assign(size_t(l.size), 0);
        files_[{l.df, l.ef}] = f;
        // A file's key is registered only where its access mode uses one, under the file's own
        // folder. ExternalAuthenticate looks it up there, so a key number without such an entry is
        // answered with 6A88.
        if (l.readMode >= 2 && l.readMode <= 4) keys_[{l.df, l.readKey.id}] = {l.readKey.usage, l.readKey.index};
        if (l.writeMode == 2 || l.writeMode == 4) keys_[{l.df, l.writeKey.id}] = {l.writeKey.usage, l.writeKey.index};
    }
    // The PIN key belongs to the root folder and is named by no file layout; SecuredPin depends on
    // its being authenticated there.
    keys_[{0, 0x06}] = kPinKey;
    auto& ef05 = files_[{0, 5}].records;
    Bytes idCode = SsIdentificationCode(setup);
    // The setup can only shorten the code: a length above 16 leaves it as it is.
    idCode.resize(std::min(idCode.size(), setup.idCodeLength));
    ef05 = {Tlv(0x01, idCode), Tlv(0x02, Text("1", 1)), Tlv(0x03, Text(setup.version, 4)),
            Tlv(0x04, Packed("123456789012", 12)), Tlv(0x05, Packed(setup.issue, 4)), Tlv(0x06, Packed(setup.expiry, 4)),
            Tlv(0x07, Text(setup.cardNumber, 9))};
    auto& ef06 = files_[{0, 6}].records;
    ef06 = {Tlv(0x08, Text(setup.ssn, 18)), Tlv(0x09, Text(setup.name, 30))};
    if (version != '1') ef06.push_back(Tlv(0x4E, Text(setup.nameMore, 20)));
    for (const Bytes& r : {Tlv(0x0A, Text(setup.gender, 1)), Tlv(0x0B, {setup.nation}), Tlv(0x0C, Packed("100", 3)),
                           Tlv(0x0D, Packed("1234", 4))})
        ef06.push_back(r);
    // Records from the setup go behind the built-in ones. As a read by tag returns the first
    // match, an added record that repeats a built-in tag is reached by number or by reading all,
    // not by its tag.
    for (auto& [key, file] : files_)
        if (setup.records.count(file.layout.name)) {
            for (const Bytes& r : setup.records.at(file.layout.name)) file.records.push_back(r);
        }
}

// Ends the session but not the card's memory: PIN, remaining tries, balance, counter and file
// contents survive. Two wrong PINs before a power cycle still count after it. The random sequence
// runs on too, so challenges do not start over.
void SsCard::PowerOn() {
    powered_ = true;
    application_ = pinVerified_ = false;
    df_ = ef_ = 0;
    authenticated_.clear();
    challenge_.clear();
    previous_.clear();
    purchase_.reset();
    pending_.clear();
}

// Lists the purchase journal with the newest entry first, the order in which Debit inserts.
std::vector<Bytes> SsCard::transactions() const {
    const auto it = files_.find({4, 8});
    return it == files_.end() ? std::vector<Bytes>{} : it->second.records;
}

sskeys::Factors SsCard::Dispersion() const { return CardFactors(setup_.region, SsHistory()); }

// Null until the application and then a file have been selected; file number 0 stands for no
// selection. Callers must test the result before use.
SsCard::File* SsCard::Current() {
    const auto it = files_.find({df_, ef_});
    return application_ && ef_ && it != files_.end() ? &it->second : nullptr;
}

std::optional<KeyRef> SsCard::KeyOf(uint8_t df, uint8_t key) const {
    const auto it = keys_.find({df, key});
    if (it == keys_.end()) return std::nullopt;
    return it->second;
}

bool SsCard::CanRead(const File& f) const {
    // The right is looked up under the file's own folder, so the same key number authenticated in
    // another folder does not count.
    const bool key = Authenticated(f.layout.df, f.layout.readKey.id);
    switch (f.layout.readMode) {
    case 0: return true;
    case 1: return pinVerified_;
    case 2: return key;
    case 3: return pinVerified_ || key;
    case 4: return pinVerified_ && key;
    default: return false;
    }
}

// Mode 255 forbids writing and modes 2 and 4 need the write key; the other modes leave the file
// open to writing, without a PIN.
bool SsCard::CanWrite(const File& f) const {
    if (f.layout.writeMode == 255) return false;
    if (f.layout.writeMode == 2 || f.layout.writeMode == 4) return Authenticated(f.layout.df, f.layout.writeKey.id);
    return true;
}

// Fits an answer to the length asked for. A 20-byte answer asked with Le 00 gives 6C14, and the
// caller repeats the command with Le 14. With wrongLe set, other mismatches are refused in the
// same way; without it, a smaller Le cuts the data and a larger one returns what there is.
Bytes SsCard::WithLe(Bytes data, size_t le) {
    /* Le 00 asks for up to 256 bytes: a longer answer, whose length 6C xx
     * cannot name, leaves its first 256 bytes with 61 xx and the rest by
     * GET RESPONSE. */
    if (le == 0 && data.size() > 256) {
        // The rest is stored with its final status word behind it. The code that reads pending_
        // relies on this and takes two bytes off its size to get the data left.
        pending_ = WithSw(Bytes(data.begin() + 256, data.end()));
        data.resize(256);
        return WithSw(data, MoreToCome());
    }
    if (le == 0 || (setup_.wrongLe && le != data.size())) return Sw(uint16_t(0x6C00 | (data.size() & 0xFF)));
    if (data.size() > le) data.resize(le);
    return WithSw(data);
}

// Needs a pending_ that ends in a status word, or the subtraction would wrap around. The part
// announced is limited by chainPart, or by 256 when that is not set: 300 bytes left give 6100,
// which stands for 256, and 44 left give 612C.
uint16_t SsCard::MoreToCome() const {
    const size_t rest = pending_.size() - 2;
    const size_t part = setup_.chainPart > 0 ? std::min<size_t>(rest, size_t(setup_.chainPart)) : std::min<size_t>(rest, 256);
    return uint16_t(0x6100 | (part & 0xFF));
}

Bytes SsCard::Apdu(const Bytes& apdu) {
    if (apdu.size() >= 5 && apdu[0] == 0x00 && apdu[1] == 0xC0) {
        if (pending_.empty()) return Sw(0x6F00);
        // A length byte of 00 asks for 256 bytes, and a request beyond the remaining data is
        // shortened to it.
        const size_t n = std::min<size_t>(apdu[4] ? apdu[4] : 256, pending_.size() - 2);
        Bytes part(pending_.begin(), pending_.begin() + long(n));
        pending_.erase(pending_.begin(), pending_.begin() + long(n));
        // More than two bytes means that data is left beside the status word, so another 61 xx
        // follows. Otherwise the stored status closes the answer.
        if (pending_.size() > 2) {
            part = WithSw(part, MoreToCome());
        } else {
            part.insert(part.end(), pending_.begin(), pending_.end());
            pending_.clear();
        }
        return part;
    }
    // A command other than GET RESPONSE gives up what was left of the previous answer.
    pending_.clear();
    Bytes answer = Answer(apdu);
    /* As a T=0 card does, a command that carries data (case 4) has its
     * answer's data fetched by GET RESPONSE. */
    if (setup_.chainPart > 0 && apdu.size() > 5 && answer.size() > 2) {
        pending_ = answer;
        return Sw(uint16_t(0x6100 | std::min<size_t>(answer.size() - 2, size_t(setup_.chainPart))));
    }
    return answer;
}

// Checks power and length, splits the command and passes it on. A fifth byte is Le when it is the
// last one and Lc when data follows; as the length must then be exactly 5 + Lc, a command with
// both data and a trailing Le gets 6700.
Bytes SsCard::Answer(const Bytes& apdu) {
    if (!powered_) return Sw(0x6F00);
    if (apdu.size() < 4) return Sw(0x6700);
    const uint8_t cla = apdu[0], ins = apdu[1], p1 = apdu[2], p2 = apdu[3];
    const size_t lc = apdu.size() > 5 ? apdu[4] : 0;
    if (apdu.size() > 5 && apdu.size() != 5 + lc) return Sw(0x6700);
    const Bytes data = apdu.size() > 5 ? Bytes(apdu.begin() + 5, apdu.end()) : Bytes{};
    const size_t le = apdu.size() == 5 ? apdu[4] : 0;
    const uint16_t command = uint16_t(cla << 8 | ins);
    switch (command) {
    case 0x00A4: return Select(p1, data);
    case 0x00B2: return ReadRecord(p1, p2, le);
    case 0x00DC: return UpdateRecord(p1, p2, data);
    case 0x00B0: return ReadBinary(size_t(p1) << 8 | p2, le);
    case 0x00D6: return UpdateBinary(size_t(p1) << 8 | p2, data);
    case 0x0084: {
        Bytes c(8);
        for (auto& b : c) {
            nextRandom_ = nextRandom_ * 1103515245u + 12345u;
            b = uint8_t(nextRandom_ >> 16);
        }
        // External authentication needs two challenges in a row: after the second request
        // previous_ holds the first and challenge_ the second. A third request drops the first.
        previous_ = challenge_;
        challenge_ = c;
        return WithSw(c);
    }
    case 0x0088: {
        if (data.size() != 16) return Sw(0x6700);
        if (setup_.bareInternalAuth) return Sw(kOkSw);
        // The command carries the two values in the reverse of the order in which InternalAnswer
        // takes them.
        const Bytes second(data.begin(), data.begin() + 8), first(data.begin() + 8, data.end());
        return WithSw(InternalAnswer(setup_.environment, Dispersion(), first, second));
    }
    case 0x0082: return ExternalAuthenticate(p2, data);
    case 0x0020: return Verify(data);
    case 0x805E: return ChangePin(data);
    case 0x8424: return SecuredPin(p2, data);
    case 0xB028: return p1 == 0x01 ? InitForPurchase(data) : Sw(0x6A81);
    case 0xB02C: return Debit(data);
    // P2 01 gives four bytes of 01, P2 02 six bytes of 02.
    case 0xB026: return WithSw(Bytes(p2 == 1 ? 4 : 6, uint8_t(p2)));
    case 0xB02A: return Sw(0x6A81);
    default: return Sw(0x6D00);
    }
}

// P1 04 selects the application by name, 00 a folder DF xx and 02 a file EF xx in the current
// folder. The last two need the application first. Selecting anew resets the position but not the
// PIN state or the authenticated keys.
Bytes SsCard::Select(uint8_t p1, const Bytes& data) {
    if (p1 == 0x04) {
        if (data != kApplicationName) return Sw(0x6A82);
        application_ = true;
        df_ = ef_ = 0;
        Bytes proprietary = {0x9F, 0x08, 0x01, 0x02};
        if (setup_.fci86) proprietary = Concat(proprietary, {0x86, 0x01, uint8_t(setup_.environment)});
        // The added 3 counts the tag 9F 0C and its length byte: four proprietary bytes give A5 07
        // 9F 0C 04, and seven, with the algorithm entry, give A5 0A 9F 0C 07.
        const Bytes a5 = Concat({0xA5, uint8_t(proprietary.size() + 3), 0x9F, 0x0C, uint8_t(proprietary.size())},
                                proprietary);
        const Bytes inner = Concat(Concat({0x84, 0x0F}, kApplicationName), a5);
        return WithSw(Concat({0x6F, uint8_t(inner.size())}, inner));
    }
    if (!application_ || data.size() != 2) return Sw(0x6A82);
    if (p1 == 0x00 && data[0] == 0xDF) {
        const uint8_t df = data[1];
        // Folders have no entry of their own: one exists when at least one file is stored under
        // its number.
        const bool exists = std::any_of(files_.begin(), files_.end(), [df](const auto& f) { return f.first.first == df; });
        if (!exists) return Sw(0x6A82);
        df_ = df;
        // File numbers are relative to the folder, so the old selection must not carry over.
        ef_ = 0;
        return Sw(kOkSw);
    }
    if (p1 == 0x02 && data[0] == 0xEF) {
        const auto it = files_.find({df_, data[1]});
        // A file the setup refuses is answered like an absent one, and the previous selection
        // stays.
        if (it == files_.end() || setup_.refusedFiles.count(it->second.layout.name)) return Sw(0x6A82);
        ef_ = data[1];
        return Sw(kOkSw);
    }
    return Sw(0x6A86);
}

// P2 tells what P1 means: 00 a tag, 04 a record number counted from 1, and 05 with P1 01 all
// records in one answer. A missing selection or a binary file gives 6981, a missing right 6982.
Bytes SsCard::ReadRecord(uint8_t p1, uint8_t p2, size_t le) {
    File* f = Current();
    if (!f || f->layout.kind == Kind::Binary) return Sw(0x6981);
    if (!CanRead(*f)) return Sw(0x6982);
    if (p2 == 0x00) {
        if (setup_.refusedTags.count(p1)) return Sw(0x6A83);
        for (const Bytes& r : f->records)
            if (!r.empty() && r[0] == p1) return WithLe(r, le);
        return Sw(0x6A83);
    }
    if (p2 == 0x04) {
        if (p1 == 0 || p1 > f->records.size()) return Sw(0x6A83);
        return WithLe(f->records[p1 - 1], le);
    }
    if (p2 == 0x05 && p1 == 0x01) {
        Bytes all;
        // Refused tags are silently left out of the joint answer, while a read by tag reports them
        // as 6A83.
        for (const Bytes& r : f->records)
            if (r.empty() || !setup_.refusedTags.count(r[0])) all = Concat(all, r);
        if (all.empty()) return Sw(0x6A83);
        return WithLe(all, le);
    }
    return Sw(0x6A86);
}

Bytes SsCard::UpdateRecord(uint8_t p1, uint8_t p2, const Bytes& data) {
    File* f = Current();
    if (!f || f->layout.kind == Kind::Binary) return Sw(0x6981);
    if (!CanWrite(*f)) return Sw(0x6982);
    if (p2 == 0x03) {
        if (f->layout.kind != Kind::Cyclic || data.size() != size_t(f->layout.size)) return Sw(0x6700);
        // The newest entry becomes record 1 and the oldest falls off the end once the layout's
        // number of records is reached.
        f->records.insert(f->records.begin(), data);
        if (f->records.size() > size_t(f->layout.records)) f->records.resize(size_t(f->layout.records));
        return Sw(kOkSw);
    }
    if (f->layout.kind == Kind::Cyclic) return Sw(0x6981);
    if (p2 == 0x00) {
        // The data must be one complete record of the tag named in P1: tag 09 with length 1E needs
        // 32 bytes in all. A record with that tag is replaced, otherwise the data is added.
        if (data.size() < 2 || data[0] != p1 || data[1] + 2u != data.size()) return Sw(0x6A80);
        for (Bytes& r : f->records)
            if (!r.empty() && r[0] == p1) {
                r = data;
                return Sw(kOkSw);
            }
        f->records.push_back(data);
        return Sw(kOkSw);
    }
    if (p2 == 0x04) {
        // The number just behind the last record appends: with three records, 4 adds one and 5
        // gets 6A83.
        if (p1 == 0 || p1 > f->records.size() + 1) return Sw(0x6A83);
        if (p1 == f->records.size() + 1) f->records.push_back(data);
        else f->records[p1 - 1] = data;
        return Sw(kOkSw);
    }
    return Sw(0x6A86);
}

Bytes SsCard::ReadBinary(size_t offset, size_t le) {
    File* f = Current();
    if (!f || f->layout.kind != Kind::Binary) return Sw(0x6981);
    if (!CanRead(*f)) return Sw(0x6982);
    if (offset >= f->binary.size()) return Sw(0x6B00);
    // One answer holds at most 256 bytes. In a 300-byte file, Le 00 at offset 0 gives 6C00,
    // meaning 256, and at offset 280 it gives 6C14 for the last 20.
    const size_t available = std::min<size_t>(256, f->binary.size() - offset);
    const Bytes data(f->binary.begin() + long(offset), f->binary.begin() + long(offset + available));
    if (le == 0 || (setup_.wrongLe && le != available)) return Sw(uint16_t(0x6C00 | (available & 0xFF)));
    return WithSw(Bytes(data.begin(), data.begin() + long(std::min(le, available))));
}

Bytes SsCard::UpdateBinary(size_t offset, const Bytes& data) {
    File* f = Current();
    if (!f || f->layout.kind != Kind::Binary) return Sw(0x6981);
    if (!CanWrite(*f)) return Sw(0x6982);
    // A write must fit as a whole: the file keeps the size the constructor gave it, and nothing is
    // written when the end would be passed.
    if (offset + data.size() > f->binary.size()) return Sw(0x6B00);
    std::copy(data.begin(), data.end(), f->binary.begin() + long(offset));
    return Sw(kOkSw);
}

// The data is an eight-byte cryptogram followed by the first of the two challenges last fetched;
// the second is taken from the card's own state. Success grants the key for the current folder
// only.
Bytes SsCard::ExternalAuthenticate(uint8_t key, const Bytes& data) {
    if (data.size() != 16) return Sw(0x6700);
    const std::optional<KeyRef> ref = KeyOf(df_, key);
    if (!ref) return Sw(0x6A88);
    const Bytes cryptogram(data.begin(), data.begin() + 8), a(data.begin() + 8, data.end());
    const bool ok = challenge_.size() == 8 && a == previous_ &&
                    cryptogram == ExternalCryptogram(setup_.environment, MasterKey(*ref), Dispersion(), a, challenge_);
    // A challenge serves one attempt, right or wrong. The next request moves the emptied value
    // into previous_, so a new attempt takes two fresh challenges.
    challenge_.clear();
    if (!ok) {
        // A failed attempt also withdraws the right that an earlier success gave for this key.
        authenticated_.erase({df_, key});
        return Sw(0x63C2);
    }
    authenticated_.insert({df_, key});
    return Sw(kOkSw);
}

Bytes SsCard::Verify(const Bytes& data) {
    // A status forced by the setup is returned before anything is compared, so neither the tries
    // nor the PIN state change.
    if (setup_.verifyAnswer) return Sw(setup_.verifyAnswer);
    if (tries_ <= 0) return Sw(0x6983);
    // Two digits share a byte, rounded up: "12345" is compared as 12 34 5F, and input of another
    // length does not match.
    const size_t n = (pin_.size() + 1) / 2;
    if (data == Packed(pin_, n)) {
        tries_ = setup_.pinTries;
        pinVerified_ = true;
        return Sw(kOkSw);
    }
    pinVerified_ = false;
    --tries_;
    // With three tries, wrong PINs give 63C2, 63C1 and then 6983; after that even the right PIN is
    // refused.
    return tries_ == 0 ? Sw(0x6983) : Sw(uint16_t(0x63C0 | tries_));
}

// The data is the old PIN, a byte FF and the new PIN. The first FF byte divides them; an odd digit
// count ends in a byte such as 5F, which is not mistaken for it.
Bytes SsCard::ChangePin(const Bytes& data) {
    const auto ff = std::find(data.begin(), data.end(), 0xFF);
    if (ff == data.end()) return Sw(0x6A80);
    const Bytes old(data.begin(), ff), fresh(ff + 1, data.end());
    // The old PIN goes through Verify, so a wrong one costs a try and a right one also leaves the
    // PIN verified.
    const Bytes verified = Verify(old);
    if (verified != Sw(kOkSw)) return verified;
    std::string digits = Hex(fresh);
    while (!digits.empty() && digits.back() == 'F') digits.pop_back();
    pin_ = digits;
    return Sw(kOkSw);
}

// Sets or unblocks the PIN under a MAC. It needs the PIN key authenticated in the root folder and
// then a new challenge, since ExternalAuthenticate has used up the former one.
Bytes SsCard::SecuredPin(uint8_t p2, const Bytes& data) {
    if (!Authenticated(0, 0x06) || challenge_.size() != 8 || data.size() < 4) return Sw(0x6982);
    const int env = setup_.environment;
    const sskeys::Factors f = Dispersion();
    Bytes block = challenge_;
    // The session key is derived from a whole cipher block, so the eight challenge bytes are
    // extended with zeros where the block is longer.
    block.resize(BlockSize(env), 0);
    const Bytes key = SessionKey(env, CardKey(env, MasterKey(kPinMacKey), f.f1, f.f2, f.f3), block);
    // The length byte covers the MAC as well: a 16-byte body with its four MAC bytes is
    // authenticated with 14.
    const Bytes header = {0x84, 0x24, 0x00, p2, uint8_t(data.size())};
    const Bytes body(data.begin(), data.end() - 4), mac(data.end() - 4, data.end());
    challenge_.clear();
    if (Mac(env, key, Bytes(16, 0), Pad(env, Concat(header, body))) != mac) return Sw(0x6988);
    if (p2 == 0x01) {
        if (body.empty() || body.size() % BlockSize(env)) return Sw(0x6A80);
        const Bytes plain = Decipher(env, key, body);
        // The first deciphered byte counts the PIN's bytes, and what follows them is ignored: 03
        // 12 34 56 gives "123456".
        const size_t n = plain[0];
        if (n < 2 || n > 8 || n + 1 > plain.size()) return Sw(0x6A80);
        std::string digits = Hex(Bytes(plain.begin() + 1, plain.begin() + 1 + long(n)));
        while (!digits.empty() && digits.back() == 'F') digits.pop_back();
        pin_ = digits;
    }
    // Tries are restored for every P2 once the MAC is right; only P2 01 replaces the PIN as well.
    tries_ = setup_.pinTries;
    return Sw(kOkSw);
}

// Prepares a purchase without touching the balance. Folder 4 must be selected and the PIN
// verified. Of the 19 bytes, the first is not used, twelve are the three amounts and six the
// terminal number.
Bytes SsCard::InitForPurchase(const Bytes& data) {
    if (data.size() != 19) return Sw(0x6700);
    if (df_ != 4) return Sw(0x6985);
    if (!pinVerified_) return Sw(0x6982);
    Purchase p;
    p.amounts.assign(data.begin() + 1, data.begin() + 13);
    p.terminal.assign(data.begin() + 13, data.end());
    p.total = Number(&data[1]) + Number(&data[5]) + Number(&data[9]);
    if (p.total > balance_) return Sw(0x9401);
    p.counter = {uint8_t(counter_ >> 8), uint8_t(counter_)};
    p.random.resize(4);
    for (auto& b : p.random) {
        nextRandom_ = nextRandom_ * 1103515245u + 12345u;
        b = uint8_t(nextRandom_ >> 16);
    }
    purchase_ = p;
    Bytes answer = Four(balance_);
    // The answer has 22 bytes: balance at 0, zeros up to 14, counter at 14, key version at 16,
    // algorithm at 17 and random at 18. The PSAM needs the last four for MAC1.
    answer.resize(14, 0);
    answer = Concat(answer, p.counter);
    answer.push_back(kPurchaseKeyVersion);
    answer.push_back(uint8_t(setup_.environment));  // algorithm identifier
    answer = Concat(answer, p.random);
    // The setup can only shorten the answer; 0 or a larger value leaves it whole.
    if (setup_.initPurchaseBytes > 0 && setup_.initPurchaseBytes < answer.size()) answer.resize(setup_.initPurchaseBytes);
    return WithSw(answer);
}

// Completes the prepared purchase. The 15 bytes are the PSAM's serial number (4), the time (7) and
// MAC1 (4). The time must be the one given to the PSAM, as MAC1 covers it.
Bytes SsCard::Debit(const Bytes& data) {
    if (data.size() != 15) return Sw(0x6700);
    if (!purchase_) return Sw(0x6985);
    const Purchase p = *purchase_;
    // The preparation is used up before MAC1 is checked, so a wrong MAC1 leaves balance and
    // counter alone but requires a new initialisation.
    purchase_.reset();
    const int env = setup_.environment;
    const Bytes serial(data.begin(), data.begin() + 4), when(data.begin() + 4, data.begin() + 11),
        mac1(data.begin() + 11, data.end());
    const Bytes session = PurchaseSessionKey(env, Dispersion(), p.random, p.counter, serial);
    if (Mac1(env, session, p.amounts, kPurchaseKind, p.terminal, when) != mac1) return Sw(0x9302);
    balance_ -= p.total;
    ++counter_;
    /* JYMX1 the counter, JYMX2 the kind, JYMX3 the terminal, JYMX4 the time,
     * JYMX5 to JYMX7 the three amounts. */
    Bytes record = Concat(Concat(Concat(Concat(p.counter, {'2'}), p.terminal), when), p.amounts);
    // The newest purchase becomes record 1, and entries beyond the layout's number are dropped.
    File& journal = files_[{4, 8}];
    journal.records.insert(journal.records.begin(), record);
    if (journal.records.size() > size_t(journal.layout.records)) journal.records.resize(size_t(journal.layout.records));
    return WithSw(Concat(Tac(env, Dispersion(), p.amounts, p.terminal, serial, when), Mac2(env, session, p.amounts)));
}

// Selection and session key are lost, but the serial number is not reset, so purchases go on
// counting across power cycles.
void SsPsam::PowerOn() {
    powered_ = true;
    environment_ = 0;
    df01_ = false;
    ef_ = 0;
    session_.clear();
}

// The low half of 68 announces the eight letters at the end.
Bytes SsPsam::Atr() { return {0x3B, 0x68, 0x00, 0x00, 'V', 'E', 'X', 'O', 'P', 'S', 'A', 'M'}; }

// Derives a card's key from a master key by applying f3, f2 and f1 in that order. Level 6 takes
// all three from the card, level 4 replaces f3 and level 2 also f2 by the PSAM's own, made from
// the first six characters of its terminal number. At the lower levels the key therefore fits only
// cards that share those factors.
Bytes SsPsam::CardKey(KeyRef ref, int level, const Bytes& f1, const Bytes& f2, const Bytes& f3) const {
    const int env = environment_;
    const Factors own = CardFactors(setup_.terminal.substr(0, 6), {});
    Bytes key = MasterKey(ref);
    key = Div(env, key, level == 6 ? f3 : own.f3);
    key = Div(env, key, level >= 4 ? f2 : own.f2);
    return Div(env, key, f1);
}

Bytes SsPsam::Apdu(const Bytes& apdu) {
    if (!powered_) return Sw(0x6F00);
    if (apdu.size() < 4) return Sw(0x6700);
    const uint16_t command = uint16_t(apdu[0] << 8 | apdu[1]);
    const uint8_t p1 = apdu[2], p2 = apdu[3];
    const Bytes data = apdu.size() > 5 ? Bytes(apdu.begin() + 5, apdu.end()) : Bytes{};
    if (apdu.size() > 5 && data.size() != apdu[4]) return Sw(0x6700);
    switch (command) {
    case 0x00A4:
        if (p1 == 0x04) {
            Bytes name = kApplicationName;
            for (int env = 1; env <= 3; ++env) {
                // The third character of the name selects the environment: "sx2." opens
                // environment 2, if the setup provides it. A refused name leaves the former
                // selection in place.
                name[2] = uint8_t('0' + env);
                if (data == name && setup_.psamEnvironments.count(env)) {
                    environment_ = env;
                    df01_ = false;
                    ef_ = 0;
                    return Sw(kOkSw);
                }
            }
            return Sw(0x6A82);
        }
        if (p1 == 0x00 && data == Bytes{0xDF, 0x01} && environment_) {
            df01_ = true;
            return Sw(kOkSw);
        }
        if (p1 == 0x02 && data.size() == 2 && data[0] == 0x00) {
            ef_ = data[1];
            return Sw(kOkSw);
        }
        return Sw(0x6A82);
    case 0x00B0: {
        Bytes file;
        if (ef_ == 0x16 && setup_.terminalReadable) file = FromHex(setup_.terminal);
        else if (ef_ == 0x15) file = Bytes(15, 0x15);
        else if (ef_ == 0x19 && df01_) file = {0x19, 0x19, 0x19, 0x19};
        else return Sw(0x6A82);
        // Only a five-byte command carries a length here, and a larger one is cut to the file. Le
        // 00 returns no data, just 9000.
        const size_t n = std::min<size_t>(apdu.size() == 5 ? apdu[4] : 0, file.size());
        return WithSw(Bytes(file.begin(), file.begin() + long(n)));
    }
    case 0xBFDE: return Deliver(p1, p2, data);
    case 0xBFEC: return Sw(kOkSw);
    case 0x80FA: {
        // Both calculations use the session key that Deliver derived, so that command must have
        // succeeded before.
        if (session_.empty()) return Sw(0x6985);
        if (p1 == 0x00) {
            if (data.empty() || data.size() % BlockSize(environment_)) return Sw(0x6700);
            return WithSw(Encipher(environment_, session_, data));
        }
        if (p1 == 0x05) {
            const size_t block = BlockSize(environment_);
            // The first block is the initial value and at least one block of data must follow:
            // with 16-byte blocks, 32 bytes or more.
            if (data.size() < 2 * block || data.size() % block) return Sw(0x6700);
            const Bytes iv(data.begin(), data.begin() + long(block)), body(data.begin() + long(block), data.end());
            return WithSw(Mac(environment_, session_, iv, body));
        }
        return Sw(0x6A86);
    }
    case 0x8070: return Purchase(data);
    case 0x8072:
        // Checks the card's MAC2 against the session key and amounts kept by Purchase. Success
        // ends the purchase; a wrong value keeps it, so the check can be repeated.
        if (purchaseSession_.empty() || data.size() != 4) return Sw(0x6985);
        if (setup_.refuseMac2 || Mac2(environment_, purchaseSession_, amounts_) != data) return Sw(0x9302);
        purchaseSession_.clear();
        return Sw(kOkSw);
    default: return Sw(0x6D00);
    }
}

// Derives a session key from a master key, the card's factors and a challenge. P1 and P2 name the
// key, and the upper half of P1 is the level, with one factor for every two: P1 46 means level 4
// and two factors, so with 8-byte blocks the data has 24 bytes.
Bytes SsPsam::Deliver(uint8_t p1, uint8_t p2, const Bytes& data) {
    // The old key goes first, so a refused request leaves none to calculate with.
    session_.clear();
    if (!environment_) return Sw(0x6985);
    const int level = p1 >> 4, factors = level / 2;
    const size_t block = BlockSize(environment_);
    if ((level != 6 && level != 4 && level != 2) || data.size() != 8 * size_t(factors) + block) return Sw(0x6700);
    if (!setup_.psamLevels.count(level)) return Sw(0x6A88);
    const Bytes f1(data.begin(), data.begin() + 8);
    const Bytes f2 = factors >= 2 ? Bytes(data.begin() + 8, data.begin() + 16) : Bytes{};
    const Bytes f3 = factors == 3 ? Bytes(data.begin() + 16, data.begin() + 24) : Bytes{};
    const Bytes challenge(data.end() - long(block), data.end());
    session_ = SessionKey(environment_, CardKey({p1, p2}, level, f1, f2, f3), challenge);
    return Sw(kOkSw);
}

Bytes SsPsam::Purchase(const Bytes& data) {
    if (!environment_) return Sw(0x6985);
    // 28 fixed bytes come before one, two or three factors of eight: 36, 44 or 52 bytes.
    const int factors = data.size() == 0x24 ? 1 : data.size() == 0x2C ? 2 : data.size() == 0x34 ? 3 : 0;
    if (!factors) return Sw(0x6700);
    const int level = factors * 2;
    if (!setup_.psamLevels.count(level)) return Sw(0x6A88);
    /* Random, counter, the three amounts, the kind, the time, the key
     * version and the algorithm identifier, then the factors. The PSAM holds
     * the purse key of version 01 for the algorithm of its application (01,
     * 02 and 04 in environments 1 to 3); the kind enters MAC1. */
    const Bytes random(data.begin(), data.begin() + 4), counter(data.begin() + 4, data.begin() + 6);
    const uint8_t kind = data[18], keyVersion = data[26], algorithm = data[27];
    const Bytes when(data.begin() + 19, data.begin() + 26);
    if (keyVersion != kPurchaseKeyVersion || algorithm != (environment_ == 3 ? 0x04 : environment_)) return Sw(0x9403);
    amounts_.assign(data.begin() + 6, data.begin() + 18);
    const Bytes f1(data.begin() + 28, data.begin() + 36);
    const Bytes f2 = factors >= 2 ? Bytes(data.begin() + 36, data.begin() + 44) : Bytes{};
    const Bytes f3 = factors == 3 ? Bytes(data.begin() + 44, data.begin() + 52) : Bytes{};
    // Counted only after the checks, so a refused request uses up no serial number.
    ++serial_;
    const Bytes serial = Four(serial_);
    const Bytes cardKey = CardKey(kPurchaseKey, level, f1, f2, f3);
    // Random (4), counter (2) and the low two bytes of the serial number make up the eight bytes
    // of this derivation.
    purchaseSession_ = Div(environment_, cardKey, Concat(Concat(random, counter), Bytes(serial.begin() + 2, serial.end())));
    const Bytes terminal = FromHex(setup_.terminal);
    // The caller puts the time between these two values to form the data of the card's debit
    // command.
    return WithSw(Concat(serial, Mac1(environment_, purchaseSession_, amounts_, kind, terminal, when)));
}

}  // namespace vexo_card_emu
