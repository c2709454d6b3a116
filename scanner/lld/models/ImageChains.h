/* The pieces every model's page and background chains are built from: the
 * appender, the record recipes and the conversion from the device's format
 * to the request's. */
#ifndef OVRLLD_IMAGECHAINS_H
#define OVRLLD_IMAGECHAINS_H

#include <cstdint>

#include "CScanner.h"

namespace ovrlld {

/* Appends stages to the front chain and, when given, the rear chain of a
 * scanner object, with records from its page or background pool. */
struct ChainBuilder {
    CScanner& scanner;
    StageChain* front;
    StageChain* rear;
    bool background = false;

    /* A cleared record appended to both chains. */
    template <class Record>
    Record* Add(uint32_t id) {
        Record* record = New<Record>();
        front->Append(id, record);
        if (rear) rear->Append(id, record);
        return record;
    }
    /* A cleared record appended to one chain. */
    template <class Record>
    Record* AddTo(StageChain* chain, uint32_t id) {
        Record* record = New<Record>();
        chain->Append(id, record);
        return record;
    }
    template <class Record>
    Record* New() {
        return background ? scanner.NewBackgroundRecord<Record>() : scanner.NewImageRecord<Record>();
    }
};

/* How a model's conversion differs. */
struct ConversionOptions {
    /* Compression argument of a YCC 4:2:0 device scan asked of the request
     * (else of the device record). */
    bool compressionFromRequest = false;
    /* Halftone rule of the Rm and Kt120 families (else the base rule). */
    bool halftoneByDevicePattern = false;
    /* YCC 4:2:2 device data is converted (not in the Rm and Kt120 families). */
    bool ycc422 = true;
    /* Device JPEG codes count as colour (7 to 9) and gray (10, 11). */
    bool jpegCodes = false;
};

/* Appends the stages that turn data of mode m and depth b into the
 * request's format. */
void AppendConversion(ChainBuilder& chain, uint8_t m, uint8_t b, const ConversionOptions& options);

/* Cut Image of a line of `pixels` of the given depth: pixels counted as
 * bytes for 1-bit data. */
void FillCut(CImageProcess_Parameter_CutImage& record, uint32_t pixels, uint8_t bits, bool colour, uint32_t left,
             uint32_t right, uint32_t top, bool delayTop);
/* A scale from the device window (less the side cuts) to the request's; by
 * the resolution rate when no length is given or the scan is continuous. */
void FillScale(CImageProcess_Parameter_Scale& record, const SCANPARAMETER& s, const SCANPARAMETER& n, bool colour,
               uint32_t srcWidth, bool noLength, uint32_t deviceLines);
/* Software gamma of a side: tables 1 to 3 of the side (or the filter's
 * table); `rear` takes the rear half of the gamma store. */
void FillGamma(CImageProcess_Parameter_SWGamma& record, const SCANPARAMETER& n, uint32_t pixels, uint8_t mode,
               uint8_t filter, bool rear);
/* The YCC-to-RGB record: `gamma` applies the first four tables of the store. */
void FillYccToColour(CImageProcess_Parameter_YCCToC24& record, uint32_t pixels, bool gamma);

}  // namespace ovrlld

#endif
