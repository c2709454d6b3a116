/*
 * Answers the commands of the framed terminal, the GA 467 reader and the PIN pad from one set of
 * emulated cards. Terminal offers a command to its groups in turn until one knows it; Ga467 is an
 * entry of its own but shares the ID-card state with IdCard. Many commands depend on earlier ones,
 * such as find, select and read for the ID card, or request, select and authenticate for M1, and
 * member flags hold that progress. The APDU terminal works on the same members, so a block, track
 * or user data written through one protocol is seen through the other.
 */
#include "CardModel.h"

#include <openssl/evp.h>

#include <cstring>

#include "MobileId.h"
#include "Wire.h"

namespace vexo_card_emu {
namespace {

Reply Status(uint8_t status) {
    Reply r;
    r.status = status;
    return r;
}

Reply Data(Bytes data) {
    // The status keeps the default that Reply gives it; a caller that needs another one, such as
    // the GA 467 find, sets it afterwards.
    Reply r;
    r.data = std::move(data);
    return r;
}

Reply Text(const char* text) { return Data(Bytes(text, text + std::strlen(text))); }

/* Two-key triple DES, ECB, one 8-byte block. */
Bytes TripleDes(const Bytes& key, const Bytes& block) {
    // Twice the block size, as room for the final call. The key must hold 16 bytes, since the
    // cipher reads that many from the bare pointer; command 0x2D01 checks this.
    Bytes out(16);
    int n = 0, m = 0;
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    EVP_EncryptInit_ex(ctx, EVP_des_ede_ecb(), nullptr, key.data(), nullptr);
    // With padding left on, the cipher would add a full block and 8 bytes in would give 16 out.
    EVP_CIPHER_CTX_set_padding(ctx, 0);
    EVP_EncryptUpdate(ctx, out.data(), &n, block.data(), int(block.size()));
    EVP_EncryptFinal_ex(ctx, out.data() + n, &m);
    EVP_CIPHER_CTX_free(ctx);
    out.resize(size_t(n + m));
    return out;
}

}  // namespace

// A text message given in the setup wins over the one built from the holder, so a test can supply
// its own bytes.
CardModel::CardModel(const CardSetup& setup)
    : setup_(setup),
      idText_(setup.idText.empty() ? IdText(setup.holder) : setup.idText),
      contactBank_(BankCard::Contact, setup.bank),
      rfBank_(BankCard::Contactless, setup.bank),
      lineKey_(DefaultLineKey()) {
    for (int i = 0; i < kUserDataSize; ++i) userData_.push_back(uint8_t(i));
    for (int b = 0; b < 64; ++b) m1_[size_t(b)] = M1InitialBlock(b);
    for (int b = 0; b < 49; ++b) m0_[size_t(b)].fill(uint8_t(b));
    tracks_[0] = kTrack1;
    tracks_[1] = kTrack2;
    tracks_[2] = kTrack3;
    // Both objects exist together or not at all. The command groups therefore test ss_ alone to
    // learn whether a social-security card is in use.
    if (setup.ss.place != SsPlace::None) {
        ss_ = std::make_unique<SsCard>(setup.ss);
        psam_ = std::make_unique<SsPsam>(setup.ss);
    }
}

Bytes CardModel::SsAnswer(bool psam, const Bytes& apdu) {
    // Callers must have made sure that the social-security objects exist, as ssField and ssSlot do
    // in Cards. Each exchange is logged in the order it took place.
    Bytes answer = psam ? psam_->Apdu(apdu) : ss_->Apdu(apdu);
    ssLog_.push_back({psam ? "psam" : "card", apdu, answer});
    return answer;
}

Bytes CardModel::ProcessorAnswer(EmvCard& card, const Bytes& apdu) {
    // The payment application is asked first; what it leaves without an answer gets the general
    // processor-card answer.
    if (std::optional<Bytes> answer = card.Answer(apdu)) return *answer;
    return CardAnswer(apdu);
}

Bytes CardModel::IdMessage(bool fp) const {
    Bytes m = fp ? IdBaseFpMessage(setup_.photo, idText_, setup_.fingerprint) : IdBaseMessage(setup_.photo, idText_);
    // Alters the stated photo length but not the photo itself: an idLengthExtra of 1 turns 04 00
    // into 04 01 while 1024 bytes follow. With 0 the message stays as built. The offset holds with
    // and without the fingerprint.
    const size_t photo = (size_t(m[2]) << 8 | m[3]) + size_t(setup_.idLengthExtra);
    m[2] = uint8_t(photo >> 8);
    m[3] = uint8_t(photo);
    return m;
}

Bytes CardModel::ContactResetAnswer() const {
    Bytes atr = ContactAtr();
    // Cuts or extends the 14-byte ATR: a length of 4 leaves 3B 6A 00 00, and 20 adds six bytes of
    // 0x20. Zero keeps it whole.
    if (setup_.contactAtrLength > 0) atr.resize(size_t(setup_.contactAtrLength), 0x20);
    return atr;
}

Reply CardModel::Terminal(uint16_t command, const Bytes& data) {
    bool handled = false;
    // Every group sets handled on entry and clears it in its default case. The next group runs
    // only while it is clear, so a command changes state in one group at most; 0x1004, for
    // example, passes two groups and ends in MemoryCards.
    Reply r = TerminalOwn(command, data, &handled);
    if (!handled) r = Cards(command, data, &handled);
    if (!handled) r = MemoryCards(command, data, &handled);
    if (!handled) r = IdCard(command, data, &handled);
    if (!handled) r = Peripherals(command, data, &handled);
    // The reply of a group that did not know the command is dropped here.
    return handled ? r : Status(kUnknownCommand);
}

Reply CardModel::TerminalOwn(uint16_t command, const Bytes& data, bool* handled) {
    *handled = true;
    switch (command) {
    case 0x7F01: return Text(kVersionText);
    case 0x7F07:  // heartbeat; with time and temperature it answers the fan speed
        // Five data bytes bring the fan speed, 3000 as 0B B8; any other length gets a bare status.
        return data.size() == 5 ? Data(Length2(kFanSpeed)) : Status(kOk);
    case 0x7F0B: return data.size() == 1 ? Status(kOk) : Status(kBadLength);
    case 0x7F0F: return Data(userData_);
    case 0x7F10:
        if (data.size() != size_t(kUserDataSize)) return Status(kBadLength);
        userData_ = data;
        return Status(kOk);
    case 0x2D00:
        // Exactly one cipher block: without padding, a partial block could not be encrypted.
        return data.size() == 8 ? Data(TripleDes(lineKey_, data)) : Status(kBadLength);
    case 0x2D01:
        if (data.size() != 16) return Status(kBadLength);
        lineKey_ = data;
        return Status(kOk);
    case 0x7E50: return data.size() == 2 ? Status(kOk) : Status(kBadLength);
    case 0x7E51: case 0x7E54: return Status(kOk);
    case 0x7E53: return Data(Bytes(size_t(kExceptionInfoSize), 0));
    case 0x2400: case 0x2401: return Status(kOk);
    case 0x2402: return Data({kSamStatus});
    case 0x2403: return data.size() == 1 ? Status(kOk) : Status(kBadLength);
    case 0x2404: return Data(IdReply(kOk, SamId()));
    default: *handled = false; return {};
    }
}

Reply CardModel::Cards(uint16_t command, const Bytes& data, bool* handled) {
    *handled = true;
    /* With a social-security card the bank cards are away: the card lies in
     * its place and the PSAM in contact slot index 1. */
    const bool ssContact = ss_ && setup_.ss.place == SsPlace::Contact;
    const bool ssField = ss_ && setup_.ss.place == SsPlace::Contactless;
    // Slot 0 holds the social-security card or the contact card, slot 1 the PSAM or the plain SAM
    // card. Slots 2 to 4 can be selected but are empty.
    const bool contactPresent = contactIndex_ == 0   ? (ss_ ? ssContact : setup_.contactCard)
                                : contactIndex_ == 1 ? (!ss_ || setup_.ss.psam)
                                                     : false;
    // True for slot 1 even when the social-security card is contactless, because its PSAM still
    // sits there.
    const bool ssSlot = ss_ && contactIndex_ <= 1;
    switch (command) {
    case 0x2500: return Text(kRfChipInfo);
    case 0x2501: return data.size() == 1 ? Status(kOk) : Status(kBadLength);
    // Choosing a card type ends the current activation, so 0x1100 or 0x1101 must follow before
    // APDUs pass again.
    case 0x2502: rfType_ = 'A'; rfActive_ = false; return Status(kOk);
    case 0x2503: rfType_ = 'B'; rfActive_ = false; return Status(kOk);
    case 0x2504: rfType_ = setup_.rfA ? 'A' : 'B'; rfActive_ = false; return Status(kOk);
    case 0x2505:
        rfType_ = 0;
        rfActive_ = false;
        if (ssField) ss_->PowerOff();
        return Status(kOk);
    case 0x2700: return Text(kContactChipInfo);
    case 0x2701:
        // Keeps contactIndex_ within 0 to 4; later commands use it as an index into
        // contactPowered_.
        if (data.size() != 1 || data[0] > 4) return Status(kBadLength);
        contactIndex_ = data[0];
        return Status(kOk);
    case 0x1100:
        if (ss_) {
            if (!ssField) return Status(kNoCard);
            // Activation leaves rfType_ alone. An earlier 0x2502 or 0x2504 must have set it to
            // 'A', because 0x1102 picks the answering card by it.
            rfActive_ = true;
            ss_->PowerOn();
            return Data(Concat({{0x04, 0x00}, RfAUid(), {0x20}}));
        }
        if (!setup_.rfA) return Status(kNoCard);
        rfActive_ = true;
        rfBank_.Reset();
        return Data(Concat({{0x04, 0x00}, RfAUid(), {0x20}}));
    case 0x1101:
        // With a social-security card in use the type B card is away too, even if the setup has
        // one.
        if (ss_ || !setup_.rfB) return Status(kNoCard);
        rfActive_ = true;
        return Data(RfBAtqb());
    case 0x1102:
        if (!rfActive_) return Status(kNoCard);
        if (ssField && rfType_ == 'A') return Data(SsAnswer(false, data));
        return Data(rfType_ == 'A' ? ProcessorAnswer(rfBank_, data) : CardAnswer(data));
    case 0x1103: return rfActive_ ? Data({uint8_t(rfType_)}) : Status(kNoCard);
    case 0x1104:
        if (!rfActive_ || rfType_ != 'A') return Status(kNoCard);
        return Data(ssField ? SsCard::Ats() : RfAAts());
    case 0x1200: return Data({uint8_t(contactPresent ? 1 : 0)});
    case 0x1202:
        if (!contactPresent) return Status(kNoCard);
        // Power is kept per slot, so a card stays powered while another slot is selected, and card
        // and PSAM can be used in turn.
        contactPowered_[size_t(contactIndex_)] = true;
        if (ssSlot) {
            if (contactIndex_ == 0) ss_->PowerOn();
            else psam_->PowerOn();
            return Data(contactIndex_ == 0 ? SsCard::Atr() : SsPsam::Atr());
        }
        // Slot 0 starts its payment application afresh at each power-on; the SAM card in slot 1
        // has no such state here.
        if (contactIndex_ == 0) contactBank_.Reset();
        return Data(contactIndex_ == 0 ? ContactResetAnswer() : SamCardAtr());
    case 0x1203:
        // Presence alone is not enough: an APDU needs a power-on of this slot since its last
        // 0x1204.
        if (!contactPresent || !contactPowered_[size_t(contactIndex_)]) return Status(kNoCard);
        if (ssSlot) return Data(SsAnswer(contactIndex_ == 1, data));
        return Data(contactIndex_ == 0 ? ProcessorAnswer(contactBank_, data) : CardAnswer(data));
    case 0x1204:
        contactPowered_[size_t(contactIndex_)] = false;
        if (ssSlot && contactIndex_ == 0 && ssContact) ss_->PowerOff();
        if (ssSlot && contactIndex_ == 1) psam_->PowerOff();
        return Status(kOk);
    case 0x1205: return contactPresent ? Data({0x01}) : Status(kNoCard);
    default: *handled = false; return {};
    }
}

bool CardModel::M1Auth(int block, int keyType, const Bytes& key) {
    // The range check has to come before the block is used as an index. The APDU terminal passes
    // its P1 here unchecked and relies on this.
    if (block < 0 || block > 63 || key.size() != 6) return false;
    // Rounds down to the sector's first block and adds 3: block 9 gives 9 / 4 * 4 + 3 = 11. The
    // keys are read from the card's own memory, so a rewritten trailer takes effect at the next
    // authentication.
    const auto& trailer = m1_[size_t(block / 4 * 4 + 3)];
    const uint8_t* stored = trailer.data() + (keyType == 0 ? 0 : 10);
    return std::memcmp(stored, key.data(), 6) == 0;
}

Reply CardModel::MemoryCards(uint16_t command, const Bytes& data, bool* handled) {
    *handled = true;
    // Needs both the selection and an open sector; -1 means that none is open.
    auto authed = [&](int block) { return m1Selected_ && m1AuthSector_ >= 0 && block / 4 == m1AuthSector_; };
    // Reads the first four bytes, little endian, as a signed number. The copies and the complement
    // in the block are not compared.
    auto value = [&](int block) {
        const auto& b = m1_[size_t(block)];
        return int32_t(uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24);
    };
    switch (command) {
    case 0x1000:
        if (!setup_.m1) return Status(kNoCard);
        // A new request ends the selection and closes the sector, so the card must be selected and
        // authenticated again.
        m1Selected_ = false;
        m1AuthSector_ = -1;
        return Data({0x04, 0x00, 0x08});
    case 0x1002:
        if (!setup_.m1) return Status(kNoCard);
        m1Selected_ = true;
        return Data(M1Uid());
    case 0x1003: {
        if (data.size() != 12) return Status(kBadLength);
        // The 12 bytes are key type, block, six key bytes and the four UID bytes; the UID must be
        // that of the card selected by 0x1002.
        const Bytes key(data.begin() + 2, data.begin() + 8), uid(data.begin() + 8, data.end());
        if (!m1Selected_ || uid != M1Uid() || !M1Auth(data[1], data[0], key)) {
            // A failed attempt also closes a sector opened earlier, so later reads there fail
            // until a key is accepted.
            m1AuthSector_ = -1;
            return Status(kAuthFailed);
        }
        m1AuthSector_ = data[1] / 4;
        return Status(kOk);
    }
    case 0x1004:
        if (data.size() != 1 || data[0] > 63) return Status(kBadLength);
        if (!authed(data[0])) return Status(kAuthFailed);
        return Data(Bytes(m1_[data[0]].begin(), m1_[data[0]].end()));
    case 0x1005:
        if (data.size() != 17 || data[0] > 63) return Status(kBadLength);
        if (!authed(data[0])) return Status(kAuthFailed);
        std::memcpy(m1_[data[0]].data(), data.data() + 1, 16);
        return Status(kOk);
    case 0x1006: case 0x1007: {
        if (data.size() != 5 || data[0] > 63) return Status(kBadLength);
        if (!authed(data[0])) return Status(kAuthFailed);
        const int32_t v = int32_t(uint32_t(data[1]) | uint32_t(data[2]) << 8 | uint32_t(data[3]) << 16 |
                                  uint32_t(data[4]) << 24);
        // The result waits in m1Transfer_ and the block is unchanged until 0x1008 stores it. With
        // 100 in the block, 0x1006 and 30 leave 70 there, and 0x1007 leaves 130.
        m1Transfer_ = value(data[0]) + (command == 0x1007 ? v : -v);
        return Status(kOk);
    }
    case 0x1008: {
        if (data.size() != 1 || data[0] > 63) return Status(kBadLength);
        if (!authed(data[0])) return Status(kAuthFailed);
        auto& b = m1_[data[0]];
        const uint32_t v = uint32_t(m1Transfer_);
        // Writes the value, its complement and the value again. For 70 that is 46 00 00 00, B9 FF
        // FF FF, 46 00 00 00.
        for (int i = 0; i < 4; ++i) {
            b[size_t(i)] = b[size_t(i + 8)] = uint8_t(v >> (8 * i));
            b[size_t(i + 4)] = uint8_t(~(v >> (8 * i)));
        }
        // The last four bytes are the block number and its complement, twice: block 5 gives 05 FA
        // 05 FA.
        b[12] = b[14] = data[0];
        b[13] = b[15] = uint8_t(~data[0]);
        return Status(kOk);
    }
    case 0x1009:
        if (data.size() != 1 || data[0] > 63) return Status(kBadLength);
        if (!authed(data[0])) return Status(kAuthFailed);
        // Loading without arithmetic lets a following 0x1008 copy the value to another block.
        m1Transfer_ = value(data[0]);
        return Status(kOk);
    case 0x100A: m1Selected_ = false; m1AuthSector_ = -1; return Status(kOk);
    case 0x1700:
        if (!setup_.m0) return Status(kNoCard);
        m0Authenticated_ = false;
        return Data({0x44, 0x00});
    case 0x1701: return setup_.m0 ? Data(M0Uid()) : Status(kNoCard);
    case 0x1702:
        if (data.size() != 16) return Status(kBadLength);
        // Presence is part of the result, so the commands that ask for m0Authenticated_ need not
        // test for the card again. A wrong key also ends an authentication made before.
        m0Authenticated_ = setup_.m0 && data == m0Key_;
        return m0Authenticated_ ? Status(kOk) : Status(kAuthFailed);
    case 0x1703:
        if (data.size() != 16) return Status(kBadLength);
        if (!m0Authenticated_) return Status(kAuthFailed);
        // The new key counts from the next 0x1702; the present authentication stays valid.
        m0Key_ = data;
        return Status(kOk);
    case 0x1704:
        if (data.size() != 1 || data[0] > 48) return Status(kBadLength);
        // Reading an M0 block needs the card but no authentication; writing one needs the key.
        if (!setup_.m0) return Status(kNoCard);
        return Data(Bytes(m0_[data[0]].begin(), m0_[data[0]].end()));
    case 0x1705:
        if (data.size() != 5 || data[0] > 48) return Status(kBadLength);
        if (!m0Authenticated_) return Status(kAuthFailed);
        std::memcpy(m0_[data[0]].data(), data.data() + 1, 4);
        return Status(kOk);
    case 0x1706: m0Authenticated_ = false; return Status(kOk);
    default: *handled = false; return {};
    }
}

Reply CardModel::IdCard(uint16_t command, const Bytes& data, bool* handled) {
    *handled = true;
    Reply mobile;
    // MobileIdCommand sees the command first and fills the status and data itself. The switch
    // below runs only when it returns false.
    if (MobileIdCommand(command, data, setup_.photo, &mobile.status, &mobile.data)) return mobile;
    switch (command) {
    case 0x1300:
        idFound_ = setup_.idCard;
        // Each find drops the selection, so the card must be selected again before the next read.
        idSelected_ = false;
        return idFound_ ? Status(kOk) : Status(kNoIdCard);
    case 0x1301:
        idSelected_ = idFound_;
        return idSelected_ ? Status(kOk) : Status(kSelectFailed);
    case 0x1302:
        if (!idSelected_) return Status(kSelectFailed);
        return Data(IdReply(kOk, IdMessage(false)));
    case 0x1303:
        if (!idSelected_) return Status(kSelectFailed);
        // A missing appended address shows inside the data, as SW3 91, while the outer status is
        // the one of a successful read. Ga467 reports it in the status itself.
        return Data(setup_.idAppMsg ? IdReply(kOk, IdAppMsg()) : IdReply(kNoAppMsg, {}));
    case 0x1304:
        if (!idSelected_) return Status(kSelectFailed);
        return Data(IdReply(kOk, IdMessage(true)));
    // This command and the next two need a found card but no selection.
    case 0x1305: return idFound_ ? Data(IdManageInfo()) : Status(kNoIdCard);
    case 0x1306: return idFound_ ? Data(IdSerial()) : Status(kNoIdCard);
    case 0x1307: return idFound_ ? Data(CardAnswer(data)) : Status(kNoIdCard);
    default: *handled = false; return {};
    }
}

Reply CardModel::Peripherals(uint16_t command, const Bytes& data, bool* handled) {
    *handled = true;
    switch (command) {
    case 0x2005: {  // keypad: the keyed text when it is keyed in time
        if (data.size() != 2) return Status(kBadLength);
        // The second byte is the time-out in seconds. With 10 there, a keyAfterMs of 3000 gives
        // the text after 3 seconds, while 12000 gives the time-out status after 10; a negative
        // value means nothing is keyed.
        const int limit = data[1] * 1000;
        Reply r;
        r.tag = kTagKeypad;
        if (setup_.keyAfterMs >= 0 && setup_.keyAfterMs <= limit) {
            std::string keyed = setup_.pin;
            // Queued PINs are used up one per successful read, which alters setup_; once the queue
            // is empty, setup_.pin is given each time. A read that times out takes nothing from
            // the queue.
            if (!setup_.keyedPins.empty()) {
                keyed = setup_.keyedPins.front();
                setup_.keyedPins.erase(setup_.keyedPins.begin());
            }
            r.data.assign(keyed.begin(), keyed.end());
            r.delayMs = setup_.keyAfterMs;
        } else {
            r.status = kKeypadTimeout;
            r.delayMs = limit;
        }
        return r;
    }
    case 0x2106:  // voice prompt: the PIN pad knows prompts 1 to 8
        return data.size() == 1 && data[0] >= 1 && data[0] <= 8 ? Status(kOk) : Status(kBadLength);
    case 0x2301: return data.size() == 2 ? Status(kOk) : Status(kBadLength);
    case 0x2303: return data.size() == 7 ? Status(kOk) : Status(kBadLength);
    case 0x1500: {  // stripe read: answered at the swipe, or at the time-out
        if (data.size() != 2) return Status(kBadLength);
        // Here the time-out is the first byte; the second is a bit mask of the wanted tracks.
        const int limit = data[0] * 1000;
        Reply r;
        r.tag = kTagMagRead;
        if (setup_.swipeAfterMs >= 0 && setup_.swipeAfterMs <= limit) {
            /* 3 unused bytes, the three lengths, the texts of the asked tracks */
            r.data = {0, 0, 0, 0, 0, 0};
            for (int t = 0; t < 3; ++t) {
                // A track that was not asked for keeps length 0 and adds no text. With mask 02 and
                // "12" as the second track the data are 00 00 00 00 02 00 31 32.
                if (!(data[1] & (1 << t))) continue;
                r.data[size_t(3 + t)] = uint8_t(tracks_[t].size());
                r.data.insert(r.data.end(), tracks_[t].begin(), tracks_[t].end());
            }
            r.delayMs = setup_.swipeAfterMs;
        } else {
            r.status = kMagTimeout;
            r.delayMs = limit;
        }
        return r;
    }
    case 0x1501: {  // T, b1, b2, three lengths, three texts
        if (data.size() < 6) return Status(kBadLength);
        const size_t l[3] = {data[3], data[4], data[5]};
        // The three lengths must account for every byte after the six-byte head, which keeps the
        // copies below inside data.
        if (data.size() != 6 + l[0] + l[1] + l[2]) return Status(kBadLength);
        size_t at = 6;
        for (int t = 0; t < 3; ++t) {
            // Replaces the stored stripe, so later reads return these texts, in the APDU terminal
            // too. A length of 0 empties the track.
            tracks_[t].assign(data.begin() + long(at), data.begin() + long(at + l[t]));
            at += l[t];
        }
        return Status(kOk);
    }
    case 0x1502: return Status(kOk);
    case 0x2202: fpCaptured_ = true; return Status(kOk);
    case 0x2204:
        if (data.size() != 1 || data[0] > 1) return Status(kBadLength);
        // A feature can be taken only after a capture with 0x2202; the capture stays valid for
        // both buffers.
        if (!fpCaptured_) return Status(kNoMatch);
        fpBuffers_[data[0]] = FpFeature();
        return Status(kOk);
    case 0x2205:
        if (data.size() != 1 || data[0] > 1) return Status(kBadLength);
        return fpBuffers_[data[0]].empty() ? Status(kNoMatch) : Data(fpBuffers_[data[0]]);
    case 0x2206:
        // One buffer number and a whole feature, 513 bytes together.
        if (data.size() != 1 + size_t(kFpFeatureSize) || data[0] > 1) return Status(kBadLength);
        fpBuffers_[data[0]].assign(data.begin() + 1, data.end());
        return Status(kOk);
    case 0x2208:
        // Features match only when identical byte for byte; two empty buffers do not count as a
        // match.
        return !fpBuffers_[0].empty() && fpBuffers_[0] == fpBuffers_[1] ? Status(kOk) : Status(kNoMatch);
    default: *handled = false; return {};
    }
}

// Offers the same ID card as IdCard, with the same found and selected flags, but its data are not
// wrapped by IdReply.
Reply CardModel::Ga467(uint16_t command, const Bytes&) {
    switch (command) {
    case 0x11FF: return Status(kOk);
    case 0x12FF: return Data(SamId());
    case 0x2001: {
        idFound_ = setup_.idCard;
        idSelected_ = false;
        if (!idFound_) return Status(kNoIdCard);
        Reply r = Data(IdFindData());
        // A successful find has a status of its own, 9F, where the other commands use the ordinary
        // success.
        r.status = kGaFindOk;
        return r;
    }
    case 0x2002:
        idSelected_ = idFound_;
        return idSelected_ ? Data(IdSelectData()) : Status(kSelectFailed);
    case 0x3001:
        if (!idSelected_) return Status(kSelectFailed);
        return Data(IdMessage(false));
    case 0x3010:
        if (!idSelected_) return Status(kSelectFailed);
        return Data(IdMessage(true));
    case 0x3003:
        if (!idSelected_) return Status(kSelectFailed);
        return setup_.idAppMsg ? Data(IdAppMsg()) : Status(kNoAppMsg);
    default: return Status(kUnknownCommand);
    }
}

}  // namespace vexo_card_emu
