/*
 * Reads single bytes and words out of the stored inquiry answer and turns them, with a scan
 * record's mode, into the pixel alignments that the models round their line widths to.
 */
#include "ModelCommon.h"

#include "CScanner.h"
#include "InquiryData.h"
#include "OvrDriverState.h"

namespace ovrlld {
namespace model {

// An index past the answer reads as 0, so callers see a clear flag or, through Divisor, a divisor
// of 1.
uint8_t Inq(size_t n) { return n < kInquiryDataSize ? InquiryByte(InquiryData, n) : 0; }

uint16_t InqWord(size_t n) { return uint16_t(Inq(n) << 8 | Inq(n + 1)); }

bool CurrentHasFeature(uint32_t id) { return pScanner && pScanner->GetFeature(id); }

bool OpenLength(const SCANPARAMETER& p) {
    return p.LineNum == 0xFFFF && p.HiWordLineNum == 0xFFFF && p.Length == 0xFFFF && p.HiWordLength == 0xFFFF;
}

void TurnToGray(SCANPARAMETER& p, bool keepPattern) {
    p.ScanMode = 2;
    p.BitsPerPixel = 8;
    if (!keepPattern) p.HTPatternNo = 0;
}

uint32_t Alignment(const SCANPARAMETER& p, bool jpegModes) {
    switch (p.ScanMode) {
    case 0: return Inq(57);
    case 1: return Inq(64) == p.HTPatternNo ? Inq(59) : Inq(58);
    case 2: return p.BitsPerPixel == 4 ? Inq(56) : Inq(55);
    case 3:
    case 4: return Inq(54);
    case 6: return 2;
    case 7:
    case 8:
    case 9: return jpegModes ? Inq(54) : 1;
    case 10:
    case 11: return jpegModes ? (p.BitsPerPixel == 4 ? Inq(56) : Inq(55)) : 1;
    default: return 1;
    }
}

uint16_t RoundUp(uint32_t value, uint32_t a) {
    a = Divisor(a);
    // With a = 32, 2550 becomes 2581 / 32 = 80 units, so 2560; a multiple of a stays as it is.
    return uint16_t(uint16_t(value + a - 1) / a * a);
}

uint16_t RoundDown(uint32_t value, uint32_t a) {
    a = Divisor(a);
    return uint16_t(value / a * a);
}

}  // namespace model
}  // namespace ovrlld
