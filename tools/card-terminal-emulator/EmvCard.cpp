/*
 * Plays an EMV / PBOC bank card: Answer() picks a handler by class and instruction and returns the
 * whole card answer, or nothing for a command it does not take. Select() sets selected_, which
 * decides the records and commands that work afterwards. GENERATE AC and the quick GET PROCESSING
 * OPTIONS advance atc_ and compute a cryptogram over the terminal's data; GENERATE AC also keeps
 * an ARQC in lastArqc_, which EXTERNAL AUTHENTICATE needs. An FCI held in pending_ goes out with
 * the next GET RESPONSE. The BankSetup switches change these answers.
 */
#include "EmvCard.h"

#include <openssl/evp.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "Wire.h"

namespace vexo_card_emu {
namespace {

constexpr uint16_t kSwOkay = 0x9000;
constexpr uint16_t kSwBlocked = 0x6283;
constexpr uint16_t kSwNotFound = 0x6A82;
constexpr uint16_t kSwNoRecord = 0x6A83;
constexpr uint16_t kSwNoData = 0x6A88;
constexpr uint16_t kSwNotAllowed = 0x6985;
constexpr uint16_t kSwAuthenticationFailed = 0x6300;
constexpr uint8_t kQuickTerminal = 0x36;  // first byte of 9F66 on the quick contactless path

Bytes Hex(const std::string& hex) {
    Bytes b;
    // Digits are taken in pairs, so an odd last digit is dropped without an error; callers must
    // pass an even number of them.
    for (size_t i = 0; i + 1 < hex.size(); i += 2) b.push_back(uint8_t(std::stoul(hex.substr(i, 2), nullptr, 16)));
    return b;
}

Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

/* Tag (1 or 2 bytes as given), length (short, 81 or 82 form), value. */
Bytes Tlv(const std::string& tagHex, const Bytes& value) {
    Bytes out = Hex(tagHex);
    // The last length byte is pushed below for all three forms: 26 bytes give 1A, 200 give 81 C8,
    // 300 give 82 01 2C.
    if (value.size() > 255) out.insert(out.end(), {0x82, uint8_t(value.size() >> 8)});
    else if (value.size() > 127) out.push_back(0x81);
    out.push_back(uint8_t(value.size()));
    out.insert(out.end(), value.begin(), value.end());
    return out;
}

Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

Bytes WithSw(Bytes data, uint16_t sw) {
    // The status word goes out high byte first, so 0x6A82 ends the answer as 6A 82.
    data.push_back(uint8_t(sw >> 8));
    data.push_back(uint8_t(sw));
    return data;
}

Bytes Sw(uint16_t sw) { return WithSw({}, sw); }

// Encrypts one block with two-key triple DES; the caller must supply at least 8 bytes, since
// exactly 8 are read.
Bytes TripleDesBlock(const Bytes& block) {
    const Bytes key = BankCardKey();
    Bytes out(16);
    int n = 0, m = 0;
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    EVP_EncryptInit_ex(ctx, EVP_des_ede_ecb(), nullptr, key.data(), nullptr);
    // With padding on, OpenSSL would add a second block of 8 bytes to the full first one.
    EVP_CIPHER_CTX_set_padding(ctx, 0);
    EVP_EncryptUpdate(ctx, out.data(), &n, block.data(), 8);
    EVP_EncryptFinal_ex(ctx, out.data() + n, &m);
    EVP_CIPHER_CTX_free(ctx);
    out.resize(8);
    return out;
}

// Each entry is a tag and the length the terminal has to send for it: this list asks for 1 + 6 + 2
// = 9 bytes.
const std::string kPdolContact = "9F7A019F02065F2A02";
// 9F66 has to stay first, because ProcessingOptions() recognises the quick path by the first data
// byte. The whole list asks for 33 bytes.
const std::string kPdolQuick = "9F66049F02069F03069F1A0295055F2A029A039C019F3704";
const std::string kCdol1 = "9F02069F03069F1A0295055F2A029A039C019F37049F21039F4E14";
const std::string kCdol2 = "8A029F02069F03069F1A0295055F2A029A039C019F3704";
const std::string kAip = "7C00";
/* Issuer application data (9F10) of both applications. */
Bytes Iad() { return Hex("07010103A00000010A010000000000"); }

/* Track 2 equivalent data of a card number: PAN D YYMM, service code 201,
 * discretionary digits, padded with F. */
Bytes Track2(const std::string& pan) {
    // The D is a hex digit to Hex() and serves as the separator nibble. A 16-digit number gives 16
    // + 1 + 4 + 13 = 34 digits; a 19-digit one gives 37, and without the F its last digit would be
    // lost.
    std::string t = pan + "D" + std::string(kBankExpiry).substr(0, 4) + "2010000000000";
    if (t.size() % 2) t += "F";
    return Hex(t);
}

Bytes Bcd(const std::string& digits) { return Hex(digits); }

Bytes Padded(const std::string& s, size_t n) {
    Bytes b = Text(s);
    // The resize works both ways: shorter text is filled with zero bytes, longer text is cut to n,
    // so fixed-width fields keep their width.
    b.resize(n, 0);
    return b;
}

std::string EnvironmentName(bool proximity) { return proximity ? "2PAY.SYS.DDF01" : "1PAY.SYS.DDF01"; }

Bytes Fci(const std::string& aid, const std::string& label, const std::string& pdol, bool loadLog) {
    // A log entry is the SFI and a record count: 0B is SFI 11, which ReadRecord() serves as the
    // transaction log, and 0C below is SFI 12, the load log.
    Bytes logs = Tlv("9F4D", Hex("0B0A"));
    if (loadLog) logs = Cat({logs, Tlv("DF4D", Hex("0C0A"))});
    return Tlv("6F", Cat({Tlv("84", Hex(aid)),
                          Tlv("A5", Cat({Tlv("50", Text(label)), Tlv("87", {0x01}), Tlv("9F38", Hex(pdol)),
                                         Tlv("BF0C", logs)}))}));
}

}  // namespace

Bytes TransactionLogFormat() { return Hex("9A039F21039F02069F03069F1A025F2A029F4E149C019F3602"); }
Bytes LoadLogFormat() { return Hex("9A039F21039F1A029F4E149F3602"); }

// The fields must follow TransactionLogFormat() in order and width, because the record carries no
// tags. For n = 3 and the default setup the amount is 000000003000 and the ATC is 5 + 3 - 1 = 7.
Bytes TransactionLogRecord(const BankSetup& setup, int n) {
    char amount[16];
    std::snprintf(amount, sizeof amount, "%012d", n * 1000);
    const uint16_t atc = uint16_t(setup.firstLogAtc + n - 1);
    // Only the last digit of n goes into date and time, which keeps them at six digits; with n =
    // 10 a seventh digit would shift the pairs and be dropped by Hex().
    return Cat({Hex("25030" + std::to_string(n % 10)), Hex("10203" + std::to_string(n % 10)), Bcd(amount),
                Bcd("000000000000"), Hex("0156"), Hex("0156"), Padded("VEXO SHOP " + std::to_string(n), 20), {0x00},
                {uint8_t(atc >> 8), uint8_t(atc)}});
}

Bytes LoadLogRecord(int n) {
    char before[16], after[16];
    std::snprintf(before, sizeof before, "%012d", n * 10000);
    std::snprintf(after, sizeof after, "%012d", n * 10000 + 5000);
    // The tag 9F79 and the two balances come first, 14 bytes that LoadLogFormat() does not list;
    // the other 30 bytes follow that format. For n = 2 the balances are 20000 and 25000.
    return Cat({Hex("9F79"), Bcd(before), Bcd(after), Hex("25040" + std::to_string(n % 10)),
                Hex("09000" + std::to_string(n % 10)), Hex("0156"), Padded("VEXO LOAD " + std::to_string(n), 20),
                {0x00, uint8_t(n)}});
}

// A CBC-MAC with a zero start value: data, ATC and an 80 byte are zero-filled to whole blocks. The
// 52 bytes that kCdol1 asks for become 55 and then 56, so seven blocks are chained.
Bytes BankCryptogram(const Bytes& data, uint16_t atc) {
    Bytes m = data;
    m.push_back(uint8_t(atc >> 8));
    m.push_back(uint8_t(atc));
    m.push_back(0x80);
    while (m.size() % 8) m.push_back(0);
    Bytes chain(8, 0);
    for (size_t at = 0; at < m.size(); at += 8) {
        for (size_t i = 0; i < 8; ++i) chain[i] ^= m[at + i];
        // Each encrypted block is mixed into the next one, so the result depends on every byte and
        // on their order.
        chain = TripleDesBlock(chain);
    }
    return chain;
}

Bytes BankArpc(const Bytes& arqc, const Bytes& arc) {
    Bytes block = arqc;
    // Fixes the block at 8 bytes for the cipher, whatever the length of the ARQC; the response
    // code then changes only its first two bytes.
    block.resize(8, 0);
    for (size_t i = 0; i < 2 && i < arc.size(); ++i) block[i] ^= arc[i];
    return TripleDesBlock(block);
}

void EmvCard::Reset() {
    // atc_ is left out on purpose of the counter: it runs on over power-ons, while the selection,
    // the ARQC and the script count belong to one.
    selected_ = Selected::None;
    pending_.clear();
    lastArqc_.clear();
    scripts_ = 0;
}

Bytes EmvCard::Pending(Bytes answer, uint16_t sw) {
    // A copy is kept before the answer is moved out, so the same data can be fetched once more
    // with GET RESPONSE.
    pending_ = answer;
    return WithSw(std::move(answer), sw);
}

std::optional<Bytes> EmvCard::Answer(const Bytes& apdu) {
    if (apdu.size() < 4) return std::nullopt;
    const uint8_t cla = apdu[0], ins = apdu[1], p1 = apdu[2], p2 = apdu[3];
    const uint8_t p3 = apdu.size() > 4 ? apdu[4] : 0;
    // Everything behind the fifth byte counts as data, and the handlers compare names and lengths
    // against exactly these bytes.
    const Bytes data = apdu.size() > 5 ? Bytes(apdu.begin() + 5, apdu.end()) : Bytes();
    if (cla == 0x00 && ins == 0xA4 && p1 == 0x04) {
        if (data.empty()) return std::nullopt;
        return Select(data);
    }
    if (cla == 0x00 && ins == 0xC0) {
        if (pending_.empty()) return std::nullopt;
        Bytes answer = pending_;
        // The kept answer is handed out once; a second GET RESPONSE in a row is left to the card's
        // other answers.
        pending_.clear();
        return WithSw(answer, kSwOkay);
    }
    // Stands before the application check because the directory of the contact environment is read
    // with no application selected. The SFI is in the upper five bits of P2: 0C means SFI 1, 5C
    // means SFI 11.
    if (cla == 0x00 && ins == 0xB2 && apdu.size() == 5) return ReadRecord(p1, p2 >> 3, p3);
    /* The application's own commands; without a selected application the
     * card does not know them. */
    if (!Application()) return std::nullopt;
    // Drops the template tag 83 and its length byte, so the handler sees the bare PDOL values.
    if (cla == 0x80 && ins == 0xA8) return ProcessingOptions(data.size() >= 2 ? Bytes(data.begin() + 2, data.end()) : data);
    if (cla == 0x80 && ins == 0xCA) return GetData(uint16_t(p1 << 8 | p2));
    if (cla == 0x80 && ins == 0xAE) return GenerateAc(p1, data);
    if (cla == 0x00 && ins == 0x82) return ExternalAuthenticate(data);
    const bool scriptClass = cla == 0x84 || cla == 0x04 || cla == 0x8C || cla == 0x0C;
    if (scriptClass && (ins == 0x24 || ins == 0x1E || ins == 0x18 || ins == 0xDA || ins == 0xDC || ins == 0x16))
        return Script();
    return std::nullopt;
}

Bytes EmvCard::Select(const Bytes& name) {
    const bool contact = card_ == BankCard::Contact;
    const std::string text(name.begin(), name.end());
    const std::string aid = HexText(name);
    // A new selection discards the FCI of the previous one, which GET RESPONSE could otherwise
    // still deliver.
    pending_.clear();
    if (text == EnvironmentName(!contact)) {
        selected_ = contact ? Selected::Environment : Selected::ProximityEnvironment;
        // The contact environment only points to its directory, SFI 1 in tag 88, which the
        // terminal then reads; the contactless one lists both applications in the FCI itself.
        if (contact)
            return WithSw(Tlv("6F", Cat({Tlv("84", name), Tlv("A5", Cat({Tlv("88", {0x01}), Tlv("5F2D", Text("zh"))}))})),
                          kSwOkay);
        const Bytes entries = Cat({Tlv("61", Cat({Tlv("4F", Hex(kCreditAid)), Tlv("87", {0x01})})),
                                   Tlv("61", Cat({Tlv("4F", Hex(kDebitAid)), Tlv("87", {0x02})}))});
        return WithSw(Tlv("6F", Cat({Tlv("84", name), Tlv("A5", Tlv("BF0C", entries))})), kSwOkay);
    }
    const std::string contactAid = setup_.debitByName ? kDebitAid : kCreditAid;
    // The contact card answers to one of the two names, chosen by debitByName, while the
    // contactless card answers to both. The name must match in full.
    const bool debit = aid == kDebitAid && (!contact || setup_.debitByName);
    const bool credit = aid == kCreditAid && (!contact || !setup_.debitByName);
    if (!debit && !credit) {
        selected_ = Selected::None;
        return Sw(kSwNotFound);
    }
    selected_ = debit ? Selected::Debit : Selected::Credit;
    const bool quickPdol = !contact && credit;
    Bytes fci = Fci(aid, debit ? "VEXO DEBIT" : "VEXO CREDIT", quickPdol ? kPdolQuick : kPdolContact, contact);
    // Tested before getResponse, so a blocked application answers 62 83 even when both are set.
    if (setup_.blocked) return Pending(std::move(fci), kSwBlocked);
    if (setup_.getResponse) {
        // The size has to be taken before the move, which leaves fci without its content.
        const uint8_t size = uint8_t(fci.size());
        pending_ = std::move(fci);
        return Sw(uint16_t(0x6100 | size));
    }
    return WithSw(std::move(fci), kSwOkay);
}

Bytes EmvCard::ReadRecord(int record, int sfi, int le) {
    const bool contact = card_ == BankCard::Contact;
    Bytes r;
    if (selected_ == Selected::Environment && sfi == 1 && record == 1) {
        const std::string aid = setup_.debitByName ? kDebitAid : kCreditAid;
        r = Tlv("70", Tlv("61", Cat({Tlv("4F", Hex(aid)), Tlv("50", Text("VEXO BANK")), Tlv("87", {0x01})})));
    } else if (Application()) {
        const std::string pan = contact ? kDebitPan : kCreditPan;
        if (sfi == 1 && record == 1) {
            const Bytes fields = Cat({Tlv("57", Track2(pan)), Tlv("5F20", Padded(kBankHolder, 26)),
                                      Tlv("9F1F", Text("0000000000000000"))});
            r = Tlv("70", fields);
            /* A filler element makes the record as long as asked, its heads included
             * (a few passes settle the size of its length octets). */
            long filler = setup_.longRecord - long(r.size());
            // With a 16-digit number the plain record has 69 bytes. For longRecord = 300 the first
            // pass adds 231 filler bytes and reaches 306, as the length fields grow too; the
            // second takes 225 and hits 300. The pass limit also ends the loop for sizes that a
            // growing length field skips. A target not above the plain size leaves the record as
            // it is.
            for (int pass = 0; pass < 4 && filler > 0 && long(r.size()) != setup_.longRecord; ++pass) {
                r = Tlv("70", Cat({fields, Tlv("DF70", Bytes(size_t(filler), 0x5A))}));
                filler += setup_.longRecord - long(r.size());
            }
        } else if (sfi == 1 && record == 2 && contact) {
            r = Tlv("70", Cat({Tlv("5A", Hex(pan)), Tlv("5F24", Hex(kBankExpiry)), Tlv("5F25", Hex("200101")),
                               Tlv("5F34", {0x01}), Tlv("9F62", {0x00}), Tlv("9F61", Text(kIdNumber))}));
        } else if (sfi == 2 && record == 1) {
            r = Tlv("70", Cat({Tlv("8C", Hex(kCdol1)), Tlv("8D", Hex(kCdol2)),
                               Tlv("8E", Hex("000000000000000042031E031F00"))}));
        } else if (sfi == 2 && record == 2 && !contact) {
            r = Tlv("70", Cat({Tlv("5A", Hex(pan)), Tlv("5F24", Hex(kBankExpiry)), Tlv("5F34", {0x01})}));
        } else if (sfi == 3 && record == 1 && contact) {
            r = Tlv("70", Cat({Tlv("9F08", Hex("0030")), Tlv("5F28", Hex("0156")), Tlv("9F07", Hex("FF00"))}));
        } else if (sfi == 11 && record >= 1 && record <= setup_.logRecords) {
            r = TransactionLogRecord(setup_, record);
        } else if (sfi == 12 && record >= 1 && record <= setup_.loadLogRecords && contact) {
            r = LoadLogRecord(record);
        }
    }
    // An unknown record, a wrong SFI and a missing selection all leave r empty and end here.
    if (r.empty()) return Sw(kSwNoRecord);
    if (setup_.wrongLe && le != int(r.size())) return Sw(uint16_t(0x6C00 | uint8_t(r.size())));
    return WithSw(r, kSwOkay);
}

Bytes EmvCard::ProcessingOptions(const Bytes& data) {
    const bool contact = card_ == BankCard::Contact;
    // Each group of four bytes is SFI shifted left by three, first record, last record and the
    // count for offline authentication: 08010200 is SFI 1, records 1 to 2. The groups must name
    // records that ReadRecord() serves for the same card.
    const std::string afl = contact ? "08010200" "10010101" "18010100" "58010100" : "08010100" "10010200";
    if (!contact && selected_ == Selected::Credit && !data.empty() && data[0] == kQuickTerminal) {
        // Counted before the cryptogram, so that the ATC under it is the one sent in 9F36.
        ++atc_;
        const Bytes ac = BankCryptogram(data, atc_);
        Bytes fields = Cat({Tlv("82", Hex(kAip)), Tlv("94", Hex("08010100")), Tlv("57", Track2(kCreditPan)),
                            Tlv("5F34", {0x01}), Tlv("9F10", Iad()), Tlv("9F26", ac), Tlv("9F27", {0x80}),
                            Tlv("9F36", {uint8_t(atc_ >> 8), uint8_t(atc_)})});
        if (setup_.longQuickAnswer) {
            Bytes signature(64);
            for (size_t i = 0; i < signature.size(); ++i) signature[i] = uint8_t(i * 5 + 7);
            fields = Cat({fields, Tlv("9F4B", signature)});
        }
        return WithSw(Tlv("77", fields), kSwOkay);
    }
    if (contact && setup_.gpoTemplate77)
        return WithSw(Tlv("77", Cat({Tlv("82", Hex(kAip)), Tlv("94", Hex(afl))})), kSwOkay);
    // AIP and AFL make 2 + 16 = 18 bytes on the contact card. The fill below starts at 18 % 4 == 2
    // and repeats F0 01 01 01, so gpoBytes = 22 adds one whole entry.
    Bytes value = Hex(kAip + afl);
    while (contact && value.size() < size_t(setup_.gpoBytes)) value.push_back(value.size() % 4 == 2 ? 0xF0 : 0x01);
    return WithSw(Tlv("80", value), kSwOkay);
}

Bytes EmvCard::GetData(uint16_t tag) {
    char hex[8];
    // Tlv() takes its tag as hex text, so the number is written back: 0x9F36 becomes "9F36".
    std::snprintf(hex, sizeof hex, "%04X", tag);
    switch (tag) {
    case 0x9F13: return WithSw(Tlv(hex, {uint8_t(kLastOnlineAtc >> 8), uint8_t(kLastOnlineAtc)}), kSwOkay);
    case 0x9F36: return WithSw(Tlv(hex, {uint8_t(atc_ >> 8), uint8_t(atc_)}), kSwOkay);
    case 0x9F77: return WithSw(Tlv(hex, Bcd(kEcLimit)), kSwOkay);
    case 0x9F78: return WithSw(Tlv(hex, Bcd(kEcSingleLimit)), kSwOkay);
    case 0x9F79: return WithSw(Tlv(hex, Bcd(kEcBalance)), kSwOkay);
    case 0x9F4F: return WithSw(Tlv(hex, TransactionLogFormat()), kSwOkay);
    case 0xDF4F:
        // Agrees with Fci(), which announces the load log only for the contact card.
        if (card_ != BankCard::Contact) return Sw(kSwNoData);
        return WithSw(Tlv(hex, LoadLogFormat()), kSwOkay);
    default: return Sw(kSwNoData);
    }
}

Bytes EmvCard::GenerateAc(uint8_t p1, const Bytes& data) {
    ++atc_;
    // The top two bits of P1 choose the cryptogram: 80 asks for an ARQC, 40 for a TC, and the rest
    // gets an AAC, 00.
    const uint8_t cid = (p1 & 0xC0) == 0x80 ? 0x80 : (p1 & 0xC0) == 0x40 ? 0x40 : 0x00;
    const Bytes ac = BankCryptogram(data, atc_);
    // Only an ARQC is kept; a later TC or AAC leaves it in place.
    if (cid == 0x80) lastArqc_ = ac;
    Bytes value = Cat({{cid, uint8_t(atc_ >> 8), uint8_t(atc_)}, ac, Iad()});
    if (setup_.acBytes >= 0 && size_t(setup_.acBytes) < value.size()) value.resize(size_t(setup_.acBytes));
    return WithSw(Tlv("80", value), kSwOkay);
}

Bytes EmvCard::ExternalAuthenticate(const Bytes& data) {
    // Without an ARQC since the last Reset() there is nothing to check against, and this refusal
    // comes before the length check.
    if (lastArqc_.empty()) return Sw(kSwNotAllowed);
    if (data.size() != 10) return Sw(0x6700);
    // The data is the 8-byte ARPC followed by the 2-byte response code it was computed with.
    const Bytes arpc(data.begin(), data.begin() + 8), arc(data.begin() + 8, data.end());
    return Sw(arpc == BankArpc(lastArqc_, arc) ? kSwOkay : kSwAuthenticationFailed);
}

Bytes EmvCard::Script() {
    // Counting starts at 1, so the default scriptFailsAt = 0 matches no command.
    ++scripts_;
    return Sw(scripts_ == setup_.scriptFailsAt ? kSwNotFound : kSwOkay);
}

}  // namespace vexo_card_emu
