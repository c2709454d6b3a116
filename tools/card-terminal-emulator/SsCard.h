/* The emulated social-security user card (versions 1, 2 and 3, algorithm
 * environments 1, 2 and 3) and the PSAM beside it, both answering whole
 * APDUs with the status word behind the data. */
#ifndef VEXO_CARD_EMU_SSCARD_H
#define VEXO_CARD_EMU_SSCARD_H

#include <map>
#include <optional>
#include <set>

#include "SsKeys.h"
#include "SsLayout.h"
#include "SsSetup.h"

namespace vexo_card_emu {

class SsCard {
public:
    explicit SsCard(const SsSetup& setup);
    void PowerOn();
    void PowerOff() { powered_ = false; }
    bool powered() const { return powered_; }
    /* ISO 7816-3 answer to reset (contact) and the ATS (contactless); both
     * carry SsHistory(). */
    static Bytes Atr();
    static Bytes Ats();
    Bytes Apdu(const Bytes& apdu);

    uint32_t balance() const { return balance_; }
    uint16_t counter() const { return counter_; }
    /* The transaction records of DF04EF08, newest first. */
    std::vector<Bytes> transactions() const;
    const std::string& pin() const { return pin_; }
    int pinTries() const { return tries_; }

private:
    struct File {
        FileLayout layout;
        std::vector<Bytes> records;  // whole TLV records, or the cyclic file's records newest first
        Bytes binary;
    };
    Bytes Answer(const Bytes& apdu);
    Bytes Select(uint8_t p1, const Bytes& data);
    Bytes ReadRecord(uint8_t p1, uint8_t p2, size_t le);
    Bytes UpdateRecord(uint8_t p1, uint8_t p2, const Bytes& data);
    Bytes ReadBinary(size_t offset, size_t le);
    Bytes UpdateBinary(size_t offset, const Bytes& data);
    Bytes ExternalAuthenticate(uint8_t key, const Bytes& data);
    Bytes Verify(const Bytes& data);
    Bytes ChangePin(const Bytes& data);
    Bytes SecuredPin(uint8_t p2, const Bytes& data);
    Bytes InitForPurchase(const Bytes& data);
    Bytes Debit(const Bytes& data);
    bool CanRead(const File& f) const;
    bool CanWrite(const File& f) const;
    bool Authenticated(uint8_t df, uint8_t key) const { return authenticated_.count({df, key}) != 0; }
    std::optional<sskeys::KeyRef> KeyOf(uint8_t df, uint8_t key) const;
    Bytes WithLe(Bytes data, size_t le);
    /* 61 xx for the answer's rest waiting in pending_: its next part's size
     * (256 as 00). */
    uint16_t MoreToCome() const;
    sskeys::Factors Dispersion() const;
    File* Current();

    SsSetup setup_;
    std::map<std::pair<uint8_t, uint8_t>, File> files_;  // (df, ef)
    std::map<std::pair<uint8_t, uint8_t>, sskeys::KeyRef> keys_;  // (df, key id)
    bool powered_ = false, application_ = false, pinVerified_ = false;
    uint8_t df_ = 0, ef_ = 0;
    std::set<std::pair<uint8_t, uint8_t>> authenticated_;
    Bytes challenge_, previous_;
    uint32_t nextRandom_ = 0x1A2B3C4D;
    std::string pin_;
    int tries_;
    uint32_t balance_;
    uint16_t counter_;
    struct Purchase {
        Bytes random, counter, amounts, terminal;
        uint32_t total = 0;
    };
    std::optional<Purchase> purchase_;
    Bytes pending_;  // the rest of an answer that leaves by GET RESPONSE
};

class SsPsam {
public:
    explicit SsPsam(const SsSetup& setup) : setup_(setup) {}
    void PowerOn();
    void PowerOff() { powered_ = false; }
    bool powered() const { return powered_; }
    static Bytes Atr();
    Bytes Apdu(const Bytes& apdu);
    /* The serial of the last purchase initialisation. */
    uint32_t serial() const { return serial_; }

private:
    Bytes Deliver(uint8_t p1, uint8_t p2, const Bytes& data);
    Bytes Purchase(const Bytes& data);
    /* The card key of a reference at a level from the factors given (the
     * missing ones are the PSAM's own region). */
    Bytes CardKey(sskeys::KeyRef ref, int level, const Bytes& f1, const Bytes& f2, const Bytes& f3) const;

    SsSetup setup_;
    bool powered_ = false;
    int environment_ = 0;  // of the selected application; 0 none
    bool df01_ = false;
    uint16_t ef_ = 0;
    Bytes session_;
    Bytes purchaseSession_, amounts_;
    uint32_t serial_ = 0x00000100;
};

}  // namespace vexo_card_emu

#endif
