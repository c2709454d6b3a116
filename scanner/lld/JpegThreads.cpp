/* The JPEG stage threads of a job whose scanner compresses: one assembles the
 * scanner's JPEG strips of a page into a JFIF stream and hands the stream on;
 * the other assembles it and decodes it back to raster lines in bands. */
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "CImvara.h"
#include "CScanner.h"
#include "DeviceFeatures.h"
#include "ModelCommon.h"
#include "OvrDriverState.h"
#include "OvrJFIFWriter.h"
#include "StageThreads.h"
#include "dbg.h"

namespace ovrlld {

using namespace ovrshared;

namespace {

struct JpegInformation {
    uint32_t width = 0, height = 0, size = 0;
    uint8_t tables[128] = {};
};

JpegInformation ParseInformation(const uint8_t* payload) {
    JpegInformation j;
    std::memcpy(&j.width, payload, 4);
    std::memcpy(&j.height, payload + 4, 4);
    std::memcpy(&j.size, payload + 8, 4);
    std::memcpy(j.tables, payload + 12, sizeof j.tables);
    return j;
}

int SamplingOf(uint8_t mode) { return mode == 7 ? 3 : mode == 8 ? 1 : 0; }

/* The record's fields for the final call; the tables live in `info`. */
void FillRecord(JFIF& record, const JpegInformation& info, uint32_t height) {
    const SCANPARAMETER& n = gNewScanParameter;
    record.nBitPerPixel = n.BitsPerPixel;
    record.nWidth = int32_t(info.width);
    record.nHeight = int32_t(height);
    record.nResolutionX = n.XRes;
    record.nResolutionY = n.YRes;
    record.nSampling = SamplingOf(n.ScanMode);
    record.pLumaTable = info.tables;
    record.pChromaTable = info.tables + 64;
    record.in.nOlderRevision = 1;
}

void WriteJfifFile(const char* format, uint32_t page, const JFIF& record) {
    if (gdwDebugLevel < 3) return;
    char name[64];
    std::snprintf(name, sizeof name, format, int(page));
    DeleteDebugRawFile(name);
    AppendDebugRawFile(name, record.pJFIF, uint32_t(record.nJFIFSize));
}

}  // namespace

void* ImageProcess2Thread(void*) {
    StageLoop loop(pImage2InputPipe, pImage2OutputPipe, "ImageProcess2Thread: Forward Packet (Type=%d)");
    const bool jpeg = blScanJpegModes && pScanner->GetFeature(DF_JPEG_RAW_DATA);
    uint8_t* work = pImage2Buffer[0];
    JFIF record = {};
    JpegInformation info;
    PipePacketHeader infoHeader = MakePacket(kPacketJpegInformation, 0);
    std::vector<uint8_t> infoPayload(kJpegInformationSize, 0);
    uint32_t page = 0;
    bool previousImage = false, failed = false;
    char name[64] = {};
    PipePacketHeader h;
    for (;;) {
        const bool got = loop.Next(h);
        if (got && loop.IsImage(h)) {
            if (!previousImage) {
                ++page;
                std::snprintf(name, sizeof name, jpeg ? "IP2RawFront%03d.jpg" : "IP2RawFront%03d.raw", int(page));
                if (gdwDebugLevel >= 3) DeleteDebugRawFile(name);
            }
            previousImage = true;
            loop.SawImage();
            DbgPrintf(1, "ImageProcess2Thread: Get Image Packet Size = %d", int(h.dwSize));
            DbgPrintf(1, "ImageProcess2Thread: Get Image Packet Effective Size = %d", int(h.dwEffectiveSize));
            if (loop.Dropping() || failed) {
                loop.ReadPayload(h.dwSize, nullptr);
                continue;
            }
            loop.ReadPayload(h.dwSize, work);
            if (!jpeg) {
                if (gdwDebugLevel >= 3) AppendDebugRawFile(name, work, h.dwSize);
                WritePacket(pImage2OutputPipe, h, work);
            } else if (OvrJFIFWrite(&record, work, int(h.dwEffectiveSize), 0) != JTJMSG_Ok) {
                PipePacketHeader f = h;
                f.dwSize = f.dwEffectiveSize = 0;
                f.dwStatus = 157;
                f.dwStatusLong = 2010;
                WritePacket(pImage2OutputPipe, f);
                failed = true;
            }
            continue;
        }
        previousImage = false;
        if (got && jpeg && h.dwType == kPacketJpegInformation && h.dwSize == kJpegInformationSize) {
            infoHeader = h;
            loop.ReadPayload(h.dwSize, infoPayload.data());
            info = ParseInformation(infoPayload.data());
            continue;
        }
        if (got && jpeg && h.dwType == kPacketEndOfPage && record.nJFIFSize > 0) {
            FillRecord(record, info, info.height);
            PipePacketHeader status = MakePacket(kPacketImage, h.bADFStatus);
            if (OvrJFIFWrite(&record, nullptr, 0, 1) != JTJMSG_Ok) {
                status.dwStatus = 157;
                status.dwStatusLong = 2010;
                WritePacket(pImage2OutputPipe, status);
            } else {
                WriteJfifFile("IP2RawFront%03d.jpg", page, record);
                const uint32_t pixels = std::max<uint32_t>(gNewScanParameter.PixelNum, 1);
                const uint32_t piece = std::max<uint32_t>(dwDefaultIOSize / pixels * pixels, pixels);
                for (int32_t at = 0; at < record.nJFIFSize;) {
                    const uint32_t n = std::min<uint32_t>(piece, uint32_t(record.nJFIFSize - at));
                    PipePacketHeader o = MakePacket(kPacketImage, h.bADFStatus);
                    o.dwSize = o.dwEffectiveSize = n;
                    at += int32_t(n);
                    o.blLastImagePacket = at >= record.nJFIFSize;
                    WritePacket(pImage2OutputPipe, o, record.pJFIF + (at - int32_t(n)));
                }
                WritePacket(pImage2OutputPipe, infoHeader, infoPayload.data());
            }
            OvrJFIFFree(&record);
            failed = false;
        }
        if (!got || loop.Forward(h)) break;
    }
    OvrJFIFFree(&record);
    return nullptr;
}

void* JPEGDecodeThread(void*) {
    StageLoop loop(pJPEGDecodeInputPipe, pJPEGDecodeOutputPipe, "JPEGDecThread: Forward Packet (Type=%d)");
    const SCANPARAMETER& n = gNewScanParameter;
    const uint32_t bytesPerLine = std::max<uint32_t>(uint32_t(n.PixelNum) * n.BitsPerPixel / 8, 1);
    const uint32_t transferLines = std::max<uint32_t>(pScanner->GetTransferSize() / bytesPerLine, 1);
    uint8_t* work = pIOBuffer[1];
    JFIF record = {};
    JpegInformation info;
    bool haveInformation = false;
    uint32_t page = 1;
    PipePacketHeader h;
    for (;;) {
        const bool got = loop.Next(h);
        if (got && loop.IsImage(h)) {
            loop.SawImage();
            DbgPrintf(1, "JPEGDecThread: Get Image Packet size=%d", int(h.dwSize));
            DbgPrintf(1, "JPEGDecThread: Is Last Image Packet=%d", h.blLastImagePacket);
            DbgPrintf(1, "JPEGDecThread: Effective size=%d", int(h.dwEffectiveSize));
            if (loop.Dropping()) {
                loop.ReadPayload(h.dwSize, nullptr);
                continue;
            }
            loop.ReadPayload(h.dwSize, work);
            if (OvrJFIFWrite(&record, work, int(h.dwEffectiveSize), 0) != JTJMSG_Ok) {
                PipePacketHeader f = h;
                f.dwSize = f.dwEffectiveSize = 0;
                f.dwStatus = 250;
                f.dwStatusLong = 2023;
                WritePacket(pJPEGDecodeOutputPipe, f);
                loop.Drop();
            }
            continue;
        }
        if (got && h.dwType == kPacketJpegInformation && h.dwSize == kJpegInformationSize) {
            uint8_t payload[kJpegInformationSize];
            loop.ReadPayload(h.dwSize, payload);
            info = ParseInformation(payload);
            haveInformation = true;
            DbgPrintf(1, "JPEGDecThread: Get JPEG information Packet (Type=%d)", int(h.dwType));
            DbgPrintf(1, "JPEGDecThread: Width = %d)", int(info.width));
            DbgPrintf(1, "JPEGDecThread: Height = %d)", int(info.height));
            DbgPrintf(1, "JPEGDecThread: Size = %d)", int(info.size));
            continue;
        }
        if (got && h.dwType == kPacketEndOfPage && haveInformation) {
            const uint32_t lines = model::LineCount(n);
            const uint32_t height = std::min(lines, info.height);
            FillRecord(record, info, height);
            bool ok = record.nJFIFSize > 0 && OvrJFIFWrite(&record, nullptr, 0, 1) == JTJMSG_Ok;
            if (ok) WriteJfifFile("JPEGDecode--JPEGFront%03d.jpeg", page, record);
            /* The page's lines must be those the job expects: the band is
             * sized for them. */
            const uint32_t rowBytes = ok ? JpegRowBytes(*pImvara, record.pJFIF, uint32_t(record.nJFIFSize)) : 0;
            if (ok && rowBytes != bytesPerLine) {
                DbgPrintf(1, "JPEGDecThread: JPEG rows of %d bytes do not fit the lines of %d bytes", int(rowBytes),
                          int(bytesPerLine));
                ok = false;
            }
            const uint32_t bufferLines = dwJpegDecodeBufferSize / bytesPerLine / 16 * 16;
            const uint32_t band = std::min(bufferLines, (height + 15) / 16 * 16);
            DbgPrintf(1, "JPEGDecThread: Start decode , lines=%d", int(band));
            NIDATA ni;
            std::memset(&ni, 0, sizeof ni);
            char rawName[64];
            std::snprintf(rawName, sizeof rawName, "JPEGDecode--RawFront%03d.raw", int(page));
            if (gdwDebugLevel >= 3) DeleteDebugRawFile(rawName);
            for (uint32_t y = 0; ok && band && y < height; y += band) {
                unsigned long size = uint32_t(record.nJFIFSize);
                long status = 0;
                uint8_t* out = pJPEGDecodeBuffer;
                ni.OutImage.Jpeg.JPEGDecodePosY = uint16_t(y);
                ni.OutImage.Jpeg.JPEGDecodeLines = uint16_t(band);
                const long rc = pImvara->Imvr_JpegDecoder(record.pJFIF, &out, &ni, &size, &status);
                if (rc < 0) {
                    DbgPrintf(1, "JPEGDecThread: error lout=%ld , lStatus=%ld", rc, status);
                    ok = false;
                    break;
                }
                const uint32_t bandLines = std::min(band, height - y);
                if (gdwDebugLevel >= 3) AppendDebugRawFile(rawName, pJPEGDecodeBuffer, bandLines * bytesPerLine);
                for (uint32_t l = 0; l < bandLines; l += transferLines) {
                    const uint32_t count = std::min(transferLines, bandLines - l);
                    PipePacketHeader o = MakePacket(kPacketImage, h.bADFStatus);
                    o.dwSize = o.dwEffectiveSize = count * bytesPerLine;
                    o.blLastImagePacket = y + l + count >= height;
                    WritePacket(pJPEGDecodeOutputPipe, o, pJPEGDecodeBuffer + size_t(l) * bytesPerLine);
                }
            }
            if (!ok) {
                PipePacketHeader f = MakePacket(kPacketImage, h.bADFStatus);
                f.dwStatus = 250;
                f.dwStatusLong = 2023;
                WritePacket(pJPEGDecodeOutputPipe, f);
            }
            DbgPrintf(1, "JPEGDecThread: Write back Packet (Type=%d)", int(h.dwType));
            ++page;
            OvrJFIFFree(&record);
            haveInformation = false;
        }
        if (!got || loop.Forward(h)) break;
    }
    OvrJFIFFree(&record);
    return nullptr;
}

}  // namespace ovrlld
