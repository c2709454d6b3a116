/*
 * Answers how a job's two sides reach the reader, purely from the item's flags, and takes MICR
 * payloads out of a pipe. The predicates build on each other and keep no state, so they can be
 * asked at any point of a page.
 */
#include "ReadPipes.h"

#include <cstring>

#include "dbg.h"

namespace ovrdrv {

using ovrshared::DbgPrintf;

bool BothSidePipes(const CScannerManagerScannerItem* item) {
    return item->blDuplexBothPageStatus || item->blDuplexMode7;
}

// In a duplex job, any one of the three JPEG flags is enough to give the rear packets with
// headers.
bool RearHasPackets(const CScannerManagerScannerItem* item) {
    return BothSidePipes(item) ||
           (item->blDuplex && (item->blJpegImageProcess || item->blJpegReencode || item->blJpegDecodeForAP));
}

bool SeparateSides(const CScannerManagerScannerItem* item) {
    return item->blDuplex && !item->blTransferDuplexTwoSide;
}

void LogPacket(const char* tag, const PipePacketHeader& h) {
    DbgPrintf(1, "%s Get Packet type=%d ", tag, int(h.dwType));
    DbgPrintf(1, "%s Get Packet dwSize=%d ", tag, int(h.dwSize));
    DbgPrintf(1, "%s Get Packet bADFStatus=%d ", tag, int(h.bADFStatus));
    DbgPrintf(1, "%s Get Packet lStatusLong=%d ", tag, int(h.dwStatus));
    DbgPrintf(1, "%s Get Packet lMessageStatusLong=%d ", tag, int(h.dwMessageStatus));
}

// The header must already be read and its size checked: the two reads take exactly 24 and 80
// bytes, whatever the packet said.
void ReadMicr(CScannerManagerScannerItem* item, CExtPipe* pipe) {
    static_assert(sizeof item->PageMicrData + sizeof item->bMicrDataBuffer == kMicrPayloadSize, "MICR payload");
    pipe->Read(sizeof item->PageMicrData, item->PageMicrData.bytes);
    pipe->Read(sizeof item->bMicrDataBuffer, item->bMicrDataBuffer);
    uint32_t record = 0;
    // Copied out because the byte array need not be aligned for a 32-bit read.
    std::memcpy(&record, item->PageMicrData.bytes, sizeof record);
    DbgPrintf(1, "AP get micr data ");
    DbgPrintf(1, "RecordNo=%d", int(record));
    DbgPrintf(1, "FontType=%d", int(item->PageMicrData.bytes[4]));
    /* The MICR line itself (account numbers) stays out of the log. */
    if (ovrshared::gdwDebugLevel > 0) DbgPrintf(1, "Dump micr data (%d bytes)", int(sizeof item->bMicrDataBuffer));
}

}  // namespace ovrdrv
