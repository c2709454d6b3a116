/* The state behind the terminal's commands: what is selected and powered,
 * the memory cards' contents, the user data and the line key, the PIN pad,
 * the stripe and the QR reader. Transport- and frame-neutral. */
#ifndef VEXO_CARD_EMU_CARD_MODEL_H
#define VEXO_CARD_EMU_CARD_MODEL_H

#include <array>
#include <initializer_list>
#include <memory>
#include <string>

#include "CardTerminal.h"
#include "EmvCard.h"
#include "SsCard.h"

namespace vexo_card_emu {

/* Deferred replies that a later request may replace. */
constexpr int kTagMagRead = 1;
constexpr int kTagKeypad = 2;

/* Byte helpers of the reply layouts. */
inline Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}
inline Bytes Length2(size_t n) { return {uint8_t(n >> 8), uint8_t(n)}; }

/* The answer to one framed request. */
struct Reply {
    uint8_t status = kOk;   // status byte (GA 467: SW3)
    Bytes data;
    int delayMs = 0;        // the reply leaves this long after the request
    int tag = 0;
};

class CardModel {
public:
    explicit CardModel(const CardSetup& setup);

    Reply Terminal(uint16_t command, const Bytes& data);
    Reply Ga467(uint16_t command, const Bytes& data);
    /* The whole APDU reply (before it is cut into pieces). */
    Bytes Apdu(const Bytes& apdu, Clock::time_point now);

    /* The social-security card and PSAM, when the setup places them. */
    const SsCard* ssCard() const { return ss_.get(); }
    const SsPsam* ssPsam() const { return psam_.get(); }
    const std::vector<SsExchange>& ssLog() const { return ssLog_; }

private:
    Reply TerminalOwn(uint16_t command, const Bytes& data, bool* handled);
    Reply Cards(uint16_t command, const Bytes& data, bool* handled);
    Reply MemoryCards(uint16_t command, const Bytes& data, bool* handled);
    Reply IdCard(uint16_t command, const Bytes& data, bool* handled);
    Reply Peripherals(uint16_t command, const Bytes& data, bool* handled);
    Bytes ApduTerminal(const Bytes& apdu, Clock::time_point now);
    Bytes ApduCard(const Bytes& apdu);
    bool M1Auth(int block, int keyType, const Bytes& key);
    /* The APDU terminal: whether the selected slot holds a card. */
    bool CardInSlot() const;
    /* An answer of a processor card: its payment application's, else the
     * card's plain answers. */
    static Bytes ProcessorAnswer(EmvCard& card, const Bytes& apdu);
    /* The base message (with fingerprint when fp) as the card's holder and
     * setup make it. */
    Bytes IdMessage(bool fp) const;
    /* The contact card's answer to reset, as long as the setup asks. */
    Bytes ContactResetAnswer() const;

    CardSetup setup_;
    Bytes idText_;
    EmvCard contactBank_, rfBank_;
    Bytes userData_;
    Bytes lineKey_;
    std::array<std::array<uint8_t, 16>, 64> m1_{};
    int m1AuthSector_ = -1;
    bool m1Selected_ = false;
    int32_t m1Transfer_ = 0;
    std::array<std::array<uint8_t, 4>, 49> m0_{};
    Bytes m0Key_ = Bytes(16, 0);
    bool m0Authenticated_ = false;
    bool idFound_ = false;
    bool idSelected_ = false;
    char rfType_ = 0;         // 'A' or 'B' selected, 0 none
    bool rfActive_ = false;   // a processor card in the field was found
    int contactIndex_ = 0;
    std::array<bool, 5> contactPowered_{};  // per contact slot index
    std::unique_ptr<SsCard> ss_;
    std::unique_ptr<SsPsam> psam_;
    std::vector<SsExchange> ssLog_;
    /* The answer of the social-security card (psam false) or the PSAM, logged. */
    Bytes SsAnswer(bool psam, const Bytes& apdu);
    std::string tracks_[3];
    std::array<Bytes, 2> fpBuffers_;
    bool fpCaptured_ = false;
    /* APDU terminal */
    int slotCode_ = -1;
    bool slotPowered_ = false;
    bool cardReset_ = false;
    Clock::time_point magStart_{}, qrStart_{};
    bool magArmed_ = false, qrArmed_ = false;
};

}  // namespace vexo_card_emu

#endif
