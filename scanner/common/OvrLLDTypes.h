/* Records of the driver's flat C interface: packed, little-endian host order,
 * shared with the SANE backend. Every size and field offset is fixed. */
#ifndef OVRLLD_OVRLLDTYPES_H
#define OVRLLD_OVRLLDTYPES_H

#include <assert.h>
#include <stddef.h>
#include <stdint.h>

#pragma pack(push, 1)

/* Short abilities record (44 bytes). */
typedef struct SCANNERABILITY {
    // Nothing in the layout reserves room for a terminator, so reads must be bounded by the array
    // size: a name of eight characters runs straight into FirmwareVersion at offset 8.
    char Model[8];
    char FirmwareVersion[4];
    uint16_t OpticalRes;
    uint16_t MaxXRes;
    uint16_t MaxYRes;
    uint8_t DataWidth;
    uint8_t HasExtendAbility;
    uint8_t ImageType;
    uint8_t ScanMethod;
    uint16_t FlatbedMaxWidth;
    uint16_t FlatbedMaxLength;
    uint16_t ADFMaxWidth;
    uint16_t ADFMaxLength;
    uint8_t Reserved2;
    uint8_t HalftoneNum;
    uint8_t HighShadow;
    uint8_t Invert;
    uint16_t TransparencyMaxWidth;
    uint16_t TransparencyMaxLength;
    uint8_t VersionOfExtendAbility;
    // Starts at odd offset 39, which one-byte packing permits; natural alignment would push it to
    // 40. Access it through the record, not through a uint16_t pointer, which would be misaligned.
    uint16_t SizeOfExtendAbility;
    // Fills the record from offset 41 to its fixed 44 bytes. A new field has to take its bytes
    // from here, or the size check below stops the build.
    uint8_t Reserved3[3];
} SCANNERABILITY;

/* Extended abilities record (142 bytes). */
typedef struct SCANNERABILITYEX {
    uint8_t VendorName[12];
    // Text fields are wider here than in SCANNERABILITY: 20 bytes against 8 for the model and 8
    // against 4 for the firmware version. Text that fits here may have to be cut for the short
    // record.
    uint8_t ModelName[20];
    uint8_t FirmwareVersion[8];
    uint8_t PortType[12];
    uint8_t PortAddress[8];
    uint8_t HalftoneIndex[8];
    // The capability bits are spread over three separate words, here at offset 68 and later at 114
    // and 133, so they cannot be read as one array.
    uint32_t ScannerCapability;
    uint32_t DriverFunctionSupport;
    uint32_t ReserveA;
    uint16_t FlatbedMaxWidth;
    uint16_t FlatbedMaxLength;
    uint16_t ADFMaxWidth;
    uint16_t ADFMaxLength;
    uint16_t OpticalRes;
    uint16_t MaxGrayXRes;
    uint16_t MaxGrayYRes;
    uint16_t MaxColorXRes;
    uint16_t MaxColorYRes;
    // Two bytes wide here, as is ScanMethod, but one byte each in SCANNERABILITY; a bit above 0x80
    // is lost when the value is narrowed to the short record.
    uint16_t ImageType;
    uint16_t ScanMethod;
    uint16_t ReserveB;
    uint8_t ChannelsPerPixel;
    uint8_t BitsPerChannel;
    uint8_t HalftoneNum;
    uint8_t ErrorDiffusionNum;
    uint8_t LineartPixelBound;
    uint8_t GrayPixelBound;
    uint8_t ColorPixelBound;
    uint8_t HalftonePixelBound;
    uint8_t ErrorDiffusionPixelBound;
    uint8_t Gray4bitsPixelBound;
    // The ten single-byte fields from offset 104 put this word at 114, which is not a multiple of
    // four. Without packing it would move to 116 and shift what follows.
    uint32_t ScannerCapability2;
    uint32_t DriverFunctionSupport2;
    uint16_t TransparencyMaxWidth;
    uint16_t TransparencyMaxLength;
    uint16_t MaxShadingTarget;
    uint8_t ButtonNumber;
    uint16_t ExtIndex;
    uint8_t YCbCrCapability;
    uint8_t UltraSonicSensorCount;
    uint32_t ScannerCapability3;
    uint8_t bLightSource;
    uint8_t bBackgroundColor;
    uint8_t Reserved[3];
} SCANNERABILITYEX;

/* The scanner's non-volatile record (128 bytes). The device keeps the same
 * layout with big-endian numbers; this record holds them in host order,
 * except PrintOutCount, which stays as the device has it. */
typedef struct NVMDATA {
    // On the device a count of 1 is the bytes 00 00 00 01. Read unswapped on a little-endian host
    // it would be 16777216, so numbers are converted between this record and the device, in both
    // directions.
    uint32_t PadScanCount;
    uint32_t ADFSingleModeScanCount;
    uint32_t ADFDuplexModeScanCount;
    uint32_t FlatbedScanCount;
    // The edge values are signed: -2 is FF FE on the device and FE FF in this record. Keep the
    // signed type when swapping, or a small negative offset turns into one near 65535.
    int16_t LeadingEdgeFlatbed;
    int16_t SideEdgeFlatbed;
    int16_t LeadingEdgeADFFrontPage;
    int16_t SideEdgeADFFrontPage;
    int16_t LeadingEdgeADFRearPage;
    int16_t SideEdgeADFRearPage;
    uint16_t BornMonth;
    uint16_t BornDay;
    uint16_t BornYear;
    uint16_t FirstScanMonth;
    uint16_t FirstScanDay;
    uint16_t FirstScanYear;
    uint16_t VerticalMagnification;
    uint16_t HorizontalMagnification;
    uint8_t CCDType;
    uint8_t ScanSpeed;
    // Plain bytes, which byte-order conversion must leave alone. The width equals that of SN in
    // NVMINITDATA, so a serial number passes between the two records without being cut.
    char SN[24];
    uint16_t PowerSavingTime;
    uint8_t AutoFeed;
    // The single byte before it puts this counter at offset 73, and the next two at 77 and 81.
    // Conversion therefore has to go field by field; treating the record as an array of 32-bit
    // words would swap bytes across field borders.
    uint32_t RollerCount;
    uint32_t MultifeedCount;
    uint32_t JamCount;
    uint8_t ReserveForFirmware;
    uint8_t IdentifyInfo[16];
    char FormalName[16];
    uint8_t FunctionCode;
    uint8_t PreFeed;
    uint8_t PreFeedTime;
    uint8_t ButtonNumber;
    uint16_t PowerOffTime;
    // The exception to host order: a count of 1 reads as 0x01000000 here on a little-endian host.
    // Swap it before doing arithmetic or display, and do not swap it when the rest of the record
    // is converted.
    uint32_t PrintOutCount;
} NVMDATA;

/* Edge adjustments handed to SendEdgeData (12 bytes, host order). */
typedef struct EDGEDATA {
    int16_t ADFFlatbedLeading;
    int16_t ADFFlatbedSide;
    // From here both leading values come before both side values, while NVMDATA alternates leading
    // and side for each page. Both groups are int16_t of the same total size, so a block copy
    // between the records would compile and put values in the wrong fields; assign them one by
    // one.
    int16_t ADFLeading;
    int16_t ADFReverseLeading;
    int16_t ADFSide;
    int16_t ADFReverseSide;
} EDGEDATA;

/* A new unit's identity for InitializeNVM and CheckNVMData. Size holds the
 * number of valid bytes; bytes beyond it (and beyond 55) are not read. */
typedef struct NVMINITDATA {
    // The count includes this field itself. CCDType at offset 47 needs a Size of at least 48, and
    // FunctionCode at 54 needs the full 55; a smaller value leaves those fields unread.
    uint32_t Size;
    char SN[24];
    uint8_t Reserved1[19];
    uint8_t CCDType;
    uint8_t Reserved2[6];
    uint8_t FunctionCode;
} NVMINITDATA;

/* The scan parameters of one job (69 bytes, little-endian host order). Left,
 * Top, Width and Length are in 1/300 inch, XRes and YRes in dots per inch; a
 * length or line count is the 32-bit value with HiWordLength or HiWordLineNum
 * as its high half (all ones: no length given). */
typedef struct tagScanParameter {
    // The unit does not depend on the resolution: a width of 8.5 inches is 2550 whether XRes is
    // 200 or 600.
    uint16_t Left;
    uint16_t Top;
    uint16_t Width;
    // Low half of the length. 300 inches is 90000 units, or 0x15F90, so Length holds 0x5F90 and
    // HiWordLength holds 1. Writing this field alone leaves whatever high half was there before.
    uint16_t Length;
    uint16_t PixelNum;
    // Low half of the line count: 70000 lines are 4464 here and 1 in HiWordLineNum. PixelNum has
    // no such second half and stops at 65535.
    uint16_t LineNum;
    uint8_t ScanMode;
    uint8_t ScanMethod;
    uint8_t BitsPerPixel;
    uint8_t ScanSpeed;
    // Contrast and Brightness are signed, from -128 to 127; passing them through an unsigned byte
    // turns -1 into 255.
    int8_t Contrast;
    int8_t Brightness;
    uint8_t HTPatternNo;
    uint8_t Highlight;
    uint8_t Shadow;
    uint8_t ColorFilter;
    uint8_t Invert;
    uint8_t IntelligentMultiFeedStyle;
    uint16_t ExtScanParam;
    uint16_t RExposure;
    uint16_t GExposure;
    uint16_t BExposure;
    uint16_t XRes;
    uint16_t YRes;
    uint16_t RGain;
    uint16_t GGain;
    uint16_t BGain;
    int16_t lensPosition;
    uint8_t byBackgroundLines;
    uint8_t byTotalpages;
    uint8_t CompressionArgument;
    // Sits apart from Length, at offset 47, so the two halves must be set together. "No length
    // given" needs 0xFFFF in both; 0xFFFF in Length with 0 here is a real length of 65535 units,
    // about 218 inches.
    uint16_t HiWordLength;
    uint16_t HiWordLineNum;
    int8_t UltraSonicIntension;
    uint32_t ExtScanParam2;
    uint8_t Reserved[6];
    uint8_t EnableBatchScan;
    // The single byte EnableBatchScan at offset 62 puts this field and the two after it at odd
    // offsets 63, 65 and 67, which ends the record at 69 bytes with no tail padding.
    uint16_t wPaperLength;
    uint16_t ExtIndex;
    uint16_t ExtSize;
} SCANPARAMETER;

/* The batch-scan cache limits (32 bytes). */
typedef struct BatchScanParameter {
    uint32_t dwReferencePageCount;
    uint32_t dwMaximumCachePage;
    uint32_t dwMaximumCacheSize;
    // Upper 32 bits of the cache size, with dwMaximumCacheSize as the lower. The value 0x140000000
    // is split into 1 here and 0x40000000 there; a limit below 4294967296 needs 0 here.
    uint32_t dwMaximumCacheSizeHighDWORD;
    uint8_t Reserved[16];
} BatchScanParameter;

/* The MICR result of a page: 24 bytes with the caller's 80-byte buffer. */
typedef struct T_MICR_DATA {
    uint32_t RecordNo;
    uint32_t Reserved1;
    uint32_t FontType;
    uint32_t Reserved2;
    // The record holds just the address, so copying the record does not copy the result data. The
    // pointer follows four 32-bit words at offset 16, and the total of 24 bytes holds only with
    // 8-byte pointers.
    uint8_t* pData;
} T_MICR_DATA;

/* Imprinter settings; the first word gives the record's size, at most 64
 * bytes of it are read. */
typedef struct ImprinterParameter {
    uint32_t dwSize;
    uint8_t bCounter;
    uint8_t bPrintOut;
    uint8_t bCounterLength;
    uint8_t bDigitFontHeader;
    uint8_t bDigitAttribute[10];
    uint8_t bDigitGlyphSize[10];
    uint32_t dwCounterInitialValue;
    uint32_t dwCounterYPosition;
    uint32_t dwPrintOutYPosition;
    // SetImprinterParameter takes the print-out data as a bare pointer with no length argument;
    // the size travels in this field, so the two have to be kept in step.
    uint32_t dwPrintOutDataSize;
    uint8_t bDateTimeFormat;
    uint8_t bDateTimeSymbolHeader;
    uint8_t bSymbolAttribute[6];
    uint8_t bSymbolGlyphSize[6];
    // Two single bytes and two arrays of six after offset 44 put this word at 58, not a multiple
    // of four; packing keeps it there.
    uint32_t dwDateTimeYPosition;
    uint8_t bCheckPageSettings;
    uint8_t Reserved[1];
} ImprinterParameter;

#pragma pack(pop)

/* A read of ReadScanEx. */
typedef struct IO_STATUS {
    // This record and IO_STATUS2 lie outside the packed region and follow natural alignment. With
    // 8-byte pointers the fields here take 36 bytes and the compiler rounds the size up to 40.
    uint8_t* pBuffer;
    uint32_t dwRequestedBytes;
    uint32_t dwEffectiveLines;
    uint32_t dwEffectiveBytes;
    uint8_t Reserved[16];
} IO_STATUS;

/* A read of ReadScanEx2 (80 bytes); bStatus[0]: 0x80 a page event, 0x02
 * end of page, 0x04 a new page, 0x01 paper remains or the rear side follows. */
typedef struct IO_STATUS2 {
    // Two 32-bit words come first so that the pointers start at offset 8 without padding. The four
    // words from dwBufferSize do the same for status_func at 40, so the order of the fields
    // matters here.
    uint32_t dwSize;
    uint32_t dwFlags;
    uint8_t* pBuffer;
    uint8_t* pBufferRear;
    uint32_t dwBufferSize;
    uint32_t dwReturnSize;
    uint32_t dwEffectiveSize;
    uint32_t dwEffectiveOffset;
    // The callback receives one number and no context pointer, so it must find its own state
    // elsewhere, and a capturing lambda cannot be assigned to it.
    int (*status_func)(uint32_t);
    // The values are separate bits, so test them with a mask rather than by equality: 0x82 is a
    // page event with end of page, and 0x83 adds that paper remains or the rear side follows.
    uint8_t bStatus[4];
    uint32_t dwResultLength;
    // Sixteen bits, like the restart interval in a JPEG DRI segment. OvrJFIFGetDRI and the
    // writer's record use a 32-bit int, so an interval above 65535 does not fit here.
    uint16_t wJPEGDRI;
    uint16_t wResultWidth;
    uint8_t Reserved[20];
} IO_STATUS2;

// Checks one field's offset at compile time. The # operators build the message from the arguments,
// so a failure names the field, as in "SCANNERABILITY.Model". When compiled as C, static_assert
// comes from assert.h.
#define OVRLLD_AT(type, field, offset) static_assert(offsetof(type, field) == (offset), #type "." #field)

// The size and offset checks complement each other: swapping two fields of equal width leaves the
// size at 44 but fails an offset check, while a change in the trailing reserve shows up in the
// size alone.
static_assert(sizeof(SCANNERABILITY) == 44, "SCANNERABILITY size");
OVRLLD_AT(SCANNERABILITY, Model, 0);
OVRLLD_AT(SCANNERABILITY, FirmwareVersion, 8);
OVRLLD_AT(SCANNERABILITY, OpticalRes, 12);
OVRLLD_AT(SCANNERABILITY, MaxXRes, 14);
OVRLLD_AT(SCANNERABILITY, MaxYRes, 16);
OVRLLD_AT(SCANNERABILITY, DataWidth, 18);
OVRLLD_AT(SCANNERABILITY, HasExtendAbility, 19);
OVRLLD_AT(SCANNERABILITY, ImageType, 20);
OVRLLD_AT(SCANNERABILITY, ScanMethod, 21);
OVRLLD_AT(SCANNERABILITY, FlatbedMaxWidth, 22);
OVRLLD_AT(SCANNERABILITY, FlatbedMaxLength, 24);
OVRLLD_AT(SCANNERABILITY, ADFMaxWidth, 26);
OVRLLD_AT(SCANNERABILITY, ADFMaxLength, 28);
OVRLLD_AT(SCANNERABILITY, Reserved2, 30);
OVRLLD_AT(SCANNERABILITY, HalftoneNum, 31);
OVRLLD_AT(SCANNERABILITY, HighShadow, 32);
OVRLLD_AT(SCANNERABILITY, Invert, 33);
OVRLLD_AT(SCANNERABILITY, TransparencyMaxWidth, 34);
OVRLLD_AT(SCANNERABILITY, TransparencyMaxLength, 36);
OVRLLD_AT(SCANNERABILITY, VersionOfExtendAbility, 38);
OVRLLD_AT(SCANNERABILITY, SizeOfExtendAbility, 39);
OVRLLD_AT(SCANNERABILITY, Reserved3, 41);

static_assert(sizeof(SCANNERABILITYEX) == 142, "SCANNERABILITYEX size");
OVRLLD_AT(SCANNERABILITYEX, VendorName, 0);
OVRLLD_AT(SCANNERABILITYEX, ModelName, 12);
OVRLLD_AT(SCANNERABILITYEX, FirmwareVersion, 32);
OVRLLD_AT(SCANNERABILITYEX, PortType, 40);
OVRLLD_AT(SCANNERABILITYEX, PortAddress, 52);
OVRLLD_AT(SCANNERABILITYEX, HalftoneIndex, 60);
OVRLLD_AT(SCANNERABILITYEX, ScannerCapability, 68);
OVRLLD_AT(SCANNERABILITYEX, DriverFunctionSupport, 72);
OVRLLD_AT(SCANNERABILITYEX, ReserveA, 76);
OVRLLD_AT(SCANNERABILITYEX, FlatbedMaxWidth, 80);
OVRLLD_AT(SCANNERABILITYEX, FlatbedMaxLength, 82);
OVRLLD_AT(SCANNERABILITYEX, ADFMaxWidth, 84);
OVRLLD_AT(SCANNERABILITYEX, ADFMaxLength, 86);
OVRLLD_AT(SCANNERABILITYEX, OpticalRes, 88);
OVRLLD_AT(SCANNERABILITYEX, MaxGrayXRes, 90);
OVRLLD_AT(SCANNERABILITYEX, MaxGrayYRes, 92);
OVRLLD_AT(SCANNERABILITYEX, MaxColorXRes, 94);
OVRLLD_AT(SCANNERABILITYEX, MaxColorYRes, 96);
OVRLLD_AT(SCANNERABILITYEX, ImageType, 98);
OVRLLD_AT(SCANNERABILITYEX, ScanMethod, 100);
OVRLLD_AT(SCANNERABILITYEX, ReserveB, 102);
OVRLLD_AT(SCANNERABILITYEX, ChannelsPerPixel, 104);
OVRLLD_AT(SCANNERABILITYEX, BitsPerChannel, 105);
OVRLLD_AT(SCANNERABILITYEX, HalftoneNum, 106);
OVRLLD_AT(SCANNERABILITYEX, ErrorDiffusionNum, 107);
OVRLLD_AT(SCANNERABILITYEX, LineartPixelBound, 108);
OVRLLD_AT(SCANNERABILITYEX, GrayPixelBound, 109);
OVRLLD_AT(SCANNERABILITYEX, ColorPixelBound, 110);
OVRLLD_AT(SCANNERABILITYEX, HalftonePixelBound, 111);
OVRLLD_AT(SCANNERABILITYEX, ErrorDiffusionPixelBound, 112);
OVRLLD_AT(SCANNERABILITYEX, Gray4bitsPixelBound, 113);
OVRLLD_AT(SCANNERABILITYEX, ScannerCapability2, 114);
OVRLLD_AT(SCANNERABILITYEX, DriverFunctionSupport2, 118);
OVRLLD_AT(SCANNERABILITYEX, TransparencyMaxWidth, 122);
OVRLLD_AT(SCANNERABILITYEX, TransparencyMaxLength, 124);
OVRLLD_AT(SCANNERABILITYEX, MaxShadingTarget, 126);
OVRLLD_AT(SCANNERABILITYEX, ButtonNumber, 128);
OVRLLD_AT(SCANNERABILITYEX, ExtIndex, 129);
OVRLLD_AT(SCANNERABILITYEX, YCbCrCapability, 131);
OVRLLD_AT(SCANNERABILITYEX, UltraSonicSensorCount, 132);
OVRLLD_AT(SCANNERABILITYEX, ScannerCapability3, 133);
OVRLLD_AT(SCANNERABILITYEX, bLightSource, 137);
OVRLLD_AT(SCANNERABILITYEX, bBackgroundColor, 138);
OVRLLD_AT(SCANNERABILITYEX, Reserved, 139);

static_assert(sizeof(NVMDATA) == 128, "NVMDATA size");
OVRLLD_AT(NVMDATA, PadScanCount, 0);
OVRLLD_AT(NVMDATA, ADFSingleModeScanCount, 4);
OVRLLD_AT(NVMDATA, ADFDuplexModeScanCount, 8);
OVRLLD_AT(NVMDATA, FlatbedScanCount, 12);
OVRLLD_AT(NVMDATA, LeadingEdgeFlatbed, 16);
OVRLLD_AT(NVMDATA, SideEdgeFlatbed, 18);
OVRLLD_AT(NVMDATA, LeadingEdgeADFFrontPage, 20);
OVRLLD_AT(NVMDATA, SideEdgeADFFrontPage, 22);
OVRLLD_AT(NVMDATA, LeadingEdgeADFRearPage, 24);
OVRLLD_AT(NVMDATA, SideEdgeADFRearPage, 26);
OVRLLD_AT(NVMDATA, BornMonth, 28);
OVRLLD_AT(NVMDATA, BornDay, 30);
OVRLLD_AT(NVMDATA, BornYear, 32);
OVRLLD_AT(NVMDATA, FirstScanMonth, 34);
OVRLLD_AT(NVMDATA, FirstScanDay, 36);
OVRLLD_AT(NVMDATA, FirstScanYear, 38);
OVRLLD_AT(NVMDATA, VerticalMagnification, 40);
OVRLLD_AT(NVMDATA, HorizontalMagnification, 42);
OVRLLD_AT(NVMDATA, CCDType, 44);
OVRLLD_AT(NVMDATA, ScanSpeed, 45);
OVRLLD_AT(NVMDATA, SN, 46);
OVRLLD_AT(NVMDATA, PowerSavingTime, 70);
OVRLLD_AT(NVMDATA, AutoFeed, 72);
OVRLLD_AT(NVMDATA, RollerCount, 73);
OVRLLD_AT(NVMDATA, MultifeedCount, 77);
OVRLLD_AT(NVMDATA, JamCount, 81);
OVRLLD_AT(NVMDATA, ReserveForFirmware, 85);
OVRLLD_AT(NVMDATA, IdentifyInfo, 86);
OVRLLD_AT(NVMDATA, FormalName, 102);
OVRLLD_AT(NVMDATA, FunctionCode, 118);
OVRLLD_AT(NVMDATA, PreFeed, 119);
OVRLLD_AT(NVMDATA, PreFeedTime, 120);
OVRLLD_AT(NVMDATA, ButtonNumber, 121);
OVRLLD_AT(NVMDATA, PowerOffTime, 122);
OVRLLD_AT(NVMDATA, PrintOutCount, 124);

static_assert(sizeof(EDGEDATA) == 12, "EDGEDATA size");
OVRLLD_AT(EDGEDATA, ADFFlatbedLeading, 0);
OVRLLD_AT(EDGEDATA, ADFFlatbedSide, 2);
OVRLLD_AT(EDGEDATA, ADFLeading, 4);
OVRLLD_AT(EDGEDATA, ADFReverseLeading, 6);
OVRLLD_AT(EDGEDATA, ADFSide, 8);
OVRLLD_AT(EDGEDATA, ADFReverseSide, 10);

// The two reserves are not listed, but their widths follow from their neighbours: CCDType at 47
// leaves 19 bytes after SN ends at 28, and FunctionCode at 54 leaves 6 after CCDType.
static_assert(sizeof(NVMINITDATA) == 55, "NVMINITDATA size");
OVRLLD_AT(NVMINITDATA, Size, 0);
OVRLLD_AT(NVMINITDATA, SN, 4);
OVRLLD_AT(NVMINITDATA, CCDType, 47);
OVRLLD_AT(NVMINITDATA, FunctionCode, 54);

// The checks below cover selected fields. XRes at 32 fixes the total width of the four fields from
// ExtScanParam on, but not the order of the three exposures, so take care when editing between two
// checked fields.
static_assert(sizeof(SCANPARAMETER) == 69, "SCANPARAMETER size");
OVRLLD_AT(SCANPARAMETER, PixelNum, 8);
OVRLLD_AT(SCANPARAMETER, ScanMode, 12);
OVRLLD_AT(SCANPARAMETER, Contrast, 16);
OVRLLD_AT(SCANPARAMETER, ExtScanParam, 24);
OVRLLD_AT(SCANPARAMETER, XRes, 32);
OVRLLD_AT(SCANPARAMETER, lensPosition, 42);
OVRLLD_AT(SCANPARAMETER, byBackgroundLines, 44);
OVRLLD_AT(SCANPARAMETER, HiWordLength, 47);
OVRLLD_AT(SCANPARAMETER, HiWordLineNum, 49);
OVRLLD_AT(SCANPARAMETER, UltraSonicIntension, 51);
OVRLLD_AT(SCANPARAMETER, ExtScanParam2, 52);
OVRLLD_AT(SCANPARAMETER, EnableBatchScan, 62);
OVRLLD_AT(SCANPARAMETER, wPaperLength, 63);
OVRLLD_AT(SCANPARAMETER, ExtSize, 67);

static_assert(sizeof(BatchScanParameter) == 32, "BatchScanParameter size");
static_assert(sizeof(T_MICR_DATA) == 24, "T_MICR_DATA size");
static_assert(sizeof(ImprinterParameter) == 64, "ImprinterParameter size");
OVRLLD_AT(ImprinterParameter, bDigitGlyphSize, 18);
OVRLLD_AT(ImprinterParameter, dwCounterInitialValue, 28);
OVRLLD_AT(ImprinterParameter, bDateTimeFormat, 44);
OVRLLD_AT(ImprinterParameter, bSymbolGlyphSize, 52);
OVRLLD_AT(ImprinterParameter, dwDateTimeYPosition, 58);
OVRLLD_AT(ImprinterParameter, bCheckPageSettings, 62);
// Because this record is not packed, the result depends on the platform's alignment and 8-byte
// pointers; a build with 4-byte pointers stops here instead of producing a different layout.
static_assert(sizeof(IO_STATUS2) == 80, "IO_STATUS2 size");
OVRLLD_AT(IO_STATUS2, dwBufferSize, 24);
OVRLLD_AT(IO_STATUS2, status_func, 40);
OVRLLD_AT(IO_STATUS2, bStatus, 48);
OVRLLD_AT(IO_STATUS2, dwResultLength, 52);
OVRLLD_AT(IO_STATUS2, Reserved, 60);

#undef OVRLLD_AT

#ifdef __cplusplus
/* The device record that GetDeviceList hands out, in the driver's namespace
 * as its device manager and transports use it. */
namespace ovrlld {
#pragma pack(push, 1)
/* The 128-byte address block; which member holds depends on the link type
 * (USB uses wVID/wPID, dual USB all four ids, SCSI and virtual the strings). */
union DeviceAddress {
    // All members of the union start at offset 0, so the four ids share their bytes with
    // szScsiVendor. Read the member that matches LinkType; writing another one overwrites it.
    struct {
        uint16_t wVID;
        uint16_t wPID;
        uint16_t wVID2;
        uint16_t wPID2;
    } Usb;
    struct {
        char szScsiVendor[8];
        char szScsiProduct[24];
    } Scsi;
    struct {
        // The dotted numbers 1, 2, 3, 4 give 0x01020304, which a little-endian host stores as 04
        // 03 02 01. That is the reverse of network order, so a socket address needs htonl first.
        uint32_t dwAddress;  // first dotted number in the most significant byte
        uint16_t wPort;
    } TcpIp;
    // Sets the union's size: the largest other member takes 32 bytes. A new link type can use up
    // to 128 bytes without moving LinkType or the fields after it.
    uint8_t InformationBlock[128];
};

/* The legacy interface's device record, 1024 bytes. */
struct DeviceInformation {
    char szDeviceName[256];
    char szVendorName[64];
    char szModelName[64];
    char szSerialNumber[128];
    DeviceAddress Address;
    // Tells which member of Address is valid, so set it together with the address.
    uint32_t LinkType;
    uint8_t ScannerType;
    // Pads from offset 645 to 1024. A field added before it must shrink this array by the same
    // number of bytes.
    uint8_t Reserved[379];
};
#pragma pack(pop)

static_assert(sizeof(DeviceAddress) == 128, "address block");
static_assert(sizeof(DeviceInformation) == 1024, "DeviceInformation");
static_assert(offsetof(DeviceInformation, szVendorName) == 256, "DeviceInformation");
static_assert(offsetof(DeviceInformation, szModelName) == 320, "DeviceInformation");
static_assert(offsetof(DeviceInformation, szSerialNumber) == 384, "DeviceInformation");
static_assert(offsetof(DeviceInformation, Address) == 512, "DeviceInformation");
static_assert(offsetof(DeviceInformation, LinkType) == 640, "DeviceInformation");
static_assert(offsetof(DeviceInformation, ScannerType) == 644, "DeviceInformation");
}  // namespace ovrlld
#endif

#endif
