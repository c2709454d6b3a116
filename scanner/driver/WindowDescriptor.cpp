/* The 96-byte SET WINDOW data of a scan parameter; numbers big-endian. */
#include <cstring>

#include "BuildGeneration.h"
#include "ByteOrder.h"
#include "CScanner.h"
#include "CScannerManager.h"
#include "dbg.h"

namespace ovrdrv {

namespace {

// The low 24 bits of the mode choose the image type. The bit depth matters just for types 2 and 4,
// where a depth that is not listed gives 0. Mode 0x3000004 at 24 bits, for example, has base 4 and
// yields 0x080, while its top byte is ignored here.
uint32_t ImageTypeBit(uint32_t mode, uint8_t bits) {
    switch (mode & 0xFFFFFF) {
    case 0:
    case 3: return 0x001;
    case 1: return 0x002;
    case 5: return 0x004;
    case 2: return bits == 4 ? 0x008 : bits == 8 ? 0x010 : bits == 16 ? 0x020 : 0;
    case 4: return bits == 8 ? 0x040 : bits == 24 ? 0x080 : bits == 32 ? 0x100 : bits == 48 ? 0x200 : 0;
    case 6: return 0x400;
    case 7: return 0x800;
    default: return 0;
    }
}

uint8_t CompressionKind(uint32_t family, bool fixedLength) {
    uint8_t kind = 0;
    if (family == 1 || family == 2) kind = 1;
    else if (family >= 3 && family <= 6) kind = 3;
    else if (family == 7) kind = 5;
    else if (IsCcittVariant(family)) kind = family == 13 ? 9 : 7;
    // The step to the fixed-length variant is always one up, so family 7 gives 5, or 6 with the
    // flag. Kind 0 has to stay 0 with the flag set, or an uncompressed scan would be sent as kind
    // 1.
    return kind && fixedLength ? uint8_t(kind + 1) : kind;
}

uint8_t CompressionForm(uint32_t mode) {
    switch (mode) {
    case 0x1000004: return 1;
    case 0x2000004: return 2;
    case 0x3000004: return 1;
    case 0x4000004: return 2;
    case 0x5000004: return 3;
    case 0x6000002: return 4;
    default: break;
    }
    const uint32_t family = mode >> 24;
    if (IsCcittVariant(family) && family != 13) {
        const uint32_t base = mode & 0xFFFFFF;
        return family == 11 && (base == 0 || base == 1 || base == 3 || base == 5) ? 1 : 2;
    }
    return 0;
}

// Each masked field of e stays inside its table: three bits for kEject, two for kSide. With e =
// 0x50 the indexes are 1 and 1, so the result starts as 0xA0 | 0x0C = 0xAC.
uint8_t OptionsA(uint32_t e, uint8_t c) {
    static const uint8_t kEject[8] = {0, 0xA0, 0xE0, 0xC0, 0x80, 0x80, 0x80, 0x80};
    static const uint8_t kSide[4] = {0, 0x0C, 0x08, 0};
    uint8_t a = uint8_t(kEject[(e >> 6) & 7] | kSide[(e >> 4) & 3]);
    if (e & (1u << 3)) a |= 0x10;
    if (e & (1u << 16)) a |= 0x02;
    if ((c & 5) == 4) a |= 0x01;
    return a;
}

uint8_t OptionsB(uint32_t e, uint8_t c) {
    uint8_t b = uint8_t((e & 7) << 5) | 0x04;
    if (e & (1u << 10)) b |= 0x10;
    if (e & (1u << 9)) b |= 0x08;
    // Needs bits 0 and 2 of c both clear, whereas OptionsA sets its 0x01 when bit 2 is set and bit
    // 0 clear. At most one of the two bytes carries its 0x01.
    if ((c & 5) == 0) b |= 0x01;
    return b;
}

uint8_t OptionsC(uint32_t e) {
    uint8_t c = 0;
    if (e & (1u << 11)) c |= 0x80;
    if (e & (1u << 12)) c |= 0x40;
    if (e & (1u << 13)) c |= 0x20;
    if (e & (1u << 15)) c |= 0x10;
    if (!kEarlierBuild && (e & (1u << 17))) c |= 0x08;  // the later build's option bit
    return c;
}

}  // namespace

void CScanner::GetWindowDescriptor(void* item, uint8_t* out) const { GetWindowDescriptor(item, out, &device_); }

void CScanner::GetWindowDescriptor(void*, uint8_t* w, const SCANPARAMETER_UNION* param) {
    ovrshared::DbgPrintf(1, "=>CScanner::GetWindowDescriptor");
    const SCANPARAMETER_VER200& p = param->v200;
    // Clearing first gives the bytes that no line below writes, such as 48, 49 and 69, a defined
    // zero. The caller's buffer must hold kWindowSize bytes.
    std::memset(w, 0, kWindowSize);
    PutBe16(w + 0, CScannerManager::GetCtrlID());
    w[2] = 2;
    PutBe16(w + 3, kWindowSize);
    PutBe16(w + 5, 300);
    PutBe32(w + 7, p.Left);
    PutBe32(w + 11, p.Top);
    PutBe32(w + 15, p.Width);
    PutBe32(w + 19, p.Length);
    PutBe16(w + 23, p.XRes);
    PutBe16(w + 25, p.YRes);
    PutBe32(w + 27, p.PixelNum);
    PutBe32(w + 31, p.LineNum);
    // The product is formed in 64 bits so that a wide line cannot overflow before the division:
    // 2550 pixels of 24 bits give 7650 bytes.
    PutBe32(w + 35, uint32_t(uint64_t(p.BitsPerPixel) * p.PixelNum / 8));
    PutBe32(w + 39, ImageTypeBit(p.ScanMode, p.BitsPerPixel));
    PutBe16(w + 43, p.ScanMethod);
    const uint32_t family = p.ScanMode >> 24;
    w[45] = CompressionKind(family, (p.CtrlMode & 2) != 0);
    w[46] = CompressionForm(p.ScanMode);
    w[47] = family >= 3 && family <= 6 ? uint8_t(p.Compression) : 0;
    w[50] = uint8_t(p.Contrast + 128);
    w[51] = uint8_t(p.Brightness + 128);
    w[52] = p.DitherIndex;
    w[53] = p.Highlight;
    w[54] = p.Shadow;
    // Three fields share the byte: SpeedMode from bit 5 up, four bits of ColorFilter in bits 1 to
    // 4, Invert in bit 0. Speed 2, filter 3 and invert give 0x47.
    w[55] = uint8_t((p.SpeedMode << 5) | ((p.ColorFilter & 0x0F) << 1) | (p.Invert ? 1 : 0));
    w[56] = p.Threshold;
    const uint16_t pages = uint16_t(p.JobPages);
    // Method 4 sends half the page count, rounded up, so 5 pages become 3. The sum is formed as
    // int, so 65535 does not wrap to 0 before it is halved.
    PutBe16(w + 57, p.ScanMethod == 4 ? uint16_t((pages + 1) / 2) : pages);
    w[59] = p.byBackgroundLines;
    PutBe16(w + 60, p.DetectFeedLength ? uint16_t(p.DetectFeedLength - p.Length) : 0);
    const uint8_t control = uint8_t(p.CtrlMode);
    w[62] = OptionsA(p.ExtParam0, control);
    w[63] = OptionsB(p.ExtParam0, control);
    w[64] = OptionsC(p.ExtParam0);
    w[65] = uint8_t(p.ThinPaperMode << 5);
    PutBe16(w + 66, p.ShowSelectionsLCD);
    w[68] = p.UltrasonicSensitivity;
    // ImageTypeBit gives base modes 0 and 3 the same bit, so this byte is what marks mode 3.
    w[70] = (p.ScanMode & 0xFFFFFF) == 3 ? 1 : 0;
    ovrshared::DbgPrintf(1, "<=CScanner::GetWindowDescriptor");
}

}  // namespace ovrdrv
