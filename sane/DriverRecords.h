/* The records the backend exchanges with the two scanner driver interfaces.
 * They are packed C records, little-endian, so their layout is the ABI; the
 * static_asserts hold the sizes the drivers expect. The legacy driver's
 * records (abilities, NVM, scan parameters, reads) come from its own header. */
#ifndef VEXO_SANE_DRIVER_RECORDS_H
#define VEXO_SANE_DRIVER_RECORDS_H

#include <cstddef>
#include <cstdint>

#include "OvrLLDTypes.h"

namespace ovrsane {

#pragma pack(push, 1)

/* Driver interface library records. */
struct SCANPARAMETER_VER200 {
    // With packing, Reserved fills bytes 6 and 7 so that Left starts at 8, while CtrlMode falls on
    // the odd offset 57. Fields must not be reordered or widened, even where the total would still
    // be 116.
    uint16_t Version, Size, BaseRes;
    uint8_t Reserved[2];
    uint32_t Left, Top, Width, Length;
    uint16_t XRes, YRes;
    uint32_t PixelNum, LineNum, BytesPerLine;
    uint32_t ScanMode;
    uint16_t ScanMethod, Compression;
    uint8_t BitsPerPixel, SpeedMode;
    int8_t Contrast, Brightness;
    uint8_t DitherIndex, Highlight, Shadow, ColorFilter, Invert;
    uint16_t CtrlMode;
    uint8_t CacheMode;
    uint32_t CacheSize, JobPages, DetectFeedLength;
    uint8_t byBackgroundLines, Threshold;
    uint16_t TuneScanLengthBottom, TuneScanLengthTop, TuneScanLengthLeft, TuneScanLengthRight;
    uint16_t ShowSelectionsLCD;
    uint8_t UltrasonicSensitivity, ThinPaperMode;
    uint8_t Reserved1[10];
    // These five words take bytes 96 to 115 and close the record.
    uint32_t ExtParam0, ExtParam1, ExtParam2, ExtParam3, ExtParam4;
};
static_assert(sizeof(SCANPARAMETER_VER200) == 116, "SCANPARAMETER_VER200 size");

/* The driver's list of the devices it found; every block is driver memory. */
struct DEVLISTNODE {
    char* DeviceName;  /* "usb:0x%04X:0x%04X:<serial>", "tcpip:<address>:<port>:<vendor>:<model>:<serial>", ... */
    char* VendorName;
    char* ModelName;
    char* SerialNumber;
    char* Interface;   /* "usb", "tcpip", ... */
    uint32_t VID, PID;
    char* Address;
    // Null ends the chain; NetworkDeviceIdentity walks it from DEVLIST's pFirstNode.
    DEVLISTNODE* Next;
};
static_assert(sizeof(DEVLISTNODE) == 64, "DEVLISTNODE size");
struct DEVLIST {
    uint16_t Version;
    // Starts at offset 2 straight after Version; without packing it would move to 8 and the
    // driver's pointer would be misread.
    DEVLISTNODE* pFirstNode;
};
static_assert(sizeof(DEVLIST) == 10, "DEVLIST size");

struct HWIMAGEPROCPARAMETER_VER200 {
    uint16_t Version, Size;
    uint8_t Hori_MagSwitch, Ver_MagSwitch, AutoOrientation, CropDeskew;
    // The four margins run bottom, right, top, left, at offsets 8, 10, 12 and 14; fill them by
    // name rather than in a habitual order.
    uint16_t CropDeskewMarginBottom, CropDeskewMarginRight, CropDeskewMarginTop, CropDeskewMarginLeft;
    uint8_t Rotate;
    // Pads the 17 bytes before it to the 132 the assert demands; a field added ahead of it has to
    // be taken out of this array.
    uint8_t Reserved[115];
};
static_assert(sizeof(HWIMAGEPROCPARAMETER_VER200) == 132, "HWIMAGEPROCPARAMETER_VER200 size");

struct DEVICEABILITY_VER200 {
    uint16_t Version, Size;
    // The five pointers occupy bytes 4 to 43, so every later offset depends on 8-byte pointers.
    char* pVendorName;
    char* pModelName;
    char* pFWVersion;
    char* pPortType;
    char* pPortAddress;
    uint16_t BaseRes;
    uint32_t FlatbedMaxWidth, FlatbedMaxLength, ADFMaxWidth, ADFMaxLength, XPAMaxWidth, XPAMaxLength;
    uint16_t FlatbedMinWidth, FlatbedMinLength, ADFMinWidth, ADFMinLength, XPAMinWidth, XPAMinLength;
    uint8_t Reserved[2];
    uint8_t LongPageLengthIndex;
    uint8_t Reserved3[3];
    uint32_t ImageType, DeviceType, ScanMethod;
    uint16_t OpticalRes, ADFMotorRes, FlatbedMotorRes;
    uint8_t ResolutionIndex, HalftoneNum;
    uint8_t HalftoneIndex[8];
    uint8_t ErrorDiffusionNum;
    uint8_t DiffusionIndex[8];
    uint8_t LineartPixelBound, GrayPixelBound, ColorPixelBound, HalftonePixelBound, DiffusionPixelBound,
        Gray4bitsPixelBound, ButtonFunctionNumber, UltraSonicSensorCount;
    uint8_t Reserved2[2];
    uint8_t YCbCrCapability;
    uint16_t MinimumRes;
    uint8_t FrontADFBackground_R, FrontADFBackground_G, FrontADFBackground_B;
    uint8_t RearADFBackground_R, RearADFBackground_G, RearADFBackground_B;
    uint8_t FlatbedBackground_R, FlatbedBackground_G, FlatbedBackground_B;
    uint8_t ApplyLearningData;
    // Fills bytes 148 to 157, which puts ScannerCapability0 at 158.
    uint8_t Reserved0[10];
    uint32_t ScannerCapability0, ScannerCapability1, ScannerCapability2, ScannerCapability3, ScannerCapability4;
    uint16_t ShowSelectionsLCD, Consumables, SlaveOpticalRes;
    uint8_t SlaveResolutionIndex;
    uint8_t Reserved1[57];
};
static_assert(sizeof(DEVICEABILITY_VER200) == 242, "DEVICEABILITY_VER200 size");
// The total size alone would not notice two errors that cancel out before this point, so the
// position of the capability words is checked as well.
static_assert(offsetof(DEVICEABILITY_VER200, ScannerCapability0) == 158, "ability capability words");

struct LONGPAGELENGTHINDEX {
    uint8_t Description, ResDivideTen;
    // Sits at offset 2, right after the two single bytes; natural alignment would place it at 4
    // and make the record 8 bytes.
    uint32_t Length;
};
static_assert(sizeof(LONGPAGELENGTHINDEX) == 6, "LONGPAGELENGTHINDEX size");

/* NVM records of the driver interface library (offsets of the interface). */
struct NVMDATA_VER200 {
    uint16_t CtrlID;
    // At offset 2, where NetworkScannerConfirmed reads it from the raw record to choose the layout
    // before touching any other field.
    uint8_t Version;
    uint16_t Size;
    uint32_t PadScanCount, ADFSingleModeScanCount, ADFDuplexModeScanCount, FlatbedScanCount;
    int16_t LeadingEdgeFlatbed, SideEdgeFlatbed, LeadingEdgeADFFrontPage, SideEdgeADFFrontPage,
        LeadingEdgeADFRearPage, SideEdgeADFRearPage;
    uint16_t BornMonth, BornDay, BornYear, FirstScanMonth, FirstScanDay, FirstScanYear;
    uint16_t VerticalMagnification, HorizontalMagnification;
    uint8_t CCDType, ScanSpeed;
    // Bytes 51 to 74. A serial number of 24 characters leaves no terminator, so copy it into a
    // larger zeroed buffer before using it as a string.
    char SN[24];
    uint16_t PowerSavingTime;
    uint8_t Reserved;
    uint32_t RollerCount, MultifeedCount, JamCount;
    uint8_t ReserveForFirmware;
    uint8_t IdentifyInfo[16];
    char FormalName[16];
    // In this layout byte122 lies at offset 123; the number in its name fits the version-100
    // record, which is one byte shorter up to here.
    uint8_t byte122, PreFeed, PreFeedTime, FunctionIndex;
    uint16_t PowerOffTime;
    uint32_t PowerOnTime;
    uint32_t ReverseRollerCount, PickupRollerCount;
    // Covers bytes 141 to 261 and brings the record to 262.
    uint8_t Rest[121];
};
static_assert(sizeof(NVMDATA_VER200) == 262, "NVMDATA_VER200 size");
// The asserts on single fields catch a shift inside the record that Rest could hide by being
// resized to keep the total.
static_assert(offsetof(NVMDATA_VER200, SN) == 51, "NVMDATA_VER200.SN");
static_assert(offsetof(NVMDATA_VER200, PowerOffTime) == 127, "NVMDATA_VER200.PowerOffTime");
static_assert(offsetof(NVMDATA_VER200, ReverseRollerCount) == 133, "NVMDATA_VER200.ReverseRollerCount");
/* The version-100 record holds the same fields one byte earlier from PadScanCount on. */
constexpr size_t kNvm100FieldsOffset = 4;
// In the version-200 record these are bytes 5 to 132, in version 100 bytes 4 to 131. The block
// stops before ReverseRollerCount, at 133 in version 200.
constexpr size_t kNvm100FieldsSize = 128;  /* PadScanCount .. PowerOnTime */
// One less than the 51 of version 200, in line with the one-byte shift.
constexpr size_t kNvm100SnOffset = 50;

struct STATUSLIST_VER200 {
    uint16_t Version, Size;
    uint8_t bReserved[4];
    // Six 64-bit words from offset 8, after 4 bytes of header and 4 reserved: 8 + 48 + 32 = 88.
    int64_t Status[6];
    int64_t lReserved[4];
};
static_assert(sizeof(STATUSLIST_VER200) == 88, "STATUSLIST_VER200 size");

struct IMAGEINFORMATION_VER200 {
    uint16_t Version, Size;
    uint32_t Width, Height, ImageSize, BytesPerLine, ScanMode;
    uint16_t JPEGDRI;
    // Fills bytes 26 to 63 behind JPEGDRI, for a record of 64 bytes.
    uint8_t Reserved[38];
};
static_assert(sizeof(IMAGEINFORMATION_VER200) == 64, "IMAGEINFORMATION_VER200 size");

struct RESETPARAMETER {
    uint8_t Level;
    // Makes the record 8 bytes long, although only the first byte carries a named value.
    uint8_t Reserved[7];
};

#pragma pack(pop)

}  // namespace ovrsane

#endif
