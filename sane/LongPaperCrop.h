/* The long-paper JPEG crop of the reader thread (driver interface only):
 * begun before a page is scanned, fed with each JPEG segment of the page as
 * it arrives, finished at the end of the page, where its raster (or JPEG)
 * output strips replace the segments in the transfer buffer. The image
 * library's crop slot is given back on every way out. */
#ifndef VEXO_SANE_LONGPAPERCROP_H
#define VEXO_SANE_LONGPAPERCROP_H

#include <cstdint>

#include "Backend.h"
#include "ScanThreads.h"

namespace ovrsane {

class LongPaperCrop {
public:
    ~LongPaperCrop();
    /* JPEG pages of a long-paper scan. */
    static bool Applies(const Orvane_Scanner* s);
    /* The page's record from the scan parameters and the crop settings of
     * the options; the library's strip-wise crop reset. */
    SANE_Status Begin(const Orvane_Scanner* s, Image_Info* info, long* detail);
    SANE_Status Feed(const uint8_t* strip, uint32_t size, long* detail);
    /* The output strips from the start of the buffer on (grown to fit); the
     * page's record takes the output size. */
    SANE_Status Finish(Orvane_Scanner* s, ScanTransferBuffer* buf, Image_Info* info, long* detail);

private:
    long Call(const uint8_t* in, unsigned long inSize, uint8_t** out, unsigned long* outSize, long* stripHeight,
              long* st);
    void Reset();
    NIDATA ni_{};
    bool active_ = false;
    int jpegOut_ = 0, crop_ = 0, badPixel_ = 0;
    uint8_t quality_ = 0, rotation_ = 0, aoMode_ = 0;
    uint64_t adjust_ = 0;
};

}  // namespace ovrsane

#endif
