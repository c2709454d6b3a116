/* The emulated card terminal: takes the bytes the host writes, finds the
 * requests in them (terminal frames and GA 467 frames, or length
 * announcements and APDUs), answers them from the card model and hands back
 * what the terminal writes, when it writes it, with the configured faults.
 *
 * The terminal is transport-neutral; PtyLink and HidBridge carry its bytes.
 * Every request it received is logged as one line of upper-case hex (the
 * whole frame, announcement or APDU, without noise or report padding). */
#ifndef VEXO_CARD_EMU_CARD_TERMINAL_H
#define VEXO_CARD_EMU_CARD_TERMINAL_H

#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "CardData.h"
#include "EmvCard.h"
#include "Faults.h"
#include "RawPty.h"
#include "SsSetup.h"

namespace vexo_card_emu {

using Clock = std::chrono::steady_clock;

/* framed: terminal frames ("QbTrz") and GA 467 frames, told apart by their
 * start; apdu: length announcement FF 00 45 00 02 + APDU, replies in pieces. */
enum class Protocol { Framed, Apdu };

/* What is on (or in) the terminal. */
struct CardSetup {
    bool idCard = true;        // an ID card lies on the reader
    bool idAppMsg = true;      // ... with an appended address (else SW3 91)
    bool contactCard = true;   // a card in contact slot index 0
    bool rfA = true;           // a type A processor card in the field
    bool rfB = true;           // a type B processor card in the field
    bool m1 = true;            // an M1 card in the field
    bool m0 = true;            // an M0 card in the field
    int swipeAfterMs = 200;    // a stripe is swiped this long after a read starts; -1 never
    int qrAfterMs = 200;       // a code is shown this long after a QR read starts; -1 never
    int keyAfterMs = 100;      // the PIN is keyed this long after the keypad prompt; -1 never
    std::string pin = kDefaultPin;
    std::vector<std::string> keyedPins;  // keyed in turn at the PIN pad's prompts, then pin
    std::string qr = kDefaultQr;
    Bytes photo = IdPhoto();   // the ID card's photo message (kIdPhotoSize bytes)
    Bytes fingerprint = IdFingerprint();  // its fingerprint message (kIdFingerprintSize bytes)
    IdHolder holder = ResidentHolder();  // the ID card's kind and holder
    Bytes idText;              // when not empty, the text message instead of the holder's
    int idLengthExtra = 0;     // the base message declares its photo this many bytes longer than it is
    BankSetup bank;            // the payment applications of the contact and type A cards
    int contactAtrLength = 0;  // when not 0, the contact card's answer to reset is this long (historical
                               // bytes added)
    SsSetup ss;                // a social-security card in place of the bank cards, and its PSAM
};

/* One APDU of the social-security card or the PSAM and its whole answer. */
struct SsExchange {
    std::string device;  // "card" or "psam"
    Bytes command, answer;
};

struct TerminalOptions {
    Protocol protocol = Protocol::Framed;
    CardSetup cards;
    std::vector<Fault> faults;
    std::string logPath;      // appended to, one request per line; empty: no file
    size_t pieceSize = 256;   // APDU replies: bytes per piece; kHidReportSize behind HidBridge
    uint16_t usbVendorId = kTerminalVendorId;    // the terminal's USB identity behind HidBridge
    uint16_t usbProductId = kTerminalProductId;
};

/* One write of the terminal. */
struct Output {
    Bytes bytes;
    bool hangup = false;  // the terminal goes away instead (pty closed, device unplugged)
};

class CardModel;

class CardTerminal {
public:
    explicit CardTerminal(TerminalOptions options);
    ~CardTerminal();
    CardTerminal(const CardTerminal&) = delete;
    CardTerminal& operator=(const CardTerminal&) = delete;

    /* Bytes from the host. report: they are one HID output report, whose
     * bytes behind a completed request are padding and are dropped. */
    void Receive(const uint8_t* data, size_t size, Clock::time_point now = Clock::now(), bool report = false);
    /* What the terminal writes by `now`, in order; *waitMs (when given) is set
     * to the time until the next scheduled write, -1 when none is. */
    std::vector<Output> Due(Clock::time_point now, int* waitMs = nullptr);

    /* Every request received so far, as logged. */
    std::vector<std::string> Requests() const;
    /* The social-security card's and the PSAM's APDUs so far, with their answers. */
    std::vector<SsExchange> SsExchanges() const;
    /* Whether the social-security card and the PSAM are powered now. */
    bool SsCardPowered() const;
    bool SsPsamPowered() const;
    /* The card's purse and transaction records (newest first). */
    uint32_t SsBalance() const;
    uint16_t SsCounter() const;
    std::vector<Bytes> SsTransactions() const;
    std::string SsPin() const;
    void AddFault(const Fault& fault);
    const TerminalOptions& options() const { return options_; }

private:
    struct Scheduled {
        Clock::time_point due;
        Output out;
        int tag = 0;  // a deferred reply that a later request may replace
    };
    /* Answers the whole requests in input_ (only the first when one); true
     * when there was one. */
    bool Take(Clock::time_point now, bool one);
    void Schedule(Bytes reply, const std::vector<Fault>& faults, Clock::time_point at, int tag);
    void Log(const Bytes& request);

    TerminalOptions options_;
    std::unique_ptr<CardModel> model_;
    FaultPlan plan_;
    mutable std::mutex mutex_;
    Bytes input_;
    size_t apduExpected_ = 0;  // APDU length announced, 0 while none is
    std::vector<Scheduled> queue_;
    Clock::time_point noiseUntil_{};  // endless noise runs until then
    std::vector<std::string> requests_;
};

/* Serves a terminal on the master side of a pseudo-terminal pair, from a
 * thread of its own that waits with poll. Of several writes due at once, each
 * waits until the product has read the one before. */
class PtyLink : public vexo_pty::PtyLink {
public:
    explicit PtyLink(CardTerminal& terminal);
    ~PtyLink();

    /* Makes sysroot + devicePath a symbolic link to the slave (creating the
     * folders), so that a product that prefixes its fixed paths with
     * VEXO_SYSROOT=sysroot opens the slave; the link goes with the PtyLink.
     * Throws std::runtime_error. */
    void LinkInto(const std::string& sysroot, const std::string& devicePath = kDefaultSerialPath);
    /* Whether this process holds the slave open other than for the link
     * itself (the product's open reader). */
    bool ProductHoldsSlave() const;

private:
    std::vector<std::string> links_;
};

/* Puts the terminal (and, when given, the PIN pad) on an emulated USB bus:
 * a umockdev testbed with HID devices of kHidReportSize-byte reports,
 * interrupt endpoints kHidInEndpoint and kHidOutEndpoint, answering transfers
 * on the endpoints (bulk or interrupt) and SET_REPORT / GET_REPORT control
 * requests. Programs reach it under umockdev-wrapper (Run). */
class HidBridge {
public:
    HidBridge(CardTerminal& terminal, CardTerminal* pinPad = nullptr);
    ~HidBridge();
    HidBridge(const HidBridge&) = delete;
    HidBridge& operator=(const HidBridge&) = delete;

    const std::string& rootDir() const;
    /* Runs argv under umockdev-wrapper with UMOCKDEV_DIR set (and extraEnv,
     * "NAME=value" items) and serves it until it exits; returns its exit
     * status, 128 + signal when it died by one. timeoutMs > 0 kills it then. */
    int Run(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnv = {},
            int timeoutMs = 0);
    /* The terminal leaves the bus: every transfer fails with ENODEV. */
    void Unplug();

    /* How the host moved reports so far; device 0 the terminal, 1 the PIN pad. */
    struct Counts {
        int setReports = 0;   // SET_REPORT control requests
        int getReports = 0;   // GET_REPORT control requests
        int outTransfers = 0; // transfers on the OUT endpoint
        int inTransfers = 0;  // transfers on the IN endpoint
    };
    Counts counts(size_t device = 0) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace vexo_card_emu

#endif
