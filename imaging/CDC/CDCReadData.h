/* Output geometry and rendering of the crop-deskew engine: the output size
 * from the border points, the deskewed and cropped page, and the background
 * compensation after a page. */
#ifndef CDC_READ_DATA_H
#define CDC_READ_DATA_H

#include <cstdint>

#include "CDCRecords.h"

namespace imva {

int cdcGetOutputImageSize(int rear, CDC_INPUT_INFO* in, CDC_INFO* info, CDC_DOC_INFO* doc, CDC_OUTPUT_INFO* out,
                          int orientation, int srcWidth, int srcHeight, int* dstWidth, int* dstHeight);

struct CdcRender {
    uint8_t* const* src;
    uint8_t* dst;
    int srcChannels, srcSequence, dstChannels, dstSequence;
    int srcWidth, srcHeight, srcBytesPerLine, dstBytesPerLine;
    uint8_t* padColour; /* three bytes, out */
    int* padDocColour;  /* out */
    const uint8_t* irSrc;
    uint8_t* irDst;
    int irSrcBytesPerLine, irDstBytesPerLine;
    uint8_t* irPad; /* out */
    const struct CdcBgSwitch* bgSwitch = nullptr; /* pads the background it finds */
};
int cdcGetOutputImage(CDC_BACKGROUND_INFO* bg, CDC_INPUT_INFO* in, CDC_INFO* info, CDC_DOC_INFO* doc,
                      CDC_OUTPUT_INFO* out, const CdcRender& r);

int cdcBgCompensation(CDC_BACKGROUND_INFO* bg, CDC_INPUT_INFO* in, CDC_INFO* info, uint8_t* const* src,
                      int channels, int sequence, int width, int height, int bytesPerLine);

}  // namespace imva

#endif
