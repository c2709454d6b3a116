/* Stages that change the byte layout of each line: the contact-image-sensor
 * unpacking, the colour channels' delay, planar and interleaved colour,
 * software gamma, mirroring, side padding and the plain copy. */
#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "StageFunctions.h"

namespace ovrshared {
namespace stages {

namespace {

/* Source offsets of the output bytes of one line. */
struct PackState : StagePrivate {
    // Entry j is the offset, within an input line, of the byte that goes to position j of the full
    // unpacked line.
    std::vector<uint32_t> table;
    uint32_t valid = 0;      // entries that hold a source offset
    uint32_t inputLine = 0;  // bytes of one input line
};

/* Mirrors the first `count` entries pixel by pixel (bytes within a pixel kept). */
void MirrorPixels(std::vector<uint32_t>& table, uint32_t count, uint32_t pixelSize) {
    // Guards the division below. Swapping whole pixels from both ends leaves an odd middle pixel
    // in place: with 3 pixels of 3 bytes, entries 0 to 2 trade places with 6 to 8. Only the table
    // is mirrored, so the reversal costs nothing per line.
    if (!pixelSize) return;
    const uint32_t pixels = count / pixelSize;
    for (uint32_t p = 0; p < pixels / 2; ++p)
        for (uint32_t b = 0; b < pixelSize; ++b)
            std::swap(table[p * pixelSize + b], table[(pixels - 1 - p) * pixelSize + b]);
}

/* One output line from the table, white (255) beyond the valid entries. */
void TablePack(CImageProcess_StageInformation& s, uint32_t start, uint32_t outLine) {
    // start and outLine are counted in table entries, one per output byte. With 100 valid entries,
    // start 90 and outLine 20, ten bytes come from the input and ten are white.
    const PackState& t = s.Private<PackState>();
    const uint32_t lines = t.inputLine ? s.dwInputSize / t.inputLine : 0;
    if (!Output(s, lines * outLine)) return;
    for (uint32_t l = 0; l < lines; ++l) {
        const uint8_t* in = s.pInput + l * t.inputLine;
        uint8_t* out = s.pOutput + l * outLine;
        for (uint32_t j = 0; j < outLine; ++j) {
            const uint32_t e = start + j;
            // The test is against valid and not the table's length, because the Wq120 table is
            // longer than its usable part.
            out[j] = e < t.valid ? in[t.table[e]] : 255;
        }
    }
}

// Holds back the channels that arrive early until the latest one catches up. The three rings lie
// one after another in a single vector; skip counts the lines of a channel still to be discarded,
// and running is set once no channel has any left.
struct DelayState : StagePrivate {
    std::vector<uint8_t> ring;
    uint32_t ringStart[3] = {};  // offset of each channel's ring
    uint32_t ringSize[3] = {};   // bytes
    uint32_t position[3] = {};
    uint32_t skip[3] = {};
    bool running = false;
};

}  // namespace

// Builds the table for a line of three segments whose pixels arrive interleaved. The line length
// follows from the resolution alone; dwLeft and dwPixels are applied later by DoBrakkCisPack.
void InitBrakkCisPack(CImageProcess_StageInformation& s) {
    const auto& r = s.Parameter<CImageProcess_Parameter_BrakkCisPack>();
    const uint32_t n = r.dwResolution == 600 ? 5160 : 2580;
    const uint32_t size = r.dwPixelSize;
    auto* t = new (std::nothrow) PackState();
    if (!t) return s.Fail(kStatusTable, kLongTable);
    s.pPrivateData.reset(t);
    try {
        t->table.resize(size_t(n) * size);
    } catch (const std::bad_alloc&) {
        return s.Fail(kStatusTable, kLongTable);
    }
    const uint32_t third = n / 3;
    // Source pixel 3 * i + seg is pixel i of segment seg. With 2580 pixels a segment has 860, so
    // output pixel 861, which is pixel 1 of segment 1, is read from source pixel 4.
    for (uint32_t seg = 0; seg < 3; ++seg)
        for (uint32_t i = 0; i < third; ++i)
            for (uint32_t b = 0; b < size; ++b) t->table[(seg * third + i) * size + b] = ((3 * i + seg) * size + b);
    // The whole line is mirrored before the window is taken, so with blReverse dwLeft counts from
    // the mirrored edge.
    if (r.blReverse) MirrorPixels(t->table, n * size, size);
    t->valid = n * size;
    t->inputLine = n * size;
}
void ResetBrakkCisPack(CImageProcess_StageInformation&) {}
void DoBrakkCisPack(CImageProcess_StageInformation& s) {
    const auto& r = s.Parameter<CImageProcess_Parameter_BrakkCisPack>();
    TablePack(s, r.dwLeft * r.dwPixelSize, r.dwPixels * r.dwPixelSize);
}

// Builds the table for four sensor sections, putting them in the record's order and dropping the
// unused pixels at each section's edges. The table holds only what is kept, so valid may be well
// below its length.
void InitWq120RgbCisPack(CImageProcess_StageInformation& s) {
    const auto& r = s.Parameter<CImageProcess_Parameter_Wq120RgbCisPack>();
    const uint32_t p = r.dwPixelsPerSection, bpp = r.dwBytesPerPixel;
    auto* t = new (std::nothrow) PackState();
    if (!t) return s.Fail(kStatusTable, kLongTable);
    s.pPrivateData.reset(t);
    try {
        // The extra entry holds the final count and is never a source offset. It also means the
        // vector has a last element even when the sections are empty.
        t->table.assign(size_t(4) * p * bpp + 1, 0);
    } catch (const std::bad_alloc&) {
        return s.Fail(kStatusTable, kLongTable);
    }
    uint32_t n = 0;
    for (uint32_t k = 0; k < 4; ++k) {
        // The mask keeps a section number from the record within 0 to 3, the range bCutSection and
        // the offsets below are laid out for.
        const uint32_t section = r.blNotReorderSection ? k : r.bSectionOrder[k] & 3u;
        const uint32_t left = r.blNotCutUnUsedPixels ? 0 : r.bCutSection[2 * section];
        const uint32_t right = r.blNotCutUnUsedPixels ? 0 : r.bCutSection[2 * section + 1];
        // Adding right to q, rather than taking it from p, avoids an unsigned underflow when the
        // cut is wider than the section. The source has the four sections interleaved and each
        // colour in a row of 4 * p bytes: with p 10, q 2, section 1 and b 2 the offset is 8 + 1 +
        // 80 = 89.
        for (uint32_t q = left; q + right < p; ++q)
            for (uint32_t b = 0; b < bpp; ++b) t->table[n++] = 4 * q + section + b * 4 * p;
    }
    t->table.back() = n;
    t->valid = n;
    // Only the n filled entries are mirrored; including the unused rest would move zeros to the
    // front of the line.
    if (r.blReverse) MirrorPixels(t->table, n, bpp);
    // The cuts shorten the table, not the input: every line still arrives with all four sections
    // in full.
    t->inputLine = 4 * p * bpp;
}
void ResetWq120RgbCisPack(CImageProcess_StageInformation&) {}
void DoWq120RgbCisPack(CImageProcess_StageInformation& s) {
    const auto& r = s.Parameter<CImageProcess_Parameter_Wq120RgbCisPack>();
    TablePack(s, r.dwLeft * r.dwBytesPerPixel, r.dwPixels * r.dwBytesPerPixel);
}

// Gives each channel a ring for the lines it must wait, which is the largest skip less its own.
// Skips of 0, 4 and 8 give rings of 8, 4 and 0 lines, so the latest channel needs none.
void InitLineDifference(CImageProcess_StageInformation& s) {
    const auto& r = s.Parameter<CImageProcess_Parameter_LineDifference>();
    auto* d = new (std::nothrow) DelayState();
    if (!d) return s.Fail(kStatusMemory, kLongMemory);
    s.pPrivateData.reset(d);
    const uint32_t m = std::max({r.dwSkipLines[0], r.dwSkipLines[1], r.dwSkipLines[2]});
    uint32_t offset = 0;
    for (int c = 0; c < 3; ++c) {
        d->ringStart[c] = offset;
        d->ringSize[c] = (m - r.dwSkipLines[c]) * r.Pixel;
        offset += d->ringSize[c];
    }
    try {
        d->ring.assign(offset, 0);
    } catch (const std::bad_alloc&) {
        s.Fail(kStatusMemory, kLongMemory);
    }
    // Sets the counters for the first page, so the stage can run without a separate reset. It
    // touches no ring bytes and therefore does no harm after a failed allocation.
    ResetLineDifference(s);
}
// Each page begins by discarding and filling anew. Old ring bytes are overwritten before they are
// read, so they need no clearing.
void ResetLineDifference(CImageProcess_StageInformation& s) {
    const auto& r = s.Parameter<CImageProcess_Parameter_LineDifference>();
    DelayState& d = s.Private<DelayState>();
    for (int c = 0; c < 3; ++c) {
        d.skip[c] = r.dwSkipLines[c];
        d.position[c] = 0;
    }
    // Without any skip the rings are empty and there is nothing to fill, so the stage must start
    // in the running state; the filling branch would write to rings of no size.
    d.running = !r.dwSkipLines[0] && !r.dwSkipLines[1] && !r.dwSkipLines[2];
}
void DoLineDifference(CImageProcess_StageInformation& s) {
    const auto& r = s.Parameter<CImageProcess_Parameter_LineDifference>();
    DelayState& d = s.Private<DelayState>();
    const uint32_t lineBytes = r.Pixel * 3;
    const uint32_t lines = lineBytes ? s.dwInputSize / lineBytes : 0;
    /* The output never holds more lines than the input. */
    if (!Output(s, lines * lineBytes)) return;
    uint32_t produced = 0;
    for (uint32_t l = 0; l < lines; ++l) {
        const uint8_t* in = s.pInput + l * lineBytes;
        if (!d.running) {
            for (int c = 0; c < 3; ++c) {
                // A channel still late drops its part of this line, so its first stored line shows
                // the same place on the page as the first stored lines of the others.
                if (d.skip[c] > 0) {
                    --d.skip[c];
                    continue;
                }
                uint8_t* ring = d.ring.data() + d.ringStart[c];
                for (uint32_t x = 0; x < r.Pixel; ++x) ring[d.position[c] + x] = in[3 * x + c];
                d.position[c] += r.Pixel;
                if (d.position[c] >= d.ringSize[c]) d.position[c] = 0;
            }
            // The channel with the largest skip ends the filling. By then every other ring has
            // been filled exactly once and its position has wrapped to 0, the oldest line, where
            // the running branch begins to read.
            d.running = !d.skip[0] && !d.skip[1] && !d.skip[2];
            continue;
        }
        uint8_t* out = s.pOutput + produced++ * lineBytes;
        for (int c = 0; c < 3; ++c) {
            // An empty ring marks a channel with the largest skip; it goes straight from input to
            // output.
            if (!d.ringSize[c]) {
                for (uint32_t x = 0; x < r.Pixel; ++x) out[3 * x + c] = in[3 * x + c];
                continue;
            }
            uint8_t* ring = d.ring.data() + d.ringStart[c] + d.position[c];
            for (uint32_t x = 0; x < r.Pixel; ++x) {
                // The old byte must go out before the new one takes its place; this exchange
                // delays the channel by the full length of its ring.
                out[3 * x + c] = ring[x];
                ring[x] = in[3 * x + c];
            }
            d.position[c] += r.Pixel;
            if (d.position[c] >= d.ringSize[c]) d.position[c] = 0;
        }
    }
    // A strip that only fills the rings ends with a size of zero, so later stages can be handed an
    // empty strip.
    s.dwOutputSize = produced * lineBytes;
}

void InitQX771ColorPack(CImageProcess_StageInformation&) {}
void ResetQX771ColorPack(CImageProcess_StageInformation&) {}
// Turns a line of three colour rows into interleaved pixels. With Pixel 4, output pixel 1 takes
// bytes 1, 5 and 9 of the input line.
void DoQX771ColorPack(CImageProcess_StageInformation& s) {
    const uint32_t p = s.Parameter<CImageProcess_Parameter_Pixel>().Pixel;
    const uint32_t lines = p ? s.dwInputSize / (3 * p) : 0;
    if (!Output(s, s.dwInputSize)) return;
    for (uint32_t l = 0; l < lines; ++l) {
        const uint8_t* in = s.pInput + l * 3 * p;
        uint8_t* out = s.pOutput + l * 3 * p;
        for (uint32_t k = 0; k < p; ++k) {
            out[3 * k] = in[k];
            out[3 * k + 1] = in[p + k];
            out[3 * k + 2] = in[2 * p + k];
        }
    }
}

void InitBackgroundColorUnpack(CImageProcess_StageInformation&) {}
void ResetBackgroundColorUnpack(CImageProcess_StageInformation&) {}
// The inverse of DoQX771ColorPack: pixels are spread over three rows, so with Pixel 4 the bytes of
// pixel 1 go to positions 1, 5 and 9.
void DoBackgroundColorUnpack(CImageProcess_StageInformation& s) {
    const uint32_t p = s.Parameter<CImageProcess_Parameter_Pixel>().Pixel;
    const uint32_t lines = p ? s.dwInputSize / (3 * p) : 0;
    if (!Output(s, s.dwInputSize)) return;
    for (uint32_t l = 0; l < lines; ++l) {
        const uint8_t* in = s.pInput + l * 3 * p;
        uint8_t* out = s.pOutput + l * 3 * p;
        for (uint32_t k = 0; k < p; ++k) {
            out[k] = in[3 * k];
            out[p + k] = in[3 * k + 1];
            out[2 * p + k] = in[3 * k + 2];
        }
    }
}

void InitSWGamma(CImageProcess_StageInformation&) {}
void ResetSWGamma(CImageProcess_StageInformation&) {}
void DoSWGamma(CImageProcess_StageInformation& s) {
    const auto& r = s.Parameter<CImageProcess_Parameter_SWGamma>();
    if (!Output(s, s.dwInputSize)) return;
    // The record has three tables, so the cap keeps the table index in range. One byte per pixel
    // uses table 0 alone.
    const uint32_t bpp = std::min<uint32_t>(r.dwBytesPerPixel, 3);
    // Zero bytes per pixel would divide by zero below and leave the loop without a step.
    if (!bpp) return;
    const uint8_t* in = s.pInput;
    uint8_t* out = s.pOutput;
    const uint32_t n = s.dwInputSize / bpp * bpp;
    for (uint32_t i = 0; i < n; i += bpp)
        for (uint32_t b = 0; b < bpp; ++b) out[i + b] = r.bTable[b][in[i + b]];
}

void InitHorizontalMirror(CImageProcess_StageInformation&) {}
void ResetHorizontalMirror(CImageProcess_StageInformation&) {}
void DoHorizontalMirror(CImageProcess_StageInformation& s) {
    const auto& r = s.Parameter<CImageProcess_Parameter_HorizontalMirror>();
    const uint32_t line = r.dwPixelPerLine * r.dwBytePerPixel;
    const uint32_t lines = line ? s.dwInputSize / line : 0;
    if (!Output(s, s.dwInputSize)) return;
    for (uint32_t l = 0; l < lines; ++l) {
        const uint8_t* in = s.pInput + l * line;
        uint8_t* out = s.pOutput + l * line;
        // Whole pixels change places while their bytes keep their order, so red stays red. In a
        // line of 5 pixels, output pixel 0 comes from pixel 4 and pixel 2 stays where it is.
        for (uint32_t p = 0; p < r.dwPixelPerLine; ++p)
            std::memcpy(out + p * r.dwBytePerPixel, in + (r.dwPixelPerLine - 1 - p) * r.dwBytePerPixel,
                        r.dwBytePerPixel);
    }
}

void InitLeftRightPadding(CImageProcess_StageInformation&) {}
void ResetLeftRightPadding(CImageProcess_StageInformation&) {}
void DoLeftRightPadding(CImageProcess_StageInformation& s) {
    const auto& r = s.Parameter<CImageProcess_Parameter_LeftRightPadding>();
    const uint32_t src = r.dwSourceBytesPerLine;
    const uint32_t lines = src ? s.dwInputSize / src : 0;
    // Left padding of 2, a source line of 10 and right padding of 4 make 16 bytes: the image
    // starts at byte 2 and the right padding at byte 12.
    const uint32_t out = r.dwLeftPaddingBytes + src + r.dwRightPaddingBytes;
    if (!Output(s, lines * out)) return;
    for (uint32_t l = 0; l < lines; ++l) {
        uint8_t* o = s.pOutput + l * out;
        std::memset(o, r.bPaddingValue, r.dwLeftPaddingBytes);
        std::memcpy(o + r.dwLeftPaddingBytes, s.pInput + l * src, src);
        std::memset(o + r.dwLeftPaddingBytes + src, r.bPaddingValue, r.dwRightPaddingBytes);
    }
}

/* Stage 35: lines of the source width, each copied and cut to the
 * destination width or padded to it; a trailing part line is dropped. */
void InitModifyWidth(CImageProcess_StageInformation& s) {
    // DoModifyWidth divides by the source width without a test of its own, so a zero has to be
    // refused here.
    if (!s.Parameter<CImageProcess_Parameter_ModifyWidth>().dwSrcBytesPerLine) s.Fail(kStatusParameter, kLongParameter);
}
void ResetModifyWidth(CImageProcess_StageInformation&) {}
void DoModifyWidth(CImageProcess_StageInformation& s) {
    const auto& r = s.Parameter<CImageProcess_Parameter_ModifyWidth>();
    const uint32_t src = r.dwSrcBytesPerLine, dst = r.dwDstBytesPerLine;
    const uint32_t lines = s.dwInputSize / src;
    if (!Output(s, lines * dst)) return;
    // The smaller width bounds both the read and the write. A source of 10 cut to 8 copies 8 and
    // pads nothing; widened to 12 it copies 10 and pads 2.
    const uint32_t copied = src < dst ? src : dst;
    for (uint32_t l = 0; l < lines; ++l) {
        uint8_t* o = s.pOutput + size_t(l) * dst;
        std::memcpy(o, s.pInput + size_t(l) * src, copied);
        std::memset(o + copied, r.bPaddingValue, dst - copied);
    }
}

void InitNoProcessing(CImageProcess_StageInformation&) {}
void ResetNoProcessing(CImageProcess_StageInformation&) {}
void DoNoProcessing(CImageProcess_StageInformation& s) {
    if (!Output(s, s.dwInputSize)) return;
    // An empty strip skips the copy, since memcpy must not be given null pointers even for zero
    // bytes.
    if (s.dwInputSize) std::memcpy(s.pOutput, s.pInput, s.dwInputSize);
}

}  // namespace stages
}  // namespace ovrshared
