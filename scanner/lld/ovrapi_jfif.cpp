/* The JFIF writer as the driver exports it: the older record layout, which
 * has no zigzag flag and no colour-transform field (its tables are always in
 * natural order and its streams always carry APP0). */
#include <cstring>

#include "OvrJFIFWriter.h"
#include "OvrLLD.h"
#include "ovrobj.h"

using namespace ovrlld;

namespace {

// Builds the writer's current record from the exported older one, field by field, because the two
// layouts differ and a block copy or cast would misplace members. OvrJFIFWrite and OvrJFIFFree
// both work on this temporary. A field added to the older record has to be added here and in
// FromCurrent.
JFIF ToCurrent(const OvrJFIFRecord& o) {
    JFIF j;
    // Clears the fields that the older record has no counterpart for; without this they would
    // reach the writer with indeterminate stack values.
    std::memset(&j, 0, sizeof j);
    j.pJFIF = o.pJFIF;
    j.nJFIFSize = o.nJFIFSize;
    j.nJFIFMemSize = o.nJFIFMemSize;
    j.nBitPerPixel = o.nBitPerPixel;
    j.nWidth = o.nWidth;
    j.nHeight = o.nHeight;
    j.nHeightStrip = o.nHeightStrip;
    j.nResolutionX = o.nResolutionX;
    j.nResolutionY = o.nResolutionY;
    j.nSampling = o.nSampling;
    j.nDRI = o.nDRI;
    j.pLumaTable = o.pLumaTable;
    j.pChromaTable = o.pChromaTable;
    // The inner block carries the writer's state from one call to the next (restart count, header
    // positions), so a stream written in several calls depends on it surviving the round trip.
    j.in.pJFIFMem = o.in.pJFIFMem;
    j.in.nHasHeader = o.in.nHasHeader;
    j.in.nRSTCount = o.in.nRSTCount;
    j.in.nHeightPos = o.in.nHeightPos;
    j.in.nDRINumPos = o.in.nDRINumPos;
    // Marks the temporary as coming from the older layout. The mark has no field in OvrJFIFRecord,
    // so it is set on each conversion and FromCurrent leaves it out.
    j.in.nOlderRevision = 1;
    return j;
}

// The reverse of ToCurrent, used after a write so that the caller's record takes over the sizes,
// pointers and inner state as the writer left them.
void FromCurrent(const JFIF& j, OvrJFIFRecord& o) {
    o.pJFIF = j.pJFIF;
    o.nJFIFSize = j.nJFIFSize;
    o.nJFIFMemSize = j.nJFIFMemSize;
    o.nBitPerPixel = j.nBitPerPixel;
    o.nWidth = j.nWidth;
    o.nHeight = j.nHeight;
    o.nHeightStrip = j.nHeightStrip;
    o.nResolutionX = j.nResolutionX;
    o.nResolutionY = j.nResolutionY;
    o.nSampling = j.nSampling;
    o.nDRI = j.nDRI;
    o.pLumaTable = j.pLumaTable;
    o.pChromaTable = j.pChromaTable;
    o.in.pJFIFMem = j.in.pJFIFMem;
    o.in.nHasHeader = j.in.nHasHeader;
    o.in.nRSTCount = j.in.nRSTCount;
    o.in.nHeightPos = j.in.nHeightPos;
    o.in.nDRINumPos = j.in.nDRINumPos;
}

}  // namespace

namespace ovrlld::unguarded {

int OvrJFIFGetQuantTb(int nSize, int nChannels, int nSampling, int nDocWidth, int nDocHeight, uint8_t* pLumaTable,
                      uint8_t* pChromaTable) {
    // The qualified name is needed: a plain OvrJFIFGetQuantTb would find this wrapper first and
    // call itself without end. The same holds for the three wrappers below.
    return ovrlld::OvrJFIFGetQuantTb(nSize, nChannels, nSampling, nDocWidth, nDocHeight, pLumaTable, pChromaTable);
}

int OvrJFIFGetQuantTbQuality(int nQuality, int nSampling, int nChannels, uint8_t* pLumaTable, uint8_t* pChromaTable) {
    return ovrlld::OvrJFIFGetQuantTbQuality(nQuality, nSampling, nChannels, pLumaTable, pChromaTable);
}

int OvrJFIFGetQuantTbImva(int nQuality, uint8_t* pLumaTable, uint8_t* pChromaTable) {
    return ovrlld::OvrJFIFGetQuantTbImva(nQuality, pLumaTable, pChromaTable);
}

int OvrJFIFGetDRI(int nSampling, int nBitPerPixel, int nWidth, int nHeightStrip, int* pnDRI) {
    return ovrlld::OvrJFIFGetDRI(nSampling, nBitPerPixel, nWidth, nHeightStrip, pnDRI);
}

// Converts the record, lets the writer work on the copy and converts it back. A null record gives
// JTJMSG_WrongArg before anything is touched; the data pointer and its size are passed on
// unchecked.
int OvrJFIFWrite(OvrJFIFRecord* record, const uint8_t* pECSData, int nECSDataSize, int nDoWriteHeader) {
    if (!record) return JTJMSG_WrongArg;
    JFIF j = ToCurrent(*record);
    const int rc = ovrlld::OvrJFIFWrite(&j, pECSData, nECSDataSize, nDoWriteHeader);
    // Copied back whatever rc is, since the writer may have changed pointers or sizes before it
    // returned an error, and the next write or free starts from the caller's record.
    FromCurrent(j, *record);
    return rc;
}

void OvrJFIFFree(OvrJFIFRecord* record) {
    if (!record) return;
    JFIF j = ToCurrent(*record);
    ovrlld::OvrJFIFFree(&j);
    // The whole record is zeroed instead of being converted back, so no pointer handed to the free
    // stays in it.
    std::memset(record, 0, sizeof *record);
}

}  // namespace ovrlld::unguarded

/* The exports, each under GuardExport so that no C++ exception leaves the driver. */
extern "C" {

int OvrJFIFGetQuantTb(int nSize, int nChannels, int nSampling, int nDocWidth, int nDocHeight, uint8_t* pLumaTable,
                      uint8_t* pChromaTable) {
    // The call names the unguarded namespace in full, because the bare name would be this export
    // again. The two JTJMSG codes let a caught exception come back to the caller as an ordinary
    // result code.
    return ovrlld::GuardExport<int>(JTJMSG_MemoryException, JTJMSG_Error, [&] {
        return ovrlld::unguarded::OvrJFIFGetQuantTb(nSize, nChannels, nSampling, nDocWidth, nDocHeight, pLumaTable,
                                                    pChromaTable);
    });
}

int OvrJFIFGetQuantTbQuality(int nQuality, int nSampling, int nChannels, uint8_t* pLumaTable, uint8_t* pChromaTable) {
    return ovrlld::GuardExport<int>(JTJMSG_MemoryException, JTJMSG_Error, [&] {
        return ovrlld::unguarded::OvrJFIFGetQuantTbQuality(nQuality, nSampling, nChannels, pLumaTable, pChromaTable);
    });
}

int OvrJFIFGetQuantTbImva(int nQuality, uint8_t* pLumaTable, uint8_t* pChromaTable) {
    return ovrlld::GuardExport<int>(JTJMSG_MemoryException, JTJMSG_Error, [&] {
        return ovrlld::unguarded::OvrJFIFGetQuantTbImva(nQuality, pLumaTable, pChromaTable);
    });
}

int OvrJFIFGetDRI(int nSampling, int nBitPerPixel, int nWidth, int nHeightStrip, int* pnDRI) {
    return ovrlld::GuardExport<int>(JTJMSG_MemoryException, JTJMSG_Error, [&] {
        return ovrlld::unguarded::OvrJFIFGetDRI(nSampling, nBitPerPixel, nWidth, nHeightStrip, pnDRI);
    });
}

int OvrJFIFWrite(OvrJFIFRecord* record, const uint8_t* pECSData, int nECSDataSize, int nDoWriteHeader) {
    return ovrlld::GuardExport<int>(JTJMSG_MemoryException, JTJMSG_Error, [&] {
        return ovrlld::unguarded::OvrJFIFWrite(record, pECSData, nECSDataSize, nDoWriteHeader);
    });
}

void OvrJFIFFree(OvrJFIFRecord* record) {
    // GuardExport needs a value to return, so the lambda yields a 0 that is then dropped; the
    // export itself returns nothing.
    ovrlld::GuardExport<int>(0, 0, [&] {
        ovrlld::unguarded::OvrJFIFFree(record);
        return 0;
    });
}

}  // extern "C"
