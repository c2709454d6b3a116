/*
 * Codes a packed page line by line into a growing bit buffer: room is reserved before the codes of
 * a line are put, and Finish must come last, since it flushes the bits still held back.
 */
#include "BPG4Coder.h"

#include "core/ImvaMemory.h"

namespace imva {

G4BitWriter::~G4BitWriter() { FreeMemoryBlock(buffer_); }

bool G4BitWriter::Grow(uint64_t more) {
    uint64_t wanted = capacity_ ? capacity_ * 2 : 16384;
    if (wanted < bytes_ + more) wanted = bytes_ + more;
    // The allocator is given a 32-bit size, so the doubling stops there; growth fails when even
    // that cannot hold the request.
    if (wanted > UINT32_MAX) wanted = UINT32_MAX;
    if (wanted < bytes_ + more) return false;
    void* block = AllocateMemory(buffer_, uint32_t(wanted), 0);
    if (!block) return false;
    buffer_ = static_cast<uint8_t*>(block);
    capacity_ = wanted;
    return true;
}

uint64_t G4BitWriter::Finish() {
    const uint64_t bits = bytes_ * 8 + uint64_t(pending_);
    if (pending_ > 0) {
        // With 5 bits pending the shift is 27, and one byte goes out with its low 3 bits 0.
        const uint32_t v = uint32_t(acc_ << (32 - pending_));
        for (int k = 0; k < (pending_ + 7) / 8; ++k) buffer_[bytes_++] = uint8_t(v >> (24 - 8 * k));
        pending_ = 0;
    }
    return bits;
}

bool G4CodePage(const uint8_t* page, uint64_t bytesPerLine, int32_t w, int32_t h, G4BitWriter& out) {
    if (!G4CodeFirstLine(out, page, w)) return false;
    for (int32_t y = 1; y < h; ++y)
        if (!G4CodeLine(out, page + y * bytesPerLine, page + (y - 1) * bytesPerLine, w)) return false;
    if (!out.Reserve(8)) return false;
    G4CodeEnd(out);
    return true;
}

}  // namespace imva
