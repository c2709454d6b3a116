/* The packets the scan engine's threads hand each other through the job's
 * pipes: a 28-byte header (host byte order) and dwSize payload bytes, written
 * with two writes. Types: 0 image data, 1 end of file (one side's data), 2
 * end of sheet, 3 end of page, 4 end of scan (blEndJob: the job ends), 6 the
 * page's image information (150 bytes), 7 MICR data (24 + 80 bytes). */
#ifndef OVRDRV_ENGINE_PIPEPACKET_H
#define OVRDRV_ENGINE_PIPEPACKET_H

#include <cstddef>
#include <cstdint>

#include "CExtPipe.h"

namespace ovrdrv {

using ovrshared::CExtPipe;

enum PacketType : uint32_t {
    kPacketImage = 0,
    kPacketEOF = 1,
    kPacketEOS = 2,
    kPacketEOP = 3,
    kPacketEndScan = 4,
    kPacketImageInfo = 6,
    kPacketMicr = 7,
};

#pragma pack(push, 1)
struct PipePacketHeader {
    uint32_t dwType;
    uint8_t bADFStatus;
    uint8_t blRearFailed;  // an end of scan whose dwStatus is the failure of the sheet's rear alone
    uint8_t bReserved[2];
    uint32_t dwSize;
    uint32_t dwEffectiveSize;
    int32_t dwStatus;
    int32_t dwMessageStatus;
    uint8_t blEndJob;
    uint8_t blLastImagePacket;
    uint8_t bReserved2[2];
};

/* The image information of a page: the six values the transport decoded
 * from the sense data at the page end, and the job's quantisation tables. */
struct ImageInfoPayload {
    uint32_t dwImageWidth;
    uint32_t dwImageHeight;
    uint32_t dwImageSize;
    uint16_t wImageJPEGDRI;
    uint32_t dwImageBytesPerLine;
    uint32_t dwImageScanMode;
    uint8_t bDQT_Y[64];
    uint8_t bDQT_C[64];
};
#pragma pack(pop)
static_assert(sizeof(PipePacketHeader) == 28 && offsetof(PipePacketHeader, blEndJob) == 24, "packet header");
static_assert(sizeof(ImageInfoPayload) == 150, "image information");

constexpr uint32_t kMicrPayloadSize = 24 + 80;

inline PipePacketHeader MakePacket(uint32_t type, uint8_t adf) {
    PipePacketHeader h = {};
    h.dwType = type;
    h.bADFStatus = adf;
    return h;
}

/* Header, then dwSize payload bytes (none when the payload is null: the
 * header's size then describes bytes written apart). */
inline bool WritePacket(CExtPipe* pipe, const PipePacketHeader& h, const uint8_t* payload = nullptr) {
    if (!pipe->Write(sizeof h, reinterpret_cast<const uint8_t*>(&h))) return false;
    return !payload || pipe->Write(h.dwSize, payload);
}

inline bool ReadHeader(CExtPipe* pipe, PipePacketHeader* h) {
    return pipe->Read(sizeof *h, reinterpret_cast<uint8_t*>(h)) != 0;
}

/* The end-of-scan packet that ends every thread of the job. */
inline PipePacketHeader EndJobPacket(uint8_t adf = 0) {
    PipePacketHeader h = MakePacket(kPacketEndScan, adf);
    h.blEndJob = 1;
    return h;
}

}  // namespace ovrdrv

#endif
