/* The APDU terminal: class FF commands with a 5-byte header, and card APDUs
 * routed to the card of the selected slot. */
#include <cstring>

#include "CardModel.h"
#include "Wire.h"

namespace vexo_card_emu {
namespace {

// Codes as command 00 41 builds them, so P2 04 with data 00 gives 0x0400. Each contactless type
// answers to two codes.
constexpr int kSlotIdCard = 0x13, kSlotM1 = 0x15, kSlotRfA = 0x11, kSlotRfB = 0x12;
constexpr int kSlotRfA2 = 0x16, kSlotRfB2 = 0x17, kSlotContact = 0x0400, kSlotSam1 = 0x0100;

/* A terminal command's reply: data, its status word, then 90 00. */
Bytes Answer(uint16_t sw, Bytes data = {}) {
    // With sw 0x6A82 and no data the reply is 6A 82 90 00: the outcome is in the two bytes before
    // the closing pair, not in the pair itself.
    data.push_back(uint8_t(sw >> 8));
    data.push_back(uint8_t(sw));
    data.push_back(0x90);
    data.push_back(0x00);
    return data;
}

/* An ID or SAM reply: the GA 467 frame, then 90 00. */
Bytes GaAnswer(uint8_t sw3, const Bytes& data) {
    // No status word stands before the closing 90 00 here; the outcome travels as sw3 inside the
    // frame.
    Bytes r = IdReply(sw3, data);
    r.push_back(0x90);
    r.push_back(0x00);
    return r;
}

Bytes Ascii(const std::string& s) { return Bytes(s.begin(), s.end()); }

}  // namespace

Bytes CardModel::Apdu(const Bytes& apdu, Clock::time_point now) {
    if (!apdu.empty() && apdu[0] == 0xFF) return ApduTerminal(apdu, now);
    return ApduCard(apdu);
}

bool CardModel::CardInSlot() const {
    switch (slotCode_) {
    case kSlotIdCard: return setup_.idCard;
    case kSlotM1: return setup_.m1;
    case kSlotRfA: case kSlotRfA2: return setup_.rfA;
    case kSlotRfB: case kSlotRfB2: return setup_.rfB;
    case kSlotContact: return setup_.contactCard;
    case kSlotSam1: return true;
    default: return false;
    }
}

Bytes CardModel::ApduCard(const Bytes& apdu) {
    // The M1 card takes no APDUs of its own, so its slot is refused here even with a card in it.
    // The refusal is the bare 6A 82, without the terminal's closing 90 00.
    if (!CardInSlot() || !cardReset_ || slotCode_ == kSlotM1) return {uint8_t(kSwNoCard >> 8), uint8_t(kSwNoCard)};
    if (slotCode_ == kSlotContact) return ProcessorAnswer(contactBank_, apdu);
    if (slotCode_ == kSlotRfA || slotCode_ == kSlotRfA2) return ProcessorAnswer(rfBank_, apdu);
    return CardAnswer(apdu);
}

Bytes CardModel::ApduTerminal(const Bytes& apdu, Clock::time_point now) {
    // Must precede the copy of the data, which starts at offset 5 and needs a whole header in
    // front of it.
    if (apdu.size() < 5) return Answer(kSwWrongLength);
    const uint8_t ins = apdu[1], p1 = apdu[2], p2 = apdu[3];
    const Bytes data(apdu.begin() + 5, apdu.end());
    // INS and P1 form one number, so FF 10 34 00 00 becomes 0x1034. The M1 commands carry a block
    // number in P1 or P2 and are sorted by INS alone, after this switch.
    const uint16_t cmd = uint16_t(ins << 8 | p1);
    const bool idSlot = slotCode_ == kSlotIdCard && cardReset_ && setup_.idCard;
    switch (cmd) {
    case 0x0041:  // select slot: P2 the high byte, the data byte the low byte
        if (data.size() != 1) return Answer(kSwWrongLength);
        slotCode_ = p2 << 8 | data[0];
        // A newly selected slot needs a power-on before its card can be used. An open M1 sector
        // may stay set here: the M1 commands also ask for cardReset_, and the power-on that sets
        // it closes the sector.
        slotPowered_ = cardReset_ = false;
        return Answer(kSwOk);
    case 0x0042:  // slot power: 0 on, 1 off
        if (data.size() != 1) return Answer(kSwWrongLength);
        slotPowered_ = data[0] == 0;
        if (!slotPowered_) cardReset_ = false;
        return Answer(kSwOk);
    case 0x0043:  // card power-on
        cardReset_ = CardInSlot();
        m1AuthSector_ = -1;
        if (slotCode_ == kSlotContact) contactBank_.Reset();
        if (slotCode_ == kSlotRfA || slotCode_ == kSlotRfA2) rfBank_.Reset();
        return Answer(cardReset_ ? kSwOk : kSwNoCard);
    case 0x0046:  // answer to reset of the slot's card
        if (!cardReset_) return Answer(kSwNoCard);
        if (slotCode_ == kSlotM1) return Answer(kSwOk, M1ResetAnswer());
        if (slotCode_ == kSlotRfA || slotCode_ == kSlotRfA2) return Answer(kSwOk, RfAResetAnswer());
        if (slotCode_ == kSlotRfB || slotCode_ == kSlotRfB2) return Answer(kSwOk, RfBAtqb());
        if (slotCode_ == kSlotContact) return Answer(kSwOk, ContactResetAnswer());
        if (slotCode_ == kSlotSam1) return Answer(kSwOk, SamCardAtr());
        // What is left is the ID card: cardReset_ is set from CardInSlot, and the other slots that
        // can hold a card have returned above.
        return Answer(kSwOk, IdSerial());
    case 0x0048: return Answer(kSwOk, Ascii(kVersionText));
    case 0x004B: return Answer(kSwOk, Ascii(kSsCardDriverSnReply));
    case 0x004C:
        if (data.size() != size_t(kUserDataSize)) return Answer(kSwWrongLength);
        userData_ = data;
        return Answer(kSwOk);
    case 0x004D: return Answer(kSwOk, userData_);
    case 0x1035: return slotCode_ == kSlotIdCard && slotPowered_ ? Answer(kSwOk) : Answer(kSwNoCard);
    case 0x1036:
        return slotCode_ == kSlotIdCard && slotPowered_ ? GaAnswer(kOk, SamId()) : Answer(kSwNoCard);
    case 0x1032:
        return idSlot ? GaAnswer(kOk, IdMessage(false)) : Answer(kSwNoCard);
    case 0x1037:
        return idSlot ? GaAnswer(kOk, IdMessage(true)) : Answer(kSwNoCard);
    case 0x1033:
        if (!idSlot) return Answer(kSwNoCard);
        // A card without an appended address still gets a GA frame, with SW3 91 and no data,
        // rather than the no-card word.
        return setup_.idAppMsg ? GaAnswer(kOk, IdAppMsg()) : GaAnswer(kNoAppMsg, {});
    case 0x1034: return idSlot ? Answer(kSwOk, IdManageInfo()) : Answer(kSwNoCard);
    case 0x5001:  // stripe work mode: the read starts
        if (data.size() != 2) return Answer(kSwWrongLength);
        magArmed_ = true;
        magStart_ = now;
        return Answer(kSwOk);
    case 0x5002: {
        // No timer runs: each poll compares the time since 50 01 with the set delay. With
        // swipeAfterMs 500 a poll at 499 ms answers 63 00 and one at 500 ms gets the tracks; a
        // negative delay means no swipe comes.
        const bool swiped = magArmed_ && setup_.swipeAfterMs >= 0 &&
                            now - magStart_ >= std::chrono::milliseconds(setup_.swipeAfterMs);
        if (!swiped) return Answer(kSwNotYet);
        // One arming yields one swipe; later polls answer 63 00 until 50 01 is sent again.
        magArmed_ = false;
        std::string t = "%";
        // Tracks "A", "12" and an empty third one give "%A?;12?;E?".
        for (int i = 0; i < 3; ++i) t += (tracks_[i].empty() ? std::string("E") : tracks_[i]) + (i < 2 ? "?;" : "?");
        return Answer(kSwOk, Ascii(t));
    }
    case 0x6003:
        if (data.size() != 2) return Answer(kSwWrongLength);
        qrArmed_ = true;
        qrStart_ = now;
        return Answer(kSwOk);
    case 0x6004: {
        const bool shown = qrArmed_ && setup_.qrAfterMs >= 0 &&
                           now - qrStart_ >= std::chrono::milliseconds(setup_.qrAfterMs);
        if (!shown) return Answer(kSwNotYet);
        qrArmed_ = false;
        return Answer(kSwOk, Ascii(setup_.qr));
    }
    default: break;
    }
    if (slotCode_ != kSlotM1 || !cardReset_ || !setup_.m1) {
        // Without a usable M1 card its three instructions answer "no card", so a caller can tell
        // that from an instruction the terminal does not know.
        if (ins == 0x88 || ins == 0xB0 || ins == 0xD6) return Answer(kSwNoCard);
        return Answer(kSwUnknown);
    }
    switch (ins) {
    case 0x88: {  // P1 block, P2 key command 60 (key A) or 61 (key B)
        if (data.size() != 6 || (p2 != 0x60 && p2 != 0x61)) return Answer(kSwWrongLength);
        // P2 60 becomes key type 0 and 61 becomes 1. M1Auth also checks the block range, so a P1
        // above 63 ends as a failed authentication, which closes a sector opened before.
        if (!M1Auth(p1, p2 - 0x60, data)) {
            m1AuthSector_ = -1;
            return Answer(kSwAuthFailed);
        }
        // Authentication opens a whole sector: block 9 gives sector 2, blocks 8 to 11.
        m1AuthSector_ = p1 / 4;
        return Answer(kSwOk);
    }
    case 0xB0:
        if (p2 > 63) return Answer(kSwWrongLength);
        // The block is in P2 here, not in P1 as for 88. With no sector open the field is -1, which
        // equals no block's sector.
        if (m1AuthSector_ != p2 / 4) return Answer(kSwAuthFailed);
        return Answer(kSwOk, Bytes(m1_[p2].begin(), m1_[p2].end()));
    case 0xD6:
        if (p2 > 63 || data.size() != 16) return Answer(kSwWrongLength);
        if (m1AuthSector_ != p2 / 4) return Answer(kSwAuthFailed);
        // Writing a sector trailer changes the keys that M1Auth compares from then on, in the
        // framed protocol as well, since both work on m1_.
        std::memcpy(m1_[p2].data(), data.data(), 16);
        return Answer(kSwOk);
    default: return Answer(kSwUnknown);
    }
}

}  // namespace vexo_card_emu
