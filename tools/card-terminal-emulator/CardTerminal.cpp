#include "CardTerminal.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

#include "CardModel.h"
#include "Wire.h"

namespace vexo_card_emu {
namespace {

constexpr int kSplitGapMs = 2;
constexpr size_t kNoiseChunk = 64;
constexpr int kNoiseGapMs = 2;
constexpr auto kEndlessNoiseFor = std::chrono::seconds(30);

/* Bytes that never form a frame start: ASCII digits. */
Bytes Noise(size_t n) {
    Bytes b(n);
    for (size_t i = 0; i < n; ++i) b[i] = uint8_t('0' + i % 10);
    return b;
}

void PutBigEndian(Bytes& f, size_t at, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) f[at + size_t(i)] = uint8_t(v >> (8 * (bytes - 1 - i)));
}

long Arg(const Fault& f, long fallback) { return f.arg >= 0 ? f.arg : fallback; }

bool Has(const std::vector<Fault>& faults, FaultKind kind) {
    return std::any_of(faults.begin(), faults.end(), [kind](const Fault& f) { return f.kind == kind; });
}

/* Changes to a whole reply frame: check bytes, echo, start, lengths. */
void Corrupt(Bytes& f, FrameKind kind, const std::vector<Fault>& faults) {
    const bool terminal = kind == FrameKind::Terminal;
    for (const Fault& fault : faults) {
        switch (fault.kind) {
        case FaultKind::BadCrc: if (terminal) f.back() ^= 0x5A; break;
        case FaultKind::BadXor: if (!terminal) f.back() ^= 0x5A; break;
        case FaultKind::BadEcho: if (terminal) f[10] ^= 0x80; break;
        case FaultKind::BadStart:
            if (terminal) f[5] = 1;
            else f[4] = 0x68;
            break;
        case FaultKind::LongLength: {
            const long extra = Arg(fault, 100);
            if (terminal) PutBigEndian(f, 6, uint32_t(f.size() - 10 + size_t(extra)), 4);
            else PutBigEndian(f, 5, uint32_t(std::min<long>(0xFFFF, long(f.size()) - 7 + extra)), 2);
            break;
        }
        case FaultKind::HugeLength: {
            const long n = Arg(fault, 200000);
            if (terminal) PutBigEndian(f, 6, uint32_t(n), 4);
            else PutBigEndian(f, 5, uint32_t(std::min<long>(0xFFFF, n)), 2);
            break;
        }
        default: break;
        }
    }
}

}  // namespace

CardTerminal::CardTerminal(TerminalOptions options)
    : options_(std::move(options)), model_(std::make_unique<CardModel>(options_.cards)), plan_(options_.faults) {
    if (options_.pieceSize < 8) throw std::invalid_argument("APDU pieces need at least 8 bytes");
}

CardTerminal::~CardTerminal() = default;

void CardTerminal::AddFault(const Fault& fault) {
    std::lock_guard<std::mutex> lock(mutex_);
    plan_.Add(fault);
}

std::vector<std::string> CardTerminal::Requests() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_;
}

std::vector<SsExchange> CardTerminal::SsExchanges() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return model_->ssLog();
}

bool CardTerminal::SsCardPowered() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return model_->ssCard() && model_->ssCard()->powered();
}

bool CardTerminal::SsPsamPowered() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return model_->ssPsam() && model_->ssPsam()->powered();
}

uint32_t CardTerminal::SsBalance() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return model_->ssCard() ? model_->ssCard()->balance() : 0;
}

uint16_t CardTerminal::SsCounter() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return model_->ssCard() ? model_->ssCard()->counter() : 0;
}

std::vector<Bytes> CardTerminal::SsTransactions() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return model_->ssCard() ? model_->ssCard()->transactions() : std::vector<Bytes>{};
}

std::string CardTerminal::SsPin() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return model_->ssCard() ? model_->ssCard()->pin() : std::string();
}

void CardTerminal::Log(const Bytes& request) {
    const std::string line = HexText(request);
    requests_.push_back(line);
    if (options_.logPath.empty()) return;
    if (FILE* f = std::fopen(options_.logPath.c_str(), "a")) {
        std::fprintf(f, "%s\n", line.c_str());
        std::fclose(f);
    }
}

void CardTerminal::Receive(const uint8_t* data, size_t size, Clock::time_point now, bool report) {
    std::lock_guard<std::mutex> lock(mutex_);
    noiseUntil_ = {};
    input_.insert(input_.end(), data, data + size);
    /* A report holds at most one request: what follows it is padding. */
    if (Take(now, report)) input_.clear();
}

bool CardTerminal::Take(Clock::time_point now, bool one) {
    for (bool took = false;; took = true) {
        if (took && one) return true;
        if (options_.protocol == Protocol::Framed) {
            Request r;
            if (!TakeFrame(input_, &r)) return took;
            Log(r.frame);
            if (!r.checkOk) continue;  // a damaged request is not answered
            const std::vector<Fault> faults = plan_.Next({uint8_t(r.command >> 8), uint8_t(r.command)});
            Reply reply = r.kind == FrameKind::Terminal ? model_->Terminal(r.command, r.data)
                                                        : model_->Ga467(r.command, r.data);
            if (r.command == 0x1502) {  // a cancel answers a waiting stripe read first
                auto waiting = std::find_if(queue_.begin(), queue_.end(),
                                            [](const Scheduled& s) { return s.tag == kTagMagRead; });
                if (waiting != queue_.end()) {
                    queue_.erase(waiting);
                    Schedule(TerminalReply(0x1500, kMagCancelled, {}), {}, now, 0);
                }
            }
            for (const Fault& f : faults)
                if (f.kind == FaultKind::Status) reply.status = uint8_t(f.arg);
            Bytes frame = r.kind == FrameKind::Terminal ? TerminalReply(r.command, reply.status, reply.data)
                                                        : GaReply(reply.status, reply.data);
            Corrupt(frame, r.kind, faults);
            Schedule(std::move(frame), faults, now + std::chrono::milliseconds(reply.delayMs), reply.tag);
        } else if (apduExpected_ == 0) {
            size_t length = 0;
            Bytes announcement;
            if (!TakeAnnouncement(input_, &length, &announcement)) return took;
            Log(announcement);
            const std::vector<Fault> faults = plan_.Next(announcement);
            if (length == 0) {
                Schedule({0x67, 0x00}, faults, now, 0);
                continue;
            }
            apduExpected_ = length;
            Bytes ok = {0x90, 0x00};
            for (const Fault& f : faults)
                if (f.kind == FaultKind::Status) ok = {uint8_t(f.arg >> 8), uint8_t(f.arg)};
            Schedule(ok, faults, now, 0);
        } else {
            if (input_.size() < apduExpected_) return took;
            const Bytes apdu(input_.begin(), input_.begin() + long(apduExpected_));
            input_.erase(input_.begin(), input_.begin() + long(apduExpected_));
            apduExpected_ = 0;
            Log(apdu);
            const std::vector<Fault> faults = plan_.Next(apdu);
            Bytes reply = model_->Apdu(apdu, now);
            for (const Fault& f : faults) {
                if (f.kind == FaultKind::Status && reply.size() >= 2) {
                    reply[reply.size() - 2] = uint8_t(f.arg >> 8);
                    reply.back() = uint8_t(f.arg);
                }
            }
            /* Each piece is a write of its own (the links deliver each as a
             * read or a report of its own). */
            const std::vector<Bytes> pieces = ApduPieces(reply, options_.pieceSize);
            for (size_t i = 0; i < pieces.size(); ++i)
                Schedule(pieces[i], i == 0 ? faults : std::vector<Fault>{}, now, 0);
        }
    }
}

void CardTerminal::Schedule(Bytes reply, const std::vector<Fault>& faults, Clock::time_point at, int tag) {
    if (Has(faults, FaultKind::Hangup)) {
        Scheduled s{at, {}, tag};
        s.out.hangup = true;
        queue_.push_back(std::move(s));
        return;
    }
    if (Has(faults, FaultKind::Silence)) return;
    if (Has(faults, FaultKind::EndlessNoise)) {
        noiseUntil_ = at + kEndlessNoiseFor;
        return;
    }
    size_t split = 0;
    for (const Fault& f : faults) {
        switch (f.kind) {
        case FaultKind::Noise: {
            const Bytes n = Noise(size_t(Arg(f, 16)));
            reply.insert(reply.begin(), n.begin(), n.end());
            break;
        }
        case FaultKind::Short: reply.resize(std::min(reply.size(), size_t(Arg(f, long(reply.size() / 2))))); break;
        case FaultKind::Trailing: reply.insert(reply.end(), size_t(Arg(f, 3)), 0xEE); break;
        case FaultKind::Split: split = size_t(std::max(1L, Arg(f, 3))); break;
        default: break;
        }
    }
    if (split == 0 || split >= reply.size()) {
        queue_.push_back({at, {std::move(reply), false}, tag});
        return;
    }
    for (size_t i = 0; i * split < reply.size(); ++i) {
        Bytes piece(reply.begin() + long(i * split), reply.begin() + long(std::min(reply.size(), (i + 1) * split)));
        queue_.push_back({at + std::chrono::milliseconds(int(i) * kSplitGapMs), {std::move(piece), false}, tag});
    }
}

std::vector<Output> CardTerminal::Due(Clock::time_point now, int* waitMs) {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<Output> out;
    std::stable_sort(queue_.begin(), queue_.end(),
                     [](const Scheduled& a, const Scheduled& b) { return a.due < b.due; });
    size_t n = 0;
    while (n < queue_.size() && queue_[n].due <= now) out.push_back(std::move(queue_[n++].out));
    queue_.erase(queue_.begin(), queue_.begin() + long(n));
    Clock::time_point next = queue_.empty() ? Clock::time_point::max() : queue_.front().due;
    if (noiseUntil_ != Clock::time_point{} && now < noiseUntil_) {
        out.push_back({Noise(kNoiseChunk), false});
        next = std::min(next, now + std::chrono::milliseconds(kNoiseGapMs));
    }
    if (waitMs) {
        if (next == Clock::time_point::max()) *waitMs = -1;
        else *waitMs = int(std::max<long>(0, long(std::chrono::ceil<std::chrono::milliseconds>(next - now).count())));
    }
    return out;
}

}  // namespace vexo_card_emu
