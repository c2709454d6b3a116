/*
 * Turns a stream of host bytes into request frames and queues the replies with the time each is
 * due. Receive collects input, cuts whole frames from it, logs them, asks the fault plan what to
 * spoil, builds the answer and hands it to Schedule. The carrier then calls Due to collect what
 * may be written by now. One mutex guards the input, queue, log and fault plan; the private
 * helpers expect it to be held already. The card state lives in found_, which a find command sets
 * and the read commands check.
 */
#include "IdReader.h"

#include <algorithm>
#include <cstring>
#include <fstream>

#include "PhotoEncoder.h"
#include "Wire.h"

namespace vexo_idreader_emu {

using vexo_card_emu::FaultKind;
using vexo_card_emu::GaReply;
using vexo_card_emu::HexText;
using vexo_card_emu::Xor;

namespace {

// The gap between the pieces of a split reply.
constexpr int kSplitGapMs = 2;
// Bounds the length a head may claim, so that a damaged length does not make the reader wait for
// up to 65,535 bytes. Second-framing frames reach at most 5 + 255 = 260 bytes and stay below it.
constexpr size_t kMaxFrame = 4096;
constexpr uint8_t kHead[5] = {0xAA, 0xAA, 0xAA, 0x96, 0x69};

Bytes Portrait() {
    const auto record = welkor_enc::PortraitMessage();
    return Bytes(record.begin(), record.end());
}

bool Has(const std::vector<Fault>& faults, FaultKind kind) {
    return std::any_of(faults.begin(), faults.end(), [kind](const Fault& f) { return f.kind == kind; });
}

// A negative argument means none was given; an explicit 0 is kept.
long Arg(const Fault& f, long fallback) { return f.arg >= 0 ? f.arg : fallback; }

/* Bytes without a frame start (no AA among them), zeros included. */
Bytes Noise(size_t n) {
    Bytes b(n);
    // The remainder stays below 0x60, so AA cannot occur: the bytes run 0, 7, 14, and at i = 14
    // the value 98 wraps to 2.
    for (size_t i = 0; i < n; ++i) b[i] = uint8_t(i * 7 % 0x60);
    return b;
}

}  // namespace

Bytes CardSerial() { return {0x14, 0x25, 0x36, 0x47, 0x58, 0x69, 0x7A, 0x8B}; }
Bytes TypeACardId() { return {0x04, 0x07, 0xA1, 0xB2, 0xC3, 0xD4, 0xE5, 0xF6, 0x08}; }

// The length is one byte, so data may have at most 253 bytes. With no data the reply is AA, tag,
// 02, status, XOR, 0D, 0A: 7 bytes.
Bytes SecondFramingReply(uint8_t tag, uint8_t status, const Bytes& data) {
    Bytes f = {0xAA, tag, uint8_t(data.size() + 2), status};
    f.insert(f.end(), data.begin(), data.end());
    f.push_back(Xor(&f[1], f.size() - 1));
    f.push_back(0x0D);
    f.push_back(0x0A);
    return f;
}

IdReader::IdReader(ReaderOptions options) : options_(std::move(options)), plan_(options_.faults) {
    // Filled in once here, so Answer can use the photo without testing for an empty one.
    if (options_.setup.photo.empty()) options_.setup.photo = Portrait();
}

void IdReader::AddFault(const Fault& fault) {
    std::lock_guard<std::mutex> lock(mutex_);
    plan_.Add(fault);
}

std::vector<std::string> IdReader::Requests() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_;
}

bool IdReader::Pending() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return !queue_.empty();
}

// The caller holds the mutex. The file is opened and closed for each line, so a line can be read
// from it as soon as the request is logged.
void IdReader::Log(const Bytes& frame) {
    const std::string line = HexText(frame);
    requests_.push_back(line);
    if (!options_.logPath.empty()) std::ofstream(options_.logPath, std::ios::app) << line << "\n";
}

/* A whole frame at the front of the input, GA 467 or of the second framing;
 * what cannot begin one is dropped. */
bool IdReader::TakeFrame(Bytes& frame, bool& second) {
    for (;;) {
        // Without an AA the whole input is erased. Three bytes are needed before the framings can
        // be told apart and the second one's length read.
        const auto start = std::find(input_.begin(), input_.end(), 0xAA);
        input_.erase(input_.begin(), start);
        if (input_.size() < 3) return false;
        // Compares just the bytes that have come. AA AA AA alone thus counts as the start of a GA
        // 467 frame and waits for more, instead of being cut as a second-framing frame.
        const size_t prefix = std::min(input_.size(), sizeof kHead);
        const bool ga = std::memcmp(input_.data(), kHead, prefix) == 0;
        if (ga && input_.size() < 7) return false;
        // GA 467 has 5 head bytes and 2 length bytes before the counted part, so length 00 03
        // makes 10 bytes. In the second framing, length 2 makes 7.
        const size_t total = ga ? 7u + (input_[5] << 8 | input_[6]) : 5u + input_[2];
        if (total > kMaxFrame) {
            // Drops one byte, not the whole input, because a real frame may start further on.
            input_.erase(input_.begin());
            continue;
        }
        if (input_.size() < total) return false;
        frame.assign(input_.begin(), input_.begin() + long(total));
        input_.erase(input_.begin(), input_.begin() + long(total));
        second = !ga;
        return true;
    }
}

// Takes no lock, since Receive calls it with the mutex held and locking again would deadlock. It
// can change found_, so a direct caller must not run it beside Receive.
Bytes IdReader::Answer(const Bytes& frame) {
    const ReaderSetup& s = options_.setup;
    if (frame.size() >= 5 && frame[0] == 0xAA && frame[1] != 0xAA) {
        const size_t length = frame[2];
        // The XOR over L + 2 bytes from byte 1 takes in the check byte itself, so a matching frame
        // gives 0.
        const bool check = Xor(&frame[1], length + 2) == 0;
        return SecondFramingReply(frame[1], check ? kStatusOk : kBadCheck,
                                  check ? Bytes(frame.begin() + 4, frame.begin() + long(length + 2)) : Bytes{});
    }
    // The shortest command frame has 10 bytes: head 5, length 2, command 2, XOR 1. A shorter one
    // is refused even if its XOR fits, which keeps the read of bytes 7 and 8 in range.
    if (Xor(&frame[5], frame.size() - 5) != 0 || frame.size() < 10) return GaReply(kBadCheck, {});
    const uint16_t command = uint16_t(frame[7] << 8 | frame[8]);
    const Bytes text = s.idText.empty() ? vexo_card_emu::IdText(s.holder) : s.idText;
    switch (command) {
    case 0x11FF: return GaReply(kStatusOk, {});
    case 0x12FF: return GaReply(s.samStatus, s.samStatus == kStatusOk ? s.samId : Bytes{});
    case 0x2001:
        // A find without a card also clears an earlier find, so later select and read commands
        // answer kNotSelected.
        found_ = s.card;
        return s.card ? GaReply(kFound, vexo_card_emu::IdFindData()) : GaReply(kNoCard, {});
    case 0x2002:
        return found_ ? GaReply(kStatusOk, vexo_card_emu::IdSelectData()) : GaReply(kNotSelected, {});
    case 0x4100:
    case 0x4200: return GaReply(kStatusOk, {});
    case 0x5208: return s.card ? GaReply(kStatusOk, CardSerial()) : GaReply(kNoCard, {});
    case 0x5209: return GaReply(kStatusOk, TypeACardId());
    case 0x3005: return s.card ? GaReply(kStatusOk, CardSerial()) : GaReply(kNoCard, {});
    case 0xB101: return GaReply(kStatusOk, Bytes(kReaderVersion, kReaderVersion + std::strlen(kReaderVersion)));
    case 0x3001:
        // Tests for the find, not the select: a read straight after a successful find is answered.
        if (!found_) return GaReply(kNotSelected, {});
        return GaReply(kStatusOk, vexo_card_emu::IdBaseMessage(s.photo, text));
    case 0x3010: {
        if (!found_) return GaReply(kNotSelected, {});
        // The declared length can differ from the data, to give the host a reply whose length
        // fields do not add up.
        const int declared = s.fingerprintLength >= 0 ? s.fingerprintLength : int(s.fingerprint.size());
        // Three lengths, high byte first, precede the parts in the same order. A 256-byte text and
        // a 1,024-byte photo start the message with 01 00 04 00.
        Bytes m = {uint8_t(text.size() >> 8), uint8_t(text.size()), uint8_t(s.photo.size() >> 8),
                   uint8_t(s.photo.size()), uint8_t(declared >> 8), uint8_t(declared)};
        m.insert(m.end(), text.begin(), text.end());
        m.insert(m.end(), s.photo.begin(), s.photo.end());
        m.insert(m.end(), s.fingerprint.begin(), s.fingerprint.end());
        return GaReply(kStatusOk, m);
    }
    case 0x3003:
        if (!found_) return GaReply(kNotSelected, {});
        return s.appMsg ? GaReply(kStatusOk, vexo_card_emu::IdAppMsg()) : GaReply(kNoAppMsg, {});
    default: return GaReply(kUnknownCommand, {});
    }
}

void IdReader::Receive(const uint8_t* data, size_t size, Clock::time_point now) {
    std::lock_guard<std::mutex> lock(mutex_);
    input_.insert(input_.end(), data, data + size);
    Bytes frame;
    bool second = false;
    // One call may complete several frames or none; an unfinished frame stays in input_ for the
    // next call.
    while (TakeFrame(frame, second)) {
        Log(frame);
        // The bytes that cmd= triggers are matched against. A GA 467 frame too short for a command
        // gives an empty list.
        const Bytes command = second ? Bytes{0xAA, frame[3]} : frame.size() >= 9 ? Bytes{frame[7], frame[8]} : Bytes{};
        const std::vector<Fault> faults = plan_.Next(command);
        Bytes reply = Answer(frame);
        for (const Fault& f : faults) {
            // In a GA 467 reply, SW3 follows the 5 head bytes, 2 length bytes, SW1 and SW2, hence
            // index 9.
            const size_t statusAt = second ? 3 : 9;
            switch (f.kind) {
            case FaultKind::Status:
                if (reply.size() > statusAt) {
                    reply[statusAt] = uint8_t(f.arg);
                    const size_t checkAt = second ? reply.size() - 3 : reply.size() - 1;
                    const size_t from = second ? 1 : 5;
                    // The XOR is worked out again so that the host sees a valid frame with a
                    // changed status. In the second framing it stands before 0D 0A, third from the
                    // end.
                    reply[checkAt] = 0;
                    reply[checkAt] = Xor(&reply[from], checkAt - from);
                }
                break;
            case FaultKind::BadXor: reply[second ? reply.size() - 3 : reply.size() - 1] ^= 0x5A; break;
            case FaultKind::BadStart:
                if (!second) reply[4] = 0x68;
                break;
            case FaultKind::LongLength:
                if (!second) {
                    // Raises the claimed length, by 100 unless told otherwise, but adds no bytes,
                    // so the host is left expecting more than it gets.
                    const unsigned claimed = unsigned(reply[5] << 8 | reply[6]) + unsigned(Arg(f, 100));
                    reply[5] = uint8_t(claimed >> 8);
                    reply[6] = uint8_t(claimed);
                }
                break;
            default: break;
            }
        }
        Schedule(std::move(reply), faults, now);
    }
}

void IdReader::Schedule(Bytes reply, const std::vector<Fault>& faults, Clock::time_point at) {
    // Hangup is tested first and so wins over Silence; both discard the reply.
    if (Has(faults, FaultKind::Hangup)) {
        queue_.push_back({at, {{}, true}});
        return;
    }
    if (Has(faults, FaultKind::Silence)) return;
    size_t split = 0;
    // These faults change the bytes in list order. Noise of 16 before Short counts towards the
    // shortened length; after it, the noise is added in full.
    for (const Fault& f : faults) {
        switch (f.kind) {
        case FaultKind::Noise: {
            const Bytes n = Noise(size_t(Arg(f, 16)));
            reply.insert(reply.begin(), n.begin(), n.end());
            break;
        }
        case FaultKind::Short: reply.resize(std::min(reply.size(), size_t(Arg(f, long(reply.size() / 2))))); break;
        case FaultKind::Trailing: reply.insert(reply.end(), size_t(Arg(f, 3)), 0xEE); break;
        // At least 1, or the loop below would not end; a split of 0 means the reply goes out
        // whole.
        case FaultKind::Split: split = size_t(std::max(1L, Arg(f, 3))); break;
        default: break;
        }
    }
    if (split == 0 || split >= reply.size()) {
        queue_.push_back({at, {std::move(reply), false}});
        return;
    }
    // A 10-byte reply split by 3 gives pieces of 3, 3, 3 and 1 bytes, due after 0, 2, 4 and 6 ms.
    for (size_t i = 0; i * split < reply.size(); ++i) {
        Bytes piece(reply.begin() + long(i * split), reply.begin() + long(std::min(reply.size(), (i + 1) * split)));
        queue_.push_back({at + std::chrono::milliseconds(int(i) * kSplitGapMs), {std::move(piece), false}});
    }
}

std::vector<Output> IdReader::Due(Clock::time_point now, int* waitMs) {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<Output> out;
    // The sort must be stable: replies to frames from one Receive call share the same time and
    // have to keep their order.
    std::stable_sort(queue_.begin(), queue_.end(),
                     [](const Scheduled& a, const Scheduled& b) { return a.due < b.due; });
    size_t n = 0;
    while (n < queue_.size() && queue_[n].due <= now) out.push_back(std::move(queue_[n++].out));
    queue_.erase(queue_.begin(), queue_.begin() + long(n));
    if (waitMs) {
        if (queue_.empty())
            *waitMs = -1;
        else
            *waitMs = int(std::max<long>(
                0, long(std::chrono::ceil<std::chrono::milliseconds>(queue_.front().due - now).count())));
    }
    return out;
}

}  // namespace vexo_idreader_emu
