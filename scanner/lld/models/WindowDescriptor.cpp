/* The SET WINDOW descriptor of a scan-parameter record, the pixel
 * boundaries, and the base rules of the transfer size and the line
 * boundary. */
#include <cstring>

#include "BaseModelRules.h"
#include "CScanner.h"
#include "ModelCommon.h"
#include "OvrDriverState.h"
#include "dbg.h"

namespace ovrlld {

using namespace ovrshared;

using model::Inq;

namespace {

// Stores the low 16 bits with the high byte first and drops anything above, so 0x12345 is written
// as 0x23 0x45. Callers whose values can be larger put bits 16 to 23 into a separate byte, as
// bytes 59 and 60 of the descriptor do.
void Put16(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v >> 8);
    p[1] = uint8_t(v);
}

void Put32(uint8_t* p, uint32_t v) {
    Put16(p, v >> 16);
    Put16(p + 2, v);
}

bool Bit(uint32_t value, unsigned n) { return value >> n & 1; }

bool HasFeature(uint32_t id) { return model::CurrentHasFeature(id); }

struct ModeBytes {
    uint8_t composition, bits, compression, argument, channels;
};

// The braces follow the member order of ModeBytes. Scan mode 8 with bit 0 of ExtScanParam set
// gives {5, 8, 3, 2, 3}, its argument being 8 - 6 = 2. The bits value counts one channel, so line
// sizes must multiply it by channels.
ModeBytes ModeBytesOf(const SCANPARAMETER& p) {
    const uint8_t jpegCompression = Bit(p.ExtScanParam, 0) ? 3 : 2;
    switch (p.ScanMode) {
    case 0: return {0, 1, 0, 0, 1};
    case 1: return {1, 1, 0, 0, 1};
    case 2: return {2, uint8_t(p.BitsPerPixel == 16 ? 16 : 8), 0, 0, 1};
    case 4: return {5, uint8_t(p.BitsPerPixel == 48 ? 16 : 8), 0, 0, 3};
    case 6: return {5, 8, 1, 0, 3};
    case 7:
    case 8:
    case 9:
    case 10: return {5, 8, jpegCompression, uint8_t(p.ScanMode - 6), 3};
    case 11: return {2, 8, jpegCompression, 4, 1};
    case 12: return {5, 8, 4, 1, 3};
    default: return {0, p.BitsPerPixel, 0, 0, 1};  // 3, 5, 13 and above
    }
}

// The listed scan modes take precedence over ColorFilter, which is read for the remaining modes
// only. The result already sits in bits 3 to 5, ready to be OR-ed into byte 42.
uint8_t ChannelBits(const SCANPARAMETER& p) {
    switch (p.ScanMode) {
    case 3:
    case 4:
    case 7:
    case 8:
    case 9:
    case 10:
    case 12: return 0x20;  // 100
    default: break;
    }
    switch (p.ColorFilter) {
    case 0:
    case 4: return 0x30;  // 110
    case 1: return 0x08;  // 001
    case 2: return 0x10;  // 010
    case 3: return 0x18;  // 011
    default: return 0;
    }
}

}  // namespace

// Works from the record passed in and clears the descriptor first, so each byte or flag not set
// below goes out as zero. The quality bit and the feature tests still depend on the current
// scanner.
void CScanner::GetWindowDescriptor(Ovr_WindowDescription* descriptor, const SCANPARAMETER* parameter) {
    DbgPrintf(1, "=>CScanner::GetWindowDescriptor");
    const SCANPARAMETER& p = *parameter;
    uint8_t* w = descriptor->bytes;
    std::memset(w, 0, kWindowDescriptorSize);
    const bool half = Bit(p.ExtScanParam, 6);
    // Bit 6 of ExtScanParam selects the unit of all four geometry fields: a value of 600 is sent
    // as 300 when it is set and as 2400 otherwise. Halving drops an odd remainder.
    auto scaled = [half](uint32_t v) { return half ? v / 2 : v * 4; };
    const bool adf = model::FeederMethod(p.ScanMethod);
    const bool batch = adf && p.EnableBatchScan != 0;

    Put16(w + 2, p.XRes);
    Put16(w + 4, p.YRes);
    Put32(w + 6, scaled(p.Left));
    Put32(w + 10, scaled(p.Top));
    Put32(w + 14, scaled(p.Width));
    Put32(w + 18, scaled(model::LengthOf(p)));
    w[22] = w[23] = w[24] = 128;
    const ModeBytes mode = ModeBytesOf(p);
    w[25] = mode.composition;
    w[26] = mode.bits;
    // Pattern numbers start at one in the record and at zero in the descriptor, so pattern 3 is
    // sent as 2. The test for zero keeps the subtraction from wrapping round.
    if (p.ScanMode == 1 && p.HTPatternNo != 0) Put16(w + 27, p.HTPatternNo - 1u);
    w[29] = p.Invert == 1 ? 0x83 : 0x03;
    w[32] = mode.compression;
    w[33] = mode.argument;
    Put16(w + 34, p.wPaperLength);
    const uint32_t e2 = p.ExtScanParam2;
    if (Bit(e2, 18)) w[38] |= 0x80;
    // With bit 29 set, bit 27 wins over bit 26: bits 29 and 26 raise this flag, while bits 29 and
    // 27 raise the top bit of byte 70 instead.
    if (Bit(e2, 29) && !Bit(e2, 27) && Bit(e2, 26)) w[39] |= 0x80;
    if (Bit(e2, 23)) w[39] |= 0x10;
    if (Bit(e2, 22)) w[39] |= 0x08;
    if (Bit(e2, 19)) w[39] |= 0x01;
    w[40] = 0xFF;
    w[41] = 29;
    const uint8_t m = p.ScanMethod;
    const bool feeder = adf || m == 11 || m == 12 || m == 13;
    w[42] = uint8_t((feeder ? 0x80 : 0) | 0x40 | ChannelBits(p));
    w[43] = 0xFF;
    // Uses the bits of the mode table, not BitsPerPixel: 2480 pixels at 8 bits and 3 channels give
    // 7440 bytes, stored as 0x1D 0x10 with 0 in byte 59.
    const uint32_t bytesPerLine = uint32_t(p.PixelNum) * mode.bits * mode.channels / 8;
    Put16(w + 45, bytesPerLine);
    w[59] = uint8_t(bytesPerLine >> 16);

    const uint32_t lines = model::LineCount(p);
    // These two methods count the lines of both sides together unless the feature says otherwise,
    // so 3500 lines become 7000. The value 0xFFFFFFFF is excluded from doubling and goes out
    // unchanged through the other branch.
    if ((m == 4 || m == 13) && !HasFeature(DF_DUPLEX_LINES_NOT_DOUBLED) && lines != 0xFFFFFFFF) {
        // Below this limit the doubling fits in 32 bits; from it upwards the 24-bit field is
        // filled with 0xFFFFFE.
        if (lines < 0x7FFFFFFF) {
            Put16(w + 47, 2 * lines);
            w[60] = uint8_t(2 * lines >> 16);
        } else {
            Put16(w + 47, 0xFFFE);
            w[60] = 0xFF;
        }
    } else {
        Put16(w + 47, p.LineNum);
        w[60] = uint8_t(p.HiWordLineNum);
    }

    bool bit4;
    // The inquiry test comes before the feature test, and without a current scanner the bit
    // defaults to set.
    if (Inq(91) == 8) bit4 = pScanner ? pScanner->GetQualityMode() : true;
    else if (HasFeature(DF_WINDOW_BIT4_FROM_EXT14)) bit4 = Bit(p.ExtScanParam, 14);
    else bit4 = true;
    w[49] = uint8_t((m == 2 || m == 3 ? 0x80 : 0) | (bit4 ? 0x10 : 0));
    Put16(w + 51, 100);
    Put16(w + 53, m == 3 ? 200 : 100);
    Put16(w + 55, m == 3 ? 400 : 100);

    const bool continuous = Bit(p.ExtScanParam, 13);
    const bool byLength = HasFeature(DF_CONTINUOUS_SCAN_BY_LENGTH);
    uint8_t b57 = 0;
    if (Bit(p.ExtScanParam, 8)) b57 |= 0x01;
    if (Bit(p.ExtScanParam, 7)) b57 |= 0x02;
    if (batch && continuous && !byLength) b57 |= 0x04;
    if (m == 5 || m == 12) b57 |= 0x08;
    if (m == 4 || m == 13) b57 |= 0x10;
    if (Bit(p.ExtScanParam, 10)) b57 |= 0x40;
    if (batch) b57 |= 0x80;
    w[57] = b57;

    w[61] = p.byBackgroundLines;
    // For two-sided methods the page total is halved and rounded up, so 5 pages become 3; zero
    // stays zero.
    w[62] = (m == 4 || m == 13) && p.byTotalpages ? uint8_t((p.byTotalpages + 1) / 2) : p.byTotalpages;
    uint8_t b63 = 0;
    if (Bit(p.ExtScanParam, 1)) b63 |= 0x02;
    if (Bit(p.ExtScanParam, 2)) b63 |= 0x04;
    if (Bit(p.ExtScanParam, 3) && !Bit(p.ExtScanParam, 10)) b63 |= 0x08;
    if (Bit(p.ExtScanParam, 4)) b63 |= 0x10;
    const bool batchFlag = batch && continuous && !byLength && HasFeature(DF_WINDOW_BATCH_CONTINUOUS_FLAG);
    if (batchFlag || (Bit(p.ExtScanParam, 5) && !HasFeature(DF_NO_WINDOW_EXT5_FLAG))) b63 |= 0x20;
    if (m == 11 || m == 12 || m == 13) b63 |= 0x40;
    w[63] = b63;
    w[64] = uint8_t(p.UltraSonicIntension);
    w[65] = model::JpegMode(p.ScanMode) ? p.CompressionArgument : 0;
    uint8_t b70 = uint8_t(p.IntelligentMultiFeedStyle & 3);
    if (Bit(e2, 28)) b70 |= 0x20;
    if (Bit(e2, 29)) b70 |= 0x40;
    if (Bit(e2, 29) && Bit(e2, 27)) b70 |= 0x80;
    w[70] = b70;
    DbgPrintf(1, "<=CScanner::GetWindowDescriptor");
}

// The gray-for-binary adjustment must follow the shared builder, because that writes byte 49 as a
// whole and would set the bit again.
void CScanner::GetWindowDescriptor(Ovr_WindowDescription* descriptor) const {
    SCANPARAMETER copy;
    GetNewScanParameter(&copy);
    GetWindowDescriptor(descriptor, &copy);
    if (m_bGrayForBinary) descriptor->bytes[49] &= uint8_t(~0x10);
}

uint32_t CScanner::GetPixelBoundaryFWSide(const SCANPARAMETER* parameter) {
    const SCANPARAMETER& p = *parameter;
    if (p.ScanMode >= 7 && p.ScanMode <= 12) return 1;
    return model::Alignment(p);
}

// Without the feature the application side follows the firmware side, so both sides align alike.
uint32_t CScanner::GetPixelBoundaryAPSide(const SCANPARAMETER* parameter) {
    if (!model::CurrentHasFeature(DF_APP_PIXEL_BOUNDARY)) return GetPixelBoundaryFWSide(parameter);
    switch (parameter->ScanMode) {
    case 0:
    case 1: return 8;
    case 2: return parameter->BitsPerPixel == 4 ? 2 : 1;
    case 6: return 2;
    default: return 1;
    }
}

// Takes size as meant for 24-bit pixels and scales it to the real depth: 65536 bytes become 21845
// at 8 bits. JPEG sizes pass unchanged, and the product is formed in 64 bits so that it can't
// overflow.
uint32_t BaseTransferSize(CScanner& scanner, uint32_t size) {
    const SCANPARAMETER& n = scanner.m_NewScanParameter;
    if (model::JpegMode(n.ScanMode)) return size;
    const uint32_t t = uint32_t(uint64_t(size) * n.BitsPerPixel / 24);
    if (scanner.GetFeature(DF_NO_INCH_TRANSFER_LIMIT) || !model::FeederMethod(n.ScanMethod)) return t;
    const bool batchContinuous = (n.ExtScanParam & 0x2000) && n.EnableBatchScan != 0 &&
                                 !scanner.GetFeature(DF_CONTINUOUS_SCAN_BY_LENGTH);
    if (scanner.GetFeature(DF_KV9_EOP_STYLE) || batchContinuous) {
        // The bytes of one inch of lines: 2480 pixels at 24 bits and 300 lines per inch make 7440
        // * 300 = 2232000. The smaller of this and size is used.
        const uint32_t inch = uint32_t(n.PixelNum) * n.BitsPerPixel / 8 * n.YRes;
        return inch < size ? inch : size;
    }
    return t;
}

uint32_t BaseLineBoundary(CScanner& scanner) {
    const SCANPARAMETER& n = scanner.m_NewScanParameter;
    uint32_t b = 1;
    if (Inq(91) == 8 && n.ScanMethod == 4 && n.ScanMode < 5) {
        // A zero inquiry word counts as a boundary of 1, so the result is never zero here.
        const uint32_t word = model::InqWord(142);
        b = word ? word : 1;
    }
    // Mode 6 in either the saved or the new record needs an even boundary; a boundary of 3 becomes
    // 6, while 4 stays 4.
    if (scanner.m_SaveScanParameter.ScanMode == 6 || n.ScanMode == 6) return GetLCM(b, 2);
    return b;
}

}  // namespace ovrlld
