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

/* The output size of the selected set's page on the carrier-sheet path: the
 * turn applies only without merging; cropWithin stands in for the record's
 * own switch; a rear that refers to the front takes the front's size. */
int cdcGetCSOutputImageSize(int merge, int srcWidth, int srcHeight, int cropWithin, int orientation, long* dstWidth,
                            long* dstHeight);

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
    /* The part of the page its caller reads, when nothing else reads the
     * page: the rest is left as it was, less what the paper-colour detection
     * reads. */
    const struct CdcPageWindow* window = nullptr;
};
int cdcGetOutputImage(CDC_BACKGROUND_INFO* bg, CDC_INPUT_INFO* in, CDC_INFO* info, CDC_DOC_INFO* doc,
                      CDC_OUTPUT_INFO* out, const CdcRender& r);
/* The status and message with which cdcGetOutputImage refuses these
 * arguments before it reads anything; 1 and no message when it takes them. */
int cdcOutputImageRefusal(const CDC_INPUT_INFO* in, const CDC_INFO* info, const CDC_OUTPUT_INFO* out,
                          const CdcRender& r, const char** text);

int cdcBgCompensation(CDC_BACKGROUND_INFO* bg, CDC_INPUT_INFO* in, CDC_INFO* info, uint8_t* const* src,
                      int channels, int sequence, int width, int height, int bytesPerLine);

}  // namespace imva

#endif
