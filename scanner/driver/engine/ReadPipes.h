/* The read pipes as the caller's side takes them, shared by the block reader
 * (ReadScan.cpp) and the page end (JobControl.cpp): the form the job gives
 * them, the log of a header read from them and the MICR data of a page. */
#ifndef OVRDRV_ENGINE_READPIPES_H
#define OVRDRV_ENGINE_READPIPES_H

#include "PipePacket.h"
#include "ScanEngine.h"

namespace ovrdrv {

/* Both sides come in pipes of their own (the duplex transfer modes 6 and 7). */
bool BothSidePipes(const CScannerManagerScannerItem* item);
/* The rear read pipe carries packets of its own (else bare bytes that
 * follow the front's image packets). */
bool RearHasPackets(const CScannerManagerScannerItem* item);
/* A duplex job whose rear page reaches the caller after its front page. */
bool SeparateSides(const CScannerManagerScannerItem* item);

/* The header's type, size, feeder byte, status and message, one line each,
 * after the tag (" (Front)", " (Rear)" or none). */
void LogPacket(const char* tag, const PipePacketHeader& h);
/* A MICR packet's payload (kMicrPayloadSize bytes) into the page's MICR
 * record and data, and its log. */
void ReadMicr(CScannerManagerScannerItem* item, CExtPipe* pipe);

}  // namespace ovrdrv

#endif
