/* The Group 4 line coder shared by the page coder (which writes the code)
 * and the Group 4 size test (which only counts it), so the two cannot
 * drift apart.
 *
 * Lines are packed rows, 8 pixels a byte, the leftmost pixel in the most
 * significant bit, a set bit white. The first line of a page is coded
 * against an imaginary white line with the horizontal mode and V0 only;
 * every further line exactly as ITU-T T.6 prescribes against the line
 * above. No pixel at or beyond the width is read. */
#ifndef BP_G4_CODER_H
#define BP_G4_CODER_H

#include <cstdint>
#include <cstring>

#include "BPG4Tables.h"

namespace imva {

/* First position at or after `start` whose pixel differs from `white` (w
 * when there is none); rowBytes = ceil(w / 8). */
inline int32_t G4FindChange(const uint8_t* row, int32_t rowBytes, int32_t start, int32_t w, bool white) {
    if (start >= w) return w;
    const uint8_t flip = white ? 0xFF : 0x00;
    int32_t byte = start >> 3;
    uint32_t v = uint32_t(row[byte] ^ flip) & (0xFFu >> (start & 7));
    if (!v) {
        ++byte;
        const uint64_t flip64 = white ? ~uint64_t{0} : 0;
        for (; byte + 8 <= rowBytes; byte += 8) {
            uint64_t word;
            memcpy(&word, row + byte, 8);
            word = __builtin_bswap64(word) ^ flip64;
            if (word) {
                const int32_t p = byte * 8 + __builtin_clzll(word);
                return p < w ? p : w;
            }
        }
        for (; byte < rowBytes; ++byte)
            if ((v = uint32_t(row[byte] ^ flip)) != 0) break;
        if (byte >= rowBytes) return w;
    }
    const int32_t p = byte * 8 + (__builtin_clz(v) - 24);
    return p < w ? p : w;
}

/* Sinks take codes with Put(code) and answer Reserve(w) with false when
 * they cannot take the codes of a line of w pixels. */

/* Counts code bits without writing them. */
struct G4BitCounter {
    uint64_t bits = 0;
    void Put(G4Code c) { bits += c.length; }
    bool Reserve(int32_t) { return true; }
};

/* Writes a run of the colour with its make-up and terminating codes: the
 * 2560 code while 2560 or more remain, then the make-up code of the rest's
 * multiple of 64, then the terminating code. */
template <typename Sink>
inline void G4PutRun(Sink& sink, int32_t run, bool white) {
    while (run >= 2560) {
        sink.Put(kG4ExtendedMakeUp[12]);
        run -= 2560;
    }
    if (run >= 64) {
        sink.Put(G4MakeUp(white, uint32_t(run) & ~63u));
        run &= 63;
    }
    sink.Put((white ? kG4WhiteTerminating : kG4BlackTerminating)[run]);
}

/* The first line: pairs of runs in the horizontal mode against the white
 * line, closed by V0 when the line ends in white. */
template <typename Sink>
bool G4CodeFirstLine(Sink& sink, const uint8_t* row, int32_t w) {
    const int32_t rowBytes = (w + 7) >> 3;
    if (!sink.Reserve(w)) return false;
    int32_t a0 = 0;
    for (;;) {
        const int32_t a1 = G4FindChange(row, rowBytes, a0, w, true);
        if (a1 >= w) {
            sink.Put(kG4Vertical[3]);
            return true;
        }
        const int32_t a2 = G4FindChange(row, rowBytes, a1, w, false);
        sink.Put(kG4Horizontal);
        G4PutRun(sink, a1 - a0, true);
        G4PutRun(sink, a2 - a1, false);
        a0 = a2;
        if (a0 >= w) return true;
    }
}

/* The colour changes along a line (pixel 0 against the white before it). */
inline int32_t G4CountChanges(const uint8_t* row, int32_t w) {
    const int32_t rowBytes = (w + 7) >> 3;
    int32_t changes = 0;
    bool white = true;
    for (int32_t x = 0; (x = G4FindChange(row, rowBytes, x, w, white)) < w; white = !white) ++changes;
    return changes;
}

/* Whether two lines hold the same first w pixels. */
inline bool G4SameLine(const uint8_t* a, const uint8_t* b, int32_t w) {
    const int32_t full = w >> 3, rest = w & 7;
    if (memcmp(a, b, size_t(full)) != 0) return false;
    return rest == 0 || ((a[full] ^ b[full]) & uint8_t(0xFF00 >> rest)) == 0;
}

/* A further line against the reference line above it (ITU-T T.6 2-D
 * coding: pass, vertical and horizontal modes). A line equal to its
 * reference is a V0 per change and one at its end, which the modes give
 * too; it is written directly. */
template <typename Sink>
bool G4CodeLine(Sink& sink, const uint8_t* row, const uint8_t* ref, int32_t w) {
    const int32_t rowBytes = (w + 7) >> 3;
    if (!sink.Reserve(w)) return false;
    if (G4SameLine(row, ref, w)) {
        for (int32_t n = G4CountChanges(row, w) + 1; n > 0; n -= 16) {
            const int k = n < 16 ? n : 16;
            sink.Put(G4Code{uint16_t((1u << k) - 1), uint8_t(k)});
        }
        return true;
    }
    int32_t a0 = -1; /* the imaginary white pixel before the line */
    bool white = true; /* colour of a0 */
    for (;;) {
        const int32_t from = a0 < 0 ? 0 : a0;
        const int32_t a1 = G4FindChange(row, rowBytes, from, w, white);
        int32_t b1;
        if (a0 < 0) {
            b1 = G4FindChange(ref, rowBytes, 0, w, true);
        } else {
            b1 = G4FindChange(ref, rowBytes, a0, w, !white);
            b1 = G4FindChange(ref, rowBytes, b1, w, white);
        }
        const int32_t b2 = b1 < w ? G4FindChange(ref, rowBytes, b1, w, !white) : w;
        if (b2 < a1) {
            sink.Put(kG4Pass);
            a0 = b2;
        } else if (a1 - b1 >= -3 && a1 - b1 <= 3) {
            sink.Put(kG4Vertical[a1 - b1 + 3]);
            a0 = a1;
            white = !white;
        } else {
            const int32_t a2 = a1 < w ? G4FindChange(row, rowBytes, a1, w, !white) : w;
            sink.Put(kG4Horizontal);
            G4PutRun(sink, a1 - from, white);
            G4PutRun(sink, a2 - a1, !white);
            a0 = a2;
        }
        if (a0 >= w) return true;
    }
}

/* The end-of-facsimile block: two end-of-line codes. */
template <typename Sink>
void G4CodeEnd(Sink& sink) {
    sink.Put(kG4EndOfLine);
    sink.Put(kG4EndOfLine);
}

/* Collects the code bits in a buffer from the library allocator that grows
 * as the lines need it, the first bit in the most significant bit of the
 * first byte. */
class G4BitWriter {
public:
    G4BitWriter() = default;
    G4BitWriter(const G4BitWriter&) = delete;
    G4BitWriter& operator=(const G4BitWriter&) = delete;
    ~G4BitWriter();

    void Put(G4Code c) {
        acc_ = (acc_ << c.length) | c.bits;
        pending_ += c.length;
        if (pending_ >= 32) {
            pending_ -= 32;
            const uint32_t v = __builtin_bswap32(uint32_t(acc_ >> pending_));
            memcpy(buffer_ + bytes_, &v, 4);
            bytes_ += 4;
        }
    }
    /* Room for the codes of one more line of w pixels (fewer than 16 bits a
     * pixel, and a little more for the mode codes). */
    bool Reserve(int32_t w) { return bytes_ + 2 * uint64_t(w) + 64 <= capacity_ || Grow(2 * uint64_t(w) + 64); }
    /* Writes out the bits still held, the last byte filled with 0 bits, and
     * returns the code's length in bits. */
    uint64_t Finish();
    const uint8_t* data() const { return buffer_; }

private:
    bool Grow(uint64_t more);
    uint8_t* buffer_ = nullptr;
    uint64_t capacity_ = 0, bytes_ = 0;
    uint64_t acc_ = 0;
    int pending_ = 0;
};

/* Codes a packed 1-bit page of w x h pixels (rows bytesPerLine apart) with
 * its end-of-facsimile block; false when memory runs out. */
bool G4CodePage(const uint8_t* page, uint64_t bytesPerLine, int32_t w, int32_t h, G4BitWriter& out);

}  // namespace imva

#endif
