/* Records that cross the image library's C interface, and its status and
 * return codes. Every record is packed: the SANE backend fills them and the
 * library reads them, so layout, widths and offsets are part of the ABI. */
#ifndef IMVA_RECORDS_H
#define IMVA_RECORDS_H

#include <stddef.h>
#include <stdint.h>

#pragma pack(push, 1)

typedef struct tagNIDATA {
    uint32_t Size;
    char Model[24];
    struct {
        uint8_t ScanType;
        uint8_t ScanMode;
        uint8_t BitsPerPixel;
        uint8_t SamplePerPixel;
        uint16_t x;
        uint16_t y;
        uint32_t Pixel;
        uint32_t Line;
        uint16_t CurPages;
        uint16_t ScanTypeMaxWidth;
        uint16_t XRes;
        uint16_t YRes;
        uint32_t BytesPerLine;
        uint8_t ColorFilter;
        uint8_t BackgroundColor;
        uint16_t EOPGap;
        uint8_t RefSkewAngle[2];
        uint8_t BackgroundType;
        uint8_t Reserved1[1];
    } InImage;
    struct {
        uint16_t OutMode;
        uint8_t ACThreshold;
        uint16_t Option;
        struct {
            uint8_t Mode;
            uint8_t AdvDrop;
            uint8_t ColorFilter;
            uint8_t DropThreshold;
            uint16_t BytesPerLine;
            uint8_t BackgroundColor;
            uint8_t BWThreshold;
            uint8_t DyThreshold;
            uint8_t HalftoneSize[2];
            uint8_t BitsGTable;
            uint8_t* HalftoneTable;
            uint8_t* TableM;
            uint8_t Compression;
            uint8_t RDropValue;
            uint8_t GDropValue;
            uint8_t BDropValue;
            uint8_t DropTolerance;
            uint8_t G4SizeHighByte;
            uint8_t G4SizeMedianByte;
            uint8_t G4SizeLowByte;
        } BW;
        struct {
            uint8_t Mode;
            uint8_t AdvDrop;
            uint8_t ColorFilter;
            uint8_t DropThreshold;
            uint8_t BackgroundLevel;
            uint8_t BackgroundColor;
            uint8_t Compression;
            uint8_t BitsGTable;
            uint8_t* TableM;
            uint8_t JPEGQuality;
            uint8_t RDropValue;
            uint8_t GDropValue;
            uint8_t BDropValue;
            uint8_t DropTolerance;
            uint8_t Reserved1[11];
        } Gray;
        struct {
            uint8_t Mode;
            uint8_t IccProfile;
            uint8_t BackgroundColorR;
            uint8_t BackgroundColorG;
            uint8_t BackgroundColorB;
            uint8_t Reserved[2];
            uint8_t BitsGTable;
            uint8_t* TableM;
            uint8_t* TableR;
            uint8_t* TableG;
            uint8_t* TableB;
            uint8_t Compression;
            uint8_t JPEGQuality;
            uint8_t Reserved1[2];
        } Color;
        uint8_t Merge2Side;
        uint8_t Despeckle;
        uint8_t AutoCrop;
        uint8_t Rotate;
        uint32_t ImageWidth;
        uint32_t ImageHeight;
        uint32_t RefBlankSize;
        uint8_t BlankPageDetect;
        uint8_t BlankThreshold;
        uint8_t HoleRemoval;
        uint8_t InternalUse;
        uint8_t BackgroundSmooth;
        uint8_t Filter;
        union {
            uint8_t BackgroundSensitivity;
            uint8_t UnsharpMskSensitivity;
            uint8_t FilterMaskSize;
        } Mask;
        uint8_t EdgeCleanup;
        struct {
            uint16_t Left;
            uint16_t Top;
            uint16_t Right;
            uint16_t Bottom;
        } Edge;
        struct {
            int16_t Left;
            int16_t Top;
            int16_t Right;
            int16_t Bottom;
        } AdjCrop;
        struct {
            int8_t isZeroBlack;
            uint8_t ratio;
            uint8_t dotsNumber;
        } Noise;
        struct {
            uint8_t AOMode;
            uint16_t AreaLeft;
            uint16_t AreaTop;
            uint16_t AreaRight;
            uint16_t AreaBottom;
        } AO;
        struct {
            uint16_t JPEGDecodePosY;
            uint16_t JPEGDecodeLines;
        } Jpeg;
        struct {
            uint8_t byteLineTypeBeRemoved;
            int16_t sLinePixelLengthIn300Dpi;
        } FormLineRemoval;
        uint8_t BadPixelRemoval;
        uint8_t Reserved[28];
    } OutImage;
} NIDATA, *pLNIDATA;

typedef struct tagImage_Info {
    uint32_t Width;
    uint32_t Height;
    uint32_t BytesPerLine;
    uint16_t BitsPerPixel;
    uint16_t Resolution;
} Image_Info;

typedef struct tagLDOCUMENTINFO {
    float fSkewedAngle;
    uint16_t wBadPixelsCount;
    char Reserved[254];
} LDOCUMENTINFO, *pLDOCUMENTINFO;

typedef struct tagImva_MULTI_IMAGE_INFO {
    uint8_t** pImageList;
    Image_Info** pImageInfoList;
    uint32_t dwCount;
    uint32_t dwRemainCount;
} Imva_MULTI_IMAGE_INFO;

typedef struct tagAdjCrop {
    int16_t Left;
    int16_t Top;
    int16_t Right;
    int16_t Bottom;
} AdjCrop;

/* One horizontal band of a page handed over as a band list. */
typedef struct tagMULTIBANDIMAGE {
    uint8_t* pBand;
    uint32_t dwLines;
    uint8_t Reserved[64];
} MULTIBANDIMAGE;

#pragma pack(pop)

typedef enum {
    Ovr_DROPOUT_NONE = 0,
    Ovr_DROPOUT_RED = 1,
    Ovr_DROPOUT_GREEN = 2,
    Ovr_DROPOUT_BLUE = 3,
    Ovr_DROPOUT_CUSTOM = 4,
    Ovr_DROPOUT_AUTO = 5
} DropoutMode;

/* Status codes (the pStatus out-parameter). */
enum {
    SS_SUCCESS = 0,
    SS_BLANKPAGE = -1003,
    SS_BADKIND = -1004,
    SS_UNSUPPORTEDKIND = -1006,
    SS_ILLEGALDATA = -1007,
    SS_BITSUNSUPPORTED = -1008,
    SS_ILLEGALPARAM = -1009,
    SS_CRITICALMEMORY = -1011,
    SS_LOWMEMORY = -1012,
    SS_NULLPOINTER = -1013,
    SS_NOTSUPPORTED = -1014,
    SS_ENGINEFAILED = -1015,
    SS_ILLEGALINPUTBUFFER = -1018
};

/* Return codes of the exports. */
enum {
    ERR_SUCCESS = 0,
    ERR_UNKNOWN = -4000,
    ERR_LOWMEMORY = -4001,
    ERR_NOTSUPPORT = -4002,
    ERR_BADVALUE = -4003,
    ERR_CRITICAL = -4004,
    ERR_ILLEGALDATA = -4005,
    ERR_ILLEGALINPUTBUFFER = -4007,
    ERR_OMR = -4008
};

#ifdef __cplusplus
#define IMVA_OFFSET_IS(type, member, off) static_assert(offsetof(type, member) == (off), #member)
#if UINTPTR_MAX == 0xFFFFFFFFFFFFFFFFu
static_assert(sizeof(NIDATA) == 269, "NIDATA size");
IMVA_OFFSET_IS(NIDATA, Model, 4);
IMVA_OFFSET_IS(NIDATA, InImage.ScanType, 28);
IMVA_OFFSET_IS(NIDATA, InImage.ScanMode, 29);
IMVA_OFFSET_IS(NIDATA, InImage.BitsPerPixel, 30);
IMVA_OFFSET_IS(NIDATA, InImage.SamplePerPixel, 31);
IMVA_OFFSET_IS(NIDATA, InImage.x, 32);
IMVA_OFFSET_IS(NIDATA, InImage.y, 34);
IMVA_OFFSET_IS(NIDATA, InImage.Pixel, 36);
IMVA_OFFSET_IS(NIDATA, InImage.Line, 40);
IMVA_OFFSET_IS(NIDATA, InImage.CurPages, 44);
IMVA_OFFSET_IS(NIDATA, InImage.ScanTypeMaxWidth, 46);
IMVA_OFFSET_IS(NIDATA, InImage.XRes, 48);
IMVA_OFFSET_IS(NIDATA, InImage.YRes, 50);
IMVA_OFFSET_IS(NIDATA, InImage.BytesPerLine, 52);
IMVA_OFFSET_IS(NIDATA, InImage.ColorFilter, 56);
IMVA_OFFSET_IS(NIDATA, InImage.BackgroundColor, 57);
IMVA_OFFSET_IS(NIDATA, InImage.EOPGap, 58);
IMVA_OFFSET_IS(NIDATA, InImage.RefSkewAngle, 60);
IMVA_OFFSET_IS(NIDATA, InImage.BackgroundType, 62);
IMVA_OFFSET_IS(NIDATA, InImage.Reserved1, 63);
IMVA_OFFSET_IS(NIDATA, OutImage.OutMode, 64);
IMVA_OFFSET_IS(NIDATA, OutImage.ACThreshold, 66);
IMVA_OFFSET_IS(NIDATA, OutImage.Option, 67);
IMVA_OFFSET_IS(NIDATA, OutImage.BW.Mode, 69);
IMVA_OFFSET_IS(NIDATA, OutImage.BW.AdvDrop, 70);
IMVA_OFFSET_IS(NIDATA, OutImage.BW.ColorFilter, 71);
IMVA_OFFSET_IS(NIDATA, OutImage.BW.DropThreshold, 72);
IMVA_OFFSET_IS(NIDATA, OutImage.BW.BytesPerLine, 73);
IMVA_OFFSET_IS(NIDATA, OutImage.BW.BackgroundColor, 75);
IMVA_OFFSET_IS(NIDATA, OutImage.BW.BWThreshold, 76);
IMVA_OFFSET_IS(NIDATA, OutImage.BW.DyThreshold, 77);
IMVA_OFFSET_IS(NIDATA, OutImage.BW.HalftoneSize, 78);
IMVA_OFFSET_IS(NIDATA, OutImage.BW.BitsGTable, 80);
IMVA_OFFSET_IS(NIDATA, OutImage.BW.HalftoneTable, 81);
IMVA_OFFSET_IS(NIDATA, OutImage.BW.TableM, 89);
IMVA_OFFSET_IS(NIDATA, OutImage.BW.Compression, 97);
IMVA_OFFSET_IS(NIDATA, OutImage.BW.RDropValue, 98);
IMVA_OFFSET_IS(NIDATA, OutImage.BW.GDropValue, 99);
IMVA_OFFSET_IS(NIDATA, OutImage.BW.BDropValue, 100);
IMVA_OFFSET_IS(NIDATA, OutImage.BW.DropTolerance, 101);
IMVA_OFFSET_IS(NIDATA, OutImage.BW.G4SizeHighByte, 102);
IMVA_OFFSET_IS(NIDATA, OutImage.BW.G4SizeMedianByte, 103);
IMVA_OFFSET_IS(NIDATA, OutImage.BW.G4SizeLowByte, 104);
IMVA_OFFSET_IS(NIDATA, OutImage.Gray.Mode, 105);
IMVA_OFFSET_IS(NIDATA, OutImage.Gray.AdvDrop, 106);
IMVA_OFFSET_IS(NIDATA, OutImage.Gray.ColorFilter, 107);
IMVA_OFFSET_IS(NIDATA, OutImage.Gray.DropThreshold, 108);
IMVA_OFFSET_IS(NIDATA, OutImage.Gray.BackgroundLevel, 109);
IMVA_OFFSET_IS(NIDATA, OutImage.Gray.BackgroundColor, 110);
IMVA_OFFSET_IS(NIDATA, OutImage.Gray.Compression, 111);
IMVA_OFFSET_IS(NIDATA, OutImage.Gray.BitsGTable, 112);
IMVA_OFFSET_IS(NIDATA, OutImage.Gray.TableM, 113);
IMVA_OFFSET_IS(NIDATA, OutImage.Gray.JPEGQuality, 121);
IMVA_OFFSET_IS(NIDATA, OutImage.Gray.RDropValue, 122);
IMVA_OFFSET_IS(NIDATA, OutImage.Gray.GDropValue, 123);
IMVA_OFFSET_IS(NIDATA, OutImage.Gray.BDropValue, 124);
IMVA_OFFSET_IS(NIDATA, OutImage.Gray.DropTolerance, 125);
IMVA_OFFSET_IS(NIDATA, OutImage.Gray.Reserved1, 126);
IMVA_OFFSET_IS(NIDATA, OutImage.Color.Mode, 137);
IMVA_OFFSET_IS(NIDATA, OutImage.Color.IccProfile, 138);
IMVA_OFFSET_IS(NIDATA, OutImage.Color.BackgroundColorR, 139);
IMVA_OFFSET_IS(NIDATA, OutImage.Color.BackgroundColorG, 140);
IMVA_OFFSET_IS(NIDATA, OutImage.Color.BackgroundColorB, 141);
IMVA_OFFSET_IS(NIDATA, OutImage.Color.Reserved, 142);
IMVA_OFFSET_IS(NIDATA, OutImage.Color.BitsGTable, 144);
IMVA_OFFSET_IS(NIDATA, OutImage.Color.TableM, 145);
IMVA_OFFSET_IS(NIDATA, OutImage.Color.TableR, 153);
IMVA_OFFSET_IS(NIDATA, OutImage.Color.TableG, 161);
IMVA_OFFSET_IS(NIDATA, OutImage.Color.TableB, 169);
IMVA_OFFSET_IS(NIDATA, OutImage.Color.Compression, 177);
IMVA_OFFSET_IS(NIDATA, OutImage.Color.JPEGQuality, 178);
IMVA_OFFSET_IS(NIDATA, OutImage.Color.Reserved1, 179);
IMVA_OFFSET_IS(NIDATA, OutImage.Merge2Side, 181);
IMVA_OFFSET_IS(NIDATA, OutImage.Despeckle, 182);
IMVA_OFFSET_IS(NIDATA, OutImage.AutoCrop, 183);
IMVA_OFFSET_IS(NIDATA, OutImage.Rotate, 184);
IMVA_OFFSET_IS(NIDATA, OutImage.ImageWidth, 185);
IMVA_OFFSET_IS(NIDATA, OutImage.ImageHeight, 189);
IMVA_OFFSET_IS(NIDATA, OutImage.RefBlankSize, 193);
IMVA_OFFSET_IS(NIDATA, OutImage.BlankPageDetect, 197);
IMVA_OFFSET_IS(NIDATA, OutImage.BlankThreshold, 198);
IMVA_OFFSET_IS(NIDATA, OutImage.HoleRemoval, 199);
IMVA_OFFSET_IS(NIDATA, OutImage.InternalUse, 200);
IMVA_OFFSET_IS(NIDATA, OutImage.BackgroundSmooth, 201);
IMVA_OFFSET_IS(NIDATA, OutImage.Filter, 202);
IMVA_OFFSET_IS(NIDATA, OutImage.Mask, 203);
IMVA_OFFSET_IS(NIDATA, OutImage.EdgeCleanup, 204);
IMVA_OFFSET_IS(NIDATA, OutImage.Edge.Left, 205);
IMVA_OFFSET_IS(NIDATA, OutImage.Edge.Bottom, 211);
IMVA_OFFSET_IS(NIDATA, OutImage.AdjCrop.Left, 213);
IMVA_OFFSET_IS(NIDATA, OutImage.AdjCrop.Bottom, 219);
IMVA_OFFSET_IS(NIDATA, OutImage.Noise.isZeroBlack, 221);
IMVA_OFFSET_IS(NIDATA, OutImage.Noise.ratio, 222);
IMVA_OFFSET_IS(NIDATA, OutImage.Noise.dotsNumber, 223);
IMVA_OFFSET_IS(NIDATA, OutImage.AO.AOMode, 224);
IMVA_OFFSET_IS(NIDATA, OutImage.AO.AreaLeft, 225);
IMVA_OFFSET_IS(NIDATA, OutImage.AO.AreaBottom, 231);
IMVA_OFFSET_IS(NIDATA, OutImage.Jpeg.JPEGDecodePosY, 233);
IMVA_OFFSET_IS(NIDATA, OutImage.Jpeg.JPEGDecodeLines, 235);
IMVA_OFFSET_IS(NIDATA, OutImage.FormLineRemoval.byteLineTypeBeRemoved, 237);
IMVA_OFFSET_IS(NIDATA, OutImage.FormLineRemoval.sLinePixelLengthIn300Dpi, 238);
IMVA_OFFSET_IS(NIDATA, OutImage.BadPixelRemoval, 240);
IMVA_OFFSET_IS(NIDATA, OutImage.Reserved, 241);
static_assert(sizeof(Imva_MULTI_IMAGE_INFO) == 24, "Imva_MULTI_IMAGE_INFO size");
static_assert(sizeof(MULTIBANDIMAGE) == 76, "MULTIBANDIMAGE size");
IMVA_OFFSET_IS(MULTIBANDIMAGE, dwLines, 8);
#else
static_assert(sizeof(NIDATA) == 241, "NIDATA size (32-bit)");
#endif
static_assert(sizeof(Image_Info) == 16, "Image_Info size");
IMVA_OFFSET_IS(Image_Info, BytesPerLine, 8);
IMVA_OFFSET_IS(Image_Info, BitsPerPixel, 12);
IMVA_OFFSET_IS(Image_Info, Resolution, 14);
static_assert(sizeof(LDOCUMENTINFO) == 260, "LDOCUMENTINFO size");
IMVA_OFFSET_IS(LDOCUMENTINFO, wBadPixelsCount, 4);
static_assert(sizeof(AdjCrop) == 8, "AdjCrop size");
static_assert(sizeof(DropoutMode) == 4, "DropoutMode size");
#undef IMVA_OFFSET_IS
#endif

#endif
