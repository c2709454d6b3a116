/* The scanner's inquiry answer as the device delivers it (numbers big-endian),
 * the device byte-order helpers, the checked inquiry read and the two
 * conversions into the abilities records of the flat interface. */
#ifndef OVRLLD_INQUIRYDATA_H
#define OVRLLD_INQUIRYDATA_H

#include <cstddef>
#include <cstdint>

#include "OvrLLDTypes.h"

namespace ovrlld {

class IoObject;
class CScanner;

/* Device order is big-endian; the driver runs on little-endian hosts. */
constexpr uint16_t DeviceToHostWORD(uint16_t value) { return uint16_t(value >> 8 | value << 8); }
constexpr uint32_t DeviceToHostDWORD(uint32_t value) {
    return value >> 24 | (value >> 8 & 0xFF00u) | (value << 8 & 0xFF0000u) | value << 24;
}
/* Swap a field in place (it may be unaligned) and return the swapped value. */
uint16_t DeviceToHostWORDPtr(void* field);
uint32_t DeviceToHostDWORDPtr(void* field);
/* Reverse 8 bytes in place. */
void DeviceToHostQWORDPtr(void* field);

#pragma pack(push, 1)
/* The 165-byte inquiry answer. The b..Flags bytes are capability bit sets
 * read by their byte offset; 16-bit numbers are kept in device order. */
struct Ovr_InquiryData {
    uint8_t bPeripheralType;       // 0
    uint8_t bReserved1;            // 1
    uint8_t bVersion;              // 2
    uint8_t bResponseFormat;       // 3
    uint8_t bAdditionalLength;     // 4: bytes that follow byte 4
    uint8_t bReserved5[3];         // 5-7
    char szVendor[8];              // space padded
    char szProduct[16];            // space padded
    char szFirmware[4];
    uint8_t bColorCapability;      // bits 4-6: 0x10, 0x20 or 0x50
    uint8_t bReserved37;
    uint8_t bBasicResolution;      // in 100 dpi
    uint8_t bFlags39;
    uint16_t wMaxGrayXRes;
    uint16_t wMaxGrayYRes;
    uint16_t wMaxColorXRes;
    uint16_t wMaxColorYRes;
    uint8_t bReserved48[2];
    uint8_t bFlags50[3];           // 50-52
    uint8_t bByte53;               // cleared when byte 94 [7] is set
    uint8_t bColorPixelBound;      // 54
    uint8_t bGrayPixelBound;
    uint8_t bGray4bitsPixelBound;
    uint8_t bLineartPixelBound;
    uint8_t bHalftonePixelBound;
    uint8_t bErrorDiffusionPixelBound;
    uint8_t bChannelsPerPixel;     // 60; [6] selects data width 137
    uint8_t bBitsPerChannel;
    uint8_t bScanMethod;
    uint8_t bHalftoneNum;
    uint8_t bErrorDiffusionNum;
    uint8_t bHalftoneIndex[8];     // 65-72
    uint8_t bReserved73[2];
    uint16_t wMaxShadingTarget;    // 75
    uint16_t wTransparencyMaxWidth;
    uint16_t wTransparencyMaxLength;
    uint16_t wFlatbedMaxWidth;     // 81
    uint16_t wFlatbedMaxLength;
    uint16_t wADFMaxWidth;
    uint16_t wADFMaxLength;        // 0xFFFF: unlimited
    uint16_t wOpticalRes;          // 89
    uint8_t bModelCode;            // 91
    uint8_t bButtonNumber;
    uint8_t bFlags93[4];           // 93-96; 93 [7]: accessory state to be read
    uint8_t bReserved97[31];
    uint8_t bFlags128;             // 128
    uint8_t bYCbCrCapability;      // 129, also capability flags
    uint8_t bReserved130[3];
    uint8_t bFlags133;             // [2]: ultrasonic parameter arrays
    uint8_t bReserved134[13];
    uint8_t bUltraSonicSensorCount;  // 147
    uint8_t bFlags148[2];          // 148-149
    uint8_t bReserved150[3];
    uint8_t bLightSource;          // 153
    uint8_t bBackgroundColor;
    uint8_t bFlags155[6];          // 155-160; 157 [0]: keeps date and time
    uint8_t bReserved161[3];
    uint8_t bFlags164;
};
#pragma pack(pop)

constexpr size_t kInquiryDataSize = 165;
static_assert(sizeof(Ovr_InquiryData) == kInquiryDataSize, "Ovr_InquiryData size");
static_assert(offsetof(Ovr_InquiryData, bAdditionalLength) == 4, "inquiry");
static_assert(offsetof(Ovr_InquiryData, szVendor) == 8, "inquiry");
static_assert(offsetof(Ovr_InquiryData, szProduct) == 16, "inquiry");
static_assert(offsetof(Ovr_InquiryData, szFirmware) == 32, "inquiry");
static_assert(offsetof(Ovr_InquiryData, bColorCapability) == 36, "inquiry");
static_assert(offsetof(Ovr_InquiryData, bBasicResolution) == 38, "inquiry");
static_assert(offsetof(Ovr_InquiryData, bFlags39) == 39, "inquiry");
static_assert(offsetof(Ovr_InquiryData, wMaxGrayXRes) == 40, "inquiry");
static_assert(offsetof(Ovr_InquiryData, wMaxGrayYRes) == 42, "inquiry");
static_assert(offsetof(Ovr_InquiryData, wMaxColorXRes) == 44, "inquiry");
static_assert(offsetof(Ovr_InquiryData, wMaxColorYRes) == 46, "inquiry");
static_assert(offsetof(Ovr_InquiryData, bFlags50) == 50, "inquiry");
static_assert(offsetof(Ovr_InquiryData, bByte53) == 53, "inquiry");
static_assert(offsetof(Ovr_InquiryData, bColorPixelBound) == 54, "inquiry");
static_assert(offsetof(Ovr_InquiryData, bGrayPixelBound) == 55, "inquiry");
static_assert(offsetof(Ovr_InquiryData, bGray4bitsPixelBound) == 56, "inquiry");
static_assert(offsetof(Ovr_InquiryData, bLineartPixelBound) == 57, "inquiry");
static_assert(offsetof(Ovr_InquiryData, bHalftonePixelBound) == 58, "inquiry");
static_assert(offsetof(Ovr_InquiryData, bErrorDiffusionPixelBound) == 59, "inquiry");
static_assert(offsetof(Ovr_InquiryData, bChannelsPerPixel) == 60, "inquiry");
static_assert(offsetof(Ovr_InquiryData, bBitsPerChannel) == 61, "inquiry");
static_assert(offsetof(Ovr_InquiryData, bScanMethod) == 62, "inquiry");
static_assert(offsetof(Ovr_InquiryData, bHalftoneNum) == 63, "inquiry");
static_assert(offsetof(Ovr_InquiryData, bErrorDiffusionNum) == 64, "inquiry");
static_assert(offsetof(Ovr_InquiryData, bHalftoneIndex) == 65, "inquiry");
static_assert(offsetof(Ovr_InquiryData, wMaxShadingTarget) == 75, "inquiry");
static_assert(offsetof(Ovr_InquiryData, wTransparencyMaxWidth) == 77, "inquiry");
static_assert(offsetof(Ovr_InquiryData, wTransparencyMaxLength) == 79, "inquiry");
static_assert(offsetof(Ovr_InquiryData, wFlatbedMaxWidth) == 81, "inquiry");
static_assert(offsetof(Ovr_InquiryData, wFlatbedMaxLength) == 83, "inquiry");
static_assert(offsetof(Ovr_InquiryData, wADFMaxWidth) == 85, "inquiry");
static_assert(offsetof(Ovr_InquiryData, wADFMaxLength) == 87, "inquiry");
static_assert(offsetof(Ovr_InquiryData, wOpticalRes) == 89, "inquiry");
static_assert(offsetof(Ovr_InquiryData, bModelCode) == 91, "inquiry");
static_assert(offsetof(Ovr_InquiryData, bButtonNumber) == 92, "inquiry");
static_assert(offsetof(Ovr_InquiryData, bFlags93) == 93, "inquiry");
static_assert(offsetof(Ovr_InquiryData, bFlags128) == 128, "inquiry");
static_assert(offsetof(Ovr_InquiryData, bYCbCrCapability) == 129, "inquiry");
static_assert(offsetof(Ovr_InquiryData, bFlags133) == 133, "inquiry");
static_assert(offsetof(Ovr_InquiryData, bUltraSonicSensorCount) == 147, "inquiry");
static_assert(offsetof(Ovr_InquiryData, bFlags148) == 148, "inquiry");
static_assert(offsetof(Ovr_InquiryData, bLightSource) == 153, "inquiry");
static_assert(offsetof(Ovr_InquiryData, bBackgroundColor) == 154, "inquiry");
static_assert(offsetof(Ovr_InquiryData, bFlags155) == 155, "inquiry");
static_assert(offsetof(Ovr_InquiryData, bFlags164) == 164, "inquiry");

/* Byte `offset` of the record. */
inline uint8_t InquiryByte(const Ovr_InquiryData& inquiry, size_t offset) {
    return reinterpret_cast<const uint8_t*>(&inquiry)[offset];
}

/* One inquiry through the transport, for `length` bytes (1-255) of `unit`.
 * The answer lands in a cleared buffer, so bytes the device does not deliver
 * read as 0. An answer whose announced length (byte 4 + 5) exceeds 255 is
 * refused with 2023. On failure `inquiry` is left alone and the transport's
 * long code tells why. */
bool ReadInquiryData(IoObject& io, Ovr_InquiryData& inquiry, uint32_t length, uint8_t unit);

/* What the conversions read besides the inquiry record. */
struct AbilitySource {
    CScanner* scanner = nullptr;          // the model's features
    uint8_t accessoryState = 0;           // bit 0: feeder attached
    uint8_t ultraSonicSensorCount = 0;
    bool endorserPresent = false;
    const uint8_t* endorserInquiry = nullptr;  // 96 bytes when the endorser is present
};

/* Fills `ability`, which the caller has cleared. */
void InquiryToScannerAbility(const Ovr_InquiryData& inquiry, SCANNERABILITY& ability, const AbilitySource& source);
/* Clears and fills `ability` except PortType and PortAddress; clears
 * inquiry byte 53 when byte 94 [7] is set. */
void InquiryToScannerAbilityEx(Ovr_InquiryData& inquiry, SCANNERABILITYEX& ability, const AbilitySource& source);

}  // namespace ovrlld

#endif
