/* Records of the driver interface library's exported C interface, the one
 * declaration that the library and its callers (the SANE backend, the C
 * binding test) include: packed, little-endian host values, 64-bit pointers.
 * A versioned record starts with its 16-bit Version (200) and Size. The sizes
 * and field offsets are fixed; the checks at the end of the file hold them.
 * Plain C. */
#ifndef OVRDRV_OVRDRVTYPES_H
#define OVRDRV_OVRDRVTYPES_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
/* C++ and C11 spell the compile-time check differently. One macro lets the same table of checks
   hold the layout for both languages. */
#define OVRDRV_STATIC_ASSERT(expr, text) static_assert(expr, text)
#else
#define OVRDRV_STATIC_ASSERT(expr, text) _Static_assert(expr, text)
#endif

#pragma pack(push, 1)

/* The scan parameter record (116 bytes). */
typedef struct SCANPARAMETER_VER200 {
    /* Packing puts each field directly behind the one before it, so inserting, removing or
       resizing a field moves all later ones. New data has to come out of reserved bytes of the
       same size. */
    uint16_t Version;
    uint16_t Size;
    uint16_t BaseRes;
    uint16_t Reserved;
    uint32_t Left;
    uint32_t Top;
    uint32_t Width;
    uint32_t Length;
    uint16_t XRes;
    uint16_t YRes;
    uint32_t PixelNum;
    uint32_t LineNum;
    uint32_t BytesPerLine;
    uint32_t ScanMode;
    uint16_t ScanMethod;
    uint16_t Compression;
    uint8_t BitsPerPixel;
    uint8_t SpeedMode;
    int8_t Contrast;
    int8_t Brightness;
    uint8_t DitherIndex;
    uint8_t Highlight;
    uint8_t Shadow;
    uint8_t ColorFilter;
    uint8_t Invert;
    /* The single bytes before it end at 56, so this 16-bit field sits at the odd offset 57.
       Natural alignment would move it to 58 and shift what follows. */
    uint16_t CtrlMode;
    uint8_t CacheMode;
    uint32_t CacheSize;
    uint32_t JobPages;
    uint32_t DetectFeedLength;
    uint8_t byBackgroundLines;
    uint8_t Threshold;
    /* The order here is bottom, top, left, right, unlike the margins of the
       HWIMAGEPROCPARAMETER_VER200 record, which run bottom, right, top, left. */
    uint16_t TuneScanLengthBottom;
    uint16_t TuneScanLengthTop;
    uint16_t TuneScanLengthLeft;
    uint16_t TuneScanLengthRight;
    uint16_t ShowSelectionsLCD;
    uint8_t UltrasonicSensitivity;
    uint8_t ThinPaperMode;
    /* Bytes 86 to 95; they bring the extension words to offset 96. */
    uint8_t Reserved1[10];
    /* Five words of 4 bytes from offset 96 end the record: 96 + 20 = 116. */
    uint32_t ExtParam0;
    uint32_t ExtParam1;
    uint32_t ExtParam2;
    uint32_t ExtParam3;
    uint32_t ExtParam4;
} SCANPARAMETER_VER200;

/* The scanner's own image processing for one side (132 bytes). The four
 * margins hold sign and magnitude in their low byte (bit 7 the sign). */
typedef struct HWIMAGEPROCPARAMETER_VER200 {
    uint16_t Version;
    uint16_t Size;
    uint8_t AutoColor;
    uint8_t BlurLevel;
    uint8_t SharpenLevel;
    uint8_t RemoveBG;
    uint8_t BlankDetect;
    uint8_t Hori_MagSwitch;
    uint8_t Ver_MagSwitch;
    uint8_t WatermarkSwitch;
    uint8_t ImageMode;
    uint8_t AutoOrientation;
    uint8_t CropDeskew;
    /* Not two's complement: 0x0005 is +5 and 0x0085 is -5. A plain -5 stored here is 0xFFFB, whose
       low byte 0xFB would read as -123. */
    uint16_t CropDeskewMarginBottom;
    uint16_t CropDeskewMarginRight;
    uint16_t CropDeskewMarginTop;
    uint16_t CropDeskewMarginLeft;
    uint8_t Rotate;
    /* The margins occupy 15 to 22 and Rotate is byte 23, so the resize fields are back on a
       multiple of four. */
    uint32_t ImageWidthResize;
    uint32_t ImageHeightResize;
    uint8_t CropBgPaddingR;
    uint8_t CropBgPaddingG;
    uint8_t CropBgPaddingB;
    uint8_t EraseVerticalLine;
    uint8_t Descreen;
    uint8_t ColorMatrix;
    uint8_t CropCarrierSheetMode;
    /* 39 bytes are in use before this, and 39 + 93 = 132. */
    uint8_t Reserved[93];
} HWIMAGEPROCPARAMETER_VER200;

/* What the device can do (242 bytes); the five strings are separate blocks
 * of the driver's memory, each given back with OvrMemFree. */
typedef struct DEVICEABILITY_VER200 {
    uint16_t Version;
    uint16_t Size;
    /* The five pointers start at offset 4, so they are not aligned to 8. Give the strings back
       before the record itself, because their addresses are lost with it. */
    char* pVendorName;
    char* pModelName;
    char* pFWVersion;
    char* pPortType;
    char* pPortAddress;
    uint16_t BaseRes;
    /* The maximum dimensions are 32 bits wide and the minimum ones further down 16 bits, so the
       two groups cannot be read with the same code. */
    uint32_t FlatbedMaxWidth;
    uint32_t FlatbedMaxLength;
    uint32_t ADFMaxWidth;
    uint32_t ADFMaxLength;
    uint32_t XPAMaxWidth;
    uint32_t XPAMaxLength;
    uint16_t FlatbedMinWidth;
    uint16_t FlatbedMinLength;
    uint16_t ADFMinWidth;
    uint16_t ADFMinLength;
    uint16_t XPAMinWidth;
    uint16_t XPAMinLength;
    uint16_t Reserved;
    /* The number of LONGPAGELENGTHINDEX entries that the general operation 0x1C returns; a buffer
       for them needs this count times 6 bytes. */
    uint8_t LongPageLengthIndex;
    uint8_t Reserved3[3];
    uint32_t ImageType;
    uint32_t DeviceType;
    uint32_t ScanMethod;
    uint16_t OpticalRes;
    uint16_t ADFMotorRes;
    uint16_t FlatbedMotorRes;
    uint8_t ResolutionIndex;
    uint8_t HalftoneNum;
    /* Room for eight entries, at bytes 108 to 115. The diffusion list below has the same shape but
       starts at the odd offset 117. */
    uint8_t HalftoneIndex[8];
    uint8_t ErrorDiffusionNum;
    uint8_t DiffusionIndex[8];
    uint8_t LineartPixelBound;
    uint8_t GrayPixelBound;
    uint8_t ColorPixelBound;
    uint8_t HalftonePixelBound;
    uint8_t DiffusionPixelBound;
    uint8_t Gray4bitsPixelBound;
    uint8_t ButtonFunctionNumber;
    uint8_t UltraSonicSensorCount;
    uint8_t Reserved2[2];
    uint8_t YCbCrCapability;
    /* YCbCrCapability is byte 135, so this value starts at 136. */
    uint16_t MinimumRes;
    /* Three backgrounds of three bytes each, in the order front, rear, flatbed and red, green,
       blue: bytes 138 to 146. */
    uint8_t FrontADFBackground_R;
    uint8_t FrontADFBackground_G;
    uint8_t FrontADFBackground_B;
    uint8_t RearADFBackground_R;
    uint8_t RearADFBackground_G;
    uint8_t RearADFBackground_B;
    uint8_t FlatbedBackground_R;
    uint8_t FlatbedBackground_G;
    uint8_t FlatbedBackground_B;
    uint8_t ApplyLearningData;
    uint8_t Reserved0[10];
    /* Ten reserved bytes from 148 place the five capability words at 158, which is not a multiple
       of four. */
    uint32_t ScannerCapability0;
    uint32_t ScannerCapability1;
    uint32_t ScannerCapability2;
    uint32_t ScannerCapability3;
    uint32_t ScannerCapability4;
    uint16_t ShowSelectionsLCD;
    uint16_t Consumables;
    uint16_t SlaveOpticalRes;
    uint8_t SlaveResolutionIndex;
    /* Bytes 185 to 241, which fill the record to 242. */
    uint8_t Reserved1[57];
} DEVICEABILITY_VER200;

/* One entry of the device's long-page table (6 bytes), read with the
 * general operation 0x1C: the entries of the ability's LongPageLengthIndex
 * follow one another. */
typedef struct LONGPAGELENGTHINDEX {
    uint8_t Description;
    /* 30 stands for 300 and 60 for 600. One byte reaches 2550 at most, and a resolution that is
       not a multiple of ten cannot be expressed. */
    uint8_t ResDivideTen; /* the resolution divided by ten */
    /* At offset 2 through packing. An unpacked entry would take 8 bytes, and stepping through a
       table of 6-byte entries would go wrong from the second one on. */
    uint32_t Length;      /* pixels */
} LONGPAGELENGTHINDEX;

/* One found device (64 bytes); all nodes of a list lie in one block. */
typedef struct DEVLISTNODE {
    /* The sizes given at the strings are those of the buffers behind the pointers; the node itself
       holds only the addresses. */
    char* DeviceName;   /* 256 bytes */
    char* VendorName;   /* 64 bytes */
    char* ModelName;    /* 64 bytes */
    char* SerialNumber; /* 128 bytes */
    char* Interface;    /* 10 bytes: "usb", "scsi", "tcpip", "virtual", "dualusb" or "???" */
    uint32_t VID;
    uint32_t PID;
    char* Address; /* always null */
    /* Leads to another node inside the same block, so it is a link to follow and not a block to
       give back on its own. */
    struct DEVLISTNODE* Next;
} DEVLISTNODE;

/* The device list header (10 bytes). */
typedef struct DEVLIST {
    /* No Size field follows, unlike in most versioned records, so the pointer sits at offset 2. */
    uint16_t Version;
    DEVLISTNODE* pFirstNode;
} DEVLIST;

/* The status list of a page call-back (88 bytes). */
typedef struct STATUSLIST_VER200 {
    uint16_t Version;
    uint16_t Size;
    /* Fills bytes 4 to 7 so that the 64-bit values start at offset 8. */
    uint8_t bReserved[4];
    /* Fixed at 64 bits, the width of long on 64-bit Linux; six values take bytes 8 to 55. */
    int64_t Status[6];
    int64_t lReserved[4];
} STATUSLIST_VER200;

/* The page just delivered (64 bytes). */
typedef struct IMAGEINFORMATION_VER200 {
    uint16_t Version;
    uint16_t Size;
    uint32_t Width;
    uint32_t Height;
    uint32_t ImageSize;
    uint32_t BytesPerLine;
    uint32_t ScanMode;
    uint16_t JPEGDRI;
    /* The fields above end at byte 26, and 26 + 38 = 64. */
    uint8_t Reserved[38];
} IMAGEINFORMATION_VER200;

/* The fields NVM records of both generations share, from PadScanCount to
 * PowerOnTime (128 bytes). */
typedef struct NVMDATA_COMMON {
    /* Offsets within this block are the same for both generations; only its start differs, 4 in
       generation 1 and 5 in generation 2. A change here therefore moves fields in both records. */
    uint32_t PadScanCount;
    uint32_t ADFSingleModeScanCount;
    uint32_t ADFDuplexModeScanCount;
    uint32_t FlatbedScanCount;
    /* The six edge values are signed and may be negative, unlike the counters around them. */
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
    /* A text of 24 characters fills the field and leaves no room for a terminating zero, so bound
       reads by the field size. The same holds for the two 16-byte texts below. */
    char SN[24];
    uint16_t PowerSavingTime;
    uint8_t Reserved;
    /* At offset 73 of the block, after the single reserved byte, so this counter and the two after
       it are unaligned. */
    uint32_t RollerCount;
    uint32_t MultifeedCount;
    uint32_t JamCount;
    uint8_t ReserveForFirmware;
    char IdentifyInfo[16];
    char FormalName[16];
    uint8_t SpareByte;
    uint8_t PreFeed;
    uint8_t PreFeedTime;
    uint8_t FunctionIndex;
    uint16_t PowerOffTime;
    uint32_t PowerOnTime;
} NVMDATA_COMMON;

/* NVM record of generation 1 (132 bytes). */
typedef struct NVMDATA_VER100 {
    /* The NVM records put this word before the version. Version is thus the byte at offset 2 in
       both generations and can be read before the generation is known. */
    uint16_t CtrlID;
    uint8_t Version; /* 100 */
    /* One byte is enough for 132. Generation 2 needs 262, more than the 255 a byte can hold, which
       is why its Size is wider and its data starts one byte later. */
    uint8_t Size;
    NVMDATA_COMMON Data;
} NVMDATA_VER100;

/* NVM record of generation 2 (262 bytes). */
typedef struct NVMDATA_VER200 {
    uint16_t CtrlID;
    uint8_t Version; /* 200 */
    uint16_t Size;
    NVMDATA_COMMON Data;
    /* The fields only generation 2 has start at 5 + 128 = 133. A generation 1 record ends at 132
       and must not be read this far. */
    uint32_t ReverseRollerCount;
    uint32_t PickupRollerCount;
    uint32_t PadLife;
    uint32_t ReverseRollerLife;
    uint32_t PickupRollerLife;
    uint16_t ERPSettingTime;
    uint32_t ADFRollerLife;
    uint32_t FrictionRollerCount;
    uint32_t FrictionRollerLife;
    /* This single byte at 167 is what brings CleanCounter to 168. */
    uint8_t LowInkCartridgeWarning;
    uint32_t CleanCounter;
    uint8_t Reserved[90];
} NVMDATA_VER200;

/* The caller's record of OvrInitializeNVM (55 bytes). */
typedef struct NVMINITDATA_VER200 {
    uint16_t Version;
    /* Takes the place that Size has in most versioned records, so this record does not carry its
       own length. */
    uint8_t Reserved1[2];
    char SN[24];
    uint8_t Reserved2[19];
    /* Byte 47: 4 bytes in front, 24 of SN and 19 reserved. */
    uint8_t CCDType;
    uint8_t Reserved3[6];
    /* The last byte, offset 54, which makes the record 55 bytes long. */
    uint8_t FunctionIndex;
} NVMINITDATA_VER200;

/* Front-panel buttons (20 bytes). */
typedef struct READBUTTONINDEX_VER200 {
    uint16_t Version;
    uint16_t Size;
    uint8_t PressState;
    /* Five one-byte entries at 5 to 9, so FuncNum is byte 10. */
    uint8_t ButtonIndex[5];
    uint8_t FuncNum;
    uint8_t Reserved;
    uint8_t Reserved2[8];
} READBUTTONINDEX_VER200;

/* The raw-data control the shading calibration forwards (36 bytes). */
typedef struct RAWDATACONTROL_VER200 {
    uint16_t Version;
    uint16_t Size;
    uint16_t wValue;
    uint8_t bData[6];
    /* These eight bytes put bImageMode at 20. In CONTROLRAWDATA_VER200 it is at 12: the two
       records agree only in their first 12 bytes and cannot stand in for each other. */
    uint8_t bReserved[8];
    uint8_t bImageMode;
    uint8_t bMode;
    uint8_t bReserved2[14];
} RAWDATACONTROL_VER200;

/* A raw-data request (20 bytes). */
typedef struct CONTROLRAWDATA_VER200 {
    uint16_t Version;
    uint16_t Size;
    uint16_t wValue;
    uint8_t bData[6];
    uint8_t bImageMode;
    uint8_t bShading;
    /* Byte 14, between bShading and bMode, neither of which is at the same place in
       RAWDATACONTROL_VER200. */
    uint8_t bLines;
    uint8_t bMode;
    uint8_t bReserved[4];
} CONTROLRAWDATA_VER200;

/* The device's raw-data format (36 bytes). */
typedef struct RAWDATAFORMAT_VER200 {
    uint16_t Version;
    uint16_t Size;
    /* Five 16-bit values at 4 to 13. The record is as long as RAWDATACONTROL_VER200, so the size
       alone does not tell the two apart. */
    uint16_t wFormat[5];
    uint8_t bReserved[22];
} RAWDATAFORMAT_VER200;

/* Flash-RAM information (44 bytes). */
typedef struct FLASHRAMINFO_VER200 {
    uint16_t Version;
    uint16_t Size;
    uint8_t bType;
    uint8_t bUnit;
    uint8_t bReserved[4];
    /* The two single bytes and four reserved ones before it end at 10, so both 32-bit values are
       unaligned, at 10 and 14. */
    uint32_t dwSignature;
    uint32_t dwFlashSize;
    uint8_t bReserved2[26];
} FLASHRAMINFO_VER200;

/* A caller's own command in three phases (45 bytes). */
typedef struct SCSICOMMANDPACKET {
    /* Command, data and status each have a pointer, a size and a transfer type. The packet is
       passed by value, but the pointers still refer to the caller's buffers. */
    uint8_t* pCommand;
    /* The only one-byte size of the three, so a command has at most 255 bytes; the data and status
       sizes are 32 bits wide. */
    uint8_t bCommandSize;
    uint32_t dwCommandTransferType;
    uint8_t* pData;
    uint32_t dwDataSize;
    uint32_t dwDataTransferType;
    uint8_t* pStatus;
    uint32_t dwStatusSize;
    uint32_t dwStatusTransferType;
} SCSICOMMANDPACKET;

/* A caller's own USB transfer (17 bytes); PipeType 0 control, 1 bulk, 2 interrupt. */
typedef struct USBBYPASSPACKET {
    uint8_t PipeType;
    /* PipeType decides which member is valid: Control for 0, Pipe for 1 and 2. The size lies at
       offset 9 in Control but at 5 in Pipe, so filling the wrong one gives wrong values. */
    union {
        struct {
            /* The 8 bytes of a USB setup packet, in the form the USB standard defines. */
            uint8_t SetupPacket[8];
            uint32_t dwDataSize;
            uint32_t dwTimeOut;
        } Control;
        struct {
            uint32_t Direct;
            uint32_t dwDataSize;
            uint32_t dwTimeOut;
        } Pipe;
    } u;
} USBBYPASSPACKET;

/* The imprinter as the device reports it (121 bytes). */
typedef struct IMPRINTERABILITY_VER200 {
    uint16_t Version;
    uint16_t Size;
    uint8_t bReserved;
    /* Starts at the odd offset 5 after one reserved byte; 16 status and 16 reserved bytes then
       lead to bStatus2 at 37. */
    uint8_t bStatus[16];
    uint8_t bReserved2[16];
    uint8_t bStatus2[4];
    uint8_t bReserved3[4];
    /* Four 32-bit values from offset 45, unaligned. */
    uint32_t dwInfo[4];
    uint8_t bReserved4[60];
} IMPRINTERABILITY_VER200;

/* The caller's print settings; the driver reads 96 bytes. */
typedef struct Ovr_Imprinter_Parameter_VER1 {
    /* No Version or Size here: the record opens with four reserved bytes, so its length must be
       known from the type. */
    uint8_t Reserved[4];
    uint8_t EnableCounter;
    uint8_t EnablePrintImage;
    uint8_t CounterLength;
    uint8_t DigitNumberDirection;
    /* Two parallel tables of ten entries, at 8 and 18. The symbol tables further down have the
       same form with six entries. */
    uint8_t DigitFirstByte[10];
    uint8_t DigitLength[10];
    uint32_t dwCounterStartValue;
    uint32_t dwCounterYPosition;
    uint32_t dwPrintImageYPosition;
    uint32_t dwPrintImageSize;
    uint8_t DateTimeType;
    uint8_t DateTimeSeparateSymbolDirection;
    uint8_t SymbolFirstByte[6];
    uint8_t SymbolLength[6];
    uint32_t dwDateTimeYPosition;
    uint8_t EnableMultiPagesSetting;
    /* At offset 63, directly behind the one-byte switch. */
    uint32_t dwMultiPagesSettingSize;
    uint8_t CounterControl;
    uint8_t Reserved2[28];
} Ovr_Imprinter_Parameter_VER1;

/* The image a caller sends to the device (36 bytes). */
typedef struct SENDIMAGEINFORMATION_VER200 {
    uint16_t Version;
    uint16_t Size;
    /* Signed, unlike the width and height that follow. */
    int32_t ImageMode;
    uint32_t ImageWidth;
    uint32_t ImageHeight;
    uint8_t BitsPerPixel;
    uint8_t Reserved[19];
} SENDIMAGEINFORMATION_VER200;

/* Driver settings (282 bytes). */
typedef struct DRIVERSETTING_VER200 {
    uint16_t Version;
    uint16_t Size;
    char* pSavePath;
    char* pCachePath;
    int32_t nGrantDevCount;
    /* At offset 24, directly behind the 32-bit count at 20. */
    int32_t* pGrantDevFd;
    uint8_t Reserved[250];
} DRIVERSETTING_VER200;

/* The reset request of the general operation 0x4014 (8 bytes). */
typedef struct RESETPARAMETER {
    uint8_t Level;
    uint8_t Reserved[7];
} RESETPARAMETER;

#pragma pack(pop)

/* Pointers of another size would shift every record that contains one, so the build stops here
   first. */
OVRDRV_STATIC_ASSERT(sizeof(void*) == 8, "the records carry 64-bit pointers");
OVRDRV_STATIC_ASSERT(sizeof(SCANPARAMETER_VER200) == 116, "SCANPARAMETER_VER200");
/* The size checks alone would miss two fields that changed places. The offset checks pin chosen
   fields, mostly ones behind odd-sized groups or reserved bytes. */
OVRDRV_STATIC_ASSERT(offsetof(SCANPARAMETER_VER200, ScanMode) == 40, "ScanMode");
OVRDRV_STATIC_ASSERT(offsetof(SCANPARAMETER_VER200, CtrlMode) == 57, "CtrlMode");
OVRDRV_STATIC_ASSERT(offsetof(SCANPARAMETER_VER200, byBackgroundLines) == 72, "byBackgroundLines");
OVRDRV_STATIC_ASSERT(offsetof(SCANPARAMETER_VER200, ExtParam0) == 96, "ExtParam0");
OVRDRV_STATIC_ASSERT(sizeof(HWIMAGEPROCPARAMETER_VER200) == 132, "HWIMAGEPROCPARAMETER_VER200");
OVRDRV_STATIC_ASSERT(offsetof(HWIMAGEPROCPARAMETER_VER200, CropDeskewMarginBottom) == 15, "margins");
OVRDRV_STATIC_ASSERT(offsetof(HWIMAGEPROCPARAMETER_VER200, ImageWidthResize) == 24, "resize");
OVRDRV_STATIC_ASSERT(offsetof(HWIMAGEPROCPARAMETER_VER200, CropCarrierSheetMode) == 38, "carrier");
OVRDRV_STATIC_ASSERT(sizeof(DEVICEABILITY_VER200) == 242, "DEVICEABILITY_VER200");
OVRDRV_STATIC_ASSERT(offsetof(DEVICEABILITY_VER200, BaseRes) == 44, "BaseRes");
OVRDRV_STATIC_ASSERT(offsetof(DEVICEABILITY_VER200, LongPageLengthIndex) == 84, "LongPageLengthIndex");
OVRDRV_STATIC_ASSERT(offsetof(DEVICEABILITY_VER200, ImageType) == 88, "ImageType");
OVRDRV_STATIC_ASSERT(offsetof(DEVICEABILITY_VER200, HalftoneIndex) == 108, "HalftoneIndex");
OVRDRV_STATIC_ASSERT(offsetof(DEVICEABILITY_VER200, LineartPixelBound) == 125, "pixel bounds");
OVRDRV_STATIC_ASSERT(offsetof(DEVICEABILITY_VER200, MinimumRes) == 136, "MinimumRes");
OVRDRV_STATIC_ASSERT(offsetof(DEVICEABILITY_VER200, ScannerCapability0) == 158, "capabilities");
OVRDRV_STATIC_ASSERT(offsetof(DEVICEABILITY_VER200, SlaveOpticalRes) == 182, "SlaveOpticalRes");
OVRDRV_STATIC_ASSERT(sizeof(LONGPAGELENGTHINDEX) == 6, "LONGPAGELENGTHINDEX");
OVRDRV_STATIC_ASSERT(offsetof(LONGPAGELENGTHINDEX, Length) == 2, "Length");
OVRDRV_STATIC_ASSERT(sizeof(DEVLISTNODE) == 64, "DEVLISTNODE");
OVRDRV_STATIC_ASSERT(offsetof(DEVLISTNODE, VID) == 40, "VID");
OVRDRV_STATIC_ASSERT(sizeof(DEVLIST) == 10, "DEVLIST");
OVRDRV_STATIC_ASSERT(sizeof(STATUSLIST_VER200) == 88, "STATUSLIST_VER200");
OVRDRV_STATIC_ASSERT(offsetof(STATUSLIST_VER200, Status) == 8, "Status");
OVRDRV_STATIC_ASSERT(offsetof(STATUSLIST_VER200, lReserved) == 56, "lReserved");
OVRDRV_STATIC_ASSERT(sizeof(IMAGEINFORMATION_VER200) == 64, "IMAGEINFORMATION_VER200");
OVRDRV_STATIC_ASSERT(sizeof(NVMDATA_COMMON) == 128, "NVMDATA_COMMON");
OVRDRV_STATIC_ASSERT(sizeof(NVMDATA_VER100) == 132, "NVMDATA_VER100");
/* The block starts at 4 and SN lies 46 bytes into it, so 4 + 46 = 50. */
OVRDRV_STATIC_ASSERT(offsetof(NVMDATA_VER100, Data.SN) == 50, "SN v1");
OVRDRV_STATIC_ASSERT(offsetof(NVMDATA_VER100, Data.RollerCount) == 77, "RollerCount v1");
OVRDRV_STATIC_ASSERT(offsetof(NVMDATA_VER100, Data.PowerOffTime) == 126, "PowerOffTime v1");
OVRDRV_STATIC_ASSERT(sizeof(NVMDATA_VER200) == 262, "NVMDATA_VER200");
OVRDRV_STATIC_ASSERT(offsetof(NVMDATA_VER200, Data.PadScanCount) == 5, "PadScanCount v2");
/* 5 + 124 = 129, the last field of the shared block in generation 2. */
OVRDRV_STATIC_ASSERT(offsetof(NVMDATA_VER200, Data.PowerOnTime) == 129, "PowerOnTime v2");
OVRDRV_STATIC_ASSERT(offsetof(NVMDATA_VER200, ERPSettingTime) == 153, "ERPSettingTime");
OVRDRV_STATIC_ASSERT(offsetof(NVMDATA_VER200, LowInkCartridgeWarning) == 167, "LowInk");
OVRDRV_STATIC_ASSERT(offsetof(NVMDATA_VER200, CleanCounter) == 168, "CleanCounter");
OVRDRV_STATIC_ASSERT(sizeof(NVMINITDATA_VER200) == 55, "NVMINITDATA_VER200");
OVRDRV_STATIC_ASSERT(offsetof(NVMINITDATA_VER200, CCDType) == 47, "CCDType");
OVRDRV_STATIC_ASSERT(sizeof(READBUTTONINDEX_VER200) == 20, "READBUTTONINDEX_VER200");
OVRDRV_STATIC_ASSERT(sizeof(RAWDATACONTROL_VER200) == 36, "RAWDATACONTROL_VER200");
OVRDRV_STATIC_ASSERT(offsetof(RAWDATACONTROL_VER200, bImageMode) == 20, "bImageMode");
OVRDRV_STATIC_ASSERT(sizeof(CONTROLRAWDATA_VER200) == 20, "CONTROLRAWDATA_VER200");
OVRDRV_STATIC_ASSERT(offsetof(CONTROLRAWDATA_VER200, bLines) == 14, "bLines");
OVRDRV_STATIC_ASSERT(sizeof(RAWDATAFORMAT_VER200) == 36, "RAWDATAFORMAT_VER200");
OVRDRV_STATIC_ASSERT(sizeof(FLASHRAMINFO_VER200) == 44, "FLASHRAMINFO_VER200");
OVRDRV_STATIC_ASSERT(offsetof(FLASHRAMINFO_VER200, dwFlashSize) == 14, "dwFlashSize");
OVRDRV_STATIC_ASSERT(sizeof(SCSICOMMANDPACKET) == 45, "SCSICOMMANDPACKET");
/* One byte of PipeType plus the larger union member, Control with 8 + 4 + 4 = 16 bytes. */
OVRDRV_STATIC_ASSERT(sizeof(USBBYPASSPACKET) == 17, "USBBYPASSPACKET");
OVRDRV_STATIC_ASSERT(sizeof(IMPRINTERABILITY_VER200) == 121, "IMPRINTERABILITY_VER200");
OVRDRV_STATIC_ASSERT(offsetof(IMPRINTERABILITY_VER200, bStatus2) == 37, "bStatus2");
OVRDRV_STATIC_ASSERT(offsetof(IMPRINTERABILITY_VER200, dwInfo) == 45, "dwInfo");
OVRDRV_STATIC_ASSERT(sizeof(Ovr_Imprinter_Parameter_VER1) == 96, "Ovr_Imprinter_Parameter_VER1");
OVRDRV_STATIC_ASSERT(offsetof(Ovr_Imprinter_Parameter_VER1, dwCounterStartValue) == 28, "counter");
OVRDRV_STATIC_ASSERT(offsetof(Ovr_Imprinter_Parameter_VER1, dwDateTimeYPosition) == 58, "date-time");
OVRDRV_STATIC_ASSERT(offsetof(Ovr_Imprinter_Parameter_VER1, CounterControl) == 67, "CounterControl");
OVRDRV_STATIC_ASSERT(sizeof(SENDIMAGEINFORMATION_VER200) == 36, "SENDIMAGEINFORMATION_VER200");
OVRDRV_STATIC_ASSERT(sizeof(DRIVERSETTING_VER200) == 282, "DRIVERSETTING_VER200");
OVRDRV_STATIC_ASSERT(offsetof(DRIVERSETTING_VER200, pGrantDevFd) == 24, "pGrantDevFd");
OVRDRV_STATIC_ASSERT(sizeof(RESETPARAMETER) == 8, "RESETPARAMETER");

#endif
