#include "InquiryData.h"

#include <algorithm>
#include <cstring>

#include "CScanner.h"
#include "IoObject.h"

namespace ovrlld {

uint16_t DeviceToHostWORDPtr(void* field) {
    uint8_t* p = static_cast<uint8_t*>(field);
    std::swap(p[0], p[1]);
    return uint16_t(p[1] << 8 | p[0]);
}

uint32_t DeviceToHostDWORDPtr(void* field) {
    uint8_t* p = static_cast<uint8_t*>(field);
    std::reverse(p, p + 4);
    return uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
}

void DeviceToHostQWORDPtr(void* field) {
    uint8_t* p = static_cast<uint8_t*>(field);
    std::reverse(p, p + 8);
}

bool ReadInquiryData(IoObject& io, Ovr_InquiryData& inquiry, uint32_t length, uint8_t unit) {
    uint8_t answer[255] = {};
    const bool ok = unit == 0 ? io.Inquiry(answer, length) : io.Inquiry(answer, length, unit);
    if (!ok) return false;
    /* A length byte of 251 or more cannot be read in one allocation byte. */
    if (answer[4] + 5 > 255) {
        io.dwErrorCode = kLongSystemError;
        return false;
    }
    std::memcpy(&inquiry, answer, sizeof inquiry);
    return true;
}

namespace {

bool Feature(const AbilitySource& source, uint32_t id) { return source.scanner && source.scanner->GetFeature(id); }

/* The image-type bit 0x10 and the YCbCr extension share one condition. */
bool HasImageTypeBit10(const Ovr_InquiryData& q, const AbilitySource& source) {
    return Feature(source, 7) || Feature(source, 1) || Feature(source, 2) || Feature(source, 3) ||
           Feature(source, 4) || (q.bFlags128 & 0x40);
}

uint8_t ImageType(const Ovr_InquiryData& q, const AbilitySource& source) {
    uint8_t type = 0x80;
    const uint8_t colour = q.bColorCapability & 0x70;
    if (colour == 0x20 || colour == 0x50)
        type |= 0x20;
    else if (colour == 0x10)
        type |= 0x40;
    if (HasImageTypeBit10(q, source)) type |= 0x10;
    return type;
}

bool EndorserOption(const AbilitySource& source, uint8_t mask) {
    return source.endorserPresent && source.endorserInquiry && (source.endorserInquiry[42] & mask);
}

/* Copies `size` characters and clears the trailing spaces. */
void CopyTrimmed(uint8_t* target, const char* text, size_t size) {
    std::memcpy(target, text, size);
    while (size > 0 && target[size - 1] == ' ') target[--size] = 0;
}

enum class When : uint8_t { AnySet, Clear, AllSet };

/* One row of the capability translation: inquiry byte and bits, then the
 * bits it adds to SC, DFS, SC2, DFS2 and SC3. */
struct FlagRow {
    uint8_t byte;
    uint8_t mask;
    When when;
    uint32_t sc, dfs, sc2, dfs2, sc3;
};

constexpr When S = When::AnySet, C = When::Clear, A = When::AllSet;

constexpr FlagRow kFlagRows[] = {
    {39, 0x80, C, 0x5, 0x01000000, 0, 0, 0},
    {39, 0x40, C, 0x100000, 0, 0, 0, 0},
    {39, 0x10, S, 0, 0, 0x2, 0, 0},
    {39, 0x03, S, 0, 0, 0x200, 0, 0},
    {50, 0x80, S, 0x10000000, 0x300000, 0, 0, 0},
    {50, 0x40, S, 0x800000, 0x78000000, 0, 0, 0},
    {50, 0x10, S, 0, 0x2000, 0x2, 0, 0},
    {50, 0x08, C, 0x4C0000, 0, 0, 0, 0},
    {50, 0x01, S, 0x4000000, 0, 0, 0, 0},
    {51, 0x80, S, 0x2, 0, 0, 0, 0},
    {51, 0x40, S, 0x200, 0, 0, 0, 0},
    {51, 0x20, S, 0x100, 0, 0, 0, 0},
    {51, 0x10, S, 0x20000000, 0, 0, 0, 0},
    {51, 0x08, S, 0x9, 0, 0, 0, 0},
    {51, 0x02, S, 0, 0, 0x800, 0x1000, 0},
    {51, 0x01, S, 0, 0, 0x8, 0, 0},
    {52, 0x80, S, 0x10, 0, 0, 0, 0},
    {52, 0x40, S, 0x80, 0, 0, 0, 0},
    {52, 0x10, S, 0x1000, 0, 0, 0x1, 0},
    {52, 0x08, S, 0x2000, 0, 0, 0, 0},
    {93, 0x08, S, 0, 0, 0x20, 0, 0},
    {52, 0x02, S, 0x4000, 0, 0, 0x80000000, 0},
    {52, 0x01, S, 0, 0, 0x80, 0x4, 0},
    {93, 0x80, S, 0, 0, 0x20, 0x8, 0},
    {93, 0x20, S, 0x10, 0, 0, 0, 0},
    {156, 0x0C, A, 0, 0, 0x40000000, 0x30, 0},
    {93, 0x04, S, 0, 0, 0x100, 0, 0},
    {93, 0x01, S, 0, 0, 0x1000, 0, 0},
    {94, 0x40, S, 0, 0, 0x10, 0, 0},
    {94, 0x20, S, 0, 0, 0x2000, 0, 0},
    {94, 0x10, S, 0, 0, 0x4000, 0, 0},
    {94, 0x08, S, 0, 0, 0x8000, 0, 0},
    {94, 0x04, S, 0, 0, 0, 0x80, 0},
    {157, 0x08, S, 0, 0, 0, 0x10000, 0},
    {94, 0x02, S, 0, 0, 0, 0x100, 0},
    {95, 0x40, S, 0, 0, 0, 0x4000, 0},
    {95, 0x20, S, 0, 0, 0x20000, 0, 0},
    {128, 0x20, S, 0, 0, 0x2000000, 0, 0},
    {128, 0x10, S, 0, 0, 0x400000, 0, 0},
    {128, 0x01, S, 0, 0, 0x4000000, 0, 0},
    {133, 0x80, S, 0, 0, 0x8000000, 0, 0},
    {133, 0x40, S, 0, 0, 0x10000000, 0, 0},
    {133, 0x20, S, 0, 0, 0x20000000, 0, 0},
    {133, 0x04, S, 0, 0, 0, 0, 0x1},
    {133, 0x02, S, 0, 0, 0, 0, 0x2},
    {133, 0x01, S, 0, 0, 0, 0, 0x8},
    {149, 0x80, S, 0, 0, 0, 0, 0x10},
    {149, 0x40, S, 0, 0, 0x100000, 0, 0},
    {149, 0x20, S, 0, 0, 0x200000, 0, 0},
    {149, 0x10, S, 0, 0, 0, 0, 0x40},
    {149, 0x08, S, 0, 0, 0, 0, 0x80},
    {149, 0x04, S, 0, 0, 0, 0, 0x200},
    {149, 0x02, S, 0, 0, 0, 0, 0x400},
    {149, 0x01, S, 0, 0, 0, 0, 0x800},
    {148, 0x80, S, 0, 0, 0, 0, 0x4},
    {157, 0x01, S, 0, 0, 0x80000000, 0, 0},
    {159, 0x80, S, 0, 0, 0, 0, 0x20000},
    {159, 0x40, C, 0, 0, 0, 0, 0x40000},
    {159, 0x10, S, 0, 0, 0, 0, 0x100000},
    {159, 0x04, S, 0, 0, 0, 0, 0x200000},
    {159, 0x02, S, 0, 0, 0, 0, 0x400000},
    {159, 0x01, S, 0, 0, 0, 0, 0x800000},
    {160, 0x10, C, 0, 0, 0, 0, 0x8000000},
    {164, 0x40, S, 0, 0, 0, 0, 0x20},
};

bool Applies(const FlagRow& row, uint8_t value) {
    switch (row.when) {
    case When::AnySet: return (value & row.mask) != 0;
    case When::Clear: return (value & row.mask) == 0;
    case When::AllSet: return (value & row.mask) == row.mask;
    }
    return false;
}

/* The first value of the driver-function word: bytes F7 8B 41 82 in record order. */
constexpr uint32_t kDriverFunctionStart = 0x82418BF7;

}  // namespace

void InquiryToScannerAbility(const Ovr_InquiryData& q, SCANNERABILITY& a, const AbilitySource& source) {
    std::memcpy(a.Model, q.szProduct, 7);
    a.Model[7] = 0;
    std::memcpy(a.FirmwareVersion, q.szFirmware, 3);
    a.FirmwareVersion[3] = 0;
    a.OpticalRes = DeviceToHostWORD(q.wOpticalRes);
    if (q.bFlags39 & 0x20) {
        a.MaxXRes = DeviceToHostWORD(q.wMaxColorXRes);
        a.MaxYRes = DeviceToHostWORD(q.wMaxColorYRes);
    } else {
        a.MaxXRes = a.MaxYRes = uint16_t(q.bBasicResolution * 100);
    }
    a.DataWidth = (q.bChannelsPerPixel & 0x40) ? 137 : 136;
    a.HasExtendAbility = 1;
    a.ImageType = ImageType(q, source);
    a.ScanMethod = q.bScanMethod;
    a.HalftoneNum = q.bHalftoneNum;
    a.FlatbedMaxWidth = DeviceToHostWORD(q.wFlatbedMaxWidth);
    a.FlatbedMaxLength = DeviceToHostWORD(q.wFlatbedMaxLength);
    a.ADFMaxWidth = DeviceToHostWORD(q.wADFMaxWidth);
    a.ADFMaxLength = DeviceToHostWORD(q.wADFMaxLength);
    a.TransparencyMaxWidth = DeviceToHostWORD(q.wTransparencyMaxWidth);
    a.TransparencyMaxLength = DeviceToHostWORD(q.wTransparencyMaxLength);
    a.HighShadow = a.Invert = (q.bFlags50[0] & 0x08) ? 0 : 1;

    /* A feeder that is not attached takes the ADF out of the abilities. */
    if (Feature(source, 46) && (q.bFlags93[0] & 0x80) && !(source.accessoryState & 1)) {
        const uint8_t method = q.bScanMethod;
        a.ADFMaxWidth = a.ADFMaxLength = 0;
        a.ScanMethod = uint8_t(((method & 0xA0) ? 0x80 : 0) + ((method & 0x08) ? 8 : 0));
        if (a.ScanMethod == 0 && (method & 0x40)) {
            a.ScanMethod = method;
            a.ADFMaxWidth = DeviceToHostWORD(q.wADFMaxWidth);
            a.ADFMaxLength = DeviceToHostWORD(q.wADFMaxLength);
        }
    }
}

void InquiryToScannerAbilityEx(Ovr_InquiryData& q, SCANNERABILITYEX& a, const AbilitySource& source) {
    std::memset(&a, 0, sizeof a);
    uint32_t sc = 0, dfs = kDriverFunctionStart, sc2 = 0, dfs2 = 0, sc3 = 0;

    CopyTrimmed(a.VendorName, q.szVendor, 7);
    CopyTrimmed(a.ModelName, q.szProduct, 16);
    std::memcpy(a.FirmwareVersion, q.szFirmware, 4);
    a.ImageType = ImageType(q, source);

    a.OpticalRes = DeviceToHostWORD(q.wOpticalRes);
    if (q.bFlags39 & 0x20) {
        a.MaxGrayXRes = DeviceToHostWORD(q.wMaxGrayXRes);
        a.MaxGrayYRes = DeviceToHostWORD(q.wMaxGrayYRes);
        a.MaxColorXRes = DeviceToHostWORD(q.wMaxColorXRes);
        a.MaxColorYRes = DeviceToHostWORD(q.wMaxColorYRes);
    } else {
        a.MaxGrayXRes = a.MaxGrayYRes = a.MaxColorXRes = a.MaxColorYRes = uint16_t(q.bBasicResolution * 100);
    }

    for (const FlagRow& row : kFlagRows) {
        if (!Applies(row, InquiryByte(q, row.byte))) continue;
        sc |= row.sc;
        dfs |= row.dfs;
        sc2 |= row.sc2;
        dfs2 |= row.dfs2;
        sc3 |= row.sc3;
    }
    sc |= 0x3000000 | 0x8000 | 0x210000;
    sc2 |= 0x80000;
    dfs2 |= 0x80000 | 0x800;
    if (Feature(source, 14) || (q.bFlags93[2] & 0x04)) sc2 |= 0x40000;
    if (Feature(source, 12) || (q.bFlags128 & 0x80)) sc2 |= 0x1000000;
    if (EndorserOption(source, 0x10)) sc3 |= 0x200;
    if (EndorserOption(source, 0x20)) sc3 |= 0x800;
    if (q.bFlags93[1] & 0x80) q.bByte53 = 0;

    a.YCbCrCapability = q.bYCbCrCapability;
    if (Feature(source, 66) && (q.bYCbCrCapability & 0x08)) a.YCbCrCapability = q.bYCbCrCapability & 0xF0;
    if (HasImageTypeBit10(q, source)) {
        sc2 |= 0x800000;
        a.YCbCrCapability = uint8_t(a.YCbCrCapability + 0x80);
    }

    if (q.bLightSource & 0x80) a.bLightSource = uint8_t(a.bLightSource + ((q.bLightSource >> 4 & 7) + 1) * 8);
    if (q.bLightSource & 0x08) a.bLightSource = uint8_t(a.bLightSource + (q.bLightSource & 7) + 1);

    if (q.bBackgroundColor & 0x80) {
        const uint8_t code = q.bBackgroundColor >> 4 & 7;
        if (code == 0) a.bBackgroundColor = uint8_t(a.bBackgroundColor + 16);
        if (code == 1) a.bBackgroundColor = uint8_t(a.bBackgroundColor + 32);
    }
    if (q.bBackgroundColor & 0x08) {
        const uint8_t code = q.bBackgroundColor & 7;
        if (code == 0) a.bBackgroundColor = uint8_t(a.bBackgroundColor + 1);
        if (code == 1) a.bBackgroundColor = uint8_t(a.bBackgroundColor + 2);
    }

    if (q.bFlags155[0] & 0x02) a.ScanMethod = uint16_t(a.ScanMethod + 0x100);
    if (q.bFlags155[0] & 0x01) a.ScanMethod = uint16_t(a.ScanMethod + 0x200);

    if (Feature(source, 29)) {
        a.LineartPixelBound = 8;
        a.GrayPixelBound = 1;
        a.ColorPixelBound = 1;
        a.HalftonePixelBound = 8;
        a.ErrorDiffusionPixelBound = 8;
        a.Gray4bitsPixelBound = 2;
    } else {
        a.LineartPixelBound = q.bLineartPixelBound;
        a.GrayPixelBound = q.bGrayPixelBound;
        a.ColorPixelBound = q.bColorPixelBound;
        a.HalftonePixelBound = q.bHalftonePixelBound;
        a.ErrorDiffusionPixelBound = q.bErrorDiffusionPixelBound;
        a.Gray4bitsPixelBound = q.bGray4bitsPixelBound;
    }
    if (Feature(source, 31))
        a.HalftonePixelBound = a.ErrorDiffusionPixelBound = 8;
    else if (Feature(source, 39))
        a.ErrorDiffusionPixelBound = 8;

    a.ChannelsPerPixel = q.bChannelsPerPixel;
    a.BitsPerChannel = q.bBitsPerChannel;
    a.ScanMethod = uint16_t(a.ScanMethod + q.bScanMethod);
    if (q.bScanMethod & 0x64) dfs |= 0x8;
    a.HalftoneNum = q.bHalftoneNum;
    a.ErrorDiffusionNum = q.bErrorDiffusionNum;
    std::memcpy(a.HalftoneIndex, q.bHalftoneIndex, sizeof a.HalftoneIndex);

    static const uint8_t kFivePatterns[8] = {1, 2, 3, 4, 5, 0, 0, 0};
    if (Feature(source, 31)) {
        a.HalftoneNum = 5;
        a.ErrorDiffusionNum = 1;
        std::memcpy(a.HalftoneIndex, kFivePatterns, sizeof a.HalftoneIndex);
    } else if (Feature(source, 57)) {
        a.ErrorDiffusionNum = 1;
        a.HalftoneNum = 0;
        std::memset(a.HalftoneIndex, 0, sizeof a.HalftoneIndex);
    } else if (Feature(source, 58)) {
        a.HalftoneNum = 5;
        a.ErrorDiffusionNum = 0;
        std::memcpy(a.HalftoneIndex, kFivePatterns, sizeof a.HalftoneIndex);
    } else if (Feature(source, 39)) {
        a.ErrorDiffusionNum = 1;
    } else if (q.bModelCode == 7 || q.bModelCode == 8) {
        a.ErrorDiffusionNum = 0;
    }

    a.MaxShadingTarget = DeviceToHostWORD(q.wMaxShadingTarget);
    a.FlatbedMaxWidth = DeviceToHostWORD(q.wFlatbedMaxWidth);
    a.FlatbedMaxLength = DeviceToHostWORD(q.wFlatbedMaxLength);
    a.ADFMaxWidth = DeviceToHostWORD(q.wADFMaxWidth);
    a.ADFMaxLength = DeviceToHostWORD(q.wADFMaxLength);
    if (a.ADFMaxLength == 0xFFFF) sc |= 0x400;
    a.TransparencyMaxWidth = DeviceToHostWORD(q.wTransparencyMaxWidth);
    a.TransparencyMaxLength = DeviceToHostWORD(q.wTransparencyMaxLength);
    a.ButtonNumber = q.bButtonNumber;
    a.UltraSonicSensorCount = source.ultraSonicSensorCount;

    /* A feeder that is not attached takes the ADF out of the abilities. */
    if (Feature(source, 46) && (q.bFlags93[0] & 0x80)) {
        const uint8_t method = q.bScanMethod;
        if (!(source.accessoryState & 1)) {
            a.ScanMethod = uint16_t(((method & 0xA0) ? 0x80 : 0) + ((method & 0x08) ? 8 : 0));
            a.ADFMaxWidth = a.ADFMaxLength = 0;
            dfs &= ~0x8u;
            sc &= ~0x400u;
        }
        if (a.ScanMethod == 0 && (method & 0x60)) {
            a.ScanMethod = method;
            a.ADFMaxWidth = DeviceToHostWORD(q.wADFMaxWidth);
            a.ADFMaxLength = DeviceToHostWORD(q.wADFMaxLength);
            if (a.ADFMaxLength == 0xFFFF) sc |= 0x400;
            dfs |= 0x8;
        }
    }

    if (Feature(source, 49)) {
        if (q.bFlags93[3] & 0x01) sc2 |= 0x100000;
        if (q.bFlags93[3] & 0x02) sc2 |= 0x200000;
    }

    a.ScannerCapability = sc;
    a.DriverFunctionSupport = dfs;
    a.ScannerCapability2 = sc2;
    a.DriverFunctionSupport2 = dfs2;
    a.ScannerCapability3 = sc3;
}

}  // namespace ovrlld
