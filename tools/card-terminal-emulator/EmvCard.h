/* The payment applications of the emulated processor cards (EMV / PBOC):
 * the payment system environments and their directory, application
 * selection (FCI with PDOL and log entries), GET PROCESSING OPTIONS, the
 * records that the AFL lists, GET DATA, GENERATE AC with real cryptograms
 * under BankCardKey(), EXTERNAL AUTHENTICATE that checks the ARPC, issuer
 * script commands, the transaction and load logs, and the follow-up answers
 * 61 xx and 6C xx on demand.
 *
 * Answers are whole card answers (data and status word). Commands that are
 * not payment commands are left to the card's other answers. */
#ifndef VEXO_CARD_EMU_EMVCARD_H
#define VEXO_CARD_EMU_EMVCARD_H

#include <map>
#include <optional>
#include <utility>

#include "CardData.h"

namespace vexo_card_emu {

/* What a test or the runner can change about the payment applications. */
struct BankSetup {
    bool blocked = false;        // SELECT of an application answers 62 83 (its FCI follows with GET RESPONSE)
    bool debitByName = true;     // the contact card's debit application answers a SELECT of its name; else
                                 // only the directory lists the card's application, kCreditAid
    bool gpoTemplate77 = false;  // the contact card answers GET PROCESSING OPTIONS in template 77
    bool getResponse = false;    // SELECT answers 61 xx, the FCI comes with GET RESPONSE
    bool wrongLe = false;        // READ RECORD answers 6C xx to Le 00
    int scriptFailsAt = 0;       // the Nth issuer script command of a power-on answers 6A 82
    int logRecords = 3;          // transaction log records (SFI 11)
    int loadLogRecords = 2;      // load log records (SFI 12)
    uint16_t firstLogAtc = 0x0005;  // the ATC of the first transaction log record
    int longRecord = 0;          // when not 0, record 1 of SFI 1 (track 2 equivalent data, holder) is this
                                 // many bytes long, filled up with a proprietary element DF70
    bool longQuickAnswer = false;  // the quick GET PROCESSING OPTIONS answer carries the signed dynamic
                                   // data 9F4B (64 bytes), so that template 77 takes the long length form
    int acBytes = -1;            // when 0 or more, GENERATE AC answers a tag 80 value of only its first
                                 // acBytes bytes (CID, ATC, cryptogram, issuer data: 26 in all)
    int gpoBytes = 0;            // when above 18, the contact card's GET PROCESSING OPTIONS answers a tag 80
                                 // value of this many bytes: its AFL goes on with entries of SFI 30
};

/* Which card the application runs on. */
enum class BankCard { Contact, Contactless };

/* The standard log formats (GET DATA 9F4F and DF4F). */
Bytes TransactionLogFormat();  // 9A 03 9F21 03 9F02 06 9F03 06 9F1A 02 5F2A 02 9F4E 14 9C 01 9F36 02
Bytes LoadLogFormat();         // 9A 03 9F21 03 9F1A 02 9F4E 14 9F36 02
/* Log record n (1-based) of the card: 45 bytes, and 44 bytes for the load log. */
Bytes TransactionLogRecord(const BankSetup& setup, int n);
Bytes LoadLogRecord(int n);
/* The cryptogram the card computes over GENERATE AC data (or GET
 * PROCESSING OPTIONS data on the quick contactless path) with the ATC, and
 * the ARPC that the issuer answers an ARQC with. */
Bytes BankCryptogram(const Bytes& data, uint16_t atc);
Bytes BankArpc(const Bytes& arqc, const Bytes& arc);

class EmvCard {
public:
    EmvCard(BankCard card, const BankSetup& setup) : card_(card), setup_(setup) {}
    /* A new power-on: nothing selected. */
    void Reset();
    /* The card's answer to a payment command, or nothing for other commands. */
    std::optional<Bytes> Answer(const Bytes& apdu);

private:
    enum class Selected { None, Environment, ProximityEnvironment, Debit, Credit };
    Bytes Select(const Bytes& name);
    Bytes ReadRecord(int record, int sfi, int le);
    Bytes ProcessingOptions(const Bytes& data);
    Bytes GetData(uint16_t tag);
    Bytes GenerateAc(uint8_t p1, const Bytes& data);
    Bytes ExternalAuthenticate(const Bytes& data);
    Bytes Script();
    /* The FCI kept for a GET RESPONSE. */
    Bytes Pending(Bytes answer, uint16_t sw);
    bool Application() const { return selected_ == Selected::Debit || selected_ == Selected::Credit; }

    BankCard card_;
    BankSetup setup_;
    Selected selected_ = Selected::None;
    Bytes pending_;
    uint16_t atc_ = kFirstAtc;
    Bytes lastArqc_;
    int scripts_ = 0;
};

}  // namespace vexo_card_emu

#endif
