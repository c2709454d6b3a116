/* The log lines of a stage list before its chain is built: each stage's name
 * and the fields of its record, as this build lays the records out. */
#include <cstring>

#include "StageChains.h"
#include "dbg.h"

namespace ovrdrv {

using ovrshared::DbgPrintf;

namespace {

/* A field of a record at an offset, read without alignment. */
template <class T>
T At(const uint8_t* p, size_t offset) {
    // The copy takes sizeof(T) bytes in the machine's own byte order. No record length is passed
    // in, so the caller must choose an offset whose field lies wholly inside the record.
    T v;
    std::memcpy(&v, p + offset, sizeof v);
    return v;
}

void Int(uint32_t level, const char* name, long value) { DbgPrintf(level, " -> %s : %ld", name, value); }
void Real(uint32_t level, const char* name, double value) { DbgPrintf(level, " -> %s : %.3f", name, value); }

// The id alone decides how the bytes at p are read, so each case must match the record layout of
// its stage: a wrong offset still prints a plausible number. p must not be null. An id without a
// case logs no fields.
void DumpRecord(uint32_t level, uint32_t id, const uint8_t* p) {
    // Both readers widen to long because the values also go straight into a variadic call, where
    // the argument type has to match %ld.
    auto u32 = [p](size_t at) { return long(At<uint32_t>(p, at)); };
    auto u8 = [p](size_t at) { return long(p[at]); };
    switch (id) {
    // These stages share one case because only the 32-bit value at offset 0 is logged for them.
    case 1: case 4: case 7: case 8: case 9: case 10: case 11: case 12: case 0x0F: case 0x12: case 0x1A: case 0xFFFE:
        Int(level, "Pixel", u32(0));
        break;
    // The doubles start at 8, not 4, so bytes 4 to 7 after the pixel count are passed over. Three
    // doubles fill 8 to 31, which puts the filter byte at 32.
    case 2: case 3: case 5: case 6:
        Int(level, "Pixel", u32(0));
        Real(level, "CofficientR", At<double>(p, 8));
        Real(level, "CofficientG", At<double>(p, 16));
        Real(level, "CofficientB", At<double>(p, 24));
        Int(level, "ColorFilter", u8(32));
        break;
    case 0x0D:
        Int(level, "Pixel", u32(0));
        Int(level, "bThreshold", u8(4));
        break;
    case 0x0E:
        Int(level, "Pixel", u32(0));
        Int(level, "blCustomHalftoneTable", u8(4));
        Int(level, "bTableIndex", u8(5));
        break;
    case 0x10: case 0x11: case 0x1D:
        Int(level, "Pixel", u32(0));
        Real(level, "fYCCRPart", At<double>(p, 8));
        Real(level, "fYCCGPart", At<double>(p, 16));
        Real(level, "fYCCBPart", At<double>(p, 24));
        // Byte 32 is read for 0x1D only; the other two ids of this case stop after the third
        // double.
        if (id == 0x1D) Int(level, "blApplyGamma", u8(32));
        break;
    case 0x13: case 0x14: case 0x15:
        Int(level, "dwSrcWidth", u32(0));
        Int(level, "dwSrcLength", u32(4));
        Int(level, "dwDestWidth", u32(8));
        Int(level, "dwDestLength", u32(12));
        // The rate is kept as two integers, so it is printed as a fraction: 1 at offset 16 and 2
        // at offset 20 give "1/2".
        DbgPrintf(level, " -> dwYRateFraction : %ld/%ld", u32(16), u32(20));
        Int(level, "dwBitsPerPixel", u32(24));
        break;
    // Here the flag bytes come first and the pixel count sits at 4, unlike the cases that read it
    // at 0.
    case 0x16:
        Int(level, "Pixel", u32(4));
        Int(level, "blColor", u8(0));
        Int(level, "blDelayCutTop", u8(1));
        Int(level, "dwCutLeft", u32(8));
        Int(level, "dwCutRight", u32(12));
        Int(level, "dwCutTop", u32(16));
        break;
    case 0x17:
        Int(level, "Pixel", u32(0));
        Int(level, "dwSkipLines[0]", u32(4));
        Int(level, "dwSkipLines[1]", u32(8));
        Int(level, "dwSkipLines[2]", u32(12));
        break;
    case 0x18: case 0x19: case 0x1B:
        Int(level, "Pixel", u32(4));
        Int(level, "blColor", u8(0));
        break;
    case 0x1E:
        Int(level, "Pixel", u32(0));
        Int(level, "blApplyGamma", u8(4));
        break;
    // The log order is not the record order: the resolution lies at 0 but is printed after the
    // three fields that follow it.
    case 0x1F:
        Int(level, "dwLeft", u32(8));
        Int(level, "dwPixels", u32(12));
        Int(level, "dwPixelSize", u32(4));
        Int(level, "dwResolution", u32(0));
        Int(level, "blReverse", u8(16));
        break;
    case 0x20: {
        static const char* const kCuts[8] = {"bCutSection0Left", "bCutSection0Right", "bCutSection1Left",
                                             "bCutSection1Right", "bCutSection2Left", "bCutSection2Right",
                                             "bCutSection3Left", "bCutSection3Right"};
        static const char* const kOrder[4] = {"bSectionOrder[0]", "bSectionOrder[1]", "bSectionOrder[2]",
                                              "bSectionOrder[3]"};
        Int(level, "dwPixelsPerSection", u32(0));
        Int(level, "dwBytesPerPixel", u32(4));
        Int(level, "dwLeft", u32(8));
        Int(level, "dwPixels", u32(12));
        Int(level, "blReverse", u8(16));
        Int(level, "blNotReorderSection", u8(17));
        Int(level, "blNotCutUnUsedPixels", u8(18));
        // The order bytes (27 to 30) lie behind the cut bytes (19 to 26) but are logged first.
        // Cuts alternate left and right by section, so i = 5 reads byte 24, the right cut of
        // section 2.
        for (int i = 0; i < 4; ++i) Int(level, kOrder[i], u8(27 + i));
        for (int i = 0; i < 8; ++i) Int(level, kCuts[i], u8(19 + i));
        break;
    }
    case 0x21:
        Int(level, "dwPixelPerLine", u32(0));
        Int(level, "dwBytePerPixel", u32(4));
        break;
    case 0x22:
        Int(level, "dwSourceBytesPerLine", u32(0));
        Int(level, "dwLeftPaddingBytes", u32(4));
        Int(level, "dwRightPaddingBytes", u32(8));
        Int(level, "bPaddingValue", u8(12));
        break;
    case 0x23:
        Int(level, "dwSrcBytesPerLine", u32(0));
        Int(level, "dwDstBytesPerLine", u32(4));
        Int(level, "bPaddingValue", u8(8));
        break;
    default:  // the software gamma record is not logged
        break;
    }
}

}  // namespace

void DumpImageProcessVariables(uint32_t level, uint32_t count, const CImageProcess_InitializeParameter* list) {
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t id = list[i].dwStageId;
        const char* name = ovrshared::ImageProcessStageName(id);
        // A stage whose name comes back as "?" gets its index logged and its record left unread,
        // since its layout is not known here. The loop goes on with the next stage.
        if (!std::strcmp(name, "?")) {
            DbgPrintf(level, "ImageProcess Stage %d : ?", int(i));
            continue;
        }
        DbgPrintf(level, "ImageProcess Stage %d : %s", int(i), name);
        // An entry may carry no record; then the name line is all that is logged for it.
        if (list[i].pParameter) DumpRecord(level, id, static_cast<const uint8_t*>(list[i].pParameter));
    }
}

}  // namespace ovrdrv
