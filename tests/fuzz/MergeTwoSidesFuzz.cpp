/* Small random sheets through the two-side merge: the first 16 bytes choose
 * the format, the size and resolutions, the crop, deskew and turn switches,
 * the arrangement and a fixed output size; the rest fills both sides. */
#include <cstdint>
#include <vector>

#include "CDCS/CDCSMergeTwoSides.h"
#include "FuzzPage.h"
#include "core/ImvaMemory.h"

namespace {

// Builds one merge record from the header and two equally sized sides from the body, clears the
// merge state because all inputs share one process, then runs a single merge and reads back its
// output. Modulo and shifts bring header bytes into range instead of rejecting them, so the only
// input turned away is one shorter than the header.
constexpr size_t kHeader = 16;

uint16_t U16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < kHeader) return 0;
    static const long kBits[] = {8, 24, 32, 16};
    static const int kTurns[] = {0, 90, 180, 270};
    imva::M2sMergeParams m{};
    m.lBitsPerPixel = kBits[data[0] % 4];
    m.lSrcChannelSeq = data[1] % 6;
    m.lDstChannelSeq = (data[1] >> 3) % 7;
    const fuzz_page::Fold fold(data, size);
    m.lWidth = fold(1 + U16(data + 2) % 300);
    m.lHeight = fold(1 + U16(data + 4) % 300);
    // Row bytes are rounded up, then padded by 0 to 3: 24 bits at width 10 gives 30, so a pitch of
    // 30 to 33.
    const long packed = (m.lBitsPerPixel * m.lWidth + 7) / 8;
    m.lBytesPerLine = packed + data[6] % 4;
    m.lXResolution = 40 + data[7] % 120;
    m.lYResolution = data[8] & 1 ? m.lXResolution : 40 + data[8] % 120;
    const uint8_t f = data[9];
    m.nDoCrop = f & 1;
    m.nDoDeskew = (f >> 1) & 1;
    // The front serves as reference only when crop and deskew are both on: f = 7 sets all four
    // switches, f = 5 just the crop.
    m.nDoCropReferFront = m.nDoDeskewReferFront = m.nDoCrop && m.nDoDeskew && (f & 4);
    m.nDoVerticalMerge = (f >> 3) & 1;
    m.nFrontVerticalNoFlip = (f >> 4) & 1;
    m.nDoSwitchBackground = (f >> 5) & 1;
    m.nDoSetPaddedColor = 1 + ((f >> 6) & 1);
    m.nDoCropWithinImage = f >> 7;
    m.nFrontRotateAngle = kTurns[data[10] % 4];
    m.nRearRotateAngle = kTurns[(data[10] >> 2) % 4];
    m.nGetRotateAngle = (data[10] >> 4) & 1;
    m.nRotateAngle = kTurns[(data[10] >> 5) % 4];
    m.nDisableSideRecognize = (data[10] >> 7) & 1;
    m.nDoSideInvert = data[11] & 1;
    m.nDoFillBadPixels = (data[11] >> 1) & 1;
    m.nDoErodeDarkBorder = (data[11] >> 2) % 6;
    m.nIsFirstScan = 1, m.nIsPageMode = 1, m.nAdaptiveMode = 1;
    m.nEnableBGColor = (data[11] >> 5) & 1;
    m.nBGColorA = m.nBGColorB = data[12];
    m.lResolutionUnit = 300;
    // The signed cast yields both directions: byte 0xF0 is -16, so top becomes -4 and bottom 4.
    m.lExtraCrop_Top = int8_t(data[13]) / 4, m.lExtraCrop_Bottom = -m.lExtraCrop_Top;
    m.lEdgeFill_Left = m.lEdgeFill_Right = data[14] % 20;
    m.byFillR = data[12], m.byFillG = data[13], m.byFillB = data[14];
    m.nDoFixedSizeCrop = data[15] & 1;
    const size_t side = size_t(m.lBytesPerLine) * size_t(m.lHeight);
    std::vector<uint8_t> a(side), b(side);
    const uint8_t* body = data + kHeader;
    const size_t n = size - kHeader;
    for (size_t i = 0; i < side; ++i) {
        a[i] = n ? body[i % n] : 0;
        // Stepping by 7 from offset 3 makes the sides differ: with n = 10, b starts with body
        // bytes 3, 0, 7 where a has 0, 1, 2.
        b[i] = n ? body[(i * 7 + 3) % n] : 0;
    }
    long w = 1 + (data[15] >> 1) * 5, h = 1 + (data[15] >> 1) * 7, pitch = 0, status = 0, badA = 0, badB = 0;
    uint8_t* out = nullptr;
    imva::M2sMergeOutputs o{&badA, &badB, &w, &h, &pitch, nullptr, &status};
    imva::m2sResetM2S();
    const long r = imva::m2sMergeTwoSides(m, a.data(), b.data(), &out, nullptr, nullptr, nullptr, &o);
    if (r == 0 && out) {
        /* touch the whole output: a short allocation shows here */
        volatile uint8_t sink = 0;
        for (size_t i = 0; i < size_t(pitch) * size_t(h); ++i) sink ^= out[i];
        (void)sink;
    }
    // Not tied to r, so a buffer left behind by a failed merge is released too.
    if (out) imva::FreeMemoryBlock(out);
    return 0;
}
