/*
 * Compares a scan parameter record with the bits and limits in the device's inquiry bytes, and
 * lets model features replace or waive some of them. The tests run in a fixed order, from the scan
 * mode through path, resolution and width to line count and eject direction, and stop at the first
 * refusal. A refusal is a constant text and a pass is null, a convention shared by the mode check
 * and the function that runs all the tests. The boolean entry point turns that into a result and
 * one log line. Nothing in the parameter record is changed.
 */
#include "ScanParameterCheck.h"

#include "BuildGeneration.h"
#include "ByteOrder.h"
#include "dbg.h"

namespace ovrdrv {

namespace {

// One accepted scan mode with its needs. A zero mask means that nothing is needed from that word,
// and its text is then null because it can't be returned.
struct ModeRule {
    uint32_t mode;
    uint32_t imageBits;     // any of these ImageType bits
    uint32_t channelBits;   // all of these channel-word bits
    const char* channelRefusal;
    const char* refusal;
};

/* The rows of the scan-mode table that need bits of the record (the YCbCr
 * and JPEG rows have rules of their own). An added channel first needs its
 * channel bits, then the image type of its base mode. */
const ModeRule kModes[] = {
    {0x00000000, 0x1, 0, nullptr, "Not support Lineart (threshold control)"},
    {0x00000001, 0x2, 0, nullptr, "Not support Halftone"},
    {0x00000002, 0x38, 0, nullptr, "Not support Gray"},
    {0x00000003, 0x800, 0, nullptr, "Not support Lineart (Dynamic threshold)"},
    {0x00000004, 0x380, 0, nullptr, "Not support color"},
    {0x00000005, 0x4, 0, nullptr, "Not support Error Diffusion"},
    {0x00000006, 0, 0x1000, "Not support IR", nullptr},
    {0x00000007, 0, 0x2000, "Not support UV", nullptr},
    {0x07000000, 0x2000, 0, nullptr, "Not support JBIG Lineart"},
    {0x07000003, 0x2000, 0, nullptr, "Not support JBIG Lineart"},
    {0x07000001, 0x4000, 0, nullptr, "Not support JBIG Halftone"},
    {0x07000005, 0x8000, 0, nullptr, "Not support JBIG ErrorDiffusion"},
    {0x08000002, 0x38, 0x1000, "Not support with IR", "Not support Gray"},
    {0x08000004, 0x380, 0x1000, "Not support with IR", "Not support color"},
    {0x08000007, 0, 0x3000, "Not support with IR+UV", nullptr},
    {0x09000002, 0x38, 0x2000, "Not support with UV", "Not support Gray"},
    {0x09000004, 0x380, 0x2000, "Not support with UV", "Not support color"},
    {0x09000006, 0, 0x3000, "Not support with IR+UV", nullptr},
    {0x0A000002, 0x38, 0x3000, "Not support with IR+UV", "Not support Gray"},
    {0x0A000004, 0x380, 0x3000, "Not support with IR+UV", "Not support color"},
    {0x0B000000, 0x20000, 0, nullptr, "Not support CCITT Group 3 Lineart"},
    {0x0B000003, 0x20000, 0, nullptr, "Not support CCITT Group 3 Lineart"},
    {0x0B000001, 0x40000, 0, nullptr, "Not support CCITT Group 3 Halftone"},
    {0x0B000005, 0x80000, 0, nullptr, "Not support CCITT Group 3 ErrorDiffusion"},
    {0x0C000000, 0x20000, 0, nullptr, "Not support CCITT Group 3 Lineart"},
    {0x0C000003, 0x20000, 0, nullptr, "Not support CCITT Group 3 Lineart"},
    {0x0C000001, 0x40000, 0, nullptr, "Not support CCITT Group 3 Halftone"},
    {0x0C000005, 0x80000, 0, nullptr, "Not support CCITT Group 3 ErrorDiffusion"},
    {0x0D000000, 0x100000, 0, nullptr, "Not support CCITT Group 4 Lineart"},
    {0x0D000003, 0x100000, 0, nullptr, "Not support CCITT Group 4 Lineart"},
    {0x0D000001, 0x200000, 0, nullptr, "Not support CCITT Group 4 Halftone"},
    {0x0D000005, 0x400000, 0, nullptr, "Not support CCITT Group 4 ErrorDiffusion"},
};

// Returns null when the mode is supported. The YCbCr and JPEG modes are decided in the switch and
// never reach the table.
const char* CheckMode(CScanner& model, const SCANPARAMETER_VER200& p, const uint8_t* q) {
    const uint32_t imageType = InquiryImageType(q);
    const uint32_t channels = Be16(q + 56);
    const uint8_t ycc = q[93];
    switch (p.ScanMode) {
    case 0x01000004:
    case 0x02000004: {
        const bool yccModel = model.GetFeature(7) || model.GetFeature(1) || model.GetFeature(2) ||
                              model.GetFeature(3) || model.GetFeature(4);
        // A model feature only gets past this first test; the bit of the requested form in byte 93
        // is still required below.
        if (!yccModel && !(imageType & 0x400) && !(ycc & 0x80)) return "Not support YCC";
        if (p.ScanMode == 0x01000004 && !(ycc & 0x40)) return "Not support YCC422";
        if (p.ScanMode == 0x02000004 && !(ycc & 0x80)) return "Not support YCC420";
        if (p.Compression != 0) return "Not support YCC compression argument";
        return nullptr;
    }
    case 0x03000004:
    case 0x04000004:
    case 0x05000004:
    case 0x06000002: {
        if (model.GetFeature(65)) return "Not supported JPEG";
        const bool gray = p.ScanMode == 0x06000002;
        // Either the image type bit or the matching depth is enough, so the refusal needs both to
        // be absent.
        if (!gray && !(imageType & 0x1000) && p.BitsPerPixel != 24) return "Not supported JPEG(Color mode)";
        if (gray && !(imageType & 0x10000) && p.BitsPerPixel != 8) return "Not supported JPEG(Gray mode)";
        const uint16_t c = p.Compression;
        // Accepts 0 to 4 and 129 to 132; 5 and 128, for example, are refused.
        if (!(c <= 4 || (c >= 129 && c <= 132))) return "Not support Jpeg compression argument";
        return nullptr;
    }
    default: break;
    }
    // The whole mode word must match, and the matching row decides alone. A mode without a row
    // falls through to the unknown text.
    for (const ModeRule& rule : kModes) {
        if (rule.mode != p.ScanMode) continue;
        if (rule.mode >> 24 >= 0x0B && !kCcittForms) break;  // the CCITT forms: later build only
        // Every bit of the mask must be present: with a mask of 0x3000, a device that has only
        // 0x1000 is refused. The image mask below is looser, and one common bit is enough.
        if (rule.channelBits && (channels & rule.channelBits) != rule.channelBits) return rule.channelRefusal;
        if (rule.imageBits && !(imageType & rule.imageBits)) return rule.refusal;
        return nullptr;
    }
    return "Unknown scan mode";
}

/* The pixel boundary of the mode; 0 when the mode is not checked. */
uint32_t PixelBoundary(CScanner& model, const SCANPARAMETER_VER200& p, const uint8_t* q) {
    // Splits the word into its top byte and base mode: 0x0B000003 gives family 0x0B and base 3, so
    // CCITT forms share the boundary of their base mode.
    const uint32_t mode = p.ScanMode, family = mode >> 24, base = mode & 0xFFFFFF;
    const bool ccitt = IsCcittVariant(family);
    const bool gray4 = p.BitsPerPixel == 4;
    // Models with this feature use fixed boundaries instead of the record's bytes. Two 4-bit
    // pixels fill one byte, hence 2.
    if (model.GetFeature(28)) {
        if (mode == 0 || mode == 1 || mode == 3 || mode == 5 || ccitt) return 8;
        if ((mode == 2 || mode == 6 || mode == 7 || mode == 0x06000002) && gray4) return 2;
        return 0;
    }
    if (mode == 0 || mode == 3 || (ccitt && (base == 0 || base == 3))) return q[70];
    if (mode == 1 || (ccitt && base == 1)) return q[73];
    if (mode == 5 || (ccitt && base == 5)) return q[74];
    if (mode == 4 || mode == 0x03000004 || mode == 0x04000004 || mode == 0x05000004) return q[72];
    if (mode == 2 || mode == 6 || mode == 7) return gray4 ? q[75] : q[71];
    if (mode == 0x06000002) return q[71];
    return 0;
}

}  // namespace

// The order matters to callers, since only the first refusal is reported even if several tests
// would fail.
const char* FirstFailedCheck(CScanner& model, const SCANPARAMETER_VER200& p) {
    const uint8_t* q = model.inquiry();
    if (const char* refusal = CheckMode(model, p, q)) return refusal;
    static const uint16_t kPathMasks[6] = {0xA0, 0x70, 0x08, 0x08, 0x04, 0x04};
    const uint32_t deviceType = Be16(q + 54);
    // The range test comes first and protects the index into the six masks. One common bit with
    // the mask is enough, so method 0 passes with either 0x80 or 0x20.
    if (p.ScanMethod >= 6 || !(deviceType & kPathMasks[p.ScanMethod])) return "Device does not support this scan method";
    const uint32_t optical = Be16(q + 58), adfMotor = Be16(q + 60), flatbedMotor = Be16(q + 62);
    bool tooHigh;
    if (p.ScanMethod == 0) {
        uint8_t table[kInquiryExtSize];
        model.GetInquiryDataEAT(table);
        const uint32_t flatbedX = Be16(table + 2);
        // The flatbed's own X limit counts only when the extension bit, the device type bit and a
        // nonzero value agree; otherwise the general optical limit holds. The Y limit doesn't
        // depend on this.
        const bool extended = (q[125] & 0x80) && (deviceType & 0x20) && flatbedX != 0;
        tooHigh = p.XRes > (extended ? flatbedX : optical) || p.YRes > flatbedMotor;
    } else {
        // Feature 70 waives the upper limits for these paths, but not the minimum below.
        tooHigh = (p.XRes > optical || p.YRes > adfMotor) && !model.GetFeature(70);
    }
    if (tooHigh) return "Resolution exceed device's Maxmum resolution";
    const uint32_t minimum = model.GetFeature(67) ? 75 : Be16(q + 94);
    if (p.XRes < minimum || p.YRes < minimum) return "Resolution exceed device's Minimum resolution";
    if (p.XRes != p.YRes && !(q[88] & 0x04)) return "Device does not support X/Y resolution different";
    /* A boundary of 0 in the record cannot divide: that mode is not checked. */
    const uint32_t boundary = PixelBoundary(model, p, q);
    // With a boundary of 8, 2550 pixels leave a remainder of 6 and are refused, while 2552 pass.
    if (boundary && p.PixelNum % boundary != 0) return "Pixel boundary is error";
    // For method 4, counts with the top bit set are refused, except the all-ones value.
    if (p.ScanMethod == 4 && p.LineNum >= 0x80000000u && p.LineNum != 0xFFFFFFFFu) return "Line count is too large";
    // The low three bits hold the direction, and 0 asks for none. Direction n needs bit n - 1 of
    // byte 92, so 3 tests 0x04.
    const uint32_t direction = p.ExtParam0 & 7;
    if (direction && !(q[92] & (1u << (direction - 1)))) return "FW not support this direction of paper eject";
    return nullptr;
}

bool CheckScanParameter(CScanner& model, const SCANPARAMETER_VER200& p) {
    const char* refusal = FirstFailedCheck(model, p);
    if (refusal) ovrshared::DbgPrintf(1, "Check Scan Parameter error = %s", refusal);
    return refusal == nullptr;
}

}  // namespace ovrdrv
